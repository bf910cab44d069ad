// File types: one kind of file in every naming scheme the system meets (Mac type code, Windows and Unix
// extensions, MIME type, uniform type identifier, display name), with the process-wide registries of
// known types and of content detectors.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FStream;
class FFileType;

// The fixed-size form of a file type that crosses component interfaces. Texts are in the ANSI code page,
// cut to fit and always zero-terminated.
struct FileTypeInfo {
    static constexpr int32 kDosTypeSize = 8;
    static constexpr int32 kNameSize = 64;

    uint32 macType;
    char8 dosType[kDosTypeSize];
    char8 name[kNameSize];

    // Zero-filled, Mac type 0; then the extension and name when given.
    explicit FileTypeInfo(const char8* extension = nullptr, const char8* typeName = nullptr) noexcept;
};

// A content detector: looks at the first bytes of a stream (count of them valid) and answers the type it
// recognises (an object that lives for the whole process) or null.
using FileTypeDetector = const FFileType* (*)(const uint8* bytes, int32 count);

// A kind of file. The four type texts are kept lower case; the name is kept as given.
//
// A type is set when it has a Mac type or any of the four type texts; a name alone does not make it set.
// Two types are equal (isEqual) when their Windows extensions, Unix extensions or MIME types agree, each
// pair counting only when both texts are non-empty.
//
// The registries are filled by start-up procedures and read afterwards; they hold no lock.
class FFileType : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FFileType, CmObject)

    // Every text may be null. The Mac type is made from the low bytes of the first four characters of its
    // text, the first in the highest byte (a missing character counts 0).
    explicit FFileType(const char8* name = nullptr, const char8* macTypeText = nullptr, const char8* dosType = nullptr,
                       const char8* unixType = nullptr, const char8* mimeType = nullptr,
                       const char8* uniformTypeId = nullptr);
    // A type with only a Mac type code.
    explicit FFileType(uint32 macType);
    FFileType(const FFileType& other);
    FFileType& operator=(const FFileType& other) { return assign(other); }
    ~FFileType() override;

    // Copies the Mac type and the five texts.
    FFileType& assign(const FFileType& other);

    // The Mac type code of a text of up to four characters (0 for null or empty).
    static uint32 macTypeFromText(const char8* text);

    uint32 getMacType() const { return macType; }
    void setMacType(uint32 value) { macType = value; }
    const String& getDosType() const { return dosType; }
    const String& getUnixType() const { return unixType; }
    const String& getMimeType() const { return mimeType; }
    const String& getUniformTypeId() const { return uniformTypeId; }
    const String& getName() const { return name; }
    // Type texts are lower-cased; the name is kept as given.
    void setDosType(const ConstString& text);
    void setUnixType(const ConstString& text);
    void setMimeType(const ConstString& text);
    void setUniformTypeId(const ConstString& text);
    void setName(const ConstString& text);

    // Mac type 0 and all five texts empty.
    void clear();
    bool isSet() const;
    // Same Windows extension, Unix extension or MIME type (exact; both texts non-empty).
    bool isEqual(const FFileType& other) const;
    // Mac type, Windows extension and name in their fixed-size form.
    void toInfo(FileTypeInfo& info) const;

    // CmObject: equal to another FFileType by isEqual.
    bool equals(const CmObject* other) const override;
    // Binary record: Mac type (32-bit), Windows extension, Unix extension, name (string records). The
    // MIME type and uniform type identifier are not part of it.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // "MacType" (when not 0), "DosType", "UnixType", "Name" (when not empty). Restoring leaves a field
    // whose key is missing as it was and takes texts as stored.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // Type registry. The types are not owned and must live for the whole process; no duplicate check.
    static void registerType(const FFileType* type);
    // The first registered type equal to a type whose extensions and MIME type are all the text (lower-
    // cased): an extension or a MIME type is found by the same call. Null when none.
    static const FFileType* findByText(const ConstString& text);

    // Detector registry.
    static void addDetector(FileTypeDetector detector);
    // Size of the sample handed to the detectors.
    static constexpr int32 kDetectSampleSize = 1024;
    // Reads up to 1024 bytes from the stream's position and puts the position back; the first non-null
    // answer of the detectors, in registration order. Null when nothing was read or no detector answers.
    static const FFileType* detectStreamType(FStream* stream);

    // "Text File", Mac type "TEXT", extension "txt", MIME type "text/plain". Not in the registry.
    static const FFileType& textFileType();

private:
    uint32 macType = 0;
    String dosType;
    String unixType;
    String mimeType;
    String uniformTypeId;
    String name;
};

} // namespace Korvane
