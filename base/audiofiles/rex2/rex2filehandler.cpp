#include "base/audiofiles/rex2/rex2filehandler.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fstream.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fpath.h"

#include <algorithm>
#include <cstring>

namespace Korvane {

namespace Keys = AudioFileKeys;

namespace {

constexpr int32 kTicksPerQuarter = 15360;

AudioFileHandler* createRex2Handler(AudioFile* file) {
    return new REX2FileHandler(file);
}

} // namespace

const FFileType* rex2FileType() {
    // No translation table is loaded in this program: the description stays as it is.
    static FFileType* type = new FFileType("REX 2 File", "REX2", "rx2", "rx2", "audio/x-rx2", nullptr);
    return type;
}

bool REX2FileHandler::registerType() {
    static bool done = false;
    if (done) return true;
    done = true;
    FFileType::registerType(rex2FileType());
    AudioFileHandler::registerHandler(rex2FileType(), &createRex2Handler, nullptr, kImportable | kFilterable);
    return true;
}

REX2FileHandler::REX2FileHandler(AudioFile* file) : AudioFileHandler(file) {}

REX2FileHandler::REX2FileHandler(const REX2FileHandler& other)
    : AudioFileHandler(other.file), document(other.document) {}

REX2FileHandler::~REX2FileHandler() = default;

CmObject* REX2FileHandler::clone() const {
    return new (std::nothrow) REX2FileHandler(*this);
}

AudioAccessStream* REX2FileHandler::createReadStream(int32) {
    return new (std::nothrow) REX2FileAccessStream(file, document);
}

bool REX2FileHandler::parseHeader(FStream* stream) {
    if (document) return true;
    if (!file || !stream) return false;
    auto made = std::make_shared<REX2Library::Document>(stream);
    if (!made->isValid()) return false;
    document = made;
    const int32* info = document->getInfo();
    const int32 channels = info[0];
    file->setChannelCount(channels);
    setPlainFrames(false);
    KrMedia::PAttributes& set = file->attributeSet();
    set.setInt(Keys::kFrameSize, channels * 4, 1);
    set.setInt(Keys::kSampleSize, 32, 2);
    set.setInt(Keys::kByteOrder, 0, 1);
    set.setFloat(Keys::kSampleRate, info[1], 2);
    set.setInt(Keys::kSampleFormat, 2, 1);
    set.setInt(Keys::kFrameFormat, 0, 1);
    file->setLoopCapacity(0);
    if (info[2] > 0) {
        const int64 gap = REX2Library::sliceGap(info[1]);
        int64 position = 0;
        bool complete = true;
        for (int32 i = 0; i < info[2]; ++i) {
            int32 ticks = 0, length = 0;
            if (document->getSliceInfo(i, ticks, length) != REX2Library::kOk) {
                complete = false;
                break;
            }
            position += length + gap;
        }
        if (complete) set.setInt(Keys::kFrameCount, position, 2);
    }
    set.setInt("ChunkREX", 1, 9);
    set.setFloat("MusicalTempo", info[4] / 1000.0, 0);
    set.setInt("MusicalPPQBase", kTicksPerQuarter, 1);
    return true;
}

bool REX2FileHandler::startPreview() {
    if (!document && file) file->ensureHeader();
    return document && document->isValid() && document->startPreview() == REX2Library::kOk;
}

bool REX2FileHandler::stopPreview() {
    if (!document || !document->isValid()) return false;
    const bool stopped = document->stopPreview() == REX2Library::kOk;
    float scratch[2][5] = {};
    document->renderPreview(5, scratch[0], scratch[1]);
    return stopped;
}

bool REX2FileHandler::renderPreview(int32 frames, float* left, float* right) {
    if (!document) return false;
    if (file && file->getChannelCount() < 2) right = nullptr;
    return document->renderPreview(frames, left, right) == REX2Library::kOk;
}

int64 REX2FileHandler::getPreviewLength() {
    if (!document && file) file->ensureHeader();
    if (!document) return 0;
    const int32* info = document->getInfo();
    return REX2Library::previewLength(info[5], info[3], info[1]);
}

// ---- REX2FileAccessStream ----

REX2FileAccessStream::REX2FileAccessStream(AudioStream* owner, std::shared_ptr<REX2Library::Document> document)
    : AudioAccessStream(owner), document(std::move(document)) {}

int32 REX2FileAccessStream::readFrames(int32 count, void* buffer) {
    if (!document) return 0;
    if (!document->isValid() || count < 0 || !buffer) return -1;
    const int32* info = document->getInfo();
    const int32 channels = std::clamp(info[0], 1, 2);
    const int64 gap = REX2Library::sliceGap(info[1]);
    auto* out = static_cast<float*>(buffer);
    int32 done = 0;
    while (done < count) {
        if (slice >= 0 && slicePosition >= sliceLength) {
            // The silence behind the slice.
            const int64 silent = std::min<int64>(sliceLength + gap - slicePosition, count - done);
            if (silent > 0) {
                std::memset(out + static_cast<int64>(done) * channels, 0, sizeof(float) * silent * channels);
                done += static_cast<int32>(silent);
                slicePosition += silent;
            }
            if (done >= count) break;
        }
        if (slice < 0 || slicePosition >= sliceLength + gap) {
            int32 ticks = 0, length = 0;
            const int32 next = slice + 1;
            if (next >= info[2] || document->getSliceInfo(next, ticks, length) != REX2Library::kOk || length < 0) {
                std::memset(out + static_cast<int64>(done) * channels, 0,
                            sizeof(float) * static_cast<size_t>(count - done) * channels);
                streamPosition += count;
                return count;
            }
            left.assign(static_cast<size_t>(length), 0.0f);
            right.assign(channels == 2 ? static_cast<size_t>(length) : 0, 0.0f);
            if (document->renderSlice(next, length, left.data(), channels == 2 ? right.data() : nullptr) !=
                REX2Library::kOk) {
                std::memset(out + static_cast<int64>(done) * channels, 0,
                            sizeof(float) * static_cast<size_t>(count - done) * channels);
                streamPosition += count;
                return count;
            }
            slice = next;
            sliceLength = length;
            slicePosition = 0;
        }
        const int64 copy = std::min<int64>(sliceLength - slicePosition, count - done);
        for (int64 i = 0; i < copy; ++i) {
            const size_t at = static_cast<size_t>(slicePosition + i);
            float* frame = out + (done + i) * channels;
            frame[0] = left[at];
            if (channels == 2) frame[1] = right[at];
        }
        done += static_cast<int32>(copy);
        slicePosition += copy;
    }
    streamPosition += count;
    return count;
}

int64 REX2FileAccessStream::seekFrame(int64 position) {
    if (!document) return -1;
    if (position == streamPosition) return position;
    if (position != 0) return -1;
    slice = -1;
    sliceLength = 0;
    slicePosition = 0;
    streamPosition = 0;
    return 0;
}

int64 REX2FileAccessStream::tellFrame() {
    return document ? streamPosition : -1;
}

// ---- REX2Previewer ----

REX2Previewer* REX2Previewer::create(FPath* path) {
    if (!REX2Library::previewsEnabled() || !path) return nullptr;
    auto* previewer = new (std::nothrow) REX2Previewer;
    if (!previewer) return nullptr;
    FFileSystem& fs = FNFileSystem::instance();
    if (FStream* stream = fs.createStream(path, FFileSystem::kOpenRead)) {
        previewer->document = std::make_shared<REX2Library::Document>(stream);
        fs.closeStream(stream);
    }
    return previewer;
}

bool REX2Previewer::startPreview() {
    return isValid() && document->startPreview() == REX2Library::kOk;
}

bool REX2Previewer::stopPreview() {
    if (!isValid()) return false;
    const bool stopped = document->stopPreview() == REX2Library::kOk;
    float scratch[2][5] = {};
    document->renderPreview(5, scratch[0], scratch[1]);
    return stopped;
}

bool REX2Previewer::renderPreview(int32 frames, float* left, float* right) {
    if (!isValid()) return false;
    if (document->getInfo()[0] < 2) right = nullptr;
    return document->renderPreview(frames, left, right) == REX2Library::kOk;
}

int64 REX2Previewer::getPreviewLength() {
    if (!isValid()) return 0;
    const int32* info = document->getInfo();
    return REX2Library::previewLength(info[5], info[3], info[1]);
}

} // namespace Korvane
