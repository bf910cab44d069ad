// The interfaces through which named messages cross module boundaries: the message itself and the
// receiver the messenger delivers to.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// A named message with named attribute values. Results of the setters: 0 done, 1 not done.
// The slot order is shared with modules built apart and must not change.
class INamedMessage : public FUnknown {
public:
    static constexpr FUID iid{0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0};
    // A second identifier the message answers with the same interface (and the class factory creates
    // a message for).
    static constexpr FUID iidAlternate{0xBA8586DE, 0xFC4A4737, 0x9BAD0542, 0xC8E6B953};

    // True when the message's name equals the text (case-sensitive).
    virtual bool isMessage(const char8* name) = 0;
    virtual const char8* getMessageName() = 0;
    // Replaces the name by a copy of the text.
    virtual tresult setMessageName(const char8* name) = 0;
    virtual tresult setInt(const char8* name, int64 value) = 0;
    // The attribute's value converted to an integer (0 when missing); 0 when the attribute exists, else 1.
    virtual tresult getInt(const char8* name, int64& value) = 0;
    virtual tresult setFloat(const char8* name, double value) = 0;
    // As getInt, for a double.
    virtual tresult getFloat(const char8* name, double& value) = 0;
    // Stores a copy of the text.
    virtual tresult setString8(const char8* name, const char8* text) = 0;
    // The attribute as 8-bit text; null when missing or not a text.
    virtual const char8* getString8(const char8* name) = 0;
    // Stores the interface pointer with a reference of its own; null removes the attribute.
    virtual tresult setObject(const char8* name, FUnknown* object) = 0;
    // The stored interface pointer or object; null otherwise. No reference is added.
    virtual FUnknown* getObject(const char8* name) = 0;
    // Stores a copy of the text.
    virtual tresult setString16(const char8* name, const char16* text) = 0;
    // The attribute as 16-bit text; null when missing or not a text.
    virtual const char16* getString16(const char8* name) = 0;
    // The same as setString16 and getString16.
    virtual tresult setString(const char8* name, const char16* text) = 0;
    virtual const char16* getString(const char8* name) = 0;

protected:
    ~INamedMessage() = default;
};

// An object that takes messages without being a CmObject. The messenger prefers this interface to a
// CmObject's notify when a receiver offers both.
class IMessageReceiver : public FUnknown {
public:
    static constexpr FUID iid{0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03};

    // The message's interface part (may be null); the result is passed back to the sender.
    virtual int32 receiveMessage(INamedMessage* message) = 0;

protected:
    ~IMessageReceiver() = default;
};

} // namespace Korvane
