// The voice filter's audio-thread work allocates nothing and takes no lock, in every type and mode. This file
// installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "base/os/counting/tests/countingfixture.h"
#include "ombrix4/engine/components/type8filter.h"
#include "ombrix4/engine/filters/tests/filtertesthelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace Ombrix::FilterTest {
namespace {

TEST(VoiceFilterRealTime, UpdatesAndProcessingNeitherAllocateNorLock) {
    for (int32_t type = 0; type < FilterType::Count; ++type) {
        for (int32_t mode = 0; mode < FilterMode::Count; ++mode) {
            auto settings = makeSettings(48000.0, type, mode, FilterShape::BP24, FilterShape::HP12);
            settings->setParameter(Filter::kDistortion, 0.6);
            settings->setParameter(Filter::kResonance, 0.9);
            settings->setParameter(Filter::kKeyFollow, 0.75);
            alignas(TestVoiceFilter) unsigned char storage[sizeof(TestVoiceFilter)] = {};
            auto spare = std::make_unique<Type8Filter>();
            std::array<float, 6 * 64> block{};
            bool finite = true;
            // Every call gets the same fresh input, so no output is fed back in.
            auto fresh = [&block, &finite] {
                for (float x : block)
                    finite = finite && std::isfinite(x);
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<float>(i % 7) * 0.1f - 0.3f;
                return block.data();
            };

            Korvane::Counting::Scope counting;
            TestVoiceFilter* filter = TestVoiceFilter::attachOrConstruct(storage, settings.get(), 6, spare.get());
            filter->noteOn(64, 0.8);
            for (int32_t n = 0; n < 4; ++n) {
                filter->envelope.target = 0.1 * n;
                filter->controlUpdate();
                const auto& e = filter->entryPoints;
                if (e.processInterleavedBlock == nullptr) continue;
                e.processInterleavedBlock(*filter, fresh(), 32);
                e.processMonoBlock(*filter, fresh(), 32);
                e.processFrame(*filter, fresh());
                e.processMonoSample(*filter, fresh());
                e.processChannelSample(*filter, 1, fresh() + 1);
                e.processChannelBlock(*filter, 1, fresh(), 16);
                e.processStereoSample(*filter, fresh(), block.data() + 1);
                e.processStereoBlock(*filter, fresh(), block.data() + 32, 32);
                fresh();
            }
            EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{}) << "type " << type << " mode " << mode;
            EXPECT_TRUE(finite) << "type " << type << " mode " << mode;
        }
    }
}

} // namespace
} // namespace Ombrix::FilterTest
