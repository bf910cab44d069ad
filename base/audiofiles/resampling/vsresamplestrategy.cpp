#include "base/audiofiles/resampling/vsresamplestrategy.h"

#include <cmath>
#include <cstring>

namespace Korvane {

// --- Bessel function and window ---

namespace {

// Chebyshev coefficients of exp (-x) I0 (x) in the interval [0, 8], in the variable x / 2 - 2.
constexpr double kI0Low[30] = {
    -4.41534164647933937950E-18, 3.33079451882223809783E-17, -2.43127984654795469359E-16, 1.71539128555513303061E-15,
    -1.16853328779934516808E-14, 7.67618549860493561688E-14, -4.85644678311192946090E-13, 2.95505266312963983461E-12,
    -1.72682629144155570723E-11, 9.67580903537323691224E-11, -5.18979560163526290666E-10, 2.65982372468238665035E-9,
    -1.30002500998624804212E-8,  6.04699502254191894932E-8,  -2.67079385394061173391E-7,  1.11738753912010371815E-6,
    -4.41673835845875056359E-6,  1.64484480707288970893E-5,  -5.75419501008210370398E-5,  1.88502885095841655729E-4,
    -5.76375574538582365885E-4,  1.63947561694133579842E-3,  -4.32430999505057594430E-3,  1.05464603945949983183E-2,
    -2.37374148058994688156E-2,  4.93052842396707084878E-2,  -9.49010970480476444210E-2,  1.71620901522208775349E-1,
    -3.04682672343198398683E-1,  6.76795274409476084995E-1};

// Chebyshev coefficients of exp (-x) sqrt (x) I0 (x) above 8, in the variable 32 / x - 2.
constexpr double kI0High[25] = {
    -7.23318048787475395456E-18, -4.83050448594418207126E-18, 4.46562142029675999901E-17,  3.46122286769746109310E-17,
    -2.82762398051658348494E-16, -3.42548561967721913462E-16, 1.77256013305652638360E-15,  3.81168066935262242075E-15,
    -9.55484669882830764870E-15, -4.15056934728722208663E-14, 1.54008621752140982691E-14,  3.85277838274214270114E-13,
    7.18012445138366623367E-13,  -1.79417853150680611778E-12, -1.32158118404477131188E-11, -3.14991652796324136454E-11,
    1.18891471078464383424E-11,  4.94060238822496958910E-10,  3.39623202570838634515E-9,   2.26666899049817806459E-8,
    2.04891858946906374183E-7,   2.89137052083475648297E-6,   6.88975834691682398426E-5,   3.36911647825569408990E-3,
    8.04490411014108831608E-1};

// Sum of a Chebyshev series at x (Clenshaw's recurrence, highest coefficient first, first term halved).
template <int N> double chebyshev(double x, const double (&coefficients)[N]) noexcept {
    double b0 = coefficients[0];
    double b1 = 0.0;
    double b2 = 0.0;
    for (int i = 1; i < N; ++i) {
        b2 = b1;
        b1 = b0;
        b0 = x * b1 - b2 + coefficients[i];
    }
    return 0.5 * (b0 - b2);
}

constexpr double kBeta = 8.0;
// Half the window's length: the window has 17 points, so its edge lies 8 frames from the centre.
constexpr double kWindowHalf = 8.0;

// The unity case: count frames of the given channel count copied as they are.
template <typename T> void copyFrames(const T* source, T* out, int32 channels, int32 count) noexcept {
    std::memcpy(out, source, sizeof(T) * static_cast<size_t>(channels) * static_cast<size_t>(count));
}

} // namespace

double besselI0(double x) noexcept {
    x = std::fabs(x);
    if (x <= 8.0) return std::exp(x) * chebyshev(x / 2.0 - 2.0, kI0Low);
    return std::exp(x) * chebyshev(32.0 / x - 2.0, kI0High) / std::sqrt(x);
}

double kaiserWindow(double x) noexcept {
    x = std::fabs(x);
    if (!(x < kWindowHalf)) return 0.0;
    const double u = x / kWindowHalf;
    return besselI0(kBeta * std::sqrt(1.0 - u * u)) / besselI0(kBeta);
}

// --- Base ---

namespace {

// One step of the block operations' position: fraction += step, whole frames moved into the result.
inline int64 stepPosition(float& fraction, float step) noexcept {
    fraction += step;
    if (!(fraction >= 1.0f)) return 0;
    if (fraction < 2.0f) {
        fraction -= 1.0f;
        return 1;
    }
    // A step past any sample's length (or not a number) would leave the integers: the position stays.
    if (!(fraction < 1e9f)) {
        fraction = 0.0f;
        return 0;
    }
    // Equal to subtracting 1 until the fraction is below 1 (every subtraction is exact), in one go.
    const float whole = std::floor(fraction);
    fraction -= whole;
    return static_cast<int64>(whole);
}

// The block operations' loop: one frame per output frame from the current first point at the current
// fraction, then the position moves on by step. frame (points, out, channels, x) computes one output frame;
// the loops for one and two channels let the compiler fit it to them.
template <typename T, typename Frame>
inline void blockLoop(const T* source, T* out, int32 channels, float fraction, float step, int32 count,
                      const Frame& frame) noexcept {
    if (channels == 1) {
        for (int32 i = 0; i < count; ++i) {
            frame(source, out + i, 1, fraction);
            source += stepPosition(fraction, step);
        }
    } else if (channels == 2) {
        for (int32 i = 0; i < count; ++i) {
            frame(source, out + 2 * i, 2, fraction);
            source += 2 * stepPosition(fraction, step);
        }
    } else {
        for (int32 i = 0; i < count; ++i) {
            frame(source, out + static_cast<int64>(i) * channels, channels, fraction);
            source += stepPosition(fraction, step) * channels;
        }
    }
}

// The unity case of the block operations: a plain copy of count frames from the strategy's start frame.
// Also answers true, without copying, when there is nothing to do.
template <typename T>
inline bool copiedOrEmpty(const T* source, T* out, int32 channels, float fraction, float step, int32 count,
                          int32 startFrame) noexcept {
    if (count <= 0 || channels <= 0) return true;
    if (fraction != 0.0f || step != 1.0f) return false;
    copyFrames(source + static_cast<int64>(startFrame) * channels, out, channels, count);
    return true;
}

} // namespace

template <typename T> int64 VsIResampleStrategy<T>::advance(float& fraction, float step, int32 count) noexcept {
    int64 frames = 0;
    for (int32 i = 0; i < count; ++i)
        frames += stepPosition(fraction, step);
    return frames;
}

template <typename T>
int64 VsIResampleStrategy<T>::sourceFramesRead(float fraction, float step, int32 count) const noexcept {
    if (count <= 0) return 0;
    return advance(fraction, step, count - 1) + pointCount;
}

// The one- and two-channel forms compute what the general one does for one and two channels.
template <typename T>
void VsIResampleStrategy<T>::resampleMono(const T* source, T* out, float fraction, float step,
                                          int32 count) const noexcept {
    resampleFrames(source, out, 1, fraction, step, count);
}

template <typename T>
void VsIResampleStrategy<T>::resampleStereo(const T* source, T* out, float fraction, float step,
                                            int32 count) const noexcept {
    resampleFrames(source, out, 2, fraction, step, count);
}

template <typename T>
void VsIResampleStrategy<T>::resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                                            int32 count) const noexcept {
    if (copiedOrEmpty(source, out, channels, fraction, step, count, startFrame)) return;
    blockLoop(source, out, channels, fraction, step, count,
              [this, step](const T* p, T* o, int32 c, float x) { interpolateFrame(p, o, c, x, step); });
}

// --- The formulas, one output frame each ---

namespace {

template <typename T> inline void copyFrame(const T* p, T* out, int32 channels) noexcept {
    for (int32 c = 0; c < channels; ++c)
        out[c] = p[c];
}

template <typename T> inline void nearestFrame(const T* p, T* out, int32 channels, float) noexcept {
    copyFrame(p, out, channels);
}

template <typename T> inline void linearFrame(const T* p, T* out, int32 channels, float fraction) noexcept {
    if (fraction == 0.0f) return copyFrame(p, out, channels);
    const T x = fraction;
    for (int32 c = 0; c < channels; ++c)
        out[c] = p[c] + x * (p[channels + c] - p[c]);
}

template <typename T> inline void quadraticFrame(const T* p, T* out, int32 channels, float fraction) noexcept {
    if (fraction == 0.0f) return copyFrame(p, out, channels);
    const T x = fraction;
    const T a = (x - T(1)) * T(0.5);
    for (int32 c = 0; c < channels; ++c)
        out[c] = (x - T(2)) * a * p[c] + x * (a * p[2 * channels + c] - (x - T(2)) * p[channels + c]);
}

template <typename T> inline void cubicFrame(const T* p, T* out, int32 channels, float fraction) noexcept {
    if (fraction == 0.0f) return copyFrame(p + channels, out, channels);
    const double x = fraction;
    for (int32 c = 0; c < channels; ++c) {
        const double p0 = p[c];
        const double p1 = p[channels + c];
        const double p2 = p[2 * channels + c];
        const double p3 = p[3 * channels + c];
        const double c1 = 0.5 * (p2 - p0);
        const double c2 = p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3;
        const double c3 = 0.5 * (p3 - p0) + 1.5 * (p1 - p2);
        out[c] = static_cast<T>(((c3 * x + c2) * x + c1) * x + p1);
    }
}

// Slightly less than 1 / 24, as the strategy has always used it.
constexpr double kSplineScale = 0.04166666666;

template <typename T> inline void splineFrame(const T* p, T* out, int32 channels, float fraction) noexcept {
    if (fraction == 0.0f) return copyFrame(p + 2 * channels, out, channels);
    const double x = fraction;
    for (int32 c = 0; c < channels; ++c) {
        const double p0 = p[c];
        const double p1 = p[channels + c];
        const double p2 = p[2 * channels + c];
        const double p3 = p[3 * channels + c];
        const double p4 = p[4 * channels + c];
        const double p5 = p[5 * channels + c];
        out[c] = static_cast<T>(
            p2 + kSplineScale * x *
                     (16.0 * (p3 - p1) + 2.0 * (p0 - p4) +
                      x * (16.0 * (p3 + p1) - p0 - 30.0 * p2 - p4 +
                           x * (66.0 * p3 - 70.0 * p2 - 33.0 * p4 + 39.0 * p1 + 7.0 * p5 - 9.0 * p0 +
                                x * (126.0 * p2 - 124.0 * p3 + 61.0 * p4 - 64.0 * p1 - 12.0 * p5 + 13.0 * p0 +
                                     x * (50.0 * (p3 - p2) + 25.0 * (p1 - p4) + 5.0 * (p5 - p0)))))));
    }
}

} // namespace

// Each strategy answers its single-frame operations and its block loop from the same formula.
#define KR_RESAMPLE_STRATEGY_OPERATIONS(Class, frame)                                                                  \
    template <typename T> void Class<T>::interpolateMono(const T* points, T* out, float x, float) const noexcept {     \
        frame<T>(points, out, 1, x);                                                                                   \
    }                                                                                                                  \
    template <typename T> void Class<T>::interpolateStereo(const T* points, T* out, float x, float) const noexcept {   \
        frame<T>(points, out, 2, x);                                                                                   \
    }                                                                                                                  \
    template <typename T>                                                                                              \
    void Class<T>::interpolateFrame(const T* points, T* out, int32 channels, float x, float) const noexcept {          \
        frame<T>(points, out, channels, x);                                                                            \
    }                                                                                                                  \
    template <typename T>                                                                                              \
    void Class<T>::resampleFrames(const T* source, T* out, int32 channels, float fraction, float step, int32 count)    \
        const noexcept {                                                                                               \
        if (copiedOrEmpty(source, out, channels, fraction, step, count, this->startFrame)) return;                     \
        blockLoop(source, out, channels, fraction, step, count, frame<T>);                                             \
    }

KR_RESAMPLE_STRATEGY_OPERATIONS(VsResampleNearestNeighbor, nearestFrame)
KR_RESAMPLE_STRATEGY_OPERATIONS(VsResampleLinear, linearFrame)
KR_RESAMPLE_STRATEGY_OPERATIONS(VsResampleQuadratic, quadraticFrame)
KR_RESAMPLE_STRATEGY_OPERATIONS(VsResampleCubic, cubicFrame)
KR_RESAMPLE_STRATEGY_OPERATIONS(VsResampleSpline, splineFrame)

#undef KR_RESAMPLE_STRATEGY_OPERATIONS

// --- Windowed sinc ---

namespace {

constexpr int32 kSincPoints = 17;
constexpr int32 kSincCentre = 8;
constexpr double kPi = 3.14159265358979323846;

} // namespace

template <typename T> VsResampleSinc<T>::VsResampleSinc() noexcept : VsIResampleStrategy<T>(kTaps + 1, 5, kSincCentre) {
    pi = static_cast<T>(std::acos(-1.0));
    const double step = (taps / 2 + 1) / static_cast<double>(resolution);
    delta = static_cast<T>(step);
    inverseDelta = static_cast<T>(1.0 / step);
    double value = kaiserWindow(0.0);
    for (int32 i = 0; i <= resolution + 1; ++i) {
        const double next = kaiserWindow((i + 1) * step);
        table[2 * i] = static_cast<T>(value);
        table[2 * i + 1] = static_cast<T>(next - value);
        value = next;
    }
}

template <typename T> typename VsResampleSinc<T>::Kernel VsResampleSinc<T>::makeKernel(float ratio) noexcept {
    Kernel kernel;
    kernel.cutoff = ratio > 1.0f ? 1.0 / static_cast<double>(ratio) : 1.0;
    const double phaseStep = kernel.cutoff * kPi;
    for (int32 k = 0; k <= kTaps / 2; ++k) {
        kernel.stepSin[k] = std::sin(k * phaseStep);
        kernel.stepCos[k] = std::cos(k * phaseStep);
    }
    return kernel;
}

template <typename T> double VsResampleSinc<T>::window(double t) const noexcept {
    const double a = std::fabs(t) * static_cast<double>(inverseDelta);
    // Past the table's end, and for a position that is not a number, the window is 0.
    if (!(a < static_cast<double>(resolution))) return 0.0;
    const int32 i = static_cast<int32>(a);
    const double f = a - i;
    return static_cast<double>(table[2 * i]) + f * static_cast<double>(table[2 * i + 1]);
}

template <typename T> void VsResampleSinc<T>::weights(const Kernel& kernel, float x, double* out) const noexcept {
    // sin (c pi (x - k)) for k = -8 ... 8, from sin and cos of c pi x and the kernel's steps.
    const double phase = kernel.cutoff * kPi * x;
    const double s = std::sin(phase);
    const double c = std::cos(phase);
    for (int32 j = 0; j < kSincPoints; ++j) {
        const int32 k = j - kSincCentre;
        const int32 m = k < 0 ? -k : k;
        const double stepSin = k < 0 ? -kernel.stepSin[m] : kernel.stepSin[m];
        const double t = static_cast<double>(x) - k;
        double sinc;
        if (std::fabs(t) <= 1e-8)
            sinc = kernel.cutoff;
        else
            sinc = (s * kernel.stepCos[m] - c * stepSin) / (kPi * t);
        out[j] = sinc * window(t);
    }
}

template <typename T>
void VsResampleSinc<T>::interpolateMono(const T* points, T* out, float x, float ratio) const noexcept {
    interpolateFrame(points, out, 1, x, ratio);
}

template <typename T>
void VsResampleSinc<T>::interpolateStereo(const T* points, T* out, float x, float ratio) const noexcept {
    interpolateFrame(points, out, 2, x, ratio);
}

template <typename T>
void VsResampleSinc<T>::interpolateFrame(const T* points, T* out, int32 channels, float x, float ratio) const noexcept {
    const Kernel kernel = makeKernel(ratio);
    double w[kSincPoints];
    weights(kernel, x, w);
    for (int32 c = 0; c < channels; ++c) {
        double sum = 0.0;
        for (int32 j = 0; j < kSincPoints; ++j)
            sum += w[j] * static_cast<double>(points[j * channels + c]);
        out[c] = static_cast<T>(sum);
    }
}

template <typename T>
void VsResampleSinc<T>::resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                                       int32 count) const noexcept {
    if (copiedOrEmpty(source, out, channels, fraction, step, count, kSincCentre)) return;
    const Kernel kernel = makeKernel(step);
    blockLoop(source, out, channels, fraction, step, count, [this, &kernel](const T* p, T* o, int32 c, float x) {
        double w[kSincPoints];
        weights(kernel, x, w);
        for (int32 ch = 0; ch < c; ++ch) {
            double sum = 0.0;
            for (int32 j = 0; j < kSincPoints; ++j)
                sum += w[j] * static_cast<double>(p[j * c + ch]);
            o[ch] = static_cast<T>(sum);
        }
    });
}

template class VsIResampleStrategy<float>;
template class VsIResampleStrategy<double>;
template class VsResampleNearestNeighbor<float>;
template class VsResampleNearestNeighbor<double>;
template class VsResampleLinear<float>;
template class VsResampleLinear<double>;
template class VsResampleQuadratic<float>;
template class VsResampleQuadratic<double>;
template class VsResampleCubic<float>;
template class VsResampleCubic<double>;
template class VsResampleHermite<float>;
template class VsResampleHermite<double>;
template class VsResampleSinc<float>;
template class VsResampleSinc<double>;
template class VsResampleSpline<float>;
template class VsResampleSpline<double>;

} // namespace Korvane
