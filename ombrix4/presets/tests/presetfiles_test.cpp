#include "ombrix4/presets/presetfiles.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/os/shell/osshell.h"
#include "base/plugininterface/presets/presetfile.h"
#include "ombrix4/documents/documentfiles.h"
#include "ombrix4/documents/documentstreams.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace Ombrix;
using namespace Ombrix::DocTest;
using Korvane::FMemoryStream;
using Korvane::IPtr;

namespace {

const Korvane::FUID kClass(0x11112222, 0x33334444, 0x55556666, 0x77778888);
const std::string kDataDir = std::string(KR_TEST_DATA_DIR) + "/presets/tests/data/";

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(FMemoryStream* stream) {
    return Bytes(stream->getData(), stream->getData() + stream->getSize());
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The stored form of a document tree: equal bytes mean equal attributes.
Bytes storedForm(IObjectDoc* doc) {
    IPtr<FMemoryStream> memory(new FMemoryStream, false);
    EXPECT_TRUE(writeDocumentBinary(memory, doc));
    return bytesOf(memory);
}

TestProgram* makeProgram() {
    auto* program = static_cast<TestProgram*>(buildTree("P(Z L(Z Z L(Z)) Z)"));
    program->_setAttribute("path", u"/presets/a \u00e9 <&>.preset");
    program->_setAttribute("author", u"Someone \"quoted\"");
    auto* sub = static_cast<TestLayer*>(program->getLayer(0));
    static_cast<TestZone*>(program->getZone(0))->param = 0.25;
    static_cast<TestZone*>(sub->getZone(1))->param = -3.5;
    return program;
}

Bytes presetOf(IObjectDoc* doc, bool xml) {
    IPtr<FMemoryStream> memory(new FMemoryStream, false);
    EXPECT_EQ(writePreset(memory, doc, kClass, xml), 0);
    return bytesOf(memory);
}

int32 load(const Bytes& file, IObjectDoc* doc, bool xml) {
    Bytes copy = file;
    IPtr<FMemoryStream> memory(new FMemoryStream(copy.data(), static_cast<Korvane::int64>(copy.size())), false);
    return loadPresetFromStream(memory, doc, xml);
}

// Offset and size of the program-data chunk of a preset file.
std::pair<Korvane::int64, Korvane::int64> programChunk(Bytes file) {
    IPtr<FMemoryStream> memory(new FMemoryStream(file.data(), static_cast<Korvane::int64>(file.size())), false);
    Korvane::Qev::PresetFile preset(memory);
    if (!preset.readChunkList()) return {-1, -1};
    const auto* entry = preset.getEntry(Korvane::Qev::ChunkType::kProgramData);
    return entry ? std::make_pair(entry->offset, entry->size) : std::make_pair<Korvane::int64, Korvane::int64>(-1, -1);
}

struct TempDir {
    TempDir() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("presettest-" + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
    size_t count() const { return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path), {})); }
    std::filesystem::path path;
};

bool run(const std::vector<std::string>& arguments, bool& missing) {
    Korvane::int32 exitCode = -1;
    const Korvane::int32 error = Korvane::Os::runProgram(arguments, exitCode);
    missing = error == ENOENT;
    return error == 0 && exitCode == 0;
}

struct Registered {
    Registered() { registerPresetClassId(kClass); }
};
const Registered registered;

} // namespace

TEST(StateHeader, BytesMatchTheFixtures) {
    for (bool controller : {false, true}) {
        IPtr<FMemoryStream> memory(new FMemoryStream, false);
        ASSERT_EQ(writeStateHeader(memory, 0x00012345, controller), Korvane::kResultOk);
        const std::string name = controller ? "stateheader_controller.bin" : "stateheader_plain.bin";
        EXPECT_EQ(bytesOf(memory), readFile(kDataDir + name)) << name;
    }
}

TEST(StateHeader, BodySizeLimitsAndUncheckedFields) {
    struct Case {
        Korvane::uint32 magic, version, size;
        tresult result;
    } cases[] = {{kStateMagic, kStateVersion, 1, 0},           {kStateMagic, kStateVersion, 0x10000000, 0},
                 {kStateMagic, kStateVersion, 0x10000001, -1}, {kStateMagic, kStateVersion, 0, -1},
                 {kStateMagic, kStateVersion, 0xFFFFFFFF, -1}, {0xDEADBEEF, 0x1, 7, 0}};
    for (const Case& c : cases) {
        const Korvane::uint32 words[3] = {c.magic, c.version, c.size};
        IPtr<FMemoryStream> memory(new FMemoryStream, false);
        memory->writeRaw(words, sizeof words);
        memory->seek(0, 0);
        Korvane::uint32 magic = 1, version = 1;
        int32 size = 1;
        EXPECT_EQ(readStateHeader(memory, magic, version, size, false), c.result) << c.size;
        EXPECT_EQ(magic, c.magic);
        EXPECT_EQ(version, c.version);
    }
}

TEST(StateHeader, WrongControllerMarkerAndShortStreamsAreReported) {
    Bytes controller = readFile(kDataDir + "stateheader_controller.bin");
    controller[4] ^= 1;
    IPtr<FMemoryStream> memory(new FMemoryStream(controller.data(), 16), false);
    Korvane::uint32 magic, version;
    int32 size;
    EXPECT_EQ(readStateHeader(memory, magic, version, size, true), 1);
    EXPECT_EQ(memory->tell(), 8); // nothing further was read
    EXPECT_EQ(version, 0u);
    Bytes plain = readFile(kDataDir + "stateheader_plain.bin");
    for (Korvane::int64 length : {0, 3, 4, 11}) {
        IPtr<FMemoryStream> shortStream(new FMemoryStream(plain.data(), length), false);
        EXPECT_NE(readStateHeader(shortStream, magic, version, size, false), 0) << length;
    }
}

TEST(StateHeader, PatchWritesTheSizeAndRewinds) {
    for (bool controller : {false, true}) {
        IPtr<FMemoryStream> memory(new FMemoryStream, false);
        writeStateHeader(memory, 0, controller);
        memory->writeRaw("body", 4);
        ASSERT_EQ(patchStateHeaderSize(memory, 0x00012345, controller), 0);
        EXPECT_EQ(memory->tell(), 0);
        Bytes expected = readFile(kDataDir + (controller ? "stateheader_controller.bin" : "stateheader_plain.bin"));
        Bytes got = bytesOf(memory);
        got.resize(expected.size());
        EXPECT_EQ(got, expected);
    }
}

TEST(Presets, TreesRoundTripInBothForms) {
    for (bool xml : {false, true}) {
        TestProgram* program = makeProgram();
        const Bytes file = presetOf(program, xml);
        auto* loaded = new TestProgram;
        EXPECT_EQ(load(file, loaded, xml), 0) << xml;
        EXPECT_EQ(storedForm(loaded), storedForm(program)) << xml;
        EXPECT_EQ(loaded->getLayer(0)->getParent(), static_cast<IObjectDoc*>(loaded));
        // The chunk holds list id 0, the header and the body: its size is the body size plus 16.
        const auto chunk = programChunk(file);
        ASSERT_GT(chunk.first, 0);
        Korvane::uint32 listId, bodySize;
        std::memcpy(&listId, &file[static_cast<size_t>(chunk.first)], 4);
        std::memcpy(&bodySize, &file[static_cast<size_t>(chunk.first) + 12], 4);
        EXPECT_EQ(listId, 0u);
        EXPECT_EQ(static_cast<Korvane::int64>(bodySize), chunk.second - 16);
        loaded->release();
        program->release();
    }
}

TEST(Presets, SlotsRoundTripAndLayerPresetsLoadIntoSlots) {
    for (bool xml : {false, true}) {
        auto* slot = new TestSlot;
        slot->slotValue = 42;
        TestProgram* program = makeProgram();
        slot->setProgram(program);
        const Bytes file = presetOf(slot, xml);
        auto* target = new TestSlot;
        auto* targetProgram = new TestProgram;
        target->setProgram(targetProgram);
        EXPECT_EQ(load(file, target, xml), 0) << xml;
        if (xml) {
            EXPECT_EQ(storedForm(target), storedForm(slot)); // the slot itself, under its own element
        } else {
            EXPECT_EQ(storedForm(targetProgram), storedForm(program));
            EXPECT_EQ(target->slotValue, 42);
        }
        target->release();
        targetProgram->release();
        slot->release();
        program->release();
    }
    // A layer preset loads into a slot's program; the slot keeps its own settings.
    TestProgram* program = makeProgram();
    const Bytes layerFile = presetOf(program, false);
    auto* slot = new TestSlot;
    slot->slotValue = 7;
    auto* slotProgram = new TestProgram;
    slot->setProgram(slotProgram);
    EXPECT_EQ(load(layerFile, slot, false), 0);
    EXPECT_EQ(storedForm(slotProgram), storedForm(program));
    EXPECT_EQ(slot->slotValue, 7);
    // Without a program the slot cannot take it.
    auto* empty = new TestSlot;
    EXPECT_EQ(load(layerFile, empty, false), 1);
    // A slot without a program writes only itself.
    empty->slotValue = 9;
    const Bytes slotOnly = presetOf(empty, false);
    auto* reader = new TestSlot;
    reader->setProgram(slotProgram);
    EXPECT_EQ(load(slotOnly, reader, false), 0);
    EXPECT_EQ(reader->slotValue, 0); // the one list went to the program
    reader->release();
    empty->release();
    slot->release();
    slotProgram->release();
    program->release();
    // Neither kind: refused.
    auto* plain = new ObjectDoc;
    IPtr<FMemoryStream> memory(new FMemoryStream, false);
    EXPECT_EQ(writePreset(memory, plain, kClass, false), 1);
    EXPECT_EQ(load(layerFile, plain, false), 1);
    plain->release();
}

TEST(Presets, BinaryBodiesAreZlibStreamsBothWays) {
    TempDir dir;
    TestProgram* program = makeProgram();
    Bytes file = presetOf(program, false);
    const auto chunk = programChunk(file);
    ASSERT_GT(chunk.first, 0);
    const size_t bodyAt = static_cast<size_t>(chunk.first) + 16;
    const Bytes body(file.begin() + static_cast<std::ptrdiff_t>(bodyAt),
                     file.begin() + static_cast<std::ptrdiff_t>(bodyAt + static_cast<size_t>(chunk.second) - 16));
    writeFile(dir.file("body.z"), body);
    bool missing = false;
    if (!run({"python3", kDataDir + "zlibpeer.py", "inflate", dir.file("body.z"), dir.file("body.raw")}, missing)) {
        if (missing) GTEST_SKIP() << "python3 is not installed";
        FAIL() << "Python could not inflate the body";
    }
    // The inflated body is the document's binary list.
    EXPECT_EQ(readFile(dir.file("body.raw")), storedForm(program));
    ASSERT_TRUE(run({"python3", kDataDir + "zlibpeer.py", "deflate", dir.file("body.raw"), dir.file("py.z")}, missing));
    const Bytes pythonBody = readFile(dir.file("py.z"));
    ASSERT_NE(pythonBody, body); // level 9 differs from ours
    // A preset around Python's body.
    IPtr<FMemoryStream> payload(new FMemoryStream, false);
    writeStateHeader(payload, static_cast<int32>(pythonBody.size()), false);
    payload->writeRaw(pythonBody.data(), static_cast<Korvane::int64>(pythonBody.size()));
    payload->seek(0, 0);
    IPtr<FMemoryStream> preset(new FMemoryStream, false);
    {
        Korvane::Qev::PresetFile writer(preset);
        writer.setClassID(kClass);
        ASSERT_TRUE(writer.storeProgramData(static_cast<Korvane::IBStream*>(payload.get()), 0));
        ASSERT_TRUE(writer.writeChunkList());
    }
    auto* loaded = new TestProgram;
    EXPECT_EQ(load(bytesOf(preset), loaded, false), 0);
    EXPECT_EQ(storedForm(loaded), storedForm(program));
    loaded->release();
    program->release();
}

TEST(Presets, XmlBodyIsWellFormed) {
    TempDir dir;
    TestProgram* program = makeProgram();
    const Bytes file = presetOf(program, true);
    const auto chunk = programChunk(file);
    ASSERT_GT(chunk.first, 0);
    const size_t bodyAt = static_cast<size_t>(chunk.first) + 16;
    writeFile(dir.file("body.xml"),
              Bytes(file.begin() + static_cast<std::ptrdiff_t>(bodyAt),
                    file.begin() + static_cast<std::ptrdiff_t>(bodyAt + static_cast<size_t>(chunk.second) - 16)));
    bool missing = false;
    const bool wellFormed = run({"xmllint", "--noout", "--nonet", dir.file("body.xml")}, missing);
    if (missing) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_TRUE(wellFormed);
    program->release();
}

TEST(Presets, DamagedFilesAreRefusedAndChangeNothing) {
    TestProgram* source = makeProgram();
    const Bytes binary = presetOf(source, false);
    const Bytes xml = presetOf(source, true);
    const auto chunk = programChunk(binary);
    const size_t sizeAt = static_cast<size_t>(chunk.first) + 12;
    const size_t bodyAt = static_cast<size_t>(chunk.first) + 16;
    auto patched = [](Bytes bytes, size_t at, Korvane::uint32 value) {
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    auto flipped = [](Bytes bytes, size_t at) {
        bytes[at] ^= 0x5A;
        return bytes;
    };
    const std::string xmlText(xml.begin(), xml.end());
    const size_t xmlRootAt = xmlText.find("<layer");
    ASSERT_NE(xmlRootAt, std::string::npos);
    auto cut = [](Bytes bytes, size_t length) {
        bytes.resize(length);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool xml;
    } cases[] = {
        {"empty", {}, false},
        {"header only", cut(binary, 48), false},
        {"cut in the body", cut(binary, bodyAt + 10), false},
        {"cut before the list", cut(binary, binary.size() - 30), false},
        {"body size zero", patched(binary, sizeAt, 0), false},
        {"body size past the chunk", patched(binary, sizeAt, static_cast<Korvane::uint32>(chunk.second)), false},
        {"body size past the limit", patched(binary, sizeAt, 0x10000001), false},
        {"compressed data damaged", flipped(binary, bodyAt + 2), false},
        {"compressed data damaged late", flipped(binary, bodyAt + static_cast<size_t>(chunk.second) - 24), false},
        {"checksum damaged", flipped(binary, bodyAt + static_cast<size_t>(chunk.second) - 17), false},
        {"magic of the file", flipped(binary, 0), false},
        {"class identifier", flipped(binary, 10), false},
        {"binary read as XML", binary, true},
        {"XML read as binary", xml, false},
        {"XML root renamed", flipped(xml, xmlRootAt + 1), true},
        {"XML tag broken", flipped(xml, xmlRootAt), true},
        {"XML cut", cut(xml, static_cast<size_t>(programChunk(xml).first) + 40), true},
    };
    auto* target = makeProgram();
    target->_setName(u"Loaded before");
    const Bytes before = storedForm(target);
    for (const Case& c : cases) {
        EXPECT_NE(load(c.file, target, c.xml), 0) << c.what;
        EXPECT_EQ(storedForm(target), before) << c.what;
    }
    // Every single-byte damage of the body is refused without a change, or read whole.
    for (size_t at = bodyAt; at < bodyAt + static_cast<size_t>(chunk.second) - 16; ++at) {
        const Bytes current = storedForm(target);
        if (load(flipped(binary, at), target, false) != 0) {
            EXPECT_EQ(storedForm(target), current) << at;
        }
    }
    target->release();
    source->release();
}

namespace {
// Takes the first bytes and refuses the rest, as a full disk would.
class QuotaStream : public Korvane::IBStream {
public:
    QuotaStream(Korvane::IBStream* target, int32 quota) : inner(target), room(quota) { inner->addRef(); }
    virtual ~QuotaStream() { inner->release(); }
    tresult queryInterface(const Korvane::TUID, void** obj) override {
        *obj = nullptr;
        return Korvane::kNoInterface;
    }
    Korvane::uint32 addRef() override { return ++refs; }
    Korvane::uint32 release() override {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return refs;
    }
    tresult read(void* buffer, int32 n, int32* got) override { return inner->read(buffer, n, got); }
    tresult write(const void* buffer, int32 n, int32* put) override {
        const int32 take = std::min(n, room);
        int32 done = 0;
        if (take > 0) inner->write(buffer, take, &done);
        room -= done;
        if (put) *put = done;
        return done == n ? Korvane::kResultOk : Korvane::kResultFalse;
    }
    tresult seek(Korvane::int64 pos, int32 mode, Korvane::int64* result) override {
        return inner->seek(pos, mode, result);
    }
    tresult tell(Korvane::int64* pos) override { return inner->tell(pos); }
    Korvane::IBStream* inner;
    int32 room;
    Korvane::uint32 refs = 1;
};

int32 quota = 0;
Korvane::IBStream* quotaFilter(Korvane::IBStream* file) {
    return new QuotaStream(file, quota);
}
} // namespace

TEST(Presets, AFailedSaveLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.file("kept.preset");
    const std::u16string widePath(path.begin(), path.end());
    TestProgram* program = makeProgram();
    ASSERT_EQ(savePresetToUrl(widePath, program, kClass, false), 0);
    const Bytes old = readFile(path);
    ASSERT_FALSE(old.empty());
    program->_setName(u"Changed");
    for (int32 room : {0, 10, 60, static_cast<int32>(old.size()) - 8}) {
        quota = room;
        setWriteStreamFilter(quotaFilter);
        EXPECT_EQ(savePresetToUrl(widePath, program, kClass, false), 1) << room;
        setWriteStreamFilter(nullptr);
        EXPECT_EQ(readFile(path), old) << room;
        EXPECT_EQ(dir.count(), 1u) << room; // no temporary left behind
    }
    // The same failures on a plain stream are reported.
    for (int32 room : {0, 60, static_cast<int32>(old.size()) - 8}) {
        IPtr<FMemoryStream> memory(new FMemoryStream, false);
        auto* full = new QuotaStream(memory, room);
        EXPECT_EQ(writePreset(full, program, kClass, false), 1) << room;
        full->release();
    }
    // A good save replaces the file, and it loads back.
    ASSERT_EQ(savePresetToUrl(widePath, program, kClass, true), 0);
    auto* loaded = new TestProgram;
    EXPECT_EQ(loadPresetFromUrl(widePath, loaded, true), 0);
    EXPECT_EQ(loaded->getName(), u"Changed");
    EXPECT_EQ(loadPresetFromUrl(widePath + u".missing", loaded, true), 1);
    loaded->release();
    program->release();
}

TEST(Presets, UnitKindsFromTheUnitTypePath) {
    struct Case {
        const char* text;
        int32 kind;
    } cases[] = {{"Instrument/program/layer", 0},
                 {"program/layer", 0},
                 {"Instrument/program", 1},
                 {"programs", 1},
                 {"Program/Layer", 2},
                 {"", 2},
                 {nullptr, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(presetUnitKindOfText(c.text), c.kind) << (c.text ? c.text : "null");
}

// Writes the fuzz seeds (a leading byte: 0 binary, 1 XML) into the folder named by KR_PRESET_SEED_DIR.
TEST(Presets, WritesFuzzSeedsWhenAsked) {
    const char* folder = std::getenv("KR_PRESET_SEED_DIR");
    if (!folder) GTEST_SKIP() << "KR_PRESET_SEED_DIR is not set";
    TestProgram* program = makeProgram();
    auto* small = static_cast<TestLayer*>(buildTree("L(Z)"));
    small->_setAttribute("k", u"v");
    struct Seed {
        const char* name;
        IObjectDoc* doc;
        bool xml;
    } seeds[] = {{"layer_binary", program, false},
                 {"layer_xml", program, true},
                 {"small_binary", small, false},
                 {"small_xml", small, true}};
    for (const Seed& seed : seeds) {
        Bytes file = presetOf(seed.doc, seed.xml);
        file.insert(file.begin(), seed.xml ? 1 : 0);
        writeFile(std::string(folder) + "/" + seed.name, file);
    }
    small->release();
    program->release();
}

namespace {
IObjectDoc* newTestSlot() {
    return new TestSlot;
}
IObjectDoc* newTestProgram() {
    return new TestProgram;
}
} // namespace

TEST(Presets, SlotPresetsLoadIntoASlotAsOneStep) {
    PresetDocumentFactories factories;
    factories.newSlot = newTestSlot;
    factories.newProgram = newTestProgram;
    setPresetDocumentFactories(factories);
    auto* source = new TestSlot;
    TestProgram* sourceProgram = makeProgram();
    sourceProgram->_setName(u"Strings");
    source->setProgram(sourceProgram);
    const Bytes file = presetOf(source, false);

    auto* target = new TestSlot;
    auto* old = new TestProgram;
    old->_setName(u"Old");
    target->_setProgram(old);
    {
        UndoSetup setup(target);
        // Damaged files leave the target as it was and record nothing.
        Bytes damaged = file;
        damaged.resize(damaged.size() / 2);
        IPtr<FMemoryStream> bad(new FMemoryStream(damaged.data(), static_cast<Korvane::int64>(damaged.size())), false);
        EXPECT_NE(loadSlotPreset(nullptr, bad, target, false), 0);
        EXPECT_EQ(target->getProgram(), static_cast<IObjectDoc*>(old));
        EXPECT_EQ(setup.processor()->getUndoCount(), 0);
        EXPECT_EQ(loadSlotPreset(nullptr, nullptr, target, false), -1);

        Bytes copy = file;
        IPtr<FMemoryStream> good(new FMemoryStream(copy.data(), static_cast<Korvane::int64>(copy.size())), false);
        ASSERT_EQ(loadSlotPreset(nullptr, good, target, false), 0);
        IObjectDoc* loaded = target->getProgram();
        ASSERT_NE(loaded, nullptr);
        EXPECT_NE(loaded, static_cast<IObjectDoc*>(old));
        EXPECT_EQ(storedForm(loaded), storedForm(sourceProgram));
        ASSERT_EQ(setup.processor()->getUndoCount(), 1);
        EXPECT_EQ(std::u16string(setup.processor()->getUndoList()[0]->getTitle().text16()), u"Load 'Strings'");
        loaded->addRef();
        EXPECT_TRUE(setup.processor()->undo(kUndoAll));
        EXPECT_EQ(target->getProgram(), static_cast<IObjectDoc*>(old));
        loaded->setContext(nullptr); // the loaded program took the target's context
        loaded->release();
        setup.processor()->getHistory()->removeAll();
    }
    EXPECT_EQ(loadSlotPreset(nullptr, nullptr, nullptr, false), -1);
    setPresetDocumentFactories(PresetDocumentFactories());
    old->release();
    target->release();
    sourceProgram->release();
    source->release();
}
