// The speaker table and the speaker object: lookups, comparison and stored form.
#include "base/audiofiles/speakers/aspeakerproperty.h"

#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

TEST(AfSpeakerProperty, TableRowsAndLookups) {
    EXPECT_EQ(Speaker::tableRow(0)->id, Speaker::kLeft);
    EXPECT_EQ(Speaker::tableRow(2)->id, Speaker::kMono);
    EXPECT_EQ(Speaker::tableRow(28)->id, Speaker::kUndefined);
    EXPECT_EQ(Speaker::tableRow(29), nullptr);
    EXPECT_EQ(Speaker::tableRow(-1), nullptr);

    const SpeakerTableEntry* side = Speaker::findEntry(Speaker::kSideLeft);
    ASSERT_NE(side, nullptr);
    EXPECT_STREQ(side->shortName, "Lss");
    EXPECT_STREQ(side->alternativeShortName, "Sl");
    EXPECT_EQ(side->maskBit, 0x200u);
    EXPECT_EQ(Speaker::findEntry(Speaker::kMono)->maskBit, 0x80000u);
    EXPECT_STREQ(Speaker::findEntry(Speaker::kLeftOfCenterSurround)->key, "left of cs");
    EXPECT_EQ(Speaker::findEntry(Speaker::kW)->maskBit, 0u);
    EXPECT_EQ(Speaker::findEntry(-1), nullptr);
    EXPECT_EQ(Speaker::findEntry(28), nullptr);

    // Every bit of the wave mask belongs to one speaker at most.
    uint32 seen = 0;
    for (int32 row = 0; row < Speaker::kTableSize; ++row) {
        uint32 bit = Speaker::tableRow(row)->maskBit;
        EXPECT_EQ(seen & bit, 0u) << row;
        seen |= bit;
    }
    EXPECT_EQ(seen, 0xFFFFFu);
}

TEST(AfSpeakerProperty, DisplayNamesAfterStartUp) {
    EXPECT_TRUE(Speaker::translateSpeakerNames());
    EXPECT_EQ(std::u16string(Speaker::displayName(Speaker::kLeftSurround)), u"Left Surround");
    EXPECT_EQ(std::u16string(Speaker::displayName(Speaker::kUndefined)), u"Undefined");
    EXPECT_EQ(std::u16string(Speaker::displayName(Speaker::kMono)), u"Mono");
    EXPECT_EQ(Speaker::displayName(-3), nullptr);
}

TEST(AfSpeakerProperty, NormalisedIdsMatchMonoAndUnnamedChannels) {
    EXPECT_EQ(Speaker::normalize(0), 1);
    EXPECT_EQ(Speaker::normalize(-3), 3);
    EXPECT_EQ(Speaker::normalize(Speaker::kUndefined), Speaker::kUndefined);
    EXPECT_EQ(Speaker::normalize(INT32_MIN), INT32_MIN);

    ASpeakerProperty mono(Speaker::kMono), left(Speaker::kLeft), right(Speaker::kRight);
    ASpeakerProperty center(Speaker::kCenter), third(-3), undefined(ASpeakerProperty::undefinedSpeaker);
    EXPECT_TRUE(mono.equals(&left));
    EXPECT_TRUE(third.equals(&center));
    EXPECT_FALSE(left.equals(&right));
    EXPECT_FALSE(left.equals(nullptr));

    EXPECT_EQ(undefined.compare(&left), -1);
    EXPECT_EQ(left.compare(&undefined), 1);
    EXPECT_EQ(undefined.compare(&undefined), 0);
    EXPECT_EQ(left.compare(&right), -1);
    EXPECT_EQ(right.compare(&left), 1);
    EXPECT_EQ(mono.compare(&left), 0);
    EXPECT_EQ(center.compare(&third), 0);

    // Anything that is not a speaker: unequal, unordered.
    ASpeakerProperty* other = new ASpeakerProperty(1);
    CmObject plain;
    EXPECT_FALSE(other->equals(&plain));
    EXPECT_EQ(other->compare(&plain), 0);
    other->release();
}

TEST(AfSpeakerProperty, StoredAsOneInteger) {
    ASpeakerProperty speaker(-7);
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        EXPECT_TRUE(speaker.write(archive));
    }
    ASSERT_EQ(stream.getSize(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.getData()), 4), std::string("\xF9\xFF\xFF\xFF", 4));

    stream.seek(0, 0);
    ASpeakerProperty back;
    {
        BinaryObjectArchive archive(&stream, false);
        EXPECT_TRUE(back.read(archive));
    }
    EXPECT_EQ(back.getSpeakerId(), -7);

    uint8 cut[3] = {1, 0, 0};
    FMemoryStream shortStream(cut, 3);
    BinaryObjectArchive archive(&shortStream, false);
    ASpeakerProperty untouched(5);
    EXPECT_FALSE(untouched.read(archive));
    EXPECT_EQ(untouched.getSpeakerId(), 5);
}

TEST(AfSpeakerProperty, ClassRecordAndClone) {
    FObject* made = ClassFactory::instance()->createInstanceByName("ASpeakerProperty");
    ASSERT_NE(made, nullptr);
    auto* speaker = static_cast<ASpeakerProperty*>(made);
    EXPECT_EQ(speaker->getSpeakerId(), 0);
    speaker->setSpeakerId(Speaker::kTopMiddle);
    CmObject* copy = speaker->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<ASpeakerProperty*>(copy)->getSpeakerId(), Speaker::kTopMiddle);
    EXPECT_EQ(copy->getMetaClass(), &ASpeakerProperty::metaClassRecord);
    copy->release();
    made->release();
}

} // namespace
} // namespace Korvane
