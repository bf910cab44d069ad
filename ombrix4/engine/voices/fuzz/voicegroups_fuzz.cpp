// Voice-group tables as they arrive in presets and module states: a table that reads is written again, read
// back and must give the same bytes; a refused one leaves the table as it was.
#include "ombrix4/engine/voices/voicegroupsdata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    auto* value = new Ombrix::VoiceGroupsDataValue;
    std::vector<uint8_t> before(static_cast<size_t>(value->getDataSize()));
    value->getData(before.data());
    if (value->setData(data, static_cast<Ombrix::int32>(size))) {
        std::vector<uint8_t> written(static_cast<size_t>(value->getDataSize()));
        if (!value->getData(written.data())) std::abort();
        auto* again = new Ombrix::VoiceGroupsData;
        if (!again->setData(written.data(), static_cast<Ombrix::int32>(written.size()))) std::abort();
        std::vector<uint8_t> rewritten(static_cast<size_t>(again->getDataSize()));
        again->getData(rewritten.data());
        if (rewritten != written) std::abort();
        if (data[0] == 0 && (written.size() != size || std::memcmp(written.data(), data, size) != 0)) std::abort();
        again->release();
    } else {
        std::vector<uint8_t> after(static_cast<size_t>(value->getDataSize()));
        value->getData(after.data());
        if (after != before) std::abort();
    }
    value->release();
    return 0;
}
