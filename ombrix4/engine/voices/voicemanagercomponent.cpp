#include "ombrix4/engine/voices/voicemanagercomponent.h"

#include "ombrix4/engine/core/engineprocessdata.h"
#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/voices/instancevoicemanager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Ombrix {

namespace {

// A string list of numbered entries, optionally after a first text ("Off") or before a last one ("Any").
const ParameterTypeStringList* numberedList(const char16* first, int32 from, int32 to, const char16* last) {
    static std::vector<std::u16string> texts; // kept for the process; the lists reference them
    texts.reserve(texts.size() + 160);
    std::vector<const char16*> entries;
    if (first) entries.push_back(first);
    for (int32 i = from; i <= to; ++i) {
        std::string digits = std::to_string(i);
        texts.emplace_back(digits.begin(), digits.end());
    }
    for (size_t i = texts.size() - static_cast<size_t>(to - from + 1); i < texts.size(); ++i)
        entries.push_back(texts[i].c_str());
    if (last) entries.push_back(last);
    entries.push_back(nullptr);
    return new ParameterTypeStringList(0, entries.data());
}

struct Types {
    ParameterTypeStringList voiceManager{0, u"Off", u"On", u"Program", nullptr};
    ParameterTypeInt polyphony{2, 128, u"Voices", u"%.0f"};
    const ParameterTypeStringList* keyPolyphony = numberedList(nullptr, 1, 32, u"Any");
    ParameterTypeStringList voiceMode{0,
                                      u"Last Note Priority",
                                      u"First Note Priority",
                                      u"Low Note Priority",
                                      u"High Note Priority",
                                      u"Steal Lowest Amplitude",
                                      u"Steal Released Notes",
                                      nullptr};
    ParameterTypeStringList triggerMode{0, u"Normal", u"Resume", u"Legato", nullptr};
    ParameterTypeOffOn offOn;
    ParameterTypeInt noteFadeOut{1, 1000, u"ms", u"%.0f"};
    ParameterTypeInt protectedVoices{0, 128, u"Voices", u"%.0f"};
    ParameterTypeInt slotPolyphony{0, 128, u"Voices", u"%.0f"};
    ParameterTypeStringList sustainMode{0,           u"Hold Loudest", u"Hold Last", u"Hold First",
                                        u"Hold All", u"Release All",  nullptr};
    ParameterTypeStringList priority{0, u"Low", u"Normal", u"High", u"Hold", nullptr};
    const ParameterTypeStringList* voiceGroup = numberedList(u"Off", 1, 128, nullptr);
    ParameterTypeInt glideGroup{1, 32, nullptr, u"%.0f"};
    ParameterTypeFloatExp glideTime{0.0, 500.0, 5000.0, u"ms", u"%.0f"};
    const ParameterTypeStringList* exclusiveGroup = numberedList(u"Off", 1, 32, nullptr);
    ParameterTypeInt groupPolyphony{1, 128, u"Voices", u"%.0f"};
};

// Built when the module loads.
Types& types() {
    static Types* t = new Types; // lives for the process: definitions of every module reference it
    return *t;
}
[[maybe_unused]] const Types& typesAtLoad = types();

int32 plainOf(int32 index, double value) {
    const ParameterType* type = VoiceManagerComponent::getParameterType(index);
    return static_cast<int32>(type ? type->toPlain(value) : value);
}

} // namespace

namespace VoiceParameterTypes {
const ParameterType& voiceMode() {
    return types().voiceMode;
}
const ParameterType& noteFadeOut() {
    return types().noteFadeOut;
}
const ParameterType& slotPolyphony() {
    return types().slotPolyphony;
}
const ParameterType& priority() {
    return types().priority;
}
const ParameterType& voiceGroup() {
    return *types().voiceGroup;
}
const ParameterType& glideGroup() {
    return types().glideGroup;
}
const ParameterType& glideTime() {
    return types().glideTime;
}
const ParameterType& exclusiveGroup() {
    return *types().exclusiveGroup;
}
const ParameterType& groupPolyphony() {
    return types().groupPolyphony;
}
} // namespace VoiceParameterTypes

const ParameterType* VoiceManagerComponent::getParameterType(int32 index) {
    Types& t = types();
    switch (index) {
    case kVoiceManager:
        return &t.voiceManager;
    case kPolyphony:
        return &t.polyphony;
    case kKeyPolyphony:
        return t.keyPolyphony;
    case kVoiceMode:
        return &t.voiceMode;
    case kTriggerMode:
        return &t.triggerMode;
    case kMonoMode:
    case kVoiceManagerLayer:
    case kLowAmplitudeStealing:
    case kVoiceGroups:
    case kSustainHandling:
    case kRetrigger:
    case kIndependentTrunk:
    case kPlayRelease:
        return &t.offOn;
    case kNoteFadeOut:
        return &t.noteFadeOut;
    case kProtectedVoices:
        return &t.protectedVoices;
    case kVoiceGroupTable:
        return &ParameterTypeVoiceGroupsData::get();
    case kSustainMode:
        return &t.sustainMode;
    default:
        return nullptr;
    }
}

const ModuleParameterDefinition* VoiceManagerComponent::getDefinitions(int32& count) {
    struct Row {
        int32 index;
        const char16* title;
        const char8* name;
        double defaultValue;
        uint32 flags;
    };
    static const Row rows[] = {
        {kVoiceManager, u"Voice Manager", "Voice Management", 0.0, 0x2000000},
        {kPolyphony, u"Polyphony", "LayerPolyphony", 1.0, 0},
        {kKeyPolyphony, u"Key Polyphony", "KeyPolyphony", 1.0, 0},
        {kVoiceMode, u"Voice Mode", "VoiceMode", 0.0, 0x2000000},
        {kTriggerMode, u"Trigger Mode", "TriggerMode", 0.0, 0x2000000},
        {kMonoMode, u"Mono Mode", "MonoMode", 0.0, 0},
        {kVoiceManagerLayer, u"Voice Manager Layer", "VoiceManagerLayer", 1.0, 0},
        {kNoteFadeOut, u"Note Fade Out", "NoteFadeOut", 99.0 / 999.0, 0},
        {kLowAmplitudeStealing, u"Low Amplitude Stealing", "LowAmplitudeStealing", 0.0, 0},
        {kProtectedVoices, u"Number of protected Voices", "NumProtectedNotes", 0.0, 0},
        {kVoiceGroups, u"Voice Groups", "VoiceGroups", 0.0, 0},
        {kVoiceGroupTable, u"Voice Group Table", "VoiceGroupsData", 0.0, 0x500000},
        {kSustainMode, u"Sustain Mode", "SustainPedal", 0.0, 0x2000000},
        {kSustainHandling, u"SustainHandling", "SustainModeActive", 0.0, 0},
        {kRetrigger, u"Retrigger Voices", "Retrigger", 0.0, 0},
        {kIndependentTrunk, u"Independant Trunk", "IndependantTrunk", 0.0, 0x20000000},
        {kPlayRelease, u"Play Release", "NoteOffRelease", 0.0, 0},
    };
    static constexpr int32 kCount = static_cast<int32>(sizeof rows / sizeof rows[0]);
    static ModuleParameterDefinition definitions[kCount];
    static const bool built = [] {
        for (int32 i = 0; i < kCount; ++i)
            initParameterDefinition(definitions[i], static_cast<uint32>(rows[i].index), rows[i].title, rows[i].name,
                                    getParameterType(rows[i].index), rows[i].defaultValue, 0.0, 0, rows[i].flags);
        return true;
    }();
    (void)built;
    count = kCount;
    return definitions;
}

VoiceManagerComponent::VoiceManagerComponent() : voiceGroups(new VoiceGroupsData) {}

VoiceManagerComponent::~VoiceManagerComponent() {
    if (manager) {
        releaseVoiceManager(manager);
        manager->release();
    }
    voiceGroups->release();
}

void VoiceManagerComponent::dropManager() {
    if (!manager) return;
    manager->detach();
    manager->release();
    manager = nullptr;
}

void VoiceManagerComponent::setParameter(int32 index, double value) {
    const bool on = value >= 0.5;
    switch (index) {
    case kVoiceManager: {
        if (flags & kFixed) return;
        const int32 plain = plainOf(index, value);
        if (plain == 1) {
            if (!manager) createVoiceManager();
            flags &= ~kProgramMode;
        } else {
            dropManager();
            flags = plain == 2 ? (flags | kProgramMode) : (flags & ~kProgramMode);
        }
        break;
    }
    case kPolyphony:
        polyphony = plainOf(index, value);
        if (manager && !(flags & kMonoFlag)) manager->setPolyphony(polyphony);
        break;
    case kKeyPolyphony:
        keyPolyphony = value < 1.0 ? plainOf(index, value) + 1 : -1;
        if (manager) manager->setKeyPolyphony(keyPolyphony);
        break;
    case kVoiceMode:
        voiceMode = plainOf(index, value);
        if (manager) manager->setVoiceMode(voiceMode);
        break;
    case kTriggerMode: {
        const int32 plain = plainOf(index, value);
        if (plain >= 0 && plain <= 2) triggerMode = plain;
        if (manager) manager->setTriggerMode(triggerMode);
        break;
    }
    case kMonoMode:
        if (plainOf(index, value) == 0) {
            flags &= ~kMonoFlag;
            if (manager) manager->setPolyphony(polyphony);
        } else {
            flags |= kMonoFlag;
            if (manager) manager->setPolyphony(1);
        }
        break;
    case kNoteFadeOut:
        noteFadeOut = getParameterType(index)->toPlain(value);
        if (manager) manager->setNoteFadeOut(noteFadeOut);
        break;
    case kLowAmplitudeStealing:
        flags = plainOf(index, value) != 0 ? (flags | kLowAmplitude) : (flags & ~kLowAmplitude);
        if (manager) manager->setLowAmplitudeKeyStealing((flags & kLowAmplitude) != 0);
        break;
    case kProtectedVoices:
        protectedVoices = plainOf(index, value);
        if (manager) manager->setProtectedVoices(protectedVoices);
        break;
    case kVoiceGroups:
        flags =
            getParameterType(index)->toPlain(value) >= 0.5 ? (flags | kVoiceGroupsFlag) : (flags & ~kVoiceGroupsFlag);
        if (manager) manager->setVoiceGroupsOn((flags & kVoiceGroupsFlag) != 0);
        break;
    case kSustainMode:
        sustainMode = plainOf(index, value);
        if (manager) manager->setSustainMode(sustainHandling ? sustainMode : 5);
        break;
    case kSustainHandling:
        sustainHandling = on;
        if (manager) manager->setSustainMode(sustainHandling ? sustainMode : 5);
        break;
    case kRetrigger:
        retrigger = on;
        if (manager) manager->setRetrigger(on);
        break;
    case kIndependentTrunk:
        independentTrunk = on;
        if (manager) manager->setIndependentTrunk(on);
        break;
    case kPlayRelease:
        playRelease = on;
        if (manager) manager->setPlayRelease(on);
        break;
    default:
        break;
    }
}

void VoiceManagerComponent::setDataParameter(int32 index, Korvane::IBStream* stream) {
    if (index != kVoiceGroupTable || !stream) return;
    if (voiceGroups->readFromStream(stream)) copyVoiceGroups();
}

bool VoiceManagerComponent::isDataParameterEqual(int32 index, Korvane::IBStream* stream) {
    if (index != kVoiceGroupTable || !stream) return false;
    auto* other = new VoiceGroupsData;
    bool equal = other->readFromStream(stream);
    if (equal) {
        const auto& a = voiceGroups->getEntries();
        const auto& b = other->getEntries();
        equal = a.size() == b.size();
        for (size_t i = 0; equal && i < a.size(); ++i)
            equal = a[i].polyphony == b[i].polyphony && a[i].exclusive == b[i].exclusive &&
                    a[i].voiceMode == b[i].voiceMode;
    }
    other->release();
    return equal;
}

void VoiceManagerComponent::createVoiceManager() {
    if (manager) return;
    manager = new VoiceManager((flags & kFixed) != 0);
    manager->setKeyPolyphony(keyPolyphony);
    manager->setPolyphony((flags & kMonoFlag) ? 1 : polyphony);
    manager->setVoiceGroupsOn((flags & kVoiceGroupsFlag) != 0);
    manager->setVoiceMode(voiceMode);
    manager->setTriggerMode(triggerMode);
    manager->setNoteFadeOut(noteFadeOut);
    manager->setLowAmplitudeKeyStealing((flags & kLowAmplitude) != 0);
    manager->setRetrigger(retrigger);
    manager->setIndependentTrunk(independentTrunk);
    manager->setPlayRelease(playRelease);
    manager->setSustainMode(sustainHandling ? sustainMode : 5);
    copyVoiceGroups();
}

bool VoiceManagerComponent::applyVoiceManager(EngineProcessData& context) {
    if (manager && manager != context.voiceManager) {
        if (manager->getParent() != context.voiceManager) manager->setParent(context.voiceManager, true);
        context.voiceManager = manager;
        return true;
    }
    if (!manager && (flags & kProgramMode)) {
        VoiceManager* program = VoiceManager::getProgramVoiceManager(context.voiceManager);
        context.voiceManager = program;
        if (program) program->release(); // the tree holds it
        return true;
    }
    return false;
}

void VoiceManagerComponent::copyVoiceGroups() {
    if (!manager) return;
    const auto& entries = voiceGroups->getEntries();
    const int32 n = std::min(static_cast<int32>(entries.size()), VoiceManager::kVoiceGroups);
    for (int32 i = 0; i < n; ++i)
        manager->setVoiceGroup(i, entries[static_cast<size_t>(i)]);
}

} // namespace Ombrix
