// Parameters whose value is a whole point list: the envelope components' points and the modulation
// sources' custom transfer function. Their values are data values of EnvelopPoints.
#pragma once

#include "ombrix4/engine/envelopes/multipointenvelope.h"

#include <memory>

namespace Ombrix {

using EnvelopePointsValue = UDataValue<MultiPointEnvelope::EnvelopPoints>;
using ParameterTypeEnvelopePointData = ParameterTypeData<MultiPointEnvelope::EnvelopPoints>;

// The custom transfer function's points: values start empty.
class ParameterTypeFuncData : public ParameterTypeEnvelopePointData {
public:
    ParameterType* clone() const override { return new ParameterTypeFuncData; }
};

// An envelope component's points: values start with the four points of the default envelope.
class ParameterTypeEnvelopePoints : public ParameterTypeEnvelopePointData {
public:
    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override { return new ParameterTypeEnvelopePointData; }
};

// Entries of a custom function table: 4097 samples over the curve's length and a repeat of the last.
inline constexpr int32 kCustomFunctionTableSize = 4098;

// Samples the point block held in stream into a table; null when the stream does not read, the block is
// refused, it holds fewer than two points, or it is the straight line from 0 to 1 (which needs no table).
std::unique_ptr<float[]> buildCustomFunctionTable(Korvane::IBStream* stream);

} // namespace Ombrix
