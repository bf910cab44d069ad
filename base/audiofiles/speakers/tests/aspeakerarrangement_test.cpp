// Speaker arrangements: named types, recognition, wave channel masks, stored forms and the surround rule.
#include "base/audiofiles/speakers/aspeakerarrangement.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using Ids = std::vector<int32>;

Ids idsOf(const ASpeakerArrangement& arrangement) {
    Ids ids;
    for (int32 i = 0; i < arrangement.speakerCount(); ++i)
        ids.push_back(arrangement.speakerIdAt(i));
    return ids;
}

ASpeakerArrangement fromIds(const Ids& ids) {
    ASpeakerArrangement arrangement;
    for (int32 id : ids)
        arrangement.appendSpeaker(id);
    return arrangement;
}

std::u16string text(const char16* value) {
    return value ? std::u16string(value) : std::u16string(u"<none>");
}

// Counts the change notifications.
class CountingArrangement : public ASpeakerArrangement {
public:
    void changed(int32 message) override {
        if (message == kSpeakersChanged) ++notifications;
        ASpeakerArrangement::changed(message);
    }
    int32 notifications = 0;
};

// The application's switches as the surround rule sees them, restored after each test.
struct Application {
    static inline bool surround = false;
    static inline bool sixChannelMax = false;
    static inline std::vector<std::string> warnedKeys;
    static inline std::u16string lastMessage;

    static bool isFeatureOff(const char8* name) {
        if (std::string(name) == "SURROUND") return !surround;
        if (std::string(name) == "SURROUND_6CH_MAX") return !sixChannelMax;
        return true;
    }
    static void warnOnce(const char8* key, const char16* message) {
        warnedKeys.push_back(key);
        lastMessage = message;
    }
    static void install(bool surroundOn, bool sixChannelMaxOn) {
        surround = surroundOn;
        sixChannelMax = sixChannelMaxOn;
        warnedKeys.clear();
        lastMessage.clear();
        ASpeakerArrangement::setApplicationHooks(&isFeatureOff, &warnOnce);
    }
};

class AfSpeakerArrangement : public ::testing::Test {
protected:
    // Surround on, no 6-channel limit: stored forms come back unchanged.
    void SetUp() override { Application::install(true, false); }
    void TearDown() override { ASpeakerArrangement::setApplicationHooks(nullptr, nullptr); }
};

TEST_F(AfSpeakerArrangement, EveryTypeIsRecognisedAsItself) {
    for (int32 type = 0; type < ASpeakerArrangement::kTypeCount; ++type) {
        SCOPED_TRACE(type);
        ASpeakerArrangement arrangement(type);
        int32 count = 0;
        const int32* speakers = ASpeakerArrangement::typeSpeakers(type, count);
        if (type == ASpeakerArrangement::kFreeType) {
            EXPECT_EQ(arrangement.speakerCount(), 0);
            EXPECT_EQ(ASpeakerArrangement::typeName(type), nullptr);
            continue;
        }
        EXPECT_EQ(idsOf(arrangement), Ids(speakers, speakers + count));
        EXPECT_EQ(arrangement.arrangementType(), type);
        EXPECT_EQ(text(arrangement.arrangementName()), text(ASpeakerArrangement::typeName(type)));
        // The display list names as many speakers as the type has.
        std::string listed = ASpeakerArrangement::typeSpeakerList(type);
        EXPECT_EQ(std::count(listed.begin(), listed.end(), ' ') + 1, count);
    }
}

TEST_F(AfSpeakerArrangement, NamedTypesInTheirOrder) {
    struct Case {
        int32 type;
        const char16* name;
        Ids ids;
        const char8* listed;
    };
    const Case cases[] = {
        {0, u"Mono", {0}, "M"},
        {1, u"Stereo", {1, 2}, "L R"},
        {6, u"LRC", {1, 3, 2}, "L R C"},
        {9, u"LRS+Lfe", {1, 2, 9, 4}, "L R Lfe S"},
        {15, u"5.1", {1, 2, 5, 6, 3, 4}, "L R C Lfe Ls Rs"},
        {22, u"7.1 Cine", {1, 2, 7, 8, 5, 6, 3, 4}, "L R C Lfe Ls Rs Lc Rc"},
        {28, u"10.2", {1, 2, 5, 6, 3, 4, 13, 14, 15, 16, 18, 19}, "L R C Lfe Ls Rs Tfl Tfc Tfr Trl Trr Lfe2"},
        {36, u"13.1 Auro", {1, 2, 3, 4, 5, 6, 9, 12, 13, 14, 15, 16, 17, 18}, nullptr},
        {38, u"12.2", {1, 2, 5, 6, 7, 8, 3, 4, 13, 14, 15, 16, 18, 19}, nullptr},
        {40, u"BFormat", {20, 21, 22, 23}, "W X Y Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASpeakerArrangement arrangement(c.type);
        EXPECT_EQ(idsOf(arrangement), c.ids);
        EXPECT_EQ(text(arrangement.arrangementName()), std::u16string(c.name));
        if (c.listed) {
            EXPECT_STREQ(ASpeakerArrangement::typeSpeakerList(c.type), c.listed);
        }
    }
}

TEST_F(AfSpeakerArrangement, TypesOutsideTheTableLeaveItEmpty) {
    for (int32 type : {-1, 37, 41, 1000, INT32_MIN}) {
        ASpeakerArrangement arrangement(ASpeakerArrangement::k51);
        arrangement.setArrangementType(type);
        EXPECT_EQ(arrangement.speakerCount(), 0) << type;
        EXPECT_EQ(arrangement.arrangementType(), -1);
        EXPECT_EQ(arrangement.arrangementName(), nullptr);
        EXPECT_EQ(ASpeakerArrangement::typeSpeakerList(type), nullptr);
    }
}

TEST_F(AfSpeakerArrangement, RecognisesSpeakerListsByContent) {
    struct Case {
        Ids ids;
        int32 type;
    };
    const Case cases[] = {
        {{}, -1},
        {{7}, 0},      // any single speaker is mono
        {{2, 1}, 1},   // order does not matter
        {{-1, -2}, 1}, // unnamed channels match the speakers of their number
        {{3, 4}, 5},
        {{3, 9}, -1},    // two speakers without L, Ls, Lc, Lss or Lfe
        {{1, 2, 4}, -1}, // three with L but neither C nor Cs
        {{2, 3, 9}, -1}, // three without L
        {{20, 21, 22, 23}, 40},
        {{1, 2, 5, 6, 4}, 13},
        {{1, 2, 5, 6, 9}, -1},          // five without Lfe and C
        {{1, 2, 5, 6, 13, 15, 16}, -1}, // seven with Tfl
        {{1, 2, 5, 6, 13, 15, 16, 18}, 39},
        {{1, 2, 5, 6, 3, 13, 15, 16}, -1},    // eight with C and Tfl
        {{1, 2, 3, 5, 6, 13, 15, 16, 4}, -1}, // nine with Lfe and Tfl
        {{1, 2, 3, 4, 5, 6, 9, 12, 13, 14, 15, 16, 17, 18}, 36},
        {{1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 18, 19}, 38},
        {Ids(15, 1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ids));
        EXPECT_EQ(fromIds(c.ids).arrangementType(), c.type);
    }
}

TEST_F(AfSpeakerArrangement, GenericChannelsLineUpWithTheNamedTypes) {
    ASpeakerArrangement arrangement;
    arrangement.setGenericChannels(5);
    EXPECT_EQ(idsOf(arrangement), (Ids{-1, -2, -3, -5, -6}));
    EXPECT_EQ(arrangement.arrangementType(), ASpeakerArrangement::k50);
    arrangement.setGenericChannels(6);
    EXPECT_EQ(idsOf(arrangement), (Ids{-1, -2, -3, -4, -5, -6}));
    EXPECT_EQ(arrangement.arrangementType(), ASpeakerArrangement::k51);
    EXPECT_EQ(arrangement.channelMask(), 0x3Fu);
    arrangement.setGenericChannels(2);
    EXPECT_EQ(arrangement.arrangementType(), ASpeakerArrangement::kStereo);
    EXPECT_EQ(arrangement.channelMask(), 0x3u);
    arrangement.setGenericChannels(0);
    EXPECT_EQ(arrangement.speakerCount(), 0);
    arrangement.setGenericChannels(-3);
    EXPECT_EQ(arrangement.speakerCount(), 0);
}

TEST_F(AfSpeakerArrangement, ChannelMasksBothWays) {
    struct Case {
        uint32 mask;
        Ids ids;
        int32 type;
        uint32 maskBack;
    };
    const Case cases[] = {
        {0x1, {0}, 0, 0x1},
        {0x2, {0}, 0, 0x1},
        {0x80000, {0}, 0, 0x1},
        {0x3, {1, 2}, 1, 0x3},
        {0x4, {3}, 0, 0x4},
        {0x7, {1, 2, 3}, 6, 0x7},
        {0x33, {1, 2, 5, 6}, 11, 0x33},
        {0x37, {1, 2, 3, 5, 6}, 14, 0x37},
        {0x3F, {1, 2, 3, 4, 5, 6}, 15, 0x3F},
        {0x1F, {1, 2, 3, 4, 5}, 12, 271}, // L R C Lfe Ls is written as L R C Lfe Cs
        {0x2F, {1, 2, 3, 4, 6}, 12, 271}, // L R C Lfe Rs likewise
        {0x10F, {1, 2, 3, 4, 9}, 12, 271},
        {0xFF, {1, 2, 3, 4, 5, 6, 7, 8}, 22, 0xFF},
        {0x63F, {1, 2, 3, 4, 5, 6, 10, 11}, 23, 0x63F},
        {0x3F03F, {1, 2, 3, 4, 5, 6, 13, 14, 15, 16, 17, 18}, 34, 0x3F03F},
        {0x80003, {1, 2}, 1, 0x3}, // mono is left for the duplicate test
        {0xFFF00000, {}, -1, 0},   // bits without a speaker
        {0, {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ASpeakerArrangement arrangement;
        arrangement.setChannelMask(c.mask);
        EXPECT_EQ(idsOf(arrangement), c.ids);
        EXPECT_EQ(arrangement.arrangementType(), c.type);
        EXPECT_EQ(arrangement.channelMask(), c.maskBack);
    }
}

TEST_F(AfSpeakerArrangement, MaskOfSpeakerLists) {
    EXPECT_EQ(fromIds({0}).channelMask(), 1u);
    EXPECT_EQ(fromIds({0, 2}).channelMask(), 3u);         // mono counts as left
    EXPECT_EQ(fromIds({1, 2, 20, 24}).channelMask(), 3u); // speakers without a bit add nothing
    EXPECT_EQ(fromIds({1, Speaker::kUndefined}).channelMask(), 1u);
    EXPECT_EQ(fromIds({-19, -30, INT32_MIN}).channelMask(), 0x40000u);
    EXPECT_EQ(ASpeakerArrangement(ASpeakerArrangement::k102).channelMask(), 0x6F03Fu);
}

TEST_F(AfSpeakerArrangement, DiffersFromIgnoresOrderAndMatchesNormalisedIds) {
    EXPECT_FALSE(fromIds({1, 2, 3}).differsFrom(fromIds({3, 1, 2})));
    EXPECT_FALSE(fromIds({0, 2}).differsFrom(fromIds({1, -2})));
    EXPECT_TRUE(fromIds({1, 2}).differsFrom(fromIds({1, 2, 3})));
    EXPECT_TRUE(fromIds({1, 2}).differsFrom(fromIds({1, 3})));
    EXPECT_FALSE(fromIds({}).differsFrom(fromIds({})));
}

TEST_F(AfSpeakerArrangement, ListEditsNotifyEachTime) {
    CountingArrangement arrangement;
    arrangement.addSpeaker(1);
    arrangement.addSpeaker(0); // same normalised id as left: not added, but notified
    arrangement.appendSpeaker(0);
    EXPECT_EQ(idsOf(arrangement), (Ids{1, 0}));
    EXPECT_EQ(arrangement.notifications, 3);
    EXPECT_EQ(arrangement.indexOfSpeaker(-1), 0);
    EXPECT_EQ(arrangement.indexOfSpeaker(3), -1);
    EXPECT_EQ(arrangement.speakerAt(2), nullptr);
    EXPECT_EQ(arrangement.speakerIdAt(-1), Speaker::kUndefined);

    arrangement.notifications = 0;
    arrangement.setChannelMask(0x3); // remove all, two speakers, the end
    EXPECT_EQ(arrangement.notifications, 4);
    arrangement.notifications = 0;
    arrangement.setArrangementType(ASpeakerArrangement::k51); // remove all, six speakers
    EXPECT_EQ(arrangement.notifications, 7);
    arrangement.notifications = 0;
    arrangement.setGenericChannels(3);
    EXPECT_EQ(arrangement.notifications, 2);

    CmIterator* iterator = arrangement.newSpeakerIterator();
    Ids walked;
    while (CmObject* speaker = iterator->next())
        walked.push_back(static_cast<ASpeakerProperty*>(speaker)->getSpeakerId());
    delete iterator;
    EXPECT_EQ(walked, (Ids{-1, -2, -3}));
}

TEST_F(AfSpeakerArrangement, CopiesAreDeep) {
    ASpeakerArrangement original(ASpeakerArrangement::k71Music);
    CmObject* cloned = original.clone();
    ASSERT_NE(cloned, nullptr);
    auto* copy = static_cast<ASpeakerArrangement*>(cloned);
    EXPECT_STREQ(copy->className(), "ASpeakerArrangement");
    EXPECT_EQ(idsOf(*copy), idsOf(original));
    EXPECT_NE(copy->speakerAt(0), original.speakerAt(0));
    copy->speakerAt(0)->setSpeakerId(Speaker::kCenter);
    EXPECT_EQ(original.speakerIdAt(0), Speaker::kLeft);
    copy->release();

    ASpeakerArrangement assigned(ASpeakerArrangement::kMono);
    assigned = original;
    EXPECT_EQ(idsOf(assigned), idsOf(original));
    EXPECT_NE(assigned.speakerAt(0), original.speakerAt(0));
}

// The stored record of an arrangement: its data part alone, through an archive on a memory stream.
std::string storedBytes(ASpeakerArrangement& arrangement) {
    FMemoryStream stream;
    BinaryObjectArchive archive(&stream, true);
    EXPECT_TRUE(arrangement.write(archive));
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

bool readBytes(ASpeakerArrangement& arrangement, const std::string& bytes) {
    std::string copy = bytes;
    FMemoryStream stream(copy.data(), int64(copy.size()));
    BinaryObjectArchive archive(&stream, false);
    return arrangement.read(archive);
}

std::string le32(std::initializer_list<int32> values) {
    std::string bytes;
    for (int32 v : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(char((uint32(v) >> shift) & 0xFF));
    return bytes;
}

TEST_F(AfSpeakerArrangement, StoredFormIsCountThenIds) {
    ASpeakerArrangement arrangement(ASpeakerArrangement::k51);
    EXPECT_EQ(storedBytes(arrangement), le32({6, 1, 2, 5, 6, 3, 4}));
    ASpeakerArrangement odd = fromIds({-1, Speaker::kUndefined});
    EXPECT_EQ(storedBytes(odd), le32({2, -1, Speaker::kUndefined}));
    ASpeakerArrangement empty;
    EXPECT_EQ(storedBytes(empty), le32({0}));

    ASpeakerArrangement back(ASpeakerArrangement::kMono);
    EXPECT_TRUE(readBytes(back, le32({6, 1, 2, 5, 6, 3, 4})));
    EXPECT_EQ(idsOf(back), idsOf(arrangement));
    EXPECT_TRUE(readBytes(back, le32({2, -1, Speaker::kUndefined})));
    EXPECT_EQ(idsOf(back), (Ids{-1, Speaker::kUndefined}));
}

TEST_F(AfSpeakerArrangement, CorruptStoredFormsAreRefused) {
    struct Case {
        std::string bytes;
        Ids kept;
    };
    const Case cases[] = {
        {"", {}},
        {"\x02\x00", {}},
        {le32({3, 1, 2}), {1, 2}},                // one speaker missing
        {le32({2, 1}) + "\x02\x00", {1}},         // a cut id
        {le32({0x7FFFFFFF, 1, 2, 3}), {1, 2, 3}}, // a count far beyond the data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        ASpeakerArrangement arrangement(ASpeakerArrangement::k51);
        EXPECT_FALSE(readBytes(arrangement, c.bytes));
        EXPECT_EQ(idsOf(arrangement), c.kept);
    }
    ASpeakerArrangement negative(ASpeakerArrangement::k51);
    EXPECT_TRUE(readBytes(negative, le32({-5, 1})));
    EXPECT_EQ(negative.speakerCount(), 0);
}

TEST_F(AfSpeakerArrangement, ArchiveMakesArrangementsByClassName) {
    ASpeakerArrangement arrangement(ASpeakerArrangement::k70Cine);
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(&arrangement));
    }
    stream.seek(0, 0);
    BinaryObjectArchive archive(&stream, false);
    CmObject* read = archive.readObject("ASpeakerArrangement");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(idsOf(*static_cast<ASpeakerArrangement*>(read)), idsOf(arrangement));
    read->release();

    FObject* made = ClassFactory::instance()->createInstanceByName("ASpeakerArrangement");
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->isTypeOf("ASpeakerArrangement", false));
    EXPECT_EQ(static_cast<ASpeakerArrangement*>(made)->speakerCount(), 0);
    made->release();
}

TEST_F(AfSpeakerArrangement, AttributeFormIsTheIntegerListType) {
    ASpeakerArrangement arrangement(ASpeakerArrangement::kLRC);
    FAttributes attributes;
    EXPECT_TRUE(arrangement.storeAttributes(attributes));
    EXPECT_EQ(attributes.getQueueCount("Type"), 3);
    Ids stored;
    int32 id = 0;
    while (attributes.unqueueInt32("Type", id))
        stored.push_back(id);
    EXPECT_EQ(stored, (Ids{1, 3, 2}));

    ASpeakerArrangement back(ASpeakerArrangement::k51);
    EXPECT_TRUE(back.restoreAttributes(attributes));
    EXPECT_EQ(idsOf(back), (Ids{1, 3, 2}));

    FAttributes none;
    EXPECT_TRUE(back.restoreAttributes(none));
    EXPECT_EQ(back.speakerCount(), 0);
}

TEST_F(AfSpeakerArrangement, SurroundRuleOnStoredArrangements) {
    struct Case {
        bool surround;
        bool sixChannelMax;
        Ids stored;
        Ids expected;
        bool warned;
    };
    const Ids cine71 = {1, 2, 7, 8, 5, 6, 3, 4};
    const Ids cine80 = {1, 2, 7, 8, 5, 6, 3, 9};
    const Ids cube = {1, 2, 5, 6, 13, 15, 16, 18};
    const Ids surround51 = {1, 2, 5, 6, 3, 4};
    const Case cases[] = {
        {true, true, cine71, surround51, false},
        {true, true, cine80, {1, 2, 5, 6, 3, 9}, false},
        {true, true, cube, {1, 2, 10, 11, 5, 6}, false},
        {true, true, surround51, surround51, false}, // six are allowed
        {true, false, cine71, cine71, false},
        {false, false, cine71, {1, 2}, true},
        {false, true, {1, 3, 2}, {1, 2}, true},
        {false, false, {5, 6}, {5, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored) + (c.surround ? " surround" : " no surround"));
        for (int form = 0; form < 2; ++form) {
            Application::install(c.surround, c.sixChannelMax);
            ASpeakerArrangement source = fromIds(c.stored);
            ASpeakerArrangement arrangement;
            if (form == 0) {
                EXPECT_TRUE(readBytes(arrangement, storedBytes(source)));
            } else {
                FAttributes attributes;
                source.storeAttributes(attributes);
                arrangement.restoreAttributes(attributes);
            }
            EXPECT_EQ(idsOf(arrangement), c.expected);
            EXPECT_EQ(Application::warnedKeys,
                      c.warned ? std::vector<std::string>{"SURROUND"} : std::vector<std::string>{});
            if (c.warned) {
                EXPECT_EQ(Application::lastMessage,
                          u"This project file contains surround channels which are not supported by this program "
                          u"version. All surround channels are switched to 'stereo'.");
            }
        }
    }
}

TEST_F(AfSpeakerArrangement, WithoutApplicationSurroundIsOff) {
    ASpeakerArrangement::setApplicationHooks(nullptr, nullptr);
    ASpeakerArrangement source(ASpeakerArrangement::k51);
    ASpeakerArrangement arrangement;
    EXPECT_TRUE(readBytes(arrangement, storedBytes(source)));
    EXPECT_EQ(arrangement.arrangementType(), ASpeakerArrangement::kStereo);
    // Building an arrangement is not reading one: the rule does not apply.
    EXPECT_EQ(ASpeakerArrangement(ASpeakerArrangement::k51).speakerCount(), 6);
}

} // namespace
} // namespace Korvane
