// Interpolation strategies of the sample oscillator: each turns a run of source frames, a starting fraction
// and a step (source frames per output frame) into output frames.
//
// The points a strategy reads begin at the "first point"; pk is the frame k places after it. Each strategy
// interpolates inside one interval of its points, which starts at the frame getStartFrame () names (p0 for
// nearest neighbour, linear and quadratic, p1 for cubic and Hermite, p2 for the spline, p8 for the sinc).
// A caller that reads at position P (integer part n, fraction x) passes source + (n - getStartFrame ()) frames
// as the first point, so it needs getStartFrame () frames of history before its read position and
// getPointCount () - getStartFrame () - 1 frames after it.
//
// The strategies keep no state: one object per strategy serves every voice and thread at the same time. The
// sinc strategy's cutoff follows the ratio (the step) of the calling voice: the block operations take it from
// their step, the single-frame operations from their ratio argument, which the voice sets to the step of its
// latest block operation (1 before the first).
//
// Nothing here allocates, locks or waits: the operations run on the audio thread.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

template <typename T> class VsIResampleStrategy {
public:
    VsIResampleStrategy(int32 pointCount, int32 strategyIndex, int32 startFrame) noexcept
        : pointCount(pointCount), strategyIndex(strategyIndex), startFrame(startFrame) {}
    VsIResampleStrategy(const VsIResampleStrategy&) = delete;
    VsIResampleStrategy& operator=(const VsIResampleStrategy&) = delete;

    // --- virtual operations, in this order ---

    virtual ~VsIResampleStrategy() = default;
    // No strategy has an extension to offer: null.
    virtual void* queryExtension() const noexcept { return nullptr; }
    // Stores an integer setting that no computation reads.
    virtual void setSetting(int32 value) noexcept { setting = value; }
    // True for the strategy that filters through a window table (the sinc).
    virtual bool usesKernelTable() const noexcept { return false; }
    // One output value from the points at points, at fraction x (0 <= x < 1) of the interval.
    virtual void interpolateMono(const T* points, T* out, float x, float ratio = 1.0f) const noexcept = 0;
    // The same for two interleaved channels (frame k at points + 2k): two output values.
    virtual void interpolateStereo(const T* points, T* out, float x, float ratio = 1.0f) const noexcept = 0;
    // One output frame of channels values; input frame k begins at points + k * channels.
    virtual void interpolateFrame(const T* points, T* out, int32 channels, float x,
                                  float ratio = 1.0f) const noexcept = 0;
    // count output frames from the first point at source, starting at fraction and advancing by step per
    // frame. The new position is not reported: the caller advances its own (see advance).
    virtual void resampleMono(const T* source, T* out, float fraction, float step, int32 count) const noexcept;
    virtual void resampleStereo(const T* source, T* out, float fraction, float step, int32 count) const noexcept;
    virtual void resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                                int32 count) const noexcept;

    // --- data ---

    // The number of consecutive source frames one output frame depends on.
    int32 getPointCount() const noexcept { return pointCount; }
    // The strategy's place in the resampler's table (0 to 6).
    int32 getStrategyIndex() const noexcept { return strategyIndex; }
    // The point at which the interpolated interval starts: the frame of the read position.
    int32 getStartFrame() const noexcept { return startFrame; }
    // The frames of history the engine keeps before its read position: (points - 1) / 2. This is the start
    // frame for every strategy but the quadratic, whose interval starts at its first point: placed by its
    // history, its output comes one source frame late.
    int32 getHistoryFrames() const noexcept { return (pointCount - 1) / 2; }
    float getLevel() const noexcept { return level; }
    int32 getSetting() const noexcept { return setting; }

    // Moves a position on by count frames of step, with exactly the arithmetic of the block operations: on
    // return fraction is the fraction after count frames and the result is the number of whole source
    // frames passed. A voice that advances its first point by the result and keeps the new fraction
    // continues block by block exactly as one long call would have. step >= 0.
    static int64 advance(float& fraction, float step, int32 count) noexcept;
    // The number of source frames (from the first point on) that a block operation with these arguments
    // reads.
    int64 sourceFramesRead(float fraction, float step, int32 count) const noexcept;

protected:
    float level = 1.0f;
    int32 setting = 1;
    int32 pointCount;
    int32 strategyIndex;
    int32 startFrame;
};

// Holds the sample at the integer part of the position (truncating). One point.
template <typename T> class VsResampleNearestNeighbor : public VsIResampleStrategy<T> {
public:
    VsResampleNearestNeighbor() noexcept : VsIResampleStrategy<T>(1, 0, 0) {}
    void interpolateMono(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateStereo(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateFrame(const T* points, T* out, int32 channels, float x, float ratio = 1.0f) const noexcept override;
    void resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                        int32 count) const noexcept override;
};

// p0 + x (p1 - p0). Two points.
template <typename T> class VsResampleLinear : public VsIResampleStrategy<T> {
public:
    VsResampleLinear() noexcept : VsIResampleStrategy<T>(2, 1, 0) {}
    void interpolateMono(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateStereo(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateFrame(const T* points, T* out, int32 channels, float x, float ratio = 1.0f) const noexcept override;
    void resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                        int32 count) const noexcept override;
};

// The parabola through p0, p1, p2 (at 0, 1, 2), between p0 and p1. Three points.
template <typename T> class VsResampleQuadratic : public VsIResampleStrategy<T> {
public:
    VsResampleQuadratic() noexcept : VsIResampleStrategy<T>(3, 2, 0) {}
    void interpolateMono(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateStereo(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateFrame(const T* points, T* out, int32 channels, float x, float ratio = 1.0f) const noexcept override;
    void resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                        int32 count) const noexcept override;
};

// The four-point cubic (Catmull-Rom) between p1 and p2, in double precision.
template <typename T> class VsResampleCubic : public VsIResampleStrategy<T> {
public:
    VsResampleCubic() noexcept : VsIResampleStrategy<T>(4, 3, 1) {}
    void interpolateMono(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateStereo(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateFrame(const T* points, T* out, int32 channels, float x, float ratio = 1.0f) const noexcept override;
    void resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                        int32 count) const noexcept override;

protected:
    explicit VsResampleCubic(int32 strategyIndex) noexcept : VsIResampleStrategy<T>(4, strategyIndex, 1) {}
};

// The Hermite strategy: the same polynomial as the cubic, in its own table slot.
template <typename T> class VsResampleHermite : public VsResampleCubic<T> {
public:
    VsResampleHermite() noexcept : VsResampleCubic<T>(4) {}
};

// Windowed sinc over 17 points (16 taps), centred between p8 and p9; a Kaiser window (beta 8) read from a
// table of 512 intervals by linear interpolation. Band-limits to 1 / ratio when the source is read faster
// than the output rate.
template <typename T> class VsResampleSinc : public VsIResampleStrategy<T> {
public:
    static constexpr int32 kTaps = 16;
    static constexpr int32 kResolution = kTaps * 32;

    VsResampleSinc() noexcept;
    bool usesKernelTable() const noexcept override { return true; }
    void interpolateMono(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateStereo(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateFrame(const T* points, T* out, int32 channels, float x, float ratio = 1.0f) const noexcept override;
    void resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                        int32 count) const noexcept override;

    // What the kernel needs of a ratio, worked out once per block: the cutoff min (1, 1 / ratio) and the
    // sines and cosines of the cutoff's phase steps between neighbouring taps.
    struct Kernel {
        double cutoff;
        double stepSin[kTaps / 2 + 1];
        double stepCos[kTaps / 2 + 1];
    };
    static Kernel makeKernel(float ratio) noexcept;

    // The window at distance t from the centre, by linear interpolation in the table (0 from 9 on, where
    // the table ends; the window itself is 0 from 8 on).
    double window(double t) const noexcept;
    // The 17 weights of points p0 ... p16 at fraction x.
    void weights(const Kernel& kernel, float x, double* out) const noexcept;

    int32 getTaps() const noexcept { return taps; }
    int32 getResolution() const noexcept { return resolution; }

private:
    int32 taps = kTaps;
    int32 resolution = kResolution;
    T delta;
    T inverseDelta;
    T pi;
    // Pairs for x = i * delta, i = 0 ... R + 1: w (i delta) and w ((i + 1) delta) - w (i delta).
    T table[2 * kResolution + 4];
};

// A six-point, fifth-order spline between p2 and p3, in double precision.
template <typename T> class VsResampleSpline : public VsIResampleStrategy<T> {
public:
    VsResampleSpline() noexcept : VsIResampleStrategy<T>(6, 6, 2) {}
    void interpolateMono(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateStereo(const T* points, T* out, float x, float ratio = 1.0f) const noexcept override;
    void interpolateFrame(const T* points, T* out, int32 channels, float x, float ratio = 1.0f) const noexcept override;
    void resampleFrames(const T* source, T* out, int32 channels, float fraction, float step,
                        int32 count) const noexcept override;
};

// The modified Bessel function of the first kind of order 0 (Chebyshev expansions, double precision).
double besselI0(double x) noexcept;
// The Kaiser window of the sinc strategy (beta 8, 17 points): I0 (8 sqrt (1 - (x / 8)^2)) / I0 (8) for
// 0 <= |x| < 8, else 0.
double kaiserWindow(double x) noexcept;

extern template class VsIResampleStrategy<float>;
extern template class VsIResampleStrategy<double>;
extern template class VsResampleNearestNeighbor<float>;
extern template class VsResampleNearestNeighbor<double>;
extern template class VsResampleLinear<float>;
extern template class VsResampleLinear<double>;
extern template class VsResampleQuadratic<float>;
extern template class VsResampleQuadratic<double>;
extern template class VsResampleCubic<float>;
extern template class VsResampleCubic<double>;
extern template class VsResampleHermite<float>;
extern template class VsResampleHermite<double>;
extern template class VsResampleSinc<float>;
extern template class VsResampleSinc<double>;
extern template class VsResampleSpline<float>;
extern template class VsResampleSpline<double>;

} // namespace Korvane
