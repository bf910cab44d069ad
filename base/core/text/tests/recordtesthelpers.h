// Helpers for the tests of streamed records (the String record and the value objects written with it).
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/streams/fmemorystream.h"

#include <vector>

namespace Korvane::RecordTest {

using Bytes = std::vector<uint8>;

// What the stream holds.
inline Bytes contentOf(const FMemoryStream& stream) {
    const uint8* data = stream.getData();
    return data ? Bytes(data, data + stream.getSize()) : Bytes();
}

// A record: the count (little-endian unless bigEndian), then the bytes.
inline Bytes withCount(int32 count, const Bytes& tail, bool bigEndian = false) {
    auto u = static_cast<uint32>(count);
    Bytes bytes = bigEndian ? Bytes{uint8(u >> 24), uint8(u >> 16), uint8(u >> 8), uint8(u)}
                            : Bytes{uint8(u), uint8(u >> 8), uint8(u >> 16), uint8(u >> 24)};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// An archive that carries only its stream: enough for records written through an archive and for an
// object's own read and write of its fields.
class StreamOnlyArchive : public FObjectArchive {
public:
    StreamOnlyArchive(FMemoryStream* stream, bool writing) : FObjectArchive(stream, writing), memory(stream) {}
    bool writeObject(CmObject*, bool) override { return false; }
    CmObject* readObject(const char8*, bool) override { return nullptr; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
    FStreamer* getStreamer() const override { return memory; }

private:
    FMemoryStream* memory;
};

// A stream (and a reading archive on it) over an exact copy of some bytes, so that ASan sees any read
// past their end.
struct ByteSource {
    explicit ByteSource(const Bytes& bytes)
        : block(bytes), stream(block.data(), int64(block.size())), archive(&stream, false) {}
    Bytes block;
    FMemoryStream stream;
    StreamOnlyArchive archive;
};

} // namespace Korvane::RecordTest
