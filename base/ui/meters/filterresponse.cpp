#include "base/ui/meters/filterresponse.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Korvane {

FilterResponse::FilterResponse(int32 numeratorOrder, int32 denominatorOrder)
    : numerator(static_cast<size_t>(std::max(numeratorOrder, 0)) + 1),
      denominator(static_cast<size_t>(std::max(denominatorOrder, 0)) + 1), numeratorOrder(std::max(numeratorOrder, 0)),
      denominatorOrder(std::max(denominatorOrder, 0)) {}

void FilterResponse::setNumerator(const double* coefficients) {
    if (coefficients) std::copy(coefficients, coefficients + numerator.size(), numerator.begin());
}

void FilterResponse::setDenominator(const double* coefficients) {
    if (coefficients) std::copy(coefficients, coefficients + denominator.size(), denominator.begin());
}

void FilterResponse::computeResponse(double* out, double lowFrequency, double highFrequency, int32 count,
                                     double* minMagnitude, double* maxMagnitude) {
    if (count < 2 || sampleRate <= 0 || !out) return;
    complexNumerator.resize(numerator.size());
    complexDenominator.resize(denominator.size());
    for (size_t k = 0; k < numerator.size(); ++k)
        complexNumerator[k] = numerator[k];
    for (size_t k = 0; k < denominator.size(); ++k)
        complexDenominator[k] = -denominator[k];
    const double largest = std::numeric_limits<float>::max();
    double lowest = largest, highest = -largest;
    const float step = std::log(static_cast<float>(highFrequency / lowFrequency)) / static_cast<float>(count - 1);
    const float start = std::log(static_cast<float>(lowFrequency));
    for (int32 i = 0; i < count; ++i) {
        const double frequency = std::exp(static_cast<double>(static_cast<float>(i) * step + start));
        const double omega = 2 * M_PI * frequency / sampleRate;
        const std::complex<double> z(std::cos(omega), std::sin(omega));
        std::complex<double> b = 0, d = 0;
        for (size_t k = complexNumerator.size(); k-- > 0;)
            b = b * z + complexNumerator[k];
        for (size_t k = complexDenominator.size(); k-- > 0;)
            d = d * z + complexDenominator[k];
        const double norm = d.real() * d.real() + d.imag() * d.imag();
        double re = largest, im = largest;
        if (norm != 0) {
            re = (b.real() * d.real() + b.imag() * d.imag()) / norm;
            im = (b.imag() * d.real() - b.real() * d.imag()) / norm;
        }
        out[2 * i] = re;
        out[2 * i + 1] = im;
        const double magnitude = std::sqrt(re * re + im * im);
        lowest = std::min(lowest, magnitude);
        highest = std::max(highest, magnitude);
    }
    if (minMagnitude) *minMagnitude = lowest;
    if (maxMagnitude) *maxMagnitude = highest;
}

} // namespace Korvane
