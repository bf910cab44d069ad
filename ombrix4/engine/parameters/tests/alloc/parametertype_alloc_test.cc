// The audio threads call toPlain and toNormalized: they must never allocate or lock. This test
// program installs the counting hooks and counts while the conversions of every kind run.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/parameters/udatavalue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Ombrix;
namespace Counting = Korvane::Counting;

namespace {

struct NoData : UDataValueBase {
    int32 getDataSize() override { return 0; }
    bool getData(void*) override { return true; }
    bool setData(const void*, int32) override { return true; }
    UDataValueBase* newInstance() override { return new NoData; }
};

} // namespace

TEST(ParamTypeAllocation, ConversionsAllocateNothing) {
    std::vector<std::unique_ptr<ParameterType>> types;
    types.emplace_back(new ParameterTypeInt(0, 127, u"", u"%.0f"));
    types.emplace_back(new ParameterTypeIntWithMinText(0, 10, u"", u"%.0f"));
    types.emplace_back(new ParameterTypeBytes);
    types.emplace_back(new ParameterTypeMask);
    types.emplace_back(new ParameterTypeOffOn);
    types.emplace_back(new ParameterTypeFloat(-96., 0., u"dB", u"%.1f", 1));
    types.emplace_back(new ParameterTypeFloatWithMinText(0, 100, u"ms", u"%.0f"));
    types.emplace_back(new ParameterTypeFloatHold(0., 100., u"%", u"%.1f"));
    types.emplace_back(new ParameterTypeFloatExp(20., 20000., u"Hz", u"%.0f", 0, 1.));
    types.emplace_back(new ParameterTypeExpDbLevel(-96., -6., 0., u"dB", u"%.1f"));
    types.emplace_back(new ParameterTypedBLevelFloat(-96., 12., u"dB", u"%.1f"));
    types.emplace_back(new ParameterTypePan(u"LCR"));
    types.emplace_back(new ParameterTypeLR(u"LCR", -1., 1., u"", u"%.2f"));
    types.emplace_back(new ParameterTypeSinhFloat(-50., 100., 0.5, 2., u"", u"%.2f"));
    types.emplace_back(new ParameterTypeStringList(0, u"Off", u"On", u"Auto", nullptr));
    types.emplace_back(new ParameterTypeMenuStringList(0, u"Bus\\Bus 1", u"~Aux", nullptr));
    types.emplace_back(new ParameterTypeMidiChannel(2, true));
    types.emplace_back(new ParameterTypeMidiNote);
    types.emplace_back(new ParameterTypeMidiKey);
    types.emplace_back(new ParameterTypeMidiController(1, u"0:129;", u"none"));
    types.emplace_back(new ParameterTypeString(u"text"));
    types.emplace_back(new ParameterTypeStringUTF8(u"text"));
    types.emplace_back(new ParameterTypeData<NoData>);

    // The counter works: an allocation while counting is seen. The operator is called directly, and its
    // result kept, because a new-expression's allocation may be left out by the compiler.
    Counting::begin();
    void* probe = ::operator new(sizeof(int));
    Counting::keep(probe);
    const Counting::Counts probed = Counting::end();
    ::operator delete(probe);
    ASSERT_EQ(probed.allocations, 1);

    double sum = 0;
    Counting::begin();
    for (int round = 0; round < 2000; ++round) {
        double x = (round % 1201) / 1000.0 - 0.1; // also outside 0..1
        for (const auto& type : types) {
            double plain = type->toPlain(x);
            sum += type->toNormalized(plain);
            sum += type->toNormalized(plain * 3. - 7.);
        }
    }
    const Counting::Counts counted = Counting::end();
    EXPECT_EQ(counted.allocations, 0);
    EXPECT_EQ(counted, Counting::Counts{}); // no release or lock either
    EXPECT_TRUE(sum == sum);
}
