#include "base/plugininterface/testmodule/kittestprocessor.h"

#include "base/core/object/iptr.h"
#include "base/plugininterface/interfaces/ieventlist.h"
#include "base/plugininterface/interfaces/imessage.h"
#include "base/plugininterface/interfaces/iparameterchanges.h"
#include "base/plugininterface/testmodule/testmoduleids.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace KitTestModule {

using namespace Korvane;
using namespace Korvane::Qev;

namespace {

double clampNormalized(double value) {
    return std::isnan(value) ? 0. : std::clamp(value, 0., 1.);
}

// The semitones of a normalized transpose value: 25 steps from -12 to 12.
int32 transposeSemitones(double normalized) {
    return -12 + std::min(24, static_cast<int32>(std::trunc(clampNormalized(normalized) * 25.)));
}

// The value of the queue's last point, if it has one.
bool lastPoint(IParamValueQueue* queue, double& value) {
    const int32 count = queue->getPointCount();
    int32 offset = 0;
    return count > 0 && queue->getPoint(count - 1, offset, value) == kResultOk;
}

} // namespace

KitTestProcessor::KitTestProcessor() {
    setControllerClass(kControllerClass);
    addAudioInput(u"Stereo In", SpeakerArr::kStereo);
    addAudioInput(u"Aux In", SpeakerArr::kMono, kAux);
    addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
    addEventInput(u"MIDI In", 16);
}

tresult KitTestProcessor::setActive(bool state) {
    active = state;
    return kResultOk;
}

tresult KitTestProcessor::setProcessing(bool) {
    return kResultOk;
}

void KitTestProcessor::applyParameterChanges(IParameterChanges* changes, IParamValueQueue*& gainQueue) {
    gainQueue = nullptr;
    if (!changes) return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue) continue;
        double value = 0.;
        switch (queue->getParameterId()) {
        case kGainId:
            gainQueue = queue; // applied sample by sample
            break;
        case kModeId:
            if (lastPoint(queue, value)) params.mode = clampNormalized(value);
            break;
        case kBypassId:
            if (lastPoint(queue, value)) params.bypass = clampNormalized(value);
            break;
        case kTransposeId:
            if (lastPoint(queue, value)) params.transpose = clampNormalized(value);
            break;
        default:
            break;
        }
    }
}

void KitTestProcessor::processAudio(ProcessData& data, IParamValueQueue* gainQueue) {
    // The gain points in time order; a point takes effect at its sample offset.
    const int32 pointCount = gainQueue ? gainQueue->getPointCount() : 0;
    int32 next = 0;
    int32 nextOffset = INT_MAX;
    double nextValue = 0.;
    auto fetch = [&]() {
        nextOffset = INT_MAX;
        if (next < pointCount && gainQueue->getPoint(next, nextOffset, nextValue) != kResultOk) nextOffset = INT_MAX;
    };
    fetch();

    AudioBusBuffers* out = data.numOutputs > 0 ? data.outputs : nullptr;
    AudioBusBuffers* in = data.numInputs > 0 ? data.inputs : nullptr;
    const bool bypass = params.bypass >= 0.5;
    double gain = params.gain;
    if (out && out->channelBuffers32 && data.numSamples > 0) {
        out->silenceFlags = 0;
        const int32 inChannels = in && in->channelBuffers32 ? in->numChannels : 0;
        // Runs of samples between gain points share one factor.
        for (int32 start = 0; start < data.numSamples;) {
            while (start >= nextOffset) {
                gain = clampNormalized(nextValue);
                ++next;
                fetch();
            }
            const int32 end = std::min(data.numSamples, nextOffset);
            const float factor = bypass ? 1.f : static_cast<float>(2. * gain);
            for (int32 c = 0; c < out->numChannels; ++c) {
                float* target = out->channelBuffers32[c];
                if (!target) continue;
                const float* source = c < inChannels ? in->channelBuffers32[c] : nullptr;
                if (!source) {
                    std::fill(target + start, target + end, 0.f);
                    continue;
                }
                for (int32 s = start; s < end; ++s)
                    target[s] = source[s] * factor;
            }
            start = end;
        }
    }
    // Points at or after the block's end (or of a block without samples) hold for the next block.
    while (next < pointCount && nextOffset != INT_MAX) {
        gain = clampNormalized(nextValue);
        ++next;
        fetch();
    }
    params.gain = gain;
}

void KitTestProcessor::passEvents(ProcessData& data) {
    if (!data.inputEvents) return;
    const int32 shift = transposeSemitones(params.transpose);
    const int32 count = data.inputEvents->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event event{};
        if (data.inputEvents->getEvent(i, event) != kResultOk) continue;
        if (event.type == Event::kNoteOnEvent) {
            ++params.noteCount;
            event.noteOn.pitch = static_cast<int16>(std::clamp(event.noteOn.pitch + shift, 0, 127));
        } else if (event.type == Event::kNoteOffEvent) {
            event.noteOff.pitch = static_cast<int16>(std::clamp(event.noteOff.pitch + shift, 0, 127));
        }
        if (data.outputEvents) data.outputEvents->addEvent(event);
    }
}

tresult KitTestProcessor::process(ProcessData& data) {
    if (!active || data.symbolicSampleSize != kSample32) return kResultFalse;
    if (data.numSamples < 0 || data.numSamples > processSetup.splblk) return kResultFalse;
    IParamValueQueue* gainQueue = nullptr;
    applyParameterChanges(data.inputParameterChanges, gainQueue);
    processAudio(data, gainQueue);
    passEvents(data);
    return kResultOk;
}

tresult KitTestProcessor::setState(IBStream* state) {
    return params.read(state) ? kResultOk : kResultFalse;
}

tresult KitTestProcessor::getState(IBStream* state) {
    return params.write(state) ? kResultOk : kResultFalse;
}

tresult KitTestProcessor::notify(IMessage* message) {
    if (!message) return E_INVALIDARG;
    const char8* id = message->getMessageId();
    IAttributeList* attributes = message->getAttributes();
    if (!id || !attributes) return AudioEffect::notify(message);

    if (std::strcmp(id, kHelloMessage) == 0) {
        int64 number = 0;
        double level = 0.;
        TChar text[128] = {};
        const void* blob = nullptr;
        uint32 blobSize = 0;
        if (attributes->getInt("Number", number) != kResultOk || attributes->getFloat("Level", level) != kResultOk ||
            attributes->getString("Text", text, sizeof text) != kResultOk ||
            attributes->getBinary("Blob", blob, blobSize) != kResultOk)
            return kResultFalse;
        text[127] = 0;

        IPtr<IMessage> reply(allocateMessage(), false);
        if (!reply || !reply->getAttributes()) return kResultFalse;
        reply->setMessageId(kReplyMessage);
        IAttributeList* out = reply->getAttributes();
        const std::u16string answer = u"re: " + std::u16string(text);
        std::vector<uint8> reversed(static_cast<const uint8*>(blob), static_cast<const uint8*>(blob) + blobSize);
        std::reverse(reversed.begin(), reversed.end());
        out->setInt("Number", number * 2);
        out->setFloat("Level", level * 2.);
        out->setString("Text", answer.c_str());
        out->setBinary("Blob", reversed.data(), static_cast<uint32>(reversed.size()));
        return sendMessage(reply);
    }
    if (std::strcmp(id, kAckMessage) == 0) {
        int64 number = 0;
        return attributes->getInt("Number", number) == kResultOk ? kResultOk : kResultFalse;
    }
    return AudioEffect::notify(message);
}

} // namespace KitTestModule
