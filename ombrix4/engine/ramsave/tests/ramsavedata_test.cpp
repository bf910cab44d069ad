#include "ombrix4/engine/ramsave/ramsavedata.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Ombrix;
using Korvane::FMemoryStream;
using Korvane::IBStream;

namespace {

using Bytes = std::vector<uint8>;

RAMSaveData::Identifier identifierOf(uint8 first) {
    RAMSaveData::Identifier id{};
    for (int i = 0; i < 16; ++i)
        id[static_cast<size_t>(i)] = static_cast<uint8>(first + i);
    return id;
}

Bytes bytesOf(RAMSaveData& record) {
    Bytes bytes(static_cast<size_t>(record.getDataSize()));
    EXPECT_TRUE(record.getData(bytes.data()));
    return bytes;
}

// The records the seeds of the record reader's fuzz target hold.
struct Seed {
    const char* name;
    bool enabled;
    int count;
};
const Seed kSeeds[] = {{"empty-off", false, 0}, {"empty-on", true, 0}, {"one-on", true, 1}, {"three-off", false, 3}};

Bytes seedBytes(const Seed& seed) {
    RAMSaveData record;
    record.setEnabled(seed.enabled);
    for (int i = 0; i < seed.count; ++i)
        record.addIdentifier(identifierOf(static_cast<uint8>(0x10 * (i + 1))));
    return bytesOf(record);
}

} // namespace

TEST(RAMSaveData, AnEmptyDisabledRecordIsEightBytes) {
    RAMSaveData record;
    EXPECT_EQ(record.getDataSize(), 8);
    EXPECT_EQ(bytesOf(record), (Bytes{0, 2, 0, 0, 0, 0, 0, 0}));
}

TEST(RAMSaveData, RecordsRoundTrip) {
    RAMSaveData record;
    record.setEnabled(true);
    record.addIdentifier(identifierOf(0x00));
    record.addIdentifier(identifierOf(0x40));
    Bytes bytes = bytesOf(record);
    ASSERT_EQ(bytes.size(), 8u + 32u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0, 2, 1, 0, 2, 0, 0, 0}));
    EXPECT_EQ(bytes[8], 0x00);
    EXPECT_EQ(bytes[24], 0x40);

    RAMSaveData read;
    ASSERT_TRUE(read.setData(bytes.data(), static_cast<int32>(bytes.size())));
    EXPECT_TRUE(read.isEnabled());
    EXPECT_EQ(read.getIdentifiers(), record.getIdentifiers());
    EXPECT_EQ(bytesOf(read), bytes);
}

TEST(RAMSaveData, AMarkedByteOrderSwapsTheCount) {
    Bytes bytes{1, 2, 1, 0, 0, 0, 0, 1};
    RAMSaveData::Identifier id = identifierOf(0x20);
    bytes.insert(bytes.end(), id.begin(), id.end());
    RAMSaveData record;
    ASSERT_TRUE(record.setData(bytes.data(), static_cast<int32>(bytes.size())));
    ASSERT_EQ(record.getIdentifiers().size(), 1u);
    EXPECT_EQ(record.getIdentifiers()[0], id);
}

TEST(RAMSaveData, DamagedRecordsAreRefusedAndChangeNothing) {
    RAMSaveData before;
    before.setEnabled(false);
    before.addIdentifier(identifierOf(0x30));
    Bytes kept = bytesOf(before);

    RAMSaveData two;
    two.setEnabled(true);
    two.addIdentifier(identifierOf(1));
    two.addIdentifier(identifierOf(2));
    Bytes good = bytesOf(two);

    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"one byte short of its identifiers", Bytes(good.begin(), good.end() - 1)},
        {"another version",
         [&] {
             Bytes b = good;
             b[1] = 3;
             return b;
         }()},
        {"shorter than the header", Bytes{0, 2, 1, 0, 0, 0, 0}},
        {"empty", Bytes{}},
        {"a count beyond any block", Bytes{0, 2, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"a swapped count beyond the block", Bytes{1, 2, 1, 0, 0x10, 0, 0, 0}},
        {"a count that overflows 32 bits when multiplied", Bytes{0, 2, 1, 0, 0, 0, 0, 0x10}},
    };
    for (const Case& c : cases) {
        RAMSaveData record;
        ASSERT_TRUE(record.setData(kept.data(), static_cast<int32>(kept.size())));
        EXPECT_FALSE(record.setData(c.bytes.data(), static_cast<int32>(c.bytes.size()))) << c.what;
        EXPECT_EQ(bytesOf(record), kept) << c.what;
        EXPECT_FALSE(record.isEnabled()) << c.what;
    }
    RAMSaveData record;
    EXPECT_FALSE(record.setData(nullptr, 8));
}

TEST(RAMSaveData, ExtraBytesAfterTheIdentifiersAreIgnored) {
    Bytes bytes{0, 2, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB};
    RAMSaveData record;
    record.addIdentifier(identifierOf(3));
    ASSERT_TRUE(record.setData(bytes.data(), static_cast<int32>(bytes.size())));
    EXPECT_TRUE(record.getIdentifiers().empty());
}

TEST(RAMSaveData, StreamsWholeAndTellsTheViewsOfARead) {
    Korvane::IPtr<RAMSaveDataValue> value(new RAMSaveDataValue, false);
    value->setEnabled(true);
    value->addIdentifier(identifierOf(7));
    FMemoryStream stream;
    ASSERT_TRUE(value->writeToStream(static_cast<IBStream*>(&stream)));
    ASSERT_EQ(stream.getSize(), 24);

    Korvane::IPtr<RAMSaveDataValue> other(new RAMSaveDataValue, false);
    ASSERT_TRUE(other->readFromStream(static_cast<IBStream*>(&stream)));
    EXPECT_TRUE(other->isEnabled());
    EXPECT_EQ(other->getIdentifiers(), value->getIdentifiers());

    uint8 truncated[] = {0, 2, 1, 0, 1, 0, 0, 0, 1, 2};
    FMemoryStream shortStream(truncated, sizeof(truncated));
    EXPECT_FALSE(other->readFromStream(static_cast<IBStream*>(&shortStream)));
    EXPECT_EQ(other->getIdentifiers(), value->getIdentifiers());

    // The data-value identifier answers the record.
    UDataValueBase* data = UDataValueBase::fromUnknown(static_cast<Korvane::UValue*>(other.get()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, static_cast<UDataValueBase*>(other.get()));
    data->release();
}

TEST(RAMSaveData, TheParameterTypeMakesRecordValues) {
    ParameterTypeRAMSaveData type;
    Korvane::UValue* value = type.createValue();
    ASSERT_NE(value, nullptr);
    EXPECT_NE(dynamic_cast<RAMSaveDataValue*>(value), nullptr);
    value->release();
    ParameterType* copy = type.clone();
    EXPECT_NE(dynamic_cast<ParameterTypeRAMSaveData*>(copy), nullptr);
    delete copy;
    RAMSaveData record;
    UDataValueBase* fresh = record.newInstance();
    EXPECT_EQ(fresh->getDataSize(), 8);
    fresh->release();
}

// The seeds of the record reader's fuzz target are records this writer wrote; KR_WRITE_FUZZ_SEEDS=1
// writes them again.
TEST(RAMSaveFuzzSeeds, SeedsAreRecordsOfTheWriter) {
    const std::string folder = KR_TEST_DATA_DIR "/engine/ramsave/fuzz/corpus/ramsavedata/";
    const bool write = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Seed& seed : kSeeds) {
        Bytes bytes = seedBytes(seed);
        const std::string path = folder + seed.name + ".bin";
        if (write) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream in(path, std::ios::binary);
        Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << seed.name;
        RAMSaveData record;
        EXPECT_TRUE(record.setData(stored.data(), static_cast<int32>(stored.size()))) << seed.name;
    }
}
