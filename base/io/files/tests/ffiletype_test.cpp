#include "base/core/streams/ffiletype.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/tests/streamtesthelpers.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using StreamTest::VectorStream;

std::string text8(const ConstString& s) {
    return s.text8();
}

// --- Construction and fields ------------------------------------------------------------------------------

TEST(IoFilesFileType, ConstructorLowerCasesTypeTextsAndKeepsName) {
    FFileType type("Wave File", "WAVE", "WAV", "Wav", "Audio/X-Wav", "Com.Example.Wave");
    EXPECT_EQ(text8(type.getDosType()), "wav");
    EXPECT_EQ(text8(type.getUnixType()), "wav");
    EXPECT_EQ(text8(type.getMimeType()), "audio/x-wav");
    EXPECT_EQ(text8(type.getUniformTypeId()), "com.example.wave");
    EXPECT_EQ(text8(type.getName()), "Wave File");
    EXPECT_EQ(type.getMacType(), 0x57415645u);
}

TEST(IoFilesFileType, NullArgumentsGiveEmptyType) {
    FFileType type(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(type.getMacType(), 0u);
    EXPECT_TRUE(type.getDosType().isEmpty());
    EXPECT_TRUE(type.getName().isEmpty());
    EXPECT_FALSE(type.isSet());
}

TEST(IoFilesFileType, MacTypeFromText) {
    struct Case {
        const char8* text;
        uint32 code;
    };
    const Case cases[] = {
        {"TEXT", 0x54455854u},    // T E X T from the highest byte down
        {"TE", 0x54450000u},      // missing characters count 0
        {"ABCDEFG", 0x41424344u}, // only the first four
        {"", 0u},
        {nullptr, 0u},
        {"\xFF\x80", 0xFF800000u}, // bytes, not sign-extended characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FFileType::macTypeFromText(c.text), c.code) << (c.text ? c.text : "(null)");
        EXPECT_EQ(FFileType(nullptr, c.text).getMacType(), c.code);
    }
}

TEST(IoFilesFileType, SettersLowerCaseAllButName) {
    FFileType type;
    type.setDosType("AIF");
    type.setUnixType(ConstString(u"AIFF"));
    type.setMimeType("Audio/AIFF");
    type.setUniformTypeId("Public.AIFF-Audio");
    type.setName("AIFF Sound");
    type.setMacType(0x41494646u);
    EXPECT_EQ(text8(type.getDosType()), "aif");
    EXPECT_EQ(text8(type.getUnixType()), "aiff");
    EXPECT_EQ(text8(type.getMimeType()), "audio/aiff");
    EXPECT_EQ(text8(type.getUniformTypeId()), "public.aiff-audio");
    EXPECT_EQ(text8(type.getName()), "AIFF Sound");
    EXPECT_EQ(type.getMacType(), 0x41494646u);

    type.clear();
    EXPECT_EQ(type.getMacType(), 0u);
    for (const String* s :
         {&type.getDosType(), &type.getUnixType(), &type.getMimeType(), &type.getUniformTypeId(), &type.getName()})
        EXPECT_TRUE(s->isEmpty());
}

TEST(IoFilesFileType, CopyAndAssignTakeEveryField) {
    const FFileType original("Name", "ABCD", "d", "u", "m/t", "uti");
    auto check = [](const FFileType& t) {
        EXPECT_EQ(t.getMacType(), 0x41424344u);
        EXPECT_EQ(text8(t.getDosType()), "d");
        EXPECT_EQ(text8(t.getUnixType()), "u");
        EXPECT_EQ(text8(t.getMimeType()), "m/t");
        EXPECT_EQ(text8(t.getUniformTypeId()), "uti");
        EXPECT_EQ(text8(t.getName()), "Name");
    };
    FFileType copied(original);
    check(copied);
    FFileType assigned("x", "y", "z", "w", "v", "q");
    assigned.assign(original);
    check(assigned);
    IPtr<CmObject> cloned(original.clone(), false);
    ASSERT_TRUE(cloned && cloned->isTypeOf("FFileType", false));
    check(*static_cast<FFileType*>(cloned.get()));
    // A type of only a Mac code.
    FFileType code(0x3F3F3F3Fu);
    EXPECT_EQ(code.getMacType(), 0x3F3F3F3Fu);
    EXPECT_TRUE(code.getDosType().isEmpty());
}

TEST(IoFilesFileType, IsSetNeedsMacTypeOrATypeText) {
    FFileType nameOnly("Only a name");
    EXPECT_FALSE(nameOnly.isSet());
    EXPECT_TRUE(FFileType(0x54455854u).isSet());
    EXPECT_TRUE(FFileType(nullptr, nullptr, "x").isSet());
    EXPECT_TRUE(FFileType(nullptr, nullptr, nullptr, "x").isSet());
    EXPECT_TRUE(FFileType(nullptr, nullptr, nullptr, nullptr, "x/y").isSet());
    EXPECT_TRUE(FFileType(nullptr, nullptr, nullptr, nullptr, nullptr, "a.b").isSet());
}

TEST(IoFilesFileType, IsEqualComparesExtensionsAndMimeTypeOnly) {
    struct Case {
        FFileType a, b;
        bool equal;
        const char* what;
    };
    const Case cases[] = {
        {FFileType("A", nullptr, "aif", "aiff"), FFileType("B", nullptr, "aifc", "aiff"), true, "same unix type"},
        {FFileType("A", nullptr, "WAV"), FFileType("B", nullptr, "wav"), true, "dos type, case folded"},
        {FFileType("A", nullptr, nullptr, nullptr, "text/xml"), FFileType("B", nullptr, "x", "y", "text/xml"), true,
         "same mime type"},
        {FFileType("Same Name"), FFileType("Same Name"), false, "only a name"},
        {FFileType("A", "TEXT", "a"), FFileType("B", "TEXT", "b"), false, "only a mac type"},
        {FFileType("A", nullptr, nullptr, nullptr, nullptr, "u.t"),
         FFileType("B", nullptr, nullptr, nullptr, nullptr, "u.t"), false, "only a uniform type id"},
        {FFileType(), FFileType(), false, "both empty"},
        {FFileType("A", nullptr, "wav"), FFileType("B", nullptr, nullptr, "wav"), false, "dos against unix"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.what;
        EXPECT_EQ(c.b.isEqual(c.a), c.equal) << c.what;
        EXPECT_EQ(c.a.equals(&c.b), c.equal) << c.what;
    }
}

TEST(IoFilesFileType, EqualsNeedsAFileType) {
    FFileType type("Text", nullptr, "txt");
    FMemoryStream notAType;
    EXPECT_FALSE(type.equals(nullptr));
    EXPECT_FALSE(type.equals(&notAType));
    EXPECT_TRUE(type.equals(&type));
}

TEST(IoFilesFileType, RecordMakesAnUnsetType) {
    const MetaClass* record = ClassFactory::instance()->findClass("FFileType");
    ASSERT_EQ(record, &FFileType::metaClassRecord);
    ASSERT_NE(record->getCreateFunction(), nullptr);
    FObject* made = record->getCreateFunction()();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("FFileType", false));
    EXPECT_FALSE(static_cast<FFileType*>(made)->isSet());
    EXPECT_TRUE(static_cast<FFileType*>(made)->getName().isEmpty());
    made->release();
}

// --- Fixed-size form --------------------------------------------------------------------------------------

TEST(IoFilesFileType, ToInfoCutsTextsAndTerminates) {
    const std::string longName(100, 'n');
    FFileType type(longName.c_str(), "WAVE", "abcdefghij");
    FileTypeInfo info;
    info.macType = 0x55555555; // stale content that the conversion must overwrite
    std::memset(info.dosType, 0x55, sizeof(info.dosType));
    std::memset(info.name, 0x55, sizeof(info.name));
    type.toInfo(info);
    EXPECT_EQ(info.macType, 0x57415645u);
    EXPECT_EQ(std::string(info.dosType), "abcdefg");
    EXPECT_EQ(info.dosType[7], 0);
    EXPECT_EQ(std::string(info.name), std::string(63, 'n'));
    EXPECT_EQ(info.name[63], 0);
}

TEST(IoFilesFileType, ToInfoOfShortTextsZeroFillsTheRest) {
    FFileType type("Text File", "TEXT", "txt");
    FileTypeInfo info;
    info.macType = 0x55555555; // stale content that the conversion must overwrite
    std::memset(info.dosType, 0x55, sizeof(info.dosType));
    std::memset(info.name, 0x55, sizeof(info.name));
    type.toInfo(info);
    EXPECT_EQ(std::string(info.name), "Text File");
    for (int32 i = 3; i < FileTypeInfo::kDosTypeSize; ++i)
        EXPECT_EQ(info.dosType[i], 0);
    for (int32 i = 9; i < FileTypeInfo::kNameSize; ++i)
        EXPECT_EQ(info.name[i], 0);
}

TEST(IoFilesFileType, ToInfoConvertsWideNameToAnsi) {
    FFileType type;
    type.setName(ConstString(u"Caf\u00e9 \u20ac")); // Windows-1252: E9, 80
    FileTypeInfo info;
    type.toInfo(info);
    EXPECT_EQ(std::string(info.name), "Caf\xE9 \x80");
}

TEST(IoFilesFileType, NewInfoRecord) {
    FileTypeInfo empty;
    EXPECT_EQ(empty.macType, 0u);
    EXPECT_EQ(empty.dosType[0], 0);
    EXPECT_EQ(empty.name[0], 0);
    FileTypeInfo filled("extension", "Some Type");
    EXPECT_EQ(filled.macType, 0u);
    EXPECT_EQ(std::string(filled.dosType), "extensi");
    EXPECT_EQ(std::string(filled.name), "Some Type");
    EXPECT_EQ(filled.name[63], 0);
}

// --- Binary record ----------------------------------------------------------------------------------------

// Mac type "WAVE", Windows extension "wav", Unix extension "", name "Wave File".
const std::vector<uint8> kWaveRecord = {
    0x45, 0x56, 0x41, 0x57,                                                     // Mac type, little-endian
    0x04, 0x00, 0x00, 0x00, 'w', 'a', 'v', 0x00,                                // Windows extension
    0x00, 0x00, 0x00, 0x00,                                                     // Unix extension: empty
    0x0A, 0x00, 0x00, 0x00, 'W', 'a', 'v', 'e',  ' ', 'F', 'i', 'l', 'e', 0x00, // name
};

std::vector<uint8> bytesOf(const FMemoryStream& stream) {
    return std::vector<uint8>(stream.getData(), stream.getData() + stream.getSize());
}

TEST(IoFilesFileTypeRecord, WritesTheFixtureBytes) {
    FFileType type("Wave File", "WAVE", "wav", nullptr, "audio/x-wav", "com.microsoft.waveform-audio");
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        EXPECT_TRUE(type.write(archive));
    }
    EXPECT_EQ(bytesOf(stream), kWaveRecord);
}

TEST(IoFilesFileTypeRecord, ReadsFixtureAndLeavesMimeTypeAsItWas) {
    std::vector<uint8> bytes = kWaveRecord;
    FMemoryStream stream(bytes.data(), static_cast<int64>(bytes.size()));
    FFileType type("Old", "OLD ", "old", "old", "old/mime", "old.uti");
    {
        BinaryObjectArchive archive(&stream, false);
        EXPECT_TRUE(type.read(archive));
    }
    EXPECT_EQ(type.getMacType(), 0x57415645u);
    EXPECT_EQ(text8(type.getDosType()), "wav");
    EXPECT_TRUE(type.getUnixType().isEmpty());
    EXPECT_EQ(text8(type.getName()), "Wave File");
    EXPECT_EQ(text8(type.getMimeType()), "old/mime");
    EXPECT_EQ(text8(type.getUniformTypeId()), "old.uti");
    EXPECT_EQ(stream.tell(), static_cast<int64>(bytes.size()));
}

TEST(IoFilesFileTypeRecord, RoundTripDropsMimeType) {
    FFileType written("Sound", "SND ", "snd", "au", "audio/basic");
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        ASSERT_TRUE(written.write(archive));
    }
    stream.seek(0, FStreamer::kSeekSet);
    FFileType read;
    {
        BinaryObjectArchive archive(&stream, false);
        ASSERT_TRUE(read.read(archive));
    }
    EXPECT_EQ(read.getMacType(), written.getMacType());
    EXPECT_EQ(text8(read.getDosType()), "snd");
    EXPECT_EQ(text8(read.getUnixType()), "au");
    EXPECT_EQ(text8(read.getName()), "Sound");
    EXPECT_TRUE(read.getMimeType().isEmpty());
}

TEST(IoFilesFileTypeRecord, TruncatedRecordFailsAndChangesNothing) {
    for (size_t cut : {size_t(0), size_t(3), size_t(8), size_t(16), kWaveRecord.size() - 1}) {
        std::vector<uint8> bytes(kWaveRecord.begin(), kWaveRecord.begin() + static_cast<std::ptrdiff_t>(cut));
        VectorStream stream(bytes);
        FFileType type("Kept", "KEEP", "kep", "kept");
        {
            BinaryObjectArchive archive(&stream, false);
            EXPECT_FALSE(type.read(archive)) << cut;
        }
        EXPECT_EQ(type.getMacType(), FFileType::macTypeFromText("KEEP")) << cut;
        EXPECT_EQ(text8(type.getDosType()), "kep") << cut;
        EXPECT_EQ(text8(type.getUnixType()), "kept") << cut;
        EXPECT_EQ(text8(type.getName()), "Kept") << cut;
    }
}

TEST(IoFilesFileTypeRecord, OversizedStringCountFails) {
    // A Windows-extension count far beyond the bytes there.
    std::vector<uint8> bytes = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
    VectorStream stream(bytes);
    FFileType type("Kept");
    BinaryObjectArchive archive(&stream, false);
    EXPECT_FALSE(type.read(archive));
    EXPECT_EQ(text8(type.getName()), "Kept");
}

// --- Attributes ---------------------------------------------------------------------------------------------

TEST(IoFilesFileTypeAttributes, StoresOnlyNonEmptyFields) {
    FFileType type("Wave File", "WAVE", "wav", nullptr, "audio/x-wav", "u.t");
    IPtr<FAttributes> list(new FAttributes, false);
    EXPECT_TRUE(type.storeAttributes(*list));
    EXPECT_EQ(list->getIntValue("MacType"), 0x57415645);
    EXPECT_STREQ(list->getString8("DosType"), "wav");
    EXPECT_FALSE(list->contains("UnixType"));
    EXPECT_STREQ(list->getString8("Name"), "Wave File");
    EXPECT_EQ(list->countAttributes(), 3);

    IPtr<FAttributes> none(new FAttributes, false);
    EXPECT_TRUE(FFileType("", nullptr).storeAttributes(*none));
    EXPECT_EQ(none->countAttributes(), 0);
}

TEST(IoFilesFileTypeAttributes, RoundTripAndMissingKeysKeepFields) {
    FFileType stored("Sound", "\xC1SND", "snd", "au", "audio/basic");
    IPtr<FAttributes> list(new FAttributes, false);
    ASSERT_TRUE(stored.storeAttributes(*list));

    FFileType restored("Old Name", "OLD ", "old", "old", "old/mime");
    EXPECT_TRUE(restored.restoreAttributes(*list));
    EXPECT_EQ(restored.getMacType(), 0xC1534E44u);
    EXPECT_EQ(text8(restored.getDosType()), "snd");
    EXPECT_EQ(text8(restored.getUnixType()), "au");
    EXPECT_EQ(text8(restored.getName()), "Sound");
    EXPECT_EQ(text8(restored.getMimeType()), "old/mime"); // not part of the attribute form

    IPtr<FAttributes> partial(new FAttributes, false);
    partial->setString8("Name", "Only Name");
    FFileType kept("Before", "KEEP", "kep", "kept");
    EXPECT_TRUE(kept.restoreAttributes(*partial));
    EXPECT_EQ(kept.getMacType(), FFileType::macTypeFromText("KEEP"));
    EXPECT_EQ(text8(kept.getDosType()), "kep");
    EXPECT_EQ(text8(kept.getUnixType()), "kept");
    EXPECT_EQ(text8(kept.getName()), "Only Name");
}

// --- Registries ---------------------------------------------------------------------------------------------

// Static types that live for the whole process, as the registry expects.
const FFileType& waveType() {
    static const FFileType type("Wave Test File", "WAVE", "WAVTST", "wavtst", "audio/x-wavtst");
    return type;
}
const FFileType& firstOfTwo() {
    static const FFileType type("First", nullptr, "dupext1", "sharedtst");
    return type;
}
const FFileType& secondOfTwo() {
    static const FFileType type("Second", nullptr, "dupext2", "sharedtst");
    return type;
}

void registerTestTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    FFileType::registerType(&waveType());
    FFileType::registerType(&firstOfTwo());
    FFileType::registerType(&secondOfTwo());
}

TEST(IoFilesFileTypeRegistry, FindsByExtensionAnyCaseAndByMimeType) {
    registerTestTypes();
    EXPECT_EQ(FFileType::findByText("WavTst"), &waveType());
    EXPECT_EQ(FFileType::findByText(ConstString(u"WAVTST")), &waveType());
    EXPECT_EQ(FFileType::findByText("Audio/X-WavTst"), &waveType());
    EXPECT_EQ(FFileType::findByText("no-such-extension-tst"), nullptr);
    EXPECT_EQ(FFileType::findByText(""), nullptr);
    // The name is no key.
    EXPECT_EQ(FFileType::findByText("Wave Test File"), nullptr);
}

TEST(IoFilesFileTypeRegistry, FirstRegisteredMatchWins) {
    registerTestTypes();
    EXPECT_EQ(FFileType::findByText("sharedtst"), &firstOfTwo());
    EXPECT_EQ(FFileType::findByText("dupext2"), &secondOfTwo());
}

TEST(IoFilesFileTypeRegistry, TextFileTypeIsNotRegistered) {
    const FFileType& text = FFileType::textFileType();
    EXPECT_EQ(&text, &FFileType::textFileType());
    EXPECT_EQ(text.getMacType(), 0x54455854u);
    EXPECT_EQ(text8(text.getDosType()), "txt");
    EXPECT_EQ(text8(text.getUnixType()), "txt");
    EXPECT_EQ(text8(text.getMimeType()), "text/plain");
    EXPECT_EQ(text8(text.getName()), "Text File");
    EXPECT_TRUE(text.getUniformTypeId().isEmpty());
    EXPECT_NE(FFileType::findByText("txt"), &text);
}

// Content detectors: they recognise only their own magic, so other tests that detect types are not
// disturbed by them staying registered.
int detectorCalls = 0;
int32 lastDetectCount = -1;
std::vector<int> detectorOrder;

const FFileType& magicType() {
    static const FFileType type("Magic", "MAGC", "magictst");
    return type;
}

const FFileType* countingDetector(const uint8* bytes, int32 count) {
    ++detectorCalls;
    lastDetectCount = count;
    detectorOrder.push_back(1);
    // The sample is followed by zeros.
    EXPECT_EQ(bytes[count], 0);
    return nullptr;
}

const FFileType* magicDetector(const uint8* bytes, int32 count) {
    detectorOrder.push_back(2);
    return count >= 5 && std::memcmp(bytes, "MAGIC", 5) == 0 ? &magicType() : nullptr;
}

const FFileType* laterMagicDetector(const uint8* bytes, int32 count) {
    detectorOrder.push_back(3);
    return count >= 5 && std::memcmp(bytes, "MAGIC", 5) == 0 ? &waveType() : nullptr;
}

void registerTestDetectors() {
    static bool done = false;
    if (done) return;
    done = true;
    FFileType::addDetector(&countingDetector);
    FFileType::addDetector(&magicDetector);
    FFileType::addDetector(&laterMagicDetector);
}

void resetDetectorLog() {
    detectorCalls = 0;
    lastDetectCount = -1;
    detectorOrder.clear();
}

TEST(IoFilesFileTypeDetect, EmptyStreamCallsNoDetector) {
    registerTestDetectors();
    resetDetectorLog();
    VectorStream empty;
    EXPECT_EQ(FFileType::detectStreamType(&empty), nullptr);
    EXPECT_EQ(detectorCalls, 0);
    EXPECT_EQ(empty.tell(), 0);
    EXPECT_EQ(FFileType::detectStreamType(nullptr), nullptr);
}

TEST(IoFilesFileTypeDetect, FirstNonNullAnswerInRegistrationOrder) {
    registerTestDetectors();
    resetDetectorLog();
    VectorStream stream(std::string("MAGIC and more"));
    EXPECT_EQ(FFileType::detectStreamType(&stream), &magicType());
    EXPECT_EQ(lastDetectCount, 14);
    // The counting detector was asked first; the later magic detector was never reached.
    ASSERT_GE(detectorOrder.size(), 2u);
    EXPECT_EQ(std::count(detectorOrder.begin(), detectorOrder.end(), 3), 0);
    EXPECT_LT(std::find(detectorOrder.begin(), detectorOrder.end(), 1) - detectorOrder.begin(),
              std::find(detectorOrder.begin(), detectorOrder.end(), 2) - detectorOrder.begin());
}

TEST(IoFilesFileTypeDetect, SamplesAtMost1024BytesFromThePositionAndPutsItBack) {
    registerTestDetectors();
    resetDetectorLog();
    std::string content(10, 'x');
    content += "MAGIC";
    content += std::string(3000, 'y');
    VectorStream stream(content);
    stream.seek(10, FStreamer::kSeekSet);
    EXPECT_EQ(FFileType::detectStreamType(&stream), &magicType());
    EXPECT_EQ(lastDetectCount, 1024);
    EXPECT_EQ(stream.tell(), 10);
    EXPECT_EQ(stream.lastSeekMode, FStreamer::kSeekSet);

    resetDetectorLog();
    VectorStream plain(std::string(50, 'p'));
    plain.seek(50, FStreamer::kSeekSet); // at the end: nothing to read
    EXPECT_EQ(FFileType::detectStreamType(&plain), nullptr);
    EXPECT_EQ(detectorCalls, 0);
    EXPECT_EQ(plain.tell(), 50);
}

TEST(IoFilesFileTypeDetect, UnrecognisedContentAnswersNull) {
    registerTestDetectors();
    resetDetectorLog();
    VectorStream stream(std::string("plain words"));
    EXPECT_EQ(FFileType::detectStreamType(&stream), nullptr);
    EXPECT_EQ(detectorCalls, 1);
    EXPECT_EQ(stream.tell(), 0);
}

// --- The stream's file type -------------------------------------------------------------------------------

TEST(IoFilesFileTypeStream, StreamCarriesAndCopiesItsType) {
    FMemoryStream stream;
    EXPECT_FALSE(stream.getFileType().isSet());
    stream.setFileType(FFileType("Wave", "WAVE", "wav", "wav", "audio/x-wav"));
    EXPECT_EQ(text8(stream.getFileType().getMimeType()), "audio/x-wav");
    // Changed in place through the getter.
    stream.getFileType().setName("Renamed");
    EXPECT_EQ(text8(stream.getFileType().getName()), "Renamed");

    IPtr<CmObject> copy(stream.clone(), false);
    ASSERT_TRUE(copy);
    FStream* copied = static_cast<FMemoryStream*>(copy.get());
    EXPECT_EQ(copied->getFileType().getMacType(), 0x57415645u);
    EXPECT_EQ(text8(copied->getFileType().getName()), "Renamed");
    // The copy's type is its own.
    copied->getFileType().clear();
    EXPECT_TRUE(stream.getFileType().isSet());
}

} // namespace
} // namespace Korvane
