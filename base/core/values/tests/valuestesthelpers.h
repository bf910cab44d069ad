// Helpers shared by the value-object tests.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/object/funknown.h"
#include "base/io/streams/fmemorystream.h"

#include <vector>

namespace Korvane::ValuesTest {

using Bytes = std::vector<uint8>;

template <class T> uint32 refCountOf(T* object) {
    object->addRef();
    return object->release();
}

inline Bytes contentOf(const FMemoryStream& stream) {
    const uint8* data = stream.getData();
    return data ? Bytes(data, data + stream.getSize()) : Bytes();
}

// A streamed String record: the little-endian count, then the bytes.
inline Bytes record(int32 count, const Bytes& tail) {
    auto u = static_cast<uint32>(count);
    Bytes bytes{uint8(u), uint8(u >> 8), uint8(u >> 16), uint8(u >> 24)};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

inline Bytes asciiBytes(const char* text, bool withZero) {
    Bytes bytes;
    for (; *text; ++text)
        bytes.push_back(static_cast<uint8>(*text));
    if (withZero) bytes.push_back(0);
    return bytes;
}

// The 8-bit record of an ASCII text.
inline Bytes textRecord(const char* text) {
    Bytes bytes = asciiBytes(text, true);
    return record(static_cast<int32>(bytes.size()), bytes);
}

// An archive that carries only its stream: what an object's own read and write use for their fields.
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

// A stream over an exact copy of some bytes, so that ASan sees any read past their end.
struct ByteSource {
    explicit ByteSource(const Bytes& bytes)
        : block(bytes), stream(block.data(), int64(block.size())), archive(&stream, false) {}
    Bytes block;
    FMemoryStream stream;
    StreamOnlyArchive archive;
};

} // namespace Korvane::ValuesTest
