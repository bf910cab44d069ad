// A sample file's cached facts as they arrive with a zone's stored parameters: the bytes in a memory stream,
// read through the record's stream reader. A refused record leaves the record as it was (facts, name and
// decoder block); a record that reads is written again and read back to the same content, and the new
// stored form is written in this machine's byte order with the fields, name and decoder block of the input.
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/engine/components/samplefilecacheinfo.h"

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

std::vector<uint8> bytesOf(SampleOscFileCacheInfo& record) {
    std::vector<uint8> bytes(static_cast<size_t>(record.getDataSize()));
    check(record.getData(bytes.data()));
    return bytes;
}

// A record with a decoder block, so that a refused read can be seen to keep it.
void fillKnown(SampleOscFileCacheInfo& record) {
    record.facts.fileSize = 4096;
    record.facts.channelCount = 2;
    record.facts.sampleRate = 48000.0f;
    record.facts.frameCount = 1000;
    setCompressedKind(record.facts, 1);
    const uint8 block[5] = {1, 2, 3, 4, 5};
    check(setFactsExtra(record.facts, block, 5));
    record.fileName = Korvane::FString(u"Known.wav");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    Korvane::IPtr<Korvane::FMemoryStream> input(new Korvane::FMemoryStream, false);
    if (size > 0) input->writeRaw(data, static_cast<Korvane::int64>(size));
    input->seek(0, Korvane::FStreamer::kSeekSet);

    Korvane::IPtr<SampleOscFileCacheInfo> record(new SampleOscFileCacheInfo, false);
    fillKnown(*record);
    const std::vector<uint8> before = bytesOf(*record);
    if (!record->readFromStream(static_cast<Korvane::IBStream*>(input.get()))) {
        check(bytesOf(*record) == before);
        return 0;
    }
    // What was read is what the bytes hold: same size, and every field, the name and the decoder block as
    // they came when the input was in this machine's byte order (the decoder size only counts with a
    // compressed kind: without one it reads as 0).
    const std::vector<uint8> written = bytesOf(*record);
    check(written.size() == size);
    check(written[0] == 0 && written[1] == SampleOscFileCacheInfo::kVersion);
    if (data[0] == 0) {
        // The terminator after the name is written as 0 whatever the input held there.
        constexpr size_t kExtraSizeAt = 2 + 36;
        const size_t terminatorAt = 70 + 2 * static_cast<size_t>(record->fileName.length());
        check(std::memcmp(written.data() + 2, data + 2, kExtraSizeAt - 2) == 0);
        check(std::memcmp(written.data() + kExtraSizeAt + 4, data + kExtraSizeAt + 4,
                          terminatorAt - kExtraSizeAt - 4) == 0);
        check(written[terminatorAt] == 0 && written[terminatorAt + 1] == 0);
        check(std::memcmp(written.data() + terminatorAt + 2, data + terminatorAt + 2, size - terminatorAt - 2) == 0);
        if (record->facts.storedExtraSize() > 0)
            check(std::memcmp(written.data() + kExtraSizeAt, data + kExtraSizeAt, 4) == 0);
    }

    Korvane::IPtr<SampleOscFileCacheInfo> again(new SampleOscFileCacheInfo, false);
    check(again->setData(written.data(), static_cast<int32>(written.size())));
    check(bytesOf(*again) == written);
    // NaN rates never compare equal; everything else must.
    if (record->facts.sampleRate == record->facts.sampleRate) check(again->equals(*record));
    return 0;
}
