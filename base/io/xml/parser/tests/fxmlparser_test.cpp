#include "base/io/xml/parser/fxmlparser.h"

#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/ibstream.h"
#include "base/io/xml/parser/fxmlattribute.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Korvane {
namespace {

// Holds the document in a heap block of exactly its size, so any read past it is an ASan error.
struct ExactInput {
    explicit ExactInput(const std::string& text) : bytes(new char[text.size() ? text.size() : 1]) {
        std::memcpy(bytes.get(), text.data(), text.size());
        stream = new FMemoryStream(bytes.get(), static_cast<int64>(text.size()));
    }
    ~ExactInput() { stream->release(); }
    std::unique_ptr<char[]> bytes;
    FMemoryStream* stream;
};

// Records every callback as one line of a log.
class RecordingParser : public FXmlParser {
public:
    RecordingParser(FStream* stream, bool big = true) : FXmlParser(stream, big) {}
    bool startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) override {
        std::string line = std::string("S:") + name;
        for (int32 i = 0; i < attributes.count(); i++) {
            auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
            line += std::string(" ") + attribute->getName() + "=" + attribute->getValue();
        }
        if (isEmpty) line += "/";
        if (userData != expectedUserData) line += " (userData)";
        log.push_back(line);
        return !(failOn && std::strcmp(name, failOn) == 0);
    }
    bool endElement(const char8* name, void*) override {
        log.push_back(std::string("E:") + name);
        return true;
    }
    void characters(const char8* text, int32 length, void*) override {
        log.push_back("T:" + std::string(text, static_cast<size_t>(length)) + "|" + std::to_string(length));
    }
    void comment(const char8* text, void*, bool isLast) override {
        log.push_back(std::string("M:") + text + (isLast ? "|last" : "|more"));
    }
    std::vector<std::string> log;
    const char8* failOn = nullptr;
    void* expectedUserData = nullptr;
};

using Log = std::vector<std::string>;

struct ParseRun {
    bool result;
    int32 error;
    Log log;
};

ParseRun parseText(const std::string& text, uint32 flags = 0, bool big = true) {
    ExactInput input(text);
    RecordingParser parser(input.stream, big);
    parser.setFlags(flags);
    bool result = parser.parse(nullptr);
    return {result, parser.getErrorCode(), parser.log};
}

TEST(IoXmlTagParser, WellFormedDocumentsGiveTheExpectedCalls) {
    struct Case {
        const char* name;
        std::string text;
        uint32 flags;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"empty input", "", 0, {}},
        {"empty element", "<a x=\"1\"/>", 0, {"S:a x=1/"}},
        {"text", "<a>text</a>", 0, {"S:a", "T:text|4", "T:|0", "E:a"}},
        {"markup inside text", "<a>x<b/>y</a>", 0, {"S:a", "T:x<b/>y|6", "T:|0", "E:a"}},
        {"nested with declaration",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<r>\r\n\t<i n='v' m = \"w\">z</i>\r\n</r >\r\n",
         0,
         {"S:r", "S:i n=v m=w", "T:z|1", "T:|0", "E:i", "E:r"}},
        {"comment skipped, cdata and doctype skipped",
         "<!DOCTYPE r [<!ENTITY e \"x>\">]><r><!-- c --><![CDATA[<<]>]]></r>",
         0,
         {"S:r", "E:r"}},
        {"comment reported", "<r><!-- c --></r>", FXmlParser::kReportComments, {"S:r", "M: c |last", "E:r"}},
        {"empty comment not reported", "<r><!----></r>", FXmlParser::kReportComments, {"S:r", "E:r"}},
        {"nested comments, one comment", "<!-- a <!-- b --> c -->", FXmlParser::kReportComments, {"M: a  b  c |last"}},
        {"nested comments split",
         "<r><!-- a <!-- b --> c --></r>",
         FXmlParser::kReportComments | FXmlParser::kCommentsDontNest,
         {"S:r", "M: a |last", "M: b |last", "T:c -->|5", "T:|0", "E:r"}},
        {"byte-order mark is top-level text",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>",
         0,
         {"T:\xEF\xBB\xBF|3", "T:|0", "S:a/"}},
        {"references in attributes", "<a v=\"&lt;&#x41;&#66;&nope;&amp;\"/>", 0, {"S:a v=<AB&nope;&/"}},
        {"references in text stay raw", "<a>&lt;</a>", 0, {"S:a", "T:&lt;|4", "T:|0", "E:a"}},
        {"backslash escapes quote", "<a v=\"x\\\"y\"/>", FXmlParser::kBackslashEscapes, {"S:a v=x\\\"y/"}},
        {"whitespace kept", "<a> <b/></a>", FXmlParser::kKeepWhitespace, {"S:a", "T: <b/>|5", "T:|0", "E:a"}},
        {"stop at document end", "<a></a><b/>", FXmlParser::kStopAtDocumentEnd, {"S:a", "E:a"}},
        {"reads on without stop", "<a></a><b/>", 0, {"S:a", "E:a", "S:b/"}},
    };
    for (const Case& c : cases) {
        for (bool big : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (big ? " (big buffer)" : " (1-byte buffer)"));
            const Log& expected = c.expected;
            ParseRun run = parseText(c.text, c.flags, big);
            EXPECT_TRUE(run.result);
            EXPECT_EQ(run.error, 0);
            EXPECT_EQ(run.log, expected);
        }
    }
}

TEST(IoXmlTagParser, MalformedDocumentsReportTheirErrorCodes) {
    const std::string longName(5000, 'n');
    const std::string name47(47, 'a'), name48(48, 'a');
    const std::string value2047(2047, 'v'), value2048(2048, 'v');
    struct Case {
        const char* name;
        std::string text;
        int32 error;
    };
    const std::vector<Case> cases = {
        {"mismatched end tag", "<a></b>", 1},
        {"end tag that only begins with the name", "<a></ab>", 1},
        {"end tag without open element", "</a>", 1},
        {"stray > at the top level", ">", 1},
        {"stray > after the root element", "<a/>>", 1},
        {"unclosed element", "<a><b></b>", 3},
        {"unclosed element with text", "<a>text", 3},
        {"truncated start tag", "<a x=\"1\"", 1},
        {"truncated attribute value", "<a x=\"1", 1},
        {"truncated end tag", "<a></a", 1},
        {"attribute without value", "<a x/>", 1},
        {"attribute without quotes", "<a x=1/>", 1},
        {"attribute without name", "<a =\"1\"/>", 1},
        {"attribute name starting with a zero byte", std::string("<a \0v=\"1\"/>", 11), 1},
        {"attribute name with a zero byte", std::string("<a v\0w=\"1\"/>", 12), 1},
        {"slash not ending a tag", "<a/x>", 1},
        {"47-character attribute name", "<a " + name47 + "=\"1\"/>", 0},
        {"48-character attribute name", "<a " + name48 + "=\"1\"/>", 1},
        {"2047-byte value", "<a v=\"" + value2047 + "\"/>", 0},
        {"2048-byte value", "<a v=\"" + value2048 + "\"/>", 1},
        {"overlong element name", "<" + longName + "/>", 1},
        {"overlong end tag", "<a></" + longName + ">", 1},
        {"overlong attribute token", "<a v=\"" + longName + "\"/>", 1},
        {"document ends in comment", "<a><!-- x", 3},
        {"document ends in cdata", "<a><![CDATA[x]]", 3},
        {"document ends in doctype", "<!DOCTYPE a [ <!ELEMENT a \">\">", 3},
        {"processing instruction not closed by ?>", "<?xml version=\"1.0\">", 1},
        {"text that ends in a later piece", "<a>" + std::string(5000, 't'), 3},
    };
    for (const Case& c : cases) {
        for (bool big : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (big ? " (big buffer)" : " (1-byte buffer)"));
            ParseRun run = parseText(c.text, 0, big);
            EXPECT_EQ(run.error, c.error);
            EXPECT_EQ(run.result, c.error == 0);
        }
    }
}

TEST(IoXmlTagParser, ErrorAndLineTexts) {
    ExactInput input("<a>\r\n\n\r<b></c>");
    RecordingParser parser(input.stream);
    EXPECT_FALSE(parser.parse(nullptr));
    EXPECT_EQ(std::u16string(parser.getErrorText()), u"Xml data malformed!");
    char8 line[32];
    parser.getLineText(line, sizeof line);
    EXPECT_STREQ(line, "Line 3");
    const std::u16string texts[] = {u"",
                                    u"Xml data malformed!",
                                    u"Unexpected tag or invalid attributes!",
                                    u"Unexpected end of file!",
                                    u"Not enough actual attributes in tag!",
                                    u"Unexpected Tag!",
                                    u""};
    for (int32 code = 0; code <= 6; code++) {
        parser.setErrorCode(code);
        EXPECT_EQ(std::u16string(parser.getErrorText()), texts[code]);
    }
}

TEST(IoXmlTagParser, HandlerFailureAndStop) {
    ExactInput input("<a><b/><c/></a>");
    RecordingParser parser(input.stream);
    parser.failOn = "b";
    EXPECT_FALSE(parser.parse(nullptr));
    EXPECT_EQ(parser.getErrorCode(), 2);
    EXPECT_EQ(parser.log, (Log{"S:a", "S:b/"}));
    // The error stays until skipElement clears it.
    EXPECT_FALSE(parser.parse(nullptr));
    EXPECT_EQ(parser.log.size(), 2u);
}

TEST(IoXmlTagParser, CodePageFollowsTheDeclaration) {
    for (auto [text, codePage] : {std::pair<const char*, uint32>{"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", 0},
                                  {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", 65001}}) {
        ExactInput input(text);
        RecordingParser parser(input.stream);
        EXPECT_TRUE(parser.parse(nullptr));
        EXPECT_EQ(parser.getCodePage(), codePage) << text;
    }
}

TEST(IoXmlTagParser, EntityColumns) {
    EXPECT_EQ(parseText("<a v=\"&Auml;\"/>").log, (Log{"S:a v=\xC4/"}));
    EXPECT_EQ(parseText("<a v=\"&Auml;\"/>", FXmlParser::kMacEntities).log, (Log{"S:a v=\x80/"}));
    // A reference that decodes to a zero byte stays as it is.
    EXPECT_EQ(parseText("<a v=\"&#0;&#x100;\"/>").log, (Log{"S:a v=&#0;&#x100;/"}));
}

// Values holding decoded bytes of 0x80 and above come wide (through Windows-1252) when asked for; others
// stay 8-bit, also when the attribute object is reused for the next tag.
TEST(IoXmlTagParser, HighByteValuesComeWideWhenAsked) {
    struct WideRecorder : RecordingParser {
        using RecordingParser::RecordingParser;
        bool startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) override {
            for (int32 i = 0; i < attributes.count(); i++) {
                const String& value = static_cast<FXmlAttribute*>(attributes.at(i))->getValueString();
                std::u16string units;
                if (value.isWide())
                    for (const char16* c = value.text16(); c && *c; c++)
                        units.push_back(*c);
                values.emplace_back(value.isWide(), units);
            }
            return RecordingParser::startElement(name, attributes, isEmpty, userData);
        }
        std::vector<std::pair<bool, std::u16string>> values;
    };
    const std::string text = "<r><a v=\"x&#128;&eacute;\" w=\"plain\"/><b v=\"&#65;\"/></r>";
    for (uint32 flags : {0u, static_cast<uint32>(FXmlParser::kWideHighValues)}) {
        ExactInput input(text);
        WideRecorder parser(input.stream);
        parser.setFlags(flags);
        ASSERT_TRUE(parser.parse(nullptr));
        ASSERT_EQ(parser.values.size(), 3u);
        const bool wide = flags != 0;
        EXPECT_EQ(parser.values[0].first, wide);
        if (wide) {
            EXPECT_EQ(parser.values[0].second, (std::u16string{u'x', 0x20AC, 0x00E9}));
        }
        EXPECT_FALSE(parser.values[1].first);
        EXPECT_FALSE(parser.values[2].first);
        // The 8-bit reading of a wide value is empty rather than half a text.
        EXPECT_EQ(parser.log[1], wide ? "S:a v= w=plain/" : "S:a v=x\x80\xE9 w=plain/");
    }
}

// A handler that reads an element's content itself, through a nested parse or skipElement.
class NestingParser : public RecordingParser {
public:
    using RecordingParser::RecordingParser;
    bool startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) override {
        bool ok = RecordingParser::startElement(name, attributes, isEmpty, userData);
        if (!isEmpty && std::strcmp(name, "skip") == 0) return skipElement();
        if (!isEmpty && std::strcmp(name, "inner") == 0) {
            bool inner = parse(userData);
            log.push_back(std::string("inner done ") + (inner ? "ok" : "failed"));
            return inner;
        }
        return ok;
    }
};

TEST(IoXmlTagParser, NestedParseAndSkip) {
    ExactInput input("<r><skip><x a=\"1\">t</x></skip><inner k=\"v\"><y/></inner><z/></r>");
    NestingParser parser(input.stream);
    EXPECT_TRUE(parser.parse(nullptr));
    EXPECT_EQ(parser.log,
              (Log{"S:r", "S:skip", "S:x a=1", "S:inner k=v", "S:y/", "E:inner", "inner done ok", "S:z/", "E:r"}));
}

TEST(IoXmlTagParser, LongTextComesInPieces) {
    const std::string body(5000, 't');
    ParseRun run = parseText("<a>" + body + "<b/>u</a>");
    ASSERT_GE(run.log.size(), 4u);
    EXPECT_EQ(run.log[1], "T:" + body.substr(0, 4096) + "|4096");
    EXPECT_EQ(run.log[2], "T:" + body.substr(4096) + "|904");
    EXPECT_EQ(run.log[3], "T:|0");
    EXPECT_EQ(run.log[4], "S:b/");
    EXPECT_TRUE(run.result);
}

TEST(IoXmlTagParser, PositionAndSync) {
    ExactInput input("<a/><b/>");
    RecordingParser parser(input.stream);
    parser.setFlags(FXmlParser::kStopAtDocumentEnd);
    parser.setStop(false);
    EXPECT_EQ(parser.peekChar(), '<');
    EXPECT_EQ(parser.getPosition(), 0);
    parser.syncStreamPosition();
    EXPECT_EQ(input.stream->tell(), 0);
}

TEST(IoXmlTagParser, NormalizeText) {
    const std::string text = "  one\r\n\t two &amp;&toolongname;\n\nthree";
    std::vector<char8> out(text.size() + 1);
    int32 n = FXmlParser::normalizeXmlText(0x01 | 0x02, text.data(), static_cast<int32>(text.size()), out.data());
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), "one two &&toolongname; three");
    n = FXmlParser::normalizeXmlText(0, text.data(), static_cast<int32>(text.size()), out.data());
    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), "one\ntwo &amp;&toolongname;\nthree");
}

// Records the component's callbacks.
struct RecordingHandler : IXmlTagHandler {
    bool startElement(IXmlTagParser*, const char8* name, int32 count, const char8* const* names,
                      const char8* const* values, bool isEmpty, void*) override {
        std::string line = std::string("S:") + name;
        for (int32 i = 0; i < count; i++)
            line += std::string(" ") + names[i] + "=" + values[i];
        log.push_back(line + (isEmpty ? "/" : ""));
        return true;
    }
    bool endElement(IXmlTagParser* parser, const char8* name, void*) override {
        char8 current[16];
        parser->getCurrentElementName(current, sizeof current);
        log.push_back(std::string("E:") + name + " in '" + current + "'");
        if (abortOn && std::strcmp(name, abortOn) == 0) parser->abort(abortMode);
        return true;
    }
    void characters(IXmlTagParser*, const char8* text, int32 length, void*) override {
        log.push_back("T:" + std::string(text, static_cast<size_t>(length)));
    }
    Log log;
    const char8* abortOn = nullptr;
    int32 abortMode = 0;
};

XmlTagParser* makeComponent(const FUID& classId) {
    FObject* object = ClassFactory::instance()->createInstance(classId.toTUID());
    return object && object->isTypeOf("XmlTagParser") ? static_cast<XmlTagParser*>(object) : nullptr;
}

TEST(IoXmlTagParserComponent, FactoryInitializeAndParse) {
    for (const FUID* id : {&IXmlTagParser::iid, &IXmlTagParser::iid2}) {
        XmlTagParser* parser = makeComponent(*id);
        ASSERT_NE(parser, nullptr);
        void* query = nullptr;
        ASSERT_EQ(parser->queryInterface(IXmlTagParser::iid2.toTUID(), &query), kResultOk);
        auto* tag = static_cast<IXmlTagParser*>(query);
        EXPECT_EQ(tag->parse(nullptr), IXmlTagParser::kUnexpected);
        EXPECT_EQ(tag->abort(1), IXmlTagParser::kUnexpected);

        ExactInput input("<a k=\"v\"><b/>t</a><c/>");
        RecordingHandler handler;
        EXPECT_EQ(tag->initialize(static_cast<IBStream*>(input.stream), &handler), kResultOk);
        EXPECT_EQ(tag->initialize(static_cast<IBStream*>(input.stream), &handler), kResultFalse);
        EXPECT_EQ(tag->setStopAtDocumentEnd(), kResultOk);
        EXPECT_EQ(tag->parse(nullptr), kResultOk);
        EXPECT_EQ(handler.log, (Log{"S:a k=v", "S:b/", "T:t", "T:", "E:a in ''"}));
        // The stream stands right after the root's end tag.
        EXPECT_EQ(tag->syncStreamPosition(), kResultOk);
        EXPECT_EQ(input.stream->tell(), 18);
        tag->release();
        parser->release();
    }
}

TEST(IoXmlTagParserComponent, RefusesNonStreamsAndHonoursAbort) {
    XmlTagParser* parser = makeComponent(IXmlTagParser::iid);
    ASSERT_NE(parser, nullptr);
    RecordingHandler handler;
    EXPECT_EQ(parser->initialize(nullptr, &handler), kInvalidArgument);
    EXPECT_EQ(parser->initialize(nullptr, &handler), kResultFalse);
    parser->release();

    for (int32 mode : {0, 1}) {
        ExactInput input("<a><b></b><c/></a>");
        XmlTagParser* component = makeComponent(IXmlTagParser::iid);
        ASSERT_NE(component, nullptr);
        RecordingHandler recorder;
        recorder.abortOn = "b";
        recorder.abortMode = mode;
        ASSERT_EQ(component->initialize(static_cast<IBStream*>(input.stream), &recorder), kResultOk);
        EXPECT_EQ(component->parse(nullptr), kResultFalse);
        EXPECT_EQ(component->getErrorCode(), mode == 1 ? 2 : 1);
        EXPECT_EQ(recorder.log, (Log{"S:a", "S:b", "E:b in 'a'"}));
        component->release();
    }
}

TEST(IoXmlTagParserComponent, MoreThanFiftyAttributesFailTheTag) {
    for (int32 count : {50, 51}) {
        std::string text = "<a";
        for (int32 i = 0; i < count; i++)
            text += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        text += "/>";
        ExactInput input(text);
        XmlTagParser* component = makeComponent(IXmlTagParser::iid);
        ASSERT_NE(component, nullptr);
        RecordingHandler recorder;
        ASSERT_EQ(component->initialize(static_cast<IBStream*>(input.stream), &recorder), kResultOk);
        EXPECT_EQ(component->parse(nullptr), count == 50 ? kResultOk : kResultFalse) << count;
        EXPECT_EQ(recorder.log.size(), count == 50 ? 1u : 0u);
        component->release();
    }
}

} // namespace
} // namespace Korvane
