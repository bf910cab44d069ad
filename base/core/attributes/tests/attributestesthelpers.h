// Test helpers of the attribute tests: an in-memory streamer, a small object archive over it and a
// counting interface object.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/funknown.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/text/fstring.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace Korvane::AttributesTest {

using Bytes = std::vector<uint8>;

// Little-endian bytes in memory. A read never goes beyond the bytes there; one that comes short marks
// the stream as failed (its good state then answers false).
class MemoryStreamer : public FStreamer {
public:
    MemoryStreamer() = default;
    explicit MemoryStreamer(const Bytes& bytes) : data(bytes) {}

    int64 readRaw(void* buffer, int64 size) override {
        int64 available = static_cast<int64>(data.size()) - position;
        int64 n = std::max<int64>(0, std::min(size, available));
        if (n > 0) std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
        position += n;
        if (n < size) failed = true;
        return n;
    }
    int64 writeRaw(const void* buffer, int64 size) override {
        if (size <= 0) return 0;
        auto* bytes = static_cast<const uint8*>(buffer);
        if (position > static_cast<int64>(data.size())) data.resize(static_cast<size_t>(position));
        size_t at = static_cast<size_t>(position);
        if (at + static_cast<size_t>(size) > data.size()) data.resize(at + static_cast<size_t>(size));
        std::memcpy(data.data() + at, bytes, static_cast<size_t>(size));
        position += size;
        return size;
    }
    int64 seek(int64 offset, int32 mode) override {
        int64 base = mode == kSeekCurrent ? position : mode == kSeekEnd ? static_cast<int64>(data.size()) : 0;
        int64 target = base + offset;
        if (target < 0) return -1;
        position = target;
        return position;
    }
    int64 tell() override { return position; }

    Bytes data;
    int64 position = 0;
    bool failed = false;
};

// Stands for "the archive has a stream": the base only asks the archive whether its stream is good.
inline FStream* placeholderStream() {
    static int placeholder;
    return reinterpret_cast<FStream*>(&placeholder);
}

// An object archive with a plain object encoding for these tests: an object is the streamed String
// record of its class name (an empty record for null) followed by the object's own data.
class TestArchive : public FObjectArchive {
public:
    TestArchive(MemoryStreamer& streamer, bool writing)
        : FObjectArchive(placeholderStream(), writing), streamer(streamer) {}

    using FObjectArchive::readObject;
    using FObjectArchive::writeObject;

    bool writeObject(CmObject* object, bool shared) override {
        lastShared = shared;
        ++objectsWritten;
        String name(object ? object->className() : "");
        if (!name.writeToStreamer(streamer)) return false;
        return !object || object->write(*this);
    }
    CmObject* readObject(const char8* expected, bool /*flag*/) override {
        String name;
        if (!name.readFromStreamer(streamer)) {
            setArchiveError(kErrorObjectFailed, expected);
            return nullptr;
        }
        if (name.isEmpty()) return nullptr;
        FObject* made = ClassFactory::instance()->createInstanceByName(name.text8());
        if (!made || !made->isTypeOf(CmObject::staticClassName(), true) ||
            (expected && !made->isTypeOf(expected, true))) {
            if (made) made->release();
            setArchiveError(kErrorObjectFailed, expected);
            return nullptr;
        }
        auto* object = static_cast<CmObject*>(made);
        if (!object->read(*this)) {
            object->release();
            setArchiveError(kErrorObjectFailed, expected);
            return nullptr;
        }
        return object;
    }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
    FStreamer* getStreamer() const override { return &streamer; }
    bool isStreamValid() override { return !streamer.failed; }

    MemoryStreamer& streamer;
    bool lastShared = false;
    int objectsWritten = 0;
};

// A bare interface object (no FObject behind it) that counts its references and is never deleted by
// release.
class CountedUnknown : public FUnknown {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return static_cast<uint32>(++refs); }
    uint32 release() override { return static_cast<uint32>(--refs); }

    int refs = 1;
};

// Fixture builders: little-endian fields as the tables give them.
inline void put(Bytes& bytes, std::initializer_list<uint8> raw) {
    bytes.insert(bytes.end(), raw.begin(), raw.end());
}
inline void putU16(Bytes& bytes, uint16 value) {
    put(bytes, {static_cast<uint8>(value), static_cast<uint8>(value >> 8)});
}
inline void putU32(Bytes& bytes, uint32 value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8>(value >> (8 * i)));
}
// The streamed String record of an 8-bit text: count (length + 1, 0 for empty), bytes, zero.
inline void putText8(Bytes& bytes, const char* text) {
    size_t length = std::strlen(text);
    putU32(bytes, length ? static_cast<uint32>(length + 1) : 0);
    if (length) bytes.insert(bytes.end(), text, text + length + 1);
}

} // namespace Korvane::AttributesTest
