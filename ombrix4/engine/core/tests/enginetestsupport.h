// Small processors and host blocks for driving the engine in tests, until the real tree exists.
#pragma once

#include "base/plugininterface/host/eventlist.h"
#include "base/plugininterface/host/parameterchanges.h"
#include "ombrix4/engine/core/engine.h"
#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/events/eventlist.h"

#include <cstring>
#include <vector>

namespace Ombrix::EngineTest {

// What a recording processor saw of one event.
struct SeenEvent {
    int64 chunkPosition; // the engine's sample position of the block or chunk
    int32 offset;
    Korvane::uint16 type;
    int32 tag; // the test's mark: bus index of the source event
    int32 noteId;
    float velocity;
};

struct SeenParameter {
    int64 chunkPosition;
    uint32 id;
    double value;
};

// Records everything the engine hands it; storage is reserved up front so that recording allocates nothing.
class RecordingProcessor : public ModuleProcessor {
public:
    explicit RecordingProcessor(size_t room = 4096) {
        events.reserve(room);
        parameters.reserve(room);
        positions.reserve(room);
    }

    int32 process(EngineProcessData& data) override {
        currentPosition = data.blockPosition();
        applyPendingParameterChanges(data);
        ++blocks;
        samples += data.numSamples;
        if (EventList* list = static_cast<EventList*>(data.inputEvents)) {
            const int32 n = list->getEventCount();
            for (int32 i = 0; i < n; ++i) {
                const Korvane::Qev::Event* e = list->getEventPointer(i);
                if (events.size() < events.capacity())
                    events.push_back({currentPosition, e->sampleOffset, e->type, e->busIndex,
                                      e->type == 0 ? e->noteOn.noteId : e->noteOff.noteId,
                                      e->type == 0 ? e->noteOn.velocity : e->noteOff.velocity});
            }
        }
        // Writes a little signal into the first channel of the first output.
        if (writeSignal && data.numOutputs > 0 && data.outputs[0].numChannels > 0) {
            data.outputs[0].channelBuffers32[0][0] = 0.5f;
            data.outputs[0].silenceFlags &= ~Korvane::uint64{1};
        }
        markProcessed(data);
        return result;
    }
    void setParameter(uint32 id, double value) override {
        if (parameters.size() < parameters.capacity()) parameters.push_back({currentPosition, id, value});
    }
    void postParameterChange(Engine* engine, uint32 id, int64 position, double value, bool fromQueue) override {
        if (positions.size() < positions.capacity()) positions.push_back(position);
        ModuleProcessor::postParameterChange(engine, id, position, value, fromQueue);
    }
    tresult setProcessing(bool state) override {
        ++processingCalls;
        return ModuleProcessor::setProcessing(state);
    }
    tresult setupProcessing(Korvane::Qev::ProcessSetup& setup) override {
        ++setupCalls;
        return ModuleProcessor::setupProcessing(setup);
    }
    void collectTreeChildren(std::vector<ModuleProcessor*>& out, bool) override {
        for (ModuleProcessor* c : children)
            out.push_back(c);
    }

    std::vector<SeenEvent> events;
    std::vector<SeenParameter> parameters;
    std::vector<int64> positions; // positions postParameterChange was given
    std::vector<ModuleProcessor*> children;
    int64 currentPosition = 0;
    int64 blocks = 0;
    int64 samples = 0;
    int32 result = 0;
    int32 processingCalls = 0;
    int32 setupCalls = 0;
    bool writeSignal = false;
};

// A host block: its own buffers, events and parameter changes.
class HostBlock {
public:
    HostBlock(int32 samples, int32 outputs = 1, int32 channels = 2)
        : buffers(static_cast<size_t>(outputs * channels), std::vector<float>(static_cast<size_t>(samples), 1.0f)),
          pointers(static_cast<size_t>(outputs * channels)), buses(static_cast<size_t>(outputs)), events(4096),
          changes(64) {
        for (size_t i = 0; i < buffers.size(); ++i)
            pointers[i] = buffers[i].data();
        for (int32 b = 0; b < outputs; ++b) {
            buses[static_cast<size_t>(b)].numChannels = channels;
            buses[static_cast<size_t>(b)].silenceFlags = 0;
            buses[static_cast<size_t>(b)].channelBuffers32 = &pointers[static_cast<size_t>(b * channels)];
        }
        std::memset(&data, 0, sizeof data);
        data.numSamples = samples;
        data.numOutputs = outputs;
        data.outputs = buses.data();
        data.inputEvents = &events;
        data.inputParameterChanges = &changes;
    }

    void addNoteOn(int32 offset, int16_t pitch, float velocity, int32 tag, int32 noteId = -1) {
        Korvane::Qev::Event e;
        std::memset(&e, 0, sizeof e);
        e.busIndex = tag;
        e.sampleOffset = offset;
        e.type = 0;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        e.noteOn.noteId = noteId;
        events.addEvent(e);
    }
    void addNoteOff(int32 offset, int16_t pitch, int32 tag) {
        Korvane::Qev::Event e;
        std::memset(&e, 0, sizeof e);
        e.busIndex = tag;
        e.sampleOffset = offset;
        e.type = 1;
        e.noteOff.pitch = pitch;
        e.noteOff.noteId = -1;
        events.addEvent(e);
    }
    void addController(int32 offset, int16_t controller, int16_t value, int16_t channel, int32 bus = 0) {
        Korvane::Qev::Event e;
        std::memset(&e, 0, sizeof e);
        e.busIndex = bus;
        e.sampleOffset = offset;
        e.type = kEventController;
        controllerBody(e) = {controller, value, channel};
        events.addEvent(e);
    }
    void addChange(uint32 id, int32 offset, double value) {
        int32 index = 0;
        if (auto* q = changes.addParameterData(id, index)) q->addPoint(offset, value, index);
    }

    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
    std::vector<Korvane::Qev::AudioBusBuffers> buses;
    Korvane::Qev::EventList events;
    Korvane::Qev::ParameterChanges changes;
    Korvane::Qev::ProcessData data;
};

// Routes host parameter id -> (processor, parameter id) with the value passed unchanged.
inline ParameterRouteMap* makeHostRoutes(std::initializer_list<std::pair<uint32, ModuleProcessor*>> routes,
                                         uint32 targetParameter = 7) {
    auto* map = new ParameterRouteMap;
    for (const auto& r : routes) {
        ParameterRouteTarget t;
        t.mode = ParameterRouteTarget::kPass;
        t.parameterId = targetParameter;
        t.processor = r.second;
        map->addTarget(r.first, t);
    }
    return map;
}

// Holds an engine and gives it back at the end of the test.
struct EngineHolder {
    explicit EngineHolder(int32 buses = 1) : engine(new Engine(buses)) { engine->initialize(); }
    ~EngineHolder() {
        engine->idle();
        engine->release();
    }
    Engine* operator->() const { return engine; }
    Engine& operator*() const { return *engine; }
    Engine* engine;
};

} // namespace Ombrix::EngineTest
