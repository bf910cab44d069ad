// An envelope-point block as it arrives with stored parameters: the bytes in a memory stream, read by an
// envelope component's points parameter and by a data value. A block that reads is written again and
// read back to the same points; a refused block leaves the envelope and the value as they were.
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/engine/envelopes/envelopepointvalues.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Ombrix;

namespace {

constexpr size_t kMaxInput = 1 << 14;

void check(bool promise) {
    if (!promise) std::abort();
}

Korvane::IPtr<Korvane::FMemoryStream> streamOf(const uint8_t* data, size_t size) {
    Korvane::IPtr<Korvane::FMemoryStream> stream(new Korvane::FMemoryStream, false);
    if (size > 0) stream->writeRaw(data, static_cast<Korvane::int64>(size));
    stream->seek(0, Korvane::FStreamer::kSeekSet);
    return stream;
}

std::vector<uint8> bytesOf(UDataValueBase& value) {
    std::vector<uint8> bytes(static_cast<size_t>(value.getDataSize()));
    check(value.getData(bytes.data()));
    return bytes;
}

bool samePoint(const EnvelopePoint& a, const EnvelopePoint& b) {
    return std::memcmp(&a, &b, sizeof(EnvelopePoint)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;

    // The data value: a refused block changes nothing, a read block writes back and reads again the same.
    Korvane::IPtr<EnvelopePointsValue> value(new EnvelopePointsValue, false);
    const std::vector<uint8> before = bytesOf(*value);
    auto input = streamOf(data, size);
    const bool readOk = value->readFromStream(input.get());
    if (!readOk) {
        check(bytesOf(*value) == before);
        check(size < 4 || (data[0] != 1 && data[0] != 2));
    } else {
        check(size >= 4 && (data[0] == 1 || data[0] == 2));
        const size_t pointSize = data[0] == 2 ? 16 : 32;
        const std::vector<uint8> written = bytesOf(*value);
        check(written.size() == 4 + 16 * ((size - 4) / pointSize));
        if (data[0] == 2 && data[1] == 0) check(std::memcmp(written.data() + 4, data + 4, written.size() - 4) == 0);
        Korvane::IPtr<Korvane::FMemoryStream> saved(new Korvane::FMemoryStream, false);
        check(value->writeToStream(static_cast<Korvane::IBStream*>(saved.get())));
        Korvane::IPtr<EnvelopePointsValue> again(new EnvelopePointsValue, false);
        check(again->readFromStream(saved.get()));
        check(again->equals(value.get()));
    }

    // The envelope component: the points are replaced (at most its capacity) or left alone.
    MultiPointEnvelopeN<5, 0> envelope;
    const std::vector<EnvelopePoint> old(envelope.pointsData(), envelope.pointsData() + envelope.pointCount());
    auto again = streamOf(data, size);
    envelope.setDataParameter(MultiPointEnvelope::kPointsDataId, again.get());
    check(envelope.pointCount() <= envelope.getCapacity());
    MultiPointEnvelope::EnvelopPoints* read = value->getDataObject();
    if (readOk) {
        check(envelope.pointCount() == std::min<uint32>(read->count(), envelope.getCapacity()));
        for (uint32 i = 0; i < envelope.pointCount(); ++i)
            check(!(envelope.pointsData()[i].time < 0.f));
    } else {
        // A refused block leaves the default points.
        check(envelope.pointCount() == old.size());
        for (uint32 i = 0; i < envelope.pointCount(); ++i)
            check(samePoint(envelope.pointsData()[i], old[i]));
    }
    (void)envelope.valueAt(0.5);

    auto table = streamOf(data, size);
    std::unique_ptr<float[]> custom = buildCustomFunctionTable(table.get());
    if (custom) check(custom[4097] == custom[4096] || custom[4096] != custom[4096]);
    return 0;
}
