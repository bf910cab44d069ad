#include "base/audiofiles/handlers/audiofilehandler.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/handlers/handlerstreams.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/streams/ffiletype.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fpath.h"
#include "base/io/streams/fbufferedstream.h"

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(AudioFileHandler, CmObject)
KR_IMPLEMENT_CMOBJECT(AMetaHandler, CmObject)

namespace {

constexpr int32 kReadMode = 5;       // read, others may read
constexpr int32 kReadWriteMode = 15; // read and write in place
constexpr uint32 kWriteBufferSize = 65536;
constexpr uint32 kHeaderBufferSize = 1024;

// The process-wide list of registrations, made on first use so that format units may register from
// their static initialisers in any order.
CmLinkedList& registry() {
    static CmLinkedList* list = [] {
        auto* made = new CmLinkedList;
        made->setOwnership(true);
        return made;
    }();
    return *list;
}

AMetaHandler* registrationAt(int32 index) {
    return static_cast<AMetaHandler*>(registry().at(index));
}

bool typesEqual(const FFileType* a, const FFileType& b) {
    return a && a->isEqual(b);
}

FFileSystem& fileSystem() {
    return FNFileSystem::instance();
}

// An opened stream, or null (a file stream that did not open is closed).
FStream* checkedOpen(FStream* stream) {
    if (!stream) return nullptr;
    if (FFileStream* fileStream = asFileStream(stream); fileStream && !fileStream->isOpen()) {
        fileSystem().closeStream(stream);
        return nullptr;
    }
    return stream;
}

} // namespace

// ---- Registry ----

bool AudioFileHandler::registerHandler(const FFileType* fileType, CreateFunction create, ProbeFunction probe,
                                       int32 flags) {
    auto* registration = new AMetaHandler(flags, fileType, create, probe);
    if (flags & kPreferred)
        registry().prepend(registration);
    else
        registry().append(registration);
    return true;
}

int32 AudioFileHandler::getHandlerCount() {
    return registry().count();
}

const FFileType* AudioFileHandler::getHandlerFileType(int32 index) {
    AMetaHandler* registration = registrationAt(index);
    return registration ? registration->fileType : nullptr;
}

bool AudioFileHandler::isHandledType(FPath* path, bool useProbes) {
    if (!path) return false;
    const FFileType& type = path->getFileType();
    for (int32 i = 0; i < registry().count(); ++i) {
        AMetaHandler* registration = registrationAt(i);
        if (typesEqual(registration->fileType, type)) return true;
        if (useProbes && registration->probe && registration->probe(path)) return true;
    }
    return false;
}

bool AudioFileHandler::collectFileTypes(CmContainer& list, int32 required, int32 excluded) {
    for (int32 i = 0; i < registry().count(); ++i) {
        AMetaHandler* registration = registrationAt(i);
        if (required != 0 && (registration->flags & required) == 0) continue;
        if (excluded != 0 && (registration->flags & excluded) != 0) continue;
        if (registration->fileType) list.add(const_cast<FFileType*>(registration->fileType));
    }
    return !list.isEmpty();
}

bool AudioFileHandler::findHandler(AudioFile* file) {
    if (!file) return false;
    file->setHandler(nullptr);
    FPath* path = file->getUrl();
    if (!path) return false;

    AudioFileHandler* handler = nullptr;
    AMetaHandler* chosen = nullptr;
    const FFileType& pathType = path->getFileType();
    for (int32 i = 0; i < registry().count() && !handler; ++i) {
        AMetaHandler* registration = registrationAt(i);
        bool matches =
            typesEqual(registration->fileType, pathType) || (registration->probe && registration->probe(path));
        if (matches && registration->create && (handler = registration->create(file))) chosen = registration;
    }

    if (!handler) {
        // The content decides: the first bytes are offered to the registered detectors.
        if (FStream* stream = checkedOpen(fileSystem().openStream(path, kReadMode))) {
            if (const FFileType* detected = FFileType::detectStreamType(stream)) {
                for (int32 i = 0; i < registry().count(); ++i) {
                    AMetaHandler* registration = registrationAt(i);
                    if (!typesEqual(registration->fileType, *detected)) continue;
                    chosen = registration;
                    if (registration->create) handler = registration->create(file);
                    break;
                }
            }
            fileSystem().closeStream(stream);
        }
    }
    if (!handler || !chosen) {
        delete handler;
        return false;
    }
    if (path->getFileType().getName().isEmpty() && chosen->fileType) path->setFileType(*chosen->fileType);
    file->setWriteRefused((chosen->flags & kWritable) == 0);
    file->setHandler(handler);
    return true;
}

// ---- Handler base ----

void AudioFileHandler::closeStream(FStream* stream) {
    if (!stream) return;
    if (asFileStream(stream))
        fileSystem().closeStream(stream);
    else
        stream->release();
}

FStream* AudioFileHandler::openFileStream(int32 mode) {
    FPath* path = file ? file->getUrl() : nullptr;
    if (!path) return nullptr;
    return checkedOpen(fileSystem().openStream(path, mode));
}

AudioAccessStream* AudioFileHandler::createReadStream(int32 mode) {
    FPath* path = file ? file->getUrl() : nullptr;
    if (!path) return nullptr;
    constexpr int32 kBlockRead = FFileSystem::kUnbuffered;
    if ((mode & kBlockRead) && !(mode & FFileSystem::kOpenWrite) && !(mode & FFileSystem::kShareWrite)) {
        if (FStream* stream = checkedOpen(fileSystem().openStream(path, mode)))
            return newBlockAccessStream(file, stream);
    }
    FStream* stream = checkedOpen(fileSystem().openStream(path, mode & ~kBlockRead));
    return stream ? newFileAccessStream(file, stream) : nullptr;
}

FStream* AudioFileHandler::createAndWriteHeader(int32 mode) {
    FPath* path = file ? file->getUrl() : nullptr;
    if (!path) return nullptr;
    FStream* stream = checkedOpen(fileSystem().createStream(path, mode));
    if (!stream) return nullptr;
    file->attributeSet().setInt(AudioFileKeys::kFrameCount, 0, 2);

    if (mode & FFileSystem::kUnbuffered) {
        // Whole blocks reach the file; a sector size that does not divide the buffer size wins.
        uint32 blockSize = kWriteBufferSize;
        if (FFileStream* fileStream = asFileStream(stream)) {
            uint32 sector = fileStream->getSectorSize();
            if (sector > 0 && (sector > blockSize || blockSize % sector != 0)) blockSize = sector;
        }
        auto* buffered = new FBufferedStream(stream, blockSize, true);
        stream->release(); // the buffered stream holds its own reference; closing it closes the file
        stream = buffered;
    }
    if (writeHeader(stream)) return stream;

    closeStream(stream);
    fileSystem().removeFile(path);
    return nullptr;
}

AudioAccessStream* AudioFileHandler::createWriteStream(int32 mode) {
    FStream* stream = createAndWriteHeader(mode);
    return stream ? newFileAccessStream(file, stream) : nullptr;
}

FStream* AudioFileHandler::openWriteFileStream(int32 mode) {
    return createAndWriteHeader(mode);
}

bool AudioFileHandler::loadHeader() {
    if (!file) return false;
    FStream* stream = openFileStream(kReadMode);
    if (!stream) return false;

    bool wasModified = file->hasState(AudioFile::kModified);
    file->setState(AudioFile::kLoading, true);
    bool parsed = false;
    {
        FBufferedStream buffered(stream, kHeaderBufferSize);
        parsed = parseHeader(&buffered);
    }
    file->setState(AudioFile::kLoading, false);
    if (!parsed) file->setState(AudioFile::kHeaderRejected, true);
    closeStream(stream);

    // The handler repaired the header while reading it. Reading never writes to the file: the repaired
    // values stay in the attribute set, and the file's header changes only when it is saved.
    if (!wasModified && file->hasState(AudioFile::kModified)) file->setState(AudioFile::kModified, false);
    return parsed;
}

bool AudioFileHandler::updateHeader() {
    FStream* stream = openFileStream(kReadWriteMode);
    if (!stream) return false;
    bool result = rewriteHeader(stream);
    closeStream(stream);
    return result;
}

void AudioFileHandler::copyAttributes(const KrMedia::PAttributes& source) {
    if (!file) return;
    static const char8* const kKeys[] = {
        AudioFileKeys::kChunkBroadcast, AudioFileKeys::kOriginTime, AudioFileKeys::kAuthor,
        AudioFileKeys::kRecordDate,     AudioFileKeys::kNotes,      AudioFileKeys::kProjectName,
        AudioFileKeys::kBWFDescription, AudioFileKeys::kBWFOrigRef, AudioFileKeys::kBWFCodingHistory,
        AudioFileKeys::kFrameSize,      AudioFileKeys::kByteOrder,  AudioFileKeys::kFrameFormat,
        AudioFileKeys::kSampleFormat,   AudioFileKeys::kChannels,   AudioFileKeys::kSampleSize,
        AudioFileKeys::kSampleRate,     AudioFileKeys::kFrameCount,
    };
    copyKeys(file->attributeSet(), source, kKeys);
}

void AudioFileHandler::copyKeys(KrMedia::PAttributes& target, const KrMedia::PAttributes& source,
                                std::span<const char8* const> keys) {
    if (&target == &source) {
        // Copying a set onto itself still gives object values copies of their own.
        KrMedia::PAttributes snapshot(source);
        for (const char8* key : keys)
            target.copyAttribute(key, snapshot);
        return;
    }
    for (const char8* key : keys)
        target.copyAttribute(key, source);
}

void AudioFileHandler::removeUnsupportedAttributes() {}
bool AudioFileHandler::isMemoryBased() {
    return false;
}
bool AudioFileHandler::isSupported() {
    return true;
}
int32 AudioFileHandler::slicePreview1() {
    return 0;
}
int32 AudioFileHandler::slicePreview2() {
    return 0;
}
int32 AudioFileHandler::slicePreview3() {
    return 0;
}
int32 AudioFileHandler::slicePreview4() {
    return 0;
}
int32 AudioFileHandler::slicePreview5() {
    return 0;
}
int32 AudioFileHandler::slicePreview6() {
    return 0;
}
int64 AudioFileHandler::getDataOffset() {
    return 0;
}
void AudioFileHandler::sampleRateChanged(float, float) {}

void AudioFileHandler::setPlainFrames(bool on) {
    if (file) file->setState(AudioFile::kEncoded, !on);
}

int32 AudioFileHandler::countFileLoops() const {
    int32 count = 0;
    int64 start = 0, end = 0;
    while (file && file->getLoop(count, start, end))
        ++count;
    return count;
}

} // namespace Korvane
