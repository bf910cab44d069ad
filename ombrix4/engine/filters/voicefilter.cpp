#include "ombrix4/engine/filters/voicefilter.h"

#include "base/core/startup/onetimeprocedure.h"
#include "base/dsp/filterkernels/driveshapers.h"
#include "base/dsp/filterkernels/ladderkernel.h"
#include "base/io/preferences/fdefaultpool.h"
#include "ombrix4/engine/components/filtercomponent.h"
#include "ombrix4/engine/components/type8filter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

namespace Ombrix {

namespace {

std::atomic<bool> experimentalSwitch{false};

// Tap gains of the ladder input and the four section outputs for each shape the ladder plays.
constexpr float kShapeTaps[FilterShape::LadderCount][5] = {
    {0, 0, 0, 0, 1},   {0, 0, 0, 1, 0},   {0, 0, 1, 0, 0},        {0, 1, 0, 0, 0},    {0, 1, -1, 0, 0},
    {0, 0, 2, -4, 2},  {0, 0, 0, 2, -2},  {0, 0, 1.5f, -1.5f, 0}, {0, 1, -2, 1, 0},   {0, 1, -3, 3, -1},
    {1, -4, 6, -4, 1}, {1, -3, 3, -1, 0}, {1, -2, 1, 0, 0},       {1, -1, 0, 0, 0},   {1, -2, 2, 0, 0},
    {1, -3, 5, -4, 2}, {0, 1, -2, 2, 0},  {0, 0, 1, -2, 2},       {0, 2, -6, 8, -4},  {1, -3, 4, -2, 0},
    {1, -4, 7, -6, 2}, {1, -3, 6, -4, 0}, {0, 1, -3, 6, -4},      {1, -4, 9, -10, 4},
};

const double kLog2Range = std::log2(2200.0);     // the cutoff parameter spans 2200:1
constexpr double kKeyFollowScale = 0.0075052476; // ln 2 / (12 ln 2200): semitones to normalized cutoff

int32_t lessOne(int32_t counter) {
    return static_cast<int32_t>(static_cast<uint32_t>(counter) - 1u);
}

// The one-pole coefficients of a section at a normalized frequency (2F / rate).
void onePole(float& gain, float& pole, double normalized, bool highPass) {
    const double t = std::tan(std::numbers::pi / 2.0 * std::min(0.999, std::max(0.0002, normalized)));
    const double a = (1.0 - t) / (1.0 + t);
    pole = static_cast<float>(a);
    gain = static_cast<float>(highPass ? (1.0 + a) / 2.0 : (1.0 - a) / 2.0);
}

void recomputeShapeOffset(DSP::DriveShaperState& u) {
    const float e = std::fabs(u.clipLevel + u.driveBias) - std::fabs(u.driveBias - u.clipLevel);
    u.shapeOffset = e * (u.shapeLinear + u.shapeCubic * e * e);
}

bool isDistortionType(int32_t type) {
    return type >= FilterType::TubeDrive && type <= FilterType::RateRedKF;
}

template <int K> void tubeFrames(DSP::DriveShaperState& unit, float* s, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i, s += K)
        DSP::tubeDriveShaper<K>(unit, s, s);
}
template <int K> void clipFrames(DSP::DriveShaperState& unit, float* s, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i, s += K)
        DSP::hardClipShaper<K>(unit, s, s);
}

using ShaperFrames = void (*)(DSP::DriveShaperState&, float*, int32_t);
constexpr ShaperFrames kTubeFrames[6] = {tubeFrames<1>, tubeFrames<2>, tubeFrames<3>,
                                         tubeFrames<4>, tubeFrames<5>, tubeFrames<6>};
constexpr ShaperFrames kClipFrames[6] = {clipFrames<1>, clipFrames<2>, clipFrames<3>,
                                         clipFrames<4>, clipFrames<5>, clipFrames<6>};

// Stage A's distortion unit after the two stages of a dual mode have been combined.
void distortAfterStages(int32_t type, DSP::FilterKernelState& st, float* s, int32_t frames, int32_t channels) {
    const int32_t sampleCount = frames * channels;
    switch (type) {
    case FilterType::TubeDrive:
        kTubeFrames[channels - 1](st.tubeShaper, s, frames);
        return;
    case FilterType::HardClip:
        kClipFrames[channels - 1](st.clipShaper, s, frames);
        return;
    case FilterType::BitRed:
        if (st.bitDepth < 32.0f) {
            for (int32_t n = 0; n < sampleCount; ++n)
                s[n] = DSP::LadderDetail::reduceBits(s[n], st.bitScale, st.bitStep);
        }
        return;
    case FilterType::RateRed:
    case FilterType::RateRedKF: {
        const float period = st.holdPeriod;
        float counter = st.holdCounter;
        for (int32_t i = 0; i < frames; ++i, s += channels) {
            if (period > 1.0f && counter < period) {
                for (int32_t c = 0; c < channels; ++c)
                    s[c] = st.heldSample[c];
                counter = counter + 1.0f;
            } else {
                for (int32_t c = 0; c < channels; ++c)
                    st.heldSample[c] = s[c];
                counter = period > 1.0f ? (counter - period) + 1.0f : 0.0f;
            }
        }
        st.holdCounter = counter;
        return;
    }
    default:
        return;
    }
}

template <int N> struct Entries {
    using VF = VoiceFilter<N>;

    static void emptyChannelSample(VF&, int32_t, float*) {}
    static void emptyChannelBlock(VF&, int32_t, float*, int32_t) {}
    static void emptyStereoSample(VF&, float*, float*) {}
    static void emptyStereoBlock(VF&, float*, float*, int32_t) {}

    // One stage ("Single" and the morph modes): the kernel applies the type's distortion itself.
    static void singleMonoSample(VF& f, float* s) { f.kernel(f.stages[0], s, 1, 1); }
    static void singleFrame(VF& f, float* s) { f.kernel(f.stages[0], s, 1, f.channels); }
    static void singleMonoBlock(VF& f, float* s, int32_t n) { f.kernel(f.stages[0], s, n, 1); }
    static void singleInterleaved(VF& f, float* s, int32_t n) { f.kernel(f.stages[0], s, n, f.channels); }

    static void serial(VF& f, float* s, int32_t frames, int32_t channels) {
        if (frames <= 0) return;
        f.kernel(f.stages[0], s, frames, channels);
        f.kernel(f.stages[1], s, frames, channels);
        if (f.serialGain != 1.0) {
            for (int32_t n = 0; n < frames * channels; ++n)
                s[n] = static_cast<float>(s[n] * f.serialGain);
        }
        distortAfterStages(f.lastType, f.stages[0], s, frames, channels);
    }
    static void parallel(VF& f, float* s, int32_t frames, int32_t channels) {
        float copy[kVoiceFilterControlBlock * N];
        while (frames > 0) {
            const int32_t n = std::min(frames, kVoiceFilterControlBlock);
            const int32_t count = n * channels;
            std::memcpy(copy, s, sizeof(float) * static_cast<size_t>(count));
            f.kernel(f.stages[0], s, n, channels);
            f.kernel(f.stages[1], copy, n, channels);
            for (int32_t i = 0; i < count; ++i)
                s[i] = 0.5f * (s[i] + copy[i]);
            distortAfterStages(f.lastType, f.stages[0], s, n, channels);
            s += count;
            frames -= n;
        }
    }
    static void serialMonoSample(VF& f, float* s) { serial(f, s, 1, 1); }
    static void serialFrame(VF& f, float* s) { serial(f, s, 1, f.channels); }
    static void serialMonoBlock(VF& f, float* s, int32_t n) { serial(f, s, n, 1); }
    static void serialInterleaved(VF& f, float* s, int32_t n) { serial(f, s, n, f.channels); }
    static void parallelMonoSample(VF& f, float* s) { parallel(f, s, 1, 1); }
    static void parallelFrame(VF& f, float* s) { parallel(f, s, 1, f.channels); }
    static void parallelMonoBlock(VF& f, float* s, int32_t n) { parallel(f, s, n, 1); }
    static void parallelInterleaved(VF& f, float* s, int32_t n) { parallel(f, s, n, f.channels); }

    // "Ombrix 3": the compatibility record's functions.
    static void compatChannelSample(VF& f, int32_t c, float* s) { f.compat.channelSample(f.compat, c, s); }
    static void compatChannelBlock(VF& f, int32_t c, float* s, int32_t n) { f.compat.channelBlock(f.compat, c, s, n); }
    static void compatMonoSample(VF& f, float* s) { f.compat.channelSample(f.compat, 0, s); }
    static void compatStereoSample(VF& f, float* l, float* r) { f.compat.stereoSample(f.compat, l, r); }
    static void compatFrame(VF& f, float* s) { f.compat.frame(f.compat, s, f.channels); }
    static void compatMonoBlock(VF& f, float* s, int32_t n) { f.compat.channelBlock(f.compat, 0, s, n); }
    static void compatStereoBlock(VF& f, float* l, float* r, int32_t n) { f.compat.stereoBlock(f.compat, l, r, n); }
    static void compatInterleaved(VF& f, float* s, int32_t n) { f.compat.interleavedBlock(f.compat, s, n, f.channels); }

    // "Zezurad": the attached filter object.
    static void type8ChannelSample(VF& f, int32_t, float* s) { f.type8Filter->processSample(s); }
    static void type8ChannelBlock(VF& f, int32_t, float* s, int32_t n) { f.type8Filter->processBlock(s, n); }
    static void type8MonoSample(VF& f, float* s) { f.type8Filter->processSample(s); }
    static void type8StereoSample(VF& f, float* l, float* r) { f.type8Filter->processStereoSample(l, r); }
    static void type8Frame(VF& f, float* s) { f.type8Filter->processFrame(s, f.channels); }
    static void type8MonoBlock(VF& f, float* s, int32_t n) { f.type8Filter->processBlock(s, n); }
    static void type8StereoBlock(VF& f, float* l, float* r, int32_t n) { f.type8Filter->processStereoBlock(l, r, n); }
    static void type8Interleaved(VF& f, float* s, int32_t n) { f.type8Filter->processInterleaved(s, n, f.channels); }
};

} // namespace

void setVoiceFilterExperimental(bool on) {
    experimentalSwitch.store(on, std::memory_order_relaxed);
}

bool voiceFilterExperimental() {
    return experimentalSwitch.load(std::memory_order_relaxed);
}

bool readVoiceFilterExperimentalSetting() {
    Korvane::int32 value = 0;
    const bool found = Korvane::FDefaultPool::getMainStore().getInt("Filter", "Experimental", value);
    setVoiceFilterExperimental(found && value != 0);
    return true;
}

namespace {
Korvane::OneTimeProcedure experimentalSettingStartup(true, &readVoiceFilterExperimentalSetting,
                                                     "VoiceFilterExperimental", 50);
} // namespace

template <int N>
VoiceFilter<N>::VoiceFilter(const Filter* s, int32_t channelCount, Type8Filter* spare)
    : settings(s), lastShapeCounter(lessOne(s->shapeChangeCount)), lastChangeCounter(lessOne(s->clipChangeCount)),
      channels(std::clamp(channelCount, 1, N)), compat(s->sampleRate), spareType8Filter(spare),
      sampleRate(s->sampleRate) {
    setSlewSteps();
    cutoff.current = cutoff.target = s->cutoff;
    cutoffOffset.current = cutoffOffset.target = s->cutoffOffset;
    distortion.current = distortion.target = s->distortion;
    morphX.current = morphX.target = s->morphX;
    morphY.current = morphY.target = s->morphY;

    stageCount = Filter::isKernelFilterType(s->type) && Filter::isDualMode(s->mode) ? 2 : 1;
    for (int32_t i = 0; i < stageCount; ++i) {
        resetStage(i);
        stages[i].morphMode = s->morphKind;
    }
    setUp();
}

template <int N>
VoiceFilter<N>* VoiceFilter<N>::attachOrConstruct(void* storage, const Filter* s, int32_t channelCount,
                                                  Type8Filter* spare) {
    void* firstWord = nullptr;
    std::memcpy(&firstWord, storage, sizeof firstWord);
    if (firstWord == nullptr) return new (storage) VoiceFilter(s, channelCount, spare);
    VoiceFilter* filter = std::launder(static_cast<VoiceFilter*>(storage));
    filter->settings = s;
    return filter;
}

template <int N> void VoiceFilter<N>::setSlewSteps() {
    for (SlewedValue* v : {&cutoff, &cutoffOffset, &distortion, &morphX, &morphY})
        v->step = 96.0 / sampleRate;
    envelope.step = 9600.0 / sampleRate;
}

template <int N> void VoiceFilter<N>::resetStage(int32_t index) {
    DSP::FilterKernelState& st = stages[index];
    st = DSP::FilterKernelState{};
    const double rate = settings->sampleRate;
    st.doubleSamplePeriod = static_cast<float>(2.0 / rate);
    if (rate > 43600.0) {
        const double knee = 43164.0 / rate;
        st.cutoffKnee = static_cast<float>(knee);
        st.cutoffSlope = knee >= 0.99 ? 0.0f : static_cast<float>((0.99 - knee) / (44000.0 / rate - knee));
    } else {
        st.cutoffKnee = 0.99f;
        st.cutoffSlope = 0.0f;
    }
    const double stop = std::clamp(200.0 / rate, 0.0004, 0.99);
    st.levelThreshold = static_cast<float>(stop);
    st.levelSlope = static_cast<float>(2.0 / stop);
    for (int32_t slot = 0; slot < 4; ++slot) {
        st.shapeIndex[slot] = FilterShape::LP24;
        std::memcpy(st.shapeCoefficients[slot], kShapeTaps[FilterShape::LP24], sizeof st.shapeCoefficients[slot]);
    }

    // Distortion units. The hard clip's and the rate reducer's frequencies follow the real rate as well.
    DSP::DriveShaperState& tube = st.tubeShaper;
    onePole(tube.hpGain, tube.hpPole, 80.0 / rate, true);
    onePole(tube.lpGain, tube.lpPole, 4000.0 / rate, false);
    onePole(tube.dcGain, tube.dcPole, 600.0 / rate, true);
    DSP::DriveShaperState& clip = st.clipShaper;
    onePole(clip.hpGain, clip.hpPole, 80.0 / rate, true);
    onePole(clip.dcGain, clip.dcPole, 64.0 / rate, true);
    onePole(clip.lpGain, clip.lpPole, 7200.0 / rate, false);
    clip.drive = 0.5f;
    clip.mixHigh = 1.0f;
    clip.mixLow = 0.0f;
    clip.mixShaped = 0.5f;
    st.clipDriveAmount = 0.0f;
    st.clipSampleRate = static_cast<float>(rate);
    st.bitDepth = 32.0f;
    st.holdSampleRate = static_cast<float>(rate);
    st.holdPeriod = 1.0f;
    st.holdKeyFactor = 1.0f;
}

template <int N> void VoiceFilter<N>::setLadderEntryPoints(int32_t newStageCount) {
    using E = Entries<N>;
    entryPoints.processChannelSample = E::emptyChannelSample;
    entryPoints.processChannelBlock = E::emptyChannelBlock;
    entryPoints.processStereoSample = E::emptyStereoSample;
    entryPoints.processStereoBlock = E::emptyStereoBlock;
    if (newStageCount == 1) {
        entryPoints.processMonoSample = E::singleMonoSample;
        entryPoints.processFrame = E::singleFrame;
        entryPoints.processMonoBlock = E::singleMonoBlock;
        entryPoints.processInterleavedBlock = E::singleInterleaved;
    } else if (settings->mode == FilterMode::DualSerial) {
        entryPoints.processMonoSample = E::serialMonoSample;
        entryPoints.processFrame = E::serialFrame;
        entryPoints.processMonoBlock = E::serialMonoBlock;
        entryPoints.processInterleavedBlock = E::serialInterleaved;
    } else {
        entryPoints.processMonoSample = E::parallelMonoSample;
        entryPoints.processFrame = E::parallelFrame;
        entryPoints.processMonoBlock = E::parallelMonoBlock;
        entryPoints.processInterleavedBlock = E::parallelInterleaved;
    }
}

template <int N> void VoiceFilter<N>::setCompatEntryPoints() {
    using E = Entries<N>;
    entryPoints = {E::compatChannelSample, E::compatChannelBlock, E::compatMonoSample,  E::compatStereoSample,
                   E::compatFrame,         E::compatMonoBlock,    E::compatStereoBlock, E::compatInterleaved};
}

template <int N> void VoiceFilter<N>::setType8EntryPoints() {
    using E = Entries<N>;
    entryPoints = {E::type8ChannelSample, E::type8ChannelBlock, E::type8MonoSample,  E::type8StereoSample,
                   E::type8Frame,         E::type8MonoBlock,    E::type8StereoBlock, E::type8Interleaved};
}

template <int N> void VoiceFilter<N>::selectType8Shape(int32_t shape) {
    struct Choice {
        int32_t shape, response, slope;
    };
    using namespace FilterShape;
    static constexpr Choice kChoices[] = {{LP12, 0, 0}, {LP24, 0, 1}, {LP36, 0, 2},     {HP12, 1, 0},     {HP24, 1, 1},
                                          {HP36, 1, 2}, {BP12, 2, 0}, {BP24, 2, 1},     {BP36, 2, 2},     {BR12, 3, 0},
                                          {BR24, 3, 1}, {BR36, 3, 2}, {CombPlus, 4, 2}, {CombMinus, 5, 2}};
    for (const Choice& c : kChoices) {
        if (c.shape != shape) continue;
        type8Filter->setResponse(c.response);
        type8Filter->setSlope(c.slope);
        return;
    }
}

template <int N> void VoiceFilter<N>::loadSlot(int32_t index, int32_t slot, int32_t shape) {
    DSP::FilterKernelState& st = stages[index];
    if (shape < 0 || shape >= FilterShape::LadderCount || shape == st.shapeIndex[slot]) return;
    st.shapeIndex[slot] = shape;
    std::memcpy(st.shapeCoefficients[slot], kShapeTaps[shape], sizeof st.shapeCoefficients[slot]);
}

template <int N> void VoiceFilter<N>::setUp() {
    const Filter& s = *settings;
    if (s.sampleRate != sampleRate) {
        // A new engine rate: everything made for the old one is made again, the stages start afresh.
        sampleRate = s.sampleRate;
        setSlewSteps();
        compat.setSampleRate(sampleRate);
        if (type8Filter != nullptr)
            type8Filter->setSampleRate(static_cast<float>(sampleRate), static_cast<float>(1.0 / sampleRate));
        if (Filter::isKernelFilterType(lastType)) {
            for (int32_t i = 0; i < stageCount; ++i) {
                resetStage(i);
                stages[i].morphMode = s.morphKind;
            }
        }
        lastShapeCounter = lessOne(s.shapeChangeCount);
        lastChangeCounter = lessOne(s.clipChangeCount);
        cachedCutoff = -1.0;
    }
    if (s.type != lastType || s.mode != lastMode) {
        if (Filter::isKernelFilterType(s.type)) {
            const int32_t newCount = Filter::isDualMode(s.mode) ? 2 : 1;
            setLadderEntryPoints(newCount);
            for (int32_t i = stageCount; i < newCount; ++i)
                resetStage(i);
            stageCount = newCount;
            // Every stage in use plays the mode's morph (the dual modes have none).
            for (int32_t i = 0; i < stageCount; ++i)
                stages[i].morphMode = s.morphKind;
        } else if (s.type == FilterType::Ombrix3) {
            setCompatEntryPoints();
        } else if (s.type == FilterType::Zezurad && (type8Filter != nullptr || spareType8Filter != nullptr)) {
            if (type8Filter == nullptr) {
                type8Filter = spareType8Filter;
                type8Filter->reset();
                type8Filter->setSampleRate(static_cast<float>(s.sampleRate), static_cast<float>(1.0 / s.sampleRate));
            }
            setType8EntryPoints();
        } else {
            entryPoints = {};
        }
        lastType = s.type;
        lastMode = s.mode;
        cachedCutoff = -1.0;
        lastShapeCounter = lessOne(s.shapeChangeCount);
        lastChangeCounter = lessOne(s.clipChangeCount);
    }
    if (s.shapeChangeCount != lastShapeCounter) {
        lastShapeCounter = s.shapeChangeCount;
        if (Filter::isKernelFilterType(lastType)) {
            if (stageCount == 1) {
                for (int32_t slot = 0; slot < 4; ++slot)
                    loadSlot(0, slot, s.shapes[slot]);
            } else {
                loadSlot(0, 0, s.shapes[0]);
                loadSlot(1, 0, s.shapes[1]);
            }
            kernel = s.selectKernelFamily();
        } else if (lastType == FilterType::Ombrix3) {
            // A new kind needs its own coefficients even when cutoff and resonance stay.
            if (compat.selectShape(s.shapes[0])) cachedCutoff = -1.0;
        } else if (lastType == FilterType::Zezurad && type8Filter != nullptr) {
            selectType8Shape(s.shapes[0]);
        }
    }
}

template <int N> void VoiceFilter<N>::noteOn(int32_t noteKey, double velocity) {
    key = noteKey;
    const Filter& s = *settings;
    if (s.keyFollow == 0.0f) {
        keyFollowTerm = 0.0;
    } else {
        const float bracket = static_cast<float>(noteKey - s.centerKey + pitchSemitones + 12.0 * pitchOctaves);
        keyFollowTerm = kKeyFollowScale * s.keyFollow * bracket;
    }
    const double amount = s.velocityToCutoff;
    if (s.o3Compatibility)
        velocityTerm = (1.0 - velocity) * amount;
    else
        velocityTerm = amount >= 0.0 ? amount * (velocity - 1.0) : amount * velocity;

    envelope.current = envelope.target;
    if (Filter::isKernelFilterType(lastType)) {
        for (int32_t i = 0; i < stageCount; ++i)
            stages[i].rampFactor = 1.0f / 32.0f;
    }
    if (keyFollowTerm == 0.0 && velocityTerm == 0.0) return;
    setUp();
    if (Filter::isKernelFilterType(lastType))
        updateLadderCoefficients();
    else if (lastType == FilterType::Ombrix3)
        updateCompatCoefficients();
    else if (lastType == FilterType::Zezurad && type8Filter != nullptr)
        updateType8Coefficients();
}

template <int N> void VoiceFilter<N>::controlUpdate() {
    // Edits of the settings reach a playing voice by gliding toward them.
    const Filter& s = *settings;
    cutoff.target = s.cutoff;
    cutoffOffset.target = s.cutoffOffset;
    distortion.target = s.distortion;
    morphX.target = s.morphX;
    morphY.target = s.morphY;
    for (SlewedValue* v : {&envelope, &cutoff, &cutoffOffset, &distortion, &morphX, &morphY})
        v->slew();
    setUp();
    if (Filter::isKernelFilterType(lastType))
        updateLadderCoefficients();
    else if (lastType == FilterType::Ombrix3)
        updateCompatCoefficients();
    else if (lastType == FilterType::Zezurad && type8Filter != nullptr)
        updateType8Coefficients();
}

template <int N> void VoiceFilter<N>::setUpUnits(int32_t index) {
    const Filter& s = *settings;
    DSP::FilterKernelState& st = stages[index];
    DSP::DriveShaperState& tube = st.tubeShaper;
    const double rate = s.sampleRate;
    if (voiceFilterExperimental()) {
        const double scale = std::clamp(s.resonanceScale, 0.01, 100.0);
        st.outputGain = static_cast<float>(scale);
        st.inputGain = static_cast<float>(1.0 / scale);
        const double stop = std::clamp(s.resonanceStop, 0.0004, 0.99);
        st.levelThreshold = static_cast<float>(stop);
        st.levelSlope = static_cast<float>(2.0 / stop);
        onePole(tube.lpGain, tube.lpPole, s.clipLowPass, false);
        onePole(tube.dcGain, tube.dcPole, s.clipHighPass, true);
        tube.drive = static_cast<float>(std::clamp(s.clipDrive, 0.01, 100.0));
        tube.driveBias = static_cast<float>(std::clamp(s.clipDC, -1.0, 1.0));
        recomputeShapeOffset(tube);
        tube.mixHigh = static_cast<float>(std::clamp(s.clipMix1, -1.0, 1.0));
        tube.mixLow = static_cast<float>(std::clamp(s.clipMix2, -1.0, 1.0));
        tube.mixShaped = static_cast<float>(std::clamp(s.clipMix3, -1.0, 1.0));
        inputGain = s.inputGain;
        outputGain = s.outputGain;
        serialGain = s.type == FilterType::Classic                                         ? 0.445
                     : (s.type == FilterType::TubeDrive || s.type == FilterType::HardClip) ? 0.43
                                                                                           : 1.0;
        return;
    }
    st.inputGain = 1.0f / 0.7f;
    st.outputGain = 0.7f;
    const double stop = std::clamp(40.0 / rate, 0.0004, 0.99);
    st.levelThreshold = static_cast<float>(stop);
    st.levelSlope = static_cast<float>(2.0 / stop);
    onePole(tube.dcGain, tube.dcPole, 64.0 / rate, true);
    tube.mixHigh = 1.0f;
    tube.mixLow = 0.0f;
    if (s.type == FilterType::TubeDrive || s.type == FilterType::HardClip) {
        tube.driveBias = s.type == FilterType::TubeDrive ? 0.33f : 0.0f;
        recomputeShapeOffset(tube);
        tube.mixShaped = 0.5f;
        inputGain = 0.25, outputGain = 3.408, serialGain = 0.5;
        return;
    }
    onePole(tube.lpGain, tube.lpPole, 7200.0 / rate, false);
    tube.drive = 0.01f;
    tube.driveBias = 0.0f;
    recomputeShapeOffset(tube);
    tube.mixShaped = 0.0f;
    switch (s.type) {
    case FilterType::Classic:
    case FilterType::BitRed:
    case FilterType::RateRed:
    case FilterType::RateRedKF:
    case FilterType::Sampler:
        inputGain = 0.25, outputGain = 4.0, serialGain = 1.0;
        break;
    default:
        inputGain = 1.0, outputGain = 1.0, serialGain = 1.0;
        break;
    }
}

template <int N> void VoiceFilter<N>::mapDistortionAmount() {
    const Filter& s = *settings;
    const double rate = s.sampleRate;
    const double u = std::clamp(distortion.current + distortionMod, 0.0, 1.0);
    const double v = 1.0 - u;
    for (int32_t i = 0; i < stageCount; ++i) {
        DSP::DriveShaperState& tube = stages[i].tubeShaper;
        onePole(tube.lpGain, tube.lpPole, 2.0 * (600.0 + 3000.0 * v * v) / rate, false);
        tube.drive = static_cast<float>(std::clamp(19.5 * u * u + 0.5, 0.01, 100.0));
    }
    DSP::FilterKernelState& st = stages[0];
    if (static_cast<float>(u) != st.clipDriveAmount) {
        st.clipDriveAmount = static_cast<float>(u);
        st.clipShaper.drive = static_cast<float>(std::clamp(49.5 * u * u + 0.5, 0.01, 100.0));
        onePole(st.clipShaper.lpGain, st.clipShaper.lpPole, 2.0 * (600.0 + 3000.0 * v * v) / st.clipSampleRate, false);
    }
    const double bits = u == 0.0 ? 32.0 : std::max(0.0, 16.0 * (1.0 - std::pow(u, 0.25)));
    const double scale = std::exp2(bits);
    st.bitDepth = static_cast<float>(bits);
    st.bitScale = static_cast<float>(scale);
    st.bitScaleInverse = static_cast<float>(1.0 / scale);
    st.bitStep = static_cast<float>(std::exp2(-2.0 / scale) / scale);

    st.holdRateFrequency = static_cast<float>(95980.0 * v * v * v + 20.0);
    if (s.type == FilterType::RateRedKF) {
        const double k = std::exp2((key - 60 + pitchSemitones + 12.0 * pitchOctaves) / 12.0);
        st.holdKeyFactor = static_cast<float>(k);
    } else {
        st.holdKeyFactor = 1.0f;
    }
    st.holdPeriod = st.holdSampleRate / st.holdRateFrequency / st.holdKeyFactor;
}

template <int N> void VoiceFilter<N>::updateStage(int32_t index, double frequency, double resonance) {
    DSP::FilterKernelState& st = stages[index];
    const double y = std::clamp(morphY.current + morphYMod, 0.0, 1.0);
    const double x = std::clamp(morphX.current + morphXMod, 0.0, 1.0);
    float taps[5];
    for (int32_t t = 0; t < 5; ++t) {
        const double a = st.shapeCoefficients[0][t], b = st.shapeCoefficients[1][t];
        const double c = st.shapeCoefficients[2][t], d = st.shapeCoefficients[3][t];
        double tap = a;
        switch (st.morphMode) {
        case 1:
            tap = a * (1.0 - y) + b * y;
            break;
        case 2: {
            const double s3 = 3.0 * y;
            if (y < 1.0 / 3.0)
                tap = a * (1.0 - s3) + b * s3;
            else if (y < 2.0 / 3.0)
                tap = b * (2.0 - s3) + c * (s3 - 1.0);
            else
                tap = c * (3.0 - s3) + d * (s3 - 2.0);
            break;
        }
        case 3:
            tap = a * (1.0 - y) * (1.0 - x) + b * y * (1.0 - x) + c * x * y + d * (1.0 - y) * x;
            break;
        default:
            break;
        }
        taps[t] = static_cast<float>(tap);
    }
    for (int32_t t = 0; t < 4; ++t)
        st.mixRamp[t].target = taps[t];
    st.stageRamp[0].target = taps[4];

    st.tubeShaper.inputOffset = -st.tubeShaper.inputOffset;
    double f = std::max(0.0004, frequency);
    if (f > st.cutoffKnee) f = std::min(0.99, st.cutoffKnee + (f - st.cutoffKnee) * st.cutoffSlope);

    double damping = 0.001;
    if (st.levelThreshold > f) damping = std::min(1.0, (st.levelThreshold - f) * st.levelSlope + 0.001);
    st.levelBias = static_cast<float>(f > 0.95 ? std::min(1.0, (f - 0.95) * 40.0 + 0.001) : damping);

    const double u = f - 0.5;
    double h = u * ((-2.200619 * u * u - 1.1424173) * u * u - 1.576857);
    if (st.rampFactor != 0.0f) h = 0.729 * h + 0.271 * st.stageRamp[2].target;
    st.stageRamp[2].target = static_cast<float>(h);
    const double k = (1.0 - h) / 2.0;
    st.stageRamp[1].target = static_cast<float>(k);

    const double r = std::clamp(resonance, 0.0, 1.0);
    if (r > 0.84) {
        st.noiseSeed =
            static_cast<int32_t>(static_cast<uint32_t>(st.noiseSeed) * static_cast<uint32_t>(st.noiseMultiplier) +
                                 static_cast<uint32_t>(st.noiseIncrement));
        st.excitation = static_cast<float>(st.noiseSeed) * st.noiseScale;
    }
    const double feedback = 0.042 + 2.0 * r * (2.0 - r);
    st.stageRamp[3].target = static_cast<float>(feedback);

    const double m = (1.0 - k) * k;
    const double xf = feedback * m;
    const double a = (2.8 * xf + 0.6) * xf + 1.0;
    const double compensation = xf * a * (2.0 + xf * a - a) + 1.0;
    const double o = compensation / 2.0;
    st.feedRamp[0].target = static_cast<float>(compensation);
    st.feedRamp[1].target = static_cast<float>(m * o);
    st.feedRamp[2].target = static_cast<float>((h - h * k - k) * o);
    st.feedRamp[3].target = static_cast<float>(-o * h);

    for (DSP::RampedCoefficient* ramps : {st.mixRamp, st.stageRamp, st.feedRamp}) {
        for (int32_t i = 0; i < 4; ++i) {
            ramps[i].step = (ramps[i].target - ramps[i].value) * st.rampFactor;
            if (st.rampFactor == 0.0f) ramps[i].value = ramps[i].target;
        }
    }
    st.inputBias = -st.inputBias;
}

template <int N> void VoiceFilter<N>::updateLadderCoefficients() {
    const Filter& s = *settings;
    if (s.clipChangeCount != lastChangeCounter) {
        lastChangeCounter = s.clipChangeCount;
        for (int32_t i = 0; i < stageCount; ++i)
            setUpUnits(i);
    }
    if (isDistortionType(lastType) && !voiceFilterExperimental()) mapDistortionAmount();

    const double cutoffHz = 10.0 * std::pow(2200.0, cutoff.current);
    const double sweep = keyFollowTerm + cutoffMod + velocityTerm + envelope.current;
    normalizedCutoff = 2.0 * cutoffHz / s.sampleRate * std::exp2(static_cast<float>(kLog2Range * sweep));
    updateStage(0, normalizedCutoff, s.resonance + resonanceMod);
    if (stageCount == 2) {
        const double offset = cutoffOffset.current + cutoffOffsetMod;
        const double frequency = normalizedCutoff * std::exp2(static_cast<float>(kLog2Range * offset));
        updateStage(1, frequency, s.resonance + resonanceMod + s.resonanceOffset + resonanceOffsetMod);
    }
}

template <int N> void VoiceFilter<N>::updateCompatCoefficients() {
    const Filter& s = *settings;
    const float c = static_cast<float>(cutoff.current);
    const float kf = static_cast<float>(keyFollowTerm);
    const float vel = static_cast<float>(velocityTerm);
    const float env = static_cast<float>(envelope.current);
    const float m = static_cast<float>(cutoffMod);
    const double resonance = s.resonance + resonanceMod;
    const float k = std::exp2(static_cast<float>(kLog2Range) * kf);
    constexpr float kKeyZeroHz = 8.1757982601f;
    const bool bypassKind = compat.kind == CompatFilter::kLP24 || compat.kind == CompatFilter::kLP12;

    double candidate;
    float frequency;
    if (s.o3Compatibility) {
        const float w = (vel >= 0.0f && c != 0.0f) ? c - vel / c : c * (vel + 1.0f);
        const float sum = kf + env + m;
        candidate = k * (w + sum);
        if (candidate == cachedCutoff && resonance == cachedResonance) return;
        frequency = bypassKind && w > 0.99999f
                        ? k + sum
                        : k * exponentTable(7.8f * w + 3.8333333f) * kKeyZeroHz * compat.frequencyScale + sum;
    } else {
        candidate = k * (c + vel + env + m);
        if (candidate == cachedCutoff && resonance == cachedResonance) return;
        frequency = bypassKind && c > 0.99999f
                        ? k + env + m
                        : k * exponentTable(7.8f * c + 3.8333333f + vel) * kKeyZeroHz * compat.frequencyScale + env + m;
    }

    if (compat.kind == CompatFilter::kLP24) {
        compat.frequency = std::clamp(frequency, 0.0f, 1.0f);
        const float r = std::clamp(static_cast<float>(resonance), 0.0f, 0.875f);
        const float x = compat.frequency / 1.38f;
        const float x5 = x * x * x * x * x;
        compat.feedbackAmount = std::max(0.0f, r * (6.75f / (compat.frequency + 1.0f) - 2.25f) - x5);
        compat.pole = 1.0f - 1.4f * compat.frequency;
        compat.gain = (1.0f - compat.pole) / 1.3f;
        compat.outputLevel = 1.0f;
    } else if (compat.kind != CompatFilter::kNone) {
        compat.frequency = std::clamp(frequency, 0.0f, 1.2f);
        float h = static_cast<float>(s.resonance);
        if (h > 0.66f) h = 0.66f + (h - 0.66f) * 0.12225f;
        const float q = 2.0f * h * h;
        compat.outputLevel = compat.kind == CompatFilter::kBR12 ? 1.0f : q < 0.5f ? 1.0f : 8.0f * q * q * q;
        compat.damping = std::clamp(1.0f - static_cast<float>(resonanceMod) - q, 0.0f, 1.0f);
    }
    cachedCutoff = candidate;
    cachedResonance = resonance;
}

template <int N> void VoiceFilter<N>::updateType8Coefficients() {
    const Filter& s = *settings;
    const float k = std::exp2(static_cast<float>(kLog2Range) * static_cast<float>(keyFollowTerm));
    const double c = cutoff.current;
    const double vel = velocityTerm;
    double hertz;
    int32_t character;
    if (!s.o3Compatibility) {
        const double d = keyFollowTerm + cutoffMod + envelope.current;
        const double b = std::clamp(vel > 0.0 ? vel + d + c * (1.0 - vel) : c * (1.0 + vel) + d, 0.0, 1.0);
        hertz = 10.0 * std::pow(2200.0, b) * k;
        character = 1;
    } else {
        const double sum = keyFollowTerm + cutoffMod + envelope.current;
        const float v = static_cast<float>(c);
        double b;
        if (v != 0.0f)
            b = vel >= 0.0 ? std::clamp(std::clamp(v - vel / v, 0.0, 1.0) + sum, 0.0, 1.0)
                           : std::clamp(v * (vel + 1.0) + sum, 0.0, 1.0);
        else
            b = std::clamp(sum, 0.0, 1.0);
        hertz = 18000.0 * b * b * b * k;
        character = 0;
    }
    const double resonance = std::clamp(s.resonance + resonanceMod, 0.0, 1.0);
    if (hertz == cachedCutoff && resonance == cachedResonance) return;
    type8Filter->setCharacter(character);
    type8Filter->setCutoff(static_cast<float>(hertz));
    type8Filter->setResonance(static_cast<float>(resonance));
    type8Filter->commit();
    cachedCutoff = hertz;
    cachedResonance = resonance;
}

template class VoiceFilter<6>;

} // namespace Ombrix
