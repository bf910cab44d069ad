// The speaker arrangement of a stream's channels: named layouts, wave channel masks and stored forms.
#include "base/audiofiles/speakers/aspeakerarrangement.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(ASpeakerArrangement, CmObject)

namespace {

using namespace Speaker;

struct ArrangementTypeEntry {
    const char16* name;
    int32 count;
    int32 speakers[14];
    const char8* listedAs;
};

constexpr ArrangementTypeEntry kTypes[ASpeakerArrangement::kTypeCount] = {
    {u"Mono", 1, {kMono}, "M"},
    {u"Stereo", 2, {kLeft, kRight}, "L R"},
    {u"Stereo (Ls Rs)", 2, {kLeftSurround, kRightSurround}, "Ls Rs"},
    {u"Stereo (Lc Rc)", 2, {kLeftOfCenter, kRightOfCenter}, "Lc Rc"},
    {u"Stereo (Sl Sr)", 2, {kSideLeft, kSideRight}, "Sl Sr"},
    {u"Stereo (C Lfe)", 2, {kCenter, kLfe}, "C Lfe"},
    {u"LRC", 3, {kLeft, kCenter, kRight}, "L R C"},
    {u"LRS", 3, {kLeft, kRight, kCenterSurround}, "L R S"},
    {u"LRC+Lfe", 4, {kLeft, kCenter, kRight, kLfe}, "L R C Lfe"},
    {u"LRS+Lfe", 4, {kLeft, kRight, kCenterSurround, kLfe}, "L R Lfe S"},
    {u"LRCS", 4, {kLeft, kCenter, kRight, kCenterSurround}, "L R C S"},
    {u"Quadro", 4, {kLeft, kRight, kLeftSurround, kRightSurround}, "L R Ls Rs"},
    {u"LRCS+Lfe", 5, {kLeft, kCenter, kRight, kCenterSurround, kLfe}, "L R C Lfe S"},
    {u"Quadro+Lfe", 5, {kLeft, kRight, kLeftSurround, kRightSurround, kLfe}, "L R Lfe Ls Rs"},
    {u"5.0", 5, {kLeft, kRight, kLeftSurround, kRightSurround, kCenter}, "L R C Ls Rs"},
    {u"5.1", 6, {kLeft, kRight, kLeftSurround, kRightSurround, kCenter, kLfe}, "L R C Lfe Ls Rs"},
    {u"6.0 Cine", 6, {kLeft, kRight, kLeftSurround, kRightSurround, kCenter, kCenterSurround}, "L R C Ls Rs Cs"},
    {u"6.0 Music", 6, {kLeft, kRight, kSideLeft, kSideRight, kLeftSurround, kRightSurround}, "L R Ls Rs Sl Sr"},
    {u"6.1 Cine",
     7,
     {kLeft, kRight, kLeftSurround, kRightSurround, kCenter, kCenterSurround, kLfe},
     "L R C Lfe Ls Rs Cs"},
    {u"6.1 Music",
     7,
     {kLeft, kRight, kSideLeft, kSideRight, kLeftSurround, kRightSurround, kLfe},
     "L R Lfe Ls Rs Sl Sr"},
    {u"7.0 Cine",
     7,
     {kLeft, kRight, kLeftOfCenter, kRightOfCenter, kLeftSurround, kRightSurround, kCenter},
     "L R C Ls Rs Lc Rc"},
    {u"7.0 Music",
     7,
     {kLeft, kRight, kSideLeft, kSideRight, kLeftSurround, kRightSurround, kCenter},
     "L R C Ls Rs Sl Sr"},
    {u"7.1 Cine",
     8,
     {kLeft, kRight, kLeftOfCenter, kRightOfCenter, kLeftSurround, kRightSurround, kCenter, kLfe},
     "L R C Lfe Ls Rs Lc Rc"},
    {u"7.1 Music",
     8,
     {kLeft, kRight, kSideLeft, kSideRight, kLeftSurround, kRightSurround, kCenter, kLfe},
     "L R C Lfe Ls Rs Sl Sr"},
    {u"8.0 Cine",
     8,
     {kLeft, kRight, kLeftOfCenter, kRightOfCenter, kLeftSurround, kRightSurround, kCenter, kCenterSurround},
     "L R C Ls Rs Lc Rc Cs"},
    {u"8.0 Music",
     8,
     {kLeft, kRight, kSideLeft, kSideRight, kLeftSurround, kRightSurround, kCenter, kCenterSurround},
     "L R C Ls Rs Cs Sl Sr"},
    {u"8.1 Cine",
     9,
     {kLeft, kRight, kLeftOfCenter, kRightOfCenter, kLeftSurround, kRightSurround, kCenter, kCenterSurround, kLfe},
     "L R C Lfe Ls Rs Lc Rc Cs"},
    {u"8.1 Music",
     9,
     {kLeft, kRight, kSideLeft, kSideRight, kLeftSurround, kRightSurround, kCenter, kCenterSurround, kLfe},
     "L R C Lfe Ls Rs Cs Sl Sr"},
    {u"10.2",
     12,
     {kLeft, kRight, kLeftSurround, kRightSurround, kCenter, kLfe, kTopFrontLeft, kTopFrontCenter, kTopFrontRight,
      kTopRearLeft, kTopRearRight, kLfe2},
     "L R C Lfe Ls Rs Tfl Tfc Tfr Trl Trr Lfe2"},
    {u"9.0 Auro",
     9,
     {kLeft, kRight, kCenter, kLeftSurround, kRightSurround, kTopFrontLeft, kTopFrontRight, kTopRearLeft,
      kTopRearRight},
     "L R C Ls Rs Tfl Tfr Trl Trr"},
    {u"9.1 Auro",
     10,
     {kLeft, kRight, kCenter, kLfe, kLeftSurround, kRightSurround, kTopFrontLeft, kTopFrontRight, kTopRearLeft,
      kTopRearRight},
     "L R C Lfe Ls Rs Tfl Tfr Trl Trr"},
    {u"10.0 Auro",
     10,
     {kLeft, kRight, kCenter, kLeftSurround, kRightSurround, kTopMiddle, kTopFrontLeft, kTopFrontRight, kTopRearLeft,
      kTopRearRight},
     "L R C Ls Rs Tm Tfl Tfr Trl Trr"},
    {u"10.1 Auro",
     11,
     {kLeft, kRight, kCenter, kLfe, kLeftSurround, kRightSurround, kTopMiddle, kTopFrontLeft, kTopFrontRight,
      kTopRearLeft, kTopRearRight},
     "L R C Lfe Ls Rs Tm Tfl Tfr Trl Trr"},
    {u"11.0 Auro",
     11,
     {kLeft, kRight, kCenter, kLeftSurround, kRightSurround, kTopMiddle, kTopFrontLeft, kTopFrontCenter, kTopFrontRight,
      kTopRearLeft, kTopRearRight},
     "L R C Ls Rs Tm Tfl Tfc Tfr Trl Trr"},
    {u"11.1 Auro",
     12,
     {kLeft, kRight, kCenter, kLfe, kLeftSurround, kRightSurround, kTopMiddle, kTopFrontLeft, kTopFrontCenter,
      kTopFrontRight, kTopRearLeft, kTopRearRight},
     "L R C Lfe Ls Rs Tm Tfl Tfc Tfr Trl Trr"},
    {u"13.0 Auro",
     13,
     {kLeft, kRight, kCenter, kLeftSurround, kRightSurround, kCenterSurround, kTopMiddle, kTopFrontLeft,
      kTopFrontCenter, kTopFrontRight, kTopRearLeft, kTopRearCenter, kTopRearRight},
     "L R C Ls Rs Cs Tm Tfl Tfc Tfr Trl Trc Trr"},
    {u"13.1 Auro",
     14,
     {kLeft, kRight, kCenter, kLfe, kLeftSurround, kRightSurround, kCenterSurround, kTopMiddle, kTopFrontLeft,
      kTopFrontCenter, kTopFrontRight, kTopRearLeft, kTopRearCenter, kTopRearRight},
     "L R C Lfe Ls Rs Cs Tm Tfl Tfc Tfr Trl Trc Trr"},
    {nullptr, 0, {}, nullptr},
    {u"12.2",
     14,
     {kLeft, kRight, kLeftSurround, kRightSurround, kLeftOfCenter, kRightOfCenter, kCenter, kLfe, kTopFrontLeft,
      kTopFrontCenter, kTopFrontRight, kTopRearLeft, kTopRearRight, kLfe2},
     "L R C Lfe Ls Rs Lc Rc Tfl Tfc Tfr Trl Trr Lfe2"},
    {u"8.0 Cube",
     8,
     {kLeft, kRight, kLeftSurround, kRightSurround, kTopFrontLeft, kTopFrontRight, kTopRearLeft, kTopRearRight},
     "L R Ls Rs Tfl Tfr Trl Trr"},
    {u"BFormat", 4, {kW, kX, kY, kZ}, "W X Y Z"},
};

const ArrangementTypeEntry* typeEntry(int32 type) {
    if (type < 0 || type >= ASpeakerArrangement::kTypeCount || !kTypes[type].name) return nullptr;
    return &kTypes[type];
}

// The translation of a type name. No translation table is loaded in this program, so each name is its
// own translation.
const char16* translated(const char16* key) {
    return key;
}

constexpr const char16* kSurroundMessage =
    u"This project file contains surround channels which are not supported by this program version. All "
    u"surround channels are switched to 'stereo'.";

ASpeakerArrangement::FeatureQuery featureQuery = nullptr;
ASpeakerArrangement::WarnOnce warnOnceHook = nullptr;

bool isFeatureOff(const char8* name) {
    return featureQuery ? featureQuery(name) : true;
}

} // namespace

void ASpeakerArrangement::setApplicationHooks(FeatureQuery isFeatureOff, WarnOnce warnOnce) {
    featureQuery = isFeatureOff;
    warnOnceHook = warnOnce;
}

ASpeakerArrangement::ASpeakerArrangement(int32 type) {
    speakers.setOwnership(true);
    setArrangementType(type);
}

ASpeakerArrangement::ASpeakerArrangement(const ASpeakerArrangement& other) : CmObject(other) {
    speakers.setOwnership(true);
    for (int32 i = 0; i < other.speakerCount(); ++i)
        if (!appendQuietly(other.speakerIdAt(i))) break;
}

ASpeakerArrangement& ASpeakerArrangement::operator=(const ASpeakerArrangement& other) {
    if (this == &other) return *this;
    clearQuietly();
    for (int32 i = 0; i < other.speakerCount(); ++i)
        if (!appendQuietly(other.speakerIdAt(i))) break;
    changed(kSpeakersChanged);
    return *this;
}

ASpeakerArrangement::~ASpeakerArrangement() = default;

bool ASpeakerArrangement::appendQuietly(int32 id) {
    auto* speaker = new (std::nothrow) ASpeakerProperty(id);
    if (!speaker) return false;
    if (speakers.append(speaker)) return true;
    speaker->release();
    return false;
}

void ASpeakerArrangement::clearQuietly() {
    speakers.removeAll();
}

// ---- stored forms

bool ASpeakerArrangement::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    bool written = streamer->writeInt32(speakerCount());
    for (int32 i = 0; written && i < speakerCount(); ++i)
        written = speakerAt(i)->write(archive);
    return written && archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool ASpeakerArrangement::read(FObjectArchive& archive) {
    removeAllSpeakers();
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    int32 count = 0;
    bool complete = streamer->readInt32(count);
    // The count is outside input: speakers are made one by one as their ids are actually read, so a
    // count larger than the data ends at the data's end.
    for (int32 i = 0; complete && i < count; ++i) {
        int32 id = 0;
        complete = streamer->readInt32(id);
        if (complete && !appendQuietly(id)) break;
    }
    if (speakerCount() > 0) changed(kSpeakersChanged);
    applySurroundRule();
    return complete && archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

bool ASpeakerArrangement::storeAttributes(FAttributes& attributes) {
    for (int32 i = 0; i < speakerCount(); ++i)
        attributes.queueInt("Type", speakerIdAt(i));
    return true;
}

bool ASpeakerArrangement::restoreAttributes(FAttributes& attributes) {
    removeAllSpeakers();
    int32 id = 0;
    while (attributes.unqueueInt32("Type", id))
        if (!appendQuietly(id)) break;
    if (speakerCount() > 0) changed(kSpeakersChanged);
    applySurroundRule();
    return true;
}

void ASpeakerArrangement::applySurroundRule() {
    if (!isFeatureOff("SURROUND")) {
        if (!isFeatureOff("SURROUND_6CH_MAX") && speakerCount() > 6) {
            if (hasSpeaker(kLfe))
                setArrangementType(k51);
            else if (hasSpeaker(kCenter))
                setArrangementType(k60Cine);
            else
                setArrangementType(k60Music);
        }
        return;
    }
    if (speakerCount() > 2) {
        setArrangementType(kStereo);
        if (warnOnceHook) warnOnceHook("SURROUND", translated(kSurroundMessage));
    }
}

// ---- types

void ASpeakerArrangement::setArrangementType(int32 type) {
    removeAllSpeakers();
    int32 count = 0;
    const int32* ids = typeSpeakers(type, count);
    for (int32 i = 0; i < count; ++i)
        addSpeaker(ids[i]);
}

int32 ASpeakerArrangement::arrangementType() const {
    auto has = [this](int32 id) { return hasSpeaker(id); };
    switch (speakerCount()) {
    case 1:
        return kMono;
    case 2:
        if (has(kLeft)) return kStereo;
        if (has(kLeftSurround)) return kStereoSurround;
        if (has(kLeftOfCenter)) return kStereoCenter;
        if (has(kSideLeft)) return kStereoSide;
        if (has(kLfe)) return kStereoCenterLfe;
        return kNoType;
    case 3:
        if (!has(kLeft)) return kNoType;
        if (has(kCenter)) return kLRC;
        if (has(kCenterSurround)) return kLRS;
        return kNoType;
    case 4:
        if (has(kLfe)) return has(kCenter) ? kLRCLfe : kLRSLfe;
        if (has(kW)) return kBFormat;
        return has(kCenter) ? kLRCS : kQuadro;
    case 5:
        if (has(kLfe)) return has(kCenter) ? kLRCSLfe : kQuadroLfe;
        if (has(kCenter) && has(kLeftSurround)) return k50;
        return kNoType;
    case 6:
        if (has(kCenter)) return has(kLfe) ? k51 : k60Cine;
        if (has(kSideLeft)) return k60Music;
        return kNoType;
    case 7:
        if (has(kTopFrontLeft)) return kNoType;
        if (has(kLfe)) {
            if (has(kSideLeft)) return k61Music;
            if (has(kCenter)) return k61Cine;
            return kNoType;
        }
        if (has(kCenter)) return has(kSideLeft) ? k70Music : k70Cine;
        return kNoType;
    case 8:
        if (has(kCenter)) {
            if (has(kTopFrontLeft)) return kNoType;
            if (has(kLfe)) return has(kSideLeft) ? k71Music : k71Cine;
            return has(kSideLeft) ? k80Music : k80Cine;
        }
        if (has(kTopFrontLeft)) return k80Cube;
        return kNoType;
    case 9:
        if (has(kLfe)) {
            if (has(kTopFrontLeft)) return kNoType;
            return has(kSideLeft) ? k81Music : k81Cine;
        }
        return k90Auro;
    case 10:
        return has(kLfe) ? k91Auro : k100Auro;
    case 11:
        return has(kLfe) ? k101Auro : k110Auro;
    case 12:
        return has(kLfe2) ? k102 : k111Auro;
    case 13:
        return k130Auro;
    case 14:
        return has(kLfe2) ? k122 : k131Auro;
    default:
        return kNoType;
    }
}

const char16* ASpeakerArrangement::arrangementName() const {
    return typeName(arrangementType());
}

const char16* ASpeakerArrangement::typeName(int32 type) {
    const ArrangementTypeEntry* entry = typeEntry(type);
    return entry ? translated(entry->name) : nullptr;
}

const int32* ASpeakerArrangement::typeSpeakers(int32 type, int32& count) {
    const ArrangementTypeEntry* entry = typeEntry(type);
    count = entry ? entry->count : 0;
    return entry ? entry->speakers : nullptr;
}

const char8* ASpeakerArrangement::typeSpeakerList(int32 type) {
    const ArrangementTypeEntry* entry = typeEntry(type);
    return entry ? entry->listedAs : nullptr;
}

// ---- other setters

void ASpeakerArrangement::setGenericChannels(int32 count) {
    removeAllSpeakers();
    // Five channels leave out -4, the place of Lfe, so that they line up with "5.0".
    for (int32 i = 1, added = 0; added < count; ++i) {
        if (count == 5 && i == 4) continue;
        if (!appendQuietly(-i)) break;
        ++added;
    }
    changed(kSpeakersChanged);
}

void ASpeakerArrangement::setChannelMask(uint32 mask) {
    removeAllSpeakers();
    if (mask == 1 || mask == 2) {
        addSpeaker(kMono);
    } else {
        for (int32 row = 0; row < kTableSize; ++row) {
            const SpeakerTableEntry* entry = tableRow(row);
            if (entry->maskBit != 0 && (mask & entry->maskBit) != 0) addSpeaker(entry->id);
        }
    }
    changed(kSpeakersChanged);
}

uint32 ASpeakerArrangement::channelMask() const {
    if (speakerCount() == 1 && speakerIdAt(0) == kMono) return 1;
    uint32 mask = 0;
    for (int32 i = 0; i < speakerCount(); ++i) {
        int32 id = speakerIdAt(i);
        // Mono counts as left, and the unnamed channel -k as speaker k, as everywhere ids are matched.
        const SpeakerTableEntry* entry = findEntry(id < 0 || id == kMono ? normalize(id) : id);
        if (entry) mask |= entry->maskBit;
    }
    if (mask == 31 || mask == 47) mask = 271;
    return mask;
}

bool ASpeakerArrangement::differsFrom(const ASpeakerArrangement& other) const {
    if (speakerCount() != other.speakerCount()) return true;
    for (int32 i = 0; i < speakerCount(); ++i)
        if (!other.hasSpeaker(speakerIdAt(i))) return true;
    return false;
}

// ---- the speaker list

void ASpeakerArrangement::addSpeaker(int32 id) {
    if (!hasSpeaker(id)) appendQuietly(id);
    changed(kSpeakersChanged);
}

void ASpeakerArrangement::appendSpeaker(int32 id) {
    appendQuietly(id);
    changed(kSpeakersChanged);
}

int32 ASpeakerArrangement::indexOfSpeaker(int32 id) const {
    int32 wanted = normalize(id);
    for (int32 i = 0; i < speakerCount(); ++i)
        if (normalize(speakerIdAt(i)) == wanted) return i;
    return -1;
}

void ASpeakerArrangement::removeAllSpeakers() {
    clearQuietly();
    changed(kSpeakersChanged);
}

ASpeakerProperty* ASpeakerArrangement::speakerAt(int32 position) const {
    return static_cast<ASpeakerProperty*>(speakers.at(position));
}

int32 ASpeakerArrangement::speakerIdAt(int32 position) const {
    ASpeakerProperty* speaker = speakerAt(position);
    return speaker ? speaker->getSpeakerId() : kUndefined;
}

} // namespace Korvane
