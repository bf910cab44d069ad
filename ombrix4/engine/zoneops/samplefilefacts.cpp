#include "ombrix4/engine/zoneops/samplefilefacts.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/core/values/cmtime.h"
#include "base/io/files/fnfilesystem.h"
#include "ombrix4/streaming/samplestream/compressedsamplestreaminfo.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace Ombrix {

// The stored block is the record's first 64 bytes as laid out in memory (little-endian on this machine).
static_assert(offsetof(SampleFileFacts, modificationTime) == 0);
static_assert(offsetof(SampleFileFacts, creationTime) == 4);
static_assert(offsetof(SampleFileFacts, fileSize) == 8);
static_assert(offsetof(SampleFileFacts, sampleFormat) == 16);
static_assert(offsetof(SampleFileFacts, flags) == 20);
static_assert(offsetof(SampleFileFacts, channelCount) == 24);
static_assert(offsetof(SampleFileFacts, bytesPerSample) == 28);
static_assert(offsetof(SampleFileFacts, sampleRate) == 32);
static_assert(offsetof(SampleFileFacts, extraSize) == 36);
static_assert(offsetof(SampleFileFacts, frameCount) == 40);
static_assert(offsetof(SampleFileFacts, dataOffset) == 48);
static_assert(offsetof(SampleFileFacts, archiveOffset) == 56);
static_assert(offsetof(SampleFileFacts, extra) == SampleFileFacts::kStoredSize);

namespace {

template <class T> void swapField(T& field) {
    uint8 bytes[sizeof(T)];
    std::memcpy(bytes, &field, sizeof(T));
    for (size_t i = 0; i < sizeof(T) / 2; ++i) {
        uint8 b = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = b;
    }
    std::memcpy(&field, bytes, sizeof(T));
}

} // namespace

SampleFileFacts::SampleFileFacts(const SampleFileFacts& other) {
    *this = other;
}

SampleFileFacts& SampleFileFacts::operator=(const SampleFileFacts& other) {
    if (this == &other) return *this;
    destroyFacts(*this);
    std::memcpy(static_cast<void*>(this), &other, kStoredSize);
    extra = nullptr;
    if (other.extra && other.extraSize > 0) {
        // Without memory the copy has no block (and a size of 0 to match).
        extra = new (std::nothrow) uint8[static_cast<size_t>(other.extraSize)];
        if (extra)
            std::memcpy(extra, other.extra, static_cast<size_t>(other.extraSize));
        else
            extraSize = 0;
    }
    return *this;
}

SampleFileFacts::~SampleFileFacts() {
    destroyFacts(*this);
}

void initFacts(SampleFileFacts& facts) {
    std::memset(static_cast<void*>(&facts), 0, SampleFileFacts::kStoredSize);
    facts.extra = nullptr;
}

void clearFacts(SampleFileFacts& facts) {
    destroyFacts(facts);
    initFacts(facts);
}

void destroyFacts(SampleFileFacts& facts) {
    delete[] facts.extra;
    facts.extra = nullptr;
}

SampleFileFacts& copyFacts(SampleFileFacts& destination, const SampleFileFacts& source) {
    if (&destination == &source) return destination;
    const int32 ownSize = destination.extra ? destination.extraSize : 0;
    std::memcpy(static_cast<void*>(&destination), &source, SampleFileFacts::kStoredSize);
    if (source.compressedKind() != 0) {
        destroyFacts(destination);
        destination.extraSize = 0;
        if (source.extra && source.extraSize > 0 && !setFactsExtra(destination, source.extra, source.extraSize))
            destination.extraSize = 0;
    } else {
        // The destination keeps its own block; its size stays the block's.
        destination.extraSize = ownSize;
    }
    return destination;
}

bool setFactsExtra(SampleFileFacts& facts, const void* data, int32 length) {
    uint8* block = nullptr;
    if (length > 0) {
        block = new (std::nothrow) uint8[static_cast<size_t>(length)];
        if (!block) return false;
        if (data)
            std::memcpy(block, data, static_cast<size_t>(length));
        else
            std::memset(block, 0, static_cast<size_t>(length));
    }
    destroyFacts(facts);
    facts.extra = block;
    facts.extraSize = block ? length : 0;
    return true;
}

void swapFactsByteOrder(SampleFileFacts& facts) {
    swapField(facts.modificationTime);
    swapField(facts.creationTime);
    swapField(facts.fileSize);
    swapField(facts.sampleFormat);
    swapField(facts.flags);
    swapField(facts.channelCount);
    swapField(facts.bytesPerSample);
    swapField(facts.sampleRate);
    swapField(facts.extraSize);
    swapField(facts.frameCount);
    swapField(facts.dataOffset);
    swapField(facts.archiveOffset);
}

bool isSameFile(const SampleFileFacts& a, const SampleFileFacts& b) {
    return a.modificationTime == b.modificationTime && a.fileSize == b.fileSize;
}

bool areFactsValid(const SampleFileFacts& facts) {
    return facts.fileSize > 0 && facts.dataOffset >= 0;
}

void setByteOrderFlag(SampleFileFacts& facts, int32 value) {
    if (value == 1)
        facts.flags |= SampleFileFacts::kBigEndian;
    else
        facts.flags &= ~SampleFileFacts::kBigEndian;
}

void setCompressedKind(SampleFileFacts& facts, int32 kind) {
    facts.flags = (facts.flags & ~SampleFileFacts::kCompressedKindMask) |
                  ((static_cast<uint32>(kind) & 7u) << SampleFileFacts::kCompressedKindShift);
}

void storeFactsBlock(const SampleFileFacts& facts, uint8 block[SampleFileFacts::kStoredSize]) {
    std::memcpy(block, &facts, SampleFileFacts::kStoredSize);
}

void loadFactsBlock(SampleFileFacts& facts, const uint8 block[SampleFileFacts::kStoredSize]) {
    std::memcpy(static_cast<void*>(&facts), block, SampleFileFacts::kStoredSize);
}

ICompressedSampleStreamInfoCreator* compressedInfoOf(Korvane::FUnknown* object) {
    if (!object) return nullptr;
    void* found = nullptr;
    if (object->queryInterface(ICompressedSampleStreamInfoCreator::iid.toTUID(), &found) != Korvane::kResultOk)
        return nullptr;
    return static_cast<ICompressedSampleStreamInfoCreator*>(found);
}

bool fillFactsFromAudioFile(SampleFileFacts& facts, Korvane::AudioFile* file) {
    clearFacts(facts);
    if (!file) return false;
    Korvane::FNFileSystem& files = Korvane::FNFileSystem::instance();
    if (Korvane::FPath* path = file->getUrl()) {
        const Korvane::int64 size = files.getFileSize(path);
        facts.fileSize = size > 0 ? static_cast<uint64>(size) : 0;
        Korvane::CmTime lastWrite(facts.modificationTime);
        Korvane::CmTime creation(facts.creationTime);
        if (files.getFileTimes(path, lastWrite, creation)) {
            facts.modificationTime = lastWrite.getSeconds();
            facts.creationTime = creation.getSeconds();
        }
    }
    facts.sampleFormat = static_cast<uint32>(file->getSampleFormat());
    setByteOrderFlag(facts, file->getByteOrder());
    facts.channelCount = static_cast<uint32>(file->getChannelCount());
    facts.bytesPerSample = static_cast<uint32>((file->getSampleSize() + 7) / 8);
    facts.sampleRate = file->getSampleRate();
    facts.frameCount = file->getFrameCount();
    facts.dataOffset = -1;
    if (ICompressedSampleStreamInfoCreator* creator =
            compressedInfoOf(static_cast<Korvane::FUnknown*>(file->getHandler()))) {
        std::unique_ptr<ICompressedSampleStreamInfo> info(creator->createSampleStreamInfo());
        creator->release();
        if (info) {
            setCompressedKind(facts, info->getCompressionKind());
            info->storeFileInfo(facts);
        }
    }
    return true;
}

} // namespace Ombrix
