// Breakpoint envelopes: the zone envelopes, the LFO's delay and fade envelope and the controller mapper's
// curve. The envelope class keeps its options and works on a point list that the concrete class stores in
// place (MultiPointEnvelopeN<N,F>); voices play private copies of it (VoiceEnvelopeN<N,F>).
#pragma once

#include "base/core/object/ftypes.h"
#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/parameters/udatavalue.h"

#include <cstdint>
#include <vector>

namespace Korvane {
class IBStream;
}

namespace Ombrix {

using Korvane::int32;
using Korvane::uint32;
using Korvane::uint64;
using Korvane::uint8;

// One breakpoint: the segment that starts here lasts `time` seconds and ends at the next point.
struct EnvelopePoint {
    float time = 0.f;
    float level = 0.f;
    float curve = 0.f;      // -1..1, 0 linear
    float levelDelta = 0.f; // next level minus this level; derived
};
static_assert(sizeof(EnvelopePoint) == 16, "an envelope point is four 32-bit floats");

// The header of an envelope's point storage.
struct EnvelopePointList {
    EnvelopePoint* points = nullptr;
    uint64 count = 0;
    uint64 capacity = 0;
};

class MultiPointEnvelope : public Component<MultiPointEnvelope> {
public:
    // The 8-bit option set.
    enum Option : uint8 {
        kSync = 1u << 0,
        kTriplet = 1u << 1,
        kOneShot = 1u << 2,
        kLoop = 1u << 3,
        kInverse = 1u << 4,
        kZeroLastLevel = 1u << 5,
        kSampleLoop = 1u << 6,
        kConstructionFlag = 1u << 7, // set from the concrete class, carried through assignment
    };
    static constexpr int32 kPointsDataId = 50;
    static constexpr float kMinimumFinalSegment = 0.005f;

    // The point list as a data object, with its stored block: a 4-byte header (version, byte order, two
    // zero bytes) followed by the points, as 32-bit floats (version 2, always written) or 64-bit doubles
    // (version 1, read only). A non-zero byte-order byte means every value is byte-swapped.
    class EnvelopPoints : public UDataValueBase {
    public:
        static constexpr int32 kHeaderSize = 4;

        EnvelopPoints() noexcept = default;

        int32 getDataSize() override;
        bool getData(void* buffer) override;
        // Reads a block; a refused block (shorter than its header, unknown version) changes nothing.
        bool setData(const void* buffer, int32 size) override;
        UDataValueBase* newInstance() override { return new EnvelopPoints; }

        // Replaces the points by count raw points.
        void setFrom(const EnvelopePoint* source, uint32 count);
        uint32 count() const { return static_cast<uint32>(points.size()); }
        const EnvelopePoint* data() const { return points.data(); }
        const std::vector<EnvelopePoint>& list() const { return points; }

    private:
        std::vector<EnvelopePoint> points;
    };

    // The full envelope: default options and the four default points (sustain on the third).
    MultiPointEnvelope(uint32 capacity, EnvelopePointList* list, bool flag) noexcept;
    // An empty envelope: no points, options cleared but for the construction flag; the tag only selects
    // this form. Voice copies are built so and filled by assign.
    MultiPointEnvelope(int32 tag, uint32 capacity, EnvelopePointList* list, bool flag) noexcept;

    // Id 50 reads the point block from the stream and replaces the points; a block that does not read
    // changes nothing. Points beyond the capacity are dropped.
    void setDataParameter(int32 id, Korvane::IBStream* stream) override;
    // Id 50: true when the stream's block has the same count and the same time, level and curve per point.
    bool isDataParameterEqual(int32 id, Korvane::IBStream* stream) override;

    uint8 getOptions() const { return options; }
    void setOptions(uint8 value) { options = value; }
    bool hasOption(uint8 option) const { return (options & option) != 0; }
    void setOption(uint8 option, bool on);
    bool isActive() const { return active; }
    int32 getSustainIndex() const { return sustainIndex; }
    int32 getLoopStart() const { return loopStart; }
    int32 getLoopEnd() const { return loopEnd; }
    void setSustainIndex(int32 index) { sustainIndex = index; }
    void setLoopStart(int32 index) { loopStart = index; }
    void setLoopEnd(int32 index) { loopEnd = index; }

    uint32 pointCount() const { return static_cast<uint32>(list->count); }
    uint32 getCapacity() const { return capacity; }
    const EnvelopePoint* pointsData() const { return list->points; }
    // Appends a point (false when the storage is full).
    bool appendPoint(float time, float level, float curve);
    bool getPoint(uint32 index, float& time, float& level, float& curve) const;
    // Replaces the points (at most the capacity; negative times become 0), keeps sustain and loop
    // indices and applies the point rules.
    void setPoints(const EnvelopePoint* source, uint32 count);
    // Four points at one level, times 0.1, 0.25, 0.2 and 0 s; a level of exactly 0 marks the envelope
    // inactive.
    void makeFlat(float level);
    // Copies indices, points (up to this capacity), every option bit and the velocity and key settings,
    // then applies the point rules.
    void assign(const MultiPointEnvelope& other);
    // Sum of all point times in seconds.
    double totalTime() const;
    // The curve's value at x seconds from its start; past the last segment the last level; no points 0.
    double valueAt(double x) const;

protected:
    // With two or more points: Zero Last Level, the final segment at least 5 ms, the level deltas and
    // the active flag.
    void applyPointRules();

    EnvelopePointList* list;
    uint32 capacity;
    uint8 options = 0;
    int32 sustainIndex = 0;
    int32 loopStart = 0;
    int32 loopEnd = 0;
    float levelVelocity = 0.f;
    int32 levelVelocityCurve = 0;
    float timeVelocity = 0.f;
    int32 timeVelocitySegments = 0;
    float timeKeyFollow = 0.f;
    float releaseKeyFollow = 0.f;
    int32 centerKey = 0;
    bool active = false;
    bool normalizedVelocity = false;
    bool compatibility = false;
};

// Inline storage for N points and its header.
template <uint32 N> struct MultiPointEnvelopeData {
    MultiPointEnvelopeData() noexcept {
        header.points = storage;
        header.count = 0;
        header.capacity = N;
    }
    MultiPointEnvelopeData(const MultiPointEnvelopeData&) = delete;
    MultiPointEnvelopeData& operator=(const MultiPointEnvelopeData&) = delete;

    EnvelopePoint storage[N];
    EnvelopePointList header;
};

// An envelope with room for N points; F is the construction flag (option bit 7). The storage base is
// built first so that the envelope's constructor can write its default points into it.
template <uint32 N, int F> class MultiPointEnvelopeN : public MultiPointEnvelopeData<N>, public MultiPointEnvelope {
public:
    MultiPointEnvelopeN() noexcept : MultiPointEnvelopeData<N>(), MultiPointEnvelope(N, &this->header, F != 0) {}
    explicit MultiPointEnvelopeN(int32 tag) noexcept
        : MultiPointEnvelopeData<N>(), MultiPointEnvelope(tag, N, &this->header, F != 0) {}
};

using ZoneEnvelope = MultiPointEnvelopeN<128, 1>;
using LFOEnvelope = MultiPointEnvelopeN<5, 0>;

// The shared default for envelope slots that start flat at level 0; its new instances are flat too.
class DefaultFlatMPEnvelope : public DefaultComponent<MultiPointEnvelopeN<128, 1>> {
public:
    DefaultFlatMPEnvelope() noexcept { makeFlat(0.f); }
    ComponentBase* clone() const override;
};

// The voice side of an envelope: the envelope a voice plays, the settings it plays it with and where it
// is. Playback walks the segments in control blocks: each segment runs from the level it started at to
// the next point's level over the point's time, shaped by the point's curve. Held notes stop at the
// sustain point (Sustain and Loop modes; Loop mode cycles loop start to loop end while held); a release
// ramps from the current output to the point after the sustain point, so it never jumps.
struct VoiceEnvelopeState {
    enum Stage : int32 { kIdle = 0, kRunning = 1, kSustaining = 2, kReleasing = 3 };
    static constexpr int32 kControlBlock = 32;

    MultiPointEnvelope* envelope = nullptr;
    double sampleRate = 44100.0;
    double tempo = 120.0;
    double levelGain = 1.0;
    double timeGain = 1.0;
    int32 sustainIndex = 0;
    float sustainLevel = 0.f;

    int32 stage = kIdle;
    int32 segmentIndex = -1;
    double segmentPosition = 0.0; // samples into the current segment
    double segmentStartLevel = 0.0;
    int32 releaseSegment = -1; // the segment a release started in
    double releaseTime = -1.0; // seconds of that segment after a fast release, < 0: the point's own time
    double output = 0.0;

    // Clears the state and plays target; a source is assigned into it first. "Inverse" turns every
    // level into 1 - level.
    void initialize(MultiPointEnvelope* target, const MultiPointEnvelope* source, double rate);
    // Starts at the first point (key and velocity 0: a plain restart; velocity and key scaling are not
    // applied here).
    void start(int32 key, float velocity);
    // One control block of 32 samples; the new output.
    double step() { return advance(kControlBlock); }
    // The next n values into buffer.
    void render(float* buffer, int32 n);
    // Leaves the sustain: with fast set the release segment lasts fastTime seconds.
    void release(bool fast, double fastTime);
    // The release of a sustain-only envelope: its own release segment.
    void releaseSustain() { release(false, 0.0); }
    void setSustainIndex(int32 index) { sustainIndex = index; }
    int32 getStage() const { return stage; }
    double currentOutput() const { return output; }

private:
    double advance(double samples);
    double segmentSamples(int32 index) const;
    double valueInSegment() const;
    bool holdsAtSustain() const;
    void enterSegment(int32 index, double startLevel);
};

// A voice's private envelope copy followed by its playback state.
template <uint32 N, int F> class VoiceEnvelopeN : public MultiPointEnvelopeN<N, F> {
public:
    explicit VoiceEnvelopeN(const MultiPointEnvelope* source = nullptr, double sampleRate = 44100.0) noexcept
        : MultiPointEnvelopeN<N, F>(0) {
        state.initialize(this, source, sampleRate);
    }

    VoiceEnvelopeState state;
};

} // namespace Ombrix
