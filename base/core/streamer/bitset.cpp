#include "base/core/streamer/bitset.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace Korvane {

namespace {

constexpr uint32 bitMask(uint32 index) {
    return 1u << (index & 31u);
}

// The bits of word w that lie below the count.
uint32 usedMask(uint32 bitCount, int32 w) {
    uint64 first = static_cast<uint64>(w) * 32u;
    if (first + 32u <= bitCount) return 0xFFFFFFFFu;
    if (first >= bitCount) return 0;
    return (1u << (bitCount - first)) - 1u;
}

} // namespace

BitSet::BitSet() = default;

BitSet::BitSet(uint32 n) {
    setBitCount(n);
}

BitSet::BitSet(const BitSet& other) {
    setBitCount(other.bitCount);
    if (words && other.words) std::memcpy(words, other.words, sizeof(uint32) * std::min(wordCount, other.wordCount));
}

BitSet& BitSet::operator=(const BitSet& other) {
    if (this == &other) return *this;
    setBitCount(other.bitCount);
    if (words && other.words) std::memcpy(words, other.words, sizeof(uint32) * std::min(wordCount, other.wordCount));
    return *this;
}

BitSet::~BitSet() {
    delete[] words;
}

void BitSet::setBitCount(uint32 n) {
    if (n == 0) {
        delete[] words;
        words = nullptr;
        wordCount = 0;
        bitCount = 0;
        return;
    }
    auto newWordCount = static_cast<int32>((static_cast<uint64>(n) + 31u) / 32u);
    if (newWordCount == wordCount) {
        for (uint32 i = n; i < bitCount; ++i) {
            words[i / 32u] &= ~bitMask(i);
            changed();
        }
        bitCount = n;
        return;
    }
    auto* newWords = new (std::nothrow) uint32[static_cast<size_t>(newWordCount)]();
    if (newWords && words) std::memcpy(newWords, words, sizeof(uint32) * std::min(wordCount, newWordCount));
    delete[] words;
    words = newWords;
    // Without words the set is empty: every bit reads as clear.
    wordCount = newWords ? newWordCount : 0;
    bitCount = newWords ? n : 0;
}

void BitSet::setBit(uint32 index) {
    if (index >= bitCount) {
        if (index == UINT32_MAX) return; // a count of index + 1 cannot be held
        setBitCount(index + 1);
    }
    if (!words) return;
    words[index / 32u] |= bitMask(index);
    changed();
}

void BitSet::clearBit(uint32 index) {
    if (index >= bitCount) {
        if (index == UINT32_MAX) return;
        setBitCount(index + 1);
    }
    if (!words) return;
    words[index / 32u] &= ~bitMask(index);
    changed();
}

void BitSet::toggleBit(uint32 index) {
    if (index >= bitCount) {
        if (index == UINT32_MAX) return;
        setBitCount(index + 1);
    }
    if (!words) return;
    words[index / 32u] ^= bitMask(index);
    changed();
}

bool BitSet::getBit(uint32 index) const {
    return words && index < bitCount && (words[index / 32u] & bitMask(index)) != 0;
}

void BitSet::setAll() {
    if (words) std::memset(words, 0xFF, sizeof(uint32) * wordCount);
    changed();
}

void BitSet::clearAll() {
    if (words) std::memset(words, 0, sizeof(uint32) * wordCount);
    changed();
}

bool BitSet::equals(const BitSet& other) const {
    if (bitCount != other.bitCount || wordCount != other.wordCount) return false;
    return wordCount == 0 || std::memcmp(words, other.words, sizeof(uint32) * wordCount) == 0;
}

void BitSet::andWith(const BitSet& other) {
    if (bitCount != other.bitCount || wordCount != other.wordCount) return;
    for (int32 i = 0; i < wordCount; ++i)
        words[i] &= other.words[i];
}

void BitSet::orWith(const BitSet& other) {
    if (bitCount != other.bitCount || wordCount != other.wordCount) return;
    for (int32 i = 0; i < wordCount; ++i)
        words[i] |= other.words[i];
}

void BitSet::xorWith(const BitSet& other) {
    if (bitCount != other.bitCount || wordCount != other.wordCount) return;
    for (int32 i = 0; i < wordCount; ++i)
        words[i] ^= other.words[i];
}

bool BitSet::isEmpty() const {
    for (int32 w = 0; w < wordCount; ++w)
        if (words[w] & usedMask(bitCount, w)) return false;
    return true;
}

uint32 BitSet::countSet(int64 n) const {
    if (n == -1 || n > static_cast<int64>(bitCount)) n = bitCount;
    if (n <= 0) return 0;
    auto limit = static_cast<uint32>(n);
    uint32 count = 0;
    for (int32 w = 0; w < wordCount; ++w)
        count += static_cast<uint32>(std::popcount(words[w] & usedMask(limit, w)));
    return count;
}

int64 BitSet::findFirstSet() const {
    if (bitCount == 0) return -2;
    for (int32 w = 0; w < wordCount; ++w)
        if (uint32 bits = words[w] & usedMask(bitCount, w)) return static_cast<int64>(w) * 32 + std::countr_zero(bits);
    return -1;
}

int64 BitSet::findFirstClear() const {
    if (bitCount == 0) return -2;
    for (int32 w = 0; w < wordCount; ++w)
        if (uint32 bits = ~words[w] & usedMask(bitCount, w)) return static_cast<int64>(w) * 32 + std::countr_zero(bits);
    return -1;
}

int64 BitSet::findLastSet() const {
    if (bitCount == 0) return -2;
    for (int32 w = wordCount - 1; w >= 0; --w)
        if (uint32 bits = words[w] & usedMask(bitCount, w))
            return static_cast<int64>(w) * 32 + 31 - std::countl_zero(bits);
    return -1;
}

uint32 BitSet::getWord(int32 index) const {
    return index >= 0 && index < wordCount ? words[index] : 0;
}

void BitSet::setWord(int32 index, uint32 word) {
    if (index >= 0 && index < wordCount) words[index] = word;
}

//------------------------------------------------------------------------------------------------

IDSet::IDSet(int32 base, uint32 step) : BitSet(step), base(base), step(step) {}

int32 IDSet::acquireId() {
    int64 c = findFirstClear();
    if (c < 0) {
        c = getBitCount();
        uint64 grown = static_cast<uint64>(getBitCount()) + step;
        if (grown <= UINT32_MAX) setBitCount(static_cast<uint32>(grown));
    }
    setBit(static_cast<uint32>(c));
    return static_cast<int32>(base + c);
}

void IDSet::releaseId(int32 id) {
    // Identifiers below the base were never handed out; they must not grow the set to 2^32 bits.
    if (id < base) return;
    clearBit(static_cast<uint32>(static_cast<int64>(id) - base));
}

} // namespace Korvane
