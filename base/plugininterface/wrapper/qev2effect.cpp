#include "base/plugininterface/wrapper/qev2effect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Korvane::Qev2 {

void copyHostText(char8* buffer, const char8* text, int32 maxLength) {
    if (!buffer || maxLength < 0) return;
    int32 i = 0;
    if (text) {
        for (; i < maxLength && text[i]; ++i)
            buffer[i] = text[i];
    }
    for (; i <= maxLength; ++i)
        buffer[i] = 0;
}

// ---- AudioEffect ----

AudioEffect::AudioEffect(HostCallback callback, int32 programCount, int32 parameterCount)
    : callback(callback), programs(programCount), parameters(parameterCount) {
    std::memset(&record, 0, sizeof(record));
    record.signature = kEffectSignature;
    record.dispatchFn = &AudioEffect::dispatchEntry;
    record.legacyProcessFn = &AudioEffect::legacyProcessEntry;
    record.writeParameterFn = &AudioEffect::writeParameterEntry;
    record.readParameterFn = &AudioEffect::readParameterEntry;
    record.programCount = programCount;
    record.parameterCount = parameterCount;
    record.inputCount = 1;
    record.outputCount = 2;
    record.capabilityFlags = flagFloatProcessing;
    record.auxFloat = 1.f;
    record.ownerObject = this;
    record.pluginId = kNoPluginId;
    record.auxInt3 = 1;
    record.processFloatFn = &AudioEffect::processFloatEntry;
    record.processDoubleFn = &AudioEffect::processDoubleEntry;
}

AudioEffect::~AudioEffect() {
    delete editorObject;
}

void AudioEffect::attachEditor(AEffEditor* editor) {
    if (editor != editorObject) delete editorObject;
    editorObject = editor;
    switchFlag(flagHasEditor, editor != nullptr);
}

IntPtr AudioEffect::callHost(int32 opcode, int32 index, IntPtr value, void* data, float opt) {
    return callback ? callback(&record, opcode, index, value, data, opt) : 0;
}

IntPtr AudioEffect::handleOpcode(int32 opcode, int32 index, IntPtr value, void* data, float opt) {
    char8* text = static_cast<char8*>(data);
    switch (opcode) {
    case opOpen:
        onOpen();
        return 0;
    case opClose:
        onClose();
        return 0;
    case opSelectProgram:
        if (value >= 0 && value < programs) selectProgram(static_cast<int32>(value));
        return 0;
    case opCurrentProgram:
        return currentProgram();
    case op4:
        handleOp4(text);
        return 0;
    case opProgramName:
        currentProgramName(text);
        return 0;
    case opParamUnit:
        parameterUnit(index, text);
        return 0;
    case opParamValueText:
        parameterValueText(index, text);
        return 0;
    case opParamTitle:
        parameterTitle(index, text);
        return 0;
    case opSampleRate:
        changeSampleRate(opt);
        return 0;
    case opMaxBlockSize:
        changeMaxBlockSize(static_cast<int32>(value));
        return 0;
    case opPower:
        if (value == 0)
            onSuspend();
        else
            onResume();
        return 0;
    case opEditorRect:
        return editorObject && editorObject->rect(static_cast<EditorRect**>(data)) ? 1 : 0;
    case opEditorOpen:
        return editorObject && editorObject->open(data) ? 1 : 0;
    case opEditorClose:
        if (editorObject) editorObject->close();
        return 0;
    case opEditorPoll:
        if (editorObject) editorObject->poll();
        return 0;
    case op22:
        return kOp22Answer;
    case opSaveChunk:
        return saveStateChunk(static_cast<void**>(data), index != 0);
    case opLoadChunk:
        return loadStateChunk(data, static_cast<int32>(value), index != 0);
    default:
        return 0;
    }
}

IntPtr AudioEffect::writeParameterAutomated(int32 index, float value) {
    writeParameter(index, value);
    return callHost(hostParamAutomated, index, 0, nullptr, value);
}

void AudioEffect::currentProgramName(char8* text) {
    if (text) *text = 0;
}

void AudioEffect::parameterUnit(int32, char8* text) {
    if (text) *text = 0;
}

void AudioEffect::parameterValueText(int32, char8* text) {
    if (text) *text = 0;
}

void AudioEffect::parameterTitle(int32, char8* text) {
    if (text) *text = 0;
}

bool AudioEffect::hostOp1() {
    return !callback || callHost(Qev2::hostOp1) == 0;
}

IntPtr AudioEffect::hostOp2() {
    return callHost(2);
}

IntPtr AudioEffect::hostOp3() {
    return callHost(3);
}

bool AudioEffect::hostOp4Input(int32 index) {
    return !callback || callHost(4, index, 0) == 0;
}

bool AudioEffect::hostOp4Output(int32 index) {
    return !callback || callHost(4, index, 1) == 0;
}

void AudioEffect::formatDecibels(float value, char8* text, int32 maxLength) {
    if (value <= 0.f) {
        copyHostText(text, "-oo", maxLength);
        return;
    }
    formatFloat(static_cast<float>(20. * std::log10(value)), text, maxLength);
}

void AudioEffect::formatHertz(float samples, char8* text, int32 maxLength) {
    formatFloat(samples == 0.f ? 0.f : sampleRateValue / samples, text, maxLength);
}

void AudioEffect::formatMilliseconds(float samples, char8* text, int32 maxLength) {
    formatFloat(static_cast<float>(double(samples) * 1000. / double(sampleRateValue)), text, maxLength);
}

void AudioEffect::formatFloat(float value, char8* text, int32 maxLength) {
    if (!(value <= 99999999.f) || value < -9999999.f) { // NaN counts as huge
        copyHostText(text, "Huge!", maxLength);
        return;
    }
    char8 out[24] = {};
    int32 used = 0;
    const double magnitude = std::fabs(double(value));
    if (value < 0.f) out[used++] = '-';
    const double whole = std::floor(magnitude);
    char8 digits[12] = {};
    int32 count = 0;
    auto integer = static_cast<int64>(whole);
    do {
        digits[count++] = static_cast<char8>('0' + integer % 10);
        integer /= 10;
    } while (integer > 0 && count < 11);
    // All integer digits are kept, even when they leave no room for the point.
    while (count > 0)
        out[used++] = digits[--count];
    out[used++] = '.';
    const int32 remaining = 8 - used;
    if (remaining > 0) {
        auto fraction = static_cast<int64>((magnitude - whole) * std::pow(10., remaining));
        for (int32 i = remaining - 1; i >= 0; --i) {
            out[used + i] = static_cast<char8>('0' + fraction % 10);
            fraction /= 10;
        }
        used += remaining;
    }
    out[used] = 0;
    copyHostText(text, out, maxLength);
}

void AudioEffect::formatInteger(int32 value, char8* text, int32 maxLength) {
    if (value >= 100000000) {
        copyHostText(text, "Huge!", maxLength);
        return;
    }
    char8 out[16] = {};
    char8 digits[12] = {};
    int32 used = 0;
    int32 count = 0;
    int64 magnitude = value;
    if (magnitude < 0) {
        out[used++] = '-';
        magnitude = -magnitude;
    }
    do {
        digits[count++] = static_cast<char8>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    while (count > 0)
        out[used++] = digits[--count];
    copyHostText(text, out, maxLength);
}

IntPtr AudioEffect::dispatchEntry(EffectRecord* e, int32 opcode, int32 index, IntPtr value, void* data, float opt) {
    AudioEffect* effect = fromRecord(e);
    if (!effect) return 0;
    const IntPtr result = effect->handleOpcode(opcode, index, value, data, opt);
    if (opcode == opClose) {
        delete effect;
        return 1;
    }
    return result;
}

void AudioEffect::legacyProcessEntry(EffectRecord* e, float** inputs, float** outputs, int32 frames) {
    if (AudioEffect* effect = fromRecord(e)) effect->legacyProcess(inputs, outputs, frames);
}

void AudioEffect::processFloatEntry(EffectRecord* e, float** inputs, float** outputs, int32 frames) {
    if (AudioEffect* effect = fromRecord(e)) effect->processFloat(inputs, outputs, frames);
}

void AudioEffect::processDoubleEntry(EffectRecord* e, double** inputs, double** outputs, int32 frames) {
    if (AudioEffect* effect = fromRecord(e)) effect->processDouble(inputs, outputs, frames);
}

void AudioEffect::writeParameterEntry(EffectRecord* e, int32 index, float value) {
    if (AudioEffect* effect = fromRecord(e)) effect->writeParameter(index, value);
}

float AudioEffect::readParameterEntry(EffectRecord* e, int32 index) {
    AudioEffect* effect = fromRecord(e);
    return effect ? effect->readParameter(index) : 0.f;
}

// ---- AudioEffectX ----

IntPtr AudioEffectX::handleOpcode(int32 opcode, int32 index, IntPtr value, void* data, float opt) {
    if (opcode < opEvents) return AudioEffect::handleOpcode(opcode, index, value, data, opt);
    char8* text = static_cast<char8*>(data);
    KeyRecord key{index, static_cast<uint8>(value), static_cast<uint8>(static_cast<int32>(opt))};
    switch (opcode) {
    case opEvents:
        return receiveEvents(static_cast<EventBlock*>(data));
    case opParamAutomatable:
        return isParameterAutomatable(index) ? 1 : 0;
    case opParamFromText:
        return parameterFromText(index, text) ? 1 : 0;
    case opProgramNameAt:
        return programNameAt(static_cast<int32>(value), index, text) ? 1 : 0;
    case opInputPin:
        return inputPinInfo(index, static_cast<PinInfoRecord*>(data)) ? 1 : 0;
    case opOutputPin:
        return outputPinInfo(index, static_cast<PinInfoRecord*>(data)) ? 1 : 0;
    case opKind:
        return kind();
    case op38:
        return handleOp38(data, value, index != 0) & 0xFF;
    case op39:
        return handleOp39(data, value) & 0xFF;
    case op40:
        return handleOp40(data, value) & 0xFF;
    case op41:
        return handleOp41(data) ? 1 : 0;
    case opSetSpeakers:
        return changeSpeakerLayouts(reinterpret_cast<SpeakerLayoutRecord*>(value),
                                    static_cast<SpeakerLayoutRecord*>(data))
                   ? 1
                   : 0;
    case opBypass:
        return switchBypass(value != 0) ? 1 : 0;
    case opEffectTitle:
        return effectTitle(text) ? 1 : 0;
    case opMakerName:
        return makerName(text) ? 1 : 0;
    case op48:
        return handleOp48(text) ? 1 : 0;
    case op49:
        return handleOp49();
    case opMakerExtension:
        return makerExtension(index, value, data, opt);
    case opCapability:
        return capability(text);
    case opTailLength:
        return tailLength();
    case opParamTraits:
        return parameterTraits(index, static_cast<ParamTraitsRecord*>(data)) ? 1 : 0;
    case op58:
        return handleOp58();
    case opEditorKeyDown:
        return editorObject && editorObject->keyDown(key) ? 1 : 0;
    case opEditorKeyUp:
        return editorObject && editorObject->keyUp(key) ? 1 : 0;
    case opEditorKnobMode:
        return editorObject && editorObject->knobMode(static_cast<int32>(value)) ? 1 : 0;
    case opMidiPatchName:
        return midiPatchName(index, static_cast<MidiPatchRecord*>(data));
    case opMidiCurrentPatch:
        return midiCurrentPatch(index, static_cast<MidiPatchRecord*>(data));
    case opMidiPatchGroup:
        return midiPatchGroup(index, static_cast<MidiPatchGroupRecord*>(data));
    case op65:
        return handleOp65(index) ? 1 : 0;
    case opMidiNoteName:
        return midiNoteName(index, static_cast<MidiNoteNameRecord*>(data)) ? 1 : 0;
    case op67:
        return handleOp67() ? 1 : 0;
    case op68:
        return handleOp68() ? 1 : 0;
    case opGetSpeakers:
        return speakerLayouts(reinterpret_cast<SpeakerLayoutRecord**>(value), static_cast<SpeakerLayoutRecord**>(data))
                   ? 1
                   : 0;
    case op70:
        return handleOp70(data);
    case opProcessingOn:
        return processingStarted();
    case opProcessingOff:
        return processingStopped();
    case op73:
        return handleOp73(value);
    case op74:
        return handleOp74(value, opt) ? 1 : 0;
    case op75:
        return handleOp75(data);
    case op76:
        return handleOp76(data);
    case opPrecision:
        return changePrecision(static_cast<int32>(value)) ? 1 : 0;
    case opMidiInChannels:
        return midiInputChannelCount();
    case opMidiOutChannels:
        return midiOutputChannelCount();
    default:
        return 0;
    }
}

IntPtr AudioEffectX::onResume() {
    if (!(record.capabilityFlags & flagInstrument)) {
        const int32 answer = capability("receiveQevMidiEvent");
        if (answer != 1) return answer;
    }
    return requestEvents(1);
}

bool AudioEffectX::notifyEditBegin(int32 index) {
    return callHost(hostEditBegin, index) != 0;
}

bool AudioEffectX::notifyEditEnd(int32 index) {
    return callHost(hostEditEnd, index) != 0;
}

bool AudioEffectX::notifyIoChanged() {
    return callHost(hostIoChanged) != 0;
}

float AudioEffectX::refreshSampleRate() {
    const IntPtr answer = callHost(16);
    if (answer > 0) sampleRateValue = static_cast<float>(answer);
    return sampleRateValue;
}

int32 AudioEffectX::refreshMaxBlockSize() {
    const IntPtr answer = callHost(17);
    if (answer > 0) blockSizeValue = static_cast<int32>(answer);
    return blockSizeValue;
}

IntPtr AudioEffectX::hostOp18() {
    return callHost(18);
}
IntPtr AudioEffectX::hostOp19() {
    return callHost(19);
}

bool AudioEffectX::speakerLayouts(SpeakerLayoutRecord** input, SpeakerLayoutRecord** output) {
    if (input) *input = nullptr;
    if (output) *output = nullptr;
    return false;
}

HostTimeRecord* AudioEffectX::hostTimeInfo(int32 filter) {
    return reinterpret_cast<HostTimeRecord*>(
        callHost(Qev2::hostTimeInfo, 0, static_cast<IntPtr>(static_cast<uint32>(filter))));
}

IntPtr AudioEffectX::hostOp23() {
    return callHost(23);
}
IntPtr AudioEffectX::hostOp24() {
    return callHost(24);
}
bool AudioEffectX::hostOp32(char8* text) {
    return callHost(32, 0, 0, text) != 0;
}
bool AudioEffectX::hostProductName(char8* text) {
    return callHost(Qev2::hostProductName, 0, 0, text) != 0;
}
IntPtr AudioEffectX::hostOp34() {
    return callHost(34);
}
IntPtr AudioEffectX::hostOp35(int32 index, IntPtr value, void* data, float opt) {
    return callHost(35, index, value, data, opt);
}
bool AudioEffectX::hostOp37(char8* text) {
    return callHost(37, 0, 0, text) != 0;
}
IntPtr AudioEffectX::hostOp38() {
    return callHost(38);
}
IntPtr AudioEffectX::hostOp41() {
    return callHost(41);
}
bool AudioEffectX::hostOp42() {
    return callHost(Qev2::hostOp42) != 0;
}
bool AudioEffectX::resizeWindow(int32 width, int32 height) {
    return callHost(hostResizeWindow, width, height) != 0;
}
bool AudioEffectX::hostOp45(void* data) {
    return data && callHost(45, 0, 0, data) != 0;
}
bool AudioEffectX::hostOp46(void* data) {
    return data && callHost(46, 0, 0, data) != 0;
}
bool AudioEffectX::hostOp48(void* data) {
    return data && callHost(48, 0, 0, data) != 0;
}

bool AudioEffectX::allocateSpeakerLayout(SpeakerLayoutRecord** layout, int32 count) {
    if (!layout) return false;
    if (*layout) freeSpeakerLayout(layout);
    auto* made = static_cast<SpeakerLayoutRecord*>(std::calloc(1, speakerLayoutBytes(count)));
    if (!made) return false;
    made->channelCount = count;
    *layout = made;
    return true;
}

bool AudioEffectX::freeSpeakerLayout(SpeakerLayoutRecord** layout) {
    if (layout) {
        std::free(*layout);
        *layout = nullptr;
    }
    return true;
}

bool AudioEffectX::copySpeaker(SpeakerRecord* to, const SpeakerRecord* from) {
    if (!to || !from) return false;
    std::memcpy(to->name, from->name, 63);
    to->name[63] = 0;
    to->type = from->type;
    to->azimuth = from->azimuth;
    to->elevation = from->elevation;
    to->radius = from->radius;
    to->reserved = from->reserved;
    std::memcpy(to->spare, from->spare, sizeof(to->spare));
    return true;
}

bool AudioEffectX::copySpeakerLayout(SpeakerLayoutRecord** to, const SpeakerLayoutRecord* from) {
    if (!from || !to) return false;
    if (!allocateSpeakerLayout(to, from->channelCount)) return false;
    (*to)->layoutType = from->layoutType;
    bool all = true;
    for (int32 i = 0; i < from->channelCount; ++i)
        all = copySpeaker(&(*to)->speakers[i], &from->speakers[i]) && all;
    return all;
}

bool AudioEffectX::hostOp26(int32 third, IntPtr value, void* data) {
    return callHost(26, third & 0xFF, value, data) != 0;
}
bool AudioEffectX::hostOp27(IntPtr value, void* data) {
    return callHost(27, 0, value, data) != 0;
}
bool AudioEffectX::hostOp25(int32 index, IntPtr value, void* data) {
    return callHost(25, index, value, data) != 0;
}
bool AudioEffectX::hostOp28() {
    return callHost(28) != 0;
}
bool AudioEffectX::hostOp29() {
    return callHost(29) != 0;
}
IntPtr AudioEffectX::requestEvents(IntPtr value) {
    return callHost(hostRequestEvents, 0, value);
}
IntPtr AudioEffectX::hostOp10(IntPtr value) {
    return callHost(10, 0, value);
}
IntPtr AudioEffectX::hostOp11() {
    return callHost(11);
}
IntPtr AudioEffectX::hostOp12() {
    return callHost(12);
}
bool AudioEffectX::hostOp14() {
    return callHost(14) != 0;
}
IntPtr AudioEffectX::hostOp20() {
    return callHost(20);
}
IntPtr AudioEffectX::hostOp21() {
    return callHost(21);
}
IntPtr AudioEffectX::hostOp22() {
    return callHost(22);
}
IntPtr AudioEffectX::hostOp30(float value) {
    return callHost(30, 0, 0, nullptr, value);
}
IntPtr AudioEffectX::hostOp49() {
    return callHost(49);
}
IntPtr AudioEffectX::hostOp31() {
    return callHost(31);
}
IntPtr AudioEffectX::hostOp39(void* data) {
    return callHost(39, 0, 0, data);
}
bool AudioEffectX::hostOp40(void* data) {
    return callHost(40, 0, 0, data) != 0;
}

bool AudioEffectX::sendEventsToHost(EventBlock* events) {
    return callHost(hostEventsOut, 0, 0, events) == 1;
}

} // namespace Korvane::Qev2
