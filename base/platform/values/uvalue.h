// UValue: the observable value of the user-interface toolkit that controls and text fields bind to.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

class String;

// A number in a range with a word of state bits. The base class holds an on/off state (its value 0 or 1,
// shown as "On" / "Off"); the value classes derive from it and override the value operations. Changes
// reach the dependents through the update handler, deferred to its next pass; when the value goes away
// its dependents are told at once (message 2) and its queued changes are dropped.
class UValue : public CmObject {
public:
    KR_DECLARE_CMOBJECT(UValue, CmObject)

    // Bits of the flags word.
    enum Flags : uint32 {
        kKindMask = 0x0000000F, // 1 the base class and text values, 2 numeric values, 3 list values
        kStateOn = 0x00000100,  // the base class's on/off state
        kEnabled = 0x00000200,
        kStepwise = 0x00008000,         // controls step the value by its own step operations
        kEditing = 0x00000400,          // from beginEdit until endEdit
        kHoldChanges = 0x00000810,      // either bit: change messages are dropped
        kImmediateChanges = 0x00001000, // change messages are delivered at once instead of deferred
        kMark = 0x00002000,             // a mark for the value's users, with its own test and set
        kSilentEdit = 0x00200000,       // notifyEdit reports nothing
    };

    UValue() noexcept : flags(0x201) {}
    // A copy has its own count and the same flags (dependents are not copied).
    // The copy takes the tag and the owner too, but never as owned.
    UValue(const UValue& other) noexcept : CmObject(other), flags(other.flags), tag(other.tag), owner(other.owner) {}
    ~UValue() override;

    // Drops the change while a bit of kHoldChanges is set; with kImmediateChanges tells the dependents at
    // once; otherwise queues it for the update handler's next pass.
    void changed(int32 message) override;

    // The value operations, overridden by the value classes.
    // Base class: non-zero turns the state on; a change is announced with message 1.
    virtual void setValue(int32 value);
    virtual int32 getValue() const { return (flags & kStateOn) != 0 ? 1 : 0; }
    virtual int32 getMin() const { return 0; }
    virtual void setMin(int32 /*minimum*/) {}
    virtual int32 getMax() const { return 1; }
    virtual void setMax(int32 /*maximum*/) {}
    // The allowed value nearest to v (clamped to the range).
    virtual int32 constrain(int32 v) const;
    // Sets the string to the value's text, replacing its content.
    virtual void toString(String& string) const;
    // Text entry (the value interface's text setter): base class "On" (exactly) is on, anything else off.
    virtual void setString(const char16* text);

    uint32 getFlags() const { return flags; }

    // The owner that edits are reported to (update with message 1), and the tag it knows the value by.
    // An owned owner is released when it is replaced and with the value.
    void setOwner(IDependent* newOwner, int32 newTag, bool owned = false);
    IDependent* getOwner() const { return owner; }
    int32 getTag() const { return tag; }
    // Reports a user's edit of the value to the owner; 0 when silenced (kSilentEdit), else 1.
    virtual int32 notifyEdit();
    // The edit bracket of a gesture: sets / clears kEditing; a change of the bit is announced (message 4).
    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return (flags & kEditing) != 0; }
    bool hasMark() const { return (flags & kMark) != 0; }
    void setMark(bool state) { flags = state ? (flags | kMark) : (flags & ~uint32(kMark)); }
    // Sets or clears the stepwise mark.
    void setStepwise(bool stepwise) { flags = stepwise ? (flags | kStepwise) : (flags & ~uint32(kStepwise)); }
    bool isStepwise() const { return (flags & kStepwise) != 0; }
    int32 getValueKind() const { return static_cast<int32>(flags & kKindMask); }

protected:
    void setValueKind(int32 kind) { flags = (flags & ~uint32(kKindMask)) | (static_cast<uint32>(kind) & kKindMask); }

    uint32 flags;
    int32 tag = 0;
    IDependent* owner = nullptr;
    bool ownerOwned = false;
};

} // namespace Korvane
