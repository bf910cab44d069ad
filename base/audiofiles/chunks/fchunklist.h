// The in-memory directory of the chunks of a chunked file (RIFF wave, 64-bit wave, AIFF).
#pragma once

#include "base/audiofiles/chunks/ichunkheader.h"
#include "base/core/collections/lists/cmlinkedlist.h"

namespace Korvane {

class FStream;
class FMemoryStream;

// One directory entry: the kind of a chunk, where its header starts and the value of its size field.
// Not registered with the class factory.
class FChunkInfo : public CmObject {
    KR_DECLARE_CLASS(FChunkInfo, CmObject)

    // All members zero.
    FChunkInfo() noexcept = default;
    FChunkInfo(IChunkHeader* header, int64 offset, int64 size) noexcept : header(header), offset(offset), size(size) {}
    // Copies the four members; the copy has its own reference count.
    FChunkInfo(const FChunkInfo& other) noexcept = default;

    // A copy of the four members.
    CmObject* clone() const override;

    // The chunk's kind; not owned.
    IChunkHeader* getHeader() const { return header; }
    void setHeader(IChunkHeader* value) { header = value; }
    // File position of the chunk's id field.
    int64 getOffset() const { return offset; }
    void setOffset(int64 value) { offset = value; }
    // The value of the chunk's size field.
    int64 getSize() const { return size; }
    void setSize(int64 value) { size = value; }
    // A fixed chunk is never moved by compaction.
    bool isFixed() const { return fixed; }
    void setFixed(bool value) { fixed = value; }

private:
    IChunkHeader* header = nullptr;
    int64 offset = 0;
    int64 size = 0;
    bool fixed = false;
};

// The chunks of a file in file order, with what is needed to rewrite the file in place: free chunks
// (filler of the list's free kind, content of blanks) can be made, merged, reused for new chunks by best
// fit and gathered behind the movable chunks, so that metadata changes never rewrite the sample data.
//
// Every chunk starts at a multiple of the alignment; the bytes between a chunk's end and the next
// multiple are zero bytes. The header length H of the file is the free kind's id and size field sizes.
// A chunk's content is its size, less H when its kind counts the header in the size.
//
// The list owns its entries (ownership mode 1). Positions are absolute stream positions; every write goes
// to the stream given to the operation. Sizes read from a file are outside input: cut the directory at
// the stream's size (truncate) before changing the file, so that no chunk claims bytes that are not there.
class FChunkList : public CmLinkedList {
public:
    // Scratch size for moving chunk bytes and for filling.
    static constexpr int32 kCopyBufferSize = 1024;
    // Content byte of free chunks.
    static constexpr uint8 kBlank = 32;

    // freeHeader: the kind of free filler chunks (not owned; must outlive the list). An alignment of 0
    // counts as 1.
    FChunkList(IChunkHeader* freeHeader, uint16 alignment) noexcept;
    FChunkList(const FChunkList&) = delete;
    FChunkList& operator=(const FChunkList&) = delete;

    IChunkHeader* getFreeHeader() const { return freeHeader; }
    uint16 getAlignment() const { return alignment; }

    // Appends a new entry (a chunk found at the offset with the size field's value); null for a null
    // header or when memory is exhausted.
    FChunkInfo* add(IChunkHeader* header, int64 offset, int64 size, bool fixed = false);
    // The first entry of the header's kind, or null.
    FChunkInfo* find(const IChunkHeader* header) const;
    // Cuts the directory at a file position: the first chunk that ends behind it is shortened to end
    // there, or removed when not even its header fits; all entries after it are removed. The file is
    // not touched.
    void truncate(int64 position);
    // Turns every chunk of the header's kind into a free chunk, in the directory and in the file (its
    // header rewritten with the same size, its content filled with blanks). A chunk whose position cannot
    // be reached is left as it is.
    void freeChunks(FStream* stream, const IChunkHeader* header);
    // Writes the data's bytes as a new chunk of the header's kind: into the free chunk with the least room
    // that holds it (the rest becomes a new free chunk when a header fits in it, else zero bytes), else
    // over a trailing free chunk, else behind the last chunk (at the end of the stream when that position
    // cannot be reached). Returns the chunk's entry; null when the stream failed (the directory and the
    // file are then as far as they were changed), for null arguments, or when the data stream does not
    // hold as many bytes as its size says.
    FChunkInfo* allocate(FStream* stream, IChunkHeader* header, FMemoryStream* data);
    // Merges free chunks and moves runs of movable chunks down into the free space until nothing changes;
    // free space then sits behind the last fixed chunk or at the end. False at the first stream failure
    // (the directory and the file are then as far as they were changed).
    bool compact(FStream* stream);
    // Only for a file stream: when the last chunk is free, removes it and cuts the file at its offset.
    void trimTrailingFree(FStream* stream);
    // The end of the last chunk (its aligned end is not counted); 0 for an empty list.
    int64 usedEnd() const;

    // Merges every pair of contiguous free chunks into one. 1 when something merged, 0 when nothing did,
    // -1 on a stream failure.
    int32 mergeFree(FStream* stream);
    // Moves the first run of movable chunks that directly follows a free chunk down to that free chunk's
    // position; the free chunk goes behind the run. 1 after a move, 0 when nothing could move, -1 on a
    // stream failure.
    int32 moveDown(FStream* stream);

    // Content bytes of a chunk.
    int64 payloadSize(const FChunkInfo* chunk) const;
    // Position of a chunk's content.
    int64 payloadPosition(const FChunkInfo* chunk) const;
    // Bytes from a chunk's offset to its aligned end.
    int64 alignedLength(const FChunkInfo* chunk) const;
    // The position rounded up to a multiple of the alignment.
    int64 alignUp(int64 position) const;
    // Offset of a chunk (0 for null).
    int64 getOffset(const FChunkInfo* chunk) const { return chunk ? chunk->getOffset() : 0; }
    // Writes zero bytes until the stream's position is a multiple of the alignment; false when the
    // position is unknown or a byte was not written.
    bool padToAlignment(FStream* stream);

    // Header length H of the file: the free kind's id and size field sizes.
    int64 headerLength() const;
    // End of a chunk's content.
    int64 chunkEnd(const FChunkInfo* chunk) const;
    // The chunk's end rounded up to the alignment: where the next chunk may start.
    int64 alignedEnd(const FChunkInfo* chunk) const;
    // Content bytes a chunk can take when it is rewritten in place up to its aligned end.
    int64 room(const FChunkInfo* chunk) const;
    // True when the chunk's kind is the free kind.
    bool isFree(const FChunkInfo* chunk) const;

private:
    // Position of a chunk's size field (behind its own id field).
    int64 sizeFieldPosition(const FChunkInfo* chunk) const;
    // The size field value that gives a chunk of this kind the content length.
    int64 sizeForContent(const FChunkInfo* chunk, int64 content) const;
    // The chunk's id and size fields at the stream's position.
    bool writeChunkHeader(FStream* stream, const FChunkInfo* chunk) const;
    // count bytes of the value at the stream's position (none for a count of 0 or less).
    bool writeFill(FStream* stream, uint8 value, int64 count);
    // Removes the entries from the index to the end (releasing them).
    void removeFrom(int32 index);
    // The entry held by a node of the list.
    static FChunkInfo* entryOf(const Node* node) { return static_cast<FChunkInfo*>(node->object); }

    uint8 copyBuffer[kCopyBufferSize];
    IChunkHeader* freeHeader;
    uint16 alignment;
};

} // namespace Korvane
