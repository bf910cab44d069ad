#include "base/audiofiles/peaks/audioimagefile.h"
#include "base/audiofiles/peaks/peakimagesupport.h"

#include "base/audiofiles/access/audiobufferpool.h"
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/streams/audiostream.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"
#include "base/core/values/cmtime.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Korvane {

const FUID IAudioImageAccessor::iid(0x83F3BF8A, 0x1601474C, 0xB71EA8F3, 0xFD7378DC);

namespace {

constexpr int32 kMaxFrames = 0x7FFFFFFF;
constexpr int32 kOpenRead = FFileSystem::kOpenRead;
constexpr int32 kOpenCreate = FFileSystem::kOpenRead | FFileSystem::kOpenWrite;
// Bytes of pairs the writer collects before it writes them.
constexpr size_t kWriteBuffer = 4096;

// A native path object for a UTF-8 path text (one reference for the caller).
FNPath* pathOf(const std::string& text) {
    String string;
    string.assignFromUtf8(text.c_str());
    return new FNPath(string, FPath::kFile);
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::u16string utf16Of(const std::string& text) {
    String string;
    string.assignFromUtf8(text.c_str());
    if (!string.isWide()) string.toWideString();
    const char16* chars = string.text16();
    return chars ? std::u16string(chars) : std::u16string();
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The audio stream's location as a native path text, or empty.
std::string locationOf(AudioStream* stream) {
    FPath* url = stream ? stream->getUrl() : nullptr;
    if (!url) return {};
    String full;
    if (!url->getFullPath(full)) return {};
    return toUtf8(full);
}

int32 lowerChar(char16 c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

void putBig32(uint8* at, uint32 value) {
    for (int32 i = 0; i < 4; ++i)
        at[i] = static_cast<uint8>(value >> (24 - 8 * i));
}
uint32 getBig32(const uint8* at) {
    return (static_cast<uint32>(at[0]) << 24) | (static_cast<uint32>(at[1]) << 16) | (static_cast<uint32>(at[2]) << 8) |
           at[3];
}

FStream* openFile(const std::string& path, int32 mode) {
    if (path.empty()) return nullptr;
    FNPath* object = pathOf(path);
    FStream* stream = FNFileSystem::instance().openStream(object, mode);
    object->release();
    return stream;
}

void closeFile(FStream* stream) {
    if (stream) FNFileSystem::instance().closeStream(stream);
}

bool fileExists(const std::string& path) {
    FNPath* object = pathOf(path);
    const bool exists = FNFileSystem::instance().exists(object);
    object->release();
    return exists;
}

void removeFile(const std::string& path) {
    FNPath* object = pathOf(path);
    FNFileSystem::instance().removeFile(object);
    object->release();
}

} // namespace

// ---- IAudioImageAccessor ----

bool IAudioImageAccessor::getMaxPair(int64 first, int64 last, int64 step, PeakPair& pair) {
    pair = {};
    bool result = false;
    if (step < 1) step = 1;
    for (int64 index = first; index <= last; index += step) {
        PeakPair one;
        result = getPair(index, one);
        if (result) {
            pair.max = std::max(pair.max, one.max);
            pair.min = std::max(pair.min, one.min);
        }
    }
    return result;
}

// ---- Header ----

void AudioImageHeader::describe(AudioStream* stream, const std::string& audioPath) {
    channels = stream ? stream->getChannelCount() : 0;
    const int64 count = stream ? stream->getFrameCount() : 0;
    frames = static_cast<int32>(std::clamp<int64>(count, 0, kMaxFrames));
    blockFrames = kBlockFrames;
    version = kVersion;
    revision = kRevision;
    headerSize = kSize;
    name.clear();
    pathHash = 0;
    if (audioPath.size() < 64) {
        name = audioPath;
    } else if (nameOf(audioPath).size() < 64) {
        name = nameOf(audioPath);
        pathHash = audioImagePathHash(utf16Of(parentOf(audioPath)));
    } else {
        pathHash = audioImagePathHash(utf16Of(audioPath));
    }
}

bool AudioImageHeader::parse(const uint8* bytes, int64 length) {
    if (!bytes || length < kSize || std::memcmp(bytes, "PIFF", 4) != 0) return false;
    version = static_cast<uint16>((bytes[4] << 8) | bytes[5]);
    revision = static_cast<uint16>((bytes[6] << 8) | bytes[7]);
    headerSize = getBig32(bytes + 8);
    channels = static_cast<int32>(getBig32(bytes + 12));
    frames = static_cast<int32>(getBig32(bytes + 16));
    blockFrames = static_cast<int32>(getBig32(bytes + 20));
    pathHash = static_cast<int32>(getBig32(bytes + 28));
    const char* text = reinterpret_cast<const char*>(bytes + 32);
    name.assign(text, strnlen(text, 64));
    return revision <= kRevision && channels > 0 && blockFrames > 0 && version == kVersion;
}

bool AudioImageHeader::read(FStream* stream) {
    uint8 bytes[kSize];
    if (!stream || stream->seek(0, FStreamer::kSeekSet) != 0 || stream->readRaw(bytes, kSize) != kSize) return false;
    return parse(bytes, kSize);
}

void AudioImageHeader::format(uint8 bytes[kSize]) const {
    std::memset(bytes, 0, kSize);
    std::memcpy(bytes, "PIFF", 4);
    bytes[4] = static_cast<uint8>(version >> 8);
    bytes[5] = static_cast<uint8>(version);
    bytes[6] = static_cast<uint8>(revision >> 8);
    bytes[7] = static_cast<uint8>(revision);
    putBig32(bytes + 8, headerSize);
    putBig32(bytes + 12, static_cast<uint32>(channels));
    putBig32(bytes + 16, static_cast<uint32>(frames));
    putBig32(bytes + 20, static_cast<uint32>(blockFrames));
    putBig32(bytes + 24, 0xFFFFFFFFu);
    putBig32(bytes + 28, static_cast<uint32>(pathHash));
    std::memcpy(bytes + 32, name.data(), std::min<size_t>(name.size(), 63));
}

bool AudioImageHeader::write(FStream* stream) const {
    uint8 bytes[kSize];
    format(bytes);
    return stream && stream->writeRaw(bytes, kSize) == kSize;
}

bool AudioImageHeader::matches(const AudioImageHeader& other, bool nameCheck) const {
    if (revision != other.revision || channels != other.channels || frames != other.frames) return false;
    return !nameCheck || (pathHash == other.pathHash && name == other.name);
}

// ---- Paths ----

int32 audioImagePathHash(const std::u16string& text) {
    uint32 total = 0, component = 0;
    for (char16 c : text) {
        if (c == 0) break;
        if (c == u'/') {
            total += component;
            component = 0;
        } else {
            component = component * 2 + static_cast<uint32>(lowerChar(c));
        }
    }
    return static_cast<int32>(total + component);
}

const FFileType& peakFileType() {
    static FFileType* type = new FFileType("Audio Image File", "PEAK", "peak", "peak", "application/x-vnd.Korvane-Peak",
                                           "com.korvane.peakfile");
    return *type;
}

bool needsNameCheck(const std::string& folder, const std::string& audioPath) {
    if (folder.empty() || audioPath.empty()) return false;
    const std::string audioFolder = parentOf(audioPath);
    if (equalsIgnoringCase(audioFolder, folder)) return false;
    if (nameOf(audioFolder) != "Audio") return true;
    return parentOf(audioFolder) != parentOf(folder);
}

std::string makeAudioImagePath(AudioStream* stream, const std::string& folder, const std::string& audioPath) {
    const std::string audio = audioPath.empty() ? locationOf(stream) : audioPath;
    if (audio.empty() || folder.empty()) return {};
    std::string name = nameOf(audio);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && name.find(' ', dot) == std::string::npos) name.resize(dot);
    if (needsNameCheck(folder, audio)) {
        const int64 hash = std::llabs(static_cast<int64>(audioImagePathHash(utf16Of(audio))));
        char digits[24];
        std::snprintf(digits, sizeof digits, "%02lld", static_cast<long long>(hash));
        name += digits;
    }
    name += ".peak";
    // File names on this system hold at most 255 bytes: longer ones keep their beginning.
    if (name.size() > 255) {
        size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return (folder.back() == '/' ? folder : folder + "/") + name;
}

// ---- AudioImageFile ----

AudioImageFile::AudioImageFile(AudioStream* stream, const std::string& location, bool openNow)
    : stream(stream), location(location) {
    if (stream) stream->addRef();
    if (openNow) open();
}

AudioImageFile::~AudioImageFile() {
    delete cache;
    if (stream) stream->release();
}

uint64 AudioImageFile::expectedPairCount() const {
    if (!stream || blockFrames <= 0) return 0;
    const int64 frames = std::max<int64>(stream->getFrameCount(), 0);
    const int64 channels = std::max<int32>(stream->getChannelCount(), 0);
    return static_cast<uint64>((frames + blockFrames - 1) / blockFrames) * static_cast<uint64>(channels);
}

void AudioImageFile::resetPairs() {
    pairCount = 0;
    delete cache;
    cache = nullptr;
}

bool AudioImageFile::open() {
    if (!stream) return false;
    if (location.empty() || !fileExists(location)) {
        state &= ~kExists;
        return false;
    }
    state |= kExists;
    pairCount = 0;
    FFileSystem& fs = FNFileSystem::instance();
    const std::string audio = locationOf(stream);
    if (!audio.empty()) {
        CmTime peakWrite, peakCreation, audioWrite, audioCreation;
        FNPath* peakPath = pathOf(location);
        FNPath* audioPath = pathOf(audio);
        const bool known =
            fs.getFileTimes(peakPath, peakWrite, peakCreation) && fs.getFileTimes(audioPath, audioWrite, audioCreation);
        peakPath->release();
        audioPath->release();
        if (known && peakWrite < audioWrite) return false;
    }
    FStream* input = openFile(location, kOpenRead);
    if (!input) return false;
    AudioImageHeader header;
    const bool valid = header.read(input);
    const int64 size = input->seek(0, FStreamer::kSeekEnd);
    closeFile(input);
    if (!valid) return false;
    const int64 frames = std::max<int64>(stream->getFrameCount(), 0);
    if (header.frames != std::min<int64>(frames, kMaxFrames) || header.channels != stream->getChannelCount())
        return false;
    if (header.headerSize > static_cast<uint32>(INT32_MAX) || size < static_cast<int64>(header.headerSize))
        return false;
    const uint64 expected = static_cast<uint64>((frames + header.blockFrames - 1) / header.blockFrames) *
                            static_cast<uint64>(header.channels);
    if (static_cast<uint64>(size - header.headerSize) != expected * 8) return false;
    blockFrames = header.blockFrames;
    dataOffset = static_cast<int32>(header.headerSize);
    pairCount = expected;
    return true;
}

bool AudioImageFile::isIncomplete() const {
    if (!stream || blockFrames == 0) return false;
    if ((stream->getFlags() & 1)) return false;
    return pairCount < expectedPairCount();
}

bool AudioImageFile::build(const std::atomic<bool>* cancelFlag) {
    if (!isIncomplete()) return true;
    if (state & kBuilding) return false;
    state |= kBuilding;
    state &= ~kWriteFailed;
    bool result = false;
    if (location.empty()) {
        state |= kWriteFailed;
    } else {
        pairCount = 0;
        blockFrames = AudioImageHeader::kBlockFrames;
        dataOffset = AudioImageHeader::kSize;
        FNPath* target = pathOf(location);
        FStream* output = FNFileSystem::instance().createStream(target, kOpenCreate);
        if (!output) {
            // The folder may be missing: it is made, and the file created once more.
            FNPath* folder = pathOf(parentOf(location));
            if (FNFileSystem::instance().createFolder(folder))
                output = FNFileSystem::instance().createStream(target, kOpenCreate);
            folder->release();
        }
        target->release();
        if (!output) {
            state |= kWriteFailed;
        } else {
            const int64 frames = std::max<int64>(stream->getFrameCount(), 0);
            result = computeBlocks(0, (frames + blockFrames - 1) / blockFrames, output, cancelFlag);
            // computeBlocks closes the output in every case.
            if (!result) {
                removeFile(location);
            } else {
                state |= kExists;
            }
        }
    }
    state &= ~kBuilding;
    return result;
}

bool AudioImageFile::computeBlocks(int64 firstBlock, int64 blockCount, FStream* output,
                                   const std::atomic<bool>* cancelFlag) {
    AudioAccessor accessor(stream, 5, false);
    if (!accessor.hasSource()) {
        closeFile(output);
        return false;
    }
    accessor.setSampleSize(32);
    accessor.setSampleFormat(2);
    accessor.setFrameFormat(0);
    const int32 channels = stream->getChannelCount();
    const int64 total = std::max<int64>(stream->getFrameCount(), 0);
    const int64 startFrame = blockFrames * firstBlock;
    const int64 frameCount = std::min<int64>(blockFrames * blockCount, std::max<int64>(total - startFrame, 0));
    if (channels <= 0 || accessor.seekFrame(startFrame) != startFrame) {
        closeFile(output);
        return false;
    }
    std::vector<float> buffer;
    buffer.resize(static_cast<size_t>(channels) * kReadFrames);
    AudioImageWriter writer(this, output, channels, static_cast<uint64>(channels) * static_cast<uint64>(firstBlock));
    int64 done = 0;
    while (done < frameCount) {
        const int32 wanted = static_cast<int32>(std::min<int64>(frameCount - done, kReadFrames));
        const int32 got = accessor.readFrames(wanted, buffer.data());
        if (got <= 0 || (cancelFlag && *cancelFlag)) {
            state |= kWriteFailed;
            break;
        }
        writer.write(buffer.data(), got);
        done += got;
    }
    if (state & kWriteFailed) {
        pairCount = 0;
        closeFile(output);
        return false;
    }
    writer.finish();
    return true;
}

AudioImageCache* AudioImageFile::buildCoarseCache(FStream* input, int32 channels) {
    delete cache;
    cache = nullptr;
    if (channels <= 0 || blockFrames <= 0) return nullptr;
    const int64 ratio = std::max<int64>(1, kCoarseFrames / blockFrames);
    cache = new AudioImageCache(static_cast<int64>(pairCount) / ratio);
    AudioImageAccessor reader(this, input);
    for (int32 c = 0; c < channels; ++c) {
        PeakPair running;
        int64 inGroup = 0;
        int64 coarse = c;
        for (int64 index = c; index < static_cast<int64>(pairCount); index += channels) {
            PeakPair pair;
            if (!reader.getPair(index, pair)) pair = {};
            running.max = std::max(running.max, pair.max);
            running.min = std::max(running.min, pair.min);
            if (++inGroup == ratio) {
                if (coarse < cache->count()) cache->setPair(coarse, running);
                coarse += channels;
                running = {};
                inGroup = 0;
            }
        }
    }
    return cache;
}

IAudioImageAccessor* AudioImageFile::createAccessor(int64, int64, int32 channels, double framesPerPixel) {
    if (pairCount == 0) return nullptr;
    if (framesPerPixel >= kCoarseFrames && cache) return cache;
    FStream* input = openFile(location, kOpenRead);
    if (!input) {
        resetPairs();
        return nullptr;
    }
    if (framesPerPixel >= kCoarseFrames) {
        AudioImageCache* made = buildCoarseCache(input, channels);
        return made;
    }
    return new AudioImageAccessor(this, input);
}

bool AudioImageFile::isCache(const IAudioImageAccessor* accessor) const {
    return accessor && accessor == cache;
}

bool AudioImageFile::isValidAudioImage(const std::string& path, AudioStream* stream, const std::string& alternative) {
    FStream* input = openFile(path, kOpenRead);
    if (!input) return false;
    AudioImageHeader header;
    const bool valid = header.read(input);
    closeFile(input);
    if (!valid) return false;
    AudioImageHeader expected;
    const std::string audio = locationOf(stream);
    expected.describe(stream, audio);
    if (header.matches(expected, needsNameCheck(parentOf(path), audio))) return true;
    if (alternative.empty()) return false;
    expected.describe(stream, alternative);
    return header.matches(expected, needsNameCheck(parentOf(path), alternative));
}

AudioImageFile* AudioImageFile::findAudioImageFile(AudioStream* stream, const std::string& folder,
                                                   const std::string& alternative) {
    const std::string path = makeAudioImagePath(stream, folder);
    if (!path.empty() && isValidAudioImage(path, stream)) return new AudioImageFile(stream, path, true);
    if (alternative.empty()) return nullptr;
    const std::string other = makeAudioImagePath(stream, folder, alternative);
    if (other.empty() || !isValidAudioImage(other, stream, alternative)) return nullptr;
    // Found under the audio's former name: it takes the name the audio has now, and its header the
    // audio's present path.
    FNPath* from = pathOf(other);
    FNPath* to = pathOf(path);
    const bool renamed = FNFileSystem::instance().move(from, to, false);
    from->release();
    to->release();
    auto* file = new AudioImageFile(stream, renamed ? path : other, true);
    if (renamed && (file->state & kExists)) {
        if (FStream* output = openFile(path, kOpenCreate)) {
            AudioImageHeader header;
            header.describe(stream, locationOf(stream));
            header.write(output);
            closeFile(output);
        }
    }
    return file;
}

// ---- AudioImageCache ----

AudioImageCache::~AudioImageCache() {
    if (blockTable.getCapacity() > 0) peakBlockPool().release(blockTable);
}

bool AudioImageCache::getPair(int64 index, PeakPair& pair) {
    if (index < 0 || index >= count()) return false;
    pair = pairs[static_cast<size_t>(index)];
    return true;
}

void AudioImageCache::grow(int64 newCount) {
    if (newCount > count()) pairs.resize(static_cast<size_t>(newCount));
}

void AudioImageCache::setPair(int64 index, const PeakPair& pair) {
    if (index >= 0 && index < count()) pairs[static_cast<size_t>(index)] = pair;
}

// ---- AudioImageAccessor ----

AudioImageAccessor::AudioImageAccessor(AudioImageFile* file, FStream* input) : file(file), input(input) {}

AudioImageAccessor::~AudioImageAccessor() {
    closeFile(input);
}

int32 AudioImageAccessor::getFramesPerPair() {
    return file ? file->getBlockFrames() : AudioImageHeader::kBlockFrames;
}

bool AudioImageAccessor::getPair(int64 index, PeakPair& pair) {
    if (!file || !input || index < 0 || static_cast<uint64>(index) >= file->getPairCount()) return false;
    if (windowFirst < 0 || index < windowFirst || index >= windowFirst + static_cast<int64>(window.size())) {
        const int64 start = index / kWindowPairs * kWindowPairs;
        const int64 at = file->getDataOffset() + start * 8;
        if (input->seek(at, FStreamer::kSeekSet) != at) return false;
        const int64 wanted = std::min<int64>(kWindowPairs, static_cast<int64>(file->getPairCount()) - start) * 8;
        std::vector<uint8> bytes(static_cast<size_t>(wanted));
        const int64 got = input->readRaw(bytes.data(), wanted);
        if (got < 0) return false;
        if (got < wanted && !(file->getStream() && (file->getStream()->getFlags() & 1))) return false;
        window.resize(static_cast<size_t>(got / 8));
        for (size_t i = 0; i < window.size(); ++i) {
            std::memcpy(&window[i].max, bytes.data() + 8 * i, 4);
            std::memcpy(&window[i].min, bytes.data() + 8 * i + 4, 4);
        }
        windowFirst = start;
        if (index >= windowFirst + static_cast<int64>(window.size())) return false;
    }
    pair = window[static_cast<size_t>(index - windowFirst)];
    return true;
}

// ---- AudioImageWriter ----

AudioImageWriter::AudioImageWriter(AudioImageFile* file, FStream* output, int32 channels, uint64 firstPair)
    : file(file), output(output), channels(channels), fine(static_cast<size_t>(channels)),
      coarse(static_cast<size_t>(channels)) {
    file->pairCount = firstPair;
    const int64 position = static_cast<int64>(firstPair / static_cast<uint64>(channels)) * file->blockFrames;
    coarseIndex = position / AudioImageFile::kCoarseFrames * channels;
    if (output) output->seek(file->dataOffset + static_cast<int64>(firstPair) * 8, FStreamer::kSeekSet);
}

bool AudioImageWriter::flush() {
    if (pending.empty()) return true;
    const int64 length = static_cast<int64>(pending.size());
    const bool ok = output && output->writeRaw(pending.data(), length) == length;
    pending.clear();
    if (!ok) {
        file->pairCount = 0;
        failed = true;
    }
    return ok;
}

void AudioImageWriter::write(const float* frames, int32 count) {
    if (failed || !frames) return;
    if (!file->cache) file->cache = new AudioImageCache(0);
    AudioImageCache* cache = file->cache;
    const int64 position =
        static_cast<int64>(file->pairCount / static_cast<uint64>(channels)) * file->blockFrames + fineCount;
    cache->grow((position + count) / AudioImageFile::kCoarseFrames * channels);
    for (int32 f = 0; f < count && !failed; ++f) {
        for (int32 c = 0; c < channels; ++c) {
            const float s = frames[static_cast<int64>(f) * channels + c];
            PeakPair& a = fine[static_cast<size_t>(c)];
            PeakPair& b = coarse[static_cast<size_t>(c)];
            if (s > 0) {
                a.max = std::max(a.max, s);
                b.max = std::max(b.max, s);
            } else {
                a.min = std::max(a.min, -s);
                b.min = std::max(b.min, -s);
            }
        }
        if (++fineCount == file->blockFrames) {
            for (PeakPair& pair : fine) {
                const size_t at = pending.size();
                pending.resize(at + 8);
                std::memcpy(pending.data() + at, &pair.max, 4);
                std::memcpy(pending.data() + at + 4, &pair.min, 4);
                pair = {};
            }
            fineCount = 0;
            file->pairCount += static_cast<uint64>(channels);
            if (pending.size() >= kWriteBuffer) flush();
        }
        if (++coarseCount == AudioImageFile::kCoarseFrames) {
            for (PeakPair& pair : coarse) {
                cache->grow(coarseIndex + 1);
                cache->setPair(coarseIndex++, pair);
                pair = {};
            }
            coarseCount = 0;
        }
    }
}

bool AudioImageWriter::finish() {
    if (failed || !file->stream || !output) {
        if (output) closeFile(output);
        output = nullptr;
        return false;
    }
    if (file->cache && coarseCount > 0) {
        for (PeakPair& pair : coarse) {
            file->cache->grow(coarseIndex + 1);
            file->cache->setPair(coarseIndex++, pair);
            pair = {};
        }
        coarseCount = 0;
    }
    if (fineCount > 0) {
        for (PeakPair& pair : fine) {
            const size_t at = pending.size();
            pending.resize(at + 8);
            std::memcpy(pending.data() + at, &pair.max, 4);
            std::memcpy(pending.data() + at + 4, &pair.min, 4);
            pair = {};
        }
        fineCount = 0;
        file->pairCount += static_cast<uint64>(channels);
    }
    flush();
    AudioImageHeader header;
    header.describe(file->stream, locationOf(file->stream));
    const bool headerWritten = !failed && output->seek(0, FStreamer::kSeekSet) == 0 && header.write(output);
    closeFile(output);
    output = nullptr;
    if (headerWritten && file->pairCount == file->expectedPairCount()) return true;
    file->resetPairs();
    return false;
}

} // namespace Korvane
