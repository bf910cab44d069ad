#include "base/core/streams/ffiletype.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/containers/tarray.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/fstream.h"

#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FFileType, CmObject)

namespace {

// The process-wide registries, made on first use and grown 10 entries at a time. Filled by start-up
// procedures and read afterwards, so they hold no lock.
TArray<const FFileType*>& typeRegistry() {
    static TArray<const FFileType*> registry(0, 10);
    return registry;
}

TArray<FileTypeDetector>& detectorRegistry() {
    static TArray<FileTypeDetector> registry(0, 10);
    return registry;
}

void assignLower(String& target, const ConstString& text) {
    target.assign(text);
    target.toLower();
}

void assignLower8(String& target, const char8* text) {
    if (text)
        target.assignFrom8(text);
    else
        target.remove();
    target.toLower();
}

// Copies at most size - 1 bytes of a text and the terminator into a zero-filled field.
void copyBounded(char8* field, int32 size, const char8* text) {
    if (!text) return;
    const size_t n = ::strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(field, text, n);
    field[n] = 0;
}

} // namespace

//------------------------------------------------------------------------------------------------------
// FileTypeInfo

FileTypeInfo::FileTypeInfo(const char8* extension, const char8* typeName) noexcept : macType(0) {
    std::memset(dosType, 0, sizeof(dosType));
    std::memset(name, 0, sizeof(name));
    copyBounded(dosType, kDosTypeSize, extension);
    copyBounded(name, kNameSize, typeName);
}

//------------------------------------------------------------------------------------------------------
// Construction

FFileType::FFileType(const char8* typeName, const char8* macTypeText, const char8* dos, const char8* unix,
                     const char8* mime, const char8* uniformType)
    : macType(macTypeFromText(macTypeText)) {
    assignLower8(dosType, dos);
    assignLower8(unixType, unix);
    assignLower8(mimeType, mime);
    assignLower8(uniformTypeId, uniformType);
    if (typeName) name.assignFrom8(typeName);
}

FFileType::FFileType(uint32 macTypeCode) : macType(macTypeCode) {}

FFileType::FFileType(const FFileType& other)
    : CmObject(other), macType(other.macType), dosType(other.dosType), unixType(other.unixType),
      mimeType(other.mimeType), uniformTypeId(other.uniformTypeId), name(other.name) {}

FFileType::~FFileType() = default;

FFileType& FFileType::assign(const FFileType& other) {
    if (&other == this) return *this;
    macType = other.macType;
    dosType.assign(other.dosType);
    unixType.assign(other.unixType);
    mimeType.assign(other.mimeType);
    uniformTypeId.assign(other.uniformTypeId);
    name.assign(other.name);
    return *this;
}

uint32 FFileType::macTypeFromText(const char8* text) {
    uint32 code = 0;
    if (!text) return code;
    for (int32 i = 0; i < 4 && text[i] != 0; ++i)
        code |= static_cast<uint32>(static_cast<uint8>(text[i])) << (8 * (3 - i));
    return code;
}

//------------------------------------------------------------------------------------------------------
// Accessors and tests

void FFileType::setDosType(const ConstString& text) {
    assignLower(dosType, text);
}

void FFileType::setUnixType(const ConstString& text) {
    assignLower(unixType, text);
}

void FFileType::setMimeType(const ConstString& text) {
    assignLower(mimeType, text);
}

void FFileType::setUniformTypeId(const ConstString& text) {
    assignLower(uniformTypeId, text);
}

void FFileType::setName(const ConstString& text) {
    name.assign(text);
}

void FFileType::clear() {
    macType = 0;
    dosType.remove();
    unixType.remove();
    mimeType.remove();
    uniformTypeId.remove();
    name.remove();
}

bool FFileType::isSet() const {
    return macType != 0 || !dosType.isEmpty() || !unixType.isEmpty() || !mimeType.isEmpty() || !uniformTypeId.isEmpty();
}

namespace {

bool sameNonEmpty(const String& a, const String& b) {
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, ConstString::caseSensitive) == 0;
}

} // namespace

bool FFileType::isEqual(const FFileType& other) const {
    return sameNonEmpty(dosType, other.dosType) || sameNonEmpty(unixType, other.unixType) ||
           sameNonEmpty(mimeType, other.mimeType);
}

void FFileType::toInfo(FileTypeInfo& info) const {
    info.macType = macType;
    std::memset(info.dosType, 0, sizeof(info.dosType));
    std::memset(info.name, 0, sizeof(info.name));
    dosType.copyTo8(info.dosType, 0, FileTypeInfo::kDosTypeSize - 1);
    name.copyTo8(info.name, 0, FileTypeInfo::kNameSize - 1);
}

bool FFileType::equals(const CmObject* other) const {
    return other && other->isTypeOf(staticClassName(), true) && isEqual(*static_cast<const FFileType*>(other));
}

//------------------------------------------------------------------------------------------------------
// Stored forms

bool FFileType::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    // Read whole before anything changes, so a short record leaves the type as it was.
    uint32 code = 0;
    String dos, unix, typeName;
    if (!streamer->readInt32u(code) || !dos.readFromStreamer(*streamer) || !unix.readFromStreamer(*streamer) ||
        !typeName.readFromStreamer(*streamer))
        return false;
    macType = code;
    dosType.takeFrom(dos);
    unixType.takeFrom(unix);
    name.takeFrom(typeName);
    return true;
}

bool FFileType::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    return streamer->writeInt32u(macType) && dosType.writeToStreamer(*streamer) &&
           unixType.writeToStreamer(*streamer) && name.writeToStreamer(*streamer);
}

bool FFileType::storeAttributes(FAttributes& attributes) {
    if (macType != 0) attributes.setInt("MacType", static_cast<int64>(macType));
    if (!dosType.isEmpty()) attributes.setString("DosType", dosType, true);
    if (!unixType.isEmpty()) attributes.setString("UnixType", unixType, true);
    if (!name.isEmpty()) attributes.setString("Name", name, true);
    return true;
}

bool FFileType::restoreAttributes(FAttributes& attributes) {
    int64 code = 0;
    if (attributes.getInt64("MacType", code)) macType = static_cast<uint32>(code);
    attributes.getString("DosType", dosType);
    attributes.getString("UnixType", unixType);
    attributes.getString("Name", name);
    return true;
}

//------------------------------------------------------------------------------------------------------
// Registries

void FFileType::registerType(const FFileType* type) {
    if (type) typeRegistry().add(type);
}

const FFileType* FFileType::findByText(const ConstString& text) {
    FFileType probe;
    probe.setDosType(text);
    probe.setUnixType(text);
    probe.setMimeType(text);
    TArray<const FFileType*>& registry = typeRegistry();
    for (int32 i = 0; i < registry.count(); ++i) {
        const FFileType* type = registry.at(i);
        if (probe.isEqual(*type)) return type;
    }
    return nullptr;
}

void FFileType::addDetector(FileTypeDetector detector) {
    if (detector) detectorRegistry().add(detector);
}

const FFileType* FFileType::detectStreamType(FStream* stream) {
    if (!stream) return nullptr;
    // A little more than the sample, zeroed, so a detector may read a few bytes past the count.
    uint8 sample[kDetectSampleSize + 8] = {};
    const int64 start = stream->tell();
    const int64 got = stream->readRaw(sample, kDetectSampleSize);
    stream->seek(start, FStreamer::kSeekSet);
    TArray<FileTypeDetector>& detectors = detectorRegistry();
    if (got <= 0 || detectors.isEmpty()) return nullptr;
    const int32 count = static_cast<int32>(got > kDetectSampleSize ? kDetectSampleSize : got);
    for (int32 i = 0; i < detectors.count(); ++i)
        if (const FFileType* type = detectors.at(i)(sample, count)) return type;
    return nullptr;
}

const FFileType& FFileType::textFileType() {
    static const FFileType type("Text File", "TEXT", "txt", "txt", "text/plain");
    return type;
}

} // namespace Korvane
