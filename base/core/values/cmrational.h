// CmRational: the object model's fraction value (time signatures, note values).
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/values/irational.h"

namespace Korvane {

// Greatest common divisor of |a| and |b| by Euclid's algorithm; gcd(a, 0) = |a|, gcd(0, 0) = 0.
int64 gcdInt64(int64 a, int64 b);

// A numerator and a denominator, both signed 64-bit, kept as set: no reduction except by the
// arithmetic operations, no sign rule (a negative denominator stays negative), and 0 is accepted as
// denominator. Made by the class factory by name ("CmRational") and by the identifier of IRational;
// new objects from there hold 0/1.
class CmRational : public CmObject, public IRational {
public:
    KR_DECLARE_CMOBJECT(CmRational, CmObject)

    CmRational() noexcept : CmRational(0, 1) {}
    CmRational(int64 numerator, int64 denominator) noexcept : numerator(numerator), denominator(denominator) {}
    CmRational(const CmRational& other) noexcept
        : CmObject(other), IRational(), numerator(other.numerator), denominator(other.denominator) {}
    // Copies the value only (the reference count stays the object's own).
    CmRational& operator=(const CmRational& other) noexcept {
        assign(other);
        return *this;
    }
    ~CmRational() override;

    // IRational answers the IRational part; everything else goes to FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // IRational.
    void setRational(int64 newNumerator, int64 newDenominator) override {
        numerator = newNumerator;
        denominator = newDenominator;
    }
    int64 getNumerator() override { return numerator; }
    int64 getDenominator() override { return denominator; }

    int64 getNumerator() const { return numerator; }
    int64 getDenominator() const { return denominator; }

    // Arithmetic: new, reduced values. With equal denominators the numerators are combined directly.
    // The products are taken in 64-bit two's complement (they wrap on overflow).
    CmRational add(const CmRational& other) const;
    CmRational subtract(const CmRational& other) const;
    CmRational multiply(const CmRational& other) const;
    CmRational divide(const CmRational& other) const;
    // Divides both by their greatest common divisor when it is above 1.
    void reduce();
    // Doubles numerator and denominator while the denominator is below minimum (3/4 with 16: 12/16).
    // A denominator of 0 or below, and a doubling that would overflow, end it.
    void expandToDenominator(int64 minimum);
    void assign(const CmRational& other) {
        numerator = other.numerator;
        denominator = other.denominator;
    }
    // Both values equal, without reduction (1/2 and 2/4 differ).
    bool isIdentical(const CmRational& other) const {
        return numerator == other.numerator && denominator == other.denominator;
    }
    // 0 when identical; otherwise the values compared as doubles: 0 equal, 1 greater, -1 smaller or
    // unordered (0/0 is unordered).
    int32 compareValue(const CmRational& other) const;

    // With another CmRational: isIdentical / compareValue; else CmObject's identity and address order.
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;
    // "Numerator" and "Denominator" as 64-bit integers.
    bool storeAttributes(FAttributes& attributes) override;
    // "Numerator", and only then "Denominator"; true when both were read (a missing denominator keeps
    // the old one beside the new numerator).
    bool restoreAttributes(FAttributes& attributes) override;

    // The record that makes the class by its identifier (no name, no parent).
    static MetaClass classIdRecord;

private:
    int64 numerator;
    int64 denominator;
};

} // namespace Korvane
