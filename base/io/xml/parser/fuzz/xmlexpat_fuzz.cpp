// The conforming XML reader (expat behind IXmlParser) on outside bytes, read from a memory stream.
// Promises checked:
// - every name, attribute and text handed to the handler is UTF-8, whatever the document's encoding;
// - the same parser, reset, reads the same document to the same events and outcome; a parse suspended
//   after every few events and resumed until done gives them too;
// - a document read whole, written again with XmlStreamWriter, reads back to the same elements,
//   attributes, texts (apart from the writer's own line layout around them) and comments.
// Seeds: run the program with KR_FUZZ_WRITE_SEEDS=<folder> to write them with our own writers.
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/ibstream.h"
#include "base/io/xml/parser/fxmlparser2.h"
#include "base/io/xml/parser/xmlhandler.h"
#include "base/io/xml/writer/xmlstreamwriter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 64 * 1024;
constexpr size_t kMaxEvents = 20000;
constexpr int32 kJunkAfterDocument = 9; // expat's code for data after the document element

bool isUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p++;
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0 || end - p < more) return false;
        for (; more > 0; --more)
            if ((*p++ & 0xC0) != 0x80) return false;
    }
    return true;
}

enum Kind { kStart, kEnd, kText, kComment };

struct Event {
    Kind kind;
    std::string name; // element name, text or comment
    std::vector<std::string> attributes;
    bool operator==(const Event& other) const = default;
};

class Recorder : public XmlHandler {
public:
    void startElement(IXmlParser* parser, const char8* name, const char8** attributes) override {
        Event event{kStart, check(name), {}};
        for (const char8** a = attributes; a && *a; ++a)
            event.attributes.push_back(check(*a));
        if (event.attributes.size() % 2 != 0) std::abort();
        add(parser, std::move(event));
    }
    void endElement(IXmlParser* parser, const char8* name) override { add(parser, Event{kEnd, check(name), {}}); }
    void characterData(IXmlParser* parser, const char8* text, int32 length) override {
        if (!text || length < 0) std::abort();
        // Pieces of one text are joined: how expat splits a text is not part of its content.
        if (!events.empty() && events.back().kind == kText) {
            events.back().name.append(text, static_cast<size_t>(length));
            if (suspendEvery) maybeSuspend(parser);
            return;
        }
        add(parser, Event{kText, std::string(text, static_cast<size_t>(length)), {}});
    }
    void comment(IXmlParser* parser, const char8* text) override { add(parser, Event{kComment, check(text), {}}); }

    std::vector<Event> events;
    size_t suspendEvery = 0;
    bool suspended = false;

private:
    static std::string check(const char8* text) {
        if (!text) std::abort();
        return text;
    }
    void add(IXmlParser* parser, Event event) {
        if (events.size() >= kMaxEvents) {
            parser->abort();
            return;
        }
        events.push_back(std::move(event));
        if (suspendEvery) maybeSuspend(parser);
    }
    void maybeSuspend(IXmlParser* parser) {
        if (++calls % suspendEvery == 0 && !suspended) {
            parser->suspend();
            suspended = true;
        }
    }
    size_t calls = 0;
};

struct Outcome {
    bool ok = false;
    bool capped = false;
    std::vector<Event> events;
};

void checkUtf8(const std::vector<Event>& events) {
    for (const Event& event : events) {
        if (!isUtf8(event.name)) std::abort();
        for (const std::string& a : event.attributes)
            if (!isUtf8(a)) std::abort();
    }
}

// Parses the bytes, twice on one parser (reset between), and once suspended every few events.
Outcome read(const void* data, size_t size, bool checkAlternatives, size_t suspendEvery) {
    Outcome outcome;
    auto* recorder = new Recorder;
    auto* parser = new FXmlParser2(recorder);
    {
        FMemoryStream stream(const_cast<void*>(data), static_cast<int64>(size));
        outcome.ok = parser->parse(&stream);
        outcome.events = recorder->events;
        outcome.capped = recorder->events.size() >= kMaxEvents;
        // A failed parse says why; a successful one reports no error but junk after the document element.
        String error;
        const bool hasError = parser->getErrorText(error);
        if (!outcome.capped && hasError == outcome.ok && (!outcome.ok || parser->getErrorCode() != kJunkAfterDocument))
            std::abort();
    }
    checkUtf8(outcome.events);
    if (checkAlternatives && !outcome.capped) {
        recorder->events.clear();
        if (!parser->reset(nullptr)) std::abort();
        FMemoryStream stream(const_cast<void*>(data), static_cast<int64>(size));
        const bool again = parser->parse(&stream);
        if (again != outcome.ok || recorder->events != outcome.events) std::abort();

        auto* stepping = new Recorder;
        stepping->suspendEvery = suspendEvery;
        auto* second = new FXmlParser2(stepping);
        FMemoryStream input(const_cast<void*>(data), static_cast<int64>(size));
        bool ok = second->parse(&input);
        for (int guard = 0; ok && stepping->suspended && guard < 100000; ++guard) {
            stepping->suspended = false;
            ok = second->resume(&input);
        }
        if (ok != outcome.ok || stepping->events != outcome.events) std::abort();
        second->release();
        stepping->release();
    }
    parser->release();
    recorder->release();
    return outcome;
}

// Texts between markup without the writer's line layout: surrounding white space is layout.
std::vector<Event> withoutLayout(const std::vector<Event>& events) {
    std::vector<Event> out;
    for (Event event : events) {
        if (event.kind == kText || event.kind == kComment) {
            const size_t first = event.name.find_first_not_of(" \t\r\n");
            if (first == std::string::npos) {
                if (event.kind == kText) continue;
                event.name.clear();
            } else {
                event.name = event.name.substr(first, event.name.find_last_not_of(" \t\r\n") - first + 1);
            }
        }
        out.push_back(std::move(event));
    }
    return out;
}

// Whether expat takes the markup in a UTF-8 document. In a Latin-1 document it takes a few letters in names
// (the micro sign, the ordinal indicators) that it refuses in UTF-8, and no writer can spell such a name.
bool takenInUtf8(const std::string& markup) {
    auto* parser = new FXmlParser2(nullptr, "UTF-8");
    FMemoryStream in(const_cast<char*>(markup.data()), static_cast<int64>(markup.size()));
    const bool ok = parser->parse(&in);
    parser->release();
    return ok;
}

bool namesWritable(const std::vector<Event>& events) {
    for (const Event& event : events) {
        if (event.kind != kStart) continue;
        bool ascii = true;
        for (unsigned char c : event.name)
            ascii = ascii && c < 0x80;
        for (size_t i = 0; i < event.attributes.size(); i += 2)
            for (unsigned char c : event.attributes[i])
                ascii = ascii && c < 0x80;
        if (ascii) continue;
        std::string markup = "<" + event.name;
        for (size_t i = 0; i < event.attributes.size(); i += 2)
            markup += " " + event.attributes[i] + "=\"\"";
        if (!takenInUtf8(markup + "/>")) return false;
    }
    return true;
}

std::string rewrite(const std::vector<Event>& events) {
    auto* stream = new FMemoryStream;
    {
        XmlStreamWriter writer(stream);
        writer.writeDeclaration(true);
        for (const Event& event : events) {
            switch (event.kind) {
            case kStart:
                writer.beginStartTag(event.name.c_str());
                for (size_t i = 0; i + 1 < event.attributes.size(); i += 2)
                    writer.addAttribute(event.attributes[i].c_str(), event.attributes[i + 1].c_str());
                writer.endStartTag(false);
                break;
            case kEnd:
                writer.endElement(event.name.c_str());
                break;
            case kText:
                writer.writeText(event.name.c_str());
                break;
            case kComment:
                writer.writeComment(event.name.c_str());
                break;
            }
        }
    }
    std::string document(reinterpret_cast<const char*>(stream->getData()), static_cast<size_t>(stream->getSize()));
    stream->release();
    return document;
}

void writeSeed(const std::string& folder, const char* name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

void writeSeeds(const std::string& folder) {
    {
        FMemoryStream stream;
        {
            XmlStreamWriter writer(&stream);
            writer.writeDeclaration(true);
            writer.writeComment("written by XmlStreamWriter");
            writer.beginStartTag("doc");
            writer.addAttribute("name", "a & b < \"c\"");
            writer.addAttributeWide("wide", u"caf\u00e9 \u4e2d \U0001F600");
            writer.addAttributeInt64("n", -42);
            writer.addAttributeDouble("d", 0.1);
            writer.endStartTag(false);
            writer.startElement("empty", true);
            writer.beginStartTag("text");
            writer.endStartTag(false);
            writer.writeText("one <two> & three");
            writer.writeTextWide(u" \u00fcber");
            writer.endElement("text");
            writer.writeCommentWide(u"\u00e9t\u00e9");
            writer.endElement("doc");
        }
        writeSeed(folder, "xmlstreamwriter.xml",
                  std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize())));
    }
    // The same kind of document in the other encodings expat detects or is told.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xe9\">\xfc&#x4e2d;&amp;</a>";
    writeSeed(folder, "latin1.xml", latin);
    std::string utf16 = "\xff\xfe";
    for (char c : std::string("<a b=\"1\">x<!--c--></a>")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    writeSeed(folder, "utf16le.xml", utf16);
    writeSeed(folder, "doctype.xml",
              "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"v\"><!ATTLIST r x CDATA \"d\">]>"
              "<r>&e;<![CDATA[<raw>]]><s x=\"&#9;&#10;&#13;\"/></r>trailing");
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
    const size_t suspendEvery = 1 + (size % 5);
    const Outcome first = read(data, size, true, suspendEvery);
    if (!first.ok || first.capped) return 0;

    if (!namesWritable(first.events)) return 0;
    const std::string document = rewrite(first.events);
    const Outcome again = read(document.data(), document.size(), false, 0);
    if (!again.ok || withoutLayout(again.events) != withoutLayout(first.events)) std::abort();
    return 0;
}
