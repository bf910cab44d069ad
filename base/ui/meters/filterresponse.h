// The frequency response of a recursive filter given by its coefficients, evaluated on a logarithmic
// frequency grid, for the equalizer editors' curves.
#pragma once

#include "base/core/object/ftypes.h"

#include <complex>
#include <vector>

namespace Korvane {

struct FilterResponse {
    static constexpr double kSampleRate = 44100;

    // Numerator order M and denominator order N (biquads: 2 and 2).
    FilterResponse(int32 numeratorOrder, int32 denominatorOrder);

    // M + 1 coefficients b0 ... bM.
    void setNumerator(const double* coefficients);
    // N + 1 coefficients 1, a1 ... aN.
    void setDenominator(const double* coefficients);
    // Writes count complex values (pairs of doubles) at frequencies spaced logarithmically from low to high,
    // and the smallest and largest magnitude. Nothing for count < 2 or no output.
    void computeResponse(double* out, double lowFrequency, double highFrequency, int32 count, double* minMagnitude,
                         double* maxMagnitude);

    std::vector<double> numerator;
    std::vector<double> denominator;
    double sampleRate = kSampleRate;
    int32 numeratorOrder = 0;
    int32 denominatorOrder = 0;

private:
    // Made on the first computation: the numerator and the negated denominator as complex values.
    std::vector<std::complex<double>> complexNumerator;
    std::vector<std::complex<double>> complexDenominator;
};

} // namespace Korvane
