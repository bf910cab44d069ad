#include "ombrix4/streaming/psola/psolasynthesis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Ombrix {

namespace {

// Rounds of one call that place no output are a fault of the marks (a period the pitch factor shrinks to
// nothing); they end the voice rather than spin on the audio thread.
constexpr int32 kMaxRoundsPerCall = 1 << 16;
constexpr int32 kScanReach = 4000;

struct WindowTable {
    float values[CPSOLASynthesis::kWindowSize];
    WindowTable() {
        for (int32 i = 0; i < CPSOLASynthesis::kWindowSize; ++i)
            values[i] = 0.5f - 0.5f * std::cos(2.0f * 3.14159265358979f * static_cast<float>(i) / 16383.0f);
    }
};

} // namespace

const float* CPSOLASynthesis::window() {
    static const WindowTable table; // built once, by the first synthesis made
    return table.values;
}

CPSOLASynthesis::CPSOLASynthesis(CPitchMarks* marksIn, int32 blockSizeIn, int32 channelsIn)
    : channels(std::max(channelsIn, 1)), blockSize(blockSizeIn) {
    window();
    const size_t floats = static_cast<size_t>(kCapacity + kGuardFrames) * static_cast<size_t>(channels);
    inputStorage = new (std::nothrow) float[floats]();
    ringStorage = new (std::nothrow) float[floats]();
    if (inputStorage && ringStorage) {
        input = inputStorage + static_cast<size_t>(kGuardFrames) * channels;
        ring = ringStorage + static_cast<size_t>(kGuardFrames) * channels;
    }
    setMarks(marksIn);
}

CPSOLASynthesis::~CPSOLASynthesis() {
    delete[] inputStorage;
    delete[] ringStorage;
}

void CPSOLASynthesis::setMarks(CPitchMarks* marksIn) {
    marks = marksIn;
    count = marks ? marks->getCount() : 0;
    records = marks ? marks->getRecords() : nullptr;
}

void CPSOLASynthesis::reset() {
    if (ring) {
        const int64_t used = std::min<int64_t>(std::max(grain.written, grain.finished) - readCounter, kCapacity);
        for (int64_t i = 0; i < used; ++i) {
            const int64_t index = (readCounter + i) % kCapacity;
            std::memset(ring + index * channels, 0, sizeof(float) * static_cast<size_t>(channels));
        }
    }
    grain = Grain{};
    inputStart = 0;
    inputFill = 0;
    readCounter = 0;
    offset = 0;
    loopStart = loopEnd = 0;
}

void CPSOLASynthesis::setPitch(float value) {
    pitch = value;
    inversePitch = 1.0f / value;
    lengthening = std::max(inversePitch, 1.0f);
    gain = value < 1.0f ? 0.99f : 0.99f / value;
}

void CPSOLASynthesis::setSpeed(float value) {
    speed = value;
}

void CPSOLASynthesis::setFormant(float value) {
    formant = value;
    inverseFormant = 1.0f / value;
}

void CPSOLASynthesis::setTransientDetection(bool on) {
    detection = on;
}
void CPSOLASynthesis::setTransientSize(int32 size) {
    transientSize = size;
}
void CPSOLASynthesis::setTransientThreshold(float value) {
    threshold = value;
}
void CPSOLASynthesis::setReverse(bool on) {
    reverse = on;
}

// --- marks ---

int32 CPSOLASynthesis::markPosition(int32 r) const {
    if (r < 0 || r >= count) return -1;
    if (!reverse) return recordPosition(r);
    return recordPosition(count - 1) - recordPosition(count - 1 - r);
}

int32 CPSOLASynthesis::markPeriod(int32 r) const {
    if (r < 0 || r >= count) return 0;
    const int32 j = reverse ? count - 1 - r : r;
    return j + 1 < count ? recordPosition(j + 1) - recordPosition(j) : 0;
}

float CPSOLASynthesis::markTransient(int32 r) const {
    if (r < 0 || r >= count) return 0.0f;
    return records[reverse ? count - 1 - r : r].transient;
}

int32 CPSOLASynthesis::binarySearch(int64_t u) const {
    int32 low = 0, high = count; // first record at or after u
    while (low < high) {
        const int32 middle = low + (high - low) / 2;
        if (recordPosition(middle) < u)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int32 CPSOLASynthesis::lookup(int64_t u, int32 h) const {
    if (!reverse) {
        if (h >= 0 && h < count && recordPosition(h) <= u && u < static_cast<int64_t>(recordPosition(h)) + kScanReach) {
            if (h == count - 1 || count < 2) return count;
            int32 r = h;
            while (r + 1 < count && std::llabs(recordPosition(r + 1) - u) < std::llabs(recordPosition(r) - u))
                ++r;
            return r;
        }
        return binarySearch(u);
    }
    if (count == 0) return 0;
    return count - binarySearch(static_cast<int64_t>(recordPosition(count - 1)) - u);
}

// --- grains ---

void CPSOLASynthesis::placeGrain(Grain& g, int32 grainSpan, bool simulate, int64_t& reach) {
    const bool plain = pitch == 1.0f && formant == 1.0f;
    double step = plain ? 1.0 : static_cast<double>(pitch) / formant;
    const double scale = plain ? 1.0 : static_cast<double>(formant) / pitch;
    const int64_t back = g.outputCentre - readCounter;
    int64_t left = static_cast<int64_t>(std::floor(g.leftLength * scale));
    const int64_t middle = static_cast<int64_t>(std::floor((grainSpan - g.lastPeriod) * scale));
    int64_t right = static_cast<int64_t>(std::floor(g.lastPeriod * scale));
    int64_t inputLeft = g.leftLength;
    if (back < left) {
        left = back;
        inputLeft = static_cast<int64_t>(std::floor(back * step));
    }
    int64_t inputRight = g.lastPeriod;
    if (back + right > kCapacity) {
        right = std::max<int64_t>(kCapacity - back, 0);
        inputRight = static_cast<int64_t>(std::floor(right * step));
    }
    const int64_t fill = simulate ? kCapacity : inputFill;
    int64_t source = std::max<int64_t>(g.inputCentre - inputStart - inputLeft, 0);
    const int64_t start = g.outputCentre - left;
    if (fill < inputLeft + 3 + inputRight && left + right > 0) {
        step = std::max(static_cast<double>(fill - 3) / static_cast<double>(left + right), 0.0);
        inputLeft = std::min<int64_t>(inputLeft, fill - 3);
    }
    g.finished = start;
    const int64_t total = left + middle + right;
    int64_t span = static_cast<int64_t>(std::floor((total - 1) * step + 1));
    if (fill < source + 3 + span) {
        span = std::min<int64_t>(span, fill - 3);
        source = fill - span - 3;
    }
    if (simulate) {
        reach = std::max<int64_t>(reach, g.inputCentre + std::max<int64_t>(span - inputLeft, 0));
    } else if (total > 0) {
        const float* w = window();
        const float qLeft = left < 2 ? 8192.0f : 8191.0f / static_cast<float>(left - 1);
        const float qRight = right < 2 ? 8192.0f : 8191.0f / static_cast<float>(right - 1);
        const float grainGain = plain ? 1.0f : gain;
        auto inputAt = [&](int64_t index) -> const float* {
            index = std::clamp<int64_t>(index, -kGuardFrames, kCapacity - 1);
            return input + index * channels;
        };
        for (int64_t n = 0; n < total; ++n) {
            int32 wi;
            if (n < left)
                wi = static_cast<int32>(static_cast<float>(n) * qLeft + 0.5f);
            else if (n < left + middle)
                wi = kWindowSize - 1;
            else
                wi = kWindowSize - 1 - static_cast<int32>(static_cast<float>(n - left - middle) * qRight + 0.5f);
            const float weight = w[std::clamp(wi, 0, kWindowSize - 1)] * grainGain;
            float* out = ring + ((start + n) % kCapacity) * channels;
            if (plain) {
                const float* in = inputAt(source + n);
                for (int32 c = 0; c < channels; ++c)
                    out[c] += in[c] * weight;
            } else {
                const double x = static_cast<double>(n) * step;
                const int64_t k = static_cast<int64_t>(x);
                const float fraction = static_cast<float>(x - static_cast<double>(k));
                const float* a = inputAt(source + k);
                const float* b = inputAt(source + k + 1);
                for (int32 c = 0; c < channels; ++c)
                    out[c] += (a[c] + (b[c] - a[c]) * fraction) * weight;
            }
        }
    }
    g.written = std::max(g.written, start + total);
    // Double precision: single precision would round the output centre of long notes to whole frames
    // wrongly after a few minutes.
    g.outputCentre = plain ? static_cast<int64_t>(std::floor(static_cast<double>(g.outputCentre) + grainSpan))
                           : static_cast<int64_t>(std::floor(static_cast<double>(g.outputCentre) +
                                                             static_cast<double>(grainSpan) / pitch));
}

int32 CPSOLASynthesis::round(Grain& g, bool simulate, int64_t& reach) {
    int64_t t = static_cast<int64_t>(std::floor(g.analysisPosition + 0.5));
    const double ratio = static_cast<double>(speed) / pitch;
    const bool startedInHold = g.hold;
    int64_t u = 0, wrapped = 0;
    auto unwrap = [&](int64_t value) {
        u = value + offset;
        wrapped = 0;
        if (loopStart < loopEnd && u > loopEnd) {
            const int64_t length = static_cast<int64_t>(loopEnd) - loopStart;
            const int64_t laps = (u - loopEnd + length - 1) / length;
            u -= laps * length;
            wrapped = laps * length;
        }
    };
    int32 mark;
    if (!g.hold) {
        if (detection && ratio < 0.8 && t <= g.inputCentre)
            t = g.repeatCount * ratio >= 1.2 ? static_cast<int64_t>(g.inputCentre) + g.leftLength : g.inputCentre;
        t = std::max<int64_t>(t, g.holdEnd);
        unwrap(t);
        mark = lookup(u, g.previousMark);
    } else {
        unwrap(t);
        mark = lookup(u, g.previousMark);
        if (t < g.holdEnd && mark <= g.previousMark) mark = g.previousMark + 1;
    }
    if (mark < 0 || mark > count) return kMarksUsedUp;
    g.inputCentre = static_cast<int32>(wrapped + markPosition(mark) - offset);
    if (mark == count) return kMarksUsedUp;
    g.mark = mark;
    const int32 period = markPeriod(mark);
    g.lastPeriod = period;
    if (period < 1) return kMarksUsedUp;
    int32 span = period;
    if (!startedInHold) {
        if (g.inputCentre - g.leftLength < g.holdEnd)
            g.leftLength = std::max(g.leftLength / 65536, g.inputCentre - g.holdEnd);
        if (detection && markTransient(mark) > threshold) {
            g.holdEnd = g.inputCentre + period + transientSize;
            g.hold = true;
        } else {
            for (int32 j = mark + 1;
                 lengthening * static_cast<float>(span) < static_cast<float>(transientSize) && j < count; ++j) {
                if (detection && markTransient(j) > threshold) break;
                const int32 q = markPeriod(j);
                if (q > 0) {
                    span += q;
                    g.lastPeriod = q;
                }
            }
        }
    }
    if (g.holdEnd < g.inputCentre) g.hold = false;
    placeGrain(g, span, simulate, reach);
    g.repeatCount = mark == g.previousMark ? g.repeatCount + 1 : 1;
    g.previousMark = mark;
    g.leftLength = g.lastPeriod;
    g.analysisPosition += span * ratio;
    return kPSOLAOk;
}

void CPSOLASynthesis::discardInput(int32 k, int32 keep) {
    if (k <= keep) return;
    const int32 drop = std::min(k - keep, inputFill);
    if (drop <= 0) return;
    std::memmove(input, input + static_cast<size_t>(drop) * channels,
                 sizeof(float) * static_cast<size_t>(inputFill - drop) * channels);
    inputStart += drop;
    inputFill -= drop;
}

// --- operations ---

int32 CPSOLASynthesis::setStreamPosition(int32 position, int32 start, int32 end) {
    if (!marks) return kPSOLANoPitchMarks;
    const int64_t base = reverse ? static_cast<int64_t>(marks->getLastMarkPosition()) - position : position;
    const int32 o = static_cast<int32>(base - (static_cast<int64_t>(inputStart) + inputFill));
    if (o != offset) {
        offset = o;
        grain.previousMark =
            lookup(static_cast<int64_t>(o) + static_cast<int64_t>(std::floor(grain.analysisPosition)), 0);
    }
    loopStart = start;
    loopEnd = end;
    return kPSOLAOk;
}

int32 CPSOLASynthesis::seek(int32 position) {
    const int32 mark = lookup(position, 0);
    if (mark < 0 || mark >= count) return -1;
    const int32 markAt = markPosition(mark);
    grain.analysisPosition = markAt;
    inputStart = markAt - grain.leftLength;
    inputFill = 0;
    loopStart = loopEnd = 0;
    offset = 0;
    grain.inputCentre = 0;
    grain.lastPeriod = 0;
    grain.holdEnd = 0;
    grain.mark = mark;
    grain.previousMark = 0;
    grain.repeatCount = 1;
    grain.hold = false;
    return markAt;
}

int32 CPSOLASynthesis::putInput(const float* frames, int32 frameCount) {
    if (!isValid() || frameCount < 0 || (frameCount > 0 && !frames)) return kPSOLABufferFull;
    if (kCapacity - inputFill < frameCount) {
        const int32 k = static_cast<int32>(
            std::min<int64_t>(static_cast<int64_t>(std::floor(grain.analysisPosition)), grain.inputCentre) -
            inputStart);
        discardInput(k, 4096);
        if (kCapacity - inputFill < frameCount) return kPSOLABufferFull;
    }
    std::memcpy(input + static_cast<size_t>(inputFill) * channels, frames,
                sizeof(float) * static_cast<size_t>(frameCount) * channels);
    inputFill += frameCount;
    return kPSOLAOk;
}

int32 CPSOLASynthesis::getInputDemand(int32 block) {
    blockSize = block;
    if (count == 0 || !isValid()) return kPSOLANoPitchMarks;
    const int32 room = kCapacity - inputFill;
    if (grain.finished - readCounter >= blockSize)
        return std::clamp(grain.inputCentre - inputStart - inputFill + 3, 0, room);
    Grain simulated = grain;
    int64_t reach = simulated.inputCentre;
    for (int32 rounds = 0; simulated.finished - readCounter < blockSize; ++rounds) {
        if (rounds >= kMaxRoundsPerCall || round(simulated, true, reach) != kPSOLAOk) return kMarksUsedUp;
    }
    return static_cast<int32>(std::clamp<int64_t>(reach - inputStart - inputFill + 3, 0, room));
}

int32 CPSOLASynthesis::process() {
    if (count == 0 || !isValid()) return kPSOLANoPitchMarks;
    if (inputFill == 0) return kPSOLAOk;
    const double entryPosition = grain.analysisPosition;
    const int64_t entryCentre = grain.outputCentre;
    for (int32 rounds = 0; grain.finished - readCounter < blockSize; ++rounds) {
        int64_t unused = 0;
        if (rounds >= kMaxRoundsPerCall || round(grain, false, unused) != kPSOLAOk) return kMarksUsedUp;
    }
    grain.analysisPosition = entryPosition + static_cast<double>(grain.outputCentre - entryCentre) * speed;
    const int32 k = static_cast<int32>(
        std::min<int64_t>(static_cast<int64_t>(std::floor(grain.analysisPosition)), grain.inputCentre) - inputStart);
    if (k > kCapacity / 2 + 4096) discardInput(k, 4096);
    return kPSOLAOk;
}

int32 CPSOLASynthesis::getOutput(float* frames, int32 frameCount) {
    if (!isValid() || frameCount < 0 || grain.finished - readCounter < frameCount) return kPSOLABufferFull;
    for (int32 i = 0; i < frameCount; ++i) {
        float* slot = ring + ((readCounter + i) % kCapacity) * channels;
        if (frames) std::memcpy(frames + static_cast<size_t>(i) * channels, slot, sizeof(float) * channels);
        std::memset(slot, 0, sizeof(float) * static_cast<size_t>(channels));
    }
    readCounter += frameCount;
    return kPSOLAOk;
}

} // namespace Ombrix
