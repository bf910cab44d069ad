// The audio processor base: a component with speaker arrangements for its audio buses and a
// processing set-up.
#pragma once

#include "base/plugininterface/interfaces/iaudioprocessor.h"
#include "base/plugininterface/processor/component.h"

namespace Korvane::Qev {

// Processors derive from it, build their buses in their constructors and override the slots that do
// real work (sample sizes, activation, processing, state).
class AudioEffect : public Component, public IAudioProcessor {
public:
    KR_DECLARE_CLASS(AudioEffect, Component)

    // The set-up in force until the host's first accepted one.
    static constexpr ProcessSetup kDefaultSetup{0, kSample32, 1024, 0, 44100.0};

    AudioEffect() = default;
    ~AudioEffect() override;

    // IAudioProcessor, IComponent, then the ComponentBase interfaces and FObject's answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(Component)

    // IAudioProcessor.
    // Gives the audio buses, in order, the arrangements offered for them; buses beyond a count keep
    // theirs and extra arrangements are ignored. Always kResultOk.
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    // kResultFalse when there is no audio bus of that direction and index.
    tresult getBusArrangement(int32 dir, int32 index, SpeakerArrangement& arr) override;
    // 32-bit samples only.
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override;
    // Accepts a set-up whose sample size canProcessSampleSize accepts; a refused one changes nothing.
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(bool state) override;
    tresult process(ProcessData& data) override;
    uint32 getTailSamples() override;

    const ProcessSetup& getProcessSetup() const { return processSetup; }

    // The channel index of a speaker within an arrangement: the number of arrangement bits below it.
    // A speaker not in the arrangement gives -1 and kResultFalse.
    static tresult getSpeakerIndex(SpeakerArrangement arrangement, Speaker speaker, int32& index);

protected:
    ProcessSetup processSetup = kDefaultSetup;
};

} // namespace Korvane::Qev
