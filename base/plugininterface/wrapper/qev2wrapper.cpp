#include "base/plugininterface/wrapper/qev2wrapper.h"

#include "base/platform/modules/ipluginfactory.h"
#include "base/plugininterface/entry/moduleentry.h"
#include "base/plugininterface/host/hostattributelist.h"
#include "base/plugininterface/host/hostmessage.h"
#include "base/plugininterface/interfaces/iattributelist.h"
#include "base/plugininterface/interfaces/iconnectionpoint.h"
#include "base/plugininterface/interfaces/imessage.h"
#include "base/plugininterface/interfaces/iplugview.h"
#include "base/plugininterface/wrapper/qev2editorwrapper.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

// The module's counted stop, defined by the module that links the kit (absent in plain test programs).
Korvane::int32 moduleStop() __attribute__((weak));

namespace Korvane::Qev {

using namespace Qev2;

namespace {

struct LayoutEntry {
    int32 type;
    SpeakerArrangement bits;
};

constexpr LayoutEntry kLayouts[] = {{0, 0x80000}, {1, 0x3},    {2, 0x30},   {3, 0xC0},   {4, 0x600},   {5, 0xC},
                                    {6, 0x7},     {7, 0x103},  {8, 0xF},    {9, 0x10B},  {10, 0x107},  {11, 0x33},
                                    {12, 0x10F},  {13, 0x3B},  {14, 0x37},  {15, 0x3F},  {16, 0x137},  {17, 0x633},
                                    {18, 0x13F},  {19, 0x63B}, {20, 0xF7},  {21, 0x637}, {22, 0xFF},   {23, 0x63F},
                                    {24, 0x1F7},  {25, 0x737}, {26, 0x1FF}, {27, 0x73F}, {28, 0x6F03F}};

struct SpeakerEntry {
    int32 type;
    const char8* name;
};

constexpr SpeakerEntry kSpeakers[] = {{1, "L"},    {2, "R"},    {3, "C"},    {4, "Lfe"},   {5, "Ls"},
                                      {6, "Rs"},   {7, "Lc"},   {8, "Rc"},   {9, "Cs"},    {10, "Sl"},
                                      {11, "Sr"},  {12, "Tm"},  {13, "Tfl"}, {14, "Tfc"},  {15, "Tfr"},
                                      {16, "Trl"}, {17, "Trc"}, {18, "Trr"}, {19, "Lfe2"}, {0, "M"}};

template <class Interface> Interface* queryFrom(FUnknown* object) {
    void* result = nullptr;
    if (!object || object->queryInterface(Interface::iid.toTUID(), &result) != kResultOk) return nullptr;
    return static_cast<Interface*>(result);
}

template <class Interface> void releaseAndClear(Interface*& object) {
    if (object) object->release();
    object = nullptr;
}

// Copies a zero-terminated text of at most size - 1 characters into a field of size bytes.
void copyField(char8* to, const char8* from, size_t size) {
    std::strncpy(to, from, size - 1);
    to[size - 1] = 0;
}

} // namespace

int32 olderLayoutType(SpeakerArrangement arrangement) {
    for (const LayoutEntry& entry : kLayouts)
        if (entry.bits == arrangement) return entry.type;
    return -2;
}

SpeakerArrangement arrangementOfLayoutType(int32 layoutType) {
    for (const LayoutEntry& entry : kLayouts)
        if (entry.type == layoutType) return entry.bits;
    return 0;
}

void fillSpeaker(SpeakerRecord& speaker, int32 bit, int32 channel) {
    if (bit >= 0 && bit < static_cast<int32>(std::size(kSpeakers))) {
        speaker.type = kSpeakers[bit].type;
        copyField(speaker.name, kSpeakers[bit].name, sizeof(speaker.name));
    } else {
        speaker.type = 0x7FFFFFFF;
        std::snprintf(speaker.name, sizeof(speaker.name), "%d", channel + 1);
    }
}

// ---- Creation ----

Qev2Wrapper* createQev2Wrapper(IPluginFactory* factory, const FUID& classId, int32 pluginId, HostCallback callback) {
    if (!factory) return nullptr;
    void* object = nullptr;
    IAudioProcessor* processor = nullptr;
    if (factory->createInstance(classId.toTUID(), IAudioProcessor::iid.toTUID(), &object) == kResultOk)
        processor = static_cast<IAudioProcessor*>(object);
    IEditController* controller = nullptr;
    if (processor) {
        controller = queryFrom<IEditController>(processor);
        if (!controller) {
            if (IComponent* component = queryFrom<IComponent>(processor)) {
                TUID controllerClass = {};
                object = nullptr;
                if (component->getControllerClassId(controllerClass) == kResultOk &&
                    factory->createInstance(controllerClass, IEditController::iid.toTUID(), &object) == kResultOk)
                    controller = static_cast<IEditController*>(object);
                component->release();
            }
        }
    }
    auto* wrapper = new (std::nothrow) Qev2Wrapper(processor, controller, callback, classId, pluginId, factory);
    if (!wrapper) {
        if (controller) controller->release();
        if (processor) processor->release();
        factory->release();
        return nullptr;
    }
    if (!wrapper->prepare()) {
        delete wrapper;
        factory->release();
        return nullptr;
    }
    if (auto* factory2 = queryFrom<IPluginFactory2>(factory)) {
        PluginFactoryInfo info{};
        if (factory2->getFactoryInfo(&info) == kResultOk) copyField(wrapper->vendorName, info.vendor, 64);
        const int32 count = factory2->getClassCount();
        for (int32 i = 0; i < count; ++i) {
            PluginClassInfo2 classInfo{};
            if (factory2->getClassInfo2(i, &classInfo) != kResultOk) continue;
            if (FUID(classInfo.cid) != classId) continue;
            copyField(wrapper->subCategories, classInfo.subCategories, sizeof(wrapper->subCategories));
            if (std::strstr(wrapper->subCategories, "Instrument")) wrapper->markInstrument(true);
            copyField(wrapper->effectName, classInfo.name, sizeof(wrapper->effectName));
            if (classInfo.vendor[0]) copyField(wrapper->vendorName, classInfo.vendor, sizeof(wrapper->vendorName));
            break;
        }
        factory2->release();
    }
    factory->release();
    return wrapper;
}

Qev2Wrapper::Qev2Wrapper(IAudioProcessor* processor, IEditController* controller, HostCallback callback,
                         const FUID& classId, int32 pluginId, IPluginFactory* factory)
    : AudioEffectX(callback, 0, 0), processor(processor), controller(controller), factory(factory), classId(classId) {
    assignPluginId(pluginId);
    allowFloatProcessing(true);
    useStateChunks(true);
    for (int32& id : channelProgramParameter)
        id = -1;
    if (factory) factory->addRef();
    processData.processMode = processMode;
    processData.symbolicSampleSize = sampleSize;
}

Qev2Wrapper::~Qev2Wrapper() {
    if (timer) {
        timer->cancel();
        timer->release();
        timer = nullptr;
    }
    freeBusBuffers();
    freeSpeakerLayout(&inputLayout);
    freeSpeakerLayout(&outputLayout);
    if (connected) {
        IConnectionPoint* processorPoint = queryFrom<IConnectionPoint>(processor);
        IConnectionPoint* controllerPoint = queryFrom<IConnectionPoint>(controller);
        if (processorPoint && controllerPoint) {
            processorPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(processorPoint);
        }
        releaseAndClear(processorPoint);
        releaseAndClear(controllerPoint);
        connected = false;
    }
    if (controller) {
        controller->setComponentHandler(nullptr);
        if (controllerInitialized) controller->terminate();
    }
    if (componentInitialized && component) component->terminate();
    releaseAndClear(unitInfo);
    releaseAndClear(midiMapping);
    midiControllerTable.clear();
    releaseAndClear(controller);
    attachEditor(nullptr); // deletes the editor wrapper
    editorWrapper = nullptr;
    releaseAndClear(component);
    releaseAndClear(processor);
    delete inputEvents;
    delete outputEvents;
    deleteOlderEventPool();
    releaseAndClear(factory);
    if (moduleStop) moduleStop();
}

bool Qev2Wrapper::prepare() {
    component = queryFrom<IComponent>(processor);
    unitInfo = queryFrom<IUnitInfo>(controller);
    midiMapping = queryFrom<IMidiMapping>(controller);
    auto* host = static_cast<IHostApplication*>(this);
    if (component) {
        componentInitialized = true;
        if (component->initialize(host) != kResultOk) return false;
    }
    if (controller) {
        IEditController* own = queryFrom<IEditController>(component);
        const bool separate = own != controller;
        if (own) own->release();
        if (separate) {
            controllerInitialized = true;
            if (controller->initialize(host) != kResultOk) return false;
        }
        controller->setComponentHandler(this);
        IConnectionPoint* processorPoint = queryFrom<IConnectionPoint>(processor);
        IConnectionPoint* controllerPoint = queryFrom<IConnectionPoint>(controller);
        if (processorPoint && controllerPoint) {
            processorPoint->connect(controllerPoint);
            controllerPoint->connect(processorPoint);
            connected = true;
        }
        releaseAndClear(processorPoint);
        releaseAndClear(controllerPoint);
        if (component) {
            MemoryStream state;
            if (component->getState(&state) == kResultOk) {
                state.seek(0, 0);
                controller->setComponentState(&state);
            }
        }
    }
    if (processor) {
        if (processor->canProcessSampleSize(kSample64) == kResultOk) {
            allowDoublePrecision(true);
            if (processor->canProcessSampleSize(kSample32) != kResultOk) sampleSize = kSample64;
        }
        assignLatency(static_cast<int32>(processor->getLatencySamples()));
        if (processor->getTailSamples() == 0) markNoTail(true);
        setupProcessing();
    }
    buildParameterList();
    configureBuses();
    if (controller) {
        bool hasEditor = editorPresence == 1;
        if (editorPresence != 0 && editorPresence != 1) {
            if (IPlugView* view = controller->createView("editor")) {
                hasEditor = true;
                view->release();
            }
        }
        if (hasEditor) {
            editorWrapper = new (std::nothrow) Qev2EditorWrapper(this, controller);
            attachEditor(editorWrapper);
        }
    }
    setProgramCount(0);
    if (unitInfo && unitInfo->getProgramListCount() > 0) {
        ProgramListID listId = kNoProgramListId;
        const int32 units = unitInfo->getUnitCount();
        for (int32 i = 0; i < units; ++i) {
            UnitInfo info{};
            if (unitInfo->getUnitInfo(i, info) == kResultOk && info.id == kRootUnitId) {
                listId = info.programListId;
                break;
            }
        }
        if (listId != kNoProgramListId) {
            const int32 lists = unitInfo->getProgramListCount();
            for (int32 i = 0; i < lists; ++i) {
                ProgramListInfo info{};
                if (unitInfo->getProgramListInfo(i, info) == kResultOk && info.id == listId) {
                    setProgramCount(info.programCount);
                    break;
                }
            }
        }
    }
    if (!timer) timer = startTimer(this, kTimerPeriod);
    buildMidiControllerTable();
    return true;
}

void Qev2Wrapper::setupProcessing() {
    if (!processor) return;
    ProcessSetup setup{processMode, sampleSize, blockSizeValue, 0, double(sampleRateValue)};
    processor->setupProcessing(setup);
}

// ---- Host application and unit handler ----

tresult Qev2Wrapper::queryInterface(const TUID iid, void** obj) {
    if (!obj) return E_INVALIDARG;
    const FUID asked(iid);
    if (asked == FUnknown::iid || asked == IHostApplication::iid) {
        *obj = static_cast<IHostApplication*>(this);
    } else if (asked == IComponentHandler::iid) {
        *obj = static_cast<IComponentHandler*>(this);
    } else if (asked == IUnitHandler::iid) {
        *obj = static_cast<IUnitHandler*>(this);
    } else if (asked == IQev3ToQev2Wrapper::iid) {
        *obj = static_cast<IQev3ToQev2Wrapper*>(this);
    } else {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    return kResultOk;
}

tresult Qev2Wrapper::getName(String128 name) {
    char8 product[256] = {};
    if (!name || !hostProductName(product)) return kResultFalse;
    product[sizeof(product) - 1] = 0;
    int32 i = 0;
    // The host's 8-bit text is taken as Windows-1252's ASCII and Latin-1 range, one unit per byte.
    for (; i < 127 && product[i]; ++i)
        name[i] = static_cast<TChar>(static_cast<uint8>(product[i]));
    name[i] = 0;
    return kResultOk;
}

tresult Qev2Wrapper::createInstance(const TUID cid, const TUID iid, void** obj) {
    if (!obj) return kResultFalse;
    *obj = nullptr;
    const FUID classAsked(cid);
    const FUID interfaceAsked(iid);
    if (classAsked == IMessage::iid && interfaceAsked == IMessage::iid) {
        *obj = static_cast<IMessage*>(new (std::nothrow) HostMessage);
    } else if (classAsked == IAttributeList::iid && interfaceAsked == IAttributeList::iid) {
        *obj = static_cast<IAttributeList*>(new (std::nothrow) HostAttributeList);
    }
    return *obj ? kResultOk : kResultFalse;
}

tresult Qev2Wrapper::notifyUnitSelection(UnitID) {
    return kResultOk;
}

tresult Qev2Wrapper::notifyProgramListChange(ProgramListID, int32) {
    return kResultOk;
}

// ---- Set-up opcodes ----

IntPtr Qev2Wrapper::onSuspend() {
    processingStopped();
    if (component) component->setActive(false);
    return 0;
}

IntPtr Qev2Wrapper::onResume() {
    if ((record.capabilityFlags & flagInstrument) || capability("receiveQevMidiEvent") == 1) requestEvents(1);
    stateStream.setSize(0);
    if (component) component->setActive(true);
    return 0;
}

void Qev2Wrapper::changeSampleRate(float rate) {
    if (processing || rate == sampleRateValue) return;
    sampleRateValue = rate;
    setupProcessing();
}

void Qev2Wrapper::changeMaxBlockSize(int32 size) {
    if (processing || size == blockSizeValue) return;
    blockSizeValue = size;
    setupProcessing();
}

void Qev2Wrapper::configureBuses() {
    if (!component) return;
    prepareBusBuffers(component, 0, sampleSize);
    for (int32 direction : {kInput, kOutput}) {
        uint64 mask = 0;
        int32 total = 0;
        const int32 count = component->getBusCount(kAudio, direction);
        for (int32 i = 0; i < count; ++i) {
            BusInfo info{};
            if (component->getBusInfo(kAudio, direction, i, info) != kResultOk) continue;
            if (info.busType == kMain) {
                component->activateBus(kAudio, direction, i, true);
                if (i < 64) mask |= uint64(1) << i;
                total += info.channelCount;
            } else if (info.flags & kDefaultActive) {
                component->activateBus(kAudio, direction, i, false);
            }
        }
        if (direction == kInput) {
            inputBusMask = mask;
            assignInputCount(total);
        } else {
            outputBusMask = mask;
            assignOutputCount(total);
        }
    }
    hasEventInput = component->getBusCount(kEvent, kInput) > 0;
    hasEventOutput = component->getBusCount(kEvent, kOutput) > 0;
    if (hasEventInput) {
        if (!inputEvents) inputEvents = new (std::nothrow) EventList(kEventListSize);
    } else {
        delete inputEvents;
        inputEvents = nullptr;
    }
    if (hasEventOutput) {
        if (!outputEvents) outputEvents = new (std::nothrow) EventList(kEventListSize);
        if (!olderEventPool) createOlderEventPool();
    } else {
        delete outputEvents;
        outputEvents = nullptr;
        deleteOlderEventPool();
    }
}

void Qev2Wrapper::createOlderEventPool() {
    const size_t blockBytes = 16 + sizeof(void*) * kEventListSize;
    const size_t recordBytes = 48 * size_t(kEventListSize);
    olderEventMemory = new (std::nothrow) char8[blockBytes + recordBytes]();
    if (!olderEventMemory) return;
    olderEventPool = reinterpret_cast<EventBlock*>(olderEventMemory);
    for (int32 i = 0; i < kEventListSize; ++i)
        olderEventPool->events[i] = reinterpret_cast<OlderEventHeader*>(olderEventMemory + blockBytes + 48 * size_t(i));
    olderEventCapacity = kEventListSize;
}

void Qev2Wrapper::deleteOlderEventPool() {
    delete[] olderEventMemory;
    olderEventMemory = nullptr;
    olderEventPool = nullptr;
    olderEventCapacity = 0;
}

void Qev2Wrapper::pinToBus(int32 direction, int32 pin, int32& bus, int32& channel) const {
    bus = -1;
    channel = -1;
    const BusBuffers& buffers = direction == kInput ? inputBuffers : outputBuffers;
    const uint64 mask = direction == kInput ? inputBusMask : outputBusMask;
    int32 counted = 0;
    for (size_t i = 0; i < buffers.buses.size() && i < 64; ++i) {
        if (!(mask & (uint64(1) << i))) continue;
        const int32 channels = buffers.buses[i].numChannels;
        if (pin >= counted && pin < counted + channels) {
            bus = static_cast<int32>(i);
            channel = pin - counted;
            return;
        }
        counted += channels;
    }
}

bool Qev2Wrapper::pinInfo(int32 direction, int32 index, PinInfoRecord* info) {
    if (!info || !component) return false;
    int32 bus = -1;
    int32 channel = -1;
    pinToBus(direction, index, bus, channel);
    if (bus < 0) return false;
    BusInfo busInfo{};
    if (component->getBusInfo(kAudio, direction, bus, busInfo) != kResultOk) return false;
    info->flags = PinInfoRecord::kPinIsActive;
    int32 i = 0;
    for (; i < 64 && busInfo.name[i]; ++i) // bus names of the kit are ASCII
        info->label[i] = busInfo.name[i] < 0x100 ? static_cast<char8>(busInfo.name[i]) : '?';
    for (; i < 64; ++i)
        info->label[i] = 0;
    if (busInfo.channelCount == 1) {
        info->flags |= PinInfoRecord::kPinUseLayout;
        info->layoutType = 0;
    } else if (busInfo.channelCount == 2) {
        info->flags |= PinInfoRecord::kPinUseLayout | PinInfoRecord::kPinIsStereo;
        info->layoutType = 1;
    } else {
        SpeakerArrangement arrangement = 0;
        if (!processor || processor->getBusArrangement(direction, bus, arrangement) != kResultOk) return false;
        info->flags |= PinInfoRecord::kPinUseLayout;
        info->layoutType = olderLayoutType(arrangement);
    }
    return true;
}

bool Qev2Wrapper::inputPinInfo(int32 index, PinInfoRecord* info) {
    return pinInfo(kInput, index, info);
}

bool Qev2Wrapper::outputPinInfo(int32 index, PinInfoRecord* info) {
    return pinInfo(kOutput, index, info);
}

void Qev2Wrapper::buildLayout(SpeakerLayoutRecord*& layout, SpeakerArrangement arrangement) {
    const int32 count = std::popcount(arrangement);
    if (count == 0) {
        freeSpeakerLayout(&layout);
        return;
    }
    if (layout && !(layout->channelCount >= count || count < 9)) freeSpeakerLayout(&layout);
    if (!layout) {
        layout = static_cast<SpeakerLayoutRecord*>(std::calloc(1, speakerLayoutBytes(count > 8 ? count : 8)));
        if (!layout) return;
    }
    layout->layoutType = olderLayoutType(arrangement);
    layout->channelCount = count;
    int32 channel = 0;
    for (int32 bit = 0; bit < 64; ++bit) {
        if (!(arrangement & (uint64(1) << bit))) continue;
        SpeakerRecord& speaker = layout->speakers[channel];
        std::memset(&speaker, 0, sizeof(speaker));
        fillSpeaker(speaker, bit, channel);
        ++channel;
    }
}

bool Qev2Wrapper::speakerLayouts(SpeakerLayoutRecord** input, SpeakerLayoutRecord** output) {
    if (!processor) return false;
    SpeakerArrangement in = 0;
    SpeakerArrangement out = 0;
    if (processor->getBusArrangement(kInput, 0, in) != kResultOk) in = 0;
    if (processor->getBusArrangement(kOutput, 0, out) != kResultOk) out = 0;
    buildLayout(inputLayout, in);
    buildLayout(outputLayout, out);
    if (input) *input = inputLayout;
    if (output) *output = outputLayout;
    return inputLayout && outputLayout;
}

bool Qev2Wrapper::changeSpeakerLayouts(SpeakerLayoutRecord* input, SpeakerLayoutRecord* output) {
    if (!processor || !component) return false;
    const int32 inputBuses = component->getBusCount(kAudio, kInput);
    const int32 outputBuses = component->getBusCount(kAudio, kOutput);
    SpeakerArrangement currentIn = 0;
    SpeakerArrangement currentOut = 0;
    if (inputBuses > 0 && processor->getBusArrangement(kInput, 0, currentIn) != kResultOk) return false;
    if (outputBuses > 0 && processor->getBusArrangement(kOutput, 0, currentOut) != kResultOk) return false;
    SpeakerArrangement wantedIn = currentIn;
    SpeakerArrangement wantedOut = currentOut;
    if (input) {
        wantedIn = arrangementOfLayoutType(input->layoutType);
        if (wantedIn == 0) return false;
    }
    if (output) {
        wantedOut = arrangementOfLayoutType(output->layoutType);
        if (wantedOut == 0) return false;
    }
    if (wantedIn == currentIn && wantedOut == currentOut) return true;
    const int32 inCount = wantedIn != 0 && inputBuses > 0 ? 1 : 0;
    const int32 outCount = wantedOut != 0 && outputBuses > 0 ? 1 : 0;
    if (processor->setBusArrangements(inCount ? &wantedIn : nullptr, inCount, outCount ? &wantedOut : nullptr,
                                      outCount) != kResultOk)
        return false;
    restartComponent(0x2);
    return true;
}

bool Qev2Wrapper::changePrecision(int32 precision) {
    const int32 wanted = precision == 0 ? kSample32 : precision == 1 ? kSample64 : -1;
    if (wanted == sampleSize) return true;
    if (!processor || processor->canProcessSampleSize(wanted) != kResultOk) return false;
    sampleSize = wanted;
    setupProcessing();
    configureBuses();
    return true;
}

int32 Qev2Wrapper::midiInputChannelCount() {
    BusInfo info{};
    if (!component || component->getBusCount(kEvent, kInput) <= 0 ||
        component->getBusInfo(kEvent, kInput, 0, info) != kResultOk)
        return 0;
    return info.channelCount;
}

int32 Qev2Wrapper::midiOutputChannelCount() {
    BusInfo info{};
    if (!component || component->getBusCount(kEvent, kOutput) <= 0 ||
        component->getBusInfo(kEvent, kOutput, 0, info) != kResultOk)
        return 0;
    return info.channelCount;
}

int32 Qev2Wrapper::tailLength() {
    return processor ? static_cast<int32>(processor->getTailSamples()) : 0;
}

bool Qev2Wrapper::effectTitle(char8* text) {
    if (!effectName[0] || !text) return false;
    copyHostText(text, effectName, 32);
    return true;
}

bool Qev2Wrapper::makerName(char8* text) {
    if (!vendorName[0] || !text) return false;
    copyHostText(text, vendorName, 64);
    return true;
}

int32 Qev2Wrapper::kind() {
    struct Category {
        const char8* text;
        int32 kind;
    };
    static constexpr Category categories[] = {{"Analyzer", 3},  {"Delay", 6},       {"Reverb", 6},     {"Dynamics", 4},
                                              {"Mastering", 4}, {"Restoration", 8}, {"Generator", 11}, {"Spatial", 5},
                                              {"Fx", 1},        {"Instrument", 2}};
    for (const Category& category : categories)
        if (std::strstr(subCategories, category.text)) return category.kind;
    return 0;
}

int32 Qev2Wrapper::capability(const char8* text) {
    if (!text) return 0;
    auto is = [text](const char8* name) { return std::strcmp(text, name) == 0; };
    if (is("sendQevEvents") || is("receiveQevEvents")) return -1;
    if (is("sendQevMidiEvent")) return hasEventOutput ? 1 : -1;
    if (is("receiveQevMidiEvent")) return hasEventInput ? 1 : -1;
    if (is("receiveQevTimeInfo")) return 1;
    if (is("offline")) {
        if (processing) return 0;
        if (processMode == 2) return 1;
        if (!processor) return -1;
        ProcessSetup trial{2, sampleSize, blockSizeValue, 0, double(sampleRateValue)};
        const bool accepted = processor->setupProcessing(trial) == kResultOk;
        setupProcessing();
        return accepted ? 1 : -1;
    }
    if (is("midiProgramNames")) {
        UnitID unit = -1;
        return unitInfo && unitInfo->getUnitByBus(kEvent, kInput, 0, 0, unit) == kResultOk && unit >= 0 ? 1 : -1;
    }
    if (is("bypass")) return bypassParameter != -1 ? 1 : -1;
    return 0;
}

IntPtr Qev2Wrapper::makerExtension(int32 index, IntPtr value, void* data, float opt) {
    if (index != fourCharCode('k', 'r', 'C', 'A') && index != fourCharCode('k', 'r', 'C', 'a')) return 0;
    if (value == fourCharCode('F', 'U', 'I', 'D')) {
        if (!data || !classId.isValid()) return 0;
        classId.copyBytesTo(static_cast<char8*>(data));
        return 1;
    }
    if (value == fourCharCode('W', 'h', 'e', 'e')) {
        if (editorObject) editorObject->wheel(opt);
        return 1;
    }
    return 0;
}

} // namespace Korvane::Qev
