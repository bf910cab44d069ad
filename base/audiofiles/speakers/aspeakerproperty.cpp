// The speaker vocabulary: the table of named speakers and the speaker object of an arrangement.
#include "base/audiofiles/speakers/aspeakerproperty.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streamer/fstreamer.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(ASpeakerProperty, CmObject)

const int32 ASpeakerProperty::undefinedSpeaker = Speaker::kUndefined;

namespace {

constexpr SpeakerTableEntry kSpeakerTable[Speaker::kTableSize] = {
    {1, "Left", "L", nullptr, "left", 0x1},
    {2, "Right", "R", nullptr, "right", 0x2},
    {0, "Mono", "M", nullptr, "mono", 0x80000},
    {3, "Center", "C", nullptr, "center", 0x4},
    {4, "Lfe", "Lfe", nullptr, "lfe", 0x8},
    {5, "Left Surround", "Ls", nullptr, "left surround", 0x10},
    {6, "Right Surround", "Rs", nullptr, "right surround", 0x20},
    {7, "Left of Center", "Lc", nullptr, "left of center", 0x40},
    {8, "Right of Center", "Rc", nullptr, "right of center", 0x80},
    {9, "Center Surround", "Cs", nullptr, "center surround", 0x100},
    {10, "Side Left", "Lss", "Sl", "side left", 0x200},
    {11, "Side Right", "Rss", "Sr", "side right", 0x400},
    {12, "Top Middle", "Tm", nullptr, "top middle", 0x800},
    {13, "Top Front Left", "Tfl", nullptr, "top front left", 0x1000},
    {14, "Top Front Center", "Tfc", nullptr, "top front center", 0x2000},
    {15, "Top Front Right", "Tfr", nullptr, "top front right", 0x4000},
    {16, "Top Rear Left", "Trl", nullptr, "top rear left", 0x8000},
    {17, "Top Rear Center", "Trc", nullptr, "top rear center", 0x10000},
    {18, "Top Rear Right", "Trr", nullptr, "top rear right", 0x20000},
    {19, "Lfe2", "Lfe2", nullptr, "lfe2", 0x40000},
    {20, "W", "W", nullptr, "b-w", 0},
    {21, "X", "X", nullptr, "b-x", 0},
    {22, "Y", "Y", nullptr, "b-y", 0},
    {23, "Z", "Z", nullptr, "b-z", 0},
    {24, "Top Side Left", "Tsl", nullptr, "top side left", 0},
    {25, "Top Side Right", "Tsr", nullptr, "top side right", 0},
    {26, "Left of Center Surround", "Lcs", nullptr, "left of cs", 0},
    {27, "Right of Center Surround", "Rcs", nullptr, "right of cs", 0},
    {Speaker::kUndefined, "Undefined", "U", nullptr, "undefined", 0},
};

// The display names in the order of the table, before translation.
constexpr const char16* kEnglishNames[Speaker::kTableSize] = {
    u"Left",
    u"Right",
    u"Mono",
    u"Center",
    u"Lfe",
    u"Left Surround",
    u"Right Surround",
    u"Left of Center",
    u"Right of Center",
    u"Center Surround",
    u"Side Left",
    u"Side Right",
    u"Top Middle",
    u"Top Front Left",
    u"Top Front Center",
    u"Top Front Right",
    u"Top Rear Left",
    u"Top Rear Center",
    u"Top Rear Right",
    u"Lfe2",
    u"W",
    u"X",
    u"Y",
    u"Z",
    u"Top Side Left",
    u"Top Side Right",
    u"Left of Center Surround",
    u"Right of Center Surround",
    u"Undefined",
};

const char16* displayNames[Speaker::kTableSize] = {};

// The translation of a display name. No translation table is loaded in this program, so each name is
// its own translation.
const char16* translated(const char16* key) {
    return key;
}

OneTimeProcedure translateSpeakerNamesAtStart(true, &Speaker::translateSpeakerNames, "ASpeakerProperty", 0);

} // namespace

namespace Speaker {

const SpeakerTableEntry* tableRow(int32 row) {
    return row >= 0 && row < kTableSize ? &kSpeakerTable[row] : nullptr;
}

const SpeakerTableEntry* findEntry(int32 id) {
    for (const SpeakerTableEntry& entry : kSpeakerTable)
        if (entry.id == id) return &entry;
    return nullptr;
}

int32 normalize(int32 id) {
    // The most negative id has no magnitude in 32 bits; it stands for the channel of that number and
    // keeps its value rather than overflow.
    if (id == INT32_MIN) return id;
    int32 magnitude = id < 0 ? -id : id;
    return magnitude == 0 ? 1 : magnitude;
}

const char16* displayName(int32 id) {
    const SpeakerTableEntry* entry = findEntry(id);
    if (!entry) return nullptr;
    int32 row = static_cast<int32>(entry - kSpeakerTable);
    return displayNames[row] ? displayNames[row] : kEnglishNames[row];
}

bool translateSpeakerNames() {
    for (int32 row = 0; row < kTableSize; ++row)
        displayNames[row] = translated(kEnglishNames[row]);
    return true;
}

} // namespace Speaker

ASpeakerProperty::~ASpeakerProperty() = default;

bool ASpeakerProperty::equals(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return false;
    return Speaker::normalize(speakerId) == Speaker::normalize(static_cast<const ASpeakerProperty*>(other)->speakerId);
}

int32 ASpeakerProperty::compare(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return 0;
    int32 otherId = static_cast<const ASpeakerProperty*>(other)->speakerId;
    bool thisUndefined = speakerId == Speaker::kUndefined;
    bool otherUndefined = otherId == Speaker::kUndefined;
    if (thisUndefined || otherUndefined) return thisUndefined == otherUndefined ? 0 : (thisUndefined ? -1 : 1);
    int32 a = Speaker::normalize(speakerId);
    int32 b = Speaker::normalize(otherId);
    return a > b ? 1 : (a < b ? -1 : 0);
}

bool ASpeakerProperty::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    int32 id = 0;
    if (!streamer->readInt32(id)) return false;
    speakerId = id;
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool ASpeakerProperty::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    if (!streamer->writeInt32(speakerId)) return false;
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

} // namespace Korvane
