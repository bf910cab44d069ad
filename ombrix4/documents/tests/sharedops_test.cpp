#include "ombrix4/documents/sharedops.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

using namespace Ombrix;
using namespace Ombrix::DocTest;

namespace {
IObjectDoc* makeBus() {
    return new TestBus;
}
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
