#include "ombrix4/documents/sharedops.h"
#include "ombrix4/documents/tests/testdocs.h"
#include "ombrix4/engine/parameters/udatavalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Ombrix;
using namespace Ombrix::DocTest;

namespace {
IObjectDoc* makeBus() {
    return new TestBus;
}

// Holds its bytes as text; refuses data that starts with '!'.
class BytesValue : public UDataValueBase {
public:
    int32 getDataSize() override { return static_cast<int32>(bytes.size()); }
    bool getData(void* buffer) override {
        std::memcpy(buffer, bytes.data(), bytes.size());
        return true;
    }
    bool setData(const void* buffer, int32 size) override {
        std::string incoming(static_cast<const char*>(buffer), static_cast<size_t>(size));
        if (!incoming.empty() && incoming[0] == '!') return false;
        bytes = incoming;
        return true;
    }
    UDataValueBase* newInstance() override { return new BytesValue; }
    std::string bytes = "old";
};
} // namespace

TEST(SharedOps, NamesWithoutExtension) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
    } cases[] = {{u"/a/Piano.wav", u"Piano"}, {u"/a/Piano", u"Piano"},           {u"/a/.hidden", u".hidden"},
                 {u"/a/Take. 2", u"Take. 2"}, {u"/a/two.dots.wav", u"two.dots"}, {u"plain.aif", u"plain"},
                 {u"/a.b/noext", u"noext"}};
    for (const Case& c : cases)
        EXPECT_EQ(nameWithoutExtension(c.path), c.name);
}

TEST(SharedOps, ProgramBusIsAddedOnce) {
    setBusDocFactory(makeBus);
    auto* program = static_cast<TestProgram*>(buildTree("P"));
    const std::u16string file = u"/samples/Grand Piano.wav";
    EXPECT_TRUE(ensureProgramBus(program, &file));
    EXPECT_EQ(program->getName(), u"Grand Piano");
    ASSERT_EQ(program->getBusCount(), 1);
    EXPECT_EQ(program->getBus(0)->getName(), u"Program-Bus");
    EXPECT_EQ(program->getBus(0)->getParent(), static_cast<IObjectDoc*>(program));
    program->_setName(u"Kept");
    EXPECT_TRUE(ensureProgramBus(program, nullptr));
    EXPECT_EQ(program->getBusCount(), 1);
    EXPECT_EQ(program->getName(), u"Kept");
    EXPECT_FALSE(ensureProgramBus(nullptr, nullptr));
    setBusDocFactory(nullptr);
    program->release();
}

TEST(SharedOps, DataParametersAreReadIntoTheValue) {
    auto* module = new TestMidiModule;
    module->data[20] = std::string("layer\0data", 10);
    module->data[21] = "!refused";
    auto* bank = new TestBank;
    struct Case {
        IObjectDoc* doc;
        uint32 id;
        bool expected;
        std::string bytes;
    } cases[] = {
        {module, 20, true, std::string("layer\0data", 10)},
        {module, 10, false, "old"},
        {module, 21, false, "old"},
        {bank, 20, false, "old"},
        {nullptr, 20, false, "old"},
    };
    for (const Case& c : cases) {
        auto* value = new BytesValue;
        EXPECT_EQ(readDataParameter(value, c.doc, c.id), c.expected) << c.id;
        EXPECT_EQ(value->bytes, c.bytes) << c.id;
        value->release();
    }
    EXPECT_FALSE(readDataParameter(nullptr, module, 20));
    bank->release();
    module->release();
}
