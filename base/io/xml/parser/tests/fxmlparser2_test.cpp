// The XML reader: events, encodings, blocks, data after the document, errors, suspend and resume,
// and refusal of outside files and entity amplification.
#include "base/io/xml/parser/fxmlparser2.h"

#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/xml/parser/xmlhandler.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace Korvane {
namespace {

// Records the events as lines; consecutive character data is joined into one line.
class Recorder : public XmlHandler {
public:
    std::vector<std::string> events;
    int32 characterCalls = 0;
    std::function<void(IXmlParser*, const std::string&)> onStart;

    void startElement(IXmlParser* parser, const char8* name, const char8** attributes) override {
        std::string line = std::string("S ") + name;
        for (int i = 0; attributes[i]; i += 2)
            line += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
        events.push_back(line);
        if (onStart) onStart(parser, name);
    }
    void endElement(IXmlParser*, const char8* name) override { events.push_back(std::string("E ") + name); }
    void characterData(IXmlParser*, const char8* text, int32 length) override {
        ++characterCalls;
        if (events.empty() || events.back().rfind("C ", 0) != 0) events.push_back("C ");
        events.back().append(text, static_cast<size_t>(length));
    }
    void comment(IXmlParser*, const char8* text) override { events.push_back(std::string("# ") + text); }
};

// A memory stream that counts reads and can be told to fail them.
class CountingStream : public FMemoryStream {
public:
    int32 reads = 0;
    bool failReads = false;
    int64 readRaw(void* dest, int64 count) override {
        ++reads;
        if (failReads) return -1;
        return FMemoryStream::readRaw(dest, count);
    }
};

void fill(FMemoryStream& stream, const std::string& bytes) {
    stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    stream.seek(0, 0);
}

int64 positionOf(IBStream& stream) {
    int64 position = -1;
    stream.tell(&position);
    return position;
}

std::string readFixture(const char* name) {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/xml/tests/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string errorText(FXmlParser2& parser) {
    String text;
    if (!parser.getErrorText(text)) return {};
    return text.text8();
}

std::string expectedError(XML_Error code, int line) {
    return std::string("Xml Error: ") + XML_ErrorString(code) + " \r\nLine: " + std::to_string(line);
}

TEST(IoXmlReaderEncoding, SameEventsAsUtf8ForEveryStoredEncoding) {
    const std::vector<std::string> expected = {
        "#  Grüße, café ",
        "S größe einheit=µm name=Ærø",
        "C \n  ",
        "S teil nr=1",
        "C naïve façade ½ ©",
        "E teil",
        "C \n  ",
        "S leer",
        "E leer",
        "C \n  text & é <ende>\n",
        "E größe",
    };
    for (const char* name :
         {"encoding-utf8.xml", "encoding-latin1.xml", "encoding-utf16le.xml", "encoding-utf16be.xml"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readFixture(name);
        ASSERT_FALSE(bytes.empty());
        Recorder recorder;
        FXmlParser2 parser(&recorder);
        FMemoryStream stream;
        fill(stream, bytes);
        EXPECT_TRUE(parser.parse(&stream)) << errorText(parser);
        EXPECT_EQ(recorder.events, expected);
    }
}

TEST(IoXmlReaderEncoding, TextWithoutByteOrderMarkReadsInTheEncodingSet) {
    const std::u16string wide = u"<t a=\"\u00e9\">\u20ac</t>";
    const std::string bytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    Recorder recorder;
    FXmlParser2 parser(&recorder);
    EXPECT_TRUE(parser.setEncoding("UTF-16LE"));
    FMemoryStream stream;
    fill(stream, bytes);
    ASSERT_TRUE(parser.parse(&stream)) << errorText(parser);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"S t a=é", "C €", "E t"}));
    EXPECT_FALSE(parser.setEncoding("UTF-8")); // too late once parsing has begun
    ASSERT_TRUE(parser.reset(nullptr));
    EXPECT_TRUE(parser.setEncoding("UTF-16LE"));
}

TEST(IoXmlReaderEvents, PrefixedNamesAndNamespaceDeclarationsArriveAsWritten) {
    Recorder recorder;
    FXmlParser2 parser(&recorder);
    FMemoryStream stream;
    fill(stream, "<x:r xmlns:x=\"urn:k\" x:at=\"1\"><y:c xmlns:y=\"urn:y\"/></x:r>");
    ASSERT_TRUE(parser.parse(&stream));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"S x:r xmlns:x=urn:k x:at=1", "S y:c xmlns:y=urn:y", "E y:c", "E x:r"}));
}

TEST(IoXmlReaderEvents, LargeDocumentIsReadInSeveralBlocksWithTheSameEvents) {
    std::string document = "<list>";
    std::vector<std::string> expected = {"S list"};
    for (int i = 0; document.size() <= 3 * FXmlParser2::kBlockSize; ++i) {
        const std::string value = std::to_string(i);
        document += "<item n=\"" + value + "\">text " + value + "</item>";
        expected.insert(expected.end(), {"S item n=" + value, "C text " + value, "E item"});
    }
    document += "</list>";
    expected.push_back("E list");

    Recorder recorder;
    FXmlParser2 parser(&recorder);
    CountingStream stream;
    fill(stream, document);
    ASSERT_TRUE(parser.parse(&stream)) << errorText(parser);
    EXPECT_GE(stream.reads, 4);
    EXPECT_EQ(recorder.events, expected);
}

TEST(IoXmlReaderEvents, WithoutHandlerEventsAreDroppedAndFactoryMakesAParser) {
    FObject* object = ClassFactory::instance()->createInstance(IXmlParser::iid.toTUID());
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isTypeOf("FXmlParser2"));
    auto* parser = static_cast<FXmlParser2*>(object);
    FMemoryStream stream;
    fill(stream, "<a><b>x</b></a>");
    EXPECT_TRUE(parser->parse(&stream));

    // A handler set later receives the events of the next document.
    auto* recorder = new Recorder;
    parser->setHandler(recorder);
    EXPECT_TRUE(parser->reset(nullptr));
    stream.seek(0, 0);
    EXPECT_TRUE(parser->parse(&stream));
    EXPECT_EQ(recorder->events.size(), 5u);
    parser->setHandler(nullptr);
    EXPECT_EQ(recorder->release(), 0u); // the parser gave its reference back
    object->release();
}

TEST(IoXmlReaderTrailingData, StreamIsLeftAtTheFirstByteAfterTheDocument) {
    struct Case {
        std::string prefix, document, trailing;
    };
    const Case cases[] = {
        {"", "<e/>", "<next/>"},
        {"", "<e a='1'/>", "junk bytes"},
        {"abc", "<e/>", "rest"}, // the document starts inside the stream
        {"", "<r>" + std::string(40000, 'x') + "</r>", "<more/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix + c.document.substr(0, 10) + c.trailing);
        Recorder recorder;
        FXmlParser2 parser(&recorder);
        FMemoryStream stream;
        fill(stream, c.prefix + c.document + c.trailing);
        stream.seek(static_cast<int64>(c.prefix.size()), 0);
        EXPECT_TRUE(parser.parse(&stream));
        EXPECT_EQ(positionOf(stream), static_cast<int64>(c.prefix.size() + c.document.size()));
        EXPECT_EQ(recorder.events.back(), std::string("E ") + (c.document[1] == 'e' ? "e" : "r"));
    }
}

TEST(IoXmlReaderErrors, MalformedDocumentsReportExpatsCodeAndLine) {
    struct Case {
        std::string document;
        XML_Error code;
        int line;
        size_t eventsSeen;
    };
    const Case cases[] = {
        {"<a>\n<b>\n</a>", XML_ERROR_TAG_MISMATCH, 3, 4},
        {"<a>\n<b x=1/></a>", XML_ERROR_INVALID_TOKEN, 2, 2},
        {"<a>\n\n<b>", XML_ERROR_NO_ELEMENTS, 3, 3},
        {"", XML_ERROR_NO_ELEMENTS, 1, 0},
        {"<a>&undefined;</a>", XML_ERROR_UNDEFINED_ENTITY, 1, 1},
        {"<?xml version='1.0' encoding='x-unknown'?><a/>", XML_ERROR_UNKNOWN_ENCODING, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        Recorder recorder;
        FXmlParser2 parser(&recorder);
        FMemoryStream stream;
        fill(stream, c.document);
        EXPECT_FALSE(parser.parse(&stream));
        EXPECT_EQ(parser.getErrorCode(), c.code);
        EXPECT_EQ(errorText(parser), expectedError(c.code, c.line));
        EXPECT_EQ(recorder.events.size(), c.eventsSeen);
    }
}

TEST(IoXmlReaderErrors, NoErrorTextAfterSuccessAndAFailedReadEndsTheDocument) {
    Recorder recorder;
    FXmlParser2 parser(&recorder);
    CountingStream stream;
    fill(stream, "<a/>");
    ASSERT_TRUE(parser.parse(&stream));
    String text;
    EXPECT_FALSE(parser.getErrorText(text));

    FXmlParser2 failing(&recorder);
    stream.seek(0, 0);
    stream.failReads = true;
    EXPECT_FALSE(failing.parse(&stream));
    EXPECT_EQ(failing.getErrorCode(), XML_ERROR_NO_ELEMENTS);
}

TEST(IoXmlReaderLifecycle, ParseAgainFailsUntilReset) {
    Recorder recorder;
    FXmlParser2 parser(&recorder);
    FMemoryStream stream;
    fill(stream, "<a>1</a>");
    ASSERT_TRUE(parser.parse(&stream));
    stream.seek(0, 0);
    EXPECT_FALSE(parser.parse(&stream));
    EXPECT_EQ(parser.getErrorCode(), XML_ERROR_FINISHED);
    EXPECT_EQ(recorder.events.size(), 3u);

    ASSERT_TRUE(parser.reset(nullptr));
    String text;
    EXPECT_FALSE(parser.getErrorText(text));
    stream.seek(0, 0);
    EXPECT_TRUE(parser.parse(&stream));
    EXPECT_EQ(recorder.events.size(), 6u);

    parser.abort(); // on a finished parser only the error is recorded
    EXPECT_EQ(parser.getErrorCode(), XML_ERROR_FINISHED);
}

TEST(IoXmlReaderLifecycle, AbortFromAHandlerStopsWithTheLineBefore) {
    Recorder recorder;
    recorder.onStart = [](IXmlParser* parser, const std::string& name) {
        if (name == "stop") parser->abort();
    };
    FXmlParser2 parser(&recorder);
    FMemoryStream stream;
    fill(stream, "<a>\n<b/>\n<stop></stop>\n<after/></a>");
    EXPECT_FALSE(parser.parse(&stream));
    EXPECT_EQ(parser.getErrorCode(), XML_ERROR_ABORTED);
    EXPECT_EQ(parser.getCurrentLine(), 2);
    EXPECT_EQ(errorText(parser), expectedError(XML_ERROR_ABORTED, 2));
    EXPECT_EQ(recorder.events.back(), "S stop");
    stream.seek(0, 0);
    EXPECT_FALSE(parser.parse(&stream)); // stays finished until reset
}

TEST(IoXmlReaderLifecycle, SuspendAndResumeGiveTheSameEventsAsOneParse) {
    std::string document = "<r>";
    for (int i = 0; i < 3000; ++i)
        document += "<i>" + std::to_string(i) + "</i>";
    document += "<pause></pause>";
    for (int i = 0; i < 3000; ++i)
        document += "<j>" + std::to_string(i) + "</j>";
    document += "</r>";

    Recorder whole;
    FXmlParser2 oneParse(&whole);
    FMemoryStream wholeStream;
    fill(wholeStream, document);
    ASSERT_TRUE(oneParse.parse(&wholeStream));

    Recorder recorder;
    recorder.onStart = [](IXmlParser* parser, const std::string& name) {
        if (name == "pause") {
            EXPECT_TRUE(parser->suspend());
        }
    };
    FXmlParser2 parser(&recorder);
    FMemoryStream stream;
    fill(stream, document);
    ASSERT_TRUE(parser.parse(&stream));
    EXPECT_EQ(recorder.events.back(), "S pause"); // the rest is not parsed yet
    EXPECT_FALSE(parser.parse(&stream));          // a suspended parser refuses a new parse
    EXPECT_EQ(parser.getErrorCode(), XML_ERROR_SUSPENDED);

    recorder.onStart = nullptr;
    ASSERT_TRUE(parser.resume(&stream)) << errorText(parser);
    EXPECT_EQ(recorder.events, whole.events);
    EXPECT_FALSE(parser.resume(&stream)); // not suspended any more
}

TEST(IoXmlReaderLifecycle, AbortWhileSuspendedFinishesWithAborted) {
    Recorder recorder;
    recorder.onStart = [](IXmlParser* parser, const std::string& name) {
        if (name == "b") parser->suspend();
    };
    FXmlParser2 parser(&recorder);
    FMemoryStream stream;
    fill(stream, "<a>\n<b></b><c/></a>");
    ASSERT_TRUE(parser.parse(&stream));
    parser.abort();
    EXPECT_EQ(parser.getErrorCode(), XML_ERROR_ABORTED);
    EXPECT_EQ(errorText(parser), expectedError(XML_ERROR_ABORTED, 1));
    EXPECT_FALSE(parser.resume(&stream));
    EXPECT_EQ(recorder.events.back(), "S b");
    ASSERT_TRUE(parser.reset(nullptr));
    EXPECT_EQ(parser.getErrorCode(), XML_ERROR_NONE);
}

class IoXmlReaderSafety : public ::testing::Test {
protected:
    void SetUp() override {
        folder = temporary.path();
        dtdPath = (folder / "outside.dtd").string();
        std::ofstream(dtdPath) << declarations;
        textPath = (folder / "outside.txt").string();
        std::ofstream(textPath) << "outside text";
    }

    std::vector<std::string> parse(const std::string& document, bool expectSuccess, XML_Error* code = nullptr) {
        Recorder recorder;
        FXmlParser2 parser(&recorder);
        FMemoryStream stream;
        fill(stream, document);
        EXPECT_EQ(parser.parse(&stream), expectSuccess) << errorText(parser);
        if (code) *code = static_cast<XML_Error>(parser.getErrorCode());
        return recorder.events;
    }

    const std::string declarations = "<!ENTITY word \"from the declarations\">\n"
                                     "<!ATTLIST r added CDATA \"from the declarations\">\n";
    // A folder of its own: tests of this suite run in parallel processes.
    NativeFilesTest::TemporaryFolder temporary;
    std::filesystem::path folder;
    std::string dtdPath, textPath;
};

TEST_F(IoXmlReaderSafety, ExternalDocumentTypeFileIsNeverRead) {
    // The same declarations inside the document take effect, so read from the file they would show.
    EXPECT_EQ(parse("<!DOCTYPE r [" + declarations + "]><r>&word;</r>", true),
              (std::vector<std::string>{"S r added=from the declarations", "C from the declarations", "E r"}));
    // Named as an outside file they are not read: no defaulted attribute, the entity is skipped.
    EXPECT_EQ(parse("<!DOCTYPE r SYSTEM \"" + dtdPath + "\"><r>&word;</r>", true),
              (std::vector<std::string>{"S r", "E r"}));
    EXPECT_EQ(parse("<!DOCTYPE r SYSTEM \"file://" + dtdPath + "\"><r>&word;</r>", true),
              (std::vector<std::string>{"S r", "E r"}));
}

TEST_F(IoXmlReaderSafety, ExternalEntityIsRefused) {
    XML_Error code = XML_ERROR_NONE;
    const auto events =
        parse("<!DOCTYPE r [<!ENTITY outside SYSTEM \"" + textPath + "\">]><r>&outside;</r>", false, &code);
    EXPECT_EQ(code, XML_ERROR_EXTERNAL_ENTITY_HANDLING);
    EXPECT_EQ(events, (std::vector<std::string>{"S r"}));
}

TEST_F(IoXmlReaderSafety, EntityAmplificationIsStopped) {
    std::string document = "<!DOCTYPE r [<!ENTITY e0 \"lollollollollollollollollollol\">";
    for (int i = 1; i <= 9; ++i) {
        document += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            document += "&e" + std::to_string(i - 1) + ";";
        document += "\">";
    }
    document += "]><r>&e9;</r>";
    XML_Error code = XML_ERROR_NONE;
    const auto events = parse(document, false, &code);
    EXPECT_EQ(code, XML_ERROR_AMPLIFICATION_LIMIT_BREACH);
    size_t characters = 0;
    for (const auto& line : events)
        characters += line.size();
    EXPECT_LT(characters, size_t(100) << 20);
}

} // namespace
} // namespace Korvane
