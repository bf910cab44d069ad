// A compressed sample file as a user's file arrives: its header is read and checked against the file's
// size, and when it passes, every block is decoded through the sample stream's decoder, whole and in
// ranges. What decodes is coded again by our writer and must decode to the same frames; the decoder's
// codec data kept in file facts must restore to the same index. The first bytes also go to the decoder
// as stored codec data (as a zone's saved facts bring them), with the rate and frame count they name.
#include "ombrix4/streaming/compressed/vm3blockencoder.h"
#include "ombrix4/streaming/compressed/vm3csamplestreaminfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Ombrix;

namespace {

void check(bool promise) {
    if (!promise) std::abort();
}

// The index kept in facts restores to one that places every block as the original does.
void checkStoredIndex(VM3CSampleStreamInfo& info, float rate, int64 frames) {
    SampleFileFacts facts;
    facts.sampleRate = rate;
    facts.frameCount = frames;
    setCompressedKind(facts, VM3CSampleStreamInfo::kCompressionKind);
    check(info.storeFileInfo(facts));
    VM3CSampleStreamInfo restored;
    check(restored.restoreFileInfo(facts));
    const int32 blocks = info.getIndex().getBlockCount();
    for (int32 b = 0; b <= blocks + 1; ++b) {
        int32 a = 0, c = 0;
        check(info.getBlockPosition(int64(b) * 128, &a) == restored.getBlockPosition(int64(b) * 128, &c) && a == c);
    }
}

void fuzzFile(const uint8_t* data, size_t size) {
    if (size < static_cast<size_t>(kVM3HeaderSize)) return;
    VM3CHeader header;
    vm3ReadHeader(data, header);
    VM3DecoderInfo index;
    if (vm3CheckHeader(header, static_cast<int64>(size), index)) return;
    const int32 channels = index.getChannelCount();
    const int32 blocks = index.getBlockCount();
    VM3CSampleStreamInfo info(index);
    std::vector<int16> frames(static_cast<size_t>(blocks) * 128 * channels);
    std::vector<float> whole(static_cast<size_t>(128) * channels), part(static_cast<size_t>(128) * channels);
    bool decodable = true;
    for (int32 b = 0; b < blocks; ++b) {
        int32 blockSize = 0;
        const int64 position = info.getBlockPosition(int64(b) * 128, &blockSize);
        check(position >= kVM3HeaderSize && blockSize > 0 && position + blockSize <= static_cast<int64>(size));
        check(info.getBlockStartFrame(position) == int64(b) * 128);
        check(info.getBlockStartFrame(position + blockSize - 1) == int64(b) * 128);
        // The block alone in a buffer of its size, so that a read past it is seen.
        std::vector<uint8> block(data + position, data + position + blockSize);
        const bool asInts =
            vm3DecodeBlock(block.data(), blockSize, channels, 128, frames.data() + int64(b) * 128 * channels);
        const bool asFloats = info.decodeBlock(block.data(), blockSize, whole.data(), 0, 128, -1);
        check(asInts == asFloats);
        if (!asInts) {
            decodable = false;
            continue;
        }
        for (int32 i = 0; i < 128 * channels; ++i)
            check(whole[i] == frames[int64(b) * 128 * channels + i] / 32768.0f);
        // A range of one channel is the same values.
        const int32 first = static_cast<int32>(position % 128);
        const int32 count = 128 - first;
        const int32 channel = b % channels;
        check(info.decodeBlock(block.data(), blockSize, part.data(), first, count, channel));
        for (int32 i = 0; i < count; ++i)
            check(part[i] == whole[(first + i) * channels + channel]);
    }
    checkStoredIndex(info, static_cast<float>(header.sampleRate), header.frameCount);
    if (!decodable) return;
    // Written again by our writer, the frames decode to themselves.
    frames.resize(static_cast<size_t>(header.frameCount) * channels);
    std::vector<uint8> again;
    check(vm3WriteFile(frames.data(), channels, header.frameCount, header.sampleRate, again));
    VM3CHeader header2;
    vm3ReadHeader(again.data(), header2);
    VM3DecoderInfo index2;
    check(vm3CheckHeader(header2, static_cast<int64>(again.size()), index2) == nullptr);
    check(header2.frameCount == header.frameCount && header2.channelCount == header.channelCount);
    std::vector<int16> block(static_cast<size_t>(128) * channels);
    for (int32 b = 0; b < index2.getBlockCount(); ++b) {
        int32 blockSize = 0;
        const int64 position = index2.getBlockPosition(b, &blockSize);
        check(vm3DecodeBlock(again.data() + position, blockSize, channels, 128, block.data()));
        const int64 valid = std::min<int64>(128, int64(header.frameCount) - int64(b) * 128) * channels;
        check(std::equal(block.begin(), block.begin() + valid, frames.begin() + int64(b) * 128 * channels));
    }
}

// The first bytes as stored codec data, with the rate and frame count that they name themselves.
void fuzzStoredData(const uint8_t* data, size_t size) {
    const size_t length = std::min<size_t>(size, VM3CSampleStreamInfo::kMaxStoredSize);
    if (length < 32) return;
    VM3CHeader image;
    uint8 bytes[kVM3HeaderSize] = {};
    std::memcpy(bytes, data, length);
    vm3ReadHeader(bytes, image);
    SampleFileFacts facts;
    facts.sampleRate = static_cast<float>(image.sampleRate);
    facts.frameCount = image.frameCount;
    setCompressedKind(facts, VM3CSampleStreamInfo::kCompressionKind);
    if (!setFactsExtra(facts, data, static_cast<int32>(length))) return;
    VM3CSampleStreamInfo info;
    if (!info.restoreFileInfo(facts)) return;
    // Restored: the stored form of it restores to the same positions, and decoding a block of zeros of
    // each size the table names stays inside it.
    checkStoredIndex(info, facts.sampleRate, facts.frameCount);
    std::vector<float> out(static_cast<size_t>(128) * info.getIndex().getChannelCount());
    for (int32 r = 0; r + 1 < info.getIndex().getRunCount(); ++r) {
        std::vector<uint8> zeros(static_cast<size_t>(info.getIndex().getRun(r).blockSize), 0);
        info.decodeBlock(zeros.data(), static_cast<int32>(zeros.size()), out.data(), 0, 128, -1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bounded work: the file's blocks are at most its size / 17.
    if (size > (1u << 18)) return 0;
    fuzzFile(data, size);
    fuzzStoredData(data, size);
    return 0;
}
