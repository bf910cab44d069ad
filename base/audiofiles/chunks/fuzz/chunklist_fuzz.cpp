// The chunk walk of a chunked file as the wave handler's header update does it: the chunks found in the bytes
// (behind a "RIFF"/"RF64" container header when there is one) go into the chunk directory, which is cut at
// the stream's size; then one kind of chunk is freed, the directory compacted and a new chunk placed. The
// first byte chooses the alignment, the kind freed and the fixed chunks; the input's length the new chunk's
// size.
//
// Promises: the directory describes the chunks actually in the stream, one behind the other; fixed chunks
// stay where they were; every chunk that was not freed keeps its content and its place in the order; the new
// chunk holds what was written (followed by zero bytes where it took a free chunk's whole room).
#include "base/audiofiles/chunks/fchunklist.h"
#include "base/audiofiles/wave/wavechunkid.h"
#include "base/core/streams/fmemorystream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

// Directories longer than this show nothing new and make compaction slow.
constexpr int32 kMaxChunks = 64;
constexpr size_t kMaxInput = 1 << 16;
constexpr uint32 kFakeId = 0x656B6146; // "Fake"
constexpr uint32 kNewId = 0x7765656E;  // "neew"

void check(bool promise) {
    if (!promise) std::abort();
}

struct Found {
    uint32 id;
    int64 offset;
    int64 size;
    bool operator==(const Found&) const = default;
};

// An independent walk of the chunk headers from start: each chunk takes its size and header, rounded up to
// the alignment, until a header cannot be read whole.
std::vector<Found> walk(FMemoryStream& stream, int64 start, int64 alignment, int32 limit) {
    std::vector<Found> found;
    for (int64 position = start; static_cast<int32>(found.size()) < limit;) {
        if (stream.seek(position, FStreamer::kSeekSet) != position) break;
        uint32 id = 0, size = 0;
        if (!stream.readInt32u(id) || !stream.readInt32u(size)) break;
        found.push_back({id, position, size});
        position += 8 + int64(size);
        position += (alignment - position % alignment) % alignment;
    }
    return found;
}

std::vector<Found> directoryOf(const FChunkList& list) {
    std::vector<Found> found;
    for (int32 i = 0; i < list.count(); ++i) {
        const auto* chunk = static_cast<const FChunkInfo*>(list.at(i));
        found.push_back(
            {static_cast<const WaveChunkID*>(chunk->getHeader())->getId(), chunk->getOffset(), chunk->getSize()});
    }
    return found;
}

std::string bytesAt(FMemoryStream& stream, int64 position, int64 size) {
    const int64 end = stream.getSize();
    if (size <= 0 || position >= end) return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()) + position,
                       static_cast<size_t>(std::min(size, end - position)));
}

// A chunk that is not free: its kind, content, and whether it is fixed and where.
struct Kept {
    uint32 id;
    std::string content;
    bool fixed;
    int64 offset;
};

std::vector<Kept> keptChunks(const FChunkList& list, FMemoryStream& stream, const FChunkInfo* leaveOut) {
    std::vector<Kept> kept;
    for (int32 i = 0; i < list.count(); ++i) {
        const auto* chunk = static_cast<const FChunkInfo*>(list.at(i));
        if (list.isFree(chunk) || chunk == leaveOut) continue;
        kept.push_back({static_cast<const WaveChunkID*>(chunk->getHeader())->getId(),
                        bytesAt(stream, list.payloadPosition(chunk), list.payloadSize(chunk)), chunk->isFixed(),
                        chunk->getOffset()});
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const uint8 options = data[0];
    const uint16 alignment = (options & 1) ? 2 : 1;
    FMemoryStream stream;
    stream.byteOrder = FStreamer::kLittleEndian;
    if (size > 1) stream.writeRaw(data + 1, static_cast<int64>(size - 1));
    const int64 fileSize = stream.getSize();
    const int64 start =
        fileSize >= 12 && (std::memcmp(data + 1, "RIFF", 4) == 0 || std::memcmp(data + 1, "RF64", 4) == 0) ? 12 : 0;

    // Chunk-id objects of this run; the directory refers to them without owning them.
    std::deque<WaveChunkID> ids;
    auto idObject = [&](uint32 id) -> WaveChunkID* {
        for (WaveChunkID& known : ids)
            if (known.getId() == id) return &known;
        return &ids.emplace_back(id);
    };
    WaveChunkID* fake = idObject(kFakeId);
    FChunkList list(fake, alignment);
    const std::vector<Found> found = walk(stream, start, alignment, kMaxChunks);
    for (size_t i = 0; i < found.size(); ++i) {
        // The data chunk stays in place, as in a wave file; the first byte's high bits fix others.
        const bool fixed = found[i].id == 0x61746164 || ((options >> 4) >> (i % 4) & 1) != 0;
        check(list.add(idObject(found[i].id), found[i].offset, found[i].size, fixed) != nullptr);
    }
    list.truncate(fileSize);
    // A chunk cut short by the end of the stream gets its real size, as a caller repairs the file.
    if (list.count() > 0) {
        auto* last = static_cast<FChunkInfo*>(list.at(list.count() - 1));
        check(list.chunkEnd(last) <= fileSize);
        check(stream.seek(last->getOffset() + 4, FStreamer::kSeekSet) == last->getOffset() + 4);
        check(stream.writeInt32u(static_cast<uint32>(last->getSize())));
        // The bytes behind the directory are no chunk: a walk must end there too.
        stream.setSize(list.chunkEnd(last));
    } else {
        stream.setSize(std::min(fileSize, start));
    }
    check(directoryOf(list) == walk(stream, start, alignment, kMaxChunks + 1));
    const std::vector<Kept> before = keptChunks(list, stream, nullptr);

    // Free one kind, compact, place a new chunk.
    uint32 freed = 0;
    if (!found.empty()) {
        freed = found[(options >> 1) % found.size()].id;
        list.freeChunks(&stream, idObject(freed));
    }
    check(list.compact(&stream));
    const int64 newSize = static_cast<int64>((size - 1) % 8) * 37;
    std::string newContent(static_cast<size_t>(newSize), 'n');
    FMemoryStream newData;
    newData.writeRaw(newContent.data(), newSize);
    FChunkInfo* placed = list.allocate(&stream, idObject(kNewId), &newData);
    check(placed != nullptr);
    // A free chunk with too little left over for another keeps its whole room: the data, then zero bytes.
    const std::string placedContent = bytesAt(stream, list.payloadPosition(placed), list.payloadSize(placed));
    check(placedContent.size() >= newContent.size() && placedContent.compare(0, newContent.size(), newContent) == 0);
    check(placedContent.find_first_not_of('\0', newContent.size()) == std::string::npos);

    // The directory is the file; the chunks kept are those before, less the kind freed, in their order.
    const int64 first = list.count() > 0 ? static_cast<const FChunkInfo*>(list.at(0))->getOffset() : start;
    check(first == start);
    check(directoryOf(list) == walk(stream, start, alignment, list.count() + 1));
    std::vector<Kept> expected;
    for (const Kept& chunk : before)
        if (chunk.id != freed) expected.push_back(chunk);
    const std::vector<Kept> after = keptChunks(list, stream, placed);
    check(after.size() == expected.size());
    for (size_t i = 0; i < after.size(); ++i) {
        check(after[i].id == expected[i].id && after[i].content == expected[i].content);
        check(after[i].fixed == expected[i].fixed);
        if (expected[i].fixed) check(after[i].offset == expected[i].offset);
    }
    return 0;
}
