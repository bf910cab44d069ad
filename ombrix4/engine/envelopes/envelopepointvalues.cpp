#include "ombrix4/engine/envelopes/envelopepointvalues.h"

#include "base/core/object/iptr.h"

namespace Ombrix {

Korvane::UValue* ParameterTypeEnvelopePoints::createValue() const {
    auto* value = new EnvelopePointsValue;
    MultiPointEnvelopeN<128, 1> defaults;
    Korvane::IPtr<MultiPointEnvelope::EnvelopPoints> points(new MultiPointEnvelope::EnvelopPoints, false);
    points->setFrom(defaults.pointsData(), defaults.pointCount());
    const int32 size = points->getDataSize();
    std::unique_ptr<uint8[]> block(new uint8[static_cast<size_t>(size)]);
    points->getData(block.get());
    value->setData(block.get(), size);
    return value;
}

std::unique_ptr<float[]> buildCustomFunctionTable(Korvane::IBStream* stream) {
    Korvane::IPtr<MultiPointEnvelope::EnvelopPoints> points(new MultiPointEnvelope::EnvelopPoints, false);
    if (!stream || !points->readFromStream(stream)) return nullptr;
    if (points->count() < 2) return nullptr;
    const EnvelopePoint* p = points->data();
    if (points->count() == 2 && p[0].level == 0.f && p[1].level == 1.f && p[0].curve == 0.f && p[1].curve == 0.f)
        return nullptr;

    MultiPointEnvelopeN<128, 1> envelope;
    envelope.setOption(MultiPointEnvelope::kZeroLastLevel, false);
    envelope.setPoints(p, points->count());
    const double length = envelope.totalTime();
    std::unique_ptr<float[]> table(new float[kCustomFunctionTableSize]);
    for (int32 i = 0; i <= 4096; ++i)
        table[i] = static_cast<float>(envelope.valueAt(length * i / 4096.0));
    table[4097] = table[4096];
    return table;
}

} // namespace Ombrix
