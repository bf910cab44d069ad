#include "ombrix4/streaming/psola/pitchmarks.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Ombrix {

int32 CPitchMarks::create(CPitchMarks*& marks) {
    marks = new (std::nothrow) CPitchMarks;
    return marks ? kPSOLAOk : kPSOLAOutOfMemory;
}

void CPitchMarks::destroy(CPitchMarks* marks) {
    delete marks;
}

int32 CPitchMarks::reserve(int32 count) {
    if (count < 0) return kPSOLAInvalidArgument;
    try {
        records.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return kPSOLAOutOfMemory;
    }
    return kPSOLAOk;
}

int32 CPitchMarks::setRecords(const PitchMarkRecord* block, int32 count) {
    if (count < 0 || (count > 0 && !block)) return kPSOLAInvalidArgument;
    for (int32 i = 1; i < count; ++i)
        if (block[i].position <= block[i - 1].position) return kPSOLAInvalidArgument;
    try {
        records.assign(block, block + count);
    } catch (const std::bad_alloc&) {
        return kPSOLAOutOfMemory;
    }
    return kPSOLAOk;
}

int32 CPitchMarks::addRecord(const PitchMarkRecord& record) {
    if (!records.empty() && record.position <= records.back().position) return kPSOLAInvalidArgument;
    try {
        records.push_back(record);
    } catch (const std::bad_alloc&) {
        return kPSOLAOutOfMemory;
    }
    return kPSOLAOk;
}

int32 CPitchMarks::getMarkPosition(int32 index) const {
    if (index < 0 || index >= getCount()) return -1;
    return records[static_cast<size_t>(index)].position;
}

int32 CPitchMarks::findNearestMark(int32 start, int32 position) const {
    const int32 count = getCount();
    if (count == 0) return -1;
    int32 r = std::clamp(start, 0, count - 1);
    auto distance = [&](int32 i) { return std::abs(static_cast<int64_t>(records[i].position) - position); };
    while (r + 1 < count && distance(r + 1) < distance(r))
        ++r;
    return r;
}

// --- analysis ---

CPSOLAAnalysis::CPSOLAAnalysis(CPitchMarks* marks, float sampleRate, int32 channels)
    : marks(marks), sampleRate(sampleRate), channels(channels),
      hop(std::max(32, static_cast<int32>(sampleRate / 100.0f))) {}

int32 CPSOLAAnalysis::create(CPSOLAAnalysis*& analysis, CPitchMarks* marks, float sampleRate, int32 blockSize,
                             int32 channels, bool /*offline*/) {
    analysis = nullptr;
    if (!marks || blockSize < 1) return kPSOLAInvalidArgument;
    if (!(sampleRate >= 1000.0f) || sampleRate >= kMaxSampleRate) return kPSOLAInvalidSampleRate;
    if (channels < 1 || channels > 48) return kPSOLAInvalidChannelCount;
    analysis = new (std::nothrow) CPSOLAAnalysis(marks, sampleRate, channels);
    return analysis ? kPSOLAOk : kPSOLAOutOfMemory;
}

void CPSOLAAnalysis::destroy(CPSOLAAnalysis* analysis) {
    delete analysis;
}

int32 CPSOLAAnalysis::feed(const float* const* channelBuffers, int32 frames) {
    if (!channelBuffers || frames < 0) return kPSOLAInvalidArgument;
    try {
        const size_t base = mono.size();
        mono.resize(base + static_cast<size_t>(frames), 0.0f);
        const float scale = 1.0f / static_cast<float>(channels);
        for (int32 c = 0; c < channels; ++c) {
            const float* in = channelBuffers[c];
            if (!in) return kPSOLAInvalidArgument;
            for (int32 i = 0; i < frames; ++i)
                mono[base + static_cast<size_t>(i)] += in[i] * scale;
        }
    } catch (const std::bad_alloc&) {
        return kPSOLAOutOfMemory;
    }
    return kPSOLAOk;
}

// One period estimate per hop: the first dip of YIN's cumulative mean normalised difference below the
// threshold, refined by a parabola; 0 for silence or when no dip is deep enough.
void CPSOLAAnalysis::estimatePeriods() {
    const int64_t n = static_cast<int64_t>(mono.size());
    const int32 tauMin = std::max(2, static_cast<int32>(sampleRate / 1000.0f));
    const int32 tauMax = std::max(tauMin + 2, static_cast<int32>(sampleRate / 50.0f));
    const int32 window = std::max(64, static_cast<int32>(sampleRate * 0.012f));
    const int64_t hops = (n + hop - 1) / hop;
    periods.assign(static_cast<size_t>(std::max<int64_t>(hops, 0)), 0.0f);
    std::vector<float> diff(static_cast<size_t>(tauMax) + 2, 0.0f);
    for (int64_t h = 0; h < hops; ++h) {
        const int64_t centre = h * hop + hop / 2;
        int64_t start = centre - (window + tauMax) / 2;
        if (start + window + tauMax > n) start = n - window - tauMax;
        if (start < 0) continue; // too short to measure
        const float* x = mono.data() + start;
        double energy = 0.0;
        for (int32 j = 0; j < window; ++j)
            energy += static_cast<double>(x[j]) * x[j];
        if (energy / window < 1e-8) continue;
        double running = 0.0;
        int32 found = 0;
        float previous = 1.0f;
        diff[0] = 1.0f;
        for (int32 tau = 1; tau <= tauMax; ++tau) {
            double d = 0.0;
            for (int32 j = 0; j < window; ++j) {
                const double e = static_cast<double>(x[j]) - x[j + tau];
                d += e * e;
            }
            running += d;
            const float normalised = running > 0.0 ? static_cast<float>(d * tau / running) : 1.0f;
            diff[static_cast<size_t>(tau)] = normalised;
            if (found == 0 && tau > tauMin && diff[tau - 1] < 0.15f && normalised >= previous) {
                found = tau - 1;
                break;
            }
            previous = normalised;
        }
        if (found <= 1) continue;
        const float a = diff[found - 1], b = diff[found], c = diff[found + 1];
        const float denominator = a - 2.0f * b + c;
        const float shift = std::abs(denominator) > 1e-12f ? 0.5f * (a - c) / denominator : 0.0f;
        periods[static_cast<size_t>(h)] = static_cast<float>(found) + std::clamp(shift, -0.5f, 0.5f);
    }
}

float CPSOLAAnalysis::periodAt(int64_t frame) const {
    if (periods.empty()) return 0.0f;
    const int64_t h = std::clamp<int64_t>(frame / hop, 0, static_cast<int64_t>(periods.size()) - 1);
    return periods[static_cast<size_t>(h)];
}

// Energy rise from just before the mark to just after it, 0 (steady or falling) to 1 (from silence).
float CPSOLAAnalysis::transientAt(int64_t position) const {
    const int64_t n = static_cast<int64_t>(mono.size());
    const int64_t span = std::max<int64_t>(16, static_cast<int64_t>(sampleRate / 100.0f));
    double before = 0.0, after = 0.0;
    for (int64_t i = std::max<int64_t>(0, position - span); i < position && i < n; ++i)
        before += static_cast<double>(mono[i]) * mono[i];
    for (int64_t i = position; i < std::min(n, position + span); ++i)
        after += static_cast<double>(mono[i]) * mono[i];
    const double sum = before + after;
    if (sum < 1e-9) return 0.0f;
    return static_cast<float>(std::clamp((after - before) / sum, 0.0, 1.0));
}

int32 CPSOLAAnalysis::finish() {
    try {
        estimatePeriods();
        const int64_t n = static_cast<int64_t>(mono.size());
        const int32 unvoicedStep = std::max(16, static_cast<int32>(sampleRate / 200.0f));
        // The largest positive sample in [from, to): marks sit on the waveform's peaks, one per period.
        auto peak = [&](int64_t from, int64_t to) {
            from = std::max<int64_t>(from, 0);
            to = std::min(to, n);
            int64_t best = from;
            for (int64_t i = from; i < to; ++i)
                if (mono[i] > mono[best]) best = i;
            return best;
        };
        int64_t position = 0;
        const float first = periodAt(0);
        if (first > 0.0f) position = peak(0, static_cast<int64_t>(first));
        while (position < n && position <= INT32_MAX) {
            const float period = periodAt(position);
            PitchMarkRecord record;
            record.position = static_cast<int32>(position);
            record.period = period;
            record.voicing = period > 0.0f ? 1.0f : 0.0f;
            record.transient = transientAt(position);
            if (int32 result = marks->addRecord(record); result != kPSOLAOk) return result;
            int64_t next = position + (period > 0.0f ? static_cast<int64_t>(std::lround(period)) : unvoicedStep);
            if (period > 0.0f && periodAt(next) > 0.0f) {
                const int64_t reach = static_cast<int64_t>(period / 4.0f);
                next = std::max(peak(next - reach, next + reach + 1), position + static_cast<int64_t>(period / 2.0f));
            }
            position = std::max(next, position + 1);
        }
    } catch (const std::bad_alloc&) {
        return kPSOLAOutOfMemory;
    }
    mono.clear();
    mono.shrink_to_fit();
    return kPSOLAOk;
}

} // namespace Ombrix
