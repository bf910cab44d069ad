// Small helpers on raw text units shared by the string code: measuring, clamping to the 30-bit length
// field, and converting a single character between 8-bit ANSI and 16-bit text.
#pragma once

#include "base/core/object/ftypes.h"

#include <cstddef>

namespace Korvane {

struct TextUnits {
    static constexpr uint32 kMaxLength = 0x3FFFFFFF;

    // Number of units before the first zero, looking at no more than limit units.
    template <typename Char> static uint32 length(const Char* text, uint32 limit = 0xFFFFFFFF) {
        uint32 n = 0;
        while (n < limit && text[n] != 0)
            ++n;
        return n;
    }

    static uint32 clampLength(size_t n) { return n > kMaxLength ? kMaxLength : static_cast<uint32>(n); }

    // Widens an ANSI character to one UTF-16 unit; false for a byte the code page rejects.
    static bool widenChar(char8 c, char16& unit);
    // Narrows one UTF-16 unit to ANSI; true only when it gives exactly one byte. Characters the code
    // page lacks give its default character, which counts as one byte.
    static bool narrowChar(char16 c, char8& byte);
};

} // namespace Korvane
