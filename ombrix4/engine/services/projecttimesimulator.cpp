#include "ombrix4/engine/services/projecttimesimulator.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Ombrix {

namespace {

std::atomic<double> gProcessSampleRate{44100.0};

// Host state bits the simulated context takes over.
constexpr Korvane::uint32 kHostBitsTaken = ProjectTimeSimulator::kSystemTimeValid | ProjectTimeSimulator::kTempoValid |
                                           ProjectTimeSimulator::kChordValid | ProjectTimeSimulator::kSmpteValid |
                                           ProjectTimeSimulator::kClockValid | ProjectTimeSimulator::kTimeSigValid;

double quarterNotes(double samples, const Korvane::Qev::ProcessContext& context) {
    return samples / context.sampleRate * (context.tempo / 60.0);
}

} // namespace

double processSampleRate() {
    return gProcessSampleRate.load(std::memory_order_relaxed);
}

void setProcessSampleRate(double sampleRate) {
    gProcessSampleRate.store(sampleRate, std::memory_order_relaxed);
}

ProjectTimeSimulator::ProjectTimeSimulator() : simulated{}, hostCopy{} {}

ProjectTimeSimulator::~ProjectTimeSimulator() = default;

void ProjectTimeSimulator::update(const Korvane::Qev::ProcessData& data) {
    blockSamples = data.numSamples;
    simulated.state = kProjectTimeMusicValid | kBarPositionValid | (running ? kPlaying : 0u);
    if (const Korvane::Qev::ProcessContext* host = data.processContext) {
        hostCopy = *host;
        simulated.state |= host->state & kHostBitsTaken;
        simulated.sampleRate = host->sampleRate;
        simulated.systemTime = host->systemTime;
        simulated.continuousTimeSamples = host->continuousTimeSamples;
        simulated.tempo = host->tempo;
        simulated.timeSigNumerator = host->timeSigNumerator;
        simulated.timeSigDenominator = host->timeSigDenominator;
        simulated.reserved = host->reserved; // the chord
        simulated.smpteOffsetSubframes = host->smpteOffsetSubframes;
        simulated.frameRate = host->frameRate;
        simulated.samplesToNextClock = host->samplesToNextClock;
    } else {
        simulated.sampleRate = processSampleRate();
        simulated.systemTime = 0;
        simulated.continuousTimeSamples += blockSamples;
        simulated.tempo = 120.0;
        simulated.timeSigNumerator = 4;
        simulated.timeSigDenominator = 4;
        simulated.reserved = 0;
        simulated.smpteOffsetSubframes = 0;
        simulated.frameRate.framesPerSecond = 30;
        simulated.frameRate.flags = 0;
        simulated.samplesToNextClock = 0;
    }
}

Korvane::Qev::ProcessContext* ProjectTimeSimulator::getContext(bool hostWhenPlaying) {
    if (hostWhenPlaying && (hostCopy.state & kPlaying)) return &hostCopy;
    return &simulated;
}

bool ProjectTimeSimulator::requestStart(int32 offset) {
    if (hostCopy.state & kPlaying) return false;
    startRequested = true;
    if (!running) {
        startOffset = offset;
        simulated.projectTimeSamples = -static_cast<Korvane::int64>(offset);
        simulated.projectTimeMusic = quarterNotes(0.0 - offset, simulated);
        simulated.barPositionMusic = simulated.projectTimeMusic;
        simulated.cycleStartMusic = 0;
        simulated.cycleEndMusic = 0;
        simulated.state |= kPlaying;
        running = true;
        startedInBlock = true;
    }
    return startedInBlock && offset == startOffset;
}

void ProjectTimeSimulator::advance(const Korvane::Qev::ProcessData& data) {
    if (startRequested) {
        simulated.state |= kPlaying;
        simulated.projectTimeSamples += data.numSamples;
        simulated.projectTimeMusic += quarterNotes(data.numSamples, simulated);
        simulated.barPositionMusic = simulated.projectTimeMusic;
        simulated.cycleStartMusic = 0;
        simulated.cycleEndMusic = 0;
    }
    startOffset = 0;
    running = startRequested;
    startRequested = false;
    startedInBlock = false;
    hostPlaying = (hostCopy.state & kPlaying) != 0;
}

int32 SwingTiming::swing(int32 position) const {
    if (timeSigDenominator == 0 || width == 0.0f) return position;
    const double period = std::trunc(static_cast<float>(timeSigNumerator * 4.0 / timeSigDenominator) * length * 0.25);
    const double window = std::trunc(0.5 * length);
    // Periods and windows that do not fit a position's range leave it unchanged too.
    if (!(period >= 1.0 && period <= std::numeric_limits<int32>::max())) return position;
    if (!(window >= 1.0 && window <= std::numeric_limits<int32>::max())) return position;
    int32 r = position % static_cast<int32>(period);
    r = r % static_cast<int32>(window);
    const float d = std::fabs(static_cast<float>(r - length * 0.25));
    if (d > width) return position;
    const double moved = std::trunc(position + width * (1.0f - d / width) * amount);
    if (!(moved >= std::numeric_limits<int32>::min() && moved <= std::numeric_limits<int32>::max())) return position;
    return static_cast<int32>(moved);
}

} // namespace Ombrix
