// Presents one plug-in of the kit (an audio processor and its edit controller, made by the module's
// class factory) to a host of the older plug-in interface: the host drives the wrapper's EffectRecord by
// opcode, and the wrapper plays host to the processor and the controller, answering their host
// application, component handler and unit handler callbacks itself.
#pragma once

#include "base/platform/timers/timer.h"
#include "base/plugininterface/host/eventlist.h"
#include "base/plugininterface/host/memorystream.h"
#include "base/plugininterface/host/parameterchanges.h"
#include "base/plugininterface/interfaces/iaudioprocessor.h"
#include "base/plugininterface/interfaces/icomponent.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/interfaces/ihostapplication.h"
#include "base/plugininterface/interfaces/iunitinfo.h"
#include "base/plugininterface/wrapper/parameterchangering.h"
#include "base/plugininterface/wrapper/qev2effect.h"
#include "base/plugininterface/wrapper/wrapperinterfaces.h"

#include <map>
#include <vector>

namespace Korvane {
class IPluginFactory;
}

namespace Korvane::Qev {

class Qev2EditorWrapper;

// Speaker tables of the older interface.
// The older layout type of a kit arrangement; -2 when the table has none.
int32 olderLayoutType(SpeakerArrangement arrangement);
// The kit arrangement of an older layout type; 0 when the table has none.
SpeakerArrangement arrangementOfLayoutType(int32 layoutType);
// Fills the speaker record of one kit speaker bit (index 0 to 63) of the channel (0-based).
void fillSpeaker(Qev2::SpeakerRecord& speaker, int32 bit, int32 channel);

// Fills the kit's time context from the host's time record (the fields the wrapper writes).
void fillProcessContext(const Qev2::HostTimeRecord& host, ProcessContext& context);

// Converts a kit output event into an older record of 48 bytes; false when nothing can be written.
bool convertToOlderEvent(const Event& event, void* record);

class Qev2Wrapper : public Qev2::AudioEffectX,
                    public IHostApplication,
                    public IComponentHandler,
                    public IUnitHandler,
                    public ITimerCallback,
                    public IQev3ToQev2Wrapper {
public:
    // Switches shared by all wrappers of the module, set by the plug-in before a wrapper asks for them.
    // editorPresence: 1 the controller has an editor, 0 none, other values: ask the controller.
    static inline int32 editorPresence = -1;
    // Program-change parameters are host parameters too.
    static inline bool mapProgramChangeParameters = false;
    // Parameter titles carry their unit path.
    static inline bool unitNamePrefix = true;

    static constexpr int32 kEventListSize = 2048;
    static constexpr int32 kTimerPeriod = 50;

    Qev2Wrapper(IAudioProcessor* processor, IEditController* controller, Qev2::HostCallback callback,
                const FUID& classId, int32 pluginId, IPluginFactory* factory);
    ~Qev2Wrapper() override;

    // FUnknown of every interface: none counts references, the host's opcode 1 ends the wrapper.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    // IHostApplication.
    tresult getName(String128 name) override;
    tresult createInstance(const TUID cid, const TUID iid, void** obj) override;

    // IComponentHandler.
    tresult beginEdit(ParamID id) override;
    tresult performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult endEdit(ParamID id) override;
    tresult restartComponent(int32 flags) override;

    // IUnitHandler.
    tresult notifyUnitSelection(UnitID unitId) override;
    tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) override;

    // ITimerCallback: passes the processor's and the host's changes to the controller.
    void onTimer(Timer* timer) override;

    // AudioEffect.
    Qev2::IntPtr onSuspend() override;
    Qev2::IntPtr onResume() override;
    void changeSampleRate(float rate) override;
    void changeMaxBlockSize(int32 size) override;
    void processFloat(float** inputs, float** outputs, int32 frames) override;
    void processDouble(double** inputs, double** outputs, int32 frames) override;
    void writeParameter(int32 index, float value) override;
    float readParameter(int32 index) override;
    void selectProgram(int32 program) override;
    void currentProgramName(char8* text) override;
    void parameterUnit(int32 index, char8* text) override;
    void parameterValueText(int32 index, char8* text) override;
    void parameterTitle(int32 index, char8* text) override;
    int32 saveStateChunk(void** data, bool isPreset) override;
    Qev2::IntPtr loadStateChunk(void* data, int32 size, bool isPreset) override;

    // AudioEffectX.
    bool isParameterAutomatable(int32 index) override;
    bool parameterFromText(int32 index, char8* text) override;
    bool parameterTraits(int32 index, Qev2::ParamTraitsRecord* traits) override;
    bool programNameAt(int32 category, int32 index, char8* text) override;
    bool inputPinInfo(int32 index, Qev2::PinInfoRecord* info) override;
    bool outputPinInfo(int32 index, Qev2::PinInfoRecord* info) override;
    bool changeSpeakerLayouts(Qev2::SpeakerLayoutRecord* input, Qev2::SpeakerLayoutRecord* output) override;
    bool speakerLayouts(Qev2::SpeakerLayoutRecord** input, Qev2::SpeakerLayoutRecord** output) override;
    bool switchBypass(bool state) override;
    bool changePrecision(int32 precision) override;
    int32 midiInputChannelCount() override;
    int32 midiOutputChannelCount() override;
    Qev2::IntPtr receiveEvents(Qev2::EventBlock* events) override;
    Qev2::IntPtr processingStarted() override;
    Qev2::IntPtr processingStopped() override;
    int32 tailLength() override;
    bool effectTitle(char8* text) override;
    bool makerName(char8* text) override;
    Qev2::IntPtr makerExtension(int32 index, Qev2::IntPtr value, void* data, float opt) override;
    int32 capability(const char8* text) override;
    int32 kind() override;
    int32 midiPatchName(int32 channel, Qev2::MidiPatchRecord* patch) override;
    int32 midiCurrentPatch(int32 channel, Qev2::MidiPatchRecord* patch) override;
    int32 midiPatchGroup(int32 channel, Qev2::MidiPatchGroupRecord* group) override;
    bool handleOp65(int32 channel) override;
    bool midiNoteName(int32 channel, Qev2::MidiNoteNameRecord* note) override;

    // (Re)builds the processing data's bus buffer arrays for the block size and sample size.
    void prepareBusBuffers(IComponent* component, int32 blockSize, int32 sampleSize);

    // What the tests and the editor look at.
    IEditController* getController() const { return controller; }
    IComponent* getComponent() const { return component; }
    int32 getSampleSize() const { return sampleSize; }
    bool isProcessing() const { return processing; }
    int32 getBypassParameter() const { return bypassParameter; }
    int32 getProgramParameter() const { return programParameter; }
    int32 hostParameterId(int32 index) const {
        return index >= 0 && index < static_cast<int32>(parameterList.size())
                   ? parameterList[static_cast<size_t>(index)].id
                   : -1;
    }

    // Builds and prepares a wrapper; null when it cannot be prepared.
    friend Qev2Wrapper* createQev2Wrapper(IPluginFactory* factory, const FUID& classId, int32 pluginId,
                                          Qev2::HostCallback callback);

private:
    struct ParameterEntry {
        int32 id;
        int32 controllerIndex;
    };
    struct CategoryEntry {
        Qev2::MidiPatchGroupRecord record;
        String128 path;
    };
    struct BusBuffers {
        std::vector<AudioBusBuffers> buses;
        std::vector<std::vector<void*>> channels;
    };

    bool prepare();
    void configureBuses();
    void buildParameterList();
    void buildMidiControllerTable();
    bool readParameterInfo(int32 index, ParameterInfo& info);
    bool channelUnitAndList(int32 channel, UnitID& unit, ProgramListID& list);
    bool programName(int32 program, char8* text);
    int32 categoryIndex(int32 channel, const TChar* path);
    void rebuildCategoryLists();
    void unitPath(UnitID unit, std::u16string& path, int32 depth = 0);
    void setupProcessing();
    void pinToBus(int32 direction, int32 pin, int32& bus, int32& channel) const;
    bool pinInfo(int32 direction, int32 index, Qev2::PinInfoRecord* info);
    void buildLayout(Qev2::SpeakerLayoutRecord*& layout, SpeakerArrangement arrangement);
    void freeBusBuffers();
    void takeHostChannels(BusBuffers& buffers, uint64 mask, void** hostChannels, bool input);
    template <class Sample> void processBlock(Sample** inputs, Sample** outputs, int32 frames);
    void convertMidi(const Qev2::MidiEventRecord& midi);
    void pushControllerValue(int32 channel, int32 number, double value, int32 sampleOffset);
    void sendOutputEvents();
    void createOlderEventPool();
    void deleteOlderEventPool();

    IAudioProcessor* processor = nullptr;
    IComponent* component = nullptr;
    IEditController* controller = nullptr;
    IUnitInfo* unitInfo = nullptr;
    IMidiMapping* midiMapping = nullptr;
    IPluginFactory* factory = nullptr;
    FUID classId;
    bool componentInitialized = false;
    bool controllerInitialized = false;
    bool connected = false;
    bool processing = false;
    bool hasEventInput = false;
    bool hasEventOutput = false;
    int32 sampleSize = kSample32;
    int32 processMode = 0;
    char8 effectName[64] = {};
    char8 vendorName[64] = {};
    char8 subCategories[128] = {};
    uint64 inputBusMask = 0;
    uint64 outputBusMask = 0;
    Qev2::SpeakerLayoutRecord* inputLayout = nullptr;
    Qev2::SpeakerLayoutRecord* outputLayout = nullptr;
    Qev2EditorWrapper* editorWrapper = nullptr;
    Timer* timer = nullptr;

    // Parameters and programs.
    std::vector<ParameterEntry> parameterList;
    std::map<int32, int32> parameterPosition;
    int32 bypassParameter = -1;
    int32 programParameter = -1;
    int32 channelProgramParameter[16];
    std::vector<int32> midiControllerTable; // 16 x 130 once built
    std::vector<CategoryEntry> categoryLists[16];
    ParameterChangeRing toProcessor;
    ParameterChangeRing fromProcessor;
    ParameterChangeRing toController;
    MemoryStream stateStream;

    // Processing.
    ProcessData processData{};
    ProcessContext timeContext{};
    BusBuffers inputBuffers;
    BusBuffers outputBuffers;
    bool ownsChannelBuffers = false;
    ParameterChanges inputChanges;
    ParameterChanges outputChanges;
    EventList* inputEvents = nullptr;
    EventList* outputEvents = nullptr;
    Qev2::EventBlock* olderEventPool = nullptr;
    char8* olderEventMemory = nullptr;
    int32 olderEventCapacity = 0;
};

Qev2Wrapper* createQev2Wrapper(IPluginFactory* factory, const FUID& classId, int32 pluginId,
                               Qev2::HostCallback callback);

} // namespace Korvane::Qev
