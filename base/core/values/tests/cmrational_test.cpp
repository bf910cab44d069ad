#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"
#include "base/core/values/cmrational.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Korvane {
namespace {

using TestSupport::refCountOf;

::testing::AssertionResult holds(const CmRational& r, int64 numerator, int64 denominator) {
    if (r.getNumerator() == numerator && r.getDenominator() == denominator) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.getNumerator() << "/" << r.getDenominator() << " instead of " << numerator
                                         << "/" << denominator;
}

// The cases of data/rational_cases.txt, made with Python's fractions module (make_rational_cases.py).
TEST(ValuesRational, AgreesWithPythonFractionsOnTheCaseTable) {
    std::ifstream file(KR_TEST_DATA_DIR "/values/tests/data/rational_cases.txt");
    ASSERT_TRUE(file.is_open());
    std::string line;
    int checked = 0;
    int checkedAgainstFraction = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        SCOPED_TRACE(line);
        std::istringstream in(line);
        std::string op, fractionNumerator, fractionDenominator;
        int64 a, b, c, d, n, dd;
        ASSERT_TRUE(in >> op >> a >> b >> c >> d >> n >> dd >> fractionNumerator >> fractionDenominator);
        CmRational x(a, b);
        const CmRational y(c, d);

        if (op == "cmp") {
            EXPECT_EQ(x.compareValue(y), n);
            EXPECT_EQ(x.compare(&y), n);
            ++checked;
            continue;
        }
        CmRational result;
        if (op == "reduce") {
            result = x;
            result.reduce();
        } else if (op == "add") {
            result = x.add(y);
        } else if (op == "sub") {
            result = x.subtract(y);
        } else if (op == "mul") {
            result = x.multiply(y);
        } else if (op == "div") {
            result = x.divide(y);
        } else {
            FAIL() << "unknown operation";
        }
        EXPECT_TRUE(holds(result, n, dd));
        ++checked;

        if (fractionNumerator == "-") continue;
        // Same value and lowest terms as the fraction; only the sign may sit in the denominator.
        int64 fn = std::stoll(fractionNumerator);
        int64 fd = std::stoll(fractionDenominator);
        ASSERT_NE(result.getDenominator(), 0);
        EXPECT_EQ(result.getNumerator() * fd, fn * result.getDenominator());
        EXPECT_EQ(result.getDenominator() < 0 ? -result.getDenominator() : result.getDenominator(), fd);
        ++checkedAgainstFraction;
    }
    EXPECT_GT(checked, 1500);
    EXPECT_GT(checkedAgainstFraction, 600);
}

TEST(ValuesRational, ArithmeticExamples) {
    EXPECT_TRUE(holds(CmRational(1, 2).add(CmRational(1, 3)), 5, 6));
    EXPECT_TRUE(holds(CmRational(1, 4).add(CmRational(1, 4)), 1, 2));
    EXPECT_TRUE(holds(CmRational(1, 2).subtract(CmRational(1, 2)), 0, 1));
    EXPECT_TRUE(holds(CmRational(3, 4).multiply(CmRational(2, 3)), 1, 2));
    EXPECT_TRUE(holds(CmRational(3, 4).divide(CmRational(3, 8)), 2, 1));
    // The operands stay as they were.
    CmRational a(2, 4);
    (void)a.add(CmRational(2, 4));
    EXPECT_TRUE(holds(a, 2, 4));
}

TEST(ValuesRational, ReductionKeepsTheSignWhereItIs) {
    struct Case {
        int64 n, d, rn, rd;
    };
    const Case cases[] = {{2, 4, 1, 2}, {-2, 4, -1, 2}, {2, -4, 1, -2}, {0, 0, 0, 0}, {0, 7, 0, 1}, {5, 0, 1, 0}};
    for (const Case& c : cases) {
        CmRational r(c.n, c.d);
        r.reduce();
        EXPECT_TRUE(holds(r, c.rn, c.rd));
    }
    EXPECT_EQ(gcdInt64(-12, 18), 6);
    EXPECT_EQ(gcdInt64(7, 0), 7);
    EXPECT_EQ(gcdInt64(0, -7), 7);
    EXPECT_EQ(gcdInt64(0, 0), 0);
    // The most negative value has no positive gcd with 0: nothing is divided.
    CmRational extreme(INT64_MIN, 0);
    extreme.reduce();
    EXPECT_TRUE(holds(extreme, INT64_MIN, 0));
    CmRational halves(INT64_MIN, 2);
    halves.reduce();
    EXPECT_TRUE(holds(halves, INT64_MIN / 2, 1));
}

TEST(ValuesRational, ExpandToDenominator) {
    CmRational r(3, 4);
    r.expandToDenominator(16);
    EXPECT_TRUE(holds(r, 12, 16));
    CmRational s(3, 4);
    s.expandToDenominator(2);
    EXPECT_TRUE(holds(s, 3, 4));
    CmRational t(1, 3);
    t.expandToDenominator(16);
    EXPECT_TRUE(holds(t, 8, 24));
    // Denominators that doubling cannot raise are left alone instead of looping for ever.
    for (int64 d : {int64(0), int64(-4)}) {
        CmRational u(1, d);
        u.expandToDenominator(16);
        EXPECT_TRUE(holds(u, 1, d));
    }
    // Doubling stops before a value would overflow.
    CmRational big(1, INT64_MAX / 2 + 1);
    big.expandToDenominator(INT64_MAX);
    EXPECT_TRUE(holds(big, 1, INT64_MAX / 2 + 1));
    CmRational wide(INT64_MAX / 2 + 1, 3);
    wide.expandToDenominator(16);
    EXPECT_TRUE(holds(wide, INT64_MAX / 2 + 1, 3));
}

TEST(ValuesRational, EqualityIsStructuralAndCompareIsByValue) {
    CmRational half(1, 2), twoQuarters(2, 4), otherHalf(1, 2);
    EXPECT_EQ(half.compare(&twoQuarters), 0);
    EXPECT_FALSE(half.equals(&twoQuarters));
    EXPECT_TRUE(half.equals(&otherHalf));
    EXPECT_TRUE(half.isIdentical(otherHalf));
    EXPECT_FALSE(half.isIdentical(twoQuarters));

    CmRational infinity(1, 0), five(5, 1), nothing(0, 0);
    EXPECT_EQ(infinity.compare(&five), 1);
    EXPECT_EQ(five.compare(&infinity), -1);
    // 0/0 is unordered: -1 both ways, 0 only against itself.
    EXPECT_EQ(nothing.compare(&five), -1);
    EXPECT_EQ(five.compare(&nothing), -1);
    EXPECT_EQ(nothing.compare(&nothing), 0);

    // Against other classes: identity and address order.
    IPtr<CmObject> other(new CmObject, false);
    EXPECT_FALSE(half.equals(other));
    EXPECT_EQ(half.compare(other), other->compare(&half) * -1);
    EXPECT_NE(half.compare(other), 0);
}

TEST(ValuesRational, IRationalKeepsTheValuesAsSet) {
    IPtr<CmRational> r(new CmRational(6, 8), false);
    void* answer = nullptr;
    ASSERT_EQ(r->queryInterface(IRational::iid.toTUID(), &answer), kResultOk);
    auto* rational = static_cast<IRational*>(answer);
    EXPECT_EQ(rational, static_cast<IRational*>(r.get()));
    EXPECT_EQ(rational->getNumerator(), 6);
    EXPECT_EQ(rational->getDenominator(), 8);
    rational->setRational(6, 8);
    EXPECT_EQ(rational->getDenominator(), 8);
    rational->setRational(-3, 0);
    EXPECT_TRUE(holds(*r, -3, 0));
    EXPECT_EQ(refCountOf(r.get()), 2u);
    rational->release();
    EXPECT_EQ(refCountOf(r.get()), 1u);
}

TEST(ValuesRational, ClassRecordsByNameAndByIdentifier) {
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);

    IPtr<FObject> byName(factory->createInstanceByName("CmRational"), false);
    ASSERT_NE(byName.get(), nullptr);
    ASSERT_TRUE(byName->isTypeOf("CmRational", false));
    auto* rational = static_cast<CmRational*>(byName.get());
    EXPECT_TRUE(holds(*rational, 0, 1));

    IPtr<FObject> byId(factory->createInstance(IRational::iid.toTUID()), false);
    ASSERT_NE(byId.get(), nullptr);
    IPtr<IRational> viaId;
    viaId.queryFrom(byId.get());
    ASSERT_NE(viaId.get(), nullptr);
    EXPECT_EQ(viaId->getNumerator(), 0);
    EXPECT_EQ(viaId->getDenominator(), 1);
}

TEST(ValuesRational, CloneCopiesBothValues) {
    CmRational r(-7, 12);
    IPtr<CmObject> copy(r.clone(), false);
    ASSERT_NE(copy.get(), nullptr);
    ASSERT_TRUE(copy->isA("CmRational"));
    EXPECT_TRUE(holds(*static_cast<CmRational*>(copy.get()), -7, 12));
    EXPECT_EQ(refCountOf(copy.get()), 1u);
}

TEST(ValuesRational, AttributeForm) {
    IPtr<FAttributes> attributes(new FAttributes, false);
    CmRational r(-3, 8);
    ASSERT_TRUE(r.storeAttributes(*attributes));
    int64 value = 0;
    ASSERT_TRUE(attributes->getInt64("Numerator", value));
    EXPECT_EQ(value, -3);
    ASSERT_TRUE(attributes->getInt64("Denominator", value));
    EXPECT_EQ(value, 8);
    CmRational back(1, 1);
    ASSERT_TRUE(back.restoreAttributes(*attributes));
    EXPECT_TRUE(holds(back, -3, 8));

    // Without "Denominator": the numerator is taken, the denominator stays, failure.
    IPtr<FAttributes> onlyNumerator(new FAttributes, false);
    onlyNumerator->setInt64("Numerator", 5);
    CmRational partial(1, 7);
    EXPECT_FALSE(partial.restoreAttributes(*onlyNumerator));
    EXPECT_TRUE(holds(partial, 5, 7));

    // Without "Numerator" the denominator is not read either.
    IPtr<FAttributes> onlyDenominator(new FAttributes, false);
    onlyDenominator->setInt64("Denominator", 9);
    CmRational untouched(1, 7);
    EXPECT_FALSE(untouched.restoreAttributes(*onlyDenominator));
    EXPECT_TRUE(holds(untouched, 1, 7));
}

} // namespace
} // namespace Korvane
