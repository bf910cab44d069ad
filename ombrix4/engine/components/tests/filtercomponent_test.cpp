// The zone filter component: parameter decoding, change counters, fatness values, shapes per filter type and
// the choice of kernel family.
#include "ombrix4/engine/components/filtercomponent.h"
#include "ombrix4/engine/components/filterparameters.h"
#include "ombrix4/engine/components/filtershape.h"

#include "base/dsp/filterkernels/filterkerneltable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Ombrix {
namespace {

double listValue(int32_t index, int32_t count) {
    return static_cast<double>(index) / (count - 1);
}

TEST(FilterComponent, ConstructionDefaults) {
    Filter filter;
    EXPECT_EQ(filter.sampleRate, 44100.0);
    EXPECT_EQ(filter.cutoff, 1.0);
    EXPECT_EQ(filter.centerKey, 36);
    EXPECT_EQ(filter.inputGain, 1.0);
    EXPECT_EQ(filter.outputGain, 1.0);
    EXPECT_EQ(filter.type, FilterType::Off);
}

TEST(FilterComponent, ModeStoresItsMorphKind) {
    Filter filter;
    filter.setParameter(Filter::kMode, 1.0);
    EXPECT_EQ(filter.mode, FilterMode::MorphXY);
    EXPECT_EQ(filter.morphKind, 3);
    filter.setParameter(Filter::kMode, listValue(FilterMode::DualParallel, FilterMode::Count));
    EXPECT_EQ(filter.mode, FilterMode::DualParallel);
    EXPECT_EQ(filter.morphKind, 0);
}

TEST(FilterComponent, DecodesItsRows) {
    Filter filter;
    filter.setParameter(Filter::kCenterKey, static_cast<float>(60.0 / 127.0));
    EXPECT_EQ(filter.centerKey, 60);
    filter.setParameter(Filter::kVelocityToCutoff, 1.0); // 200 % shown, stored 1.0
    EXPECT_DOUBLE_EQ(filter.velocityToCutoff, 1.0);
    filter.setParameter(Filter::kEnvelopeAmount, 1.0);
    EXPECT_NEAR(filter.envelopeAmount, 1.0, 1e-6);
    filter.setParameter(Filter::kEnvelopeAmount, 0.5);
    EXPECT_NEAR(filter.envelopeAmount, 0.0, 1e-12);
    filter.setParameter(Filter::kKeyFollow, 0.75);
    EXPECT_FLOAT_EQ(filter.keyFollow, 1.0f);
    filter.setParameter(Filter::kCutoffOffset, 0.25);
    EXPECT_DOUBLE_EQ(filter.cutoffOffset, -0.5);
    filter.setParameter(Filter::kInputGain, 1.0);
    EXPECT_NEAR(filter.inputGain, std::pow(10.0, 24.0 / 20.0), 1e-9);
    filter.setParameter(Filter::kResonanceStop, 0.5); // the geometric mean of 20 and 1000 Hz
    EXPECT_NEAR(filter.resonanceStop, 2.0 * std::sqrt(20000.0) / 44100.0, 1e-6);
    filter.setParameter(Filter::kO3Compatibility, 0.5);
    EXPECT_TRUE(filter.o3Compatibility);
    filter.setParameter(999, 1.0); // not in the table: ignored
}

TEST(FilterComponent, CountsClipAndShapeWrites) {
    Filter filter;
    for (int32_t id = Filter::kResonanceScale; id <= Filter::kBassBoost; ++id)
        filter.setParameter(id, 0.5);
    EXPECT_EQ(filter.clipChangeCount, 10);
    EXPECT_EQ(filter.shapeChangeCount, 0);
    for (int32_t id : {Filter::kClipPosition, Filter::kShapeA, Filter::kShapeB, Filter::kShapeC, Filter::kShapeD})
        filter.setParameter(id, 0.0);
    EXPECT_EQ(filter.shapeChangeCount, 5);
    EXPECT_EQ(filter.clipChangeCount, 10);
    filter.shapeChangeCount = 0x7fffffff;
    filter.setParameter(Filter::kShapeA, 0.0);
    EXPECT_EQ(filter.shapeChangeCount, static_cast<int32_t>(0x80000000u));
}

// Stored frequencies are fractions of the rate; a later rate change keeps the frequency they stand for.
TEST(FilterComponent, SampleRateChangeKeepsStoredFrequencies) {
    Filter filter;
    filter.setParameter(Filter::kClipLowPass, 1.0); // 10000 Hz
    EXPECT_NEAR(filter.clipLowPass, 20000.0 / 44100.0, 1e-9);
    filter.setSampleRate(96000.0);
    EXPECT_NEAR(filter.clipLowPass, 20000.0 / 96000.0, 1e-9);
    EXPECT_DOUBLE_EQ(filter.samplePeriod, 1.0 / 96000.0);
}

TEST(FilterComponent, FatnessWritesDerivedValuesAboveAThousandth) {
    Filter filter;
    filter.setParameter(Filter::kFatness, 0.0005);
    EXPECT_FLOAT_EQ(filter.fatness, 0.0005f);
    EXPECT_EQ(filter.fatnessMid, 0.0f);
    filter.setParameter(Filter::kFatness, 0.5);
    EXPECT_FLOAT_EQ(filter.fatness, 0.5f);
    EXPECT_FLOAT_EQ(filter.fatness025, 0.0125f);
    EXPECT_FLOAT_EQ(filter.fatnessMid, 0.25f);
    EXPECT_FLOAT_EQ(filter.fatnessInverse, 0.5f);
    EXPECT_FLOAT_EQ(filter.fatnessInverseMid, 1.0f);
    EXPECT_FLOAT_EQ(filter.fatnessAmount, 0.5f);
    EXPECT_FLOAT_EQ(filter.fatnessStep, 1.0f / 4096.0f);
    EXPECT_EQ(fatnessCurve[0], 0.0f);
    EXPECT_GT(fatnessCurve[2047], fatnessCurve[1024]);
    EXPECT_FLOAT_EQ(fatnessBlend[1024], (0.5f + fatnessCurve[1024]) / 2.0f);
}

TEST(FilterComponent, TypeQueries) {
    for (int32_t t = -1; t < 12; ++t) {
        const bool kernel = (t >= 1 && t <= 6) || t == 9 || t == 10;
        EXPECT_EQ(Filter::isKernelFilterType(t), kernel) << t;
        EXPECT_EQ(Filter::hasDistortion(t), t >= 2 && t <= 8) << t;
    }
    EXPECT_TRUE(Filter::isDualMode(FilterMode::DualSerial));
    EXPECT_TRUE(Filter::isDualMode(FilterMode::DualParallel));
    EXPECT_FALSE(Filter::isDualMode(FilterMode::Morph2));
}

TEST(FilterComponent, ShapesOfferedPerType) {
    struct Case {
        int32_t type;
        int32_t available;
    };
    for (const Case& c : {Case{FilterType::Classic, 24}, Case{FilterType::Ombrix3, 5}, Case{FilterType::Zezurad, 13},
                          Case{FilterType::Off, 0}}) {
        int32_t count = 0;
        for (int32_t s = 0; s < FilterShape::Count; ++s)
            count += Filter::isShapeAvailable(c.type, s) ? 1 : 0;
        EXPECT_EQ(count, c.available) << c.type;
    }
    EXPECT_FALSE(Filter::isShapeAvailable(FilterType::Zezurad, FilterShape::BP36));
    EXPECT_EQ(Filter::effectiveShape(FilterType::Zezurad, FilterShape::BP36), FilterShape::BP12);
    EXPECT_FALSE(Filter::isShapeAvailable(FilterType::Classic, FilterShape::CombPlus));
    EXPECT_EQ(Filter::effectiveShape(FilterType::Classic, FilterShape::CombPlus), FilterShape::AP);
    EXPECT_EQ(Filter::effectiveShape(FilterType::Ombrix3, FilterShape::HP24), FilterShape::HP12);
    EXPECT_EQ(Filter::effectiveShape(FilterType::Ombrix3, FilterShape::LP36), FilterShape::LP24);
    EXPECT_EQ(Filter::effectiveShape(FilterType::Off, FilterShape::LP24), FilterShape::LP12);
    EXPECT_EQ(Filter::effectiveShape(FilterType::Classic, 40), FilterShape::LP12);
}

TEST(FilterComponent, SelectsTheKernelFamily) {
    struct Case {
        int32_t type, mode, a, b, c, d, row, column;
    };
    using namespace FilterShape;
    for (const Case& k : {Case{FilterType::HardClip, FilterMode::Single, LP6, LP24, LP24, LP24, 1, 2},
                          Case{FilterType::HardClip, FilterMode::DualSerial, LP6, LP36, LP24, LP24, 4, 0},
                          Case{FilterType::Eco, FilterMode::Morph4, LP24, HP12, BR12, LP6, 4, 0},
                          Case{FilterType::Ombrix3, FilterMode::Single, LP24, LP24, LP24, LP24, 1, 0},
                          Case{FilterType::RateRedKF, FilterMode::Morph2, LP6, HP18, LP6, LP6, 3, 4}}) {
        Filter filter;
        filter.type = k.type;
        filter.mode = k.mode;
        filter.shapes[0] = k.a, filter.shapes[1] = k.b, filter.shapes[2] = k.c, filter.shapes[3] = k.d;
        EXPECT_EQ(filter.selectKernelFamily(), DSP::getFilterKernel(k.column, k.row)) << k.type << "/" << k.mode;
    }
}

TEST(FilterParameterRows, ListOrderAndIds) {
    const ModuleParameterDefinition* rows = filterParameterRows();
    const Korvane::int32 ids[kFilterParameterRowCount] = {1,  2,  3,  4,  5,  6,  7,  8,  49, 50, 51,
                                                          52, 53, 54, 55, 60, 61, 63, 64, 12, 13, 14,
                                                          15, 16, 17, 18, 19, 20, 21, 22, 40, 41, 42};
    for (Korvane::int32 i = 0; i < kFilterParameterRowCount; ++i) {
        EXPECT_EQ(rows[i].id, (kFilterComponentId << 16) | static_cast<uint32>(ids[i])) << i;
        ASSERT_NE(rows[i].type, nullptr) << i;
    }
    EXPECT_STREQ(rows[0].name, "Type");
    EXPECT_STREQ(rows[4].name, "Keytrack");
    EXPECT_EQ(rows[0].flags, 0x2000000u);
}

// The row defaults applied as a component list applies them give the documented plain values.
TEST(FilterParameterRows, DefaultsGiveThePlainDefaults) {
    Filter filter;
    const ModuleParameterDefinition* rows = filterParameterRows();
    for (Korvane::int32 i = 0; i < kFilterParameterRowCount; ++i)
        filter.setParameter(static_cast<Korvane::int32>(rows[i].id & 0xffff), rows[i].defaultValue);
    EXPECT_EQ(filter.centerKey, 60);
    EXPECT_EQ(filter.cutoff, 1.0);
    EXPECT_NEAR(filter.envelopeAmount, 0.0, 1e-12);
    EXPECT_EQ(filter.keyFollow, 0.0f);
    EXPECT_NEAR(filter.resonanceScale, 1.0, 1e-5);
    EXPECT_NEAR(filter.resonanceStop * 44100.0 / 2.0, 141.4, 0.1);
    EXPECT_NEAR(filter.clipLowPass * 44100.0 / 2.0, 2000.0, 0.5);
    EXPECT_NEAR(filter.clipHighPass * 44100.0 / 2.0, 176.9, 0.5);
    EXPECT_DOUBLE_EQ(filter.clipMix1, 1.0);
    EXPECT_DOUBLE_EQ(filter.inputGain, 1.0);
    EXPECT_DOUBLE_EQ(filter.outputGain, 1.0);
    EXPECT_EQ(filter.type, FilterType::Off);
    // Decoding agrees with the rows' own types.
    EXPECT_NEAR(rows[1].type->toPlain(1.0), 22000.0, 1e-6);
    EXPECT_NEAR(rows[3].type->toPlain(1.0), 100.0, 1e-6);
    filter.setParameter(Filter::kEnvelopeAmount, 0.8);
    EXPECT_NEAR(filter.envelopeAmount, rows[3].type->toPlain(0.8) / 100.0, 1e-6);
    filter.setParameter(Filter::kResonanceStop, 0.3);
    EXPECT_NEAR(filter.resonanceStop, 2.0 * rows[20].type->toPlain(0.3) / 44100.0, 1e-12);
}

// Releases the value a type created.
struct ValueRef {
    explicit ValueRef(Korvane::UValue* v) : value(v) {}
    ~ValueRef() {
        if (value) value->release();
    }
    Korvane::UValue* value;
};

std::vector<Korvane::int32> menuTags(const FilterShapeValue& value) {
    std::vector<Korvane::int32> tags;
    for (Korvane::int32 i = 0; i < value.getRootMenu()->countItems(); ++i)
        tags.push_back(value.getRootMenu()->getItem(i)->tag);
    return tags;
}

TEST(FilterShapeMenu, OffersTheShapesOfTheFilterType) {
    const ParameterTypeFilterShape type;
    ASSERT_EQ(type.getEntryCount(), 30);
    ValueRef ref(type.createValue());
    auto* value = dynamic_cast<FilterShapeValue*>(ref.value);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getRootMenu()->countItems(), 0);
    EXPECT_EQ(value->getMax(), 29);
    value->setFilterType(FilterType::Ombrix3);
    EXPECT_EQ(menuTags(*value), (std::vector<Korvane::int32>{0, 2, 4, 12, 14}));
    EXPECT_EQ(value->getMax(), 29);
    value->getRootMenu()->addItem(u"marker", 99);
    value->setFilterType(FilterType::Ombrix3); // the same type: no rebuild
    EXPECT_EQ(value->getRootMenu()->countItems(), 6);
    value->setFilterType(FilterType::Zezurad);
    EXPECT_EQ(menuTags(*value), (std::vector<Korvane::int32>{0, 2, 4, 5, 10, 12, 14, 15, 24, 25, 27, 28, 29}));
    value->setFilterType(FilterType::Classic);
    EXPECT_EQ(value->getRootMenu()->countItems(), 24);
}

TEST(FilterShapeMenu, CubicFrequencyType) {
    const ParameterTypeFloatX3 type(20.0, 20020.0, u"Hz", u"%.0f", 0);
    EXPECT_DOUBLE_EQ(type.toPlain(0.5), 20.0 + 20000.0 / 8.0);
    EXPECT_NEAR(type.toNormalized(2520.0), 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(type.toPlain(1.0), 20020.0);
    std::unique_ptr<ParameterType> copy(type.clone());
    EXPECT_DOUBLE_EQ(copy->toPlain(0.5), 2520.0);
}

} // namespace
} // namespace Ombrix
