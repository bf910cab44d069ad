// BitSet: a resizable set of bits kept in 32-bit words, with a change hook that derived sets may fill.
// IDSet: hands out small integer identifiers from a base value and takes them back, growing in steps.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class BitSet {
public:
    BitSet();
    explicit BitSet(uint32 bitCount);
    BitSet(const BitSet& other);
    BitSet& operator=(const BitSet& other);
    virtual ~BitSet();

    // Called after every single-bit change, after setAll and clearAll, and once per bit cleared while
    // the set shrinks inside its current words.
    virtual void changed() {}

    uint32 getBitCount() const { return bitCount; }
    int32 getWordCount() const { return wordCount; }
    // Resizes the set. Whole words are kept, so bits above a smaller count inside the last kept word
    // keep their values and reappear when the count grows again within that word.
    void setBitCount(uint32 n);

    // Indices at or beyond the count grow the set to hold them.
    void setBit(uint32 index);
    void clearBit(uint32 index);
    void toggleBit(uint32 index);
    bool getBit(uint32 index) const;

    void setAll(); // every bit of every word, including those above the count in the last word
    void clearAll();

    // Equal when the counts match and every whole word matches.
    bool equals(const BitSet& other) const;
    bool differs(const BitSet& other) const { return !equals(other); }

    // Word-wise, only when both sets have the same bit count; no change call.
    void andWith(const BitSet& other);
    void orWith(const BitSet& other);
    void xorWith(const BitSet& other);

    bool isEmpty() const;
    uint32 countSet(int64 n = -1) const; // set bits among 0 ... n - 1; -1: the whole count
    // Lowest set / lowest clear / highest set bit; -1 when there is none (findFirstClear: 0 when no bit
    // is set, -1 when all are set); -2 for a set of 0 bits.
    int64 findFirstSet() const;
    int64 findFirstClear() const;
    int64 findLastSet() const;

    uint32 getWord(int32 index) const;      // 0 beyond the words
    void setWord(int32 index, uint32 word); // ignored beyond the words; no change call

private:
    uint32 bitCount = 0;
    int32 wordCount = 0;
    uint32* words = nullptr;
};

class IDSet : public BitSet {
public:
    IDSet(int32 base, uint32 step);

    int32 acquireId(); // base + the lowest free bit, growing by step bits when full
    void releaseId(int32 id);

    int32 getBase() const { return base; }
    uint32 getStep() const { return step; }

private:
    int32 base;
    uint32 step;
};

} // namespace Korvane
