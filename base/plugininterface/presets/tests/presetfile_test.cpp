#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/os/tests/temporaryfolder.h"
#include "base/plugininterface/host/memorystream.h"
#include "base/plugininterface/interfaces/icomponent.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/presets/filestream.h"
#include "base/plugininterface/presets/presetfile.h"
#include "base/plugininterface/presets/readonlybstream.h"

namespace Korvane::Qev {
namespace {

using Bytes = std::vector<char8>;

const FUID kClass{0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978};
const std::string kCompState("component-state\0\1\2", 18);
const std::string kMetaText = "<MetaInfo><Attr id=\"Name\"/></MetaInfo>";

Bytes loadFixture(const char* name) {
    std::ifstream in(std::string(KR_TEST_DATA_DIR) + "/presets/tests/data/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a stream to its end in small steps.
std::string readAll(IBStream* stream) {
    std::string all;
    char8 block[7];
    int32 count = 0;
    while (stream->read(block, sizeof block, &count) == kResultOk && count > 0)
        all.append(block, count);
    return all;
}

bool writeAll(IBStream* stream, const std::string& bytes) {
    int32 count = 0;
    return stream->write(bytes.data(), static_cast<int32>(bytes.size()), &count) == kResultOk &&
           count == static_cast<int32>(bytes.size());
}

// An owning stream holding the bytes, positioned at 0.
struct Stream {
    MemoryStream* stream = new MemoryStream;
    Stream() = default;
    explicit Stream(const Bytes& bytes) {
        stream->write(bytes.data(), static_cast<int32>(bytes.size()));
        stream->seek(0, 0);
    }
    ~Stream() { stream->release(); }
    Bytes bytes() const { return Bytes(stream->getData(), stream->getData() + stream->getSize()); }
    operator IBStream*() const { return stream; }
};

//------------------------------------------------------------------------------------------------------
// Plug-in objects that record what the file hands them.

template <typename Base> class FakeUnknown : public Base {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
};

class FakeComponent : public FakeUnknown<IComponent> {
public:
    std::string state;
    tresult getStateResult = kResultOk;
    tresult setStateResult = kResultOk;
    std::string received;
    int32 setStateCalls = 0;

    tresult getControllerClassId(TUID) override { return kResultFalse; }
    tresult setIoMode(int32) override { return kResultOk; }
    int32 getBusCount(int32, int32) override { return 0; }
    tresult getBusInfo(int32, int32, int32, BusInfo&) override { return kResultFalse; }
    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kResultFalse; }
    tresult activateBus(int32, int32, int32, bool) override { return kResultOk; }
    tresult setActive(bool) override { return kResultOk; }
    tresult setState(IBStream* stream) override {
        ++setStateCalls;
        received = readAll(stream);
        return setStateResult;
    }
    tresult getState(IBStream* stream) override {
        if (getStateResult == kResultOk) writeAll(stream, state);
        return getStateResult;
    }
};

class FakeController : public FakeUnknown<IEditController> {
public:
    std::string state;
    std::string componentReceived, stateReceived;
    int32 setStateCalls = 0, setComponentStateCalls = 0;
    tresult setStateResult = kResultOk;

    tresult setComponentState(IBStream* stream) override {
        ++setComponentStateCalls;
        componentReceived = readAll(stream);
        return kResultOk;
    }
    tresult setState(IBStream* stream) override {
        ++setStateCalls;
        stateReceived = readAll(stream);
        return setStateResult;
    }
    tresult getState(IBStream* stream) override {
        writeAll(stream, state);
        return kResultOk;
    }
    int32 getParameterCount() override { return 0; }
    tresult getParameterInfo(int32, ParameterInfo&) override { return kResultFalse; }
    tresult getParamStringByValue(ParamID, ParamValue, String128) override { return kResultFalse; }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kResultFalse; }
    ParamValue normalizedParamToPlain(ParamID, ParamValue v) override { return v; }
    ParamValue plainParamToNormalized(ParamID, ParamValue v) override { return v; }
    ParamValue getParamNormalized(ParamID) override { return 0; }
    tresult setParamNormalized(ParamID, ParamValue) override { return kResultOk; }
    tresult setComponentHandler(IComponentHandler*) override { return kResultOk; }
    IPlugView* createView(const char8*) override { return nullptr; }
};

class FakeProgramData : public IProgramListData, public IUnitData {
public:
    std::string data = "program-bytes";
    std::string received;
    int32 calls = 0, lastId = 0, lastIndex = 0;

    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult programDataSupported(ProgramListID) override { return kResultOk; }
    tresult getProgramData(ProgramListID, int32, IBStream* stream) override {
        return writeAll(stream, data) ? kResultOk : kResultFalse;
    }
    tresult setProgramData(ProgramListID id, int32 index, IBStream* stream) override {
        ++calls;
        lastId = id;
        lastIndex = index;
        received = readAll(stream);
        return kResultOk;
    }
    tresult unitDataSupported(UnitID) override { return kResultOk; }
    tresult getUnitData(UnitID, IBStream* stream) override { return writeAll(stream, data) ? kResultOk : kResultFalse; }
    tresult setUnitData(UnitID id, IBStream* stream) override { return setProgramData(id, -1, stream); }
};

int64 le64(const Bytes& bytes, size_t at) {
    int64 value = 0;
    std::memcpy(&value, bytes.data() + at, 8);
    return value;
}

void putLe64(Bytes& bytes, size_t at, int64 value) {
    std::memcpy(bytes.data() + at, &value, 8);
}

void putLe32(Bytes& bytes, size_t at, int32 value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Offsets in the fixture full.qevpreset (see tests/data/make_fixtures.py).
constexpr size_t kFullListPosition = 107;
constexpr size_t kFullEntry0 = kFullListPosition + 8;

//------------------------------------------------------------------------------------------------------
// The stored form

TEST(KitPresetFile, FixtureIsReadChunkByChunk) {
    Stream stream(loadFixture("full.qevpreset"));
    ASSERT_EQ(stream.bytes().size(), 175u);
    PresetFile file(stream);
    ASSERT_TRUE(file.readChunkList());
    EXPECT_EQ(file.getClassID(), kClass);
    ASSERT_EQ(file.getEntryCount(), 3);
    struct Expected {
        ChunkType type;
        int64 offset, size;
    };
    const Expected expected[] = {
        {ChunkType::kComponentState, 48, 18}, {ChunkType::kControllerState, 66, 3}, {ChunkType::kMetaInfo, 69, 38}};
    for (int32 i = 0; i < 3; ++i) {
        EXPECT_TRUE(isEqualID(file.at(i).id, getChunkID(expected[i].type))) << i;
        EXPECT_EQ(file.at(i).offset, expected[i].offset) << i;
        EXPECT_EQ(file.at(i).size, expected[i].size) << i;
    }
    EXPECT_FALSE(file.contains(ChunkType::kProgramData));

    FakeComponent component;
    FakeController controller;
    EXPECT_TRUE(file.restoreComponentState(&component));
    EXPECT_EQ(component.received, kCompState);
    EXPECT_TRUE(file.restoreControllerComponentState(&controller));
    EXPECT_EQ(controller.componentReceived, kCompState);
    EXPECT_TRUE(file.restoreControllerState(&controller));
    EXPECT_EQ(controller.stateReceived, "ctl");

    int32 size = 0;
    EXPECT_TRUE(file.getMetaInfo(nullptr, size));
    EXPECT_EQ(size, 38);
    char8 text[64] = {};
    size = sizeof text;
    EXPECT_TRUE(file.getMetaInfo(text, size));
    EXPECT_EQ(std::string(text, size), kMetaText);
    // A smaller buffer gets what fits, never more.
    char8 small[8] = {};
    size = 5;
    EXPECT_TRUE(file.getMetaInfo(small, size));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::string(small), "<Meta");

    EXPECT_TRUE(file.seekToControllerState());
    int64 position = 0;
    static_cast<IBStream*>(stream)->tell(&position);
    EXPECT_EQ(position, 66);
}

TEST(KitPresetFile, SavedPresetIsByteIdenticalToTheFixture) {
    FakeComponent component;
    component.state = kCompState;
    FakeController controller;
    controller.state = "ctl";
    Stream stream;
    ASSERT_TRUE(PresetFile::savePreset(stream, kClass, &component, &controller, kMetaText.c_str()));
    EXPECT_EQ(stream.bytes(), loadFixture("full.qevpreset"));
}

TEST(KitPresetFile, ComponentOnlyPresetLayout) {
    FakeComponent component;
    component.state = "abc";
    Stream stream;
    ASSERT_TRUE(PresetFile::savePreset(stream, kClass, &component));
    const Bytes bytes = stream.bytes();
    ASSERT_EQ(bytes.size(), 48u + 3 + 8 + 20);
    EXPECT_EQ(std::string(bytes.data(), 4), "QEV3");
    EXPECT_EQ(std::string(bytes.data() + 8, 32), "123456789ABCDEF00F1E2D3C4B5A6978");
    EXPECT_EQ(std::string(bytes.data() + 48, 3), "abc");
    EXPECT_EQ(le64(bytes, 40), 51);
    EXPECT_EQ(std::string(bytes.data() + 51, 4), "List");
    EXPECT_EQ(bytes[55], 1);
    EXPECT_EQ(std::string(bytes.data() + 59, 4), "Comp");
    EXPECT_EQ(le64(bytes, 63), 48);
    EXPECT_EQ(le64(bytes, 71), 3);
}

TEST(KitPresetFile, ProgramDataFixtureAndItsForms) {
    FakeProgramData program;
    {
        Stream stream(loadFixture("program.qevpreset"));
        PresetFile file(stream);
        ASSERT_TRUE(file.readChunkList());
        // A chunk written for identifier 4 is refused for 3 without calling the object.
        EXPECT_FALSE(file.restoreProgramData(static_cast<IProgramListData*>(&program), 3, 0));
        EXPECT_EQ(program.calls, 0);
        EXPECT_TRUE(file.restoreProgramData(static_cast<IProgramListData*>(&program), 4, 7));
        EXPECT_EQ(program.lastId, 4);
        EXPECT_EQ(program.lastIndex, 7);
        EXPECT_EQ(program.received, "program-bytes");
        EXPECT_TRUE(file.restoreProgramData(static_cast<IUnitData*>(&program)));
        EXPECT_EQ(program.calls, 2);
    }
    // Each store form writes the fixture's bytes again.
    const Bytes fixture = loadFixture("program.qevpreset");
    for (int form = 0; form < 3; ++form) {
        Stream stream;
        PresetFile file(stream);
        file.setClassID(kClass);
        Stream source(Bytes{'p', 'r', 'o', 'g', 'r', 'a', 'm', '-', 'b', 'y', 't', 'e', 's'});
        bool stored = false;
        if (form == 0) stored = file.storeProgramData(source, 4);
        if (form == 1) stored = file.storeProgramData(static_cast<IProgramListData*>(&program), 4, 0);
        if (form == 2) stored = file.storeProgramData(static_cast<IUnitData*>(&program), 4);
        ASSERT_TRUE(stored) << form;
        EXPECT_FALSE(file.storeProgramData(source, 4)) << form; // one "Prog" chunk only
        ASSERT_TRUE(file.writeChunkList());
        EXPECT_EQ(stream.bytes(), fixture) << form;
    }
}

TEST(KitPresetFile, StreamFormCopiesLargeSourcesWhole) {
    std::string big(20000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char8>(i % 251);
    Stream source(Bytes(big.begin(), big.end()));
    Stream stream;
    PresetFile file(stream);
    ASSERT_TRUE(file.storeProgramData(source, -2));
    ASSERT_TRUE(file.writeChunkList());

    PresetFile reader(stream);
    ASSERT_TRUE(reader.readChunkList());
    EXPECT_EQ(reader.getEntry(ChunkType::kProgramData)->size, 4 + 20000);
    FakeProgramData program;
    EXPECT_TRUE(reader.restoreProgramData(static_cast<IUnitData*>(&program), -2));
    EXPECT_EQ(program.received, big);
}

//------------------------------------------------------------------------------------------------------
// Writing rules

TEST(KitPresetFile, ChunksAreWrittenOnce) {
    FakeComponent component;
    component.state = "abc";
    Stream stream;
    PresetFile file(stream);
    ASSERT_TRUE(file.writeHeader());
    ASSERT_TRUE(file.writeComponentState(&component));
    EXPECT_FALSE(file.writeComponentState(&component));
    EXPECT_EQ(file.getEntryCount(), 1);

    // A refused state leaves no entry.
    FakeComponent refusing;
    refusing.getStateResult = kResultFalse;
    PresetFile other(stream);
    EXPECT_FALSE(other.writeComponentState(&refusing));
    EXPECT_EQ(other.getEntryCount(), 0);
    // Not implemented counts as an empty state.
    refusing.getStateResult = kNotImplemented;
    EXPECT_TRUE(other.writeComponentState(&refusing));
    EXPECT_EQ(other.getEntry(ChunkType::kComponentState)->size, 0);
}

TEST(KitPresetFile, MetaInfoIsWrittenToItsTerminatorAndReplacedOnlyAtTheEnd) {
    FakeComponent component;
    component.state = "abc";
    FakeController controller;
    controller.state = "de";
    Stream stream;
    PresetFile file(stream);
    ASSERT_TRUE(file.writeHeader());
    ASSERT_TRUE(file.writeMetaInfo("meta\0tail", -1));
    EXPECT_EQ(file.getEntry(ChunkType::kMetaInfo)->offset, 48);
    EXPECT_EQ(file.getEntry(ChunkType::kMetaInfo)->size, 4);
    EXPECT_FALSE(file.writeMetaInfo("again"));                // no second chunk without replacing
    EXPECT_TRUE(file.writeMetaInfo("longer text", -1, true)); // last chunk: written over
    EXPECT_EQ(file.getEntryCount(), 1);
    EXPECT_EQ(file.getEntry(ChunkType::kMetaInfo)->offset, 48);
    EXPECT_EQ(file.getEntry(ChunkType::kMetaInfo)->size, 11);

    ASSERT_TRUE(file.writeControllerState(&controller));
    EXPECT_FALSE(file.writeMetaInfo("new", -1, true)); // not the last chunk any more
    EXPECT_EQ(file.getEntryCount(), 2);
    EXPECT_FALSE(file.prepareMetaInfoUpdate());
}

TEST(KitPresetFile, MetaInfoUpdateOfAFileOnDisk) {
    Stream stream(loadFixture("full.qevpreset"));
    PresetFile file(stream);
    ASSERT_TRUE(file.readChunkList());
    ASSERT_TRUE(file.prepareMetaInfoUpdate());
    EXPECT_EQ(file.getEntryCount(), 2);
    int64 position = 0;
    static_cast<IBStream*>(stream)->tell(&position);
    EXPECT_EQ(position, 69); // where the old text started
    ASSERT_TRUE(file.writeMetaInfo("<New/>"));
    ASSERT_TRUE(file.writeChunkList());

    PresetFile reader(stream);
    ASSERT_TRUE(reader.readChunkList());
    ASSERT_EQ(reader.getEntryCount(), 3);
    char8 text[16] = {};
    int32 size = sizeof text;
    ASSERT_TRUE(reader.getMetaInfo(text, size));
    EXPECT_EQ(std::string(text, size), "<New/>");
    FakeComponent component;
    EXPECT_TRUE(reader.restoreComponentState(&component));
    EXPECT_EQ(component.received, kCompState);
}

TEST(KitPresetFile, OwnChunksAndAFullTable) {
    Stream stream;
    PresetFile file(stream);
    ASSERT_TRUE(file.writeHeader());
    const ChunkID own = {'X', 't', 'r', 'a'};
    for (int32 i = 0; i < PresetFile::kMaxEntries; ++i) {
        PresetFile::Entry entry;
        ASSERT_TRUE(file.beginChunk(entry, own));
        static_cast<IBStream*>(stream)->write("12", 2);
        ASSERT_TRUE(file.endChunk(entry));
    }
    EXPECT_EQ(file.getEntryCount(), 128);
    PresetFile::Entry entry;
    EXPECT_FALSE(file.beginChunk(entry, own));
    FakeComponent component;
    EXPECT_FALSE(file.writeComponentState(&component));
    EXPECT_FALSE(file.writeMetaInfo("x"));
    ASSERT_TRUE(file.writeChunkList());

    PresetFile reader(stream);
    ASSERT_TRUE(reader.readChunkList());
    EXPECT_EQ(reader.getEntryCount(), 128);
    EXPECT_EQ(reader.at(127).offset, 48 + 127 * 2);
}

TEST(KitPresetFile, ALongListIsReadAsItsFirst128Entries) {
    // 200 chunks of one byte each, then a list announcing all of them.
    Bytes bytes(48 + 200);
    std::memcpy(bytes.data(), "QEV3", 4);
    std::memcpy(bytes.data() + 8, "123456789ABCDEF00F1E2D3C4B5A6978", 32);
    putLe64(bytes, 40, 248);
    bytes.insert(bytes.end(), {'L', 'i', 's', 't'});
    bytes.resize(bytes.size() + 4 + 200 * 20);
    putLe32(bytes, 252, 200);
    for (int32 i = 0; i < 200; ++i) {
        const size_t at = 256 + static_cast<size_t>(i) * 20;
        std::memcpy(bytes.data() + at, "Xtra", 4);
        putLe64(bytes, at + 4, 48 + i);
        putLe64(bytes, at + 12, 1);
    }
    Stream stream(bytes);
    PresetFile file(stream);
    ASSERT_TRUE(file.readChunkList());
    EXPECT_EQ(file.getEntryCount(), 128);
    EXPECT_EQ(file.at(127).offset, 48 + 127);
}

//------------------------------------------------------------------------------------------------------
// Damaged files

TEST(KitPresetFile, DamagedFilesAreRefusedAndRestoreNothing) {
    const Bytes fixture = loadFixture("full.qevpreset");
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[3] = '2'; }},
        {"list position 0", [](Bytes& b) { putLe64(b, 40, 0); }},
        {"list position negative", [](Bytes& b) { putLe64(b, 40, -8); }},
        {"list position inside the header", [](Bytes& b) { putLe64(b, 40, 20); }},
        {"list position past the end", [](Bytes& b) { putLe64(b, 40, 100000); }},
        {"list position huge", [](Bytes& b) { putLe64(b, 40, INT64_MAX); }},
        {"list tag missing", [](Bytes& b) { b[kFullListPosition] = 'l'; }},
        {"no entries", [](Bytes& b) { putLe32(b, kFullListPosition + 4, 0); }},
        {"negative count", [](Bytes& b) { putLe32(b, kFullListPosition + 4, -3); }},
        {"chunk past the end", [](Bytes& b) { putLe64(b, kFullEntry0 + 4, 170); }},
        {"chunk size past the end", [](Bytes& b) { putLe64(b, kFullEntry0 + 12, 1000); }},
        {"chunk size huge", [](Bytes& b) { putLe64(b, kFullEntry0 + 12, INT64_MAX); }},
        {"chunk size negative", [](Bytes& b) { putLe64(b, kFullEntry0 + 12, -1); }},
        {"chunk position negative", [](Bytes& b) { putLe64(b, kFullEntry0 + 4, -100); }},
        {"chunk in the header", [](Bytes& b) { putLe64(b, kFullEntry0 + 4, 8); }},
        {"chunk over the list", [](Bytes& b) { putLe64(b, kFullEntry0 + 12, 70); }},
        {"overlapping chunks", [](Bytes& b) { putLe64(b, kFullEntry0 + 20 + 4, 60); }},
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"header only", [](Bytes& b) { b.resize(48); }},
        {"cut in the list", [](Bytes& b) { b.resize(kFullListPosition + 6); }},
        {"cut before the list", [](Bytes& b) { b.resize(kFullListPosition); }},
    };
    for (const Case& c : cases) {
        Bytes bytes = fixture;
        c.damage(bytes);
        Stream stream(bytes);
        PresetFile file(stream);
        EXPECT_FALSE(file.readChunkList()) << c.name;
        EXPECT_EQ(file.getEntryCount(), 0) << c.name;
        EXPECT_FALSE(file.getClassID().isValid()) << c.name;

        FakeComponent component;
        FakeController controller;
        Stream again(bytes);
        EXPECT_FALSE(PresetFile::loadPreset(again, kClass, &component, &controller)) << c.name;
        EXPECT_EQ(component.setStateCalls, 0) << c.name;
        EXPECT_EQ(controller.setComponentStateCalls + controller.setStateCalls, 0) << c.name;
    }
}

TEST(KitPresetFile, EveryTruncationIsRefusedOrKeepsWholeEntries) {
    const Bytes fixture = loadFixture("full.qevpreset");
    for (size_t length = 0; length < fixture.size(); ++length) {
        Stream stream(Bytes(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(length)));
        PresetFile file(stream);
        if (!file.readChunkList()) continue;
        // A list cut between entries keeps the whole entries before the cut.
        EXPECT_GE(length, kFullEntry0 + 20) << length;
        EXPECT_EQ(file.getEntryCount(), static_cast<int32>((length - kFullEntry0) / 20)) << length;
        FakeComponent component;
        EXPECT_TRUE(file.restoreComponentState(&component));
        EXPECT_EQ(component.received, kCompState);
    }
}

//------------------------------------------------------------------------------------------------------
// Loading

TEST(KitPresetFile, LoadChecksTheClassAndRestoresBothSides) {
    const Bytes fixture = loadFixture("full.qevpreset");
    const FUID otherClass{1, 2, 3, 4};
    {
        Stream stream(fixture);
        FakeComponent component;
        EXPECT_FALSE(PresetFile::loadPreset(stream, otherClass, &component));
        EXPECT_EQ(component.setStateCalls, 0);
    }
    {
        Stream stream(fixture);
        FakeComponent component;
        FakeController controller;
        FUID seen;
        auto accept = [&seen](const FUID& found, const FUID&) {
            seen = found;
            return true;
        };
        EXPECT_TRUE(PresetFile::loadPreset(stream, otherClass, &component, &controller, accept));
        EXPECT_EQ(seen, kClass);
        EXPECT_EQ(component.received, kCompState);
        EXPECT_EQ(controller.componentReceived, kCompState);
        EXPECT_EQ(controller.stateReceived, "ctl");
    }
    {
        Stream stream(fixture);
        FakeComponent component;
        component.setStateResult = kResultFalse;
        FakeController controller;
        EXPECT_FALSE(PresetFile::loadPreset(stream, kClass, &component, &controller));
        EXPECT_EQ(controller.setComponentStateCalls, 0);
    }
    {
        // Without a "Cont" chunk the controller's own state is left alone.
        FakeComponent writer;
        writer.state = "xyz";
        Stream stream;
        ASSERT_TRUE(PresetFile::savePreset(stream, kClass, &writer));
        FakeComponent component;
        FakeController controller;
        EXPECT_TRUE(PresetFile::loadPreset(stream, kClass, &component, &controller));
        EXPECT_EQ(component.received, "xyz");
        EXPECT_EQ(controller.setStateCalls, 0);
    }
}

TEST(KitPresetFile, PresetThroughAFileOnDisk) {
    TestSupport::TemporaryFolder folder;
    const std::string path = folder.file("kitpreset.qevpreset");
    FakeComponent component;
    component.state = kCompState;
    FakeController controller;
    controller.state = "ctl";
    FileStream* out = FileStream::open(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(PresetFile::savePreset(out, kClass, &component, &controller, kMetaText.c_str()));
    out->release();

    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              loadFixture("full.qevpreset"));

    FileStream* back = FileStream::open(path.c_str(), "rb");
    ASSERT_NE(back, nullptr);
    FakeComponent restored;
    EXPECT_TRUE(PresetFile::loadPreset(back, kClass, &restored));
    EXPECT_EQ(restored.received, kCompState);
    char8 byte = 0;
    int32 count = -1;
    back->seek(0, 2);
    EXPECT_EQ(back->read(&byte, 1, &count), kResultFalse);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(back->write(&byte, 1, &count), kResultFalse); // opened for reading
    back->release();
    EXPECT_EQ(FileStream::open((path + ".missing/x").c_str(), "rb"), nullptr);
}

//------------------------------------------------------------------------------------------------------
// The read-only window

TEST(KitPresetWindow, ReadsSeeksAndRefusesWrites) {
    Bytes bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char8>(i);
    Stream source(bytes);
    auto* window = new ReadOnlyBStream(source, 100, 100);
    int64 position = -1;
    EXPECT_EQ(window->seek(150, 0, &position), kResultOk);
    EXPECT_EQ(position, 100);
    EXPECT_EQ(window->seek(-500, 1, &position), kResultOk);
    EXPECT_EQ(position, 0);
    window->seek(80, 0);
    char8 buffer[50] = {};
    int32 count = -1;
    EXPECT_EQ(window->read(buffer, 50, &count), kResultOk);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(static_cast<uint8>(buffer[0]), 180);
    EXPECT_EQ(window->read(buffer, 50, &count), kResultOk); // at the end
    EXPECT_EQ(count, 0);
    EXPECT_EQ(window->seek(-10, 2, &position), kResultOk);
    EXPECT_EQ(position, 90);
    EXPECT_EQ(window->seek(3, 7, &position), kResultOk);
    EXPECT_EQ(position, 90);
    EXPECT_EQ(window->seek(INT64_MAX, 1, &position), kResultOk);
    EXPECT_EQ(position, 100);
    EXPECT_EQ(window->tell(&position), kResultOk);
    EXPECT_EQ(position, 100);
    EXPECT_EQ(window->write(buffer, 5, &count), kNotImplemented);
    EXPECT_EQ(count, 0);

    void* obj = nullptr;
    EXPECT_EQ(window->queryInterface(IBStream::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<void*>(static_cast<IBStream*>(window)));
    window->release();
    EXPECT_EQ(window->release(), 0u); // the source stays alive with the test's reference
    static_cast<IBStream*>(source)->seek(0, 0);
    EXPECT_EQ(readAll(source).size(), 300u);
}

TEST(KitPresetWindow, WithoutSourceNothingIsRead) {
    auto* window = new ReadOnlyBStream(nullptr, 0, 10);
    char8 buffer[4];
    int32 count = -1;
    EXPECT_EQ(window->read(buffer, 4, &count), kUnexpected);
    EXPECT_EQ(count, 0);
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(window->queryInterface(IDependent::iid.toTUID(), &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(window->release(), 0u);

    // A window reaching past its source reads what the source has.
    Stream source(Bytes{'a', 'b', 'c'});
    auto* beyond = new ReadOnlyBStream(source, 1, 50);
    EXPECT_EQ(readAll(beyond), "bc");
    beyond->release();
}

//------------------------------------------------------------------------------------------------------
// Seeds of the preset fuzz target (presets/fuzz), made by our writer. With KR_WRITE_FUZZ_SEEDS set they
// are written into the target's corpus folder; the reader always takes every one of them.

TEST(KitPresetFuzzSeeds, OurWriterMakesSeedsTheReaderTakes) {
    std::vector<std::pair<std::string, Bytes>> seeds;
    {
        FakeComponent component;
        component.state = kCompState;
        FakeController controller;
        controller.state = "controller-state";
        Stream stream;
        ASSERT_TRUE(PresetFile::savePreset(stream, kClass, &component, &controller, kMetaText.c_str()));
        seeds.emplace_back("full.qevpreset", stream.bytes());
    }
    {
        FakeComponent component;
        component.state = "abc";
        Stream stream;
        ASSERT_TRUE(PresetFile::savePreset(stream, kClass, &component));
        seeds.emplace_back("component_only.qevpreset", stream.bytes());
    }
    {
        FakeComponent component;
        component.state = std::string(300, '\x5A');
        FakeProgramData program;
        Stream stream;
        PresetFile file(stream);
        file.setClassID(kClass);
        ASSERT_TRUE(file.writeHeader());
        ASSERT_TRUE(file.writeComponentState(&component));
        ASSERT_TRUE(file.storeProgramData(static_cast<IProgramListData*>(&program), 4, 0));
        ASSERT_TRUE(file.writeMetaInfo("<MetaInfo/>"));
        ASSERT_TRUE(file.writeChunkList());
        seeds.emplace_back("program_meta.qevpreset", stream.bytes());
    }
    const std::string folder = std::string(KR_SOURCE_DIR) + "/base/plugininterface/presets/fuzz/corpus/presetfile/";
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const auto& [name, bytes] : seeds) {
        Stream stream(bytes);
        PresetFile file(stream);
        EXPECT_TRUE(file.readChunkList()) << name;
        EXPECT_LE(bytes.size(), 4096u) << name;
        if (write) {
            std::ofstream out(folder + name, std::ios::binary);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_TRUE(std::ifstream(folder + name).good()) << name;
    }
}

} // namespace
} // namespace Korvane::Qev
