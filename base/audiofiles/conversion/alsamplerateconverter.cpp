// Block-wise sample-rate conversion: linear interpolation or a Kaiser-windowed sinc table.
#include "base/audiofiles/conversion/alsamplerateconverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Korvane {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Modified Bessel function of order 0, summed as its power series.
double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    double half = x / 2.0;
    for (int k = 1; k < 1000; ++k) {
        double f = half / k;
        term *= f * f;
        sum += term;
        if (term < 1e-21 * sum) break;
    }
    return sum;
}

int32 truncToInt32(double value) {
    if (!(value > -2147483648.0)) return value != value ? 0 : std::numeric_limits<int32>::min();
    if (value >= 2147483647.0) return std::numeric_limits<int32>::max();
    return static_cast<int32>(value);
}

// Sample access of the three processed types.
struct FloatSamples {
    static float load(float x) { return x; }
    static float storeLinear(double v) { return static_cast<float>(v); }
    static float storeSinc(float v) { return v; }
};

struct Int16Samples {
    static float load(int16 x) { return static_cast<float>(x); }
    static int16 storeLinear(double v) {
        if (v >= 32767.0) return 32767;
        if (v <= -32768.0) return -32768;
        return static_cast<int16>(v);
    }
    static int16 storeSinc(float v) {
        if (v > 32767.0f) return 32767;
        if (v < -32768.0f) return -32768;
        return static_cast<int16>(v > 0.0f ? v + 0.5f : v - 0.5f);
    }
};

struct UInt8Samples {
    static float load(uint8 x) { return static_cast<float>(x); }
    static uint8 storeLinear(double v) {
        if (v >= 255.0) return 255;
        if (v <= 0.0) return 0;
        return static_cast<uint8>(v);
    }
    static uint8 storeSinc(float v) { return storeLinear(v); }
};

template <typename T> struct SamplesOf;
template <> struct SamplesOf<float> : FloatSamples {};
template <> struct SamplesOf<int16> : Int16Samples {};
template <> struct SamplesOf<uint8> : UInt8Samples {};

} // namespace

ALSampleRateConverter::ALSampleRateConverter(int32 channels, double inRate, double outRate, int32 q) {
    inputRate = inRate;
    outputRate = outRate;
    updateRatio();
    setChannelCount(channels);
    setQuality(q > 0 ? 3 : q);
}

ALSampleRateConverter::ALSampleRateConverter(const ALSampleRateConverter& other) = default;

ALSampleRateConverter::~ALSampleRateConverter() = default;

CmObject* ALSampleRateConverter::clone() const {
    try {
        return new ALSampleRateConverter(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ALSampleRateConverter::setRates(double inRate, double outRate) {
    inputRate = inRate;
    outputRate = outRate;
    updateRatio();
}

void ALSampleRateConverter::updateRatio() {
    double previous = ratio;
    ratio = 0.0;
    // Rates come from files: only positive, finite rates convert.
    if (inputRate > 0.0 && outputRate > 0.0 && std::isfinite(inputRate) && std::isfinite(outputRate)) {
        double quotient = inputRate / outputRate;
        if (quotient >= 0.01 && quotient <= 100.0) ratio = quotient;
    }
    if (channelCount < 0) ratio = 0.0;
    if (quality > 0 && ratio != 0.0 && ratio != previous) {
        sincStep = phasesPerCrossing * ratio;
        buildFilterTable();
    }
}

void ALSampleRateConverter::setChannelCount(int32 count) {
    if (count != channelCount) {
        int32 previous = channelCount;
        channelCount = count;
        try {
            heldFrame.assign(count > 0 ? static_cast<size_t>(count) : 0, 0.0f);
            scratch.assign(count > 0 ? 2 * static_cast<size_t>(count) : 0, 0.0);
        } catch (const std::bad_alloc&) {
            count = 0;
            channelCount = 0;
            heldFrame.clear();
            scratch.clear();
        }
        if (count <= 0) {
            ratio = 0.0;
        } else if (previous <= 0 && ratio == 0.0) {
            // A converter that had no channels converts again once it has some.
            updateRatio();
        }
        if (quality > 0 && !allocateHistories()) ratio = 0.0;
    }
    resetState();
}

void ALSampleRateConverter::setQuality(int32 q) {
    quality = q;
    if (q > 0) {
        // 16, 32, 64 zero crossings for 1, 2, 3; higher qualities keep 64.
        zeroCrossings = 16 << std::min(q - 1, 2);
        if (!allocateHistories()) ratio = 0.0;
        sincStep = phasesPerCrossing * ratio;
        buildFilterTable();
    } else {
        zeroCrossings = 16;
        history.clear();
        historyCursor.clear();
        filterTable.clear();
        filterDeltas.clear();
    }
    resetState();
}

void ALSampleRateConverter::resetState() {
    std::fill(heldFrame.begin(), heldFrame.end(), 0.0f);
    pendingOutput = 0;
    linearPhase = 1.0;
    linearSplit = false;
    inputFramesTotal = 0;
    outputFramesTotal = 0;
    primedFrames = 0;
    if (quality > 0) {
        sincPhase = 0.0;
        firstBlock = true;
    }
}

bool ALSampleRateConverter::allocateHistories() {
    try {
        size_t length = static_cast<size_t>(historyCapacity) + 2 * static_cast<size_t>(zeroCrossings) + 1;
        size_t channels = channelCount > 0 ? static_cast<size_t>(channelCount) : 0;
        history.assign(channels, std::vector<float>());
        for (auto& h : history)
            h.assign(length, 0.0f);
        historyCursor.assign(channels, 0);
        return true;
    } catch (const std::bad_alloc&) {
        history.clear();
        historyCursor.clear();
        return false;
    }
}

void ALSampleRateConverter::buildFilterTable() {
    const int32 n = zeroCrossings * phasesPerCrossing;
    try {
        std::vector<double> table(static_cast<size_t>(n) + 1);
        double cutoff = ratio <= 1.0 ? 0.5 : 0.5 / ratio;
        double w = cutoff * 2.0 * kPi / phasesPerCrossing;
        table[0] = 1.0;
        for (int32 i = 1; i <= n; ++i) {
            double x = i * w;
            table[i] = std::sin(x) / x;
        }
        double i0Beta = besselI0(kaiserBeta);
        for (int32 i = 1; i <= n; ++i) {
            double r = static_cast<double>(i) / n;
            table[i] *= besselI0(kaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
        }
        double s = 0.0;
        for (int32 k = phasesPerCrossing; k <= n; k += phasesPerCrossing)
            s += table[k];
        double norm = 1.0 / (2.0 * s + table[0]);
        filterTable.resize(static_cast<size_t>(n) + 1);
        filterDeltas.resize(static_cast<size_t>(n) + 1);
        for (int32 i = 0; i <= n; ++i)
            filterTable[i] = static_cast<float>(table[i] * norm);
        for (int32 i = 0; i < n; ++i)
            filterDeltas[i] = filterTable[i + 1] - filterTable[i];
        filterDeltas[n] = -filterTable[n];
    } catch (const std::bad_alloc&) {
        filterTable.clear();
        filterDeltas.clear();
        ratio = 0.0;
    }
}

int32 ALSampleRateConverter::process(const float* input, float* output, int32 inputFrames, int32 channels,
                                     bool endOfStream) {
    if (ratio == 0.0 || channels < 1 || inputFrames < 0) return 0;
    if (channels != channelCount) setChannelCount(channels);
    if (ratio == 0.0) return 0;
    if (quality > 0) return processSinc(input, output, inputFrames, endOfStream);
    return processLinear(input, output, inputFrames);
}

int32 ALSampleRateConverter::processInt16(const int16* input, int16* output, int32 inputFrames, int32 channels,
                                          bool endOfStream) {
    if (ratio == 0.0 || channels < 1 || inputFrames < 0) return 0;
    if (channels != channelCount) setChannelCount(channels);
    if (quality <= 0 && channels > 2) setQuality(1);
    if (ratio == 0.0) return 0;
    if (quality > 0) return processSinc(input, output, inputFrames, endOfStream);
    return processLinear(input, output, inputFrames);
}

int32 ALSampleRateConverter::processUInt8(const uint8* input, uint8* output, int32 inputFrames, int32 channels) {
    if (ratio == 0.0 || channels < 1 || channels > 2 || inputFrames < 0) return 0;
    if (channels != channelCount) setChannelCount(channels);
    if (ratio == 0.0) return 0;
    return processLinear(input, output, inputFrames);
}

template <typename T> int32 ALSampleRateConverter::processLinear(const T* input, T* output, int32 n) {
    using S = SamplesOf<T>;
    const int32 c = channelCount;
    if (n <= 0 || c < 1 || static_cast<int32>(heldFrame.size()) != c) return 0;
    // Position of the next output relative to the call's first input frame (-1 is the held frame).
    if (!linearSplit) {
        double p = ratio < 1.0 ? linearPhase - 1.0 : linearPhase;
        double whole = std::floor(p);
        linearWhole = static_cast<int32>(whole);
        linearFraction = p - whole;
    }
    int64 whole = linearWhole;
    double fraction = linearFraction;
    // With ratio 1 and above each output is written one step late, so an output never overwrites an
    // input frame still to be read and input and output may be the same buffer.
    const bool late = ratio >= 1.0;
    double* current = scratch.data();
    double* waiting = scratch.data() + c;
    bool hasWaiting = false;
    int32 produced = 0;
    auto write = [&](const double* frame, int32 index) {
        T* out = output + static_cast<size_t>(index) * c;
        for (int32 ch = 0; ch < c; ++ch)
            out[ch] = S::storeLinear(frame[ch]);
    };
    while (whole < n - 1) {
        int32 i = static_cast<int32>(whole);
        double t = fraction;
        const T* right = input + static_cast<size_t>(i + 1) * c;
        if (i < 0) {
            for (int32 ch = 0; ch < c; ++ch)
                current[ch] = (1.0 - t) * heldFrame[ch] + t * static_cast<double>(S::load(right[ch]));
        } else {
            const T* left = input + static_cast<size_t>(i) * c;
            for (int32 ch = 0; ch < c; ++ch)
                current[ch] =
                    (1.0 - t) * static_cast<double>(S::load(left[ch])) + t * static_cast<double>(S::load(right[ch]));
        }
        if (late) {
            if (hasWaiting) write(waiting, produced - 1);
            std::swap(current, waiting);
            hasWaiting = true;
        } else {
            write(current, produced);
        }
        ++produced;
        fraction += ratio;
        double step = std::floor(fraction);
        fraction -= step;
        whole += static_cast<int64>(step);
    }
    const T* last = input + static_cast<size_t>(n - 1) * c;
    for (int32 ch = 0; ch < c; ++ch)
        heldFrame[ch] = S::load(last[ch]);
    if (hasWaiting) write(waiting, produced - 1);
    whole -= n;
    linearWhole = static_cast<int32>(whole);
    linearFraction = fraction;
    linearSplit = true;
    pendingOutput = whole < 0 ? 1 : 0;
    linearPhase = (ratio < 1.0 ? 1.0 : 0.0) + static_cast<double>(whole) + fraction;
    inputFramesTotal += n;
    outputFramesTotal += produced;
    return produced;
}

template <typename T> int32 ALSampleRateConverter::processSinc(const T* input, T* output, int32 n, bool endOfStream) {
    using S = SamplesOf<T>;
    const int32 z = zeroCrossings;
    const int32 c = channelCount;
    const int32 phases = phasesPerCrossing;
    if (ratio == 0.0 || c < 1) return 0;
    if (filterTable.size() != static_cast<size_t>(z) * phases + 1) return 0;
    if (history.size() != static_cast<size_t>(c) && !allocateHistories()) return 0;
    if (n > std::numeric_limits<int32>::max() - 4 * z) return 0;
    const uint32 extension = endOfStream ? static_cast<uint32>(z) : 0u;
    if (static_cast<uint64>(n) + extension + static_cast<uint64>(primedFrames) > historyCapacity) {
        // More than the history holds: grow it with headroom; what it kept is lost (zeros).
        historyCapacity = static_cast<uint32>(n) + 1024u + static_cast<uint32>(primedFrames);
        if (!allocateHistories()) return 0;
        primedFrames = 0;
    }
    inputFramesTotal += n;

    int32 writeAt;
    int32 consumed;
    int32 total; // history positions to consume this call
    if (firstBlock) {
        if (primedFrames == 0) {
            for (int32 ch = 0; ch < c; ++ch) {
                float first = n > 0 ? S::load(input[ch]) : 0.0f;
                std::fill(history[ch].begin(), history[ch].begin() + z, first);
            }
        }
        writeAt = z + primedFrames;
        consumed = z;
        total = primedFrames + n;
    } else {
        writeAt = 2 * z;
        consumed = 0;
        total = n;
    }
    for (int32 ch = 0; ch < c; ++ch) {
        float* h = history[ch].data() + writeAt;
        const T* in = input + ch;
        for (int32 f = 0; f < n; ++f)
            h[f] = S::load(in[static_cast<size_t>(f) * c]);
    }
    if (firstBlock && !endOfStream && total < z) {
        // Too few frames to start: keep them and start when more arrive.
        primedFrames = total;
        return 0;
    }
    if (endOfStream) {
        for (int32 ch = 0; ch < c; ++ch) {
            float last = n > 0 ? S::load(input[static_cast<size_t>(n - 1) * c + ch])
                               : (firstBlock && primedFrames > 0 ? history[ch][writeAt - 1] : 0.0f);
            float* h = history[ch].data() + writeAt + n;
            std::fill(h, h + z, last);
        }
        total += z;
    }
    firstBlock = false;
    primedFrames = 0;

    // Each channel's cursor is its centre tap.
    int32 centre = z;
    while (sincPhase >= phases && consumed < total) {
        sincPhase -= phases;
        ++centre;
        ++consumed;
    }
    int32 produced = 0;
    const float* table = filterTable.data();
    const float* deltas = filterDeltas.data();
    while (consumed < total) {
        double p = sincPhase;
        int32 k = static_cast<int32>(p);
        float f = static_cast<float>(p - k);
        double q = phases - p;
        int32 m = static_cast<int32>(q);
        float g = static_cast<float>(q - m);
        T* out = output + static_cast<size_t>(produced) * c;
        for (int32 ch = 0; ch < c; ++ch) {
            const float* x = history[ch].data() + centre;
            float sum = 0.0f;
            for (int32 i = 0; i < z; ++i) {
                int32 idx = k + phases * i;
                sum += (deltas[idx] * f + table[idx]) * x[-i];
            }
            for (int32 j = 1; j <= z; ++j) {
                int32 idx = m + phases * (j - 1);
                sum += (deltas[idx] * g + table[idx]) * x[j];
            }
            out[ch] = S::storeSinc(sum);
        }
        ++produced;
        sincPhase += sincStep;
        while (sincPhase >= phases) {
            sincPhase -= phases;
            ++centre;
            ++consumed;
            if (consumed >= total) break;
        }
    }
    // Keep the 2Z frames around the centre for the next call.
    for (int32 ch = 0; ch < c; ++ch) {
        float* h = history[ch].data();
        std::memmove(h, h + (centre - z), 2 * static_cast<size_t>(z) * sizeof(float));
        historyCursor[ch] = static_cast<uint32>(z);
    }

    int64 earlier = outputFramesTotal;
    outputFramesTotal += produced;
    if (endOfStream) {
        double e = std::trunc(outputRate / inputRate * static_cast<double>(inputFramesTotal));
        int64 expected = static_cast<int64>(e);
        if (earlier + produced > expected) {
            int64 answer = expected - earlier;
            return answer > 0 ? static_cast<int32>(answer) : 0;
        }
    }
    return produced;
}

int32 ALSampleRateConverter::estimateOutputFrames(int32 inputFrames, double inRate, double outRate, bool sincMode) {
    if (inRate == 0.0) return 0;
    if (sincMode) return truncToInt32((inputFrames + 64.0) * outRate / inRate + 20.0);
    return truncToInt32((inputFrames + 10.0) * outRate / inRate);
}

int32 ALSampleRateConverter::inputFramesFor(int32 outputFrames, double inRate, double outRate) {
    if (outRate == 0.0) return 0;
    return truncToInt32(inRate / outRate * outputFrames);
}

int32 ALSampleRateConverter::outputFramesFor(int32 inputFrames, double inRate, double outRate) {
    if (inRate == 0.0) return 0;
    return truncToInt32(outRate / inRate * inputFrames);
}

int32 ALSampleRateConverter::maxOutputFrames(int32 inputFrames) const {
    return estimateOutputFrames(inputFrames, inputRate, outputRate, false);
}

} // namespace Korvane
