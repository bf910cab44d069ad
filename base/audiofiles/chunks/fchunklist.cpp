// The chunk directory of chunked files.
#include "base/audiofiles/chunks/fchunklist.h"

#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/isizeablestream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace Korvane {

namespace {

constexpr int64 kInt64Max = std::numeric_limits<int64>::max();
constexpr int64 kInt64Min = std::numeric_limits<int64>::min();

// Sizes and offsets come from files: sums that leave the 64-bit range stick to its ends instead of
// wrapping around.
int64 addClamped(int64 a, int64 b) {
    int64 result;
    if (!__builtin_add_overflow(a, b, &result)) return result;
    return b > 0 ? kInt64Max : kInt64Min;
}

int64 subClamped(int64 a, int64 b) {
    int64 result;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    return b < 0 ? kInt64Max : kInt64Min;
}

} // namespace

// --- FChunkInfo ---

CmObject* FChunkInfo::clone() const {
    return new (std::nothrow) FChunkInfo(*this);
}

// --- FChunkList ---

FChunkList::FChunkList(IChunkHeader* freeHeader, uint16 alignment) noexcept
    : copyBuffer{}, freeHeader(freeHeader), alignment(alignment == 0 ? 1 : alignment) {
    setOwnership(true);
}

FChunkInfo* FChunkList::add(IChunkHeader* header, int64 offset, int64 size, bool fixed) {
    if (!header) return nullptr;
    auto* chunk = new (std::nothrow) FChunkInfo(header, offset, size);
    if (!chunk) return nullptr;
    chunk->setFixed(fixed);
    if (!append(chunk)) {
        chunk->release();
        return nullptr;
    }
    return chunk;
}

FChunkInfo* FChunkList::find(const IChunkHeader* header) const {
    if (!header) return nullptr;
    for (const Node* node = firstNode; node; node = node->next) {
        FChunkInfo* chunk = entryOf(node);
        if (chunk->getHeader() && chunk->getHeader()->isSameChunk(header)) return chunk;
    }
    return nullptr;
}

void FChunkList::truncate(int64 position) {
    const int64 h = headerLength();
    int32 index = 0;
    for (const Node* node = firstNode; node; node = node->next, ++index) {
        FChunkInfo* chunk = entryOf(node);
        if (chunkEnd(chunk) <= position) continue;
        const int64 available = subClamped(position, chunk->getOffset());
        if (available < h) {
            removeFrom(index);
        } else {
            chunk->setSize(sizeForContent(chunk, available - h));
            removeFrom(index + 1);
        }
        return;
    }
}

void FChunkList::freeChunks(FStream* stream, const IChunkHeader* header) {
    if (!stream || !header || !freeHeader) return;
    for (const Node* node = firstNode; node; node = node->next) {
        FChunkInfo* chunk = entryOf(node);
        if (!chunk->getHeader() || !chunk->getHeader()->isSameChunk(header)) continue;
        // The directory changes only together with the file.
        if (stream->seek(chunk->getOffset(), FStreamer::kSeekSet) < 0) continue;
        chunk->setHeader(freeHeader);
        if (writeChunkHeader(stream, chunk)) writeFill(stream, kBlank, payloadSize(chunk));
    }
}

FChunkInfo* FChunkList::allocate(FStream* stream, IChunkHeader* header, FMemoryStream* data) {
    if (!stream || !header || !data || !freeHeader) return nullptr;
    const int64 n = data->getSize();
    const int64 held = data->getData() ? std::min(data->getSize(), data->getCapacity()) : 0;
    if (n < 0 || n > held) return nullptr;
    const int64 h = headerLength();
    auto writeData = [&] { return n == 0 || stream->writeRaw(data->getData(), n) == n; };

    // Best fit among the free chunks; on equal room the first in file order.
    FChunkInfo* best = nullptr;
    int64 bestRoom = 0;
    for (const Node* node = firstNode; node; node = node->next) {
        FChunkInfo* chunk = entryOf(node);
        if (!isFree(chunk)) continue;
        const int64 chunkRoom = room(chunk);
        if (chunkRoom >= n && (!best || chunkRoom < bestRoom)) {
            best = chunk;
            bestRoom = chunkRoom;
        }
    }

    if (best) {
        FChunkInfo* chunk = best;
        const int64 oldAlignedEnd = alignedEnd(chunk);
        if (stream->seek(chunk->getOffset(), FStreamer::kSeekSet) < 0) return nullptr;
        chunk->setHeader(header);
        // The header goes out with the free chunk's size; it is corrected below when a free rest remains.
        if (!writeChunkHeader(stream, chunk) || !writeData() || !padToAlignment(stream)) return nullptr;
        const int64 p = stream->tell();
        if (p < 0) return nullptr;
        const int64 rest = subClamped(oldAlignedEnd, p);
        if (subClamped(rest, h) < 0) {
            // Too little left for a free chunk: the new chunk keeps the whole room, the rest as zero bytes.
            // Data that also fills the free chunk's pad byte is longer than the free chunk: the size then
            // covers it, or its last byte would be read as padding.
            if (n > payloadSize(chunk)) {
                chunk->setSize(sizeForContent(chunk, n));
                if (stream->seek(sizeFieldPosition(chunk), FStreamer::kSeekSet) < 0 ||
                    !header->writeSize(stream, chunk->getSize()) || stream->seek(p, FStreamer::kSeekSet) != p)
                    return nullptr;
            }
            return writeFill(stream, 0, rest) ? chunk : nullptr;
        }
        chunk->setSize(sizeForContent(chunk, n));
        if (stream->seek(sizeFieldPosition(chunk), FStreamer::kSeekSet) < 0 ||
            !header->writeSize(stream, chunk->getSize()))
            return nullptr;
        auto* filler = new (std::nothrow) FChunkInfo(freeHeader, p, 0);
        if (!filler) return nullptr;
        filler->setSize(sizeForContent(filler, rest - h));
        if (!insertAfterObject(chunk, filler)) {
            filler->release();
            return nullptr;
        }
        if (stream->seek(p, FStreamer::kSeekSet) < 0 || !writeChunkHeader(stream, filler) ||
            !writeFill(stream, kBlank, rest - h))
            return nullptr;
        return chunk;
    }

    // No free chunk holds it: over a trailing free chunk, whatever its room, or behind the last chunk.
    FChunkInfo* chunk = nullptr;
    FChunkInfo* last = lastNode ? entryOf(lastNode) : nullptr;
    if (last && isFree(last)) {
        if (stream->seek(last->getOffset(), FStreamer::kSeekSet) < 0) return nullptr;
        chunk = last;
        chunk->setHeader(header);
    } else {
        if (!last || stream->seek(chunkEnd(last), FStreamer::kSeekSet) < 0) {
            if (stream->seek(0, FStreamer::kSeekEnd) < 0) return nullptr;
        }
        if (!padToAlignment(stream)) return nullptr;
        const int64 position = stream->tell();
        if (position < 0) return nullptr;
        chunk = add(header, position, 0);
        if (!chunk) return nullptr;
    }
    chunk->setSize(sizeForContent(chunk, n));
    if (!writeChunkHeader(stream, chunk) || !writeData() || !padToAlignment(stream)) return nullptr;
    return chunk;
}

bool FChunkList::compact(FStream* stream) {
    for (;;) {
        const int32 merged = mergeFree(stream);
        if (merged < 0) return false;
        const int32 moved = moveDown(stream);
        if (moved < 0) return false;
        if (merged == 0 && moved == 0) return true;
    }
}

int32 FChunkList::mergeFree(FStream* stream) {
    if (!stream) return -1;
    const int64 h = headerLength();
    int32 result = 0;
    const Node* previous = nullptr;
    for (const Node* node = firstNode; node; node = node->next) {
        FChunkInfo* current = entryOf(node);
        if (previous) {
            FChunkInfo* before = entryOf(previous);
            if (isFree(before) && isFree(current) && alignedEnd(before) == current->getOffset()) {
                // The later chunk's header becomes content of the merged chunk, which starts at the earlier.
                if (stream->seek(current->getOffset(), FStreamer::kSeekSet) < 0) return -1;
                if (!writeFill(stream, kBlank, h)) return -1;
                current->setSize(addClamped(current->getSize(), subClamped(current->getOffset(), before->getOffset())));
                current->setOffset(before->getOffset());
                remove(before);
                if (stream->seek(sizeFieldPosition(current), FStreamer::kSeekSet) < 0 ||
                    !current->getHeader()->writeSize(stream, current->getSize()))
                    return -1;
                result = 1;
            }
        }
        previous = node;
    }
    return result;
}

int32 FChunkList::moveDown(FStream* stream) {
    if (!stream) return -1;
    for (const Node* freeNode = firstNode; freeNode; freeNode = freeNode->next) {
        FChunkInfo* gap = entryOf(freeNode);
        if (!isFree(gap) || !freeNode->next || alignedEnd(gap) != entryOf(freeNode->next)->getOffset()) continue;

        // The run of movable chunks behind the free one, up to the next free or fixed chunk.
        const Node* lastOfRun = nullptr;
        int32 runLength = 0;
        for (const Node* node = freeNode->next; node && !isFree(entryOf(node)) && !entryOf(node)->isFixed();
             node = node->next) {
            lastOfRun = node;
            ++runLength;
        }
        if (!lastOfRun) continue;

        FChunkInfo* first = entryOf(freeNode->next);
        const int64 length = subClamped(alignedEnd(entryOf(lastOfRun)), first->getOffset());
        if (length <= 0) return -1;

        // Read the whole run before writing, since it moves onto itself. The pad byte behind the last chunk
        // may be missing at the end of the stream (writers often leave it out): pad bytes are zero, so only
        // the chunks' own bytes must be there.
        const int64 needed = subClamped(chunkEnd(entryOf(lastOfRun)), first->getOffset());
        if (stream->seek(first->getOffset(), FStreamer::kSeekSet) < 0) return -1;
        FMemoryStream moved;
        for (int64 done = 0; done < length;) {
            const int64 block = std::min<int64>(length - done, kCopyBufferSize);
            const int64 got = stream->readRaw(copyBuffer, block);
            if (got != block) {
                if (got < 0 || got > block || addClamped(done, got) < needed) return -1;
                std::memset(copyBuffer + got, 0, static_cast<size_t>(block - got));
            }
            if (moved.writeRaw(copyBuffer, block) != block) return -1;
            done += block;
        }
        if (stream->seek(gap->getOffset(), FStreamer::kSeekSet) < 0) return -1;
        if (stream->writeRaw(moved.getData(), length) != length || !padToAlignment(stream) ||
            !writeChunkHeader(stream, gap) || !writeFill(stream, kBlank, payloadSize(gap)) || !padToAlignment(stream))
            return -1;

        const int64 shift = subClamped(first->getOffset(), gap->getOffset());
        gap->setOffset(addClamped(gap->getOffset(), length));
        for (int32 i = 0; i < runLength; ++i) {
            FChunkInfo* chunk = entryOf(freeNode->next);
            chunk->setOffset(subClamped(chunk->getOffset(), shift));
            // Held by an own reference while it is out of the list.
            chunk->addRef();
            remove(chunk);
            if (!insertBeforeObject(gap, chunk)) {
                chunk->release();
                return -1;
            }
        }
        return 1;
    }
    return 0;
}

void FChunkList::trimTrailingFree(FStream* stream) {
    if (!stream || !stream->isTypeOf("FFileStream", true) || !lastNode) return;
    FChunkInfo* last = entryOf(lastNode);
    if (!isFree(last)) return;
    // A file stream sets the end of its file through its size interface.
    void* answer = nullptr;
    if (stream->queryInterface(ISizeableStream::iid.toTUID(), &answer) != kResultOk || !answer) return;
    auto* sizeable = static_cast<ISizeableStream*>(answer);
    const int64 offset = last->getOffset();
    remove(last);
    sizeable->setSize(offset);
    sizeable->release();
}

int64 FChunkList::usedEnd() const {
    return lastNode ? chunkEnd(entryOf(lastNode)) : 0;
}

int64 FChunkList::headerLength() const {
    return freeHeader ? int64(freeHeader->idSize()) + freeHeader->sizeFieldSize() : 0;
}

int64 FChunkList::payloadSize(const FChunkInfo* chunk) const {
    if (!chunk) return 0;
    if (chunk->getHeader() && chunk->getHeader()->sizeIncludesHeader(chunk))
        return subClamped(chunk->getSize(), headerLength());
    return chunk->getSize();
}

int64 FChunkList::payloadPosition(const FChunkInfo* chunk) const {
    return chunk ? addClamped(chunk->getOffset(), headerLength()) : 0;
}

int64 FChunkList::chunkEnd(const FChunkInfo* chunk) const {
    return chunk ? addClamped(addClamped(chunk->getOffset(), payloadSize(chunk)), headerLength()) : 0;
}

int64 FChunkList::alignUp(int64 position) const {
    int64 remainder = position % alignment;
    if (remainder == 0) return position;
    if (remainder < 0) remainder += alignment;
    return addClamped(position, alignment - remainder);
}

int64 FChunkList::alignedEnd(const FChunkInfo* chunk) const {
    return alignUp(chunkEnd(chunk));
}

int64 FChunkList::alignedLength(const FChunkInfo* chunk) const {
    return chunk ? subClamped(alignedEnd(chunk), chunk->getOffset()) : 0;
}

int64 FChunkList::room(const FChunkInfo* chunk) const {
    return subClamped(alignedLength(chunk), headerLength());
}

bool FChunkList::isFree(const FChunkInfo* chunk) const {
    return chunk && chunk->getHeader() && freeHeader && chunk->getHeader()->isSameChunk(freeHeader);
}

bool FChunkList::padToAlignment(FStream* stream) {
    if (!stream) return false;
    const int64 position = stream->tell();
    if (position < 0) return false;
    return writeFill(stream, 0, alignUp(position) - position);
}

int64 FChunkList::sizeFieldPosition(const FChunkInfo* chunk) const {
    return addClamped(chunk->getOffset(), chunk->getHeader() ? chunk->getHeader()->idSize() : 0);
}

int64 FChunkList::sizeForContent(const FChunkInfo* chunk, int64 content) const {
    const IChunkHeader* header = chunk->getHeader();
    if (header && header->sizeIncludesHeader(chunk))
        return addClamped(content, int64(header->idSize()) + header->sizeFieldSize());
    return content;
}

bool FChunkList::writeChunkHeader(FStream* stream, const FChunkInfo* chunk) const {
    const IChunkHeader* header = chunk->getHeader();
    return header && header->writeId(stream) && header->writeSize(stream, chunk->getSize());
}

bool FChunkList::writeFill(FStream* stream, uint8 value, int64 count) {
    if (count <= 0) return true;
    std::memset(copyBuffer, value, static_cast<size_t>(std::min<int64>(count, kCopyBufferSize)));
    while (count > 0) {
        const int64 block = std::min<int64>(count, kCopyBufferSize);
        if (stream->writeRaw(copyBuffer, block) != block) return false;
        count -= block;
    }
    return true;
}

void FChunkList::removeFrom(int32 index) {
    while (count() > index && count() > 0)
        releaseElement(removeLast());
}

} // namespace Korvane
