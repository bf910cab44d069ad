// Restoring a module from its parameter stream, the data-valued parameters and the kit lifecycle.
#include "base/plugininterface/host/memorystream.h"
#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/core/tests/parameterstreamwriter.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace Ombrix {
namespace {

using EngineTest::StateRecorder;
using EngineTest::StreamBytes;
using Korvane::kInvalidArgument;
using Korvane::kResultFalse;
using Korvane::kResultOk;

// Three plain parameters and one data parameter whose default is empty data.
class Store : public Component<Store> {
public:
    void setParameter(int32 index, double value) override {
        if (index >= 0 && index < 3) values[index] = value;
    }
    double getParameter(int32 index) override { return index >= 0 && index < 3 ? values[index] : 0.0; }
    void setDataParameter(int32 index, Korvane::IBStream* stream) override {
        if (index == 3) data = readAll(stream);
    }
    Korvane::int32 getDataParameter(Korvane::int32 index, Korvane::IBStream* stream) override {
        if (index != 3) return -1;
        stream->write(data.data(), static_cast<Korvane::int32>(data.size()));
        return 0;
    }
    bool isDataParameterEqual(int32 index, Korvane::IBStream* stream) override {
        return index == 3 && readAll(stream) == std::vector<char>();
    }
    static std::vector<char> readAll(Korvane::IBStream* stream) {
        std::vector<char> out;
        char buffer[64];
        Korvane::int32 got = 0;
        while (stream->read(buffer, sizeof buffer, &got) == kResultOk && got > 0)
            out.insert(out.end(), buffer, buffer + got);
        return out;
    }
    double values[3] = {-1, -1, -1};
    std::vector<char> data;
};

const ModuleParameterTable& storeTable() {
    static ModuleParameterDefinition group[4];
    static ModuleParameterTable table;
    static bool built = [] {
        for (int32 i = 0; i < 4; ++i)
            initParameterDefinitionUntitled(group[i], static_cast<uint32>(i), "S", nullptr, 0.25 * i, 0.0, 0,
                                            i == 3 ? uint32{ModuleParameterDefinition::kDataValued} : 0u);
        table.addDefinitions(nullptr, 0);
        table.addGroup("Store", 0, nullptr, 0, nullptr);
        table.addGroup("Store", 1, group, 4, new DefaultComponent<Store>);
        table.finish();
        return true;
    }();
    (void)built;
    return table;
}

class StateModule : public ModuleProcessor {
public:
    explicit StateModule(bool* terminatedFlag = nullptr) : terminatedFlag(terminatedFlag) {
        array[0] = nullptr;
        array[1] = storeTable().defaultComponentOfGroup(1);
        setComponents(array, 2);
    }
    int32 process(EngineProcessData&) override { return 0; }
    const ModuleParameterTable* getParameterTable() override { return &storeTable(); }
    tresult terminate() override {
        if (terminatedFlag) *terminatedFlag = true;
        return ModuleProcessor::terminate();
    }
    Store& store() { return *static_cast<Store*>(array[1]); }
    bool shared() const { return array[1]->isShared(); }

    Ombrix::ComponentBase* array[2];
    bool* terminatedFlag;
};

StreamBytes fullState(bool swapped) {
    StreamBytes s(swapped);
    s.word(3).value(0x10000, 0.9).data(0x10003, {'a', 'b', 'c'}).value(0x10002, 0.125);
    return s;
}

TEST(ModuleState, RestoresValuesAndDataInEitherByteOrder) {
    for (const bool swapped : {false, true}) {
        auto* m = new StateModule;
        EXPECT_EQ(fullState(swapped).restore(*m), kResultOk);
        ASSERT_FALSE(m->shared());
        EXPECT_DOUBLE_EQ(m->store().values[0], 0.9);
        EXPECT_DOUBLE_EQ(m->store().values[1], 0.25); // the group's default given to the private copy
        EXPECT_DOUBLE_EQ(m->store().values[2], 0.125);
        EXPECT_EQ(m->store().data, (std::vector<char>{'a', 'b', 'c'}));
        EXPECT_TRUE(m->componentsWereReplaced());
        m->release();
    }
}

TEST(ModuleState, DefaultsLeaveTheSharedComponentShared) {
    struct Case {
        double offset;
        bool staysShared;
    };
    for (const Case c : {Case{0.0, true}, Case{5e-11, true}, Case{1e-9, false}}) {
        auto* m = new StateModule;
        StreamBytes s;
        s.word(3).value(0x10001, 0.25 + c.offset).value(0x10002, 0.5).data(0x10003, {});
        EXPECT_EQ(s.restore(*m), kResultOk);
        EXPECT_EQ(m->shared(), c.staysShared) << c.offset;
        m->release();
    }
}

TEST(ModuleState, BadStreamsAreRefusedAndChangeNothing) {
    StreamBytes version2(false, 2);
    version2.word(1).value(0x10000, 0.9);
    StreamBytes tooMany;
    tooMany.word(4097).value(0x10000, 0.9);
    StreamBytes dataPastTheEnd;
    dataPastTheEnd.word(2).value(0x10000, 0.9).word(0xFFFFFFFFu).word(0x10003).word(1000000).word(0x12345678);
    StreamBytes negativeSize;
    negativeSize.word(2).value(0x10000, 0.9).word(0xFFFFFFFFu).word(0x10003).word(0x80000000u);
    struct Case {
        const char* name;
        const StreamBytes* stream;
        tresult expected;
    };
    const Case cases[] = {
        {"version 2", &version2, kInvalidArgument},
        {"4097 entries", &tooMany, -1000},
        {"data past the end", &dataPastTheEnd, kResultFalse},
        {"negative data size", &negativeSize, kInvalidArgument},
    };
    for (const Case& c : cases) {
        auto* m = new StateModule;
        EXPECT_EQ(c.stream->restore(*m), c.expected) << c.name;
        EXPECT_TRUE(m->shared()) << c.name; // the first entry, read before the fault, was not applied
        m->release();
    }
    auto* m = new StateModule;
    EXPECT_EQ(m->setState(nullptr), kInvalidArgument);
    m->release();
}

TEST(ModuleState, EveryCutOfAGoodStreamIsRefusedWithoutChange) {
    const StreamBytes full = fullState(false);
    for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
        StreamBytes part;
        part.bytes.assign(full.bytes.begin(), full.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        auto* m = new StateModule;
        EXPECT_NE(part.restore(*m), kResultOk) << cut;
        EXPECT_TRUE(m->shared()) << cut;
        m->release();
    }
}

TEST(ModuleState, ExactlyTheEntryLimitIsRead) {
    StreamBytes s;
    s.word(4096);
    for (int32 i = 0; i < 4096; ++i)
        s.value(0x10000, i / 4096.0);
    auto* m = new StateModule;
    EXPECT_EQ(s.restore(*m), kResultOk);
    EXPECT_DOUBLE_EQ(m->store().values[0], 4095 / 4096.0); // entries are applied in stream order
    m->release();
}

TEST(ModuleState, DataParametersAnswerThroughTheirComponent) {
    auto* m = new StateModule;
    Korvane::MemoryStream out;
    EXPECT_EQ(m->getParameterData(0x50003, &out), -1); // no component for group 5
    std::vector<char> bytes{'x', 'y'};
    Korvane::MemoryStream in(bytes.data(), 2);
    m->setParameterData(0x10003, &in);
    ASSERT_FALSE(m->shared());
    EXPECT_EQ(m->getParameterData(0x10003, &out), 0);
    ASSERT_EQ(out.getSize(), 2);
    EXPECT_EQ(std::memcmp(out.getData(), "xy", 2), 0);
    m->release();
}

TEST(ModuleState, LastReleaseWithAHostContextTerminates) {
    bool terminated = false;
    auto* m = new StateModule(&terminated);
    auto* context = new Korvane::FObject;
    EXPECT_EQ(m->initialize(context), kResultOk);
    EXPECT_EQ(m->getHostContext(), context);
    EXPECT_EQ(m->initialize(context), kResultFalse); // the kit's: one context at a time
    m->addRef();
    m->release();
    EXPECT_FALSE(terminated);
    m->release();
    EXPECT_TRUE(terminated);
    context->release();

    bool plain = false;
    auto* withoutContext = new StateModule(&plain);
    withoutContext->release();
    EXPECT_FALSE(plain);
}

// The seeds of the stream's fuzz target. With KR_WRITE_FUZZ_SEEDS set the test writes them into the target's
// corpus folder; it always checks that they restore, that they are there and that they are the same bytes.
TEST(ModuleStateFuzzSeeds, StreamsWrittenHereRestore) {
    StreamBytes empty;
    empty.word(0);
    StreamBytes dataOnly;
    dataOnly.word(2).data(0x20001, {}).data(0x20002, std::vector<char>(200, 'q'));
    const std::map<std::string, StreamBytes> seeds = {
        {"values_and_data.bin", fullState(false)},
        {"values_and_data_swapped.bin", fullState(true)},
        {"no_entries.bin", empty},
        {"data_only.bin", dataOnly},
    };
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KR_SOURCE_DIR) / "ombrix4/engine/core/fuzz/corpus/moduleparamstream";
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    if (write) fs::create_directories(folder);
    for (const auto& [name, stream] : seeds) {
        auto* recorder = new StateRecorder;
        EXPECT_EQ(stream.restore(*recorder), kResultOk) << name;
        recorder->release();
        if (write) {
            std::ofstream out(folder / name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(stream.bytes.data()),
                      static_cast<std::streamsize>(stream.bytes.size()));
        }
        std::ifstream in(folder / name, std::ios::binary);
        const std::vector<unsigned char> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, stream.bytes) << folder / name;
    }
}

TEST(ModuleProcessor, KeepsItsDocumentIdentifiersAndArrangements) {
    auto* m = new QevModuleProcessor;
    EXPECT_EQ(m->getInputArrangement(), 3u); // stereo
    EXPECT_EQ(m->getOutputArrangement(), 3u);
    m->setArrangements(1, 0x3F);
    EXPECT_EQ(m->getInputArrangement(), 1u);
    EXPECT_EQ(m->getOutputArrangement(), 0x3Fu);
    EngineProcessData data;
    EXPECT_EQ(m->process(data), 1);
    EXPECT_EQ(m->getDocumentId(), Korvane::FUID());
    const Korvane::FUID proxy(1, 2, 3, 4), owner(5, 6, 7, 8);
    m->setDocumentId(proxy);
    m->setOwnerId(owner);
    EXPECT_EQ(m->getDocumentId(), proxy);
    EXPECT_EQ(m->getOwnerId(), owner);
    EXPECT_STREQ(m->className(), "AudioEffect"); // the kit's run-time class
    m->release();
}

} // namespace
} // namespace Ombrix
