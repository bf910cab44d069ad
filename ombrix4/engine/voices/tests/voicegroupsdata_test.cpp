#include "ombrix4/engine/voices/voicegroupsdata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Ombrix::VoiceTest {
namespace {

std::vector<uint8> bytesOf(UDataValueBase& data) {
    std::vector<uint8> bytes(static_cast<size_t>(data.getDataSize()));
    EXPECT_TRUE(data.getData(bytes.data()));
    return bytes;
}

// A table of n entries (polyphony, exclusive, mode) in either byte order.
std::vector<uint8> table(const std::vector<VoiceGroupEntry>& entries, bool bigEndian) {
    std::vector<uint8> out = {static_cast<uint8>(bigEndian ? 1 : 0), 1};
    auto put = [&](int32 v) {
        const auto u = static_cast<uint32>(v);
        for (int32 i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8>(bigEndian ? u >> (24 - 8 * i) : u >> (8 * i)));
    };
    put(static_cast<int32>(entries.size()));
    for (const VoiceGroupEntry& e : entries) {
        put(e.polyphony);
        put(e.exclusive);
        put(e.voiceMode);
    }
    return out;
}

TEST(VoiceGroupsData, ANewValueWritesItsDefaultTable) {
    auto* value = new VoiceGroupsDataValue;
    const std::vector<uint8> bytes = bytesOf(*value);
    ASSERT_EQ(bytes.size(), 1542u);
    EXPECT_EQ(bytes, table(std::vector<VoiceGroupEntry>(128, initVoiceGroupEntry()), false));
    auto* empty = new VoiceGroupsData;
    EXPECT_EQ(empty->getDataSize(), 6);
    empty->release();
    value->release();
}

TEST(VoiceGroupsData, BothByteOrdersReadTheSameEntries) {
    const std::vector<VoiceGroupEntry> entries = {{0, 4, 3, 2}, {0, 16, -1, 5}};
    for (bool big : {false, true}) {
        auto* data = new VoiceGroupsData;
        const std::vector<uint8> in = table(entries, big);
        ASSERT_TRUE(data->setData(in.data(), static_cast<int32>(in.size()))) << big;
        ASSERT_EQ(data->getEntries().size(), 2u);
        EXPECT_EQ(data->getEntries()[0].polyphony, 4);
        EXPECT_EQ(data->getEntries()[0].exclusive, 3);
        EXPECT_EQ(data->getEntries()[1].voiceMode, 5);
        EXPECT_EQ(bytesOf(*data), table(entries, false)); // written back little-endian
        data->release();
    }
}

TEST(VoiceGroupsData, ReadingResizesAndKeepsRunTimeCounts) {
    auto* value = new VoiceGroupsDataValue;
    value->getEntries()[0].count = 7;
    const std::vector<uint8> two = table({{0, 2, 1, 1}, {0, 3, 1, 1}}, false);
    ASSERT_TRUE(value->setData(two.data(), static_cast<int32>(two.size())));
    EXPECT_EQ(value->getEntries().size(), 2u);
    EXPECT_EQ(value->getEntries()[0].count, 7);
    auto* empty = new VoiceGroupsData;
    const std::vector<uint8> many = table(std::vector<VoiceGroupEntry>(130, {0, 9, 2, 3}), false);
    ASSERT_TRUE(empty->setData(many.data(), static_cast<int32>(many.size())));
    EXPECT_EQ(empty->getEntries().size(), 130u);
    EXPECT_EQ(empty->getEntries()[129].polyphony, 9);
    const std::vector<uint8> none = table({}, false);
    ASSERT_TRUE(empty->setData(none.data(), 6));
    EXPECT_TRUE(empty->getEntries().empty());
    empty->release();
    value->release();
}

TEST(VoiceGroupsData, MalformedBytesAreRefusedAndChangeNothing) {
    std::vector<uint8> good = table({{0, 2, 1, 1}}, false);
    std::vector<uint8> longer = good;
    longer.push_back(0);
    std::vector<uint8> badVersion = good;
    badVersion[1] = 2;
    std::vector<uint8> hugeCount = good;
    hugeCount[2] = hugeCount[3] = hugeCount[4] = 0xFF;
    hugeCount[5] = 0x7F;
    std::vector<uint8> negativeCount = good;
    negativeCount[5] = 0xFF;
    const std::vector<uint8>* cases[] = {&longer, &badVersion, &hugeCount, &negativeCount};
    for (const std::vector<uint8>* c : cases) {
        auto* value = new VoiceGroupsDataValue;
        EXPECT_FALSE(value->setData(c->data(), static_cast<int32>(c->size())));
        EXPECT_EQ(value->getEntries().size(), 128u);
        value->release();
    }
    auto* value = new VoiceGroupsDataValue;
    EXPECT_FALSE(value->setData(good.data(), 5));
    EXPECT_FALSE(value->setData(nullptr, 18));
    value->release();
}

TEST(VoiceGroupsData, TheParameterTypeMakesTheTableValue) {
    Korvane::UValue* made = ParameterTypeVoiceGroupsData::get().createValue();
    auto* value = dynamic_cast<VoiceGroupsDataValue*>(made);
    ASSERT_NE(value, nullptr);
    void* asked = nullptr;
    ASSERT_EQ(value->queryInterface(kVoiceGroupsDataIID.toTUID(), &asked), Korvane::kResultOk);
    EXPECT_EQ(asked, static_cast<UDataValueBase*>(value));
    value->release();
    EXPECT_EQ(ParameterTypeVoiceGroupsData::get().getTypeCode(), ParameterType::kTypeData);
    made->release();
}

TEST(VoiceGroupsData, TheEditorValueComparesAndReadsBytes) {
    auto* outer = new UDataValue<VoiceGroupsDataValue>;
    EXPECT_TRUE(outer->equalsData(nullptr, 0));
    const std::vector<uint8> bytes = table({{0, 5, 2, 1}}, false);
    ASSERT_TRUE(outer->setData(bytes.data(), static_cast<int32>(bytes.size())));
    EXPECT_TRUE(outer->equalsData(bytes.data(), static_cast<int32>(bytes.size())));
    EXPECT_EQ(outer->getDataSize(), 18);
    outer->release();
}

} // namespace
} // namespace Ombrix::VoiceTest
