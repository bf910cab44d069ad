// The payload of a broadcast-wave "bext" chunk as the wave reader hands it over: the bytes from the stream's
// position, the chunk size, and an attribute set that already holds the sample rate (the first byte picks
// it, or none). A payload that is read is written by our writer and read back: the second reading gives the
// same attributes (texts that fit their fields, record date, time reference, UMID, loudness), and writing
// those again gives the same bytes. A refused payload leaves the set as it was.
#include "base/audiofiles/bext/abroadcastchunkhandler.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/core/streams/fmemorystream.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Korvane;

namespace {

namespace Keys = AudioFileKeys;

constexpr size_t kMaxInput = 1 << 16;

void check(bool promise) {
    if (!promise) std::abort();
}

// A new set holding only the sample rate, when there is one.
KrMedia::PAttributes* newSet(double rate) {
    auto* set = new KrMedia::PAttributes;
    if (rate > 0) set->setFloat(Keys::kSampleRate, rate, 2);
    return set;
}

struct Held {
    KrMedia::PAttributes* set;
    explicit Held(KrMedia::PAttributes* set) : set(set) {}
    ~Held() { set->release(); }
};

bool readPayload(KrMedia::PAttributes* set, const std::string& bytes, int64 chunkSize) {
    std::string copy = bytes;
    FMemoryStream stream(copy.data(), static_cast<int64>(copy.size()));
    stream.byteOrder = FStreamer::kLittleEndian;
    ABroadcastChunkHandler handler(set);
    return handler.read(&stream, chunkSize);
}

std::string writePayload(KrMedia::PAttributes* set) {
    FMemoryStream stream;
    stream.byteOrder = FStreamer::kLittleEndian;
    ABroadcastChunkHandler handler(set);
    check(handler.write(&stream, -1));
    check(stream.getSize() == handler.chunkSize());
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

std::u16string text(const KrMedia::PAttributes* set, const char8* key) {
    const char16* value = set->getString16(key);
    return value ? std::u16string(value) : std::u16string();
}

bool sameValue(const KrMedia::PAttributes* a, const KrMedia::PAttributes* b, const char8* key) {
    const AttrVariant* first = a->peek(key);
    const AttrVariant* second = b->peek(key);
    if (!first || !second) return !first && !second;
    if (first->getType() != second->getType()) return false;
    if (first->getType() == AttrVariant::kInteger) return first->getInt() == second->getInt();
    if (first->getType() == AttrVariant::kFloat) return first->getFloat() == second->getFloat();
    if (first->getString8() || second->getString8())
        return first->getString8() && second->getString8() &&
               std::string(first->getString8()) == std::string(second->getString8());
    return text(a, key) == text(b, key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    static const double kRates[4] = {0, 44100, 48000, 96000};
    const double rate = kRates[data[0] & 3];
    // Mostly the payload's own length; sometimes a chunk size that claims more or less than is there.
    const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
    int64 chunkSize = static_cast<int64>(payload.size());
    if (data[0] & 4) chunkSize += (data[0] >> 3) - 16;

    Held first(newSet(rate));
    const bool read = readPayload(first.set, payload, chunkSize);
    if (!read) {
        // Nothing changed.
        check(first.set->countAttributes() == (rate > 0 ? 1 : 0));
        return 0;
    }
    check(chunkSize >= ABroadcastChunkHandler::kFixedSize && chunkSize <= static_cast<int64>(payload.size()));

    const std::string written = writePayload(first.set);
    Held second(newSet(rate));
    check(readPayload(second.set, written, static_cast<int64>(written.size())));
    check(writePayload(second.set) == written);

    // The coding history always has room; the fixed fields hold texts that fit whatever their UTF-8 form.
    check(sameValue(first.set, second.set, Keys::kBWFCodingHistory));
    const std::pair<const char8*, int32> fields[] = {{Keys::kBWFDescription, ABroadcastChunkHandler::kDescriptionSize},
                                                     {Keys::kAuthor, ABroadcastChunkHandler::kOriginatorSize},
                                                     {Keys::kBWFOrigRef, ABroadcastChunkHandler::kOriginatorRefSize}};
    for (const auto& [key, room] : fields)
        if (text(first.set, key).size() * 3 < static_cast<size_t>(room)) check(sameValue(first.set, second.set, key));
    for (const char8* key :
         {Keys::kRecordDate, Keys::kMUID, BroadcastKeys::kLoudnessValue, BroadcastKeys::kLoudnessRange,
          BroadcastKeys::kMaxTruePeakLevel, BroadcastKeys::kMaxMomentaryLoudness, BroadcastKeys::kMaxShortTermLoudness})
        check(sameValue(first.set, second.set, key));
    // The time reference in seconds, exact while the sample count is exact in a double. Without a rate the
    // reader keeps the sample count for the audio file to convert, and the writer stores none.
    double origin = 0;
    if (first.set->getFloat(Keys::kOriginTime, origin) && origin * rate < 4.0e15) {
        double back = 0;
        check(second.set->getFloat(Keys::kOriginTime, back));
        check(std::llround(back * rate) == std::llround(origin * rate));
    }
    return 0;
}
