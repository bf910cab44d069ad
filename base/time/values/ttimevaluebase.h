// TTimeValueBase: the common part of the values through which controls edit time positions and lengths.
#pragma once

#include "base/platform/values/uvalue.h"
#include "base/time/position/timedomain.h"

namespace Korvane {

class ConstString;
class TTime;
class TTimeComponents;

// A value of the user-interface value family holding a time instead of a number. Its text is the time
// text of its components; typed text is read into components and set from them. The project's time
// context (format value, display offsets) comes from timevaluecontext.h.
class TTimeValueBase : public UValue {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(TTimeValueBase, UValue)

    // Bits of the time flags.
    enum TimeFlags : int32 {
        kAbsolute = 0x1,             // shown without the project's display offsets
        kFollowsProjectFormat = 0x2, // shown in the project's domain, following the project's format value
        kLength = 0x4,               // a duration
        kCompact = 0x8,              // leading zero fields skipped, musical fields not filled with zeros
        kSignedRange = 0x10,         // the minimum is the negative of the maximum
        kHideLastField = 0x20,       // subframes and quarter frames never shown
        kComponentFlags = 0x2d,      // the flags a stand-in in the project domain takes over
    };

    TTimeValueBase() noexcept;
    // The value family's state and the time flags.
    TTimeValueBase(const TTimeValueBase& other) noexcept;
    // Stops watching the project's format value while following it.
    ~TTimeValueBase() override;

    // The watched format value: message 1 is passed on as an own change; message 2 (it goes away) ends
    // the following.
    void update(CmObject* changedObject, int32 message) override;
    using UValue::update;

    // Appends the time text of the value's components.
    virtual void appendValueText(String& text) const;
    // The domain the value is shown in.
    virtual TimeDomain getDomain() const = 0;
    // Fills the record from the value.
    virtual void toComponents(TTimeComponents& components) const = 0;
    // Sets the value from the record; with notify the change is reported as an edit.
    virtual void fromComponents(const TTimeComponents& components, bool notify) = 0;
    virtual bool isCompact() { return (timeFlags & kCompact) != 0; }
    // Every flag setter announces a change (message 1), whether the flag changed or not.
    virtual void setCompact(bool state);

    // Typed text: read as time text in the value's domain and set with an edit report; an empty text
    // changes nothing. True.
    virtual bool setValueText(const char16* text);
    // The value's time text, replacing the string's content.
    void toString(String& string) const override;
    void setString(const char16* text) override { setValueText(text); }

    bool isAbsolute() const { return (timeFlags & kAbsolute) != 0; }
    void setAbsolute(bool state);
    bool isLength() const { return (timeFlags & kLength) != 0; }
    void setLength(bool state);
    bool hidesLastField() const { return (timeFlags & kHideLastField) != 0; }
    void setHideLastField(bool state);
    bool isFollowingProjectFormat() const { return (timeFlags & kFollowsProjectFormat) != 0; }
    int32 getTimeFlags() const { return timeFlags; }

protected:
    // The record's relative, skip-leading-zeros and hide-last flags from the time flags.
    void prepareComponents(TTimeComponents& components) const;
    // Whether a time of the kind is shown moved by the project's display offset / bar offset.
    bool usesDisplayOffset(int32 kind) const;
    bool usesBarOffset(int32 kind) const;
    void setTimeFlag(int32 flag, bool state) { timeFlags = state ? (timeFlags | flag) : (timeFlags & ~flag); }
    // Sets flag 0x2 (watching the project's format value when it was clear) or clears it (leaving the
    // format value), then announces a change.
    void changeFollowsProjectFormat(bool state);
    // Registers with / leaves the project's time format value.
    void watchProjectFormat();
    void unwatchProjectFormat();

    int32 timeFlags = 0;
};

} // namespace Korvane
