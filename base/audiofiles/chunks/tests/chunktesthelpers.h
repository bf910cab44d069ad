// Helpers shared by the chunk directory tests: chunk ids, byte layouts and an independent walk of the
// chunks actually in a stream.
#pragma once

#include "base/audiofiles/chunks/fchunklist.h"
#include "base/audiofiles/wave/wavechunkid.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace Korvane::ChunkTest {

// The 32-bit id whose little-endian bytes spell the four characters.
inline uint32 fourCC(const char* text) {
    return uint32(uint8(text[0])) | uint32(uint8(text[1])) << 8 | uint32(uint8(text[2])) << 16 |
           uint32(uint8(text[3])) << 24;
}

inline std::string idText(uint32 id) {
    return std::string{char(id & 0xFF), char((id >> 8) & 0xFF), char((id >> 16) & 0xFF), char(id >> 24)};
}

// One wave chunk id object per four characters, alive as long as the pool.
class Headers {
public:
    WaveChunkID* get(const char* text) {
        const uint32 id = fourCC(text);
        for (auto& header : ids)
            if (header.getId() == id) return &header;
        return &ids.emplace_back(id);
    }

private:
    std::deque<WaveChunkID> ids;
};

// A chunk as seen in a stream or in a directory.
struct Found {
    std::string id;
    int64 offset = 0;
    int64 size = 0;
    bool operator==(const Found&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << '"' << found.id << "\"@" << found.offset << " size " << found.size;
}

// Reads chunk headers (4-byte id, 4-byte little-endian size) from start until a header cannot be read
// whole; each chunk occupies its size plus the header, rounded up to the alignment.
inline std::vector<Found> walk(FStream& stream, int64 start, int64 alignment) {
    std::vector<Found> found;
    for (int64 position = start;;) {
        if (stream.seek(position, FStreamer::kSeekSet) != position) break;
        uint32 id = 0;
        uint32 size = 0;
        if (!stream.readInt32u(id) || !stream.readInt32u(size)) break;
        found.push_back({idText(id), position, size});
        position += 8 + int64(size);
        position += (alignment - position % alignment) % alignment;
    }
    return found;
}

inline std::vector<Found> directoryOf(const FChunkList& list) {
    std::vector<Found> found;
    for (int32 i = 0; i < list.count(); ++i) {
        const auto* chunk = static_cast<const FChunkInfo*>(list.at(i));
        const auto* header = dynamic_cast<const WaveChunkID*>(chunk->getHeader());
        found.push_back({header ? idText(header->getId()) : "????", chunk->getOffset(), chunk->getSize()});
    }
    return found;
}

// Adds the walked chunks to the directory; the ids in fixedIds become fixed entries.
inline void fill(FChunkList& list, Headers& headers, const std::vector<Found>& chunks,
                 const std::vector<std::string>& fixedIds = {}) {
    for (const auto& chunk : chunks) {
        bool fixed = false;
        for (const auto& id : fixedIds)
            fixed = fixed || id == chunk.id;
        ASSERT_NE(list.add(headers.get(chunk.id.c_str()), chunk.offset, chunk.size, fixed), nullptr);
    }
}

inline std::string bytesOf(const FMemoryStream& stream) {
    if (!stream.getData()) return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

inline void setBytes(FMemoryStream& stream, const std::string& bytes) {
    stream.setSize(0);
    stream.seek(0, FStreamer::kSeekSet);
    stream.writeRaw(bytes.data(), int64(bytes.size()));
    stream.seek(0, FStreamer::kSeekSet);
}

inline std::string le32(uint32 value) {
    return std::string{char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF), char(value >> 24)};
}

// A chunk description for build: id, size field, fixed flag.
struct Layout {
    const char* id;
    uint32 size;
    bool fixed = false;
};

// Content of the chunk with the given number in a built layout: varied, never zero, never a blank.
inline std::string contentOf(int index, uint32 size) {
    std::string content(size, '\0');
    for (uint32 k = 0; k < size; ++k)
        content[k] = char('A' + (index * 7 + k) % 26);
    return content;
}

// Writes the chunks end to end from start (the bytes before it are 'x'), each followed by zero bytes up
// to the alignment, and adds them to the directory. "Fake" chunks get blank content, the others
// contentOf (their number in the layout).
inline std::string build(FMemoryStream& stream, FChunkList& list, Headers& headers, const std::vector<Layout>& layout,
                         int64 start = 0) {
    std::string bytes(size_t(start), 'x');
    int index = 0;
    for (const auto& chunk : layout) {
        const int64 offset = int64(bytes.size());
        bytes += chunk.id + le32(chunk.size);
        bytes += std::strcmp(chunk.id, "Fake") == 0 ? std::string(chunk.size, ' ') : contentOf(index, chunk.size);
        while (bytes.size() % list.getAlignment())
            bytes += '\0';
        list.add(headers.get(chunk.id), offset, chunk.size, chunk.fixed);
        ++index;
    }
    setBytes(stream, bytes);
    return bytes;
}

} // namespace Korvane::ChunkTest
