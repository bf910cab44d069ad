// Buffer: a growable byte block from the C allocator. It keeps a fill size (bytes in use, also the
// read position of readNext) apart from its memory size, grows in whole growth steps (4096 bytes by
// default), converts its contents between code pages and UTF-16 in place and encodes them as
// hexadecimal text.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class String;

class Buffer {
public:
    static constexpr uint32 kDefaultGrowthStep = 4096;

    Buffer();
    Buffer(const void* bytes, uint32 n); // a copy, fill size n
    Buffer(uint32 n, uint8 byte);        // n bytes set to the byte, fill size 0
    explicit Buffer(uint32 n);           // n bytes, contents undefined, fill size 0
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);

    // 8-bit text in the code page <-> UTF-16, in place (codePage 0: the ANSI code page).
    virtual bool convertToUtf16(uint32 codePage);
    virtual bool convertFromUtf16(uint32 codePage);
    virtual ~Buffer();

    // The same object, or equal memory sizes and identical contents of the whole memory.
    bool operator==(const Buffer& other) const;
    bool operator!=(const Buffer& other) const { return !(*this == other); }

    uint8* getMemory() const { return memory; }
    uint32 getSize() const { return memorySize; }
    uint32 getFillSize() const { return fillSize; }
    uint32 getGrowthStep() const { return growthStep; }
    void setGrowthStep(uint32 step) { growthStep = step; }

    bool setSize(uint32 n);     // exactly n bytes (0 frees); fill clamped
    bool grow(uint32 n);        // at least n bytes, in whole growth steps
    bool setFillSize(uint32 n); // fails beyond the memory size
    void fillRest(uint8 byte);  // bytes from the fill size to the end
    void fillAll(uint8 byte);
    bool trimToFill();

    // Appending at the fill size.
    bool put(uint8 byte);
    bool put(char8 c) { return put(static_cast<uint8>(c)); }
    bool put(char16 unit); // machine order
    bool put(const void* bytes, uint32 n);
    bool putString(String& string); // UTF-16 with its terminator (an 8-bit string is widened in place)
    bool appendText8(const char8* text);
    bool appendText16(const char16* text);

    // Inserting before the filled bytes.
    bool prependText8(const char8* text);
    bool prependText16(const char16* text);
    bool prependByte(uint8 byte);
    bool prependChar16(char16 unit);

    // Opens (amount > 0) or closes (amount < 0) a gap at position inside the filled bytes.
    bool shiftTail(uint32 position, int32 amount);
    // Moves the whole memory by amount bytes, filling the vacated bytes with the byte.
    void shiftContents(int32 amount, uint8 byte);
    bool copyWithin(uint32 from, uint32 to, uint32 n);

    uint32 readNext(void* dest, uint32 n); // from the fill position; advances it
    uint8* byteAt(uint32 index);           // beyond the memory: a scratch byte set to 0

    bool toHexText(String& string) const;
    bool fromHexText(const char8* text);

    void takeFrom(Buffer& other);
    void* detachMemory(); // the caller frees it with free()

private:
    bool growForAppend(uint32 extra);

    uint8* memory = nullptr;
    uint32 memorySize = 0;
    uint32 fillSize = 0;
    uint32 growthStep = kDefaultGrowthStep;
};

} // namespace Korvane
