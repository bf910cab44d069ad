// A running musical time for the MIDI players, arpeggiators and phrase players when the host's
// transport stands still or the host gives no process context: a simulated transport that starts when a
// player asks for it and runs as long as some player keeps asking, block by block. Also the swing timing
// that those players apply to their note positions.
#pragma once

#include "base/plugininterface/interfaces/iaudioprocessor.h"

namespace Ombrix {

using Korvane::int32;

// The sample rate a block without a host process context runs at: the rate of the last processing
// set-up of any engine (44,100 Hz before the first).
double processSampleRate();
void setProcessSampleRate(double sampleRate);

class ProjectTimeSimulator {
public:
    // Process-context state bits used here.
    static constexpr Korvane::uint32 kPlaying = 0x2;
    static constexpr Korvane::uint32 kSystemTimeValid = 0x100;
    static constexpr Korvane::uint32 kProjectTimeMusicValid = 0x200;
    static constexpr Korvane::uint32 kTempoValid = 0x400;
    static constexpr Korvane::uint32 kBarPositionValid = 0x800;
    static constexpr Korvane::uint32 kTimeSigValid = 0x2000;
    static constexpr Korvane::uint32 kSmpteValid = 0x4000;
    static constexpr Korvane::uint32 kClockValid = 0x8000;
    static constexpr Korvane::uint32 kChordValid = 0x40000;

    ProjectTimeSimulator();
    virtual ~ProjectTimeSimulator();

    // Before the processors run: takes the host's context (when there is one) and prepares the
    // simulated one for the block.
    void update(const Korvane::Qev::ProcessData& data);
    // The host's context when hostWhenPlaying is true and the host plays; else the simulated one.
    Korvane::Qev::ProcessContext* getContext(bool hostWhenPlaying);
    // A player asks the simulated transport to run in this block, starting at the sample offset when it
    // is not running yet. True when it started in this block at that offset; false while the host plays.
    bool requestStart(int32 offset);
    // After the processors: moves the simulated position on when a player asked in this block; a block
    // without a request stops the simulated transport.
    void advance(const Korvane::Qev::ProcessData& data);

    bool isRunning() const { return running; }
    bool isHostPlaying() const { return hostPlaying; }

private:
    Korvane::Qev::ProcessContext simulated;
    Korvane::Qev::ProcessContext hostCopy;
    bool startRequested = false;
    bool running = false;
    bool startedInBlock = false;
    bool hostPlaying = false;
    int32 startOffset = 0;
    int32 blockSamples = 0;
};

// Swing of the players' note positions (in samples): positions near the middle of each window of
// length / 2 samples move later by up to width * amount.
struct SwingTiming {
    float amount = 0;
    float width = 0;  // samples
    float length = 0; // samples
    int32 timeSigNumerator = 4;
    int32 timeSigDenominator = 4;

    // The swung position. Settings that leave no window (a zero period, window or width, a zero
    // denominator) leave the position unchanged.
    int32 swing(int32 position) const;
};

} // namespace Ombrix
