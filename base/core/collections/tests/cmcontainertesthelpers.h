// Elements, a byte-level test archive and walks shared by the tests of the object containers.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/collections/cmcontainer.h"
#include "base/core/streamer/fstreamer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Korvane::CollectionsTests {

// An element with an integer value: equal and ordered by value; counts the live instances so that
// tests see leaks and early frees.
class CollectionsItem : public CmObject {
public:
    KR_DECLARE_CMOBJECT(CollectionsItem, CmObject)

    explicit CollectionsItem(int32 value = 0) noexcept : value(value) { ++live; }
    CollectionsItem(const CollectionsItem& other) noexcept : CmObject(other), value(other.value) {
        ++live;
        ++clones;
    }
    ~CollectionsItem() override {
        --live;
        if (onDestroy) onDestroy(this);
    }

    bool equals(const CmObject* other) const override {
        return other && other->isTypeOf("CollectionsItem") &&
               static_cast<const CollectionsItem*>(other)->value == value;
    }
    int32 compare(const CmObject* other) const override {
        const int32 theirs = static_cast<const CollectionsItem*>(other)->value;
        return value < theirs ? -1 : (value > theirs ? 1 : 0);
    }
    uint32 hash(uint32 size) const override { return size ? static_cast<uint32>(value) % size : 0; }
    bool read(FObjectArchive& archive) override { return archive.getStreamer()->readInt32(value); }
    bool write(FObjectArchive& archive) override { return archive.getStreamer()->writeInt32(value); }
    // The value as "value", so that items go through the attribute archives too.
    bool storeAttributes(FAttributes& attributes) override { return attributes.setInt("value", value); }
    bool restoreAttributes(FAttributes& attributes) override { return attributes.getInt32("value", value); }

    int32 value;

    static inline int32 live = 0;
    static inline int32 clones = 0;
    static inline void (*onDestroy)(CollectionsItem*) = nullptr;
};

inline uint32 refCountOf(FUnknown* object) {
    object->addRef();
    return object->release();
}

// Holds freshly made items (one reference each) for a test and releases whatever it still holds.
class ItemPool {
public:
    ~ItemPool() { clear(); }
    void clear() {
        for (CollectionsItem* item : items)
            item->release();
        items.clear();
    }
    CollectionsItem* make(int32 value) {
        items.push_back(new CollectionsItem(value));
        return items.back();
    }
    std::vector<CollectionsItem*> items;
};

inline int32 valueOf(const CmObject* object) {
    return object ? static_cast<const CollectionsItem*>(object)->value : -999;
}

// The values of the elements in iteration order.
inline std::vector<int32> values(const CmContainer& container) {
    std::vector<int32> result;
    std::unique_ptr<CmIterator> iterator(container.newIterator());
    while (!iterator->isDone())
        result.push_back(valueOf(iterator->next()));
    return result;
}

// The same walking back from the last element.
inline std::vector<int32> valuesBack(const CmContainer& container) {
    std::vector<int32> result;
    std::unique_ptr<CmIterator> iterator(container.newIterator());
    iterator->last();
    while (!iterator->isDone())
        result.push_back(valueOf(iterator->previous()));
    return result;
}

// A streamer over a byte vector.
class ByteStreamer : public FStreamer {
public:
    ByteStreamer() = default;
    explicit ByteStreamer(std::vector<uint8> data) : bytes(std::move(data)) {}

    int64 readRaw(void* buffer, int64 size) override {
        const int64 n = std::min<int64>(size, static_cast<int64>(bytes.size()) - position);
        if (n <= 0) return 0;
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
        position += n;
        return n;
    }
    int64 writeRaw(const void* buffer, int64 size) override {
        if (failWritesAfter >= 0 && position + size > failWritesAfter) return 0;
        if (position + size > static_cast<int64>(bytes.size())) bytes.resize(static_cast<size_t>(position + size));
        std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(size));
        position += size;
        return size;
    }
    int64 seek(int64 offset, int32 mode) override {
        const int64 base = mode == kSeekSet ? 0 : (mode == kSeekCurrent ? position : static_cast<int64>(bytes.size()));
        if (base + offset < 0) return -1;
        position = base + offset;
        return position;
    }
    int64 tell() override { return position; }

    std::vector<uint8> bytes;
    int64 position = 0;
    int64 failWritesAfter = -1; // writes that would pass this many bytes fail
};

// An object archive over a byte vector whose object records are as plain as can be: a CollectionsItem as its
// int32 value, nothing else. Null is written as the marker -1 and makes readObject answer null, as
// does the end of the bytes. Lets the tests check the containers' own record byte by byte.
class TestArchive : public FObjectArchive {
public:
    explicit TestArchive(std::vector<uint8> data = {}, bool writing = true)
        : FObjectArchive(nullptr, writing), streamer(std::move(data)) {}

    using FObjectArchive::readObject;
    using FObjectArchive::writeObject;

    bool writeObject(CmObject* object, bool shared) override {
        lastShared = shared;
        ++objectsWritten;
        if (!object) return streamer.writeInt32(-1);
        return object->write(*this);
    }
    CmObject* readObject(const char8* expectedClassName, bool flag) override {
        lastExpected = expectedClassName;
        lastShared = flag;
        int32 value = 0;
        if (!streamer.readInt32(value) || value == -1) return nullptr;
        return new CollectionsItem(value);
    }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
    FStreamer* getStreamer() const override { return &streamer; }

    const std::vector<uint8>& bytes() const { return streamer.bytes; }

    mutable ByteStreamer streamer;
    const char8* lastExpected = nullptr;
    bool lastShared = false;
    int32 objectsWritten = 0;
};

// Little-endian bytes of fixture fields.
inline void putInt16(std::vector<uint8>& out, int16 value) {
    out.push_back(static_cast<uint8>(value & 0xFF));
    out.push_back(static_cast<uint8>((value >> 8) & 0xFF));
}
inline void putInt32(std::vector<uint8>& out, int32 value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8>((static_cast<uint32>(value) >> (8 * i)) & 0xFF));
}

} // namespace Korvane::CollectionsTests
