// The interfaces through which texts cross interface boundaries.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Through which a callee delivers a text to its caller.
class IStringResult : public FUnknown {
public:
    static constexpr FUID iid{0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8};

    // Sets the text from a zero-terminated 8-bit text (ANSI code page).
    virtual void assign8(const char8* text) = 0;

protected:
    ~IStringResult() = default;
};

// A text that can be set, read in either width and asked for its width.
class IString : public FUnknown {
public:
    static constexpr FUID iid{0xF99DB7A3, 0x0FC14821, 0x800B0CF9, 0x8E348EDF};

    // Sets the text from a zero-terminated 8-bit text.
    virtual void assign8(const char8* text) = 0;
    // Sets the text from a zero-terminated 16-bit text.
    virtual void assignWide(const char16* text) = 0;
    // The text in 8-bit / 16-bit form; valid until the text next changes.
    virtual const char8* text8() = 0;
    virtual const char16* text16() = 0;
    // Takes the zero-terminated text of a C heap block of the given width.
    virtual void adoptBuffer(void* buffer, bool wide) = 0;
    // Whether the text is held in 16-bit form.
    virtual bool isWide() = 0;

protected:
    ~IString() = default;
};

} // namespace Korvane
