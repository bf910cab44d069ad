#include "base/plugininterface/processor/audioeffect.h"

#include <bit>

namespace Korvane::Qev {

namespace {
void applyArrangements(BusList& list, const SpeakerArrangement* arrangements, int32 count) {
    if (!arrangements) return;
    for (int32 i = 0; i < count && i < list.count(); ++i)
        if (auto* bus = dynamic_cast<AudioBus*>(list.getBus(i))) bus->setArrangement(arrangements[i]);
}
} // namespace

AudioEffect::~AudioEffect() = default;

tresult AudioEffect::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IAudioProcessor)
    return Component::queryInterface(iid, obj);
}

tresult AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) {
    applyArrangements(audioInputs, inputs, numIns);
    applyArrangements(audioOutputs, outputs, numOuts);
    return kResultOk;
}

tresult AudioEffect::getBusArrangement(int32 dir, int32 index, SpeakerArrangement& arr) {
    auto* bus = dynamic_cast<AudioBus*>(getBus(kAudio, dir, index));
    if (!bus) return kResultFalse;
    arr = bus->getArrangement();
    return kResultOk;
}

tresult AudioEffect::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultOk : kResultFalse;
}

uint32 AudioEffect::getLatencySamples() {
    return 0;
}

tresult AudioEffect::setupProcessing(ProcessSetup& setup) {
    if (canProcessSampleSize(setup.splsize) != kResultOk) return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult AudioEffect::setProcessing(bool) {
    return E_NOTIMPL;
}
tresult AudioEffect::process(ProcessData&) {
    return E_NOTIMPL;
}
uint32 AudioEffect::getTailSamples() {
    return 0;
}

tresult AudioEffect::getSpeakerIndex(SpeakerArrangement arrangement, Speaker speaker, int32& index) {
    if (speaker == 0 || (arrangement & speaker) != speaker) {
        index = -1;
        return kResultFalse;
    }
    // The speaker's lowest bit; the arrangement bits below it count the channels before it.
    const Speaker lowest = speaker & (~speaker + 1);
    index = std::popcount(arrangement & (lowest - 1));
    return kResultOk;
}

} // namespace Korvane::Qev
