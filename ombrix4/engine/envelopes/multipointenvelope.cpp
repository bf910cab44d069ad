#include "ombrix4/engine/envelopes/multipointenvelope.h"

#include "base/core/object/iptr.h"
#include "base/core/streams/ibstream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ombrix {

namespace {

template <class T> T loadValue(const uint8* bytes, bool swapped) {
    uint8 copy[sizeof(T)];
    std::memcpy(copy, bytes, sizeof(T));
    if (swapped) std::reverse(copy, copy + sizeof(T));
    T value;
    std::memcpy(&value, copy, sizeof(T));
    return value;
}

float nonNegativeTime(float time) {
    return time >= 0.f ? time : 0.f;
}

double shapedSegment(double l0, double l1, double d, double curve) {
    const double linear = (1.0 - d) * l0 + d * l1;
    if (curve == 0.0) return linear;
    double h;
    if (curve > 0.0) {
        h = d * d * d * d * d;
    } else {
        const double e = 1.0 - d;
        h = 1.0 - e * e * e * e * e;
    }
    const double shaped = l0 * (1.0 - h) + l1 * h;
    const double amount = std::fabs(curve);
    return linear * (1.0 - amount) + shaped * amount;
}

} // namespace

//------------------------------------------------------------------------------------------------------
int32 MultiPointEnvelope::EnvelopPoints::getDataSize() {
    return kHeaderSize + static_cast<int32>(points.size() * sizeof(EnvelopePoint));
}

bool MultiPointEnvelope::EnvelopPoints::getData(void* buffer) {
    auto* bytes = static_cast<uint8*>(buffer);
    const uint8 header[kHeaderSize] = {2, 0, 0, 0};
    std::memcpy(bytes, header, kHeaderSize);
    if (!points.empty()) std::memcpy(bytes + kHeaderSize, points.data(), points.size() * sizeof(EnvelopePoint));
    return true;
}

bool MultiPointEnvelope::EnvelopPoints::setData(const void* buffer, int32 size) {
    if (size < kHeaderSize || !buffer) return false;
    const auto* bytes = static_cast<const uint8*>(buffer);
    const uint8 version = bytes[0];
    const bool swapped = bytes[1] != 0;
    size_t valueSize;
    if (version == 2)
        valueSize = sizeof(float);
    else if (version == 1)
        valueSize = sizeof(double);
    else
        return false;
    const size_t pointSize = 4 * valueSize;
    const size_t count = (static_cast<size_t>(size) - kHeaderSize) / pointSize;
    std::vector<EnvelopePoint> read(count);
    const uint8* p = bytes + kHeaderSize;
    for (size_t i = 0; i < count; ++i, p += pointSize) {
        float values[4];
        for (size_t v = 0; v < 4; ++v) {
            const uint8* at = p + v * valueSize;
            values[v] =
                version == 2 ? loadValue<float>(at, swapped) : static_cast<float>(loadValue<double>(at, swapped));
        }
        read[i] = EnvelopePoint{values[0], values[1], values[2], values[3]};
    }
    points.swap(read);
    return true;
}

void MultiPointEnvelope::EnvelopPoints::setFrom(const EnvelopePoint* source, uint32 count) {
    points.assign(source, source + count);
}

//------------------------------------------------------------------------------------------------------
MultiPointEnvelope::MultiPointEnvelope(uint32 capacity, EnvelopePointList* list, bool flag) noexcept
    : list(list), capacity(capacity) {
    loopStart = 1;
    loopEnd = 2;
    levelVelocity = 1.f;
    levelVelocityCurve = 1;
    timeVelocity = 0.f;
    timeVelocitySegments = 1;
    timeKeyFollow = 0.f;
    releaseKeyFollow = 0.f;
    centerKey = 60;
    setOption(kConstructionFlag, flag);
    setOption(kZeroLastLevel, true);
    list->count = 0;
    appendPoint(0.f, 0.f, 0.f);
    appendPoint(0.25f, 1.f, 0.f);
    appendPoint(0.2f, 1.f, 0.f);
    appendPoint(0.f, 0.f, 0.f);
    sustainIndex = 2;
    active = true;
}

MultiPointEnvelope::MultiPointEnvelope(int32, uint32 capacity, EnvelopePointList* list, bool flag) noexcept
    : list(list), capacity(capacity) {
    list->count = 0;
    setOption(kConstructionFlag, flag);
}

void MultiPointEnvelope::setOption(uint8 option, bool on) {
    options = static_cast<uint8>(on ? (options | option) : (options & ~option));
}

bool MultiPointEnvelope::appendPoint(float time, float level, float curve) {
    if (list->count >= capacity || list->count >= list->capacity) return false;
    list->points[list->count++] = EnvelopePoint{time, level, curve, 0.f};
    return true;
}

bool MultiPointEnvelope::getPoint(uint32 index, float& time, float& level, float& curve) const {
    if (index >= list->count) return false;
    const EnvelopePoint& point = list->points[index];
    time = point.time;
    level = point.level;
    curve = point.curve;
    return true;
}

void MultiPointEnvelope::applyPointRules() {
    const uint64 count = list->count;
    if (count < 2) return;
    EnvelopePoint* points = list->points;
    if (hasOption(kZeroLastLevel)) points[count - 1].level = 0.f;
    if (points[count - 2].time < kMinimumFinalSegment) points[count - 2].time = kMinimumFinalSegment;
    bool any = false;
    for (uint64 i = 0; i + 1 < count; ++i) {
        points[i].levelDelta = points[i + 1].level - points[i].level;
        any = any || points[i].level != 0.f || points[i].levelDelta != 0.f;
    }
    points[count - 1].levelDelta = 0.f;
    active = any;
}

void MultiPointEnvelope::setPoints(const EnvelopePoint* source, uint32 count) {
    const uint64 room = std::min<uint64>(capacity, list->capacity);
    const uint64 n = std::min<uint64>(count, room);
    for (uint64 i = 0; i < n; ++i)
        list->points[i] = EnvelopePoint{nonNegativeTime(source[i].time), source[i].level, source[i].curve, 0.f};
    list->count = n;
    applyPointRules();
}

void MultiPointEnvelope::makeFlat(float level) {
    list->count = 0;
    appendPoint(0.1f, level, 0.f);
    appendPoint(0.25f, level, 0.f);
    appendPoint(0.2f, level, 0.f);
    appendPoint(0.f, level, 0.f);
    sustainIndex = 2;
    loopStart = 1;
    loopEnd = 2;
    if (level == 0.f) active = false;
}

void MultiPointEnvelope::assign(const MultiPointEnvelope& other) {
    if (&other == this) return;
    sustainIndex = other.sustainIndex;
    loopStart = other.loopStart;
    loopEnd = other.loopEnd;
    const uint64 n = std::min<uint64>({other.list->count, capacity, list->capacity});
    if (n > 0) std::memmove(list->points, other.list->points, n * sizeof(EnvelopePoint));
    list->count = n;
    normalizedVelocity = other.normalizedVelocity;
    options = other.options;
    levelVelocity = other.levelVelocity;
    levelVelocityCurve = other.levelVelocityCurve;
    compatibility = other.compatibility;
    timeVelocity = other.timeVelocity;
    timeVelocitySegments = other.timeVelocitySegments;
    timeKeyFollow = other.timeKeyFollow;
    releaseKeyFollow = other.releaseKeyFollow;
    centerKey = other.centerKey;
    active = other.active;
    applyPointRules();
}

double MultiPointEnvelope::totalTime() const {
    double sum = 0.0;
    for (uint64 i = 0; i < list->count; ++i)
        sum += list->points[i].time;
    return sum;
}

double MultiPointEnvelope::valueAt(double x) const {
    const uint64 count = list->count;
    if (count == 0) return 0.0;
    const EnvelopePoint* points = list->points;
    double start = 0.0;
    for (uint64 i = 0; i + 1 < count; ++i) {
        const double time = points[i].time;
        if (x < start + time) {
            const double d = std::clamp((x - start) / time, 0.0, 1.0);
            return shapedSegment(points[i].level, points[i + 1].level, d, points[i].curve);
        }
        start += time;
    }
    return points[count - 1].level;
}

void MultiPointEnvelope::setDataParameter(int32 id, Korvane::IBStream* stream) {
    if (id != kPointsDataId || !stream) return;
    Korvane::IPtr<EnvelopPoints> read(new EnvelopPoints, false);
    if (!read->readFromStream(stream)) return;
    setPoints(read->data(), read->count());
}

bool MultiPointEnvelope::isDataParameterEqual(int32 id, Korvane::IBStream* stream) {
    if (id != kPointsDataId || !stream) return false;
    Korvane::IPtr<EnvelopPoints> read(new EnvelopPoints, false);
    if (!read->readFromStream(stream)) return false;
    if (read->count() != list->count) return false;
    for (uint32 i = 0; i < read->count(); ++i) {
        const EnvelopePoint& a = read->data()[i];
        const EnvelopePoint& b = list->points[i];
        if (a.time != b.time || a.level != b.level || a.curve != b.curve) return false;
    }
    return true;
}

//------------------------------------------------------------------------------------------------------
ComponentBase* DefaultFlatMPEnvelope::clone() const {
    auto* envelope = new MultiPointEnvelopeN<128, 1>();
    envelope->makeFlat(0.f);
    return envelope;
}

void VoiceEnvelopeState::initialize(MultiPointEnvelope* target, const MultiPointEnvelope* source, double rate) {
    *this = VoiceEnvelopeState{};
    envelope = target;
    sampleRate = rate;
    if (!target) return;
    if (source) target->assign(*source);
    if (target->hasOption(MultiPointEnvelope::kInverse)) {
        const uint32 n = target->pointCount();
        auto* points = const_cast<EnvelopePoint*>(target->pointsData());
        for (uint32 i = 0; i < n; ++i)
            points[i].level = 1.f - points[i].level;
        for (uint32 i = 0; i + 1 < n; ++i)
            points[i].levelDelta = points[i + 1].level - points[i].level;
    }
    sustainIndex = target->getSustainIndex();
    if (sustainIndex >= 0 && static_cast<uint32>(sustainIndex) < target->pointCount())
        sustainLevel = target->pointsData()[sustainIndex].level;
    output = target->pointCount() > 0 ? target->pointsData()[0].level : 0.0;
}

bool VoiceEnvelopeState::holdsAtSustain() const {
    return stage != kReleasing && !envelope->hasOption(MultiPointEnvelope::kOneShot);
}

double VoiceEnvelopeState::segmentSamples(int32 index) const {
    double seconds = envelope->pointsData()[index].time;
    if (stage == kReleasing && index == releaseSegment && releaseTime >= 0.0) seconds = releaseTime;
    if (index == 0 && envelope->hasOption(MultiPointEnvelope::kConstructionFlag)) seconds = std::max(seconds, 0.001);
    if (envelope->hasOption(MultiPointEnvelope::kSync) && tempo > 0.0) seconds *= 120.0 / tempo;
    const double samples = seconds * sampleRate * timeGain;
    return samples > 0.0 && samples < 1.0 ? 1.0 : samples;
}

void VoiceEnvelopeState::enterSegment(int32 index, double startLevel) {
    segmentIndex = index;
    segmentPosition = 0.0;
    segmentStartLevel = startLevel;
}

double VoiceEnvelopeState::valueInSegment() const {
    const EnvelopePoint* points = envelope->pointsData();
    const double length = segmentSamples(segmentIndex);
    const double d = length > 0.0 ? std::min(segmentPosition / length, 1.0) : 1.0;
    return levelGain * shapedSegment(segmentStartLevel, points[segmentIndex + 1].level, d, points[segmentIndex].curve);
}

void VoiceEnvelopeState::start(int32, float) {
    releaseSegment = -1;
    releaseTime = -1.0;
    const int32 count = envelope ? static_cast<int32>(envelope->pointCount()) : 0;
    if (count == 0) {
        stage = kIdle;
        segmentIndex = -1;
        output = 0.0;
        return;
    }
    stage = kRunning;
    enterSegment(0, envelope->pointsData()[0].level);
    output = levelGain * segmentStartLevel;
    advance(0.0);
}

double VoiceEnvelopeState::advance(double samples) {
    if (stage == kIdle || !envelope || segmentIndex < 0) return output;
    const EnvelopePoint* points = envelope->pointsData();
    const int32 count = static_cast<int32>(envelope->pointCount());
    const bool loop = envelope->hasOption(MultiPointEnvelope::kLoop);
    const int32 loopStart = envelope->getLoopStart();
    const int32 loopEnd = envelope->getLoopEnd();
    const bool loopUsable = loop && loopStart >= 0 && loopStart < loopEnd && loopEnd < count;
    // Each pass either uses up the samples or moves to the next segment; a loop of zero-length segments
    // would never use them up, so the passes are bounded.
    for (int32 guard = 0; guard < 4 * count + 4; ++guard) {
        if (segmentIndex >= count - 1) {
            stage = kIdle;
            segmentIndex = -1;
            output = levelGain * points[count - 1].level;
            return output;
        }
        if (stage == kRunning && holdsAtSustain()) {
            if (loopUsable && segmentIndex == loopEnd) {
                enterSegment(loopStart, points[loopStart].level);
                continue;
            }
            if (!loopUsable && segmentIndex == sustainIndex) {
                stage = kSustaining;
                output = levelGain * points[segmentIndex].level;
                return output;
            }
        }
        if (stage == kSustaining) return output;
        const double length = segmentSamples(segmentIndex);
        const double remaining = length - segmentPosition;
        if (samples < remaining) {
            segmentPosition += samples;
            output = valueInSegment();
            return output;
        }
        samples -= std::max(remaining, 0.0);
        enterSegment(segmentIndex + 1, points[segmentIndex + 1].level);
        output = levelGain * segmentStartLevel;
    }
    return output;
}

void VoiceEnvelopeState::render(float* buffer, int32 n) {
    for (int32 i = 0; i < n; ++i)
        buffer[i] = static_cast<float>(advance(1.0));
}

void VoiceEnvelopeState::release(bool fast, double fastTime) {
    if (!envelope || stage == kIdle || stage == kReleasing || segmentIndex < 0) return;
    const int32 count = static_cast<int32>(envelope->pointCount());
    // The release runs from the later of the sustain point and the current segment, starting at the
    // current output so that it never jumps.
    const int32 from = std::clamp(std::max(sustainIndex, segmentIndex), 0, count - 1);
    stage = kReleasing;
    releaseSegment = from;
    releaseTime = fast ? std::max(fastTime, 0.0) : -1.0;
    enterSegment(from, levelGain > 0.0 ? output / levelGain : 0.0);
    advance(0.0);
}

} // namespace Ombrix
