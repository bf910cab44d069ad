#include "ombrix4/engine/components/samplefilecacheinfo.h"

#include <cstring>
#include <new>

namespace Ombrix {

using namespace Korvane;

namespace {

uint32 readUInt32(const uint8* bytes, bool swapped) {
    uint32 value = static_cast<uint32>(bytes[0]) | static_cast<uint32>(bytes[1]) << 8 |
                   static_cast<uint32>(bytes[2]) << 16 | static_cast<uint32>(bytes[3]) << 24;
    return swapped ? __builtin_bswap32(value) : value;
}

} // namespace

SampleOscFileCacheInfo::~SampleOscFileCacheInfo() = default;

int32 SampleOscFileCacheInfo::getDataSize() {
    return kHeaderSize + 2 * static_cast<int32>(fileName.length()) + facts.storedExtraSize();
}

bool SampleOscFileCacheInfo::getData(void* buffer) {
    auto* out = static_cast<uint8*>(buffer);
    out[0] = 0;
    out[1] = kVersion;
    storeFactsBlock(facts, out + 2);
    const uint32 n = fileName.length();
    std::memcpy(out + 66, &n, 4);
    uint8* text = out + 70;
    for (uint32 i = 0; i < n; ++i) {
        const char16 unit = fileName.getChar16(i);
        text[2 * i] = static_cast<uint8>(unit & 0xFF);
        text[2 * i + 1] = static_cast<uint8>(unit >> 8);
    }
    text[2 * n] = 0;
    text[2 * n + 1] = 0;
    const int32 extraBytes = facts.storedExtraSize();
    if (extraBytes > 0) {
        if (facts.extra)
            std::memcpy(text + 2 * n + 2, facts.extra, static_cast<size_t>(extraBytes));
        else
            std::memset(text + 2 * n + 2, 0, static_cast<size_t>(extraBytes));
    }
    return true;
}

bool SampleOscFileCacheInfo::setData(const void* buffer, int32 size) {
    if (!buffer || size < kMinSize) return false;
    const auto* bytes = static_cast<const uint8*>(buffer);
    if (bytes[1] != kVersion) return false;
    const bool swapped = bytes[0] != 0;

    SampleFileFacts read;
    loadFactsBlock(read, bytes + 2);
    read.extra = nullptr;
    if (swapped) swapFactsByteOrder(read);
    const uint32 n = readUInt32(bytes + 66, swapped);
    const int64 extraBytes = read.storedExtraSize();
    const int64 expected = static_cast<int64>(kHeaderSize) + 2 * static_cast<int64>(n) + extraBytes;
    if (expected != size) return false;

    // The text and decoder block lie within the size checked above.
    FString name;
    if (n > 0) {
        auto* units = new (std::nothrow) char16[n];
        if (!units) return false;
        for (uint32 i = 0; i < n; ++i) {
            char16 unit = static_cast<char16>(bytes[70 + 2 * i] | bytes[70 + 2 * i + 1] << 8);
            units[i] = swapped ? static_cast<char16>(__builtin_bswap16(unit)) : unit;
        }
        name = FString(units, static_cast<int32>(n), false);
        delete[] units;
        if (name.length() != n) return false;
    }
    // The decoder block read, or none (and a size of 0) when the facts store none.
    if (!setFactsExtra(read, bytes + kHeaderSize + 2 * static_cast<int64>(n), static_cast<int32>(extraBytes)))
        return false;

    facts = read;
    fileName = name;
    return true;
}

UDataValueBase* SampleOscFileCacheInfo::newInstance() {
    return new (std::nothrow) SampleOscFileCacheInfo;
}

bool SampleOscFileCacheInfo::equals(const SampleOscFileCacheInfo& other) const {
    const SampleFileFacts& a = facts;
    const SampleFileFacts& b = other.facts;
    return a.modificationTime == b.modificationTime && a.creationTime == b.creationTime && a.fileSize == b.fileSize &&
           a.sampleFormat == b.sampleFormat && a.flags == b.flags && a.channelCount == b.channelCount &&
           a.bytesPerSample == b.bytesPerSample && a.sampleRate == b.sampleRate && a.frameCount == b.frameCount &&
           a.dataOffset == b.dataOffset && a.archiveOffset == b.archiveOffset && fileName.compare(other.fileName) == 0;
}

} // namespace Ombrix
