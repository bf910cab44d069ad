// The speaker vocabulary: the table of named speakers and the speaker object of an arrangement.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

// One row of the speaker table.
struct SpeakerTableEntry {
    int32 id;
    // Display name before translation (the translation key).
    const char8* name;
    const char8* shortName;
    // A second short name, or null.
    const char8* alternativeShortName;
    // Lower-case key.
    const char8* key;
    // Bit of the wave-format channel mask, 0 when the speaker has none.
    uint32 maskBit;
};

// Speaker ids: 0 mono, 1 to 27 the named speakers, kUndefined, and -k for the k-th unnamed channel.
namespace Speaker {
enum : int32 {
    kMono = 0,
    kLeft = 1,
    kRight = 2,
    kCenter = 3,
    kLfe = 4,
    kLeftSurround = 5,
    kRightSurround = 6,
    kLeftOfCenter = 7,
    kRightOfCenter = 8,
    kCenterSurround = 9,
    kSideLeft = 10,
    kSideRight = 11,
    kTopMiddle = 12,
    kTopFrontLeft = 13,
    kTopFrontCenter = 14,
    kTopFrontRight = 15,
    kTopRearLeft = 16,
    kTopRearCenter = 17,
    kTopRearRight = 18,
    kLfe2 = 19,
    kW = 20,
    kX = 21,
    kY = 22,
    kZ = 23,
    kTopSideLeft = 24,
    kTopSideRight = 25,
    kLeftOfCenterSurround = 26,
    kRightOfCenterSurround = 27,
    kUndefined = 2147483647,
};

// Rows of the speaker table.
constexpr int32 kTableSize = 29;

// The row (0 .. kTableSize-1), or null outside the table.
const SpeakerTableEntry* tableRow(int32 row);
// The row of a speaker id as it is (mono is its own row; unnamed channels have none), or null.
const SpeakerTableEntry* findEntry(int32 id);
// The form in which ids are compared: the magnitude, with 0 counted as 1 (mono matches left, the unnamed
// channel -k matches speaker k).
int32 normalize(int32 id);
// The display name of a speaker id (translated once the start-up has run), or null for an id outside the
// table. The text lives until the program ends.
const char16* displayName(int32 id);
// The start-up work: replaces the display names by their translations. Answers true.
bool translateSpeakerNames();
} // namespace Speaker

// The speaker one channel of a stream feeds. Creatable by class name ("ASpeakerProperty"), then with id 0.
class ASpeakerProperty : public CmObject {
public:
    KR_DECLARE_CMOBJECT(ASpeakerProperty, CmObject)

    // The undefined speaker's id.
    static const int32 undefinedSpeaker;

    explicit ASpeakerProperty(int32 speakerId = 0) noexcept : speakerId(speakerId) {}
    ASpeakerProperty(const ASpeakerProperty& other) noexcept : CmObject(other), speakerId(other.speakerId) {}
    ~ASpeakerProperty() override;

    int32 getSpeakerId() const { return speakerId; }
    void setSpeakerId(int32 id) { speakerId = id; }
    // The table row of the id (see Speaker::findEntry), or null.
    const SpeakerTableEntry* getEntry() const { return Speaker::findEntry(speakerId); }

    // Another ASpeakerProperty with the same normalised id.
    bool equals(const CmObject* other) const override;
    // 0 for anything but an ASpeakerProperty; the undefined speaker sorts before every other one;
    // otherwise the normalised ids are compared (1 greater, -1 smaller, 0 equal).
    int32 compare(const CmObject* other) const override;
    // The id as one signed 32-bit integer through the archive's streamer; true when the archive shows no
    // error.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

private:
    int32 speakerId;
};

} // namespace Korvane
