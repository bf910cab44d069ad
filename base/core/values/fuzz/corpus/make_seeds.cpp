// Writes the seeds of the value-text fuzz targets (wildcard, datetimetext, formattedvalue, cmuidtext) with
// the value classes' own writers. Not part of the build; see README.md beside it for the command.
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmregularexpression.h"
#include "base/core/values/cmtime.h"
#include "base/core/values/cmuid.h"
#include "base/core/values/formattedvalue.h"
#include "base/os/system/osclock.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

using Bytes = std::vector<uint8_t>;

class StreamArchive : public FObjectArchive {
public:
    StreamArchive(FMemoryStream* stream, bool writing) : FObjectArchive(stream, writing), memory(stream) {}
    bool writeObject(CmObject*, bool) override { return false; }
    CmObject* readObject(const char8*, bool) override { return nullptr; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
    FStreamer* getStreamer() const override { return memory; }

private:
    FMemoryStream* memory;
};

std::string folder;

void save(const char* target, const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder + "/" + target + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The text as one byte a character (the targets' 8-bit form).
Bytes narrow(uint8_t flags, const String& text) {
    Bytes bytes{flags};
    for (uint32 i = 0; i < text.length(); ++i)
        bytes.push_back(static_cast<uint8_t>(text.getChar16(i)));
    return bytes;
}

Bytes contentOf(const FMemoryStream& stream) {
    const uint8* data = stream.getData();
    return data ? Bytes(data, data + stream.getSize()) : Bytes();
}

void wildcardSeeds() {
    struct Seed {
        const char* name;
        const char16* pattern;
        const char* text;
        bool caseSensitive;
    };
    const Seed seeds[] = {
        {"extension", u"*.wav", "Kick 01.WAV", false},
        {"one_or_none", u"Snare?", "Snare2", true},
        {"escaped", u"a\\*b\\?", "a*b?", true},
        {"double_star", u"**plain", "**PLAIN", false},
        {"inner_star", u"Take*Copy", "Take 3 Copy", true},
    };
    for (const Seed& s : seeds) {
        CmRegularExpression expression(s.pattern, s.caseSensitive);
        const String pattern(s.pattern);
        Bytes plain = narrow(s.caseSensitive ? 1 : 0, pattern);
        plain.push_back(0);
        for (const char* c = s.text; *c; ++c)
            plain.push_back(static_cast<uint8_t>(*c));
        save("wildcard", s.name, plain);
    }
    // A stored pattern record, as the archive writer makes it.
    CmRegularExpression stored(u"Loop*.aif", false);
    FMemoryStream stream;
    StreamArchive archive(&stream, true);
    stored.write(archive);
    const Bytes body = contentOf(stream);
    Bytes record{4, static_cast<uint8_t>(body.size())};
    record.insert(record.end(), body.begin(), body.end());
    for (const char* c = "loop 7.AIF"; *c; ++c)
        record.push_back(static_cast<uint8_t>(*c));
    save("wildcard", "stored_record", record);
}

void dateTimeSeeds() {
    Os::setTimeZone("EST5EDT,M4.1.0,M10.5.0");
    CmTime::loadZoneSettings();
    const CmDate dates[] = {CmDate(6, 4, 2021), CmDate(29, 2, 1904), CmDate(31, 12, 2036)};
    int index = 0;
    for (const CmDate& date : dates) {
        for (int32 kind : {0, 1}) {
            String text;
            date.formatText(text, kind);
            save("datetimetext", "date_" + std::to_string(index) + "_kind" + std::to_string(kind), narrow(1, text));
        }
        ++index;
    }
    CmTime clock(15, 4, 5);
    String clockText;
    clock.formatText(clockText, true);
    save("datetimetext", "time_of_day", narrow(1 | (1 << 3), clockText));
    String shortClock;
    clock.formatText(shortClock, false);
    save("datetimetext", "time_without_seconds", narrow(2 | (1 << 3), shortClock));
    CmTime moment(CmDate(6, 4, 2021), 15, 4, 5);
    String momentText;
    formatDateTime(momentText, moment.getSeconds());
    save("datetimetext", "moment", narrow(1 | (1 << 3), momentText));
    save("datetimetext", "date_and_time", narrow(2 | (2 << 3), momentText));
    String internet;
    CmTime::formatInternetDate(CmDate(6, 4, 2021), CmTime(54245u), internet);
    save("datetimetext", "internet_date", narrow(0 | (1 << 3), internet));
}

void formattedValueSeeds() {
    const double sizes[] = {512, 1536, 5.5 * 1048576, 3.25 * 1073741824.0, 2.5 * 1099511627776.0};
    int index = 0;
    for (double bytes : sizes) {
        String text;
        formatSize(text, bytes);
        save("formattedvalue", "size_" + std::to_string(index++), narrow(0, text));
    }
    String number;
    formatValue(number, -1234567890123, kValuePlainNumber);
    save("formattedvalue", "number", narrow(1, number));
    String rate;
    formatValue(rate, 44100, kValueSampleRate);
    save("formattedvalue", "sample_rate", narrow(1 | (1 << 4), rate));
    String version;
    formatVersion(version, 4, 2, 17);
    save("formattedvalue", "version", narrow(2, version));
    String shortVersion;
    formatVersion(shortVersion, 1, 12, 0);
    save("formattedvalue", "version_out_of_range", narrow(3, shortVersion));
}

void uidSeeds() {
    CmUID id(0x0AF38EA1, 0x40F24B14, 0x965BF97C, 0xA4FF94D1);
    String text;
    id.toString(text);
    save("cmuidtext", "attribute", narrow(0, text));
    FAttributes attributes;
    id.storeAttributes(attributes);
    String stored;
    attributes.getString("GUID", stored);
    Bytes wide{2};
    for (uint32 i = 0; i < stored.length(); ++i) {
        wide.push_back(static_cast<uint8_t>(stored.getChar16(i)));
        wide.push_back(static_cast<uint8_t>(stored.getChar16(i) >> 8));
    }
    save("cmuidtext", "attribute_wide", wide);
    FMemoryStream stream;
    StreamArchive archive(&stream, true);
    id.write(archive);
    Bytes record{1};
    const Bytes body = contentOf(stream);
    record.insert(record.end(), body.begin(), body.end());
    save("cmuidtext", "digit_record", record);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds CORPUS_FOLDER\n");
        return 1;
    }
    folder = argv[1];
    wildcardSeeds();
    dateTimeSeeds();
    formattedValueSeeds();
    uidSeeds();
    return 0;
}
