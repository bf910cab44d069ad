// The component through which a layer or a program carries its voice-management parameters. It keeps the
// values, owns the layer's or program's voice manager while there is one, copies every setting into it and
// hands it down the processing context, so that the zones below start their voices through it. A program's
// component is fixed (always has a manager); a layer's has one only while "Voice Manager" is "On".
#pragma once

#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/moduleparams/moduleparameterdefinition.h"
#include "ombrix4/engine/voices/voicegroupsdata.h"

namespace Ombrix {

struct EngineProcessData;
class VoiceManager;

class VoiceManagerComponent : public Component<VoiceManagerComponent> {
public:
    // Parameter indices (the lower 16 bits of the identifiers).
    enum Param : int32 {
        kVoiceManager = 1,
        kPolyphony = 2,
        kKeyPolyphony = 3,
        kVoiceMode = 4,
        kTriggerMode = 5,
        kMonoMode = 6,
        kVoiceManagerLayer = 8,
        kNoteFadeOut = 9,
        kLowAmplitudeStealing = 10,
        kProtectedVoices = 11,
        kVoiceGroups = 20,
        kVoiceGroupTable = 21,
        kSustainMode = 22,
        kSustainHandling = 23,
        kRetrigger = 24,
        kIndependentTrunk = 25,
        kPlayRelease = 26,
    };
    enum Flag : int32 { kProgramMode = 1, kMonoFlag = 2, kLowAmplitude = 4, kFixed = 8, kVoiceGroupsFlag = 16 };

    VoiceManagerComponent();
    // A manager it still has goes to its root's pending-detach list (or is detached without a root).
    ~VoiceManagerComponent() override;

    void setParameter(int32 index, double value) override;
    void setDataParameter(int32 index, Korvane::IBStream* stream) override;
    bool isDataParameterEqual(int32 index, Korvane::IBStream* stream) override;
    ComponentBase* clone() const override { return new VoiceManagerComponent; }

    void createVoiceManager();
    // Puts the component's manager (or, in program mode, the program's) into the context; false when the
    // context keeps the enclosing manager.
    bool applyVoiceManager(EngineProcessData& context);
    void copyVoiceGroups();

    // The program's own component: "Voice Manager" changes are ignored and the manager is program level.
    void setFixed(bool on) { flags = on ? (flags | kFixed) : (flags & ~kFixed); }
    VoiceManager* getVoiceManager() const { return manager; }
    int32 getFlags() const { return flags; }
    int32 getKeyPolyphony() const { return keyPolyphony; }
    VoiceGroupsData& getVoiceGroups() { return *voiceGroups; }

    // The component's parameter definitions (identifiers = indices, group 0) and their count.
    static const ModuleParameterDefinition* getDefinitions(int32& count);
    static const ParameterType* getParameterType(int32 index);

private:
    void dropManager();

    VoiceManager* manager = nullptr;
    VoiceGroupsData* voiceGroups;
    int32 polyphony = 128;
    int32 keyPolyphony = 128;
    int32 voiceMode = 0;
    int32 triggerMode = 0;
    int32 protectedVoices = 0;
    int32 sustainMode = 0;
    bool sustainHandling = false;
    bool retrigger = false;
    bool independentTrunk = false;
    bool playRelease = false;
    double noteFadeOut = 100.0;
    int32 flags = 0;
};

// The value types of the voice-management unit that other units share.
namespace VoiceParameterTypes {
const ParameterType& voiceMode();      // the six stealing modes a user may choose
const ParameterType& noteFadeOut();    // 1..1000 ms, also the voice components' fade-out time
const ParameterType& slotPolyphony();  // 0..128 voices
const ParameterType& priority();       // "Low", "Normal", "High", "Hold"
const ParameterType& voiceGroup();     // "Off", "1".."128"
const ParameterType& glideGroup();     // 1..32
const ParameterType& glideTime();      // 0..5000 ms, centre 500
const ParameterType& exclusiveGroup(); // "Off", "1".."32"
const ParameterType& groupPolyphony(); // 1..128 voices
} // namespace VoiceParameterTypes

} // namespace Ombrix
