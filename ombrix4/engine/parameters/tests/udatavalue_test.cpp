#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/parameters/udatavalue.h"

#include "base/core/object/tests/countingchanges.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Ombrix;
using Korvane::FMemoryStream;
using Korvane::IBStream;

namespace {

// A data class with a layout of its own: a 32-bit little-endian count, then that many bytes. Bytes whose
// count does not match their size are refused.
class BlobData : public UDataValueBase {
public:
    int32 getDataSize() override { return 4 + static_cast<int32>(bytes.size()); }
    bool getData(void* buffer) override {
        auto* out = static_cast<uint8*>(buffer);
        uint32 n = static_cast<uint32>(bytes.size());
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<uint8>(n >> (8 * i));
        if (n) std::memcpy(out + 4, bytes.data(), n);
        return true;
    }
    bool setData(const void* buffer, int32 size) override {
        if (size < 4) return false;
        const auto* in = static_cast<const uint8*>(buffer);
        uint32 n = in[0] | (in[1] << 8) | (in[2] << 16) | (uint32(in[3]) << 24);
        if (n != static_cast<uint32>(size - 4)) return false;
        bytes.assign(in + 4, in + size);
        return true;
    }
    UDataValueBase* newInstance() override { return new BlobData; }

    std::vector<uint8> bytes;
};

using Korvane::TestSupport::Counting;

template <class T> struct Releaser {
    void operator()(T* object) const {
        if (object) object->release();
    }
};

template <class T> using Ref = std::unique_ptr<T, Releaser<T>>;

std::vector<uint8> dataOf(UDataValueBase& value) {
    std::vector<uint8> bytes(static_cast<size_t>(value.getDataSize()));
    EXPECT_TRUE(value.getData(bytes.data()));
    return bytes;
}

const std::vector<uint8> kBlob = {3, 0, 0, 0, 0xAA, 0xBB, 0xCC};

// A stream whose operations fail.
class BrokenStream : public IBStream {
public:
    tresult queryInterface(const Korvane::TUID, void** obj) override {
        *obj = nullptr;
        return Korvane::kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void*, int32, int32* n) override {
        if (n) *n = 0;
        return failRead ? Korvane::kInternalError : Korvane::kResultOk;
    }
    tresult write(void*, int32, int32*) { return Korvane::kInternalError; }
    tresult write(const void*, int32, int32* n) override {
        if (n) *n = 0;
        return Korvane::kInternalError;
    }
    tresult seek(int64 offset, int32 mode, int64* position) override {
        if (failSeek) return Korvane::kInternalError;
        if (position) *position = mode == 2 ? 10 : offset;
        return Korvane::kResultOk;
    }
    tresult tell(int64* position) override {
        *position = 0;
        return Korvane::kResultOk;
    }
    bool failSeek = false;
    bool failRead = false;
};

} // namespace

TEST(ParamTypeData, TypeAndValueOfADataKind) {
    ParameterTypeData<BlobData> type;
    EXPECT_EQ(type.getTypeCode(), 3);
    EXPECT_EQ(type.getStepCount(), 1);
    EXPECT_DOUBLE_EQ(type.toPlain(0.3), 0.3);
    EXPECT_DOUBLE_EQ(type.toNormalized(0.7), 0.7);
    double normalized = 0.5;
    EXPECT_FALSE(type.fromString(u"1", normalized));
    char16 buffer[4] = {};
    EXPECT_FALSE(type.toString(0.5, buffer, 4));
    std::unique_ptr<ParameterType> copy(type.clone());
    EXPECT_TRUE(dynamic_cast<ParameterTypeData<BlobData>*>(copy.get()));

    Ref<Korvane::UValue> value(type.createValue());
    ASSERT_TRUE(value);
    Ref<UDataValueBase> data(UDataValueBase::fromUnknown(value.get()));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getDataSize(), 4); // an empty data object is created on first need
}

TEST(ParamTypeData, SetDataComparesFirstAndKeepsDataThatTheClassRefuses) {
    Ref<Counting<UDataValue<BlobData>>> value(new Counting<UDataValue<BlobData>>);
    EXPECT_TRUE(value->equalsData(nullptr, 0)); // no data object yet
    EXPECT_EQ(value->getDataObject(), nullptr);
    EXPECT_TRUE(value->setData(kBlob.data(), static_cast<int32>(kBlob.size())));
    EXPECT_EQ(value->changes, 1);
    EXPECT_EQ(dataOf(*value), kBlob);
    // The same bytes again: no change.
    EXPECT_TRUE(value->setData(kBlob.data(), static_cast<int32>(kBlob.size())));
    EXPECT_EQ(value->changes, 1);
    // Corrupt and truncated data are refused, the data stay.
    const uint8 corrupt[] = {9, 0, 0, 0, 1};
    EXPECT_FALSE(value->setData(corrupt, sizeof(corrupt)));
    EXPECT_FALSE(value->setData(corrupt, 2));
    EXPECT_EQ(dataOf(*value), kBlob);
    EXPECT_EQ(value->changes, 1);
    EXPECT_TRUE(value->equalsData(kBlob.data(), static_cast<int32>(kBlob.size())));
    EXPECT_FALSE(value->equalsData(kBlob.data(), 6));
}

TEST(ParamTypeData, EqualsAndCopies) {
    Ref<UDataValue<BlobData>> a(new UDataValue<BlobData>);
    Ref<UDataValue<BlobData>> b(new UDataValue<BlobData>);
    EXPECT_TRUE(a->equals(b.get())); // two fresh values
    ASSERT_TRUE(a->setData(kBlob.data(), static_cast<int32>(kBlob.size())));
    EXPECT_FALSE(a->equals(b.get()));
    // Copy through size, bytes and setData.
    std::vector<uint8> bytes = dataOf(*a);
    ASSERT_TRUE(b->setData(bytes.data(), static_cast<int32>(bytes.size())));
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_TRUE(b->equals(a.get()));
    Ref<UDataValueBase> fresh(a->newInstance());
    EXPECT_TRUE(dynamic_cast<UDataValue<BlobData>*>(fresh.get()));
    EXPECT_EQ(fresh->getDataSize(), 4);
}

TEST(ParamTypeData, StreamsAloneInAStreamOfItsOwn) {
    Ref<UDataValue<BlobData>> a(new UDataValue<BlobData>);
    ASSERT_TRUE(a->setData(kBlob.data(), static_cast<int32>(kBlob.size())));
    FMemoryStream stream;
    ASSERT_TRUE(a->writeToStream(static_cast<IBStream*>(&stream)));
    ASSERT_EQ(stream.getSize(), static_cast<int64>(kBlob.size()));
    EXPECT_EQ(std::memcmp(stream.getData(), kBlob.data(), kBlob.size()), 0); // byte-exact

    Ref<UDataValue<BlobData>> b(new UDataValue<BlobData>);
    ASSERT_TRUE(b->readFromStream(static_cast<IBStream*>(&stream))); // from the start, whatever the position
    EXPECT_TRUE(b->equals(a.get()));

    // Truncated stored data: refused, data unchanged.
    uint8 truncated[] = {3, 0, 0, 0, 0xAA};
    FMemoryStream shortStream(truncated, sizeof(truncated));
    EXPECT_FALSE(b->readFromStream(static_cast<IBStream*>(&shortStream)));
    EXPECT_EQ(dataOf(*b), kBlob);

    BrokenStream broken;
    EXPECT_FALSE(a->writeToStream(&broken));
    broken.failSeek = true;
    EXPECT_FALSE(b->readFromStream(&broken));
    broken.failSeek = false;
    broken.failRead = true;
    EXPECT_FALSE(b->readFromStream(&broken));
    EXPECT_FALSE(b->readFromStream(nullptr));
    EXPECT_EQ(dataOf(*b), kBlob);
}

TEST(ParamTypeData, TextDataValues) {
    Ref<Counting<UStringDataValue>> value(new Counting<UStringDataValue>(u"abc"));
    EXPECT_EQ(value->getDataSize(), 8);
    std::vector<uint8> bytes = dataOf(*value);
    const uint8 expected[] = {'a', 0, 'b', 0, 'c', 0, 0, 0};
    ASSERT_EQ(bytes.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof(expected)), 0);
    EXPECT_TRUE(value->setData(expected, sizeof(expected)));
    EXPECT_EQ(value->changes, 0);
    // Any bytes are accepted: an odd size ignores the last byte, a missing zero is supplied.
    const uint8 odd[] = {'x', 0, 'y', 0, 'z'};
    EXPECT_TRUE(value->setData(odd, sizeof(odd)));
    EXPECT_EQ(value->changes, 1);
    EXPECT_TRUE(value->getString().equalsWide(u"xy"));

    // An empty stream makes the text empty.
    FMemoryStream empty;
    EXPECT_TRUE(value->readFromStream(static_cast<IBStream*>(&empty)));
    EXPECT_EQ(value->getString().length(), 0u);
    EXPECT_EQ(value->getDataSize(), 2);

    Ref<UTF8StringDataValue> utf8(new UTF8StringDataValue(u"abc"));
    EXPECT_EQ(utf8->getDataSize(), 4);
    std::vector<uint8> utf8Bytes = dataOf(*utf8);
    EXPECT_EQ(utf8Bytes, (std::vector<uint8>{'a', 'b', 'c', 0}));
    const uint8 accented[] = {0xC3, 0xA9, 't', 0xC3, 0xA9}; // "été" without its zero
    EXPECT_TRUE(utf8->setData(accented, sizeof(accented)));
    EXPECT_TRUE(utf8->getString().equalsWide(u"\u00E9t\u00E9"));
    EXPECT_EQ(utf8->getDataSize(), 6);
    Ref<UDataValueBase> fresh(utf8->newInstance());
    EXPECT_TRUE(dynamic_cast<UTF8StringDataValue*>(fresh.get()));
    EXPECT_EQ(fresh->getDataSize(), 1);
}

TEST(ParamTypeData, InterfaceIdentifiers) {
    Ref<UTF8StringDataValue> utf8(new UTF8StringDataValue);
    Ref<UStringDataValue> wide(new UStringDataValue);
    void* obj = nullptr;
    EXPECT_EQ(utf8->queryInterface(kUTF8StringDataValueIID.toTUID(), &obj), Korvane::kResultOk);
    static_cast<UDataValueBase*>(obj)->release();
    EXPECT_EQ(utf8->queryInterface(kStringDataValueIID.toTUID(), &obj), Korvane::kResultOk);
    static_cast<UDataValueBase*>(obj)->release();
    EXPECT_NE(wide->queryInterface(kUTF8StringDataValueIID.toTUID(), &obj), Korvane::kResultOk);
    Ref<UDataValueBase> data(UDataValueBase::fromUnknown(static_cast<Korvane::UValue*>(wide.get())));
    EXPECT_EQ(data.get(), static_cast<UDataValueBase*>(wide.get()));

    // The text kinds create their text data values with the initial text.
    ParameterTypeStringUTF8 type(u"init");
    Ref<Korvane::UValue> value(type.createValue());
    auto* text = dynamic_cast<UTF8StringDataValue*>(value.get());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->getString().equalsWide(u"init"));
    ParameterTypeString plain;
    Ref<Korvane::UValue> plainValue(plain.createValue());
    EXPECT_TRUE(dynamic_cast<UStringDataValue*>(plainValue.get()));
    EXPECT_FALSE(dynamic_cast<UTF8StringDataValue*>(plainValue.get()));
}

TEST(ParamTypeData, NarrowWideBytes) {
    const char16 ab[] = u"ab";
    uint8 out[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(narrowWideBytes(out, ab, 6), 6);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 'b');
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0xFF);
    EXPECT_EQ(narrowWideBytes(out, ab, 5), 6);
    EXPECT_EQ(narrowWideBytes(out, ab, 0), 0);
}
