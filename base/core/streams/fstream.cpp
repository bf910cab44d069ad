#include "base/core/streams/fstream.h"

#include "base/core/streamer/buffer.h"
#include "base/core/text/textunits.h"

#include <cstring>
#include <limits>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FStream, CmObject)

FStream::FStream() noexcept : FStreamer(kLittleEndian) {}

FStream::FStream(const FStream& other) noexcept
    : CmObject(other), FStreamer(other.byteOrder), fileType(other.fileType) {}

FStream::~FStream() = default;

tresult FStream::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IBStream)
    return CmObject::queryInterface(iid, obj);
}

//------------------------------------------------------------------------------------------------------
// IBStream adapters

tresult FStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    const int64 n = readRaw(buffer, numBytes);
    if (n <= 0) return kResultFalse;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult FStream::write(const void* buffer, int32 numBytes, int32* numBytesWritten) {
    const int64 n = writeRaw(buffer, numBytes);
    if (n < 0 || n < numBytes) return kResultFalse;
    if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
    return kResultOk;
}

tresult FStream::seek(int64 offset, int32 mode, int64* newPosition) {
    if (mode != kSeekSet && mode != kSeekCurrent && mode != kSeekEnd) mode = kSeekSet;
    const int64 position = seek(offset, mode);
    if (newPosition) *newPosition = position;
    return position < 0 ? kResultFalse : kResultOk;
}

tresult FStream::tell(int64* position) {
    if (!position) return kInvalidArgument;
    *position = tell();
    return kResultOk;
}

//------------------------------------------------------------------------------------------------------
// Shared operations

void FStream::flush() {}

bool FStream::isValid() {
    return true;
}

namespace {

// count bytes from source to target in chunks; stops early when the source delivers nothing.
// The writes are not checked: callers compare positions or sizes when they need certainty.
void copyChunks(FStream& source, FStream& target, uint32 count) {
    char8 chunk[FStream::kCopyChunkSize];
    while (count >= static_cast<uint32>(FStream::kCopyChunkSize)) {
        const int64 n = source.readRaw(chunk, FStream::kCopyChunkSize);
        if (n <= 0) return;
        target.writeRaw(chunk, n);
        count -= FStream::kCopyChunkSize;
    }
    if (count > 0) {
        const int64 n = source.readRaw(chunk, count);
        if (n > 0) target.writeRaw(chunk, n);
    }
}

// The whole of source, from its first byte, into target; false at the first chunk not taken whole.
bool copyWhole(FStream& source, FStream& target) {
    if (source.tell() != 0) source.reset();
    char8 chunk[FStream::kCopyChunkSize];
    int32 n;
    do {
        n = static_cast<int32>(source.readRaw(chunk, FStream::kCopyChunkSize));
        if (n <= 0) return true;
        if (target.writeRaw(chunk, n) != n) return false;
    } while (n == FStream::kCopyChunkSize);
    return true;
}

} // namespace

bool FStream::copyFrom(FStream* source, uint32 count) {
    if (!source) return false;
    copyChunks(*source, *this, count);
    return true;
}

bool FStream::copyTo(FStream* target) {
    return target && copyWhole(*this, *target);
}

bool FStream::copyCountTo(FStream* target, uint32 count) {
    if (!target) return false;
    copyChunks(*this, *target, count);
    return true;
}

bool FStream::copyAllFrom(FStream* source) {
    return source && copyWhole(*source, *this);
}

bool FStream::hasSameContent(FStream* other) {
    if (!other) return false;
    // Reading one stream as both sides would compare its halves; a stream equals itself.
    if (other == this) return true;
    if (other->tell() != 0) other->reset();
    if (tell() != 0) reset();
    char8 mine[kCopyChunkSize];
    char8 theirs[kCopyChunkSize];
    int64 n;
    do {
        n = readRaw(mine, kCopyChunkSize);
        const int64 m = other->readRaw(theirs, kCopyChunkSize);
        if (n != m) return false;
        if (n <= 0) return true;
        if (std::memcmp(mine, theirs, static_cast<size_t>(n)) != 0) return false;
    } while (n == kCopyChunkSize);
    return true;
}

int64 FStream::writeText16(const char16* text, bool withTerminator) {
    if (!text) return 0;
    int64 length = TextUnits::length(text);
    if (withTerminator) ++length;
    return writeRaw(text, length * static_cast<int64>(sizeof(char16)));
}

bool FStream::readLine(Buffer& buffer, uint8 trimMode) {
    const int64 start = tell();
    int64 first = -1;
    int64 last = -1;
    int64 next = -1;

    char8 c = 0;
    if (readRaw(&c, 1) != 1) return false;

    int64 p = start; // position of c
    for (;;) {
        if (c == '\r' || c == '\n') {
            // A run of line-break bytes, empty lines included, is one break; the first other byte is
            // left for the next call.
            next = p + 1;
            while (readRaw(&c, 1) == 1 && (c == '\r' || c == '\n'))
                ++next;
            break;
        }
        const bool counts = trimMode == 0 || (trimMode == 1 && c != ' ' && c != '\t');
        if (counts) {
            last = p;
            if (first < 0) first = p;
        }
        ++p;
        if (readRaw(&c, 1) != 1) {
            // The line ends with the data: continue behind its last byte, so that the next call finds
            // the end even when trailing blanks were trimmed off.
            next = p;
            break;
        }
    }

    if (first < 0) {
        if (!buffer.grow(1)) return false;
        buffer.setFillSize(0);
        buffer.getMemory()[0] = 0;
    } else {
        const int64 length = last - first + 1;
        if (length >= static_cast<int64>(std::numeric_limits<uint32>::max())) return false;
        const uint32 length32 = static_cast<uint32>(length);
        if (!buffer.grow(length32 + 1)) return false;
        seek(first, kSeekSet);
        int64 got = readRaw(buffer.getMemory(), length);
        if (got < 0) got = 0;
        buffer.setFillSize(static_cast<uint32>(got));
        buffer.getMemory()[got] = 0;
    }
    if (next > 0) seek(next, kSeekSet);
    return true;
}

} // namespace Korvane
