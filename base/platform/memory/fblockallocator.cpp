#include "base/platform/memory/fblockallocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Korvane {

namespace {

// Chunk header fields, read and written byte-wise (headers lie at any offset).
uint32 markerAt(const uint8* chunk) {
    uint32 value;
    std::memcpy(&value, chunk, 4);
    return value;
}
uint32 sizeAt(const uint8* chunk) {
    uint32 value;
    std::memcpy(&value, chunk + 4, 4);
    return value;
}
void setSize(uint8* chunk, uint32 size) {
    std::memcpy(chunk + 4, &size, 4);
}
bool isUsed(const uint8* chunk) {
    return chunk[8] != 0;
}
void setUsed(uint8* chunk, bool used) {
    chunk[8] = used ? 1 : 0;
}
void writeHeader(uint8* chunk, uint32 size, bool used) {
    const uint32 marker = FBlockAllocator::kChunkMarker;
    std::memcpy(chunk, &marker, 4);
    setSize(chunk, size);
    setUsed(chunk, used);
}

} // namespace

FBlockAllocator::FBlockAllocator(uint32 blockSize) : blockSize(blockSize) {
    blocks.reserve(10);
}

FBlockAllocator::~FBlockAllocator() {
    for (const Block& block : blocks)
        std::free(block.memory);
}

void* FBlockAllocator::allocate(int32 n) {
    if (n <= 0 || n > INT32_MAX - kHeaderSize) return nullptr;
    LockGuard guard(lock);
    const int64 needed = static_cast<int64>(n) + kHeaderSize;

    for (const Block& block : blocks) {
        uint8* chunk = block.memory;
        uint8* const end = block.memory + block.size;
        uint8* candidate = nullptr; // a free chunk just before the current one, too small by itself
        uint8* result = nullptr;
        while (end - chunk >= needed) {
            const uint32 size = sizeAt(chunk);
            if (size == 0) {
                // The untouched rest of the block.
                writeHeader(chunk, static_cast<uint32>(n), false);
                result = chunk;
                break;
            }
            if (markerAt(chunk) != kChunkMarker) break;
            if (isUsed(chunk)) {
                candidate = nullptr;
            } else if (size >= static_cast<uint32>(n)) {
                if (size > 2 * static_cast<uint32>(n) + 2 * kHeaderSize) {
                    setSize(chunk, static_cast<uint32>(n));
                    writeHeader(chunk + needed, size - static_cast<uint32>(needed), false);
                }
                result = chunk;
                break;
            } else if (candidate && sizeAt(candidate) + size + kHeaderSize >= static_cast<uint32>(n)) {
                setSize(candidate, sizeAt(candidate) + size + kHeaderSize);
                result = candidate;
                break;
            } else {
                candidate = chunk;
            }
            // A size that runs past the block's end means a damaged header: the walk stops there.
            if (static_cast<int64>(size) + kHeaderSize > end - chunk) break;
            chunk += kHeaderSize + size;
        }
        if (result) {
            setUsed(result, true);
            return result + kHeaderSize;
        }
    }

    // No block fits: a new one, at least twice the request and large enough for the chunk.
    uint64 size = blockSize > 0 ? blockSize : 1;
    while (size < 2 * static_cast<uint64>(n) || size < static_cast<uint64>(needed))
        size *= 2;
    if (size > static_cast<uint64>(INT32_MAX)) return nullptr;
    auto* memory = static_cast<uint8*>(std::calloc(static_cast<size_t>(size), 1));
    if (!memory) return nullptr;
    try {
        blocks.push_back({static_cast<int32>(size), memory});
    } catch (const std::bad_alloc&) {
        std::free(memory);
        return nullptr;
    }
    blockSize = static_cast<uint32>(size);
    writeHeader(memory, static_cast<uint32>(n), true);
    return memory + kHeaderSize;
}

void FBlockAllocator::release(void* p) {
    if (!p) return;
    LockGuard guard(lock);
    auto* payload = static_cast<uint8*>(p);
    for (const Block& block : blocks) {
        // Only addresses that can be the payload of a chunk of this block are looked at.
        if (payload < block.memory + kHeaderSize || payload > block.memory + block.size) continue;
        uint8* chunk = payload - kHeaderSize;
        if (markerAt(chunk) == kChunkMarker) setUsed(chunk, false);
        return;
    }
}

int32 FBlockAllocator::getBlockCount() const {
    LockGuard guard(lock);
    return static_cast<int32>(blocks.size());
}

FBlockAllocator::Block FBlockAllocator::getBlock(int32 index) const {
    LockGuard guard(lock);
    if (index < 0 || index >= static_cast<int32>(blocks.size())) return {0, nullptr};
    return blocks[static_cast<size_t>(index)];
}

} // namespace Korvane
