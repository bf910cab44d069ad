// Stored pitch-mark blocks of the PSOLA stream filter (part of a saved state): a block is taken whole or
// refused whole; a taken block is written out again and read back to the same marks.
#include "ombrix4/streaming/filters/psolastreamfilter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    Ombrix::PSOLAStreamFilter filter(nullptr);
    if (!filter.setAnalysisData(data, static_cast<int32_t>(size))) {
        if (filter.getPitchMarks() || filter.getAnalysisDataSize() != 0) std::abort();
        return 0;
    }
    const int32_t written = filter.getAnalysisDataSize();
    if (written != 4 + 24 * static_cast<int32_t>((size - 4) / 24)) std::abort();
    std::vector<uint8_t> copy(static_cast<size_t>(written));
    if (!filter.getAnalysisData(copy.data(), written)) std::abort();
    Ombrix::PSOLAStreamFilter again(nullptr);
    if (!again.setAnalysisData(copy.data(), written)) std::abort();
    const Ombrix::CPitchMarks* a = filter.getPitchMarks();
    const Ombrix::CPitchMarks* b = again.getPitchMarks();
    if (a->getCount() != b->getCount() ||
        (a->getCount() > 0 &&
         std::memcmp(a->getRecords(), b->getRecords(), static_cast<size_t>(a->getCount()) * 24) != 0))
        std::abort();
    return 0;
}
