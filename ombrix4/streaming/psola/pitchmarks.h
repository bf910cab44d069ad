// Pitch marks of a whole sample and the offline analysis that finds them.
//
// A mark is a 24-byte record: the frame position of the mark, then five 32-bit words of analysis. The
// marks lie at ascending positions about one pitch period apart (also through unvoiced parts, where they
// keep a fixed spacing), so that the distance from one mark to the next serves as a grain length. The
// third word is the mark's transient measure (0 to 1, high at onsets).
#pragma once

#include "base/core/object/ftypes.h"

#include <vector>

namespace Ombrix {

using Korvane::int32;

// Result codes of the pitch-mark analysis and of the PSOLA synthesis.
enum PSOLAResult : int32 {
    kPSOLAOk = 0,
    kPSOLAOutOfMemory = 1000001,
    kPSOLANoPitchMarks = 5000001,
    kPSOLAInvalidArgument = 5000003,
    kPSOLAInvalidSampleRate = 5000004,
    kPSOLAInvalidChannelCount = 5000005,
    kPSOLABufferFull = 5000009,
};

struct PitchMarkRecord {
    int32 position = 0;
    float period = 0.0f;    // local pitch period in frames (0 where unvoiced)
    float transient = 0.0f; // onset measure, 0 to 1
    float voicing = 0.0f;   // 1 voiced, 0 unvoiced
    float reserved[2] = {0.0f, 0.0f};
};
static_assert(sizeof(PitchMarkRecord) == 24, "a mark record is 24 bytes");

// The marks of one sample; shared read-only by every voice of the sample once made.
class CPitchMarks {
public:
    static int32 create(CPitchMarks*& marks);
    static void destroy(CPitchMarks* marks);

    int32 reserve(int32 records);
    int32 getCount() const { return static_cast<int32>(records.size()); }
    const PitchMarkRecord* getRecords() const { return records.data(); }
    // Replaces the records by count records of a block (24 bytes each). Positions must ascend.
    int32 setRecords(const PitchMarkRecord* block, int32 count);
    int32 addRecord(const PitchMarkRecord& record);
    // -1 without marks.
    int32 getLastMarkPosition() const { return records.empty() ? -1 : records.back().position; }
    // -1 outside the marks.
    int32 getMarkPosition(int32 index) const;
    // Scanning forward from the mark start, the mark nearest to the position.
    int32 findNearestMark(int32 start, int32 position) const;

private:
    std::vector<PitchMarkRecord> records;
};

// Finds pitch marks offline: every frame is fed first, then finish places the marks.
// Pitch is estimated per hop with the YIN difference function.
class CPSOLAAnalysis {
public:
    static constexpr float kMaxSampleRate = 512000.0f;

    // Fails with kPSOLAInvalidSampleRate (rate outside 1000 .. 512000), kPSOLAInvalidChannelCount or
    // kPSOLAInvalidArgument (no marks, block size < 1); the analysis is then not made.
    static int32 create(CPSOLAAnalysis*& analysis, CPitchMarks* marks, float sampleRate, int32 blockSize,
                        int32 channels, bool offline);
    static void destroy(CPSOLAAnalysis* analysis);

    // Channel buffers of frames each (their channels are mixed).
    int32 feed(const float* const* channelBuffers, int32 frames);
    // Places the marks of everything fed.
    int32 finish();

    // The pitch period (frames) the analysis found around a frame, 0 where unvoiced (after finish).
    float periodAt(int64_t frame) const;

private:
    CPSOLAAnalysis(CPitchMarks* marks, float sampleRate, int32 channels);
    void estimatePeriods();
    float transientAt(int64_t position) const;

    CPitchMarks* marks;
    float sampleRate;
    int32 channels;
    int32 hop;
    std::vector<float> mono;
    std::vector<float> periods; // one per hop, 0 = unvoiced
};

} // namespace Ombrix
