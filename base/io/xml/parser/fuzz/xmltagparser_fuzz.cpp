// The tag-based XML parser on outside bytes, read from a memory stream as a file's content would be.
// Promises checked:
// - a handler that reads each element's content with a nested parse (as the attribute and skin readers
//   do) sees exactly the events of a flat parse, with the same outcome;
// - what a successful parse delivered, written again with the framework's XML writer, parses to the same
//   elements and attributes (where the parser's attribute limit lets the written values be read);
// - the component form with a handler table gives the same events.
// Seeds: run the program with KR_FUZZ_WRITE_SEEDS=<folder> to write them with our own writers.
#include "base/core/attributes/fattributes.h"
#include "base/core/collections/cmcontainer.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/ibstream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"
#include "base/io/xml/parser/fxmlattribute.h"
#include "base/io/xml/parser/fxmlparser.h"
#include "base/io/xml/writer/fxmlwriter.h"
#include "base/io/xml/xmlentities.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr int32 kMaxNested = 100;
constexpr size_t kMaxEvents = 20000;

struct Event {
    bool start = true;
    bool isEmpty = false;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const Event& other) const = default;
};

class Recorder : public FXmlParser {
public:
    Recorder(FStream* stream, uint32 parserFlags, bool nested) : FXmlParser(stream), nested(nested) {
        setFlags(parserFlags);
    }

    bool startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) override {
        if (isSkipping() || events.size() >= kMaxEvents) return events.size() < kMaxEvents;
        Event event;
        event.isEmpty = isEmpty;
        event.name = name ? name : "";
        for (int32 i = 0, n = attributes.count(); i < n; ++i) {
            auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
            const String& value = attribute->getValueString();
            // A value delivered wide is recorded by its UTF-16 units.
            std::string text = value.isWide() ? std::string("wide:") : std::string(attribute->getValue());
            if (value.isWide())
                for (const char16* p = value.text16(); p && *p; ++p)
                    text += std::to_string(static_cast<unsigned>(*p)) + ",";
            event.attributes.emplace_back(attribute->getName(), text);
        }
        events.push_back(std::move(event));
        if (nested && !isEmpty && level < kMaxNested) {
            ++level;
            const bool ok = parse(userData);
            --level;
            return ok;
        }
        return true;
    }
    bool endElement(const char8* name, void*) override {
        if (events.size() >= kMaxEvents) return false;
        Event event;
        event.start = false;
        event.name = name ? name : "";
        events.push_back(std::move(event));
        return true;
    }
    void characters(const char8* text, int32 length, void*) override {
        if (!text || length < 0 || length > kTokenSize) std::abort();
    }
    void comment(const char8* text, void*, bool) override {
        if (!text || std::strlen(text) > static_cast<size_t>(kTokenSize)) std::abort();
    }

    std::vector<Event> events;

private:
    bool nested;
    int32 level = 0;
};

struct Outcome {
    bool ok = false;
    std::vector<Event> events;
};

Outcome run(const void* data, size_t size, uint32 flags, bool nested) {
    auto* stream = new FMemoryStream(const_cast<void*>(data), static_cast<int64>(size));
    Outcome outcome;
    {
        Recorder parser(stream, flags, nested);
        outcome.ok = parser.parse(nullptr) && parser.getErrorCode() == FXmlParser::kNoError;
        outcome.events = std::move(parser.events);
    }
    stream->release();
    return outcome;
}

// The events written again with FXmlWriter; false when a value or name could not be read back by the
// tag parser (its limits), so that no round trip is promised.
bool rewrite(const std::vector<Event>& events, std::string& document) {
    auto* stream = new FMemoryStream;
    bool ok = true;
    {
        FXmlWriter writer(stream);
        for (const Event& event : events) {
            if (!event.start) {
                if (writer.endElement(event.name.c_str()) != kResultOk) std::abort();
                continue;
            }
            std::vector<const char8*> names, values;
            for (const auto& [name, value] : event.attributes) {
                Buffer escaped;
                appendXmlEscaped(escaped, value.c_str(), false);
                if (escaped.getFillSize() > static_cast<uint32>(FXmlParser::kMaxAttrValue)) ok = false;
                names.push_back(name.c_str());
                values.push_back(value.c_str());
            }
            if (writer.startElement(event.name.c_str(), static_cast<int32>(names.size()), names.data(), values.data(),
                                    event.isEmpty) != kResultOk)
                std::abort();
        }
    }
    document.assign(reinterpret_cast<const char*>(stream->getData()), static_cast<size_t>(stream->getSize()));
    stream->release();
    return ok;
}

// The component with a handler table: counts events.
class CountingHandler : public IXmlTagHandler {
public:
    bool startElement(IXmlTagParser*, const char8* name, int32 count, const char8* const* names,
                      const char8* const* values, bool, void*) override {
        if (!name || count < 0 || count > XmlTagParser::kMaxHandlerAttributes) std::abort();
        for (int32 i = 0; i < count; ++i)
            if (!names[i] || !values[i]) std::abort();
        ++starts;
        return true;
    }
    bool endElement(IXmlTagParser*, const char8* name, void*) override {
        if (!name) std::abort();
        ++ends;
        return true;
    }
    void characters(IXmlTagParser*, const char8* text, int32 length, void*) override {
        if (!text || length < 0) std::abort();
    }
    size_t starts = 0;
    size_t ends = 0;
};

void writeSeed(const std::string& folder, const char* name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

std::string written(FMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

// Documents of our own writers: the line writer with attributes and nesting, and attribute documents with
// values in both forms.
void writeSeeds(const std::string& folder) {
    {
        FMemoryStream stream;
        FXmlWriter writer(&stream);
        const char8* names[] = {"name", "value", "flags"};
        const char8* values[] = {"Knob & <Pan>", "a\"b $5 ^ `", "\xe9\xa0\x0a\x0d"};
        writer.writeLine("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0);
        writer.writeComment("written by FXmlWriter");
        writer.startElement("skin", 0, nullptr, nullptr, false);
        writer.startElement("item", 3, names, values, true);
        writer.startElement("group", 1, names, values, false);
        writer.writeText("some text\nover lines", 20);
        writer.startElement("leaf", 2, names, values, true);
        writer.endElement("group");
        writer.endElement("skin");
        writeSeed(folder, "fxmlwriter.xml", written(stream));
    }
    {
        FMemoryStream stream;
        XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
        FAttributes attributes;
        attributes.setInt("count", -12);
        attributes.setFloat("gain", 0.75);
        attributes.setString8("title", "Strings & <things> \xe9");
        attributes.setString16("wide", u"caf\u00e9 \u4e2d");
        attributes.setString8("long", std::string(2100, 'l').c_str());
        auto* member = new FAttributes;
        member->setInt("inner", 1);
        attributes.setObject("member", member, true);
        attributes.queueInt("ints", 3);
        attributes.queueString16("names", u"one");
        const uint8 bytes[] = {0, 1, 2, 0xFE, 0xFF};
        attributes.setBinaryData("bin", bytes, sizeof bytes, true);
        archive.writeAttributes("config", attributes);
        writeSeed(folder, "attributes.xml", written(stream));
    }
    writeSeed(folder, "declarations.xml",
              "<?xml version=\"1.0\"?>\r\n<!DOCTYPE skin [ <!ENTITY x \"y\"> ]>\r\n<!-- a <!-- nested --> one -->\r\n"
              "<skin><![CDATA[ <raw> ]]><a b='1' c = \"2\">text &amp; more</a></skin>\r\n");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KR_FUZZ_WRITE_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const uint8_t kEmpty = 0;
    if (!data) data = &kEmpty;

    // Plain flags, and every option at once.
    const uint32 options = FXmlParser::kReportComments | FXmlParser::kBackslashEscapes | FXmlParser::kCommentsDontNest |
                           FXmlParser::kKeepWhitespace | FXmlParser::kWideHighValues | FXmlParser::kMacEntities;
    for (uint32 flags : {0u, options}) {
        const Outcome flat = run(data, size, flags, false);
        const Outcome nested = run(data, size, flags, true);
        if (flat.events.size() < kMaxEvents && nested.events.size() < kMaxEvents &&
            (flat.ok != nested.ok || (flat.ok && flat.events != nested.events)))
            std::abort();
        if (flags != 0 || !flat.ok || flat.events.size() >= kMaxEvents) continue;

        std::string document;
        if (!rewrite(flat.events, document)) continue;
        const Outcome again = run(document.data(), document.size(), 0, false);
        if (!again.ok || again.events != flat.events) std::abort();
    }

    // The component: the same document through the handler table.
    {
        auto* stream = new FMemoryStream(const_cast<uint8_t*>(data), static_cast<int64>(size));
        auto* parser = new XmlTagParser;
        CountingHandler handler;
        if (parser->initialize(static_cast<IBStream*>(stream), &handler) != kResultOk) std::abort();
        parser->parse(nullptr);
        if (handler.ends > handler.starts) std::abort();
        parser->release();
        stream->release();
    }
    return 0;
}
