#include "base/core/values/cmrational.h"

#include "base/core/attributes/fattributes.h"

#include <limits>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmRational, CmObject)

namespace {

// Made by identifier: the caller asks the new object for IRational.
FObject* newRationalById() {
    return new (std::nothrow) CmRational;
}

// 64-bit two's-complement arithmetic: the values wrap on overflow instead of being undefined.
inline int64 wrapMul(int64 a, int64 b) {
    return static_cast<int64>(static_cast<uint64>(a) * static_cast<uint64>(b));
}
inline int64 wrapAdd(int64 a, int64 b) {
    return static_cast<int64>(static_cast<uint64>(a) + static_cast<uint64>(b));
}
inline int64 wrapSub(int64 a, int64 b) {
    return static_cast<int64>(static_cast<uint64>(a) - static_cast<uint64>(b));
}
inline uint64 magnitude(int64 value) {
    return value < 0 ? 0 - static_cast<uint64>(value) : static_cast<uint64>(value);
}

CmRational reduced(int64 numerator, int64 denominator) {
    CmRational result(numerator, denominator);
    result.reduce();
    return result;
}

} // namespace

MetaClass CmRational::classIdRecord(nullptr, &newRationalById, IRational::iid.toTUID(), nullptr, 0);

// Computed on magnitudes, so that the most negative value has one; gcd(-2^63, 0) itself does not fit
// and comes back negative, which reduce treats as "nothing to divide".
int64 gcdInt64(int64 a, int64 b) {
    uint64 x = magnitude(a);
    uint64 y = magnitude(b);
    while (y > 0) {
        uint64 rest = x % y;
        x = y;
        y = rest;
    }
    return static_cast<int64>(x);
}

CmRational::~CmRational() = default;

tresult CmRational::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IRational)
    return CmObject::queryInterface(queryIid, obj);
}

CmRational CmRational::add(const CmRational& other) const {
    if (denominator == other.denominator) return reduced(wrapAdd(numerator, other.numerator), denominator);
    return reduced(wrapAdd(wrapMul(numerator, other.denominator), wrapMul(other.numerator, denominator)),
                   wrapMul(denominator, other.denominator));
}

CmRational CmRational::subtract(const CmRational& other) const {
    if (denominator == other.denominator) return reduced(wrapSub(numerator, other.numerator), denominator);
    return reduced(wrapSub(wrapMul(numerator, other.denominator), wrapMul(other.numerator, denominator)),
                   wrapMul(denominator, other.denominator));
}

CmRational CmRational::multiply(const CmRational& other) const {
    return reduced(wrapMul(numerator, other.numerator), wrapMul(denominator, other.denominator));
}

CmRational CmRational::divide(const CmRational& other) const {
    return reduced(wrapMul(numerator, other.denominator), wrapMul(denominator, other.numerator));
}

void CmRational::reduce() {
    int64 g = gcdInt64(numerator, denominator);
    if (g > 1) {
        numerator /= g;
        denominator /= g;
    }
}

void CmRational::expandToDenominator(int64 minimum) {
    // A denominator of 0 or below never grows by doubling, so it is left alone instead of looping for
    // ever; doubling also stops where either value would overflow (the value must not change).
    constexpr int64 kHalf = std::numeric_limits<int64>::max() / 2;
    while (denominator > 0 && denominator < minimum && denominator <= kHalf && numerator <= kHalf &&
           numerator >= -kHalf) {
        numerator *= 2;
        denominator *= 2;
    }
}

int32 CmRational::compareValue(const CmRational& other) const {
    if (isIdentical(other)) return 0;
    double x = static_cast<double>(numerator) / static_cast<double>(denominator);
    double y = static_cast<double>(other.numerator) / static_cast<double>(other.denominator);
    if (x == y) return 0;
    return x > y ? 1 : -1;
}

bool CmRational::equals(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true)) return isIdentical(*static_cast<const CmRational*>(other));
    return CmObject::equals(other);
}

int32 CmRational::compare(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true)) return compareValue(*static_cast<const CmRational*>(other));
    return CmObject::compare(other);
}

bool CmRational::storeAttributes(FAttributes& attributes) {
    attributes.setInt64("Numerator", numerator);
    attributes.setInt64("Denominator", denominator);
    return true;
}

bool CmRational::restoreAttributes(FAttributes& attributes) {
    return attributes.getInt64("Numerator", numerator) && attributes.getInt64("Denominator", denominator);
}

} // namespace Korvane
