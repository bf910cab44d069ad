// The older plug-in interface: the fixed entry record a host of that interface drives by opcode, the
// records exchanged through it, and the base classes AudioEffect, AudioEffectX and AEffEditor on which a
// plug-in of that interface is written. Every record is a binary contract of a 64-bit process.
#pragma once

#include "base/core/object/ftypes.h"

#include <cstddef>
#include <cstdint>

namespace Korvane::Qev2 {

using IntPtr = std::intptr_t;

struct EffectRecord;

// The host's callback: (record, opcode, index, value, data, opt), answering a pointer-sized integer.
using HostCallback = IntPtr (*)(EffectRecord* effect, int32 opcode, int32 index, IntPtr value, void* data, float opt);
using DispatchFunction = HostCallback;
using ProcessFunction = void (*)(EffectRecord* effect, float** inputs, float** outputs, int32 frames);
using ProcessDoubleFunction = void (*)(EffectRecord* effect, double** inputs, double** outputs, int32 frames);
using WriteParameterFunction = void (*)(EffectRecord* effect, int32 index, float value);
using ReadParameterFunction = float (*)(EffectRecord* effect, int32 index);

// A four-character code as the 32-bit value the interface stores.
constexpr int32 fourCharCode(char a, char b, char c, char d) {
    return static_cast<int32>((uint32(uint8(a)) << 24) | (uint32(uint8(b)) << 16) | (uint32(uint8(c)) << 8) |
                              uint32(uint8(d)));
}

inline constexpr int32 kEffectSignature = fourCharCode('Q', 'e', 'v', 'P'); // 0x51657650
inline constexpr int32 kNoPluginId = fourCharCode('N', 'o', 'E', 'f');      // 0x4E6F4566
inline constexpr int32 kOp22Answer = fourCharCode('N', 'v', 'E', 'f');      // 0x4E764566

// Bits of EffectRecord::capabilityFlags.
enum EffectFlags : int32 {
    flagHasEditor = 0x1,
    flagBit1 = 0x2,
    flagBit2 = 0x4,
    flagBit3 = 0x8,
    flagFloatProcessing = 0x10,
    flagStateChunks = 0x20,
    flagInstrument = 0x100,
    flagNoTail = 0x200,
    flagBit10 = 0x400,
    flagBit11 = 0x800,
    flagDoublePrecision = 0x1000,
};

// The record the host keeps the address of (192 bytes, zero-filled before the fields are set).
struct EffectRecord {
    int32 signature;
    int32 padding0;
    DispatchFunction dispatchFn;
    ProcessFunction legacyProcessFn;
    WriteParameterFunction writeParameterFn;
    ReadParameterFunction readParameterFn;
    int32 programCount;
    int32 parameterCount;
    int32 inputCount;
    int32 outputCount;
    int32 capabilityFlags;
    int32 padding1;
    IntPtr reservedA;
    IntPtr reservedB;
    int32 latencySamples;
    int32 auxInt1;
    int32 auxInt2;
    float auxFloat;
    void* ownerObject;
    void* auxPointer;
    int32 pluginId;
    int32 auxInt3;
    ProcessFunction processFloatFn;
    ProcessDoubleFunction processDoubleFn;
    char8 spare[56];
};
static_assert(sizeof(EffectRecord) == 192);
static_assert(offsetof(EffectRecord, dispatchFn) == 8 && offsetof(EffectRecord, legacyProcessFn) == 16 &&
              offsetof(EffectRecord, writeParameterFn) == 24 && offsetof(EffectRecord, readParameterFn) == 32);
static_assert(offsetof(EffectRecord, programCount) == 40 && offsetof(EffectRecord, parameterCount) == 44 &&
              offsetof(EffectRecord, inputCount) == 48 && offsetof(EffectRecord, outputCount) == 52 &&
              offsetof(EffectRecord, capabilityFlags) == 56);
static_assert(offsetof(EffectRecord, reservedA) == 64 && offsetof(EffectRecord, reservedB) == 72 &&
              offsetof(EffectRecord, latencySamples) == 80 && offsetof(EffectRecord, auxInt1) == 84 &&
              offsetof(EffectRecord, auxInt2) == 88 && offsetof(EffectRecord, auxFloat) == 92);
static_assert(offsetof(EffectRecord, ownerObject) == 96 && offsetof(EffectRecord, auxPointer) == 104 &&
              offsetof(EffectRecord, pluginId) == 112 && offsetof(EffectRecord, auxInt3) == 116 &&
              offsetof(EffectRecord, processFloatFn) == 120 && offsetof(EffectRecord, processDoubleFn) == 128 &&
              offsetof(EffectRecord, spare) == 136);

// Editor size as the host reads it.
struct EditorRect {
    int16 top;
    int16 left;
    int16 bottom;
    int16 right;
};
static_assert(sizeof(EditorRect) == 8);

// A key of the editor key opcodes.
struct KeyRecord {
    int32 character;
    uint8 keyCode;
    uint8 modifiers;
};
static_assert(offsetof(KeyRecord, keyCode) == 4 && offsetof(KeyRecord, modifiers) == 5);

struct SpeakerRecord {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char8 name[64];
    int32 type;
    char8 spare[28];
};
static_assert(sizeof(SpeakerRecord) == 112 && offsetof(SpeakerRecord, name) == 16 &&
              offsetof(SpeakerRecord, type) == 80 && offsetof(SpeakerRecord, spare) == 84);

// Allocated with the C heap for 8 + 112 bytes per channel; speakers[] holds channelCount records.
struct SpeakerLayoutRecord {
    int32 layoutType;
    int32 channelCount;
    SpeakerRecord speakers[1];
};
static_assert(offsetof(SpeakerLayoutRecord, speakers) == 8);

// Bytes of a layout record for the number of channels.
constexpr size_t speakerLayoutBytes(int32 channels) {
    return 8 + 112 * size_t(channels > 0 ? channels : 0);
}

struct PinInfoRecord {
    enum Flags : int32 { kPinIsActive = 0x1, kPinIsStereo = 0x2, kPinUseLayout = 0x4 };
    char8 label[64];
    int32 flags;
    int32 layoutType;
    char8 shortLabel[8];
    char8 spare[48];
};
static_assert(offsetof(PinInfoRecord, flags) == 64 && offsetof(PinInfoRecord, layoutType) == 68);

struct ParamTraitsRecord {
    enum Flags : int32 { kIsSwitch = 0x1, kUsesIntRange = 0x2, kIsContinuous = 0x40 };
    float floatFields[3];
    char8 label[64];
    int32 flags;
    int32 minInteger;
    int32 maxInteger;
    int32 intFields[2];
    char8 shortLabel[8];
    char8 spare[48];
};
static_assert(offsetof(ParamTraitsRecord, label) == 12 && offsetof(ParamTraitsRecord, flags) == 76 &&
              offsetof(ParamTraitsRecord, minInteger) == 80 && offsetof(ParamTraitsRecord, maxInteger) == 84 &&
              offsetof(ParamTraitsRecord, shortLabel) == 96);

struct MidiPatchRecord {
    int32 programIndex;
    char8 name[64];
    int8 midiProgram;
    int8 bankMsb;
    int8 bankLsb;
    int8 reserved;
    int32 parentCategoryIndex;
    int32 flags;
};
static_assert(offsetof(MidiPatchRecord, name) == 4 && offsetof(MidiPatchRecord, midiProgram) == 68 &&
              offsetof(MidiPatchRecord, bankMsb) == 69 && offsetof(MidiPatchRecord, bankLsb) == 70 &&
              offsetof(MidiPatchRecord, parentCategoryIndex) == 72 && offsetof(MidiPatchRecord, flags) == 76);

struct MidiPatchGroupRecord {
    int32 categoryIndex;
    char8 name[64];
    int32 parentCategoryIndex;
    int32 flags;
};
static_assert(sizeof(MidiPatchGroupRecord) == 76 && offsetof(MidiPatchGroupRecord, parentCategoryIndex) == 68);

struct MidiNoteNameRecord {
    int32 programIndex;
    int32 keyNumber;
    char8 keyName[64];
};
static_assert(offsetof(MidiNoteNameRecord, keyName) == 8);

// Any event of an EventBlock begins with its type and size.
struct OlderEventHeader {
    int32 type;
    int32 size;
    int32 sampleOffset;
    int32 flags;
};

struct EventBlock {
    int32 eventCount;
    int32 padding;
    IntPtr reserved;
    OlderEventHeader* events[2]; // eventCount pointers; the host allocates as many as it sends
};
static_assert(offsetof(EventBlock, events) == 16);

struct MidiEventRecord {
    static constexpr int32 kType = 1;
    int32 type;
    int32 size;
    int32 sampleOffset;
    int32 flags;
    int32 noteLength;
    int32 unused;
    char8 midiData[4];
    int8 detune;
    uint8 noteOffVelocity;
    int8 reserved[2];
};
static_assert(sizeof(MidiEventRecord) == 32 && offsetof(MidiEventRecord, midiData) == 24 &&
              offsetof(MidiEventRecord, detune) == 28 && offsetof(MidiEventRecord, noteOffVelocity) == 29);

struct SysexEventRecord {
    static constexpr int32 kType = 6;
    int32 type;
    int32 size;
    int32 sampleOffset;
    int32 flags;
    int32 byteCount;
    int32 padding;
    IntPtr reservedA;
    char8* bytes;
    IntPtr reservedB;
};
static_assert(sizeof(SysexEventRecord) == 48 && offsetof(SysexEventRecord, byteCount) == 16 &&
              offsetof(SysexEventRecord, reservedA) == 24 && offsetof(SysexEventRecord, bytes) == 32);

// Time information the host answers host opcode 7 with; only read.
struct HostTimeRecord {
    enum Flags : int32 {
        kSystemTimeValid = 0x100,
        kMusicPositionValid = 0x200,
        kTempoValid = 0x400,
        kBarStartValid = 0x800,
        kCycleValid = 0x1000,
        kSignatureValid = 0x2000,
        kTimeCodeValid = 0x4000,
        kClockValid = 0x8000,
    };
    double samplePosition;
    double sampleRate;
    double systemTime;
    double musicPosition;
    double tempo;
    double barStart;
    double cycleStart;
    double cycleEnd;
    int32 signatureNumerator;
    int32 signatureDenominator;
    int32 timeCodeOffset;
    int32 frameRateCode;
    int32 clockDistance;
    int32 flags;
};
static_assert(offsetof(HostTimeRecord, tempo) == 32 && offsetof(HostTimeRecord, signatureNumerator) == 64 &&
              offsetof(HostTimeRecord, timeCodeOffset) == 72 && offsetof(HostTimeRecord, frameRateCode) == 76 &&
              offsetof(HostTimeRecord, clockDistance) == 80 && offsetof(HostTimeRecord, flags) == 84);

// Opcodes of the dispatcher.
enum Opcode : int32 {
    opOpen = 0,
    opClose = 1,
    opSelectProgram = 2,
    opCurrentProgram = 3,
    op4 = 4,
    opProgramName = 5,
    opParamUnit = 6,
    opParamValueText = 7,
    opParamTitle = 8,
    opSampleRate = 10,
    opMaxBlockSize = 11,
    opPower = 12,
    opEditorRect = 13,
    opEditorOpen = 14,
    opEditorClose = 15,
    opEditorPoll = 19,
    op22 = 22,
    opSaveChunk = 23,
    opLoadChunk = 24,
    opEvents = 25,
    opParamAutomatable = 26,
    opParamFromText = 27,
    opProgramNameAt = 29,
    opInputPin = 33,
    opOutputPin = 34,
    opKind = 35,
    op38 = 38,
    op39 = 39,
    op40 = 40,
    op41 = 41,
    opSetSpeakers = 42,
    opBypass = 44,
    opEffectTitle = 45,
    opMakerName = 47,
    op48 = 48,
    op49 = 49,
    opMakerExtension = 50,
    opCapability = 51,
    opTailLength = 52,
    opParamTraits = 56,
    op58 = 58,
    opEditorKeyDown = 59,
    opEditorKeyUp = 60,
    opEditorKnobMode = 61,
    opMidiPatchName = 62,
    opMidiCurrentPatch = 63,
    opMidiPatchGroup = 64,
    op65 = 65,
    opMidiNoteName = 66,
    op67 = 67,
    op68 = 68,
    opGetSpeakers = 69,
    op70 = 70,
    opProcessingOn = 71,
    opProcessingOff = 72,
    op73 = 73,
    op74 = 74,
    op75 = 75,
    op76 = 76,
    opPrecision = 77,
    opMidiInChannels = 78,
    opMidiOutChannels = 79,
};

// Opcodes of the host's callback that this system sends.
enum HostOpcode : int32 {
    hostParamAutomated = 0,
    hostOp1 = 1,
    hostRequestEvents = 6,
    hostTimeInfo = 7,
    hostEventsOut = 8,
    hostIoChanged = 13,
    hostResizeWindow = 15,
    hostProductName = 33,
    hostOp42 = 42,
    hostEditBegin = 43,
    hostEditEnd = 44,
};

// Copies at most maxLength characters of text into a host buffer of maxLength + 1 bytes: the rest of the
// first maxLength positions is zero-filled and position maxLength receives the terminator.
void copyHostText(char8* buffer, const char8* text, int32 maxLength);

class AEffEditor;

// The plug-in object behind one EffectRecord: opcodes 0 to 24, the record's state and a few texts.
class AudioEffect {
public:
    AudioEffect(HostCallback callback, int32 programCount, int32 parameterCount);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    virtual IntPtr handleOpcode(int32 opcode, int32 index, IntPtr value, void* data, float opt);
    virtual void onOpen() {}
    virtual void onClose() {}
    virtual IntPtr onSuspend() { return 0; }
    virtual IntPtr onResume() { return 0; }
    virtual void changeSampleRate(float rate) { sampleRateValue = rate; }
    virtual void changeMaxBlockSize(int32 size) { blockSizeValue = size; }
    virtual void processFloat(float** inputs, float** outputs, int32 frames) = 0;
    virtual void processDouble(double** /*inputs*/, double** /*outputs*/, int32 /*frames*/) {}
    virtual void writeParameter(int32 /*index*/, float /*value*/) {}
    virtual float readParameter(int32 /*index*/) { return 0.f; }
    // writeParameter, then tells the host (host opcode 0); answers the host's result.
    virtual IntPtr writeParameterAutomated(int32 index, float value);
    virtual int32 currentProgram() { return programValue; }
    virtual void selectProgram(int32 program) { programValue = program; }
    virtual void handleOp4(char8* /*text*/) {}
    virtual void currentProgramName(char8* text);
    virtual void parameterUnit(int32 index, char8* text);
    virtual void parameterValueText(int32 index, char8* text);
    virtual void parameterTitle(int32 index, char8* text);
    // Hands out the state in *data; answers its size.
    virtual int32 saveStateChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual IntPtr loadStateChunk(void* /*data*/, int32 /*size*/, bool /*isPreset*/) { return 0; }
    virtual void assignPluginId(int32 id) { record.pluginId = id; }
    virtual void assignInputCount(int32 count) { record.inputCount = count; }
    virtual void assignOutputCount(int32 count) { record.outputCount = count; }
    virtual void allowFloatProcessing(bool state) { switchFlag(flagFloatProcessing, state); }
    virtual void allowDoublePrecision(bool state) { switchFlag(flagDoublePrecision, state); }
    virtual void useStateChunks(bool state) { switchFlag(flagStateChunks, state); }
    virtual void assignLatency(int32 samples) { record.latencySamples = samples; }
    virtual AEffEditor* editor() { return editorObject; }
    virtual EffectRecord* effectRecord() { return &record; }
    virtual float sampleRate() { return sampleRateValue; }
    virtual int32 maxBlockSize() { return blockSizeValue; }
    virtual bool hostOp1();
    virtual IntPtr hostOp2();
    virtual IntPtr hostOp3();
    virtual void formatDecibels(float value, char8* text, int32 maxLength);
    virtual void formatHertz(float samples, char8* text, int32 maxLength);
    virtual void formatMilliseconds(float samples, char8* text, int32 maxLength);
    virtual void formatFloat(float value, char8* text, int32 maxLength);
    virtual void formatInteger(int32 value, char8* text, int32 maxLength);
    virtual void legacyProcess(float** /*inputs*/, float** /*outputs*/, int32 /*frames*/) {}
    virtual float floatQuery() { return 0.f; }
    virtual void setFlagBit2(bool state) { switchFlag(flagBit2, state); }
    virtual void setFlagBit1(bool state) { switchFlag(flagBit1, state); }
    virtual void setFlagBit3(bool state) { switchFlag(flagBit3, state); }
    virtual void assignAuxInt1(int32 value) { record.auxInt1 = value; }
    virtual void assignAuxInt2(int32 value) { record.auxInt2 = value; }
    virtual bool hostOp4Input(int32 index);
    virtual bool hostOp4Output(int32 index);

    // Takes the editor over (the previous one is deleted) and sets or clears flagHasEditor.
    void attachEditor(AEffEditor* editor);
    HostCallback hostCallback() const { return callback; }
    int32 programCount() const { return programs; }
    int32 parameterCount() const { return parameters; }

    // The object a record belongs to.
    static AudioEffect* fromRecord(EffectRecord* record) {
        return record ? static_cast<AudioEffect*>(record->ownerObject) : nullptr;
    }

    // The record's functions.
    static IntPtr dispatchEntry(EffectRecord* e, int32 opcode, int32 index, IntPtr value, void* data, float opt);
    static void legacyProcessEntry(EffectRecord* e, float** inputs, float** outputs, int32 frames);
    static void processFloatEntry(EffectRecord* e, float** inputs, float** outputs, int32 frames);
    static void processDoubleEntry(EffectRecord* e, double** inputs, double** outputs, int32 frames);
    static void writeParameterEntry(EffectRecord* e, int32 index, float value);
    static float readParameterEntry(EffectRecord* e, int32 index);

protected:
    // Calls the host; 0 without a callback.
    IntPtr callHost(int32 opcode, int32 index = 0, IntPtr value = 0, void* data = nullptr, float opt = 0.f);
    void switchFlag(int32 flag, bool state) {
        record.capabilityFlags = state ? (record.capabilityFlags | flag) : (record.capabilityFlags & ~flag);
    }
    void setProgramCount(int32 count) { programs = record.programCount = count; }
    void setParameterCount(int32 count) { parameters = record.parameterCount = count; }

    HostCallback callback;
    AEffEditor* editorObject = nullptr;
    float sampleRateValue = 44100.f;
    int32 blockSizeValue = 1024;
    int32 programs;
    int32 parameters;
    int32 programValue = 0;
    EffectRecord record;
};

// Opcodes 25 to 79, one operation per host opcode, and the speaker layouts.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(HostCallback callback, int32 programCount, int32 parameterCount)
        : AudioEffect(callback, programCount, parameterCount) {}

    IntPtr handleOpcode(int32 opcode, int32 index, IntPtr value, void* data, float opt) override;
    // Asks the host for events when the plug-in is an instrument or receives MIDI.
    IntPtr onResume() override;

    virtual bool isParameterAutomatable(int32 /*index*/) { return true; }
    virtual bool parameterFromText(int32 /*index*/, char8* /*text*/) { return false; }
    virtual bool parameterTraits(int32 /*index*/, ParamTraitsRecord* /*traits*/) { return false; }
    virtual bool notifyEditBegin(int32 index);
    virtual bool notifyEditEnd(int32 index);
    virtual bool programNameAt(int32 /*category*/, int32 /*index*/, char8* /*text*/) { return false; }
    virtual bool handleOp67() { return false; }
    virtual bool handleOp68() { return false; }
    virtual IntPtr handleOp75(void* /*data*/) { return 0; }
    virtual IntPtr handleOp76(void* /*data*/) { return 0; }
    virtual bool notifyIoChanged();
    virtual float refreshSampleRate();
    virtual int32 refreshMaxBlockSize();
    virtual IntPtr hostOp18();
    virtual IntPtr hostOp19();
    virtual bool inputPinInfo(int32 /*index*/, PinInfoRecord* /*info*/) { return false; }
    virtual bool outputPinInfo(int32 /*index*/, PinInfoRecord* /*info*/) { return false; }
    virtual bool changeSpeakerLayouts(SpeakerLayoutRecord* /*input*/, SpeakerLayoutRecord* /*output*/) { return false; }
    virtual bool speakerLayouts(SpeakerLayoutRecord** input, SpeakerLayoutRecord** output);
    virtual bool switchBypass(bool /*state*/) { return false; }
    virtual bool handleOp74(IntPtr /*value*/, float /*opt*/) { return false; }
    virtual bool changePrecision(int32 /*precision*/) { return false; }
    virtual int32 midiInputChannelCount() { return 0; }
    virtual int32 midiOutputChannelCount() { return 0; }
    virtual HostTimeRecord* hostTimeInfo(int32 filter);
    virtual IntPtr hostOp23();
    virtual IntPtr hostOp24();
    virtual IntPtr receiveEvents(EventBlock* /*events*/) { return 0; }
    virtual IntPtr processingStarted() { return 0; }
    virtual IntPtr processingStopped() { return 0; }
    virtual bool handleOp41(void* /*data*/) { return false; }
    virtual IntPtr handleOp73(IntPtr value) { return value; }
    virtual bool hostOp32(char8* text);
    virtual bool hostProductName(char8* text);
    virtual IntPtr hostOp34();
    virtual IntPtr hostOp35(int32 index, IntPtr value, void* data, float opt);
    virtual bool hostOp37(char8* text);
    virtual IntPtr hostOp38();
    virtual void markInstrument(bool state) { switchFlag(flagInstrument, state); }
    virtual void markNoTail(bool state) { switchFlag(flagNoTail, state); }
    virtual int32 tailLength() { return 0; }
    virtual IntPtr hostOp41();
    virtual bool effectTitle(char8* /*text*/) { return false; }
    virtual bool makerName(char8* /*text*/) { return false; }
    virtual bool handleOp48(char8* /*text*/) { return false; }
    virtual int32 handleOp49() { return 0; }
    virtual IntPtr makerExtension(int32 /*index*/, IntPtr /*value*/, void* /*data*/, float /*opt*/) { return 0; }
    // 1 yes, -1 no, 0 no answer.
    virtual int32 capability(const char8* /*text*/) { return 0; }
    virtual int32 handleOp58() { return 2400; }
    virtual int32 kind() { return (record.capabilityFlags & flagInstrument) ? 2 : 0; }
    virtual int32 midiPatchName(int32 /*channel*/, MidiPatchRecord* /*patch*/) { return 0; }
    virtual int32 midiCurrentPatch(int32 /*channel*/, MidiPatchRecord* /*patch*/) { return -1; }
    virtual int32 midiPatchGroup(int32 /*channel*/, MidiPatchGroupRecord* /*group*/) { return 0; }
    virtual bool handleOp65(int32 /*channel*/) { return false; }
    virtual bool midiNoteName(int32 /*channel*/, MidiNoteNameRecord* /*note*/) { return false; }
    virtual bool hostOp42();
    virtual bool resizeWindow(int32 width, int32 height);
    virtual bool hostOp45(void* data);
    virtual bool hostOp46(void* data);
    virtual IntPtr handleOp70(void* /*data*/) { return 0; }
    // Frees an existing layout and allocates a zeroed one for count channels; false only when that fails.
    virtual bool allocateSpeakerLayout(SpeakerLayoutRecord** layout, int32 count);
    virtual bool freeSpeakerLayout(SpeakerLayoutRecord** layout);
    virtual bool copySpeaker(SpeakerRecord* to, const SpeakerRecord* from);
    virtual bool copySpeakerLayout(SpeakerLayoutRecord** to, const SpeakerLayoutRecord* from);
    virtual bool hostOp26(int32 third, IntPtr value, void* data);
    virtual bool hostOp27(IntPtr value, void* data);
    virtual bool hostOp25(int32 index, IntPtr value, void* data);
    virtual bool hostOp28();
    virtual bool hostOp29();
    virtual int32 handleOp38(void* /*data*/, IntPtr /*value*/, bool /*flag*/) { return 0; }
    virtual int32 handleOp39(void* /*data*/, IntPtr /*value*/) { return 0; }
    virtual int32 handleOp40(void* /*data*/, IntPtr /*value*/) { return 0; }
    virtual IntPtr reserved122() { return 0; }
    virtual IntPtr reserved123() { return 0; }
    virtual IntPtr requestEvents(IntPtr value);
    virtual IntPtr hostOp10(IntPtr value);
    virtual IntPtr hostOp11();
    virtual IntPtr hostOp12();
    virtual IntPtr reserved128() { return 1; }
    virtual IntPtr reserved129() { return 0; }
    virtual bool hostOp14();
    virtual IntPtr hostOp20();
    virtual IntPtr hostOp21();
    virtual void reserved133() {}
    virtual void reserved134() {}
    virtual IntPtr hostOp22();
    virtual void setFlagBit10(bool state) { switchFlag(flagBit10, state); }
    virtual void setFlagBit11(bool state) { switchFlag(flagBit11, state); }
    virtual IntPtr reserved138() { return 0; }
    virtual IntPtr reserved139() { return 0; }
    virtual IntPtr hostOp30(float value);
    virtual IntPtr hostOp49();
    virtual IntPtr hostOp31();
    virtual IntPtr hostOp39(void* data);
    virtual bool hostOp40(void* data);
    virtual void assignBlockAndRate(int32 blockSize, float rate) {
        blockSizeValue = blockSize;
        sampleRateValue = rate;
    }
    virtual IntPtr reserved146() { return 0; }
    virtual IntPtr reserved147() { return 0; }
    virtual IntPtr reserved148() { return 0; }
    virtual IntPtr reserved149() { return 0; }
    virtual IntPtr reserved150() { return 0; }
    virtual bool hostOp48(void* data);

    // Hands the block to the host (host opcode 8); true when the host answered exactly 1.
    bool sendEventsToHost(EventBlock* events);
};

// The editor of an AudioEffect as the older host sees it.
class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect) : effectObject(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* effect() { return effectObject; }
    virtual bool rect(EditorRect** out) {
        if (out) *out = nullptr;
        return false;
    }
    virtual bool open(void* window) {
        systemWindow = window;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void poll() {}
    virtual bool keyDown(KeyRecord& /*key*/) { return false; }
    virtual bool keyUp(KeyRecord& /*key*/) { return false; }
    virtual bool wheel(float /*distance*/) { return false; }
    virtual bool knobMode(int32 /*mode*/) { return false; }

protected:
    AudioEffect* effectObject;
    void* systemWindow = nullptr;
};

} // namespace Korvane::Qev2
