// The audio metadata document: reading into a node tree, applying it to attributes, writing it back.
#include "base/audiofiles/metadata/aixmlattributes.h"
#include "base/audiofiles/metadata/aixmlhandler.h"
#include "base/audiofiles/metadata/aixmlreader2.h"
#include "base/audiofiles/metadata/aixmlwriter.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmrational.h"
#include "base/core/values/cmtime.h"
#include "base/os/shell/osshell.h"
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Korvane {
namespace {

namespace Keys = AudioFileKeys;
using KrMedia::PAttributes;

// An attribute set released at the end of the test.
struct Set {
    PAttributes* set = new PAttributes;
    ~Set() { set->release(); }
    PAttributes* operator->() { return set; }
    PAttributes& operator*() { return *set; }
    PAttributes* get() { return set; }
};

int32 flagsOf(PAttributes& set, const char8* key) {
    int32 flags = -1;
    set.getAttributeFlags(key, flags);
    return flags;
}

std::u16string wide(PAttributes& set, const char8* key) {
    const char16* text = set.getString16(key);
    return text ? std::u16string(text) : std::u16string(u"<none>");
}

std::string document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML>" + body + "</BWFXML>\n";
}

bool readInto(PAttributes& set, const std::string& xml) {
    FMemoryStream stream(const_cast<char*>(xml.data()), static_cast<int64>(xml.size()));
    AIXmlHandler handler(&set);
    return handler.readStream(&stream);
}

std::string writeFrom(PAttributes& set, const std::string* previous = nullptr) {
    AIXmlHandler handler(&set);
    FMemoryStream* out = nullptr;
    if (previous) {
        FMemoryStream old(const_cast<char*>(previous->data()), static_cast<int64>(previous->size()));
        out = handler.writeStream(&old);
    } else {
        out = handler.writeStream(nullptr);
    }
    if (!out) return "<null>";
    std::string text(reinterpret_cast<const char*>(out->getData()), static_cast<size_t>(out->getSize()));
    out->release();
    return text;
}

AIXmlAttributes* tree(const std::string& xml) {
    FMemoryStream stream(const_cast<char*>(xml.data()), static_cast<int64>(xml.size()));
    return AIXmlReader2::readDocument(&stream);
}

// The text of the element at the path in a written document, "<none>" when missing.
std::string textAt(const std::string& xml, const char8* path) {
    AIXmlAttributes* root = tree(xml);
    if (!root) return "<no root>";
    AttrVariant value;
    std::string result = "<none>";
    if (root->findPath(path, value) && value.getString8()) result = value.getString8();
    root->release();
    return result;
}

using TestSupport::readFile;

std::string dataPath(const char* name) {
    return std::string(KR_TEST_DATA_DIR) + "/metadata/tests/data/" + name;
}

//------------------------------------------------------------------------------------------------------
// The node tree

TEST(AfMetaReader, LeavesElementsAndListsBecomeEntries) {
    AIXmlAttributes* root = tree(document("<SCENE a=\"1\">12A</SCENE><TAKE>1</TAKE><TAKE>2</TAKE><EMPTY/>"
                                          "<BLANK>  \n </BLANK><SPEED><MASTER_SPEED>25/1</MASTER_SPEED></SPEED>"
                                          "<TRACK_LIST><TRACK><NAME>a</NAME></TRACK><TRACK><NAME>b</NAME></TRACK>"
                                          "</TRACK_LIST><WRAP><NOTHING/></WRAP>"));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getText8("SCENE"), "12A"); // XML attributes are dropped
    EXPECT_STREQ(root->getText8("TAKE"), "2");    // a repeated leaf keeps its last text
    EXPECT_EQ(root->find("EMPTY"), nullptr);
    EXPECT_EQ(root->find("BLANK"), nullptr);
    EXPECT_EQ(root->find("WRAP"), nullptr); // an element whose children all vanished vanishes too
    AttrVariant value;
    ASSERT_TRUE(root->findPath("SPEED/MASTER_SPEED", value));
    EXPECT_STREQ(value.getString8(), "25/1");
    ASSERT_TRUE(root->findPath("TRACK_LIST/TRACK", value));
    CmObject* list = CmObject::fromUnknown(value.getObject());
    ASSERT_TRUE(list && list->isTypeOf("CmLinkedList"));
    EXPECT_EQ(static_cast<CmLinkedList*>(list)->count(), 2);
    EXPECT_FALSE(root->findPath("TRACK_LIST/NOPE", value));
    EXPECT_FALSE(root->findPath("SCENE/X", value));
    root->release();
}

TEST(AfMetaReader, DocumentsWithoutUsableRootGiveNothing) {
    const std::string cases[] = {
        "<?xml version=\"1.0\"?><OTHER><SCENE>1</SCENE></OTHER>",  // another root
        "<?xml version=\"1.0\"?><BWFXML></BWFXML>",                // no children
        "<?xml version=\"1.0\"?><BWFXML><EMPTY/></BWFXML>",        // only empty children
        "<?xml version=\"1.0\"?><BWFXML><SCENE>1</SCENE>",         // broken off
        "<?xml version=\"1.0\"?><BWFXML><SCENE>1</TAKE></BWFXML>", // mismatched tags
        "<?xml version=\"1.0\"?><BWFXML><SCENE>&bogus;</SCENE></BWFXML>",
        "",
        "\x01\x02garbage",
    };
    for (const std::string& xml : cases) {
        AIXmlAttributes* root = tree(xml);
        EXPECT_EQ(root, nullptr) << xml;
        if (root) root->release();
        Set set;
        EXPECT_FALSE(readInto(*set, xml)) << xml;
        EXPECT_EQ(set->countAttributes(), 0) << xml;
    }
}

TEST(AfMetaReader, DeeplyNestedDocumentIsRefused) {
    std::string body;
    for (int i = 0; i < 5000; ++i)
        body += "<A>";
    body += "x";
    for (int i = 0; i < 5000; ++i)
        body += "</A>";
    AIXmlAttributes* root = tree(document("<SCENE>1</SCENE>" + body));
    EXPECT_EQ(root, nullptr);
    if (root) root->release();
}

//------------------------------------------------------------------------------------------------------
// Applying a document

TEST(AfMetaRead, TextRowsAndPresentValues) {
    Set set;
    set->setString16("AudioScene", u"kept", 0);
    ASSERT_TRUE(readInto(*set, document("<NOTE>Rock &amp; Roll</NOTE><SCENE>other</SCENE><TAKE>7</TAKE>"
                                        "<TAPE>R1</TAPE><PROJECT>Caf\xC3\xA9</PROJECT>"
                                        "<FILE_SET><FAMILY_UID>F1</FAMILY_UID></FILE_SET>"
                                        "<BEXT><BWF_ORIGINATOR_REFERENCE>ref</BWF_ORIGINATOR_REFERENCE></BEXT>")));
    EXPECT_EQ(wide(*set, "AudioNotes"), u"Rock & Roll");
    EXPECT_EQ(wide(*set, "AudioScene"), u"kept");
    EXPECT_EQ(wide(*set, "AudioTake"), u"7");
    EXPECT_EQ(wide(*set, "AudioReel"), u"R1");
    EXPECT_EQ(wide(*set, "MediaProjectName"), u"Caf\u00E9");
    EXPECT_EQ(wide(*set, "AudioIXMLFamilyUID"), u"F1");
    EXPECT_EQ(wide(*set, "AudioBWFOrigRef"), u"ref");
    EXPECT_EQ(flagsOf(*set, "AudioNotes"), 0);
    EXPECT_EQ(flagsOf(*set, "AudioBWFOrigRef"), 2); // a marked row
}

TEST(AfMetaRead, NumbersFrameRatesAndLoudness) {
    struct Case {
        const char* speed;
        double expected; // NaN: nothing stored
    } cases[] = {{"30000/1001", 30000.0 / 1001.0},
                 {"25/1", 25.0},
                 {"480000/10000", 48.0},
                 {"30/0", NAN},
                 {"abc", NAN},
                 {"30", NAN}};
    for (const Case& c : cases) {
        Set set;
        readInto(*set,
                 document(std::string("<SPEED><MASTER_SPEED>") + c.speed + "</MASTER_SPEED></SPEED><TAKE>1</TAKE>"));
        double rate = 0;
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(set->has("MediaFrameRate")) << c.speed;
        } else {
            ASSERT_TRUE(set->getFloat("MediaFrameRate", rate)) << c.speed;
            EXPECT_DOUBLE_EQ(rate, c.expected);
        }
    }
    Set set;
    readInto(*set, document("<BEXT><BWF_LOUDNESS_VALUE>-23.46</BWF_LOUDNESS_VALUE>"
                            "<BWF_MAX_TRUE_PEAK_LEVEL>nope</BWF_MAX_TRUE_PEAK_LEVEL></BEXT>"
                            "<TRACK_LIST><TRACK_COUNT>2</TRACK_COUNT></TRACK_LIST>"));
    double loudness = 0;
    ASSERT_TRUE(set->getFloat("AudioBWFLoudnessValue", loudness));
    EXPECT_DOUBLE_EQ(loudness, -23.46);
    EXPECT_EQ(flagsOf(*set, "AudioBWFLoudnessValue"), 2);
    EXPECT_FALSE(set->has("AudioBWFMaxTruePeakLevel"));
    int64 channels = 0;
    ASSERT_TRUE(set->getInt(Keys::kChannels, channels));
    EXPECT_EQ(channels, 2);
}

TEST(AfMetaRead, DateAndTimeCombineIntoOneValue) {
    Set both;
    readInto(*both, document("<BEXT><BWF_ORIGINATION_DATE>2011-05-03</BWF_ORIGINATION_DATE>"
                             "<BWF_ORIGINATION_TIME>14:02:09</BWF_ORIGINATION_TIME></BEXT>"));
    int64 seconds = 0;
    ASSERT_TRUE(both->getInt(Keys::kRecordDate, seconds));
    const CmTime time(static_cast<uint32>(seconds));
    EXPECT_EQ(time.date().year(), 2011);
    EXPECT_EQ(time.date().month(), 5);
    EXPECT_EQ(time.date().day(), 3);
    EXPECT_EQ(time.hour(), 14);
    EXPECT_EQ(time.minute(), 2);
    EXPECT_EQ(time.second(), 9);
    EXPECT_EQ(flagsOf(*both, Keys::kRecordDate) & 8, 0);

    Set dateOnly;
    readInto(*dateOnly, document("<BEXT><BWF_ORIGINATION_DATE> 2011 - 05 - 03 </BWF_ORIGINATION_DATE></BEXT>"));
    ASSERT_TRUE(dateOnly->getInt(Keys::kRecordDate, seconds));
    const CmTime midnight(static_cast<uint32>(seconds));
    EXPECT_EQ(midnight.date().day(), 3);
    EXPECT_EQ(midnight.hour(), 0);
    EXPECT_EQ(midnight.minute(), 0);
    EXPECT_EQ(flagsOf(*dateOnly, Keys::kRecordDate), 2);

    Set bad;
    readInto(*bad, document("<BEXT><BWF_ORIGINATION_DATE>2011-05</BWF_ORIGINATION_DATE>"
                            "<BWF_ORIGINATION_TIME>25:99:00</BWF_ORIGINATION_TIME></BEXT><TAKE>1</TAKE>"));
    EXPECT_FALSE(bad->has(Keys::kRecordDate));

    Set present; // a date already there (from the broadcast chunk) wins
    present->setInt(Keys::kRecordDate, 12345, 0);
    readInto(*present, document("<BEXT><BWF_ORIGINATION_DATE>2011-05-03</BWF_ORIGINATION_DATE></BEXT>"));
    ASSERT_TRUE(present->getInt(Keys::kRecordDate, seconds));
    EXPECT_EQ(seconds, 12345);
}

TEST(AfMetaRead, TimeReferenceBecomesOriginTime) {
    const std::string xml = document("<BEXT><BWF_TIME_REFERENCE_LOW>4294967295</BWF_TIME_REFERENCE_LOW>"
                                     "<BWF_TIME_REFERENCE_HIGH>1</BWF_TIME_REFERENCE_HIGH></BEXT>");
    Set withRate;
    withRate->setFloat(Keys::kSampleRate, 48000.0, 0);
    readInto(*withRate, xml);
    double origin = 0;
    ASSERT_TRUE(withRate->getFloat(Keys::kOriginTime, origin));
    EXPECT_NEAR(origin, 8589934591.0 / 48000.0, 1e-9);
    EXPECT_NEAR(origin, 178956.970645, 1e-6);
    EXPECT_EQ(flagsOf(*withRate, Keys::kOriginTime), 2);
    EXPECT_FALSE(withRate->has(Keys::kOriginTimeSamples));

    Set noRate;
    readInto(*noRate, xml);
    int64 samples = 0;
    ASSERT_TRUE(noRate->getInt(Keys::kOriginTimeSamples, samples));
    EXPECT_EQ(samples, 8589934591LL);
    EXPECT_EQ(flagsOf(*noRate, Keys::kOriginTimeSamples), 0); // both parts read

    Set lowOnly;
    readInto(*lowOnly, document("<BEXT><BWF_TIME_REFERENCE_LOW>96000</BWF_TIME_REFERENCE_LOW></BEXT>"));
    ASSERT_TRUE(lowOnly->getInt(Keys::kOriginTimeSamples, samples));
    EXPECT_EQ(samples, 96000);
    EXPECT_EQ(flagsOf(*lowOnly, Keys::kOriginTimeSamples), 8); // waits for its other half
}

int64 channelInt(PAttributes& set, int32 index, const char8* key, bool& present) {
    IHostList* list = AudioFile::asObjectList(set.getObject(Keys::kChannelList));
    present = false;
    if (!list) return 0;
    int64 value = 0;
    CmObject* element = CmObject::fromUnknown(list->at(index));
    if (element && element->isTypeOf("PAttributes")) present = static_cast<PAttributes*>(element)->getInt(key, value);
    list->release();
    return value;
}

TEST(AfMetaRead, TrackListGivesChannelAttributes) {
    const std::string tracks = "<TRACK_LIST><TRACK><CHANNEL_INDEX>3</CHANNEL_INDEX><FUNCTION>L-5.1</FUNCTION>"
                               "<NAME>Boom \xE2\x99\xAA</NAME></TRACK>"
                               "<TRACK><FUNCTION>UNKNOWN-FN</FUNCTION><INTERLEAVE_INDEX>1</INTERLEAVE_INDEX></TRACK>"
                               "<TRACK><NAME>plain</NAME></TRACK></TRACK_LIST>";
    Set set;
    ASSERT_TRUE(readInto(*set, document(tracks)));
    IHostList* list = AudioFile::asObjectList(set->getObject(Keys::kChannelList));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    list->release();
    EXPECT_EQ(flagsOf(*set, Keys::kChannelList), 2);
    bool present = false;
    EXPECT_EQ(channelInt(*set, 0, "ChannelType", present), 1);
    EXPECT_TRUE(present);
    EXPECT_EQ(channelInt(*set, 0, "ChannelTrackNumber", present), 3);
    EXPECT_EQ(channelInt(*set, 1, "ChannelType", present), -2);
    channelInt(*set, 2, "ChannelType", present);
    EXPECT_FALSE(present);
    channelInt(*set, 1, "ChannelTrackNumber", present);
    EXPECT_FALSE(present);

    Set mismatch;
    mismatch->setInt(Keys::kChannels, 2, 0);
    readInto(*mismatch, document(tracks));
    EXPECT_FALSE(mismatch->has(Keys::kChannelList));
}

TEST(AfMetaRead, FunctionTableLookups) {
    int32 type = 0;
    EXPECT_TRUE(AIXmlHandler::channelTypeOfFunction("Tfl-GENERIC", type));
    EXPECT_EQ(type, 13);
    EXPECT_FALSE(AIXmlHandler::channelTypeOfFunction("l-5.1", type)); // case-sensitive
    const std::pair<int64, const char*> names[] = {
        {-1, "M-MID_SIDE"}, {-2, "S-MID_SIDE"}, {-3, "Y-SOUNDFIELD"}, {-4, "Z-SOUNDFIELD"},
        {0, "MIX"},         {1, "L-MIX"},       {2, "R-MIX"},         {3, "C-LCRS"},
        {4, "LFE-5.1"},     {5, "Ls-5.1"},      {6, "Rs-5.1"},        {7, "Lc-7.1"},
        {8, "Rc-7.1"},      {9, "S-LCRS"},      {10, "Sl-GENERIC"},   {19, "LFE2-GENERIC"}};
    for (const auto& [code, name] : names)
        EXPECT_STREQ(AIXmlHandler::functionOfChannelType(code), name) << code;
    EXPECT_EQ(AIXmlHandler::functionOfChannelType(20), nullptr);
    EXPECT_EQ(AIXmlHandler::functionOfChannelType(-5), nullptr);
}

//------------------------------------------------------------------------------------------------------
// Writing

TEST(AfMetaWrite, FrameRatesAndLoudnessTexts) {
    const std::pair<double, const char*> rates[] = {{29.97, "30000/1001"},
                                                    {25000.0 / 1001.0, "25000/1001"},
                                                    {48.0, "480000/10000"},
                                                    {30.0, "30/1"},
                                                    {24000.0 / 1001.0, "24000/1001"},
                                                    {60.0, "60/1"},
                                                    {12.34567, "123457/10000"}};
    for (const auto& [rate, text] : rates) {
        Set set;
        set->setFloat("MediaFrameRate", rate, 0);
        EXPECT_EQ(textAt(writeFrom(*set), "SPEED/MASTER_SPEED"), text) << rate;
    }
    const std::pair<double, const char*> loudness[] = {
        {-23.456, "-23.46"}, {0.004, "0.00"}, {0.125, "0.13"}, {-0.125, "-0.13"}, {12.0, "12.00"}};
    for (const auto& [value, text] : loudness) {
        Set set;
        set->setFloat("AudioBWFLoudnessValue", value, 0);
        EXPECT_EQ(textAt(writeFrom(*set), "BEXT/BWF_LOUDNESS_VALUE"), text) << value;
    }
}

TEST(AfMetaWrite, TimeReferenceDateAndTrackList) {
    Set set;
    set->setFloat(Keys::kSampleRate, 48000.0, 0);
    set->setFloat(Keys::kOriginTime, 8589934591.0 / 48000.0, 0);
    set->setInt(Keys::kRecordDate, CmTime(CmDate(3, 5, 2011), 14, 2, 9).getSeconds(), 0);
    set->setInt(Keys::kChannels, 2, 0);
    IHostList* list = nullptr;
    FObject* made = ClassFactory::instance(true)->createInstance(IHostList::iid.toTUID());
    ASSERT_NE(made, nullptr);
    list = AudioFile::asObjectList(made);
    for (int i = 0; i < 2; ++i) {
        PAttributes* channel = new PAttributes;
        channel->setInt("ChannelType", i == 0 ? 1 : -4, 0);
        if (i == 1) channel->setString16("ChannelTrackName", u"Boom \u266A", 0);
        if (i == 1) channel->setInt("ChannelTrackNumber", 7, 0);
        list->append(static_cast<KrMedia::IAttributes*>(channel));
        channel->release();
    }
    set->setObject(Keys::kChannelList, made, 0);
    list->release();
    made->release();

    const std::string xml = writeFrom(*set);
    EXPECT_EQ(textAt(xml, "BEXT/BWF_TIME_REFERENCE_LOW"), "4294967295");
    EXPECT_EQ(textAt(xml, "BEXT/BWF_TIME_REFERENCE_HIGH"), "1");
    EXPECT_EQ(textAt(xml, "BEXT/BWF_ORIGINATION_DATE"), "2011-05-03");
    EXPECT_EQ(textAt(xml, "BEXT/BWF_ORIGINATION_TIME"), "14:02:09");
    EXPECT_EQ(textAt(xml, "TRACK_LIST/TRACK_COUNT"), "2");
    EXPECT_EQ(xml.find("AudioOriginTime"), std::string::npos); // format keys never go private
    EXPECT_EQ(xml.find("AudioSampleRate"), std::string::npos);
    const size_t first = xml.find("<TRACK>");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(xml.find("<CHANNEL_INDEX>1</CHANNEL_INDEX>\r\n\t\t\t<FUNCTION>L-MIX</FUNCTION>\r\n\t\t\t"
                       "<INTERLEAVE_INDEX>1</INTERLEAVE_INDEX>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<CHANNEL_INDEX>7</CHANNEL_INDEX>\r\n\t\t\t<FUNCTION>Z-SOUNDFIELD</FUNCTION>\r\n\t\t\t"
                       "<INTERLEAVE_INDEX>2</INTERLEAVE_INDEX>\r\n\t\t\t<NAME>Boom \xE2\x99\xAA</NAME>"),
              std::string::npos)
        << xml;

    // Read back into a fresh set: the same values return.
    Set back;
    back->setFloat(Keys::kSampleRate, 48000.0, 0);
    ASSERT_TRUE(readInto(*back, xml));
    double origin = 0;
    ASSERT_TRUE(back->getFloat(Keys::kOriginTime, origin));
    EXPECT_NEAR(origin, 8589934591.0 / 48000.0, 1e-9);
    int64 seconds = 0;
    ASSERT_TRUE(back->getInt(Keys::kRecordDate, seconds));
    EXPECT_EQ(static_cast<uint32>(seconds), CmTime(CmDate(3, 5, 2011), 14, 2, 9).getSeconds());
    bool present = false;
    EXPECT_EQ(channelInt(*back, 1, "ChannelType", present), -4);
    EXPECT_EQ(channelInt(*back, 1, "ChannelTrackNumber", present), 7);

    // A channel count that disagrees with the list removes the track list and its count.
    set->setInt(Keys::kChannels, 3, 0);
    const std::string refused = writeFrom(*set, &xml);
    EXPECT_EQ(refused.find("TRACK"), std::string::npos) << refused;
}

TEST(AfMetaWrite, PrivateAttributesSurviveARoundTrip) {
    Set set;
    set->setInt("MyInt", -5, 0);
    set->setFloat("MyFloat", 0.25, 4);
    set->setFloat("MyLongFloat", 0.1234567, 0);
    set->setString16("MyText", u"Rock & Roll <\u00E9>", 1);
    set->setString8("MyText8", "plain", 0);
    auto* rational = new CmRational(30000, 1001);
    set->setObject("MyRational", static_cast<CmObject*>(rational), 16);
    rational->release();
    FObject* made = ClassFactory::instance(true)->createInstance(IHostList::iid.toTUID());
    IHostList* list = AudioFile::asObjectList(made);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 2; ++i) {
        PAttributes* item = new PAttributes;
        item->setInt("Index", i, i);
        item->setString16("Label", i ? u"second" : u"first", 0);
        list->append(static_cast<KrMedia::IAttributes*>(item));
        item->release();
    }
    set->setObject("MyList", made, 2);
    list->release();
    made->release();
    FObject* empty = ClassFactory::instance(true)->createInstance(IHostList::iid.toTUID());
    set->setObject("MyEmptyList", empty, 0);
    empty->release();
    set->setFloat(Keys::kSampleRate, 44100.0, 0); // a format key: never private
    set->setInt("HeldBack", 3, 8);                // held back: never written

    const std::string xml = writeFrom(*set);
    EXPECT_EQ(xml.find("MyEmptyList"), std::string::npos);
    EXPECT_EQ(xml.find("HeldBack"), std::string::npos);
    EXPECT_NE(xml.find("<VALUE>Rock &amp; Roll &lt;\xC3\xA9&gt;</VALUE>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<VALUE>0.123457</VALUE>"), std::string::npos) << xml;

    Set back;
    ASSERT_TRUE(readInto(*back, xml));
    int64 n = 0;
    double d = 0;
    ASSERT_TRUE(back->getInt("MyInt", n));
    EXPECT_EQ(n, -5);
    EXPECT_EQ(flagsOf(*back, "MyInt"), 0);
    ASSERT_TRUE(back->getFloat("MyFloat", d));
    EXPECT_EQ(d, 0.25);
    EXPECT_EQ(flagsOf(*back, "MyFloat"), 4);
    ASSERT_TRUE(back->getFloat("MyLongFloat", d));
    EXPECT_EQ(d, 0.123457);
    EXPECT_EQ(wide(*back, "MyText"), u"Rock & Roll <\u00E9>");
    EXPECT_EQ(flagsOf(*back, "MyText"), 1);
    EXPECT_EQ(wide(*back, "MyText8"), u"plain");
    CmObject* object = CmObject::fromUnknown(back->getObject("MyRational"));
    ASSERT_TRUE(object && object->isTypeOf("CmRational"));
    EXPECT_EQ(static_cast<CmRational*>(object)->getNumerator(), 30000);
    EXPECT_EQ(static_cast<CmRational*>(object)->getDenominator(), 1001);
    EXPECT_EQ(flagsOf(*back, "MyRational"), 16);
    IHostList* backList = AudioFile::asObjectList(back->getObject("MyList"));
    ASSERT_NE(backList, nullptr);
    ASSERT_EQ(backList->count(), 2);
    for (int i = 0; i < 2; ++i) {
        CmObject* element = CmObject::fromUnknown(backList->at(i));
        ASSERT_TRUE(element && element->isTypeOf("PAttributes"));
        auto* item = static_cast<PAttributes*>(element);
        ASSERT_TRUE(item->getInt("Index", n));
        EXPECT_EQ(n, i);
        EXPECT_EQ(flagsOf(*item, "Index"), i);
        EXPECT_EQ(wide(*item, "Label"), i ? u"second" : u"first");
    }
    backList->release();
    EXPECT_EQ(flagsOf(*back, "MyList"), 2);
    EXPECT_FALSE(back->has("MyEmptyList"));
    EXPECT_FALSE(back->has(Keys::kSampleRate));
}

TEST(AfMetaWrite, PrivateAttributesNeverOverrideFormatFacts) {
    Set set;
    set->setInt(Keys::kFrameCount, 100, 0);
    readInto(*set, document("<KORVANE><ATTR_LIST>"
                            "<ATTR><TYPE>int</TYPE><NAME>MediaFrameCount</NAME><VALUE>999999999999</VALUE></ATTR>"
                            "<ATTR><TYPE>int</TYPE><NAME>AudioFrameSize</NAME><VALUE>2147483647</VALUE></ATTR>"
                            "<ATTR><TYPE>int</TYPE><NAME>Fine</NAME><VALUE>1</VALUE></ATTR>"
                            "<ATTR><TYPE>rational</TYPE><NAME>Zero</NAME><NUMERATOR>1</NUMERATOR>"
                            "<DENOMINATOR>0</DENOMINATOR></ATTR>"
                            "<ATTR><NAME>NoType</NAME><VALUE>1</VALUE></ATTR>"
                            "<ATTR><TYPE>float</TYPE><NAME>BadFloat</NAME><VALUE>x</VALUE></ATTR>"
                            "<ATTR><TYPE>weird</TYPE><NAME>Weird</NAME><VALUE>1</VALUE></ATTR>"
                            "</ATTR_LIST></KORVANE>"));
    int64 n = 0;
    ASSERT_TRUE(set->getInt(Keys::kFrameCount, n));
    EXPECT_EQ(n, 100);
    EXPECT_FALSE(set->has(Keys::kFrameSize));
    EXPECT_TRUE(set->has("Fine"));
    EXPECT_FALSE(set->has("Zero"));
    EXPECT_FALSE(set->has("NoType"));
    EXPECT_FALSE(set->has("BadFloat"));
    EXPECT_FALSE(set->has("Weird"));
}

TEST(AfMetaWrite, PreviousDocumentIsMergedAndRemovalsPrune) {
    const std::string previous = readFile(dataPath("foreign_ixml.xml"));
    ASSERT_FALSE(previous.empty());
    Set set;
    set->setString16("AudioScene", u"99", 0);
    set->setString16("AudioBWFDescription", u"gone", 0);
    set->removeAttribute("AudioBWFDescription"); // marked removed (flag 32)
    const std::string xml = writeFrom(*set, &previous);

    EXPECT_EQ(textAt(xml, "SCENE"), "99");
    EXPECT_EQ(textAt(xml, "TAKE"), "3");                      // untouched
    EXPECT_EQ(textAt(xml, "VENDOR_THING/SETTING"), "on");     // unknown to the table: kept
    EXPECT_EQ(textAt(xml, "BEXT/BWF_DESCRIPTION"), "<none>"); // removed
    EXPECT_EQ(xml.find("<BEXT>"), std::string::npos);         // left empty: removed too
    EXPECT_EQ(xml.find("vendor=\""), std::string::npos);      // no XML attributes
    EXPECT_EQ(xml.find("<EMPTY"), std::string::npos);         // no empty elements
    EXPECT_NE(xml.find("<SYNC_POINT_LIST>"), std::string::npos);
    AIXmlAttributes* root = tree(xml);
    ASSERT_NE(root, nullptr);
    AttrVariant value;
    ASSERT_TRUE(root->findPath("SYNC_POINT_LIST/SYNC_POINT", value));
    EXPECT_EQ(static_cast<CmLinkedList*>(CmObject::fromUnknown(value.getObject()))->count(), 2);
    root->release();
    // Elements in name order.
    EXPECT_LT(xml.find("<KORVANE>"), xml.find("<SCENE>"));
    EXPECT_LT(xml.find("<SCENE>"), xml.find("<SYNC_POINT_LIST>"));
    EXPECT_LT(xml.find("<SYNC_POINT_LIST>"), xml.find("<TAKE>"));
    EXPECT_LT(xml.find("<TAKE>"), xml.find("<VENDOR_THING>"));
}

TEST(AfMetaWrite, LayoutMatchesCheckedFixtureAndPadsToEvenLength) {
    Set set;
    set->setString16("AudioNotes", u"Rock & Roll", 0);
    set->setString16("AudioTake", u"12", 0);
    const std::string xml = writeFrom(*set);
    EXPECT_EQ(xml.compare(0, 40, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"), 0);
    // The fixture was checked with xmllint --noout (tests/data/check_fixtures.sh).
    EXPECT_EQ(xml, readFile(dataPath("written_notes_take.xml")));
    EXPECT_EQ(xml.size() % 2, 0u);

    // One character more or less flips the padding.
    for (const char16* take : {u"1", u"123"}) {
        Set other;
        other->setString16("AudioTake", take, 0);
        const std::string text = writeFrom(*other);
        EXPECT_EQ(text.size() % 2, 0u);
        const std::string unpadded = text.back() == ' ' ? text.substr(0, text.size() - 1) : text;
        EXPECT_EQ(unpadded.substr(unpadded.size() - 11), "</BWFXML>\r\n");
    }
    Set none;
    AIXmlHandler noTarget(nullptr);
    EXPECT_EQ(noTarget.writeStream(nullptr), nullptr);
}

TEST(AfMetaWrite, FullFixtureIsReadAndWrittenBackAlike) {
    // A document written here from every kind of value, checked with xmllint; reading it and writing
    // the attributes again gives the same bytes.
    const std::string fixture = readFile(dataPath("written_full.xml"));
    ASSERT_FALSE(fixture.empty());
    Set set;
    set->setFloat(Keys::kSampleRate, 48000.0, 0);
    ASSERT_TRUE(readInto(*set, fixture));
    EXPECT_EQ(writeFrom(*set), fixture);
}

TEST(AfMetaWrite, TextsXmlCannotHoldAreMadeReadable) {
    Set set;
    set->setString16("AudioNotes", u"bell\u0007 and tab\t", 0);
    set->setString8("Ansi", "caf\xE9", 0); // 8-bit text that is not UTF-8: taken as ANSI
    const std::string xml = writeFrom(*set);
    Set back;
    ASSERT_TRUE(readInto(*back, xml)) << xml;
    EXPECT_EQ(wide(*back, "AudioNotes"), u"bell and tab\t");
    EXPECT_EQ(wide(*back, "Ansi"), u"caf\u00E9");
}

TEST(AfMetaWrite, WrittenDocumentsPassAnIndependentParser) {
    if (!TestSupport::hasProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";

    Set set;
    set->setString16("AudioNotes", u"a < b && c > d \u00E9\u266A\nsecond line", 0);
    set->setFloat("MediaFrameRate", 25.0, 0);
    set->setInt("Private", 7, 3);
    const std::string previous = readFile(dataPath("foreign_ixml.xml"));
    const std::string xml = writeFrom(*set, &previous);
    TestSupport::TemporaryFolder folder;
    const std::filesystem::path file = folder / "written.xml";
    TestSupport::writeFile(file, xml);
    int32_t exitCode = -1;
    EXPECT_EQ(Os::runProgram({"xmllint", "--noout", file.string()}, exitCode), 0);
    EXPECT_EQ(exitCode, 0) << xml;
}

//------------------------------------------------------------------------------------------------------
// The interface

TEST(AfMetaInterface, BuffersAndClassFactory) {
    FObject* made = ClassFactory::instance(true)->createInstance(KrMedia::IXmlHandler::iid.toTUID());
    ASSERT_NE(made, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(made->queryInterface(KrMedia::IXmlHandler::iid.toTUID(), &answer), kResultOk);
    auto* handler = static_cast<KrMedia::IXmlHandler*>(answer);

    Set set;
    const std::string xml = document("<SCENE>5</SCENE>");
    EXPECT_EQ(handler->readFromBuffer(nullptr, 10, set.get()), kInvalidArgument);
    EXPECT_EQ(handler->readFromBuffer(xml.data(), 0, set.get()), kInvalidArgument);
    EXPECT_EQ(handler->readFromBuffer("<X/>", 4, set.get()), kResultFalse);
    EXPECT_EQ(handler->readFromBuffer(xml.data(), static_cast<int64>(xml.size()), set.get()), kResultOk);
    EXPECT_EQ(wide(*set, "AudioScene"), u"5");

    void* bytes = nullptr;
    int64 length = 0;
    EXPECT_EQ(handler->writeToBuffer(nullptr, &length, set.get()), kInvalidArgument);
    EXPECT_EQ(handler->writeToBuffer(&bytes, nullptr, set.get()), kInvalidArgument);
    EXPECT_EQ(handler->writeToBuffer(&bytes, &length, nullptr), kResultFalse);
    ASSERT_EQ(handler->writeToBuffer(&bytes, &length, set.get()), kResultOk);
    ASSERT_NE(bytes, nullptr);
    const std::string written(static_cast<const char*>(bytes), static_cast<size_t>(length));
    EXPECT_EQ(textAt(written, "SCENE"), "5");
    AIXmlHandler::freeBuffer(bytes);

    // The previous document given through the buffer is merged.
    const std::string previous = document("<TAPE>T9</TAPE>");
    void* merged = const_cast<char*>(previous.data());
    int64 mergedLength = static_cast<int64>(previous.size());
    ASSERT_EQ(handler->writeToBuffer(&merged, &mergedLength, set.get()), kResultOk);
    const std::string mergedText(static_cast<const char*>(merged), static_cast<size_t>(mergedLength));
    EXPECT_EQ(textAt(mergedText, "TAPE"), "T9");
    EXPECT_EQ(textAt(mergedText, "SCENE"), "5");
    AIXmlHandler::freeBuffer(merged);

    handler->release();
    made->release();
}

} // namespace
} // namespace Korvane
