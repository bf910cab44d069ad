#include "base/platform/logging/cmringbuffer.h"

#include <algorithm>
#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmRingBuffer, CmObject)

namespace {
// Other components make ring buffers by the interface's identifier.
const MetaClass ringBufferByInterface(nullptr, &CmRingBuffer::newInstance, IRingBuffer::iid.toTUID());
} // namespace

CmRingBuffer::CmRingBuffer(int32 capacity) {
    if (capacity > 0) setSize(capacity);
}

CmRingBuffer::CmRingBuffer(const CmRingBuffer& other)
    : CmObject(other), IRingBuffer(), storage(other.storage), writePosition(other.writePosition.load()),
      readPosition(other.readPosition.load()) {}

CmRingBuffer::~CmRingBuffer() = default;

tresult CmRingBuffer::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IRingBuffer)
    return CmObject::queryInterface(queryIid, obj);
}

int32 CmRingBuffer::setSize(int32 capacity) {
    storage.assign(static_cast<size_t>(std::max<int32>(capacity, 0)) + 1, 0);
    reset();
    return 0;
}

int32 CmRingBuffer::getSize() const {
    return storage.empty() ? 0 : storageSize() - 1;
}

int32 CmRingBuffer::getFree() const {
    if (storage.empty()) return 0;
    int32 free = readPosition.load(std::memory_order_acquire) - writePosition.load(std::memory_order_acquire) - 1;
    if (free < 0) free += storageSize();
    return free;
}

int32 CmRingBuffer::getUsed() const {
    return getSize() - getFree();
}

void CmRingBuffer::copyOut(int32 from, uint8* to, int32 count) const {
    const int32 first = std::min(count, storageSize() - from);
    std::memcpy(to, storage.data() + from, static_cast<size_t>(first));
    if (count > first) std::memcpy(to + first, storage.data(), static_cast<size_t>(count - first));
}

void CmRingBuffer::copyIn(int32 to, const uint8* from, int32 count) {
    const int32 first = std::min(count, storageSize() - to);
    std::memcpy(storage.data() + to, from, static_cast<size_t>(first));
    if (count > first) std::memcpy(storage.data(), from + first, static_cast<size_t>(count - first));
}

int32 CmRingBuffer::write(const void* data, int32 length) {
    if (!data || length <= 0) return 0;
    const int32 count = std::min(length, getFree());
    if (count <= 0) return 0;
    const int32 position = writePosition.load(std::memory_order_relaxed);
    copyIn(position, static_cast<const uint8*>(data), count);
    writePosition.store((position + count) % storageSize(), std::memory_order_release);
    return count;
}

int32 CmRingBuffer::writeOverwriting(const void* data, int32 length, bool overwrite) {
    if (!overwrite || length <= getFree()) return write(data, length);
    if (!data) return 0;
    const auto* bytes = static_cast<const uint8*>(data);
    const int32 capacity = getSize();
    if (length >= capacity) {
        reset();
        write(bytes + (length - capacity), capacity);
        return length;
    }
    const int32 start = writePosition.load(std::memory_order_relaxed);
    copyIn(start, bytes, length);
    const int32 position = (start + length) % storageSize();
    writePosition.store(position, std::memory_order_release);
    readPosition.store((position + 1) % storageSize(), std::memory_order_release);
    return length;
}

int32 CmRingBuffer::writeRepeated(uint8 byte, int32 count) {
    const int32 n = std::min(count, getFree());
    if (n <= 0) return 0;
    int32 position = writePosition.load(std::memory_order_relaxed);
    for (int32 i = 0; i < n; ++i) {
        storage[static_cast<size_t>(position)] = byte;
        position = (position + 1) % storageSize();
    }
    writePosition.store(position, std::memory_order_release);
    return n;
}

int32 CmRingBuffer::read(void* data, int32 length) {
    if (!data || length <= 0) return 0;
    const int32 count = std::min(length, getUsed());
    if (count <= 0) return 0;
    const int32 position = readPosition.load(std::memory_order_relaxed);
    copyOut(position, static_cast<uint8*>(data), count);
    readPosition.store((position + count) % storageSize(), std::memory_order_release);
    return count;
}

int32 CmRingBuffer::peek(void* data, int32 offset, int32 count) const {
    if (!data || offset < 0 || count <= 0) return 0;
    const int32 n = std::min(count, getUsed() - offset);
    if (n <= 0) return 0;
    const int32 position = (readPosition.load(std::memory_order_relaxed) + offset) % storageSize();
    copyOut(position, static_cast<uint8*>(data), n);
    return n;
}

int32 CmRingBuffer::skip(int32 count) {
    const int32 n = std::min(count, getUsed());
    if (n <= 0) return 0;
    readPosition.store((readPosition.load(std::memory_order_relaxed) + n) % storageSize(), std::memory_order_release);
    return n;
}

void CmRingBuffer::reset() {
    writePosition.store(0);
    readPosition.store(0);
}

} // namespace Korvane
