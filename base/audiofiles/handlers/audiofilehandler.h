// The handler of one audio file format, and the registry of handler registrations.
#pragma once

#include "base/core/object/cmobject.h"

#include <span>

namespace Korvane {

class AudioAccessStream;
class AudioFile;
class CmContainer;
class FFileType;
class FPath;
class FStream;

namespace KrMedia {
class PAttributes;
}

// Knows one file format and serves one AudioFile (which owns it): parses the header into the file's
// attribute set, writes a new header and rewrites an existing one from it, and hands out access streams.
class AudioFileHandler : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(AudioFileHandler, CmObject)

    // Makes a handler for the file, or null.
    using CreateFunction = AudioFileHandler* (*)(AudioFile* file);
    // True when the handler takes the path although its file type does not match.
    using ProbeFunction = bool (*)(FPath* path);

    // Registration flags.
    enum RegistrationFlags : int32 {
        kPreferred = 1,  // tried before the registrations made earlier
        kImportable = 2, // listed among the audio types offered for import
        kWritable = 4,   // files of the type may be opened with write access
        kFilterable = 8, // stored with the registration for type filters
    };

    explicit AudioFileHandler(AudioFile* file = nullptr) noexcept : file(file) {}
    ~AudioFileHandler() override = default;

    // ---- Operations, in this order ----

    // A new access stream reading the file's frames, or null.
    virtual AudioAccessStream* createReadStream(int32 mode);
    // Creates the file, writes its header and answers an access stream for the frames; null on failure
    // (the partly written file is deleted).
    virtual AudioAccessStream* createWriteStream(int32 mode);
    // Reads the header into the file's attribute set. A header the handler repairs is not written back
    // (reading never writes to the file); the repair reaches the file when it is saved.
    virtual bool loadHeader();
    // Rewrites the header of the existing file in place.
    virtual bool updateHeader();
    virtual bool parseHeader(FStream* stream) = 0;
    virtual bool canSave() = 0;
    virtual bool writeHeader(FStream* stream) = 0;
    virtual bool rewriteHeader(FStream* stream) = 0;
    // Copies the descriptive and format keys the source set has into the file's set.
    virtual void copyAttributes(const KrMedia::PAttributes& source);
    // Removes the keys the format cannot store. Nothing here.
    virtual void removeUnsupportedAttributes();
    // True when the handler makes the frames in memory instead of reading them from getDataOffset on.
    virtual bool isMemoryBased();
    // False makes the file report itself unsupported.
    virtual bool isSupported();
    // Slice preview operations of sliced-loop handlers; 0 here.
    virtual int32 slicePreview1();
    virtual int32 slicePreview2();
    virtual int32 slicePreview3();
    virtual int32 slicePreview4();
    virtual int32 slicePreview5();
    virtual int32 slicePreview6();
    // Byte offset of the first frame in the file.
    virtual int64 getDataOffset();
    virtual void sampleRateChanged(float oldRate, float newRate);
    // The largest frame count a file of the format can hold.
    virtual int64 getMaxFrameCount() = 0;

    // ---- Non-virtual ----

    AudioFile* getFile() const { return file; }
    void setFile(AudioFile* newFile) { file = newFile; }
    // Opens the file's path for reading with the mode; null when it cannot be opened.
    FStream* openFileStream(int32 mode);
    // Creates the file and writes its header; answers the byte stream, or null (the file then deleted).
    FStream* openWriteFileStream(int32 mode);
    // Clears the file's encoded bit when on is true, sets it otherwise.
    void setPlainFrames(bool on);

    // ---- Registry ----

    // Adds a registration (at the front with kPreferred); true.
    static bool registerHandler(const FFileType* fileType, CreateFunction create, ProbeFunction probe, int32 flags);
    // Gives the file a handler for its path: by file type (or probe), then by content. True when one was made.
    static bool findHandler(AudioFile* file);
    static bool isHandledType(FPath* path, bool useProbes);
    static int32 getHandlerCount();
    static const FFileType* getHandlerFileType(int32 index);
    // Appends the file type of every registration whose flags share a bit with required (or required is
    // 0) and none with excluded (or excluded is 0); true when the container is not empty afterwards.
    // The container does not own the types.
    static bool collectFileTypes(CmContainer& list, int32 required, int32 excluded);

protected:
    // Closes a stream the handler opened (through the file system when it is a file stream).
    static void closeStream(FStream* stream);
    // Copies the keys the source has into the target; the target may be the source itself.
    static void copyKeys(KrMedia::PAttributes& target, const KrMedia::PAttributes& source,
                         std::span<const char8* const> keys);
    // Writes frames and header to a new file: the shared steps of createWriteStream and openWriteFileStream.
    FStream* createAndWriteHeader(int32 mode);
    // The loops the file holds, counted through getLoop: the file's own count would read the header, which
    // may be under way.
    int32 countFileLoops() const;

    AudioFile* file = nullptr;
};

// One handler registration.
class AMetaHandler : public CmObject {
public:
    KR_DECLARE_CMOBJECT(AMetaHandler, CmObject)

    AMetaHandler() = default;
    AMetaHandler(int32 flags, const FFileType* fileType, AudioFileHandler::CreateFunction create,
                 AudioFileHandler::ProbeFunction probe)
        : flags(flags), fileType(fileType), create(create), probe(probe) {}
    AMetaHandler(const AMetaHandler& other) = default;

    int32 flags = 0;
    const FFileType* fileType = nullptr; // not owned
    AudioFileHandler::CreateFunction create = nullptr;
    AudioFileHandler::ProbeFunction probe = nullptr;
};

} // namespace Korvane
