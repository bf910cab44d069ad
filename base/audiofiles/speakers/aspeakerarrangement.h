// The speaker arrangement of a stream's channels: named layouts, wave channel masks and stored forms.
#pragma once

#include "base/audiofiles/speakers/aspeakerproperty.h"
#include "base/core/collections/arrays/cmarray.h"

namespace Korvane {

// The ordered speakers of a stream's channels, one ASpeakerProperty per channel in channel order.
// Every edit of the speaker list tells the dependents with changed (1). Creatable by class name
// ("ASpeakerArrangement"), then empty.
//
// Arrangement types 0 to 40 name the usual layouts (37 is free); -1 stands for none.
class ASpeakerArrangement : public CmObject {
public:
    KR_DECLARE_CMOBJECT(ASpeakerArrangement, CmObject)

    enum Type : int32 {
        kNoType = -1,
        kMono = 0,
        kStereo = 1,
        kStereoSurround = 2,  // Ls Rs
        kStereoCenter = 3,    // Lc Rc
        kStereoSide = 4,      // Sl Sr
        kStereoCenterLfe = 5, // C Lfe
        kLRC = 6,
        kLRS = 7,
        kLRCLfe = 8,
        kLRSLfe = 9,
        kLRCS = 10,
        kQuadro = 11,
        kLRCSLfe = 12,
        kQuadroLfe = 13,
        k50 = 14,
        k51 = 15,
        k60Cine = 16,
        k60Music = 17,
        k61Cine = 18,
        k61Music = 19,
        k70Cine = 20,
        k70Music = 21,
        k71Cine = 22,
        k71Music = 23,
        k80Cine = 24,
        k80Music = 25,
        k81Cine = 26,
        k81Music = 27,
        k102 = 28,
        k90Auro = 29,
        k91Auro = 30,
        k100Auro = 31,
        k101Auro = 32,
        k110Auro = 33,
        k111Auro = 34,
        k130Auro = 35,
        k131Auro = 36,
        kFreeType = 37,
        k122 = 38,
        k80Cube = 39,
        kBFormat = 40,
    };
    // Type numbers 0 .. kTypeCount-1.
    static constexpr int32 kTypeCount = 41;
    // Message of the change notifications.
    static constexpr int32 kSpeakersChanged = 1;

    // The application's switches the stored-arrangement rule asks for (see applySurroundRule). The
    // application object installs them; without them every feature counts as off and no message is shown.
    // isFeatureOff (name): true when the feature's value is 0 or the feature is unknown.
    using FeatureQuery = bool (*)(const char8* name);
    // warnOnce (key, message): shows the message unless the key was used before while the program runs.
    using WarnOnce = void (*)(const char8* key, const char16* message);
    static void setApplicationHooks(FeatureQuery isFeatureOff, WarnOnce warnOnce);

    // Empty, then setArrangementType (type).
    explicit ASpeakerArrangement(int32 type = kNoType);
    // A new speaker object per speaker of the other, same ids, same order.
    ASpeakerArrangement(const ASpeakerArrangement& other);
    // Replaces the speakers by copies of the other's (one notification).
    ASpeakerArrangement& operator=(const ASpeakerArrangement& other);
    // Releases the speakers.
    ~ASpeakerArrangement() override;

    // --- stored forms ---

    // The speaker count (signed 32-bit), then each speaker's id, through the archive's streamer in its
    // byte order. True when the archive shows no error.
    bool write(FObjectArchive& archive) override;
    // Removes all speakers, reads the count and that many speakers (a failed read keeps those read so
    // far), then applies the surround rule. True when the archive shows no error.
    bool read(FObjectArchive& archive) override;
    // Appends each speaker's id, in order, to the integer list "Type". True.
    bool storeAttributes(FAttributes& attributes) override;
    // Removes all speakers, appends one per value of the integer list "Type", then applies the surround
    // rule. True.
    bool restoreAttributes(FAttributes& attributes) override;

    // --- types ---

    // Removes all speakers, then adds those of the type in its order (one notification per speaker).
    // -1, 37 and numbers outside 0..40 leave the arrangement empty.
    void setArrangementType(int32 type);
    // The type recognised from the speaker list, -1 when none fits.
    int32 arrangementType() const;
    // The translated name of arrangementType (), null for -1.
    const char16* arrangementName() const;

    // The display name of a type (translated), null for 37 and numbers outside the table.
    static const char16* typeName(int32 type);
    // The speakers of a type in their order; count receives their number (0 for no type).
    static const int32* typeSpeakers(int32 type, int32& count);
    // The type's short names in conventional order ("L R C Lfe Ls Rs"), null for no type.
    static const char8* typeSpeakerList(int32 type);

    // --- other setters ---

    // Removes all speakers (one notification); for a count above 0 appends unnamed channels -1, -2, ...
    // (five channels: -1, -2, -3, -5, -6); notifies again.
    void setGenericChannels(int32 count);
    // Removes all speakers; a mask of exactly 1 or 2 gives mono; otherwise the speakers whose mask bit is
    // set, in table order (L, R, M, C, Lfe, Ls, Rs, Lc, Rc, Cs, Lss, Rss, Tm, Tfl, Tfc, Tfr, Trl, Trc, Trr,
    // Lfe2); other bits are ignored. One notification per speaker and one at the end.
    void setChannelMask(uint32 mask);
    // The wave channel mask: 1 for a lone mono speaker; else the OR of the speakers' bits (mono counts as
    // left; the unnamed channel -k adds bit k+1; speakers without a bit add nothing). L R C Lfe with a
    // single surround (31 or 47) gives 271 (L R C Lfe Cs).
    uint32 channelMask() const;
    // True when the counts differ or a speaker of this one has no speaker with the same normalised id in
    // the other; the order does not matter.
    bool differsFrom(const ASpeakerArrangement& other) const;

    // --- the speaker list ---

    // Appends a new speaker unless hasSpeaker (id); notifies in either case.
    void addSpeaker(int32 id);
    // Appends without the test; notifies.
    void appendSpeaker(int32 id);
    bool hasSpeaker(int32 id) const { return indexOfSpeaker(id) >= 0; }
    // Position of the first speaker with the same normalised id, or -1.
    int32 indexOfSpeaker(int32 id) const;
    // Removes all speakers and notifies.
    void removeAllSpeakers();
    // The speaker at a position, null outside the list; no reference added.
    ASpeakerProperty* speakerAt(int32 position) const;
    // The id of the speaker at a position, Speaker::kUndefined outside the list.
    int32 speakerIdAt(int32 position) const;
    // A new iterator over the speakers; the caller deletes it.
    CmIterator* newSpeakerIterator() const { return speakers.newIterator(); }
    int32 speakerCount() const { return speakers.count(); }

    // The rule for arrangements read from stored forms, by the application's features "SURROUND" and
    // "SURROUND_6CH_MAX": with both on, more than 6 speakers become 5.1 (with Lfe), else 6.0 Cine (with
    // C), else 6.0 Music; with "SURROUND" off, more than 2 speakers become stereo and the application
    // warns once under the key "SURROUND".
    void applySurroundRule();

private:
    // Appends without notification; false when no speaker could be made.
    bool appendQuietly(int32 id);
    // Removes all speakers without notification.
    void clearQuietly();

    // Growth left open: a stream's channels are appended one by one.
    CmArray speakers;
};

} // namespace Korvane
