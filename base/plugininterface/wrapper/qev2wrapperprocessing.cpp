// The audio-thread side of the version-2 wrapper: the process functions, the host's events and time
// information on their way in, the plug-in's events and parameter changes on their way out.
#include "base/plugininterface/wrapper/qev2wrapper.h"

#include <cmath>
#include <cstring>

namespace Korvane::Qev {

using namespace Qev2;

namespace {

constexpr float kMidiScale = 0.007874016f; // 1/127 as the older interface computes it
constexpr double kPitchBendScale = 1. / 16383.;
constexpr int32 kControllerSlots = 130;

// A host double as a whole number, truncated toward zero; values no 64-bit integer holds give 0.
int64 truncated(double value) {
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18) return 0;
    return static_cast<int64>(value);
}

struct FrameRateEntry {
    int32 code;
    uint32 framesPerSecond;
    uint32 flags;
};

constexpr FrameRateEntry kFrameRates[] = {{0, 24, 0}, {1, 25, 0},  {2, 30, 1},  {3, 30, 0},  {4, 30, 3},
                                          {5, 30, 2}, {10, 24, 1}, {11, 25, 1}, {12, 60, 1}, {13, 60, 0}};

const FrameRateEntry* frameRateOf(int32 code) {
    for (const FrameRateEntry& entry : kFrameRates)
        if (entry.code == code) return &entry;
    return nullptr;
}

int32 velocityByte(float velocity) {
    return static_cast<int32>(velocity * 127.f + 0.4999999f) & 0x7F;
}

} // namespace

void fillProcessContext(const HostTimeRecord& host, ProcessContext& context) {
    const int32 flags = host.flags;
    const FrameRateEntry* rate = frameRateOf(host.frameRateCode);
    context.state = static_cast<uint32>(flags) & 0xFF0E;
    if ((flags & HostTimeRecord::kTimeCodeValid) && !rate) context.state &= ~uint32(HostTimeRecord::kTimeCodeValid);
    context.sampleRate = host.sampleRate;
    context.projectTimeSamples = truncated(host.samplePosition);
    context.systemTime = (flags & HostTimeRecord::kSystemTimeValid) ? truncated(host.systemTime) : 0;
    context.projectTimeMusic = (flags & HostTimeRecord::kMusicPositionValid) ? host.musicPosition : 0.;
    context.barPositionMusic = (flags & HostTimeRecord::kBarStartValid) ? host.barStart : 0.;
    const bool cycle = flags & HostTimeRecord::kCycleValid;
    context.cycleStartMusic = cycle ? host.cycleStart : 0.;
    context.cycleEndMusic = cycle ? host.cycleEnd : 0.;
    context.tempo = (flags & HostTimeRecord::kTempoValid) ? host.tempo : 120.;
    const bool signature = flags & HostTimeRecord::kSignatureValid;
    context.timeSigNumerator = signature ? host.signatureNumerator : 4;
    context.timeSigDenominator = signature ? host.signatureDenominator : 4;
    const bool timeCode = flags & HostTimeRecord::kTimeCodeValid;
    context.smpteOffsetSubframes = timeCode ? host.timeCodeOffset : 0;
    context.frameRate.framesPerSecond = timeCode && rate ? rate->framesPerSecond : 0;
    context.frameRate.flags = timeCode && rate ? rate->flags : 0;
    context.samplesToNextClock = (flags & HostTimeRecord::kClockValid) ? host.clockDistance : 0;
}

bool convertToOlderEvent(const Event& event, void* record) {
    if (!record) return false;
    std::memset(record, 0, 48);
    const int32 liveFlag = (event.flags & Event::kIsLive) ? 1 : 0;
    if (event.type == Event::kDataEvent && event.data.type == DataEvent::kMidiSysEx) {
        auto* sysex = static_cast<SysexEventRecord*>(record);
        sysex->type = SysexEventRecord::kType;
        sysex->size = 48;
        sysex->sampleOffset = event.sampleOffset;
        sysex->byteCount = static_cast<int32>(event.data.size);
        sysex->bytes = const_cast<char8*>(reinterpret_cast<const char8*>(event.data.bytes));
        return true;
    }
    auto* midi = static_cast<MidiEventRecord*>(record);
    midi->type = MidiEventRecord::kType;
    midi->size = 32;
    midi->sampleOffset = event.sampleOffset;
    midi->flags = liveFlag;
    if (event.type == Event::kNoteOnEvent) {
        const int32 velocity = velocityByte(event.noteOn.velocity);
        const int32 channel = event.noteOn.channel & 0x0F;
        midi->midiData[0] = static_cast<char8>((velocity == 0 ? 0x80 : 0x90) | channel);
        midi->midiData[1] = static_cast<char8>(event.noteOn.pitch & 0x7F);
        midi->midiData[2] = static_cast<char8>(velocity);
        const float tuning = event.noteOn.tuning;
        midi->detune =
            std::isfinite(tuning) && std::fabs(tuning) < 1e9f ? static_cast<int8>(static_cast<int32>(tuning)) : 0;
        midi->noteLength = event.noteOn.length;
    } else if (event.type == Event::kNoteOffEvent) {
        const int32 velocity = velocityByte(event.noteOff.velocity);
        midi->midiData[0] = static_cast<char8>(0x80 | (event.noteOff.channel & 0x0F));
        midi->midiData[1] = static_cast<char8>(event.noteOff.pitch & 0x7F);
        midi->midiData[2] = static_cast<char8>(velocity);
        midi->noteOffVelocity = static_cast<uint8>(velocity);
    }
    return true;
}

// ---- Bus buffers ----

void Qev2Wrapper::freeBusBuffers() {
    for (BusBuffers* buffers : {&inputBuffers, &outputBuffers}) {
        if (ownsChannelBuffers) {
            for (std::vector<void*>& channels : buffers->channels)
                for (void* channel : channels)
                    delete[] static_cast<char8*>(channel);
        }
        buffers->buses.clear();
        buffers->channels.clear();
    }
    ownsChannelBuffers = false;
    processData.numInputs = processData.numOutputs = 0;
    processData.inputs = processData.outputs = nullptr;
}

void Qev2Wrapper::prepareBusBuffers(IComponent* busOwner, int32 blockSize, int32 size) {
    if (!busOwner) return;
    const bool owning = blockSize > 0;
    const int32 counts[2] = {busOwner->getBusCount(kAudio, kInput), busOwner->getBusCount(kAudio, kOutput)};
    BusBuffers* sides[2] = {&inputBuffers, &outputBuffers};
    bool same = owning == ownsChannelBuffers && size == processData.symbolicSampleSize;
    for (int32 direction = 0; same && direction < 2; ++direction) {
        same = counts[direction] == static_cast<int32>(sides[direction]->buses.size());
        for (int32 i = 0; same && i < counts[direction]; ++i) {
            BusInfo info{};
            if (busOwner->getBusInfo(kAudio, direction, i, info) == kResultOk)
                same = info.channelCount == sides[direction]->buses[static_cast<size_t>(i)].numChannels;
        }
    }
    if (same) {
        for (BusBuffers* side : sides)
            for (AudioBusBuffers& bus : side->buses)
                bus.silenceFlags = 0;
        return;
    }
    freeBusBuffers();
    const size_t sampleBytes = size == kSample64 ? 8 : 4;
    for (int32 direction = 0; direction < 2; ++direction) {
        BusBuffers& side = *sides[direction];
        const int32 count = counts[direction] > 0 ? counts[direction] : 0;
        side.buses.assign(static_cast<size_t>(count), AudioBusBuffers{});
        side.channels.assign(static_cast<size_t>(count), {});
        for (int32 i = 0; i < count; ++i) {
            BusInfo info{};
            if (busOwner->getBusInfo(kAudio, direction, i, info) != kResultOk || info.channelCount <= 0) continue;
            std::vector<void*>& channels = side.channels[static_cast<size_t>(i)];
            channels.assign(static_cast<size_t>(info.channelCount), nullptr);
            if (owning)
                for (void*& channel : channels)
                    channel = new char8[sampleBytes * static_cast<size_t>(blockSize)]();
            AudioBusBuffers& bus = side.buses[static_cast<size_t>(i)];
            bus.numChannels = info.channelCount;
            bus.channelBuffers32 = reinterpret_cast<float**>(channels.data());
        }
    }
    ownsChannelBuffers = owning;
    processData.symbolicSampleSize = size;
    processData.numInputs = counts[0] > 0 ? counts[0] : 0;
    processData.inputs = inputBuffers.buses.empty() ? nullptr : inputBuffers.buses.data();
    processData.numOutputs = counts[1] > 0 ? counts[1] : 0;
    processData.outputs = outputBuffers.buses.empty() ? nullptr : outputBuffers.buses.data();
}

void Qev2Wrapper::takeHostChannels(BusBuffers& buffers, uint64 mask, void** hostChannels, bool input) {
    int32 next = 0;
    for (size_t i = 0; i < buffers.buses.size(); ++i) {
        AudioBusBuffers& bus = buffers.buses[i];
        const bool active = i < 64 && (mask & (uint64(1) << i));
        bus.silenceFlags = input && !active ? ~uint64(0) : 0;
        if (!active) continue;
        std::vector<void*>& channels = buffers.channels[i];
        for (void*& channel : channels)
            channel = hostChannels ? hostChannels[next++] : nullptr;
    }
}

// ---- Blocks ----

void Qev2Wrapper::processFloat(float** inputs, float** outputs, int32 frames) {
    if (processData.symbolicSampleSize != kSample32) return;
    processBlock(inputs, outputs, frames);
}

void Qev2Wrapper::processDouble(double** inputs, double** outputs, int32 frames) {
    if (processData.symbolicSampleSize != kSample64) return;
    processBlock(inputs, outputs, frames);
}

template <class Sample> void Qev2Wrapper::processBlock(Sample** inputs, Sample** outputs, int32 frames) {
    takeHostChannels(inputBuffers, inputBusMask, reinterpret_cast<void**>(inputs), true);
    takeHostChannels(outputBuffers, outputBusMask, reinterpret_cast<void**>(outputs), false);
    if (!processor) return;
    processData.numSamples = frames;
    if (!processing) processingStarted();
    processData.inputEvents = inputEvents;
    processData.outputEvents = outputEvents;
    processData.processContext = nullptr;
    if (const HostTimeRecord* time = hostTimeInfo(static_cast<int32>(0xFFFFFFFF))) {
        fillProcessContext(*time, timeContext);
        processData.processContext = &timeContext;
    }
    const uint32 positionAndTempo = HostTimeRecord::kMusicPositionValid | HostTimeRecord::kTempoValid;
    if (inputEvents && inputEvents->getEventCount() > 0 && processData.processContext &&
        (timeContext.state & positionAndTempo) == positionAndTempo) {
        const int32 count = inputEvents->getEventCount();
        for (int32 i = 0; i < count; ++i) {
            if (Event* event = inputEvents->getEventByIndex(i))
                event->musicalPosition = timeContext.projectTimeMusic +
                                         event->sampleOffset * timeContext.tempo / 60. / double(sampleRateValue);
        }
    }
    ParameterChangeItem item;
    while (toProcessor.pop(item)) {
        int32 index = 0;
        if (IParamValueQueue* queue = inputChanges.addParameterData(static_cast<uint32>(item.id), index))
            queue->addPoint(item.sampleOffset, item.value, index);
    }
    processData.inputParameterChanges = &inputChanges;
    processData.outputParameterChanges = &outputChanges;
    outputChanges.clearChanges();

    processor->process(processData);

    const int32 changed = outputChanges.getParameterCount();
    for (int32 i = 0; i < changed; ++i) {
        IParamValueQueue* queue = outputChanges.getParameterData(i);
        if (!queue) continue;
        const auto id = static_cast<int32>(queue->getParameterId());
        const int32 points = queue->getPointCount();
        for (int32 p = 0; p < points; ++p) {
            int32 offset = 0;
            double value = 0.;
            if (queue->getPoint(p, offset, value) == kResultOk) fromProcessor.push({id, value, offset}, false);
        }
    }
    sendOutputEvents();
    inputChanges.clearChanges();
    if (inputEvents) inputEvents->clearEvents();
}

template void Qev2Wrapper::processBlock<float>(float**, float**, int32);
template void Qev2Wrapper::processBlock<double>(double**, double**, int32);

void Qev2Wrapper::sendOutputEvents() {
    if (!outputEvents || !olderEventPool || outputEvents->getEventCount() == 0) return;
    olderEventPool->eventCount = 0;
    const int32 count = outputEvents->getEventCount();
    for (int32 i = 0; i < count && olderEventPool->eventCount < olderEventCapacity; ++i) {
        Event event{};
        if (outputEvents->getEvent(i, event) != kResultOk) break;
        if (!convertToOlderEvent(event, olderEventPool->events[olderEventPool->eventCount])) break;
        ++olderEventPool->eventCount;
    }
    outputEvents->clearEvents();
    sendEventsToHost(olderEventPool);
}

IntPtr Qev2Wrapper::processingStarted() {
    if (processor && !processing) {
        processing = true;
        processor->setProcessing(true);
    }
    return 0;
}

IntPtr Qev2Wrapper::processingStopped() {
    if (processor && processing) {
        processor->setProcessing(false);
        processing = false;
    }
    return 0;
}

// ---- Incoming events ----

IntPtr Qev2Wrapper::receiveEvents(EventBlock* events) {
    if (!inputEvents) return 0;
    inputEvents->clearEvents();
    if (!events) return 0;
    for (int32 i = 0; i < events->eventCount; ++i) {
        const OlderEventHeader* header = events->events[i];
        if (!header) continue;
        if (header->type == MidiEventRecord::kType) {
            convertMidi(*reinterpret_cast<const MidiEventRecord*>(header));
        } else if (header->type == SysexEventRecord::kType) {
            const auto& sysex = *reinterpret_cast<const SysexEventRecord*>(header);
            if (sysex.byteCount < 0) continue; // a negative count names no bytes
            Event event{};
            event.busIndex = 0;
            event.sampleOffset = sysex.sampleOffset;
            event.flags = 0;
            event.type = Event::kDataEvent;
            event.data.size = static_cast<uint32>(sysex.byteCount);
            event.data.type = DataEvent::kMidiSysEx;
            event.data.bytes = reinterpret_cast<const uint8*>(sysex.bytes);
            inputEvents->addEvent(event);
        }
    }
    return 0;
}

void Qev2Wrapper::pushControllerValue(int32 channel, int32 number, double value, int32 sampleOffset) {
    if (midiControllerTable.empty() || number < 0 || number >= kControllerSlots) return;
    const int32 id = midiControllerTable[static_cast<size_t>(channel * kControllerSlots + number)];
    if (id == -1) return;
    int32 index = 0;
    if (IParamValueQueue* queue = inputChanges.addParameterData(static_cast<uint32>(id), index))
        queue->addPoint(sampleOffset, value, index);
    toController.push({id, value, sampleOffset}, false);
}

void Qev2Wrapper::convertMidi(const MidiEventRecord& midi) {
    const auto status = static_cast<uint8>(midi.midiData[0]);
    const int32 channel = status & 0x0F;
    const auto data1 = static_cast<int8>(midi.midiData[1]);
    const auto data2 = static_cast<int8>(midi.midiData[2]);
    Event event{};
    event.busIndex = 0;
    event.sampleOffset = midi.sampleOffset;
    event.flags = (midi.flags & 0x1) ? Event::kIsLive : 0;
    event.musicalPosition = 0.;
    switch (status & 0xF0) {
    case 0x80:
        event.type = Event::kNoteOffEvent;
        event.noteOff.channel = static_cast<int16>(channel);
        event.noteOff.pitch = data1;
        event.noteOff.velocity = midi.noteOffVelocity * kMidiScale;
        event.noteOff.noteId = -1;
        inputEvents->addEvent(event);
        break;
    case 0x90:
        event.type = Event::kNoteOnEvent;
        event.noteOn.channel = static_cast<int16>(channel);
        event.noteOn.pitch = data1;
        event.noteOn.tuning = static_cast<float>(midi.detune);
        event.noteOn.velocity = data2 * kMidiScale;
        event.noteOn.length = midi.noteLength;
        event.noteOn.noteId = -1;
        inputEvents->addEvent(event);
        break;
    case 0xA0:
        event.type = Event::kPolyPressureEvent;
        event.polyPressure.channel = static_cast<int16>(channel);
        event.polyPressure.pitch = static_cast<int16>(data1 & 0x7F);
        event.polyPressure.pressure = (data2 & 0x7F) * kMidiScale;
        event.polyPressure.noteId = -1;
        inputEvents->addEvent(event);
        break;
    case 0xB0:
        pushControllerValue(channel, data1, data2 * double(kMidiScale), midi.sampleOffset);
        break;
    case 0xC0: {
        const int32 id = channelProgramParameter[channel];
        ParameterInfo info{};
        if (id == -1 || !controller) break;
        const int32 count = controller->getParameterCount();
        bool found = false;
        for (int32 i = 0; i < count && !found; ++i)
            found = controller->getParameterInfo(i, info) == kResultOk && static_cast<int32>(info.id) == id;
        if (found && data1 >= 0 && info.stepCount > 0 && info.stepCount >= data1) {
            const ParameterChangeItem item{id, double(data1) / info.stepCount, midi.sampleOffset};
            toController.push(item, false);
            toProcessor.push(item, false);
        }
        break;
    }
    case 0xD0:
        pushControllerValue(channel, 128, (data1 & 0x7F) * double(kMidiScale), midi.sampleOffset);
        break;
    case 0xE0:
        pushControllerValue(channel, 129, (((data2 << 7) & 0x3FFF) | (data1 & 0x7F)) * kPitchBendScale,
                            midi.sampleOffset);
        break;
    default:
        break;
    }
}

} // namespace Korvane::Qev
