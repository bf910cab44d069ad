#include "base/plugininterface/host/memorystream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Korvane {

MemoryStream::MemoryStream(void* memory, int64 size)
    : memory(static_cast<char8*>(memory)), capacity(size > 0 && memory ? size : 0), size(size > 0 && memory ? size : 0),
      ownMemory(false) {}

MemoryStream::~MemoryStream() {
    if (ownMemory) std::free(memory);
}

tresult MemoryStream::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IBStream::iid.toTUID())) {
        addRef();
        *obj = static_cast<IBStream*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 MemoryStream::addRef() {
    return static_cast<uint32>(++refCount);
}

uint32 MemoryStream::release() {
    const int32 count = --refCount;
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

void MemoryStream::reset() {
    if (ownMemory) std::free(memory);
    memory = nullptr;
    capacity = size = cursor = 0;
    ownMemory = true;
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (!memory) return failed ? kOutOfMemory : kResultOk;
    if (numBytes <= 0) return kResultOk;
    if (!buffer) return kInvalidArgument;
    // A cursor before the start (a seek may put it there) reads nothing.
    if (cursor < 0) return kResultOk;
    int64 n = numBytes;
    if (cursor > size - n) {
        n = size - cursor;
        if (n <= 0) {
            cursor = size;
            return kResultOk;
        }
    }
    std::memcpy(buffer, memory + cursor, static_cast<size_t>(n));
    cursor += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult MemoryStream::write(const void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (failed) return kOutOfMemory;
    if (!buffer) return kInvalidArgument;
    const int64 n = numBytes > 0 ? numBytes : 0;
    int64 newEnd = 0;
    if (__builtin_add_overflow(cursor, n, &newEnd) || newEnd > kMaxSize) {
        failed = true;
        return kOutOfMemory;
    }
    if (newEnd > size) {
        if (newEnd <= capacity)
            size = newEnd;
        else if (!setSize(newEnd))
            return kOutOfMemory; // nothing written; the failure flag is set
    }
    if (memory && cursor >= 0 && n > 0) {
        std::memcpy(memory + cursor, buffer, static_cast<size_t>(n));
        cursor += n;
        if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
    }
    return kResultOk;
}

tresult MemoryStream::seek(int64 position, int32 mode, int64* result) {
    int64 base = 0;
    bool move = true;
    switch (mode) {
    case 0:
        base = 0;
        break;
    case 1:
        base = cursor;
        break;
    case 2:
        base = size;
        break;
    default:
        move = false;
        break;
    }
    int64 target = cursor;
    if (move && __builtin_add_overflow(base, position, &target)) target = cursor;
    if (!ownMemory && target > capacity) target = capacity;
    cursor = target;
    if (result) *result = cursor;
    return kResultOk;
}

tresult MemoryStream::tell(int64* position) {
    if (!position) return kInvalidArgument;
    *position = cursor;
    return kResultOk;
}

bool MemoryStream::setSize(int64 newSize) {
    if (newSize <= 0) {
        reset();
        return true;
    }
    if (newSize > kMaxSize) {
        failed = true;
        return false;
    }
    const int64 wanted = std::max(newSize, capacity);
    const int64 newCapacity = (wanted + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    if (newCapacity == capacity && memory) {
        size = newSize;
        return true;
    }
    if (memory && !ownMemory) {
        // A caller's block cannot be reallocated.
        failed = true;
        return false;
    }
    char8* block = nullptr;
    if (memory) {
        block = static_cast<char8*>(std::realloc(memory, static_cast<size_t>(newCapacity)));
        if (!block) {
            block = static_cast<char8*>(std::malloc(static_cast<size_t>(newCapacity)));
            if (block) {
                std::memcpy(block, memory, static_cast<size_t>(capacity));
                std::free(memory);
            }
        }
    } else {
        block = static_cast<char8*>(std::malloc(static_cast<size_t>(newCapacity)));
    }
    if (!block) {
        reset();
        failed = true;
        return false;
    }
    memory = block;
    ownMemory = true;
    capacity = newCapacity;
    size = newSize;
    return true;
}

char8* MemoryStream::detach() {
    if (!ownMemory) return nullptr;
    char8* block = memory;
    memory = nullptr;
    capacity = size = cursor = 0;
    return block;
}

void MemoryStream::compact() {
    if (!ownMemory || !memory || size == capacity) return;
    if (size == 0) {
        reset();
        return;
    }
    if (char8* block = static_cast<char8*>(std::realloc(memory, static_cast<size_t>(size)))) {
        memory = block;
        capacity = size;
    }
}

void MemoryStream::truncate() {
    size = std::clamp<int64>(cursor, 0, size);
}

} // namespace Korvane
