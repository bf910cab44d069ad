#include "base/platform/memory/objectblockpool.h"

#include <algorithm>

namespace Korvane {

//------------------------------------------------------------------------------------------------
// FObjectBlock
//------------------------------------------------------------------------------------------------

FObjectBlock::FObjectBlock(uint16 elementSize)
    : freeIndices(new uint16[kSlots]), memory(nullptr), elementSize(std::max<uint16>(elementSize, 1)) {
    try {
        memory = new uint8[static_cast<size_t>(this->elementSize) * kSlots];
    } catch (...) {
        delete[] freeIndices;
        throw;
    }
}

FObjectBlock::~FObjectBlock() {
    delete[] memory;
    delete[] freeIndices;
}

void* FObjectBlock::allocate() {
    int32 index;
    if (depth > 0)
        index = freeIndices[--depth];
    else if (handedOut < kSlots)
        index = handedOut++;
    else
        return nullptr;
    return memory + static_cast<size_t>(index) * elementSize;
}

bool FObjectBlock::contains(const void* p) const {
    const auto* byte = static_cast<const uint8*>(p);
    return byte >= memory && byte < memory + static_cast<size_t>(elementSize) * kSlots;
}

void FObjectBlock::release(void* p) {
    // A full stack can only come from releasing a slot twice; the extra release is dropped.
    if (!contains(p) || depth >= kSlots) return;
    freeIndices[depth++] = static_cast<uint16>((static_cast<uint8*>(p) - memory) / elementSize);
}

//------------------------------------------------------------------------------------------------
// ObjectBlockPool
//------------------------------------------------------------------------------------------------

ObjectBlockPool::ObjectBlockPool(uint16 elementSize) : elementSize(elementSize) {
    blocks.reserve(10);
    blocks.push_back(new FObjectBlock(elementSize));
}

ObjectBlockPool::~ObjectBlockPool() {
    for (FObjectBlock* block : blocks)
        delete block;
}

void* ObjectBlockPool::allocate() {
    LockGuard guard(lock);
    for (FObjectBlock* block : blocks)
        if (block->hasRoom()) return block->allocate();
    auto* block = new FObjectBlock(elementSize);
    try {
        blocks.push_back(block);
    } catch (...) {
        delete block;
        throw;
    }
    return block->allocate();
}

void ObjectBlockPool::release(void* p) {
    if (!p) return;
    LockGuard guard(lock);
    for (FObjectBlock* block : blocks)
        if (block->contains(p)) block->release(p);
}

int32 ObjectBlockPool::getBlockCount() const {
    LockGuard guard(lock);
    return static_cast<int32>(blocks.size());
}

} // namespace Korvane
