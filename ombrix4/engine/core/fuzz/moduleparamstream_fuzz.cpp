// A module parameter stream as the document side hands it to a module: the bytes in a memory stream, restored
// into a module that records every entry it is given. A refused stream gives the module nothing; a restored
// one, written again, restores the same entries (in both byte orders).
#include "ombrix4/engine/core/tests/parameterstreamwriter.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Ombrix;
using namespace Ombrix::EngineTest;

namespace {

constexpr size_t kMaxInput = 1 << 16;

void check(bool promise) {
    if (!promise) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    std::vector<unsigned char> bytes(data, data + size);
    Korvane::MemoryStream input(bytes.empty() ? nullptr : bytes.data(), static_cast<Korvane::int64>(bytes.size()));
    auto* first = new StateRecorder;
    const tresult result = first->setState(&input);
    if (result != Korvane::kResultOk) {
        check(first->entries.empty());
    } else {
        check(first->entries.size() <= static_cast<size_t>(ModuleProcessor::kMaxStateEntries));
        for (const bool swapped : {false, true}) {
            auto* second = new StateRecorder;
            check(first->rewrite(swapped).restore(*second) == Korvane::kResultOk);
            check(second->sameEntries(*first));
            second->release();
        }
    }
    first->release();
    return 0;
}
