// A module preset file as a user's file arrives: the bytes in a memory stream, loaded directly into an
// effect module (fake processors and controller that read a length-prefixed state). A preset that loads is
// saved again from the state the module received and loaded into a new module: the same state arrives.
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/engine/modulestate/modulestate.h"
#include "ombrix4/engine/modulestate/tests/modulestatefakes.h"

#include <cstdint>
#include <cstdlib>

using namespace Ombrix;
using namespace Ombrix::ModuleStateTest;

namespace {

constexpr size_t kMaxInput = 1 << 16;

void check(bool promise) {
    if (!promise) std::abort();
}

IBStream* asStream(Korvane::FMemoryStream* stream) {
    return static_cast<IBStream*>(stream);
}

FUnknown* unknownOf(FakeModule* module) {
    return static_cast<IModuleController*>(module);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    IPtr<Korvane::FMemoryStream> input(new Korvane::FMemoryStream, false);
    if (size > 0) input->writeRaw(data, static_cast<Korvane::int64>(size));
    input->seek(0, Korvane::FStreamer::kSeekSet);
    IPtr<FakeModule> module(new FakeModule, false);
    module->addProcessor();
    module->addProcessor()->wrapper = false;
    int32 result = loadModuleState(asStream(input.get()), unknownOf(module.get()), false);
    if (result != 0) return 0;
    check(module->controller->componentStates.size() == 1);
    check(module->processors[0]->received.size() == 1);
    check(module->processors[1]->received.empty());
    const std::string state = module->controller->componentStates[0];
    check(module->processors[0]->received[0] == state);
    if (state == "<bad>" || state == "<short>") return 0; // the fakes could not read it: nothing to repeat

    module->processors[0]->state = state;
    IPtr<Korvane::FMemoryStream> saved(new Korvane::FMemoryStream, false);
    check(saveModuleState(asStream(saved.get()), unknownOf(module.get())) == 0);
    saved->seek(0, Korvane::FStreamer::kSeekSet);
    IPtr<FakeModule> again(new FakeModule, false);
    again->addProcessor();
    check(loadModuleState(asStream(saved.get()), unknownOf(again.get()), false) == 0);
    check(again->controller->componentStates.size() == 1 && again->controller->componentStates[0] == state);
    return 0;
}
