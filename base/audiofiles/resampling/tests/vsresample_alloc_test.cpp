// The block and single-frame operations run on the audio thread for every voice: they must not touch the
// heap or take a lock. This test unit installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "base/audiofiles/resampling/vsresampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane {
namespace {

template <typename T>
void renderEveryStrategy(const VsResampler<T>& resampler, const std::vector<T>& source, std::vector<T>& out) {
    for (int32 index = 0; index < 7; ++index) {
        const VsIResampleStrategy<T>* strategy = resampler.getStrategy(index);
        for (float step : {0.5f, 1.0f, 1.7f}) {
            for (float fraction : {0.0f, 0.4f}) {
                strategy->resampleMono(source.data(), out.data(), fraction, step, 256);
                strategy->resampleStereo(source.data(), out.data(), fraction, step, 256);
                strategy->resampleFrames(source.data(), out.data(), 4, fraction, step, 256);
                strategy->interpolateFrame(source.data(), out.data(), 4, fraction, step);
                strategy->interpolateStereo(source.data(), out.data(), fraction, step);
                strategy->interpolateMono(source.data(), out.data(), fraction, step);
                float position = fraction;
                VsIResampleStrategy<T>::advance(position, step, 256);
            }
        }
    }
}

template <typename T> void expectNothingCounted() {
    VsResampler<T>* resampler = VsResampler<T>::instance(); // made on the start-up path, not counted
    ASSERT_NE(resampler, nullptr);
    std::vector<T> source(4 * 1024);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<T>((i % 97) / 97.0 - 0.5);
    std::vector<T> out(4 * 256);

    Counting::Scope counting;
    VsResampler<T>* again = VsResampler<T>::instance(); // a voice start looks the table up
    renderEveryStrategy(*again, source, out);
    const Counting::Counts counted = counting.stop();
    EXPECT_EQ(counted, Counting::Counts{});

    // The counter does count on this thread: an allocation moves it.
    Counting::Scope probe;
    auto* kept = new int(1);
    Counting::keep(kept);
    delete kept;
    EXPECT_EQ(probe.stop(), (Counting::Counts{1, 1, 0}));
}

TEST(VsResampleRealTime, FloatStrategiesNeitherAllocateNorLock) {
    expectNothingCounted<float>();
}

TEST(VsResampleRealTime, DoubleStrategiesNeitherAllocateNorLock) {
    expectNothingCounted<double>();
}

} // namespace
} // namespace Korvane
