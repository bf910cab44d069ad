// Cost of one engine block: the empty processor tree with 64 slots, and the routing of a block's events to
// 64 slots filtering by port and channel.
#include "base/plugininterface/host/eventlist.h"
#include "base/plugininterface/host/parameterchanges.h"
#include "ombrix4/engine/core/engine.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace Ombrix {
namespace {

// A program that only looks at its events.
class CountingProgram : public ModuleProcessor {
public:
    int32 process(EngineProcessData& data) override {
        if (data.inputEvents) seen += data.inputEvents->getEventCount();
        return 0;
    }
    int64 seen = 0;
};

struct Rig {
    explicit Rig(int32 samples) : buffers(2, std::vector<float>(static_cast<size_t>(samples))), events(4096) {
        engine->initialize();
        for (int32 i = 0; i < 64; ++i) {
            auto* slot = new SlotProcessor;
            auto* program = new CountingProgram;
            slot->setProgram(program);
            const ParameterType* channelType = SlotProcessor::getSlotParameterType(SlotProcessor::kMidiChannel);
            slot->setParameter(SlotProcessor::kMidiChannel, channelType->toNormalized(i % 16));
            instance->insertSlot(i, slot);
            slots.push_back(slot);
            programs.push_back(program);
        }
        engine->postInstanceProcessor(instance);
        pointers[0] = buffers[0].data();
        pointers[1] = buffers[1].data();
        bus.numChannels = 2;
        bus.silenceFlags = 0;
        bus.channelBuffers32 = pointers;
        std::memset(&data, 0, sizeof data);
        data.numSamples = samples;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = &events;
        engine->process(data);
        engine->idle(); // every slot has content: all 64 run
        engine->process(data);
    }
    ~Rig() {
        engine->release();
        instance->release();
        for (auto* s : slots)
            s->release();
        for (auto* p : programs)
            p->release();
    }

    Engine* engine = new Engine(1);
    InstanceProcessor* instance = new InstanceProcessor;
    std::vector<SlotProcessor*> slots;
    std::vector<CountingProgram*> programs;
    std::vector<std::vector<float>> buffers;
    float* pointers[2];
    Korvane::Qev::AudioBusBuffers bus;
    Korvane::Qev::EventList events;
    Korvane::Qev::ProcessData data;
};

void EmptyTreeWith64Slots(benchmark::State& state) {
    Rig rig(static_cast<int32>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.engine->process(rig.data));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("blocks");
}
BENCHMARK(EmptyTreeWith64Slots)->Arg(64)->Arg(512)->Arg(4096);

void EventRoutingTo64Slots(benchmark::State& state) {
    Rig rig(512);
    const int32 notes = static_cast<int32>(state.range(0));
    for (int32 i = 0; i < notes; ++i) {
        Korvane::Qev::Event e;
        std::memset(&e, 0, sizeof e);
        e.sampleOffset = (i * 37) % 512;
        e.type = (i % 2) ? 1 : 0;
        e.noteOn.channel = static_cast<Korvane::int16>(i % 16);
        e.noteOn.pitch = static_cast<Korvane::int16>(36 + i % 48);
        e.noteOn.velocity = 0.7f;
        e.noteOn.noteId = -1;
        if (e.type == 1) {
            std::memset(&e.noteOff, 0, sizeof e.noteOff);
            e.noteOff.channel = static_cast<Korvane::int16>(i % 16);
            e.noteOff.pitch = static_cast<Korvane::int16>(36 + i % 48);
        }
        rig.events.addEvent(e);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.engine->process(rig.data));
    state.SetItemsProcessed(state.iterations() * notes);
    state.SetLabel("events");
}
BENCHMARK(EventRoutingTo64Slots)->Arg(16)->Arg(128);

} // namespace
} // namespace Ombrix
