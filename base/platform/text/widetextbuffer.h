// Bounded text operations on a fixed array of 16-bit characters that someone else owns: the name and
// unit fields of the records exchanged with plug-in hosts, and similar fixed fields.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// A view of a caller's array of `capacity` 16-bit units. The text ends at the first zero or at the
// capacity. Every write is bounded by the capacity and leaves a zero in the array's last slot, so the
// array always holds a terminated text of at most capacity - 1 characters afterwards.
//
// A null array or a capacity below 1 makes every operation do nothing (scans answer false).
class WideTextBuffer {
public:
    WideTextBuffer(char16* buffer, int32 capacity) noexcept
        : buffer(capacity > 0 ? buffer : nullptr), capacity(buffer && capacity > 0 ? capacity : 0) {}

    char16* text() const noexcept { return buffer; }
    int32 getCapacity() const noexcept { return capacity; }

    // Characters before the first zero, at most the capacity.
    int32 length() const noexcept;

    // Copies at most min(count, capacity) characters of text (a negative count: all), stopping after
    // the text's terminator. A count shorter than the text ends the copy with a zero as well. A null
    // text gives the empty text.
    WideTextBuffer& assign(const char16* text, int32 count = -1) noexcept;
    // Copies at most min(count, capacity - length) characters after the current text, stopping after
    // the text's terminator.
    WideTextBuffer& append(const char16* text, int32 count = -1) noexcept;
    // Copies the text into another array of destinationCapacity units, cut to fit and terminated.
    const WideTextBuffer& copyTo(char16* destination, int32 destinationCapacity) const noexcept;

    // As assign, each byte becoming one character (byte value = character: ISO 8859-1).
    WideTextBuffer& assignFrom8(const char8* text, int32 count = -1) noexcept;
    // As copyTo, each character becoming its low byte.
    const WideTextBuffer& copyTo8(char8* destination, int32 destinationCapacity) const noexcept;

    // Reads a decimal 64-bit integer after optional white space (the C library's "%lld"); true when a
    // value was read. The value is written only then; values beyond the range give the nearest limit.
    bool scanInt64(int64& value) const noexcept;
    // Writes the value in decimal, cut to the capacity.
    WideTextBuffer& printInt64(int64 value) noexcept;
    // Reads a floating-point number after optional white space (the C library's "%lf"); true when a
    // value was read. The value is written only then.
    bool scanFloat(double& value) const noexcept;
    // Writes the value with the given number of decimals (the C library's "%.*lf"), cut to the capacity.
    WideTextBuffer& printFloat(double value, int32 precision) noexcept;

private:
    // Copies a zero-terminated 8-bit text made of 7-bit characters, cut to the capacity.
    void assignAscii(const char8* text) noexcept;
    // The text as 8-bit characters for the C library's number readers: characters above 0x7F become
    // '?', so they can never read as part of a number. destination holds capacity + 1 bytes.
    void toNarrow(char8* destination) const noexcept;
    // scanInt64 and scanFloat: reads the number with parse (the C library's strtoll or strtod) from the
    // text made narrow.
    template <typename Number, typename Parse> bool scanNumber(Number& value, Parse parse) const noexcept;

    char16* buffer;
    int32 capacity;
};

} // namespace Korvane
