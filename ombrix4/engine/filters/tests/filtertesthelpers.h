// Helpers of the voice filter tests: settings for a case, and the measured magnitude response of a filter.
#pragma once

#include "ombrix4/engine/components/filtercomponent.h"
#include "ombrix4/engine/filters/voicefilter.h"

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace Ombrix::FilterTest {

using TestVoiceFilter = VoiceFilter<6>;

inline double listValue(int32_t index, int32_t count) {
    return static_cast<double>(index) / (count - 1);
}

// Settings at a rate with a type, mode and shapes; every other value at the table's default.
inline std::unique_ptr<Filter> makeSettings(double rate, int32_t type, int32_t mode = FilterMode::Single,
                                            int32_t shapeA = FilterShape::LP24, int32_t shapeB = FilterShape::LP24) {
    auto settings = std::make_unique<Filter>();
    settings->setSampleRate(rate);
    settings->setParameter(Filter::kCenterKey, 60.0 / 127.0);
    settings->setParameter(Filter::kCutoff, 1.0);
    settings->setParameter(Filter::kType, listValue(type, FilterType::Count));
    settings->setParameter(Filter::kMode, listValue(mode, FilterMode::Count));
    settings->setParameter(Filter::kShapeA, listValue(shapeA, FilterShape::Count));
    settings->setParameter(Filter::kShapeB, listValue(shapeB, FilterShape::Count));
    return settings;
}

// The magnitude (dB) at each frequency of the impulse response of a mono filter with constant coefficients.
inline std::vector<double> magnitudeDb(TestVoiceFilter& filter, double rate, const std::vector<double>& freqs,
                                       int32_t length = 1 << 15) {
    std::vector<float> response(static_cast<size_t>(length), 0.0f);
    response[0] = 1.0f;
    for (int32_t i = 0; i < length; i += kVoiceFilterControlBlock)
        filter.entryPoints.processInterleavedBlock(filter, response.data() + i, kVoiceFilterControlBlock);
    std::vector<double> result;
    for (double f : freqs) {
        std::complex<double> sum = 0.0;
        const double w = 2.0 * std::numbers::pi * f / rate;
        for (int32_t n = 0; n < length; ++n)
            sum += static_cast<double>(response[static_cast<size_t>(n)]) * std::polar(1.0, -w * n);
        result.push_back(20.0 * std::log10(std::abs(sum)));
    }
    return result;
}

} // namespace Ombrix::FilterTest
