// TTimeComponents: a time split into the fields users read and type (bars and beats, days and hours,
// timecode frames, feet and frames, samples), with the text form of time fields.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class ConstString;
class String;
class TTime;
class TimeDomain;

// Per kind: how many fields, how they nest, how wide they are shown and what stands between them.
struct TimeComponentLayout {
    int32 count;
    int32 limits[7];      // limit 0 bounds the leading field; limit i: units of field i per unit of field i-1
    char16 separators[7]; // separator i stands between field i and field i + 1
    uint8 widths[7];      // digits shown per field
};

// The layouts of the kinds 0 to 16.
extern const TimeComponentLayout timeComponentLayouts[17];

class TTimeComponents {
public:
    static constexpr int32 kMaxComponents = 7;
    enum Flags : uint16 {
        kNegative = 0x1, // the time is below zero; the fields hold magnitudes
        kRelative = 0x2, // a length: musical fields count from 0, negative values carry a sign
        kSkipLeadingZeros = 0x4,
        kHideLastField = 0x8,
    };

    TTimeComponents() noexcept = default;
    explicit TTimeComponents(int32 kind) noexcept : kind(kind) {}

    int32 getKind() const { return kind; }
    // A different kind clears the fields.
    void setKind(int32 newKind);
    uint16 getFlags() const { return flags; }
    void setFlags(uint16 newFlags) { flags = newFlags; }

    // Fields as stored; indexes outside 0..6 read 0 and write nothing.
    int64 component(int32 index) const;
    void setComponent(int32 index, int64 value);
    // Fields as shown: bar, beat and sixteenth of a musical position count from 1.
    int64 displayComponent(int32 index) const;
    void setDisplayComponent(int32 index, int64 value);
    // Steps one field; nothing is carried into other fields.
    void offsetComponent(int32 index, int64 delta);

    bool isNegative() const { return (flags & kNegative) != 0; }
    void setNegative(bool state) { setFlag(kNegative, state); }
    bool isRelative() const { return (flags & kRelative) != 0; }
    void setRelative(bool state) { setFlag(kRelative, state); }
    // Whether the text shows a minus sign.
    bool showsMinus() const;

    int32 componentCount() const { return layout().count; }
    int32 lastComponentIndex() const { return layout().count - 1; }
    int16 componentWidth(int32 index) const;
    char16 separatorAfter(int32 index) const;
    bool isZeroPadded(int32 index) const;
    // The fields shown (forReading false) or read from text (true).
    void visibleRange(bool forReading, int32& first, int32& last) const;
    void copyComponents(const TTimeComponents& other);

private:
    const TimeComponentLayout& layout() const;
    void setFlag(uint16 flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }

    int64 components[kMaxComponents] = {};
    int32 kind = 1;
    uint16 flags = 0;
};

// Fills the record from the time (kind, fields, negative flag; the relative flag is read).
void decomposeTime(TTimeComponents& components, const TTime& time);
// Sets the time's value from the record when the kinds agree.
void composeTime(const TTimeComponents& components, TTime& time);
// A non-negative value within one day in the kind's smallest unit (milliseconds, subframes, drop-frame
// display numbers times 80, else whole units), and back.
int64 toSmallestUnits(int32 kind, double value);
double fromSmallestUnits(int32 kind, int64 units);
// Units of the domain in one day (timecode days count the nominal whole frame rate).
double unitsPerDay(const TimeDomain& domain);

// The text of a record. compact: musical fields are not filled with zeros.
void formatTimeText(const TTimeComponents& components, String& text, bool compact = false);
// Reads typed text into the record, whose kind and relative flag are set already; fields the text does
// not reach keep their values. True.
bool parseTimeText(TTimeComponents& components, const ConstString& text);

} // namespace Korvane
