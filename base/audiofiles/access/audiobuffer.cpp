#include "base/audiofiles/access/audiobuffer.h"

#include <cstdlib>
#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(AudioBuffer, CmObject)

namespace {

uint8* allocateZeroed(uint32 size) {
    // aligned_alloc wants a multiple of the alignment.
    const size_t rounded =
        (static_cast<size_t>(size) + AudioBuffer::kAlignment - 1) & ~size_t(AudioBuffer::kAlignment - 1);
    void* memory = std::aligned_alloc(AudioBuffer::kAlignment, rounded);
    if (memory) std::memset(memory, 0, rounded);
    return static_cast<uint8*>(memory);
}

} // namespace

AudioBuffer::AudioBuffer(uint32 size) {
    if (size > 0) ensureCapacity(size);
}

AudioBuffer::AudioBuffer(const AudioBuffer& other) : CmObject(other) {
    if (other.capacity > 0) {
        ensureCapacity(other.capacity);
        if (data && other.data) {
            std::memcpy(data, other.data, other.used);
            used = other.used;
        }
    }
}

AudioBuffer::~AudioBuffer() {
    freeMemory();
}

void AudioBuffer::freeMemory() {
    std::free(data);
    data = nullptr;
    capacity = 0;
    used = 0;
}

void AudioBuffer::ensureCapacity(uint32 size) {
    if (capacity >= size) return;
    freeMemory();
    data = allocateZeroed(size);
    capacity = data ? size : 0;
    used = 0;
}

void AudioBuffer::takeMemory(AudioBuffer& other) {
    if (&other == this) return;
    freeMemory();
    data = other.data;
    capacity = other.capacity;
    other.data = nullptr;
    other.capacity = 0;
    other.used = 0;
    used = 0;
}

} // namespace Korvane
