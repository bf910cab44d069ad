#include "ombrix4/streaming/compressed/vm3blockencoder.h"

#include "ombrix4/streaming/compressed/vm3decoderinfo.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>

namespace Ombrix {

namespace {

constexpr int32 kMaxRunBlocks = 0xFFFF;
constexpr int64 kMaxBlocks = static_cast<int64>(kVM3MaxRuns) * kMaxRunBlocks;

} // namespace

VM3BlockEncoder::VM3BlockEncoder(int32 channels) : channels(channels) {
    if (isValid()) samples.resize(kVM3FramesPerBlock);
}

bool VM3BlockEncoder::addBlock(const int16* interleaved, int32 frames) {
    if (!isValid() || frames < 1 || frames > kVM3FramesPerBlock) return false;
    if (static_cast<int64>(codedSizes.size()) >= kMaxBlocks) return false;
    const size_t start = coded.size();
    coded.resize(start + static_cast<size_t>(channels) * kVM3MaxChannelBlock);
    int32 size = 0;
    for (int32 c = 0; c < channels; ++c) {
        for (int32 i = 0; i < kVM3FramesPerBlock; ++i)
            samples[i] = i < frames ? interleaved[static_cast<int64>(i) * channels + c] : int16(0);
        size += vm3EncodeChannel(coded.data() + start + size, samples.data(), kVM3FramesPerBlock);
    }
    coded.resize(start + size);
    offsets.push_back(static_cast<int64>(start));
    codedSizes.push_back(size);
    paddedSizes.clear();
    runs.clear();
    return true;
}

bool VM3BlockEncoder::fitBlockTable() {
    runs.clear();
    paddedSizes.clear();
    struct Node {
        int32 size;
        int32 count;
        int32 previous;
        int32 next;
        int32 version;
        bool alive;
    };
    // The runs from the last block to the first.
    std::vector<Node> nodes;
    for (int32 block = getBlockCount() - 1; block >= 0; --block) {
        const int32 size = codedSizes[block];
        if (!nodes.empty() && nodes.back().size == size && nodes.back().count < kMaxRunBlocks) {
            ++nodes.back().count;
            continue;
        }
        const int32 index = static_cast<int32>(nodes.size());
        nodes.push_back({size, 1, index - 1, -1, 0, true});
        if (index > 0) nodes[index - 1].next = index;
    }
    // Merging: the cheapest pair first, on equal cost the one nearer the start of the list (the end of the
    // file). A node keeps its place in the list through merges, so its index orders the pairs.
    using Pair = std::tuple<int64, int32, int32, int32, int32>; // cost, left, right, their versions
    std::priority_queue<Pair, std::vector<Pair>, std::greater<Pair>> pairs;
    auto offer = [&](int32 left) {
        if (left < 0) return;
        const int32 right = nodes[left].next;
        if (right < 0) return;
        const Node& a = nodes[left];
        const Node& b = nodes[right];
        if (a.count + b.count > kMaxRunBlocks) return;
        const int64 cost = a.size < b.size ? static_cast<int64>(a.count) * (b.size - a.size)
                                           : static_cast<int64>(b.count) * (a.size - b.size);
        pairs.emplace(cost, left, right, a.version, b.version);
    };
    for (int32 i = 0; i < static_cast<int32>(nodes.size()); ++i)
        offer(i);
    int32 alive = static_cast<int32>(nodes.size());
    while (alive > kVM3MaxRuns) {
        if (pairs.empty()) return false;
        const auto [cost, left, right, leftVersion, rightVersion] = pairs.top();
        pairs.pop();
        Node& a = nodes[left];
        Node& b = nodes[right];
        if (!a.alive || !b.alive || a.next != right || a.version != leftVersion || b.version != rightVersion) continue;
        a.size = std::max(a.size, b.size);
        a.count += b.count;
        ++a.version;
        b.alive = false;
        a.next = b.next;
        if (b.next >= 0) nodes[b.next].previous = left;
        --alive;
        offer(a.previous);
        offer(left);
    }
    // File order: the list backwards.
    for (int32 i = static_cast<int32>(nodes.size()) - 1; i >= 0; --i)
        if (nodes[i].alive) runs.push_back({nodes[i].size, nodes[i].count});
    paddedSizes.reserve(codedSizes.size());
    for (const Run& run : runs)
        paddedSizes.insert(paddedSizes.end(), static_cast<size_t>(run.blockCount), run.blockSize);
    return true;
}

int64 VM3BlockEncoder::getDataSize() const {
    int64 size = 0;
    for (const Run& run : runs)
        size += static_cast<int64>(run.blockSize) * run.blockCount;
    return size;
}

void VM3BlockEncoder::fillHeader(VM3CHeader& header, uint32 sampleRate, uint32 frameCount) const {
    vm3InitHeader(header);
    header.bitsPerSample = 16;
    header.channelCount = static_cast<uint16>(channels);
    header.framesPerBlock = kVM3FramesPerBlock;
    header.sampleRate = sampleRate;
    header.frameCount = frameCount;
    header.dataSize = static_cast<uint32>(getDataSize());
    for (size_t i = 0; i < runs.size() && i < static_cast<size_t>(kVM3MaxRuns); ++i) {
        header.table[i].blockSize = static_cast<uint16>(runs[i].blockSize);
        header.table[i].blockCount = static_cast<uint16>(runs[i].blockCount);
    }
}

void VM3BlockEncoder::appendData(std::vector<uint8>& out) const {
    const int32 blocks = std::min(getBlockCount(), static_cast<int32>(paddedSizes.size()));
    for (int32 block = 0; block < blocks; ++block) {
        const uint8* bytes = getBlockBytes(block);
        out.insert(out.end(), bytes, bytes + codedSizes[block]);
        out.insert(out.end(), static_cast<size_t>(paddedSizes[block] - codedSizes[block]), uint8(0));
    }
}

bool vm3WriteFile(const int16* interleaved, int32 channels, int64 frames, uint32 sampleRate, std::vector<uint8>& file) {
    if (frames < 0 || frames > std::numeric_limits<uint32>::max()) return false;
    VM3BlockEncoder encoder(channels);
    if (!encoder.isValid()) return false;
    for (int64 done = 0; done < frames; done += kVM3FramesPerBlock) {
        const int32 n = static_cast<int32>(std::min<int64>(kVM3FramesPerBlock, frames - done));
        if (!encoder.addBlock(interleaved + done * channels, n)) return false;
    }
    if (!encoder.fitBlockTable()) return false;
    VM3CHeader header;
    encoder.fillHeader(header, sampleRate, static_cast<uint32>(frames));
    file.assign(kVM3HeaderSize, 0);
    vm3WriteHeader(header, file.data());
    encoder.appendData(file);
    return true;
}

} // namespace Ombrix
