// The test module's audio processor: a stereo gain with a bypass switch that passes its note events on,
// transposed.
#pragma once

#include "base/plugininterface/interfaces/iparameterchanges.h"
#include "base/plugininterface/processor/audioeffect.h"
#include "base/plugininterface/testmodule/kitteststate.h"

#include <string>
#include <vector>

namespace KitTestModule {

// Buses: "Stereo In" and "Stereo Out" (main), a mono "Aux In" side input and "MIDI In" with 16 channels.
// Processing needs an active component and a block no longer than the set-up's largest block.
class KitTestProcessor : public Korvane::Qev::AudioEffect {
public:
    KR_DECLARE_CLASS(KitTestProcessor, AudioEffect)

    KitTestProcessor();

    Korvane::tresult setActive(bool state) override;
    Korvane::tresult setProcessing(bool state) override;
    Korvane::tresult process(Korvane::Qev::ProcessData& data) override;
    Korvane::tresult setState(Korvane::IBStream* state) override;
    Korvane::tresult getState(Korvane::IBStream* state) override;
    // Answers the controller's hello with a reply; takes note of its acknowledgement.
    Korvane::tresult notify(Korvane::Qev::IMessage* message) override;

private:
    // Takes the last value of every changed parameter but the gain, whose queue is handed back.
    void applyParameterChanges(Korvane::Qev::IParameterChanges* changes, Korvane::Qev::IParamValueQueue*& gainQueue);
    // The main output: the main input times the gain, each gain point taking effect at its sample offset
    // (or the input unchanged with bypass on). The gain reached holds for the next block.
    void processAudio(Korvane::Qev::ProcessData& data, Korvane::Qev::IParamValueQueue* gainQueue);
    // Counts note-ons and hands every input event on to the output list, notes transposed.
    void passEvents(Korvane::Qev::ProcessData& data);

    ProcessorState params;
    bool active = false;
};

} // namespace KitTestModule
