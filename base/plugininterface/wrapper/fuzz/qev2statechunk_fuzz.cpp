// State chunks as an older host hands them back: the bytes go through the version-2 wrapper's load
// opcode into a processor and a controller that keep what they are given (at most 64 bytes each).
// Promises: a chunk whose two sizes do not fit its bytes changes nothing; a chunk that fits gives each
// side exactly its own bytes, so that saving again writes the same chunk (for states the sides accept).
#include "base/platform/modules/ipluginfactory.h"
#include "base/plugininterface/controller/editcontroller.h"
#include "base/plugininterface/entry/cpluginfactory.h"
#include "base/plugininterface/processor/audioeffect.h"
#include "base/plugininterface/wrapper/qev2wrapper.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace Korvane;
using namespace Korvane::Qev;

namespace {

constexpr size_t kMaxInput = 1 << 16;
constexpr int32 kMaxState = 64;
constexpr FUID kProcessorClass{0x5A17C0DE, 0x11114222, 0x83334444, 0x55556666};
constexpr FUID kControllerClass{0x5A17C0DE, 0x77774888, 0x9999AAAA, 0xBBBBCCCC};

void check(bool promise) {
    if (!promise) std::abort();
}

// Reads at most kMaxState bytes; more is refused and the kept state stays.
bool readState(IBStream* stream, std::string& kept) {
    char8 bytes[kMaxState + 1];
    int32 count = 0;
    if (!stream || stream->read(bytes, kMaxState + 1, &count) != kResultOk || count > kMaxState) return false;
    kept.assign(bytes, static_cast<size_t>(count));
    return true;
}

bool writeState(IBStream* stream, const std::string& kept) {
    int32 written = 0;
    return stream &&
           (kept.empty() || (stream->write(kept.data(), static_cast<int32>(kept.size()), &written) == kResultOk &&
                             written == static_cast<int32>(kept.size())));
}

class ChunkProcessor : public Qev::AudioEffect {
public:
    ChunkProcessor() {
        setControllerClass(kControllerClass);
        addAudioInput(u"In", SpeakerArr::kStereo);
        addAudioOutput(u"Out", SpeakerArr::kStereo);
    }
    tresult setState(IBStream* state) override { return readState(state, kept) ? kResultOk : kResultFalse; }
    tresult getState(IBStream* state) override { return writeState(state, kept) ? kResultOk : kResultFalse; }
    std::string kept = "processor";
};

class ChunkController : public EditController {
public:
    tresult setComponentState(IBStream*) override { return kResultOk; }
    tresult setState(IBStream* state) override { return readState(state, kept) ? kResultOk : kResultFalse; }
    tresult getState(IBStream* state) override { return writeState(state, kept) ? kResultOk : kResultFalse; }
    std::string kept = "controller";
};

ChunkProcessor* processor = nullptr;
ChunkController* controller = nullptr;

FUnknown* createProcessor(void*) {
    processor = new (std::nothrow) ChunkProcessor;
    return static_cast<IAudioProcessor*>(processor);
}

FUnknown* createController(void*) {
    controller = new (std::nothrow) ChunkController;
    return static_cast<IEditController*>(controller);
}

Qev2::IntPtr host(Qev2::EffectRecord*, int32 opcode, int32, Qev2::IntPtr, void*, float) {
    return opcode == Qev2::hostOp1 ? 1 : 0;
}

// One wrapper for the whole run, made on first use.
Qev2::EffectRecord* effect() {
    static Qev2::EffectRecord* record = [] {
        PluginFactoryInfo info{};
        auto* factory = new CPluginFactory(info);
        factory->setListAlways(true);
        PluginClassInfo2 classInfo{};
        kProcessorClass.copyBytesTo(classInfo.cid);
        std::strcpy(classInfo.category, "Audio Module Class");
        factory->registerClass(&classInfo, &createProcessor);
        kControllerClass.copyBytesTo(classInfo.cid);
        std::strcpy(classInfo.category, "Component Controller Class");
        factory->registerClass(&classInfo, &createController);
        Qev2Wrapper* wrapper = createQev2Wrapper(factory, kProcessorClass, 0x46757A7A, &host);
        check(wrapper && processor && controller);
        return wrapper->effectRecord();
    }();
    return record;
}

std::string save(Qev2::EffectRecord* e) {
    void* data = nullptr;
    const Qev2::IntPtr size = e->dispatchFn(e, Qev2::opSaveChunk, 0, 0, &data, 0.f);
    if (size <= 0 || !data) return {};
    return std::string(static_cast<const char8*>(data), static_cast<size_t>(size));
}

std::string chunk(const std::string& a, const std::string& b) {
    std::string result(16, '\0');
    const int64 sizeA = static_cast<int64>(a.size());
    const int64 sizeB = static_cast<int64>(b.size());
    std::memcpy(result.data(), &sizeA, 8);
    std::memcpy(result.data() + 8, &sizeB, 8);
    return result + a + b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    Qev2::EffectRecord* e = effect();
    const std::string oldA = processor->kept;
    const std::string oldB = controller->kept;
    const std::string before = save(e);
    check(before == chunk(oldA, oldB));

    std::vector<char8> bytes(data, data + size);
    const int32 isPreset = size > 0 ? data[0] & 1 : 0;
    e->dispatchFn(e, Qev2::opLoadChunk, isPreset, static_cast<Qev2::IntPtr>(size),
                  bytes.empty() ? nullptr : bytes.data(), 0.f);

    int64 sizeA = -1;
    int64 sizeB = -1;
    if (size >= 16) {
        std::memcpy(&sizeA, data, 8);
        std::memcpy(&sizeB, data + 8, 8);
    }
    const int64 room = static_cast<int64>(size) - 16;
    const bool fits = size >= 16 && sizeA >= 0 && sizeB >= 0 && sizeA <= room && sizeB <= room - sizeA;
    std::string expectedA = oldA;
    std::string expectedB = oldB;
    if (fits) {
        if (sizeA <= kMaxState) expectedA.assign(reinterpret_cast<const char8*>(data) + 16, static_cast<size_t>(sizeA));
        if (sizeB <= kMaxState)
            expectedB.assign(reinterpret_cast<const char8*>(data) + 16 + sizeA, static_cast<size_t>(sizeB));
    }
    check(processor->kept == expectedA && controller->kept == expectedB);
    const std::string after = save(e);
    check(after == (expectedA.empty() && expectedB.empty() ? std::string() : chunk(expectedA, expectedB)));
    if (after.empty()) {
        // Nothing left to save: give both sides a state again for the next input.
        processor->kept = "processor";
        controller->kept = "controller";
    }
    return 0;
}
