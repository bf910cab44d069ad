#include "ombrix4/streaming/filters/psolastreamfilter.h"

#include "ombrix4/streaming/samplestream/samplestream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace Ombrix {

namespace {

constexpr int32 kRecordBytes = static_cast<int32>(sizeof(PitchMarkRecord));
constexpr int32 kHeaderBytes = 4;

using Pool = VoiceStreamFilterPool<VoicePSOLAStreamFilter>;

uint32_t readWord(const uint8* p, bool swap) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return swap ? __builtin_bswap32(w) : w;
}

} // namespace

// --- stream filter ---

PSOLAStreamFilter::PSOLAStreamFilter(SampleStream* streamIn) : StreamFilter(streamIn) {
    Pool::instance().registerKey(poolKey());
}

PSOLAStreamFilter::~PSOLAStreamFilter() {
    CPitchMarks::destroy(marks);
}

FilterKey PSOLAStreamFilter::poolKey() const {
    return FilterKey{stream ? stream->getChannelCount() : 0, 0, 0.0f};
}

VoiceStreamFilter* PSOLAStreamFilter::createVoiceFilter(SampleStreamReader* reader) {
    VoicePSOLAStreamFilter* filter = Pool::instance().acquire(poolKey());
    if (filter) filter->attachTo(reader, this);
    return filter;
}

void PSOLAStreamFilter::releaseVoiceFilter(VoiceStreamFilter* filter) {
    if (!filter || !filter->getStreamFilter()) return;
    Pool::instance().release(static_cast<VoicePSOLAStreamFilter*>(filter), poolKey());
}

bool PSOLAStreamFilter::prepareStream() {
    if (marks || !stream) return false;
    const float rate = stream->getSampleRate();
    const int32 channels = stream->getChannelCount();
    const int64 total = stream->getFrameCount();
    if (channels < 1) return false;
    std::unique_ptr<float[]> interleaved(new (std::nothrow) float[static_cast<size_t>(kReadFrames) * channels]);
    std::unique_ptr<float[]> split(new (std::nothrow) float[static_cast<size_t>(kReadFrames) * channels]);
    if (!interleaved || !split) return false;
    std::vector<const float*> channelBuffers(static_cast<size_t>(channels));
    for (int32 c = 0; c < channels; ++c)
        channelBuffers[c] = split.get() + static_cast<size_t>(c) * kReadFrames;

    CPitchMarks* made = nullptr;
    if (CPitchMarks::create(made) != kPSOLAOk) return false;
    CPSOLAAnalysis* analysis = nullptr;
    if (made->reserve(8192) != kPSOLAOk ||
        CPSOLAAnalysis::create(analysis, made, rate, 1024, channels, true) != kPSOLAOk) {
        CPitchMarks::destroy(made);
        return false;
    }
    PageRange range;
    int64 position = 0;
    bool failed = false;
    for (;;) {
        stream->setPreloadRange(range, position, std::min<int64>(total - position, kRequestFrames));
        const int32 n = static_cast<int32>(std::clamp<int64>(total - position, 0, kReadFrames));
        const int64 got = n > 0 ? stream->read(interleaved.get(), position, n, -1, true) : 0;
        if (got < 0) {
            failed = true;
            break;
        }
        position += got;
        for (int32 c = 0; c < channels; ++c) {
            float* out = split.get() + static_cast<size_t>(c) * kReadFrames;
            for (int64 i = 0; i < got; ++i)
                out[i] = interleaved[static_cast<size_t>(i) * channels + c];
            std::fill(out + got, out + kReadFrames, 0.0f);
        }
        if (analysis->feed(channelBuffers.data(), kReadFrames) != kPSOLAOk) {
            failed = true;
            break;
        }
        if (got < kReadFrames) break;
    }
    if (!failed && analysis->finish() != kPSOLAOk) failed = true;
    CPSOLAAnalysis::destroy(analysis);
    stream->setPreloadRange(range, 0, 0);
    if (failed) {
        CPitchMarks::destroy(made);
        return false;
    }
    marks = made;
    return true;
}

int32 PSOLAStreamFilter::getAnalysisDataSize() {
    return marks ? kHeaderBytes + kRecordBytes * marks->getCount() : 0;
}

bool PSOLAStreamFilter::getAnalysisData(void* buffer, int32 size) {
    if (!marks || !buffer || size != getAnalysisDataSize()) return false;
    auto* out = static_cast<uint8*>(buffer);
    out[0] = 0;
    out[1] = 1;
    out[2] = out[3] = 0;
    if (marks->getCount() > 0)
        std::memcpy(out + kHeaderBytes, marks->getRecords(), static_cast<size_t>(marks->getCount()) * kRecordBytes);
    return true;
}

bool PSOLAStreamFilter::setAnalysisData(const void* data, int32 size) {
    if (marks || !data || size < kHeaderBytes) return false;
    const auto* in = static_cast<const uint8*>(data);
    if (in[1] != 1) return false;
    const bool swap = in[0] != 0;
    const int32 count = (size - kHeaderBytes) / kRecordBytes;
    std::vector<PitchMarkRecord> records;
    try {
        records.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32 i = 0; i < count; ++i) {
        const uint8* p = in + kHeaderBytes + static_cast<size_t>(i) * kRecordBytes;
        uint32_t words[6];
        for (int32 w = 0; w < 6; ++w)
            words[w] = readWord(p + 4 * w, swap);
        std::memcpy(&records[i], words, sizeof(words));
        // The synthesis needs ascending positions and a finite measure: anything else is refused whole.
        if (records[i].position < 0 || (i > 0 && records[i].position <= records[i - 1].position) ||
            !std::isfinite(records[i].transient))
            return false;
    }
    CPitchMarks* made = nullptr;
    if (CPitchMarks::create(made) != kPSOLAOk) return false;
    if (made->setRecords(records.data(), count) != kPSOLAOk) {
        CPitchMarks::destroy(made);
        return false;
    }
    marks = made;
    return true;
}

// --- voice filter ---

VoicePSOLAStreamFilter::VoicePSOLAStreamFilter(int32 channels, float, int32)
    : synthesis(nullptr, 1024, std::max(channels, 1)) {
    std::copy(std::begin(kDefaults), std::end(kDefaults), parameters);
}

void VoicePSOLAStreamFilter::attachTo(SampleStreamReader* readerIn, PSOLAStreamFilter* ownerIn) {
    attach(readerIn, ownerIn);
    synthesis.setMarks(ownerIn->getPitchMarks());
    synthesis.reset();
    remainingOutput = 0;
    std::copy(std::begin(kDefaults), std::end(kDefaults), parameters);
    dirty = true;
}

void VoicePSOLAStreamFilter::applyParameters() {
    const double p = std::clamp(parameters[kParamPitchFactor], 0.0625, 16.0);
    synthesis.setPitch(static_cast<float>(p));
    synthesis.setSpeed(static_cast<float>(std::clamp(parameters[kParamSpeedFactor], 0.0, 8.0)));
    synthesis.setFormant(static_cast<float>(std::pow(2.0, parameters[kParamFormantShift]) *
                                            std::pow(p, parameters[kParamFormantKeyFollow])));
    synthesis.setTransientDetection(parameters[kParamTransientDetection] >= 0.5);
    synthesis.setTransientSize(static_cast<int32>(parameters[kParamTransientSize]));
    synthesis.setTransientThreshold(static_cast<float>(parameters[kParamTransientThreshold]));
}

int32 VoicePSOLAStreamFilter::prepareBlock(int32 frames) {
    if (!synthesis.isValid()) return 0;
    if (dirty) {
        applyParameters();
        dirty = false;
    }
    remainingOutput = frames;
    return synthesis.getInputDemand(frames);
}

bool VoicePSOLAStreamFilter::reset(int64 position) {
    dirty = true;
    if (!synthesis.isValid()) return false;
    return synthesis.seek(static_cast<int32>(std::clamp<int64>(position, 0, INT32_MAX))) >= 0;
}

bool VoicePSOLAStreamFilter::putInput(const float* frames, int32 count) {
    return synthesis.isValid() && synthesis.putInput(frames, count) == kPSOLAOk;
}

int32 VoicePSOLAStreamFilter::getOutput(float* frames, int32 count) {
    const int32 n = std::min(remainingOutput, count);
    if (n <= 0 || synthesis.getOutput(frames, n) != kPSOLAOk) return 0;
    remainingOutput -= n;
    return n;
}

int32 VoicePSOLAStreamFilter::getAvailable() {
    return synthesis.isValid() ? synthesis.getWritten() : 0;
}

int32 VoicePSOLAStreamFilter::process(const float* input, int32 count, float* output) {
    if (input && !putInput(input, count)) return -1;
    if (synthesis.process() != kPSOLAOk) return -1;
    return output ? getOutput(output, remainingOutput) : 0;
}

void VoicePSOLAStreamFilter::setParameter(int32 kind, double value) {
    if (kind < 0 || kind >= kVoiceFilterParameterCount || parameters[kind] == value) return;
    parameters[kind] = value;
    dirty = true;
}

double VoicePSOLAStreamFilter::getParameter(int32 kind) {
    return kind >= 0 && kind < kVoiceFilterParameterCount ? parameters[kind] : 0.0;
}

bool VoicePSOLAStreamFilter::setStreamPosition(int64 position, int64 loopStart, int64 loopEnd) {
    auto narrow = [](int64 v) { return static_cast<int32>(std::clamp<int64>(v, INT32_MIN, INT32_MAX)); };
    return synthesis.isValid() &&
           synthesis.setStreamPosition(narrow(position), narrow(loopStart), narrow(loopEnd)) == kPSOLAOk;
}

bool VoicePSOLAStreamFilter::setReverse(bool on) {
    synthesis.setReverse(on);
    return true;
}

} // namespace Ombrix
