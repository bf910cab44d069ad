// A RAM Save record as it arrives with an instance's stored parameters: the bytes in a memory stream,
// read through the record's stream reader. A record that reads is written again and read back: the same
// bytes and the same content arrive; a refused record leaves the value as it was.
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/engine/ramsave/ramsavedata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Ombrix;

namespace {

constexpr size_t kMaxInput = 1 << 16;

void check(bool promise) {
    if (!promise) std::abort();
}

std::vector<uint8> bytesOf(RAMSaveData& record) {
    std::vector<uint8> bytes(static_cast<size_t>(record.getDataSize()));
    check(record.getData(bytes.data()));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    Korvane::IPtr<Korvane::FMemoryStream> input(new Korvane::FMemoryStream, false);
    if (size > 0) input->writeRaw(data, static_cast<Korvane::int64>(size));
    input->seek(0, Korvane::FStreamer::kSeekSet);

    Korvane::IPtr<RAMSaveDataValue> value(new RAMSaveDataValue, false);
    value->setEnabled(true);
    value->addIdentifier(RAMSaveData::Identifier{1, 2, 3});
    const std::vector<uint8> before = bytesOf(*value);
    if (!value->readFromStream(static_cast<Korvane::IBStream*>(input.get()))) {
        check(bytesOf(*value) == before);
        return 0;
    }
    // What was read is what the bytes hold.
    check(size >= 8);
    check(value->isEnabled() == (data[2] != 0));
    const std::vector<uint8> written = bytesOf(*value);
    check(written.size() <= size);
    check(std::memcmp(written.data() + 8, data + 8, written.size() - 8) == 0);

    Korvane::IPtr<Korvane::FMemoryStream> saved(new Korvane::FMemoryStream, false);
    check(value->writeToStream(static_cast<Korvane::IBStream*>(saved.get())));
    Korvane::IPtr<RAMSaveDataValue> again(new RAMSaveDataValue, false);
    check(again->readFromStream(static_cast<Korvane::IBStream*>(saved.get())));
    check(bytesOf(*again) == written);
    check(again->isEnabled() == value->isEnabled());
    check(again->getIdentifiers() == value->getIdentifiers());
    return 0;
}
