#include "ombrix4/streaming/compressed/vm3decoderinfo.h"

namespace Ombrix {

bool VM3DecoderInfo::setHeader(const VM3CHeader& header) {
    return setHeader(header, kVM3TableEntries);
}

bool VM3DecoderInfo::setHeader(const VM3CHeader& header, int32 entryCount) {
    *this = VM3DecoderInfo();
    if (entryCount > kVM3TableEntries) entryCount = kVM3TableEntries;
    int32 firstBlock = 0;
    int64 bytePosition = 0;
    int32 largest = 0;
    for (int32 i = 0; i < entryCount; ++i) {
        Run& run = runs[i];
        run.blockSize = header.table[i].blockSize;
        run.blockCount = run.blockSize == 0 ? 0 : header.table[i].blockCount;
        run.firstBlock = firstBlock;
        run.bytePosition = bytePosition;
        if (run.blockSize == 0) {
            runCount = i + 1;
            break;
        }
        firstBlock += run.blockCount;
        bytePosition += static_cast<int64>(run.blockSize) * run.blockCount;
        if (run.blockSize > largest) largest = run.blockSize;
    }
    if (runCount == 0) {
        *this = VM3DecoderInfo();
        return false;
    }
    dataOffset = static_cast<int32>(header.headerSize);
    channelCount = header.channelCount;
    bytesPerSample = (header.bitsPerSample + 7) / 8;
    framesPerBlock = header.framesPerBlock > 0x7FFFFFFF ? 0 : static_cast<int32>(header.framesPerBlock);
    maxBlockSize = largest;
    return true;
}

void VM3DecoderInfo::getHeader(VM3CHeader& header) const {
    header.channelCount = static_cast<uint16>(channelCount);
    header.bitsPerSample = static_cast<uint16>(bytesPerSample * 8);
    header.headerSize = static_cast<uint32>(dataOffset);
    header.framesPerBlock = static_cast<uint32>(framesPerBlock);
    for (int32 i = 0; i < kVM3TableEntries; ++i) {
        header.table[i] = VM3CRunEntry();
        if (i < runCount) {
            header.table[i].blockSize = static_cast<uint16>(runs[i].blockSize);
            header.table[i].blockCount = static_cast<uint16>(runs[i].blockCount);
        }
    }
}

int32 VM3DecoderInfo::runOfBlock(int32 block) const {
    if (runCount == 0 || block < 0) return -1;
    const int32 total = getBlockCount();
    if (block > total) return -1;
    if (block == total) return runCount - 1;
    // The last run (before the terminator) that starts at or before the block: an empty run shares its
    // first block with the next one, so it is never the last.
    int32 low = 0, high = runCount - 2;
    while (low < high) {
        const int32 middle = (low + high + 1) / 2;
        if (runs[middle].firstBlock <= block)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

int64 VM3DecoderInfo::getBlockPosition(int32 block, int32* size) const {
    const int32 r = runOfBlock(block);
    if (r < 0) {
        if (size) *size = 0;
        return -1;
    }
    const Run& run = runs[r];
    if (size) *size = run.blockSize;
    return dataOffset + run.bytePosition + static_cast<int64>(block - run.firstBlock) * run.blockSize;
}

int32 VM3DecoderInfo::getBlockSize(int32 block) const {
    const int32 r = runOfBlock(block);
    if (r < 0 || r == runCount - 1) return -1;
    return runs[r].blockSize;
}

int32 VM3DecoderInfo::getBlockAtPosition(int64 position, int32* size) const {
    if (size) *size = 0;
    if (runCount == 0) return -1;
    const int64 relative = position - dataOffset;
    const int64 end = getDataSize();
    if (relative < 0 || relative > end) return -1;
    if (relative == end) return getBlockCount();
    // The last run (before the terminator) that starts at or before the position.
    int32 low = 0, high = runCount - 2;
    while (low < high) {
        const int32 middle = (low + high + 1) / 2;
        if (runs[middle].bytePosition <= relative)
            low = middle;
        else
            high = middle - 1;
    }
    const Run& run = runs[low];
    if (size) *size = run.blockSize;
    return run.firstBlock + static_cast<int32>((relative - run.bytePosition) / run.blockSize);
}

const char* vm3CheckIndex(const VM3DecoderInfo& index, int64 frameCount) {
    if (index.isEmpty()) return "the block table has no end";
    if (index.getDataOffset() != kVM3HeaderSize) return "unknown header size";
    if (index.getFramesPerBlock() != kVM3FramesPerBlock) return "unknown block length";
    const int32 channels = index.getChannelCount();
    if (channels < 1 || channels > kVM3MaxChannels) return "channel count out of range";
    for (int32 i = 0; i + 1 < index.getRunCount(); ++i) {
        const int32 size = index.getRun(i).blockSize;
        if (size < channels * kVM3MinChannelBlock || size > channels * kVM3MaxChannelBlock)
            return "a block size of the table does not fit the channel count";
    }
    if (frameCount < 0) return "the frame count does not match the block table";
    const int64 blocksNeeded = (frameCount + kVM3FramesPerBlock - 1) / kVM3FramesPerBlock;
    if (blocksNeeded != index.getBlockCount()) return "the frame count does not match the block table";
    return nullptr;
}

const char* vm3CheckHeader(const VM3CHeader& header, int64 fileSize, VM3DecoderInfo& index) {
    index = VM3DecoderInfo();
    if (fileSize < kVM3HeaderSize) return "the file is shorter than the compressed sample header";
    if (header.magic != kVM3Magic) return "not a compressed sample file";
    if (header.version1 != kVM3Version || header.version2 != kVM3Version) return "unknown format version";
    VM3DecoderInfo checked;
    if (!checked.setHeader(header)) return "the block table has no end";
    if (const char* error = vm3CheckIndex(checked, header.frameCount)) return error;
    if (checked.getDataSize() > fileSize - kVM3HeaderSize) return "the block table reaches past the end of the file";
    index = checked;
    return nullptr;
}

} // namespace Ombrix
