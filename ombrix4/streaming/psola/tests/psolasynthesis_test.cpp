#include "ombrix4/streaming/psola/psolasynthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Ombrix {
namespace {

CPitchMarks* evenMarks(int32 count, int32 spacing, int32 first = 0) {
    CPitchMarks* marks = nullptr;
    EXPECT_EQ(CPitchMarks::create(marks), kPSOLAOk);
    for (int32 i = 0; i < count; ++i) {
        PitchMarkRecord record;
        record.position = first + i * spacing;
        EXPECT_EQ(marks->addRecord(record), kPSOLAOk);
    }
    return marks;
}

std::vector<float> sine(int32 frames, double period) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int32 i = 0; i < frames; ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * i / period));
    return x;
}

// Drives a synthesis as a voice does: demand, input, process, output; answers the output.
std::vector<float> drive(CPSOLASynthesis& synthesis, const std::vector<float>& in, int32 blocks) {
    std::vector<float> out;
    size_t fed = 0;
    std::vector<float> block(128);
    for (int32 b = 0; b < blocks; ++b) {
        const int32 demand = synthesis.getInputDemand(128);
        if (demand < 0) break;
        const size_t take = std::min(static_cast<size_t>(demand), in.size() - fed);
        EXPECT_EQ(synthesis.putInput(in.data() + fed, static_cast<int32>(take)), kPSOLAOk);
        fed += take;
        if (synthesis.process() != kPSOLAOk) break;
        if (synthesis.getOutput(block.data(), 128) != kPSOLAOk) break;
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

TEST(PSOLASynthesis, WindowHalvesSumToOne) {
    const float* w = CPSOLASynthesis::window();
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_GT(w[8191], 0.9999f);
    EXPECT_LE(w[8191], 1.0f);
    for (int32 i = 0; i < 8192; i += 97)
        EXPECT_NEAR(w[i] + w[8191 - i], 1.0f, 1e-3f) << i;
}

TEST(PSOLASynthesis, UnchangedSettingsReproduceTheInput) {
    CPitchMarks* marks = evenMarks(400, 100);
    CPSOLASynthesis synthesis(marks, 1024, 1);
    synthesis.setPitch(1.0f);
    synthesis.reset();
    const std::vector<float> in = sine(40000, 100.0);
    const std::vector<float> out = drive(synthesis, in, 200);
    ASSERT_GT(out.size(), 20000u);
    double worst = 0.0;
    for (size_t n = 200; n < 20000; ++n)
        worst = std::max(worst, static_cast<double>(std::abs(out[n] - in[n])));
    EXPECT_LT(worst, 2e-3);
    CPitchMarks::destroy(marks);
}

TEST(PSOLASynthesis, PitchSetsGainAndLengthening) {
    struct Case {
        float pitch, gain, lengthening;
    };
    const Case cases[] = {{2.0f, 0.495f, 1.0f}, {0.5f, 0.99f, 2.0f}, {1.0f, 0.99f, 1.0f}};
    for (const Case& c : cases) {
        CPSOLASynthesis synthesis(nullptr, 1024, 2);
        synthesis.setPitch(c.pitch);
        EXPECT_FLOAT_EQ(synthesis.getGrainGain(), c.gain);
        EXPECT_FLOAT_EQ(synthesis.getLengthening(), c.lengthening);
    }
}

TEST(PSOLASynthesis, WithoutMarksEveryStepFails) {
    CPSOLASynthesis none(nullptr, 1024, 1);
    EXPECT_EQ(none.setStreamPosition(0, 0, 0), kPSOLANoPitchMarks);
    EXPECT_EQ(none.getInputDemand(128), kPSOLANoPitchMarks);
    float frame[4] = {};
    EXPECT_EQ(none.putInput(frame, 4), kPSOLAOk);
    EXPECT_EQ(none.process(), kPSOLANoPitchMarks);
    EXPECT_EQ(none.getOutput(frame, 1), kPSOLABufferFull); // nothing finished
}

TEST(PSOLASynthesis, InputBeyondCapacityIsRefusedWhole) {
    CPitchMarks* marks = evenMarks(10, 100);
    CPSOLASynthesis synthesis(marks, 1024, 1);
    std::vector<float> in(CPSOLASynthesis::kCapacity + 1, 0.25f);
    EXPECT_EQ(synthesis.putInput(in.data(), static_cast<int32>(in.size())), kPSOLABufferFull);
    EXPECT_EQ(synthesis.getInputFill(), 0);
    EXPECT_EQ(synthesis.putInput(in.data(), CPSOLASynthesis::kCapacity), kPSOLAOk);
    EXPECT_EQ(synthesis.putInput(in.data(), 1), kPSOLABufferFull); // nothing lies behind the analysis
    CPitchMarks::destroy(marks);
}

TEST(PSOLASynthesis, LoopedPositionsLookUpTheMarkInsideTheLoop) {
    CPitchMarks* marks = evenMarks(100, 100);
    CPSOLASynthesis synthesis(marks, 1024, 1);
    synthesis.setPitch(1.0f);
    EXPECT_EQ(synthesis.setStreamPosition(5300, 1000, 5000), kPSOLAOk);
    std::vector<float> in = sine(4000, 100.0);
    ASSERT_EQ(synthesis.putInput(in.data(), 4000), kPSOLAOk);
    ASSERT_EQ(synthesis.process(), kPSOLAOk);
    // The first grain: 5300 lies 300 past the loop end, so the mark at 1300 is used, 4000 frames on.
    CPSOLASynthesis probe(marks, 128, 1);
    probe.setPitch(1.0f);
    EXPECT_EQ(probe.setStreamPosition(5300, 1000, 5000), kPSOLAOk);
    ASSERT_EQ(probe.putInput(in.data(), 4000), kPSOLAOk);
    probe.getInputDemand(1);
    ASSERT_EQ(probe.process(), kPSOLAOk);
    // Two grains: the first at input 0 (mark 13, 4000 + 1300 - 5300) spans 1100 frames; the second looks
    // up 1100 + 5300 - 4000 = 2400, mark 24, again 4000 frames on: input 1100.
    EXPECT_EQ(probe.getInputCentre(), 1100);
    EXPECT_EQ(probe.getCurrentMark(), 24);
    CPitchMarks::destroy(marks);
}

TEST(PSOLASynthesis, ReverseSeekMirrorsTheMarks) {
    CPitchMarks* marks = evenMarks(11, 100); // 0 .. 1000
    CPSOLASynthesis synthesis(marks, 1024, 1);
    synthesis.setReverse(true);
    // 700 mirrored is 300, exactly record 3: the index standing for record 2, at 1000 - 200.
    EXPECT_EQ(synthesis.seek(700), 800);
    // Record 0 gives the index past the marks: nothing to play.
    EXPECT_EQ(synthesis.seek(1000), -1);
    synthesis.setReverse(false);
    EXPECT_EQ(synthesis.seek(250), 200); // near mark 0: the scan keeps the nearer mark (ties stay)
    EXPECT_EQ(synthesis.seek(5000), -1); // far: binary search, past the last mark
    CPitchMarks::destroy(marks);
}

TEST(PSOLASynthesis, MarksUsedUpEndTheVoice) {
    CPitchMarks* marks = evenMarks(30, 100);
    CPSOLASynthesis synthesis(marks, 1024, 1);
    synthesis.setPitch(1.0f);
    const std::vector<float> in = sine(20000, 100.0);
    const std::vector<float> out = drive(synthesis, in, 1000);
    EXPECT_LT(out.size(), 4000u); // 3000 frames of marks
    EXPECT_EQ(synthesis.getInputDemand(128), CPSOLASynthesis::kMarksUsedUp);
    CPitchMarks::destroy(marks);
}

TEST(PitchMarks, AnalysisFindsPeriodsOfATone) {
    CPitchMarks* marks = nullptr;
    ASSERT_EQ(CPitchMarks::create(marks), kPSOLAOk);
    CPSOLAAnalysis* analysis = nullptr;
    ASSERT_EQ(CPSOLAAnalysis::create(analysis, marks, 44100.0f, 1024, 1, true), kPSOLAOk);
    const std::vector<float> tone = sine(44100, 44100.0 / 220.0);
    const float* channels[] = {tone.data()};
    ASSERT_EQ(analysis->feed(channels, 44100), kPSOLAOk);
    ASSERT_EQ(analysis->finish(), kPSOLAOk);
    EXPECT_NEAR(analysis->periodAt(22050), 44100.0 / 220.0, 0.5);
    CPSOLAAnalysis::destroy(analysis);
    ASSERT_GT(marks->getCount(), 200);
    int32 spaced = 0;
    for (int32 i = 1; i + 10 < marks->getCount(); ++i) {
        const int32 d = marks->getMarkPosition(i) - marks->getMarkPosition(i - 1);
        ASSERT_GT(d, 0);
        if (std::abs(d - 200.45) <= 2.0) ++spaced;
    }
    EXPECT_GT(spaced, marks->getCount() * 9 / 10);
    CPitchMarks::destroy(marks);
}

TEST(PitchMarks, RefusesRatesAndChannelsOutOfRange) {
    CPitchMarks* marks = nullptr;
    ASSERT_EQ(CPitchMarks::create(marks), kPSOLAOk);
    CPSOLAAnalysis* analysis = nullptr;
    EXPECT_EQ(CPSOLAAnalysis::create(analysis, marks, 512000.0f, 1024, 1, true), kPSOLAInvalidSampleRate);
    EXPECT_EQ(CPSOLAAnalysis::create(analysis, marks, 44100.0f, 1024, 0, true), kPSOLAInvalidChannelCount);
    EXPECT_EQ(CPSOLAAnalysis::create(analysis, nullptr, 44100.0f, 1024, 1, true), kPSOLAInvalidArgument);
    EXPECT_EQ(analysis, nullptr);
    PitchMarkRecord unordered[2];
    unordered[0].position = 10;
    unordered[1].position = 5;
    EXPECT_EQ(marks->setRecords(unordered, 2), kPSOLAInvalidArgument);
    CPitchMarks::destroy(marks);
}

} // namespace
} // namespace Ombrix
