// The whole tree on the audio thread: no allocation, release or lock. This test unit installs the counting
// hooks for the processors' test program.
#include "base/os/counting/tests/countinghooks.h"

#include "base/os/counting/tests/countingfixture.h"
#include "ombrix4/engine/core/tests/enginetestsupport.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/programprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace Ombrix::EngineTest {
namespace {

class PlayingZone : public ZoneProcessor {
public:
    PlayingZone(int32 low, int32 high) {
        lowKey = low;
        highKey = high;
    }
    int32 process(EngineProcessData&) override {
        ++processed;
        if (--blocksLeft <= 0) finished = true;
        return 0;
    }
    void clearIdleState() override {
        finished = false;
        blocksLeft = 20;
    }
    int64 processed = 0;
    int32 blocksLeft = 20;
};

// A minute of playing through instance, 16 slots, their programs and zones, with notes, controllers,
// parameter changes and editing-side traffic between blocks: nothing allocated, freed or locked.
TEST(TreeRealTime, AMinuteOfPlayingThroughTheWholeTree) {
    auto* instance = new InstanceProcessor;
    std::vector<SlotProcessor*> slots;
    std::vector<ProgramProcessor*> programs;
    std::vector<PlayingZone*> zones;
    auto* engine = new Engine(1);
    engine->initialize();
    for (int32 i = 0; i < 16; ++i) {
        auto* slot = new SlotProcessor;
        slot->setParameter(SlotProcessor::kMidiChannel,
                           SlotProcessor::getSlotParameterType(SlotProcessor::kMidiChannel)->toNormalized(i));
        auto* program = new ProgramProcessor;
        program->setNoteFlags(i % 3); // some with retrigger, some mono
        for (int32 z = 0; z < 4; ++z) {
            auto* zone = new PlayingZone(z * 32, z * 32 + 31);
            program->addZone(zone);
            zones.push_back(zone);
        }
        slot->setProgram(program);
        instance->insertSlot(i, slot);
        slots.push_back(slot);
        programs.push_back(program);
    }
    auto* routes = new ParameterRouteMap;
    for (int32 i = 0; i < 16; ++i) {
        ParameterRouteTarget t;
        t.processor = slots[static_cast<size_t>(i)];
        t.parameterId = SlotProcessor::kVolume;
        routes->addTarget(static_cast<uint32>(200 + i), t);
    }
    engine->postHostRoutes(routes);
    engine->postInstanceProcessor(instance);

    const int32 sizes[] = {64, 512, 4096, 128};
    std::vector<std::unique_ptr<HostBlock>> blocks;
    for (int32 b = 0; b < 4; ++b) {
        auto block = std::make_unique<HostBlock>(sizes[b]);
        const int32 n = sizes[b];
        for (int32 k = 0; k < 16; ++k) {
            Korvane::Qev::Event e;
            std::memset(&e, 0, sizeof e);
            e.sampleOffset = (k * 53 + b * 7) % n;
            e.type = (k + b) % 2 ? 1 : 0;
            e.noteOn.channel = static_cast<Korvane::int16>(k);
            e.noteOn.pitch = static_cast<Korvane::int16>((k * 11 + b * 5) % 128);
            e.noteOn.velocity = 0.6f;
            e.noteOn.noteId = -1;
            if (e.type == 1) {
                const Korvane::int16 pitch = e.noteOn.pitch;
                std::memset(&e.noteOff, 0, sizeof e.noteOff);
                e.noteOff.channel = static_cast<Korvane::int16>(k);
                e.noteOff.pitch = pitch;
            }
            block->events.addEvent(e);
        }
        block->addController(n / 2, 64, b % 2 ? 127 : 0, 3);
        block->addController(n - 1, 123, 0, 5);
        block->addChange(200 + b, n / 3, 0.25 * b);
        block->addChange(Engine::midiControllerParamId(0, 2, 1), 0, 0.5);
        blocks.push_back(std::move(block));
    }

    Korvane::Counting::Counts total;
    int32 index = 0;
    while (engine->getSamplesProcessed() < 44100 * 60) {
        engine->setProcessorParameter(slots[static_cast<size_t>(index % 16)], SlotProcessor::kPan, 0.5);
        if (index % 8 == 0) engine->idle();
        Korvane::Counting::begin();
        engine->process(blocks[static_cast<size_t>(index % 4)]->data);
        const Korvane::Counting::Counts c = Korvane::Counting::end();
        total.allocations += c.allocations;
        total.releases += c.releases;
        total.lockWaits += c.lockWaits;
        ++index;
    }
    EXPECT_EQ(total, Korvane::Counting::Counts{});
    int64 played = 0;
    for (PlayingZone* z : zones)
        played += z->processed;
    EXPECT_GT(played, 1000);

    engine->idle();
    engine->release();
    instance->release();
    for (auto* s : slots)
        s->release();
    for (auto* p : programs)
        p->release();
    for (auto* z : zones)
        z->release();
}

} // namespace
} // namespace Ombrix::EngineTest
