#include "ombrix4/engine/buses/busprocessor.h"

#include "ombrix4/engine/moduleparams/moduleparametertable.h"
#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"
#include "ombrix4/engine/zones/zonemanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ombrix {
namespace {

using Korvane::Qev::AudioBusBuffers;

constexpr uint64 kAllSilent = (uint64{1} << BusProcessor::kChannels) - 1;
constexpr double kPanK = 0.014297743;
constexpr double kPanC = -0.29289323 - kPanK;
constexpr double kSqrt2 = 1.4142135623730951;

struct BusParameterTypes {
    ParameterTypedBLevelFloat volume{-96.0, 12.0, u"dB", u"%.1f"};
    ParameterTypePan pan{u"LCR"};
    ParameterTypeOffOn offOn;
    ParameterTypeInt faderPos{0, 8, u"", u"%.0f"};
    ParameterTypeFloat meter{-96.0, 0.0, u"dB", u"%.1f"};
    ParameterTypeMask mask;
    ParameterTypeStringList busType{5, u"Bus", u"Aux 1", u"Aux 2", u"Aux 3", u"Aux 4", nullptr};
};

const BusParameterTypes& busTypes() {
    static const BusParameterTypes types;
    return types;
}

// Moves a value towards its target by at most step, landing on it once within one step.
inline float approach(float value, float target, float step) {
    const float d = target - value;
    if (std::fabs(d) <= step) return target;
    return d > 0.0f ? value + step : value - step;
}

bool allSilent(const AudioBusBuffers& set) {
    const uint64 mask = set.numChannels >= 64 ? ~uint64{0} : (uint64{1} << set.numChannels) - 1;
    return (set.silenceFlags & mask) == mask;
}

} // namespace

BusProcessor::InputSet::InputSet() : storage(static_cast<size_t>(kChannels * kBufferLength), 0.0f) {
    for (int32 c = 0; c < kChannels; ++c)
        channels[c] = storage.data() + static_cast<size_t>(c * kBufferLength);
    bus.numChannels = kChannels;
    bus.silenceFlags = kAllSilent;
    bus.channelBuffers32 = channels;
}

const ParameterType* BusProcessor::getBusParameterType(uint32 id) {
    const BusParameterTypes& t = busTypes();
    if (id >= kVULevel0 && id < kVULevel0 + 8) return &t.meter;
    if (id >= kVUPeakLevel0 && id < kVUPeakLevel0 + 8) return &t.meter;
    switch (id) {
    case kVolume:
        return &t.volume;
    case kPan:
        return &t.pan;
    case kMute:
    case kSolo:
    case kUseSlotGain:
    case kVUPeakReset:
        return &t.offOn;
    case kFaderPos:
        return &t.faderPos;
    case kBypassMask:
        return &t.mask;
    case kBusType:
        return &t.busType;
    default:
        return nullptr;
    }
}

const ModuleParameterTable* BusProcessor::getParameterTable() {
    struct Row {
        uint32 id;
        const char16* title;
        const char8* name;
        double defaultValue;
        uint32 flags;
    };
    static const Row rows[] = {
        {kVolume, u"Volume", "Vol", 0.5, 0},
        {kPan, u"Pan", "Pan", 0.5, 0},
        {kMute, u"Bus Mute", "Mute", 0, 0x2000000},
        {kSolo, u"Bus Solo", "Solo", 0, 0x2000000},
        {kFaderPos, u"Fader Pos", "FaderPos", 0, 0},
        {kUseSlotGain, u"Use Slot Gain", "UseSlotGain", 0, 0x2000000},
        {16, u"VU Level 0", "VULevel0", 0, 0xa00002},
        {17, u"VU Level 1", "VULevel1", 0, 0xa00002},
        {18, u"VU Level 2", "VULevel2", 0, 0xa00002},
        {19, u"VU Level 3", "VULevel3", 0, 0xa00002},
        {20, u"VU Level 4", "VULevel4", 0, 0xa00002},
        {21, u"VU Level 5", "VULevel5", 0, 0xa00002},
        {22, u"VU Level 6", "VULevel6", 0, 0xa00002},
        {23, u"VU Level 7", "VULevel7", 0, 0xa00002},
        {kBypassMask, u"BypassMask", "BypassMask", 0, 0},
        {25, u"VU Peak Level 0", "VUPeakLevel0", 0, 0xa00002},
        {26, u"VU Peak Level 1", "VUPeakLevel1", 0, 0xa00002},
        {27, u"VU Peak Level 2", "VUPeakLevel2", 0, 0xa00002},
        {28, u"VU Peak Level 3", "VUPeakLevel3", 0, 0xa00002},
        {29, u"VU Peak Level 4", "VUPeakLevel4", 0, 0xa00002},
        {30, u"VU Peak Level 5", "VUPeakLevel5", 0, 0xa00002},
        {31, u"VU Peak Level 6", "VUPeakLevel6", 0, 0xa00002},
        {32, u"VU Peak Level 7", "VUPeakLevel7", 0, 0xa00002},
        {kVUPeakReset, u"VU Peak Reset", "VUPeakReset", 0, 0x1800000},
        {kBusType, u"Bus Type", "BusType", 0, 0x2000000},
    };
    static constexpr int32 kCount = static_cast<int32>(sizeof rows / sizeof rows[0]);
    static ModuleParameterDefinition definitions[kCount];
    static ModuleParameterTable table;
    static const bool built = [] {
        for (int32 i = 0; i < kCount; ++i)
            initParameterDefinition(definitions[i], rows[i].id, rows[i].title, rows[i].name,
                                    getBusParameterType(rows[i].id), rows[i].defaultValue, 0.0, 0, rows[i].flags);
        table.addDefinitions(definitions, kCount);
        table.finish();
        return true;
    }();
    (void)built;
    return &table;
}

BusProcessor::BusProcessor() {
    busTypes();
    sizeInputSets();
}

BusProcessor::~BusProcessor() = default;

float BusProcessor::sampleRate() const {
    const double rate = lastSetup().rate;
    return rate > 0.0 ? static_cast<float>(rate) : 44100.0f;
}

void BusProcessor::sizeInputSets() {
    const auto n = static_cast<size_t>(coreCount);
    if (inputSets.size() > n) inputSets.resize(n);
    while (inputSets.size() < n)
        inputSets.push_back(std::make_unique<InputSet>());
}

tresult BusProcessor::initialize(Korvane::FUnknown* context) {
    sizeInputSets();
    return QevModuleProcessor::initialize(context);
}

tresult BusProcessor::terminate() {
    inputSets.clear();
    return QevModuleProcessor::terminate();
}

tresult BusProcessor::setupProcessing(Korvane::Qev::ProcessSetup& setup) {
    decayBlockLength = 0;
    sizeInputSets();
    return QevModuleProcessor::setupProcessing(setup);
}

Korvane::Qev::AudioBusBuffers* BusProcessor::getInputSet(int32 index) {
    if (index < 0 || index >= static_cast<int32>(inputSets.size())) return nullptr;
    return &inputSets[static_cast<size_t>(index)]->bus;
}

int32 BusProcessor::setZoneManager(ZoneManager* manager) {
    const int32 result = QevModuleProcessor::setZoneManager(manager);
    for (int32 i = 0; i < inserts.getCount(); ++i)
        if (QevModuleProcessor* effect = inserts.getLatest(i)) effect->setZoneManager(manager);
    return result;
}

int32 BusProcessor::connectBuffers(const ConnectionRecord& connection) {
    const int32 result = QevModuleProcessor::connectBuffers(connection);
    if (zoneManager) zoneManager->addBus(this);
    findLastActiveInsert(connection.data ? connection.data->bypassMask : 0);
    insertListChanged = false;
    return result;
}

void BusProcessor::markStructureChanged() {
    if (zoneManager)
        zoneManager->setStructureChanged();
    else
        insertListChanged = true;
}

int32 BusProcessor::getInsertCount() const {
    return inserts.getCount();
}
int32 BusProcessor::getProcessingInsertCount() const {
    return inserts.getProcessingCount();
}
QevModuleProcessor* BusProcessor::getInsert(int32 index) const {
    return inserts.getLatest(index);
}
QevModuleProcessor* BusProcessor::getProcessingInsert(int32 index) const {
    return inserts.getProcessing(index);
}

bool BusProcessor::insertInsert(int32 index, QevModuleProcessor* effect) {
    const bool done = inserts.insertAt(index, effect);
    if (done) effect->setParent(this);
    markStructureChanged();
    return done;
}

bool BusProcessor::removeInsert(int32 index) {
    const bool done = inserts.removeAt(index);
    markStructureChanged();
    return done;
}

void BusProcessor::setArrangements(Korvane::Qev::SpeakerArrangement input, Korvane::Qev::SpeakerArrangement output) {
    QevModuleProcessor::setArrangements(input, output);
}

void BusProcessor::setTargetBus(BusProcessor* bus) {
    if (bus == this) bus = nullptr; // a bus cannot feed itself
    if (bus == targetSlot.latest()) return;
    if (bus) bus->addRef();
    targetSlot.post(bus);
    if (zoneManager) zoneManager->setStructureChanged();
}

void BusProcessor::takePosted() {
    if (inserts.takePosted()) insertListChanged = true;
    targetSlot.take();
    for (int32 i = 0; i < inserts.getProcessingCount(); ++i)
        if (QevModuleProcessor* effect = inserts.getProcessing(i)) effect->takePosted();
    QevModuleProcessor::takePosted();
}

void BusProcessor::disposeRetired() {
    inserts.disposeRetired();
    targetSlot.disposeRetired();
    for (int32 i = 0; i < inserts.getCount(); ++i)
        if (QevModuleProcessor* effect = inserts.getLatest(i)) effect->disposeRetired();
    QevModuleProcessor::disposeRetired();
}

void BusProcessor::setParameter(uint32 id, double value) {
    const ParameterType* type = getBusParameterType(id);
    if (!type) {
        QevModuleProcessor::setParameter(id, value);
        return;
    }
    const double plain = type->toPlain(value);
    switch (id) {
    case kVolume:
        volumeGain = plain <= -96.0 ? 0.0f : std::pow(10.0f, static_cast<float>(plain) / 20.0f);
        break;
    case kPan:
        pan = static_cast<float>(plain * 0.01);
        break;
    case kMute:
        mute = value >= 0.5;
        break;
    case kSolo:
        setSolo(value >= 0.5);
        break;
    case kUseSlotGain:
        useSlotGain = value >= 0.5;
        break;
    case kBypassMask:
        busBypassMask = static_cast<int32>(plain);
        break;
    case kVUPeakReset:
        std::fill(std::begin(peaks), std::end(peaks), 0.0f);
        std::fill(std::begin(peakHold), std::end(peakHold), 0);
        break;
    case kBusType:
        busType = static_cast<int32>(plain);
        if (zoneManager) zoneManager->setStructureChanged();
        break;
    default: // the fader position matters to the document only; meters are read with getParameter
        break;
    }
}

double BusProcessor::getParameter(uint32 id) {
    const bool level = id >= kVULevel0 && id < kVULevel0 + 8;
    const bool peak = id >= kVUPeakLevel0 && id < kVUPeakLevel0 + 8;
    if (!level && !peak) return QevModuleProcessor::getParameter(id);
    meterCountdown = static_cast<int32>(sampleRate());
    const int32 k = static_cast<int32>(id - (level ? kVULevel0 : kVUPeakLevel0));
    if (k >= kChannels) return 0.0;
    return level ? levels[k] : peaks[k];
}

void BusProcessor::findLastActiveInsert(int32 mask) {
    lastActiveInsert = -1;
    for (int32 i = inserts.getProcessingCount() - 1; i >= 0; --i) {
        QevModuleProcessor* effect = inserts.getProcessing(i);
        if (effect && effect->needsProcessing(mask)) {
            lastActiveInsert = i;
            break;
        }
    }
}

void BusProcessor::preProcess(EngineProcessData&) {}

Korvane::Qev::AudioBusBuffers* BusProcessor::destinationOf(EngineProcessData& data) {
    const int32 setIndex = data.coreIndex;
    if (BusProcessor* target = targetSlot.get()) return target->getInputSet(setIndex);
    if (outputBus) return outputBus;
    if (data.outputs && hostOutput < data.numOutputs) return &data.outputs[hostOutput];
    return nullptr;
}

Korvane::Qev::AudioBusBuffers* BusProcessor::gatherInput(int32 offset, int32 length) {
    if (inputSets.empty()) return nullptr;
    if (inputSets.size() == 1) return &inputSets[0]->bus;
    AudioBusBuffers* first = nullptr;
    for (auto& set : inputSets) {
        AudioBusBuffers& later = set->bus;
        if (allSilent(later)) continue;
        if (!first) {
            first = &later;
            continue;
        }
        for (int32 c = 0; c < kChannels; ++c) {
            if ((later.silenceFlags >> c) & 1u) continue;
            float* to = first->channelBuffers32[c] + offset;
            float* from = later.channelBuffers32[c] + offset;
            for (int32 i = 0; i < length; ++i)
                to[i] += from[i];
            std::memset(from, 0, sizeof(float) * static_cast<size_t>(length));
        }
        first->silenceFlags &= later.silenceFlags;
        later.silenceFlags = kAllSilent;
    }
    return first ? first : &inputSets[0]->bus;
}

int32 BusProcessor::process(EngineProcessData& data) {
    if (parent) parent->prepareChildren(data, 0);
    if (!isUnprocessed(data)) return 0;

    // Chunks of the bus's own sets never reach past their length.
    const int32 offset = std::clamp(data.chunkOffset, 0, kBufferLength);
    const int32 length = std::clamp(data.numSamples, 0, kBufferLength - offset);
    AudioBusBuffers* destination = destinationOf(data);
    AudioBusBuffers* gathered = gatherInput(offset, length);

    // The bus works in place on the gathered set with its own parameter queues.
    const int32 savedNumInputs = data.numInputs;
    const int32 savedNumOutputs = data.numOutputs;
    AudioBusBuffers* savedInputs = data.inputs;
    AudioBusBuffers* savedOutputs = data.outputs;
    BusProcessor* savedBus = data.currentBus;
    Korvane::Qev::IParameterChanges* savedIn = data.inputParameterChanges;
    Korvane::Qev::IParameterChanges* savedOut = data.outputParameterChanges;
    auto restore = [&] {
        data.numInputs = savedNumInputs;
        data.numOutputs = savedNumOutputs;
        data.inputs = savedInputs;
        data.outputs = savedOutputs;
        data.currentBus = savedBus;
        data.inputParameterChanges = savedIn;
        data.outputParameterChanges = savedOut;
    };
    data.numInputs = gathered ? 1 : 0;
    data.numOutputs = gathered ? 1 : 0;
    data.inputs = gathered;
    data.outputs = gathered;
    data.currentBus = this;
    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    applyParameterChanges(data);

    const int32 bits = getBypassBits();
    const int32 mask = (data.instance ? data.instance->getBypassMask() : 0) | data.bypassMask;
    bool maskChanged = false;
    if (mask != maskSeen) {
        maskChanged = (bits & maskSeen) != (bits & mask);
        maskSeen = mask;
        insertListChanged = true;
    }
    if (insertListChanged) {
        findLastActiveInsert(mask);
        insertListChanged = false;
    }
    silenceAfterInserts = gathered ? gathered->silenceFlags : kAllSilent;
    const bool bypassed = (bits & mask) != 0;

    if (!maskChanged && bypassed) {
        metersFall(length);
    } else {
        for (int32 i = 0; i <= lastActiveInsert && i < inserts.getProcessingCount() && gathered; ++i) {
            QevModuleProcessor* effect = inserts.getProcessing(i);
            if (!effect) break;
            data.inputParameterChanges = &effect->inputChanges();
            data.outputParameterChanges = &effect->outputChanges();
            const int32 result = effect->process(data);
            if (result != 0) {
                restore();
                return result;
            }
            silenceAfterInserts &= gathered->silenceFlags;
        }

        float gain = 1.0f;
        float slotPan = 0.0f;
        if (useSlotGain && data.currentSlot) {
            gain = data.currentSlot->getEffectiveGain(data);
            slotPan = data.currentSlot->getPan();
        }
        if (mute) gain = 0.0f;
        BusProcessor* target = targetSlot.get();
        if (instanceLevel && (!target || !target->isInstanceLevel()) && data.instance) {
            gain *= data.instance->getVolumeGain();
            if (data.instanceSoloActive && !solo) gain = 0.0f;
        }
        const float rate = sampleRate();
        float rampStep = 9.0f / rate;
        if (maskChanged) {
            if (bypassed) gain = 0.0f;
            rampStep = static_cast<float>(length) / rate;
        }
        mix(gathered, destination, offset, length, slotPan, gain, rampStep);
    }
    markProcessed(data);
    restore();
    return 0;
}

void BusProcessor::panFactors(float p, float& left, float& right) {
    // Computed in double so that the centre gives exactly 1 in float.
    const double u = (p + 1.0) * (p + 1.0);
    const double w = (p - 1.0) * (p - 1.0);
    left = static_cast<float>(std::max(0.0, kSqrt2 * (1.0 + kPanC * u + kPanK * u * u)));
    right = static_cast<float>(std::max(0.0, kSqrt2 * (1.0 + kPanC * w + kPanK * w * w)));
}

void BusProcessor::mix(AudioBusBuffers* input, AudioBusBuffers* output, int32 offset, int32 length, float slotPan,
                       float gain, float rampStep) {
    const float rate = sampleRate();
    const float targetPan = outputArrangement == kStereo ? std::clamp(pan + slotPan, -1.0f, 1.0f) : 0.0f;
    if (length != decayBlockLength) {
        decayFactor = std::pow(0.01f, static_cast<float>(length) / rate);
        decayBlockLength = length;
    }
    const float targetGain = gain * volumeGain;
    if (!output || !input || allSilent(*input) || !output->channelBuffers32) {
        currentGain = targetGain;
        currentPan = targetPan;
        metersFall(length);
        return;
    }

    const float panStep = 9.0f / rate;
    const bool steady = targetGain == currentGain && targetPan == currentPan;
    const bool metering = meterCountdown > 0;
    const int32 channels = std::min(std::min(input->numChannels, output->numChannels), kChannels);
    float reachedGain = targetGain;
    float reachedPan = targetPan;
    float maxima[kChannels] = {};
    uint64 mixed = 0;
    for (int32 c = 0; c < channels; ++c) {
        if ((input->silenceFlags >> c) & 1u) continue;
        const float* from = input->channelBuffers32[c] + offset;
        float* to = output->channelBuffers32[c] + offset;
        if (!from || !to) continue;
        mixed |= uint64{1} << c;
        float peak = 0.0f;
        if (steady) {
            float l = 1.0f, r = 1.0f;
            panFactors(currentPan, l, r);
            const float factor = currentGain * (c == 0 ? l : c == 1 ? r : 1.0f);
            for (int32 i = 0; i < length; ++i)
                to[i] += from[i] * factor;
            if (metering)
                for (int32 i = 0; i < length; ++i)
                    peak = std::max(peak, std::fabs(from[i] * factor));
        } else {
            float g = currentGain;
            float p = currentPan;
            for (int32 i = 0; i < length; ++i) {
                float l = 1.0f, r = 1.0f;
                if (c < 2) panFactors(p, l, r);
                const float v = from[i] * g * (c == 0 ? l : c == 1 ? r : 1.0f);
                to[i] += v;
                peak = std::max(peak, std::fabs(v));
                g = approach(g, targetGain, rampStep);
                p = approach(p, targetPan, panStep);
            }
            reachedGain = g;
            reachedPan = p;
        }
        maxima[c] = peak;
    }
    if (!steady && mixed == 0) {
        reachedGain = targetGain;
        reachedPan = targetPan;
    }
    currentGain = reachedGain;
    currentPan = reachedPan;
    output->silenceFlags &= input->silenceFlags | ~((uint64{1} << channels) - 1);

    activeMeters |= mixed;
    if (meterCountdown > 0) {
        const int32 hold = static_cast<int32>(5.0f * rate);
        for (int32 c = 0; c < kChannels; ++c) {
            const float m = (mixed >> c) & 1u ? maxima[c] : 0.0f;
            if (m > peaks[c]) {
                peaks[c] = m;
                peakHold[c] = hold;
            }
            levels[c] = std::max(m, levels[c] * decayFactor);
        }
    }
}

void BusProcessor::metersFall(int32 length) {
    if (activeMeters == 0) {
        if (meterCountdown > 0) meterCountdown -= length;
        return;
    }
    uint64 still = 0;
    for (int32 c = 0; c < kChannels; ++c) {
        levels[c] *= decayFactor;
        if (levels[c] < 1e-5f) levels[c] = 0.0f;
        if (peaks[c] > 0.0f) {
            peakHold[c] -= length;
            if (peakHold[c] < 1) {
                peaks[c] *= decayFactor;
                if (peaks[c] < 1e-5f) peaks[c] = 0.0f;
            }
        }
        if (levels[c] > 0.0f || peaks[c] > 0.0f) still |= uint64{1} << c;
    }
    activeMeters = still;
}

void BusProcessor::postProcess(EngineProcessData& data) {
    const int32 length = std::clamp(data.numSamples, 0, kBufferLength);
    for (auto& set : inputSets) {
        AudioBusBuffers& bus = set->bus;
        if (allSilent(bus)) continue;
        for (int32 c = 0; c < kChannels; ++c)
            if (!((bus.silenceFlags >> c) & 1u))
                std::memset(bus.channelBuffers32[c], 0, sizeof(float) * static_cast<size_t>(length));
        bus.silenceFlags = kAllSilent;
    }
    QevModuleProcessor::postProcess(data);
}

BusProcessor* BusProcessor::findAuxBus(BusProcessor* const* buses, int32 count, int32 n) {
    for (int32 i = 0; i < count && buses; ++i) {
        BusProcessor* bus = buses[i];
        if (bus && bus->isAux() && n-- == 0) return bus;
    }
    return nullptr;
}

} // namespace Ombrix
