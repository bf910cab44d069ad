#include "base/audiofiles/bext/abroadcastchunkhandler.h"

#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/iattributes.h"
#include "base/core/attributes/attrvariant.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Korvane {

namespace {

using Keys = ABroadcastChunkHandler;

// The fixed part of the payload, field by field.
struct FixedPart {
    std::array<uint8, Keys::kDescriptionSize> description{};
    std::array<uint8, Keys::kOriginatorSize> originator{};
    std::array<uint8, Keys::kOriginatorRefSize> originatorRef{};
    std::array<uint8, Keys::kDateSize> date{};
    std::array<uint8, Keys::kTimeSize> time{};
    uint32 timeReferenceLow = 0;
    uint32 timeReferenceHigh = 0;
    uint16 version = 2;
    std::array<uint8, Keys::kUmidSize> umid{};
    std::array<int16, 5> loudness{Keys::kNoLoudness, Keys::kNoLoudness, Keys::kNoLoudness, Keys::kNoLoudness,
                                  Keys::kNoLoudness};
};

// Loudness fields in stored order with their keys and lower limits (value, range, true peak,
// momentary, short-term).
struct LoudnessField {
    const char8* key;
    int32 minimum;
};
constexpr LoudnessField kLoudnessFields[5] = {
    {BroadcastKeys::kLoudnessValue, -9999},        {BroadcastKeys::kLoudnessRange, 0},
    {BroadcastKeys::kMaxTruePeakLevel, -9999},     {BroadcastKeys::kMaxMomentaryLoudness, -9999},
    {BroadcastKeys::kMaxShortTermLoudness, -9999},
};

uint16 getLE16(const uint8* p) {
    return static_cast<uint16>(p[0] | (p[1] << 8));
}
uint32 getLE32(const uint8* p) {
    return static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
           (static_cast<uint32>(p[3]) << 24);
}
void putLE16(uint8* p, uint16 v) {
    p[0] = static_cast<uint8>(v & 0xFF);
    p[1] = static_cast<uint8>(v >> 8);
}
void putLE32(uint8* p, uint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8>((v >> (8 * i)) & 0xFF);
}

template <size_t N> void copyIn(std::array<uint8, N>& field, const uint8*& p) {
    std::memcpy(field.data(), p, N);
    p += N;
}
template <size_t N> void copyOut(const std::array<uint8, N>& field, uint8*& p) {
    std::memcpy(p, field.data(), N);
    p += N;
}

FixedPart decodeFixedPart(const uint8* bytes) {
    FixedPart part;
    const uint8* p = bytes;
    copyIn(part.description, p);
    copyIn(part.originator, p);
    copyIn(part.originatorRef, p);
    copyIn(part.date, p);
    copyIn(part.time, p);
    part.timeReferenceLow = getLE32(p);
    part.timeReferenceHigh = getLE32(p + 4);
    part.version = getLE16(p + 8);
    p += 10;
    copyIn(part.umid, p);
    for (int16& value : part.loudness) {
        value = static_cast<int16>(getLE16(p));
        p += 2;
    }
    return part;
}

void encodeFixedPart(const FixedPart& part, uint8* bytes) {
    uint8* p = bytes;
    copyOut(part.description, p);
    copyOut(part.originator, p);
    copyOut(part.originatorRef, p);
    copyOut(part.date, p);
    copyOut(part.time, p);
    putLE32(p, part.timeReferenceLow);
    putLE32(p + 4, part.timeReferenceHigh);
    putLE16(p + 8, part.version);
    p += 10;
    copyOut(part.umid, p);
    for (int16 value : part.loudness) {
        putLE16(p, static_cast<uint16>(value));
        p += 2;
    }
    std::memset(p, 0, Keys::kReservedSize);
}

// The text of a field up to its first zero byte (at most its width).
template <size_t N> std::string fieldText(const std::array<uint8, N>& field) {
    size_t length = 0;
    while (length < N && field[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(field.data()), length);
}

// UTF-8 cut to at most limit bytes without splitting a character.
std::string cutUtf8(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<uint8>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

template <size_t N> void putFieldText(std::array<uint8, N>& field, const std::string& text) {
    std::string cut = cutUtf8(text, N);
    std::memcpy(field.data(), cut.data(), cut.size());
}

void setWideFromUtf8(KrMedia::IAttributes* attributes, const char8* key, const std::string& utf8, int32 flags) {
    if (utf8.empty()) return;
    String text;
    text.assignFromUtf8(utf8.c_str());
    if (!text.isWide()) text.toWideString();
    attributes->setAttribute(key, AttrVariant::initString16(text.text16()), flags);
}

// The attribute's text as UTF-8 (8-bit texts are ANSI); false when the key holds no text.
bool getUtf8(KrMedia::IAttributes* attributes, const char8* key, std::string& utf8) {
    AttrVariant value;
    if (attributes->getAttribute(key, value) != kResultOk) return false;
    String text;
    if (const char16* wide = value.getString16())
        text.assignFromWide(wide);
    else if (const char8* narrow = value.getString8())
        text.assign8(narrow);
    else
        return false;
    utf8 = toUtf8(text);
    return true;
}

// "a:b:c" with three decimal numbers and nothing else.
bool scanColonTriple(const std::string& text, int32& a, int32& b, int32& c) {
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%n", &a, &b, &c, &consumed) != 3) return false;
    return static_cast<size_t>(consumed) == text.size();
}

// The date of the field as a day number (0 when none).
uint32 parseDate(const std::string& text) {
    int32 year = 0, month = 0, day = 0;
    if (scanColonTriple(text, year, month, day)) {
        if (year < 0 || month < 1 || month > 12 || day < 1) return 0;
        if (year < 100) year += 1900;
        return CmDate::isValid(day, month, year) ? CmDate::julianDay(day, month, year) : 0;
    }
    String string;
    string.assignFromUtf8(text.c_str());
    CmDate date;
    return date.parse(string) ? date.getDayNumber() : 0;
}

// The time of day of the field; false when neither pattern nor parser accepts it.
bool parseTime(const std::string& text, int32& hour, int32& minute, int32& second) {
    if (scanColonTriple(text, hour, minute, second))
        return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    String string;
    string.assignFromUtf8(text.c_str());
    CmTime time;
    if (!time.parse(string)) return false;
    hour = time.hour();
    minute = time.minute();
    second = time.second();
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The coding history room of a new chunk: at least kMinHistoryRoom, and even, so that the chunk ends on a
// word boundary and the chunks behind it need no pad byte.
int64 newHistoryRoom(const std::string& history) {
    const int64 room = std::max<int64>(ABroadcastChunkHandler::kMinHistoryRoom, static_cast<int64>(history.size()));
    return room + (room & 1);
}

} // namespace

bool ABroadcastChunkHandler::read(FStream* stream, int64 chunkSize) {
    if (!stream || !attributes) return false;
    // The fixed part must be there whole; a coding history is bounded so no absurd amount is read.
    if (chunkSize < kFixedSize || chunkSize - kFixedSize > kMaxHistorySize) return false;

    std::array<uint8, kFixedSize> bytes{};
    if (stream->readRaw(bytes.data(), kFixedSize) != kFixedSize) return false;
    FixedPart part = decodeFixedPart(bytes.data());
    if (part.version < 2) part.loudness.fill(kNoLoudness);

    std::string history;
    if (chunkSize > kFixedSize) {
        int64 remaining = chunkSize - kFixedSize;
        std::vector<char> buffer;
        // Grow as bytes actually arrive, so a size field larger than the stream allocates nothing absurd.
        constexpr int64 kStep = 65536;
        while (remaining > 0) {
            int64 step = std::min(remaining, kStep);
            size_t at = buffer.size();
            buffer.resize(at + static_cast<size_t>(step));
            if (stream->readRaw(buffer.data() + at, step) != step) return false;
            remaining -= step;
        }
        size_t length = 0;
        while (length < buffer.size() && buffer[length] != 0)
            ++length;
        history.assign(buffer.data(), length);
    }

    setWideFromUtf8(attributes, AudioFileKeys::kBWFDescription, fieldText(part.description), 0);
    setWideFromUtf8(attributes, AudioFileKeys::kAuthor, fieldText(part.originator), 0);
    setWideFromUtf8(attributes, AudioFileKeys::kBWFOrigRef, fieldText(part.originatorRef), 2);

    // Record date: the date field, the time field, or both.
    std::string dateText = fieldText(part.date);
    std::string timeText = fieldText(part.time);
    uint32 day = dateText.empty() ? 0 : parseDate(dateText);
    int32 hour = 0, minute = 0, second = 0;
    bool hasTime = false;
    if (!timeText.empty()) {
        if (day == 0) {
            CmDate today;
            today.setToday();
            day = today.getDayNumber();
        }
        hasTime = parseTime(timeText, hour, minute, second);
    }
    if (day != 0) {
        CmTime combined(CmDate(day), hasTime ? hour : 0, hasTime ? minute : 0, hasTime ? second : 0);
        if (combined.getSeconds() != 0)
            attributes->setAttribute(AudioFileKeys::kRecordDate,
                                     AttrVariant::constructInt(static_cast<int64>(combined.getSeconds())), 2);
    }

    // Time reference: seconds when the rate is known, else the sample count for later conversion.
    uint64 samples = (static_cast<uint64>(part.timeReferenceHigh) << 32) | part.timeReferenceLow;
    if (samples != 0) {
        double rate = 0.0;
        if (KrMedia::getNumberAttribute(*attributes, AudioFileKeys::kSampleRate, rate) && rate > 0.0)
            attributes->setAttribute(AudioFileKeys::kOriginTime,
                                     AttrVariant::constructFloat(static_cast<double>(samples) / rate), 2);
        else
            attributes->setAttribute(AudioFileKeys::kOriginTimeSamples,
                                     AttrVariant::constructInt(static_cast<int64>(samples)), 0);
    }

    // UMID: at least 16 bytes, up to the last non-zero one, as upper-case hexadecimal.
    int32 last = -1;
    for (int32 i = kUmidSize - 1; i >= 0; --i)
        if (part.umid[static_cast<size_t>(i)] != 0) {
            last = i;
            break;
        }
    if (last > 0) {
        int32 count = std::max(16, last + 1);
        std::string hex;
        static const char8 digits[] = "0123456789ABCDEF";
        for (int32 i = 0; i < count; ++i) {
            hex += digits[part.umid[static_cast<size_t>(i)] >> 4];
            hex += digits[part.umid[static_cast<size_t>(i)] & 0x0F];
        }
        attributes->setAttribute(AudioFileKeys::kMUID, AttrVariant::fromString8(hex.c_str()), 2);
    }

    setWideFromUtf8(attributes, AudioFileKeys::kBWFCodingHistory, history, 2);

    if (part.version > 1) {
        for (size_t i = 0; i < 5; ++i) {
            int32 value = part.loudness[i];
            if (value >= kLoudnessFields[i].minimum && value <= 9999)
                attributes->setAttribute(kLoudnessFields[i].key, AttrVariant::constructFloat(value / 100.0), 2);
        }
    }
    return true;
}

bool ABroadcastChunkHandler::write(FStream* stream, int64 size) {
    if (!stream || !attributes) return false;
    if (size != -1 && size < kFixedSize) return false;

    FixedPart part;
    std::string text;
    if (getUtf8(attributes, AudioFileKeys::kBWFDescription, text)) putFieldText(part.description, text);
    if (getUtf8(attributes, AudioFileKeys::kAuthor, text)) putFieldText(part.originator, text);
    if (getUtf8(attributes, AudioFileKeys::kBWFOrigRef, text)) putFieldText(part.originatorRef, text);

    double number = 0.0;
    if (KrMedia::getNumberAttribute(*attributes, AudioFileKeys::kRecordDate, number) && number >= 0.0 &&
        number <= 4294967295.0) {
        CmTime time(static_cast<uint32>(number));
        CmDate date = time.date();
        char8 buffer[64];
        std::snprintf(buffer, sizeof buffer, "%04d:%02d:%02d", static_cast<int>(date.year()),
                      static_cast<int>(date.month()), static_cast<int>(date.day()));
        putFieldText(part.date, buffer);
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(time.hour()),
                      static_cast<int>(time.minute()), static_cast<int>(time.second()));
        putFieldText(part.time, buffer);
    }

    double origin = 0.0;
    if (KrMedia::getNumberAttribute(*attributes, AudioFileKeys::kOriginTime, origin)) {
        double rate = 44100.0;
        double stored = 0.0;
        if (KrMedia::getNumberAttribute(*attributes, AudioFileKeys::kSampleRate, stored)) rate = stored;
        double samples = std::floor(origin * rate + 0.5);
        // A negative, endless or unrepresentable origin stores no time reference.
        uint64 reference = 0;
        if (std::isfinite(samples) && samples > 0.0 && samples < 18446744073709551616.0)
            reference = static_cast<uint64>(samples);
        part.timeReferenceLow = static_cast<uint32>(reference & 0xFFFFFFFFu);
        part.timeReferenceHigh = static_cast<uint32>(reference >> 32);
    }

    AttrVariant muid;
    if (attributes->getAttribute(AudioFileKeys::kMUID, muid) == kResultOk && muid.getString8()) {
        std::string hex = muid.getString8();
        bool valid = !hex.empty() && hex.size() % 2 == 0;
        for (char c : hex)
            valid = valid && hexDigit(c) >= 0;
        if (valid) {
            size_t count = std::min<size_t>(hex.size() / 2, kUmidSize);
            for (size_t i = 0; i < count; ++i)
                part.umid[i] = static_cast<uint8>(hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]));
        }
    }

    for (size_t i = 0; i < 5; ++i) {
        double value = 0.0;
        if (!KrMedia::getNumberAttribute(*attributes, kLoudnessFields[i].key, value) || !std::isfinite(value)) continue;
        double hundredths = std::round(value * 100.0); // ties away from zero
        // Kept inside 16 bits and off the "not present" mark.
        hundredths = std::clamp(hundredths, -32768.0, 32766.0);
        part.loudness[i] = static_cast<int16>(hundredths);
    }

    std::string history;
    getUtf8(attributes, AudioFileKeys::kBWFCodingHistory, history);
    int64 room = size == -1 ? newHistoryRoom(history) : size - kFixedSize;
    if (static_cast<int64>(history.size()) > room) history = cutUtf8(history, static_cast<size_t>(room));

    std::array<uint8, kFixedSize> bytes{};
    encodeFixedPart(part, bytes.data());
    if (stream->writeRaw(bytes.data(), kFixedSize) != kFixedSize) return false;
    if (!history.empty() &&
        stream->writeRaw(history.data(), static_cast<int64>(history.size())) != static_cast<int64>(history.size()))
        return false;
    int64 zeros = room - static_cast<int64>(history.size());
    static const uint8 kZeros[4096] = {};
    while (zeros > 0) {
        int64 step = std::min<int64>(zeros, sizeof kZeros);
        if (stream->writeRaw(kZeros, step) != step) return false;
        zeros -= step;
    }
    return true;
}

int64 ABroadcastChunkHandler::chunkSize() const {
    std::string history;
    if (attributes) getUtf8(attributes, AudioFileKeys::kBWFCodingHistory, history);
    return kFixedSize + newHistoryRoom(history);
}

} // namespace Korvane
