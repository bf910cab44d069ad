#include "base/core/streams/fmemorystream.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace Korvane {

namespace {

constexpr int64 kInt64Max = std::numeric_limits<int64>::max();
constexpr const char8* kDataKey = "Data";

FObject* newMemoryStreamByInterface() {
    return new (std::nothrow) FMemoryStream;
}

// The nameless record under the memory-stream interface identifier: interface-only code creates empty
// memory streams by identifier.
const MetaClass memoryStreamInterfaceRecord(nullptr, &newMemoryStreamByInterface, IMemoryStream::iid.toTUID());

// Clears the bytes from..to of a block. Used for bytes that become content without being written (a
// write behind the end, a larger size): they must read as zero, not as whatever the block held.
void zeroRange(uint8* buffer, int64 from, int64 to) {
    if (buffer && to > from) std::memset(buffer + from, 0, static_cast<size_t>(to - from));
}

} // namespace

KR_IMPLEMENT_CMOBJECT(FMemoryStream, FStream)

//------------------------------------------------------------------------------------------------------
// Construction and lifetime

FMemoryStream::FMemoryStream() noexcept = default;

FMemoryStream::FMemoryStream(void* buffer, int64 size) noexcept
    : buffer(static_cast<uint8*>(buffer)), capacity(buffer && size > 0 ? size : 0), size(buffer && size > 0 ? size : 0),
      ownsBuffer(false) {
    if (!this->buffer) ownsBuffer = true;
}

FMemoryStream::FMemoryStream(const FMemoryStream& other) noexcept : FStream(other), IMemoryStream(), ISizeableStream() {
    writeRaw(other.buffer, other.contentEnd());
}

FMemoryStream& FMemoryStream::operator=(const FMemoryStream& other) noexcept {
    if (&other == this) return *this;
    releaseBuffer();
    size = 0;
    position = 0;
    byteOrder = other.byteOrder;
    writeRaw(other.buffer, other.contentEnd());
    return *this;
}

FMemoryStream& FMemoryStream::operator=(FMemoryStream&& other) noexcept {
    if (&other == this) return *this;
    releaseBuffer();
    buffer = other.buffer;
    capacity = other.capacity;
    ownsBuffer = other.ownsBuffer;
    size = other.size;
    position = other.position;
    byteOrder = other.byteOrder;
    other.buffer = nullptr;
    other.capacity = 0;
    other.ownsBuffer = true;
    other.size = 0;
    other.position = 0;
    return *this;
}

FMemoryStream::~FMemoryStream() {
    releaseBuffer();
}

tresult FMemoryStream::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IMemoryStream)
    KR_QUERY_INTERFACE(iid, obj, ISizeableStream)
    return FStream::queryInterface(iid, obj);
}

//------------------------------------------------------------------------------------------------------
// Size

void FMemoryStream::releaseBuffer() {
    if (ownsBuffer) std::free(buffer);
    buffer = nullptr;
    capacity = 0;
    ownsBuffer = true;
}

int64 FMemoryStream::contentEnd() const {
    return buffer ? std::min(size, capacity) : 0;
}

bool FMemoryStream::resize(int64 newSize, bool zeroNewBytes) {
    if (newSize <= 0) {
        releaseBuffer();
        size = 0;
        position = 0;
        return true;
    }
    if (newSize > kMaxSize) {
        allocationFailed = true;
        return false;
    }

    // The smallest multiple of the growth step holding both the current capacity and the new size
    // (unsigned: a borrowed block's capacity may be anything).
    const uint64 wanted = static_cast<uint64>(std::max(capacity, newSize));
    const uint64 target = (wanted + (kGrowthStep - 1)) / kGrowthStep * kGrowthStep;
    const int64 oldEnd = contentEnd();

    if (buffer && target == static_cast<uint64>(capacity)) {
        if (zeroNewBytes) zeroRange(buffer, oldEnd, newSize);
        size = newSize;
        return true;
    }
    if (buffer && !ownsBuffer) {
        allocationFailed = true;
        return false;
    }

    ownsBuffer = true;
    uint8* block = nullptr;
    if (!buffer) {
        block = static_cast<uint8*>(std::malloc(static_cast<size_t>(target)));
    } else {
        block = static_cast<uint8*>(std::realloc(buffer, static_cast<size_t>(target)));
        if (block) {
            buffer = nullptr;
        } else if ((block = static_cast<uint8*>(std::malloc(static_cast<size_t>(target))))) {
            std::memcpy(block, buffer, static_cast<size_t>(std::min(static_cast<uint64>(capacity), target)));
            std::free(buffer);
            buffer = nullptr;
        }
    }
    if (!block) {
        // No memory: an empty stream rather than a partly grown one.
        releaseBuffer();
        size = 0;
        position = 0;
        allocationFailed = true;
        return false;
    }
    buffer = block;
    capacity = static_cast<int64>(target);
    if (zeroNewBytes) zeroRange(buffer, oldEnd, newSize);
    size = newSize;
    return true;
}

tresult FMemoryStream::getSize(int64* result) {
    if (!result) return kInvalidArgument;
    *result = size;
    return kResultOk;
}

tresult FMemoryStream::setSize(int64 newSize) {
    resize(newSize, true);
    return allocationFailed ? kInternalError : kResultOk;
}

uint8* FMemoryStream::detachBuffer() {
    uint8* block = buffer;
    buffer = nullptr;
    capacity = 0;
    ownsBuffer = true;
    allocationFailed = false;
    position = 0;
    return block;
}

bool FMemoryStream::compact() {
    if (!ownsBuffer) return false;
    if (size == capacity) return true;
    if (!buffer) return true; // nothing held (a detached block's size lingers): nothing to give back
    capacity = size;
    if (size == 0) {
        std::free(buffer);
        buffer = nullptr;
        return true;
    }
    if (uint8* block = static_cast<uint8*>(std::realloc(buffer, static_cast<size_t>(size)))) buffer = block;
    return true;
}

bool FMemoryStream::truncate() {
    if (position <= size) {
        size = std::max<int64>(position, 0);
    } else if (ownsBuffer) {
        // Cutting behind the end lengthens the stream; the new bytes read as zero.
        if (!resize(position, true)) return false;
    }
    return compact();
}

void FMemoryStream::clear() {
    position = 0;
    size = 0;
}

//------------------------------------------------------------------------------------------------------
// Object and attribute forms

bool FMemoryStream::read(FObjectArchive& archive) {
    FStream* stream = archive.getStream();
    if (!stream) return false;
    int32 count = 0;
    if (!stream->readInt32(count)) return false;
    if (count == 0) return true;
    if (count < 0) return false;

    // A count larger than what the stream still holds is corrupt: refuse it before allocating.
    const int64 here = stream->tell();
    if (here >= 0) {
        const int64 end = stream->seek(0, kSeekEnd);
        stream->seek(here, kSeekSet);
        if (end >= here && count > end - here) return false;
    }

    if (!resize(count, true) || size != count) return false;
    reset();
    bool ok = copyFrom(stream, static_cast<uint32>(count));
    // A source that ran dry leaves the tail unwritten: that is no success.
    ok = ok && position == count;
    reset();
    return ok;
}

bool FMemoryStream::write(FObjectArchive& archive) {
    FStream* stream = archive.getStream();
    if (!stream) return false;
    const int64 length = contentEnd();
    if (length > std::numeric_limits<int32>::max()) return false; // the count could not say it
    if (!stream->writeInt32(static_cast<int32>(length))) return false;
    if (length > 0) return stream->writeRaw(buffer, length) == length;
    return true;
}

bool FMemoryStream::storeAttributes(FAttributes& attributes) {
    const int64 length = contentEnd();
    if (length > std::numeric_limits<int32>::max()) return false;
    return attributes.setBinary(kDataKey, buffer, static_cast<uint32>(length), true) == kResultOk;
}

bool FMemoryStream::restoreAttributes(FAttributes& attributes) {
    return restoreBinaryAttribute(attributes, kDataKey);
}

bool FMemoryStream::restoreBinaryAttribute(FAttributes& attributes, const char8* key) {
    const uint32 count = attributes.getBinarySize(key);
    if (!resize(count, false)) return false;
    if (count == 0) return true;
    if (size != static_cast<int64>(count)) return false;
    reset();
    if (attributes.getBinary(key, buffer, count) != kResultOk) {
        zeroRange(buffer, 0, count);
        return false;
    }
    return true;
}

//------------------------------------------------------------------------------------------------------
// Stream operations

void FMemoryStream::reset() {
    position = 0;
}

bool FMemoryStream::isValid() {
    return !allocationFailed;
}

bool FMemoryStream::copyFrom(FStream* source, uint32 count) {
    if (!source || position < 0 || position > kInt64Max - count) return false;
    if (!resize(position + count, true)) return false;

    if (!source->isTypeOf(FMemoryStream::staticClassName(), true)) return FStream::copyFrom(source, count);

    FMemoryStream* memory = static_cast<FMemoryStream*>(source);
    const int64 from = memory->tell();
    int64 available = from >= 0 ? memory->contentEnd() - from : 0;
    available = std::clamp<int64>(available, 0, count);
    const int64 written = available > 0 ? writeRaw(memory->buffer + from, available) : 0;
    memory->seek(available, kSeekCurrent);
    return written == static_cast<int64>(count);
}

bool FMemoryStream::copyTo(FStream* target) {
    if (!target) return false;
    if (tell() != 0) reset();
    const int64 length = contentEnd();
    if (length == 0) return true;
    return target->writeRaw(buffer, length) == length;
}

int64 FMemoryStream::readRaw(void* dest, int64 count) {
    if (!buffer || !dest || count < 0 || position < 0) return 0;
    const int64 end = contentEnd();
    if (count > end - position) {
        count = end - position;
        if (count <= 0) {
            position = end;
            return 0;
        }
    }
    if (count == 0) return 0;
    std::memcpy(dest, buffer + position, static_cast<size_t>(count));
    position += count;
    return count;
}

int64 FMemoryStream::writeRaw(const void* source, int64 count) {
    if (allocationFailed) return 0;
    // Checked before any growth, so that a write that cannot happen changes nothing.
    if (!source || count <= 0 || position < 0) return 0;
    if (count > kInt64Max - position) {
        allocationFailed = true; // a size beyond any block: refused like any impossible growth
        return 0;
    }
    const int64 end = position + count;
    const int64 oldEnd = contentEnd();
    if (end > size || !buffer) {
        if (buffer && end <= capacity)
            size = end;
        else if (!resize(end, false))
            return 0;
    }
    if (!buffer) return 0;
    // Bytes skipped over by a write behind the old end read as zero.
    zeroRange(buffer, oldEnd, position);
    std::memmove(buffer + position, source, static_cast<size_t>(count));
    position = end;
    return count;
}

int64 FMemoryStream::seek(int64 offset, int32 mode) {
    switch (mode) {
    case kSeekSet:
        position = offset;
        break;
    case kSeekCurrent:
        if ((offset > 0 && position > kInt64Max - offset) ||
            (offset < 0 && position < std::numeric_limits<int64>::min() - offset))
            return -1;
        position += offset;
        break;
    case kSeekEnd:
        position = offset > 0 ? size : size + offset;
        break;
    default:
        break;
    }
    return position;
}

int64 FMemoryStream::tell() {
    return position;
}

//------------------------------------------------------------------------------------------------------
// FBufferStream

FBufferStream::FBufferStream(Buffer* buffer) noexcept : buffer(buffer) {}

FBufferStream::FBufferStream(const FBufferStream& other) noexcept : FStream(other), buffer(other.buffer) {}

FBufferStream::~FBufferStream() = default;

CmObject* FBufferStream::clone() const {
    return new (std::nothrow) FBufferStream(*this);
}

void FBufferStream::reset() {
    if (buffer) buffer->setFillSize(0);
}

int64 FBufferStream::readRaw(void* dest, int64 count) {
    if (!buffer || !dest || count < 0) return 0;
    const int64 end = buffer->getSize();
    const int64 pos = buffer->getFillSize();
    if (count > end - pos) {
        count = end - pos;
        if (count <= 0) {
            buffer->setFillSize(0); // the next read starts again at the first byte
            return 0;
        }
    }
    if (count == 0) return 0;
    std::memcpy(dest, buffer->getMemory() + pos, static_cast<size_t>(count));
    buffer->setFillSize(static_cast<uint32>(pos + count));
    return count;
}

int64 FBufferStream::writeRaw(const void* source, int64 count) {
    if (!buffer || !source || count <= 0) return 0;
    if (count > static_cast<int64>(std::numeric_limits<uint32>::max()) - buffer->getFillSize()) return 0;
    return buffer->put(source, static_cast<uint32>(count)) ? count : 0;
}

int64 FBufferStream::seek(int64 offset, int32 mode) {
    if (!buffer) return -1;
    constexpr int64 kLimit = std::numeric_limits<uint32>::max();
    const int64 fill = buffer->getFillSize();
    switch (mode) {
    case kSeekSet:
    case kSeekCurrent: {
        if (mode == kSeekCurrent && (offset > kLimit || offset < -kLimit)) return -1;
        const int64 target = mode == kSeekSet ? offset : fill + offset;
        if (target < 0 || target > kLimit) return -1; // outside what a buffer can hold
        if (buffer->grow(static_cast<uint32>(target))) buffer->setFillSize(static_cast<uint32>(target));
        break;
    }
    case kSeekEnd: {
        if (offset > kLimit || offset < -kLimit) return -1;
        const int64 target = static_cast<int64>(buffer->getSize()) - offset;
        if (target < 0 || target > kLimit) return -1;
        buffer->setFillSize(static_cast<uint32>(target)); // beyond the memory: refused by the buffer
        break;
    }
    default:
        break;
    }
    return buffer->getFillSize();
}

int64 FBufferStream::tell() {
    return buffer ? buffer->getFillSize() : -1;
}

} // namespace Korvane
