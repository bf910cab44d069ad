#include "base/plugininterface/representation/representationxmlwriter.h"

#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"
#include "base/platform/modules/ipluginfactory.h"
#include "base/plugininterface/entry/tests/kitmoduletest.h"
#include "base/plugininterface/host/memorystream.h"
#include "base/plugininterface/interfaces/iunitinfo.h"
#include "base/plugininterface/testmodule/testmoduleids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace Korvane;
using namespace Korvane::Qev;

namespace {

constexpr FUID kClass{0x01234567, 0x89AB4CDE, 0xF0123456, 0x789ABCDE};

RepresentationInfo info(const char8* host = "") {
    RepresentationInfo r{};
    std::strcpy(r.vendor, "Surface & Co");
    std::strcpy(r.name, "Desk 8");
    std::strcpy(r.version, "1.0");
    std::strcpy(r.host, host);
    return r;
}

ParameterInfo parameter(uint32 id, const char16* title, const char16* shortTitle, int32 stepCount = 0,
                        int32 flags = 0) {
    ParameterInfo p{};
    p.id = id;
    std::u16string t(title), s(shortTitle);
    std::copy(t.begin(), t.end(), p.title);
    std::copy(s.begin(), s.end(), p.shortTitle);
    p.stepCount = stepCount;
    p.flags = flags;
    return p;
}

std::string text(MemoryStream& stream) {
    return std::string(stream.getData() ? stream.getData() : "", static_cast<size_t>(stream.getSize()));
}

// The lines of a document without their CR LF ends (every line must have one).
std::vector<std::string> lines(const std::string& document) {
    std::vector<std::string> result;
    size_t start = 0;
    while (start < document.size()) {
        const size_t end = document.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without its end";
        if (end == std::string::npos) break;
        result.push_back(document.substr(start, end - start));
        start = end + 2;
    }
    return result;
}

bool wellFormed(const std::string& document) {
    TestSupport::TemporaryFolder folder;
    const std::filesystem::path file = folder / "representation.xml";
    std::ofstream(file, std::ios::binary) << document;
    return TestSupport::run({"xmllint", "--noout", "--nonet", file.string()});
}

} // namespace

TEST(RepresentationXmlWriter, PrologueAndClosingLines) {
    MemoryStream stream;
    {
        RepresentationXmlWriter writer(info(), "Plug <Vendor>", "Plug \"One\"", kClass, &stream);
        EXPECT_EQ(writer.getLevel(), 0);
    }
    const std::vector<std::string> l = lines(text(stream));
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(l[1].rfind("<!DOCTYPE qevXML PUBLIC \"-//Korvane//DTD QEV Remote 1.1//EN\" \"", 0), 0u);
    EXPECT_EQ(l[2], "<qevXML version=\"1.0\">");
    EXPECT_EQ(l[3], "<plugin classID=\"0123456789AB4CDEF0123456789ABCDE\" name=\"Plug &quot;One&quot;\" "
                    "vendor=\"Plug &lt;Vendor&gt;\"/>");
    EXPECT_EQ(l[4], "\t<representation name=\"Desk 8\" vendor=\"Surface &amp; Co\" version=\"1.0\">");
    EXPECT_EQ(l[5], "\t</representation>");
    EXPECT_EQ(l[6], "</qevXML>");

    MemoryStream withHost;
    { RepresentationXmlWriter writer(info("Studio"), "V", "N", kClass, &withHost); }
    EXPECT_EQ(lines(text(withHost))[4],
              "\t<representation name=\"Desk 8\" vendor=\"Surface &amp; Co\" version=\"1.0\" host=\"Studio\">");
}

TEST(RepresentationXmlWriter, LevelsGuardTheElementOrder) {
    MemoryStream stream;
    {
        RepresentationXmlWriter writer(info(), "V", "N", kClass, &stream);
        const int64 before = stream.getSize();
        EXPECT_FALSE(writer.startCell()); // not on a page
        EXPECT_FALSE(writer.endLayer());
        EXPECT_FALSE(writer.endPage());
        EXPECT_FALSE(writer.startLayer(0, 1));
        EXPECT_EQ(stream.getSize(), before);
        EXPECT_TRUE(writer.startPage("Main"));
        EXPECT_FALSE(writer.startPage("Nested"));
        EXPECT_TRUE(writer.startCell());
        EXPECT_FALSE(writer.endLayer());       // level 2
        EXPECT_FALSE(writer.startLayer(8, 1)); // no such layer type
        EXPECT_TRUE(writer.startLayer(RepresentationXmlWriter::kFader, 7, "volume", "wide"));
        EXPECT_EQ(writer.getLevel(), 3);
        // Destroyed with a layer open: layer, cell and page are closed.
    }
    const std::vector<std::string> l = lines(text(stream));
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[5], "<page name=\"Main\">");
    EXPECT_EQ(l[6], "<cell>");
    EXPECT_EQ(l[7], "<layer type=\"fader\" parameterID=\"7\" function=\"volume\" style=\"wide\">");
    EXPECT_EQ(l[8], "</layer>");
    EXPECT_EQ(l[9], "</cell>");
    EXPECT_EQ(l[10], "</page>");
    EXPECT_EQ(l[11], "\t</representation>");
    EXPECT_EQ(l[12], "</qevXML>");
    EXPECT_TRUE(wellFormed(text(stream))) << text(stream);
}

TEST(RepresentationXmlWriter, PagesCellsAndParameterLayers) {
    MemoryStream stream;
    {
        RepresentationXmlWriter writer(info(), "V", "N", kClass, &stream);
        EXPECT_TRUE(writer.startPage("Slot & 1", 3));
        EXPECT_TRUE(writer.startEndCell());
        EXPECT_TRUE(writer.startEndCellOneLayer(parameter(1, u"Mute", u"M", 1)));
        EXPECT_TRUE(writer.startEndCellOneLayer(parameter(2, u"Level", u"Lvl", 0, ParameterInfo::kReadOnly)));
        EXPECT_TRUE(writer.startEndCellOneLayer(parameter(3, u"Pan", u"P")));
        EXPECT_TRUE(writer.startEndCellOneLayer(RepresentationXmlWriter::kLED, 4, nullptr, "blink"));
        EXPECT_TRUE(writer.endPage());
        EXPECT_TRUE(writer.startPage("Plain"));
        EXPECT_TRUE(writer.endPage());
    }
    const std::vector<std::string> l = lines(text(stream));
    const std::vector<std::string> expected = {
        "<page name=\"Slot &amp; 1\" unitID=\"3\">",
        "<cell/>",
        "<cell>",
        "<layer type=\"switch\" parameterID=\"1\" switchStyle=\"pushIncLooped\"/>",
        "</cell>",
        "<cell>",
        "<layer type=\"LED\" parameterID=\"2\"/>",
        "</cell>",
        "<cell>",
        "<layer type=\"knob\" parameterID=\"3\"/>",
        "</cell>",
        "<cell>",
        "<layer type=\"LED\" parameterID=\"4\" ledStyle=\"blink\"/>",
        "</cell>",
        "</page>",
        "<page name=\"Plain\">",
        "</page>",
        "\t</representation>",
        "</qevXML>"};
    ASSERT_EQ(l.size(), 5 + expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(l[5 + i], expected[i]) << i;
    EXPECT_TRUE(wellFormed(text(stream))) << text(stream);
}

TEST(RepresentationXmlWriter, TitleDisplays) {
    struct Case {
        const char16* title;
        const char16* shortTitle;
        std::vector<std::string> names;
    } cases[] = {
        {u"Cutoff", u"", {"Cutoff", "Cuto"}},
        {u"Filter Cutoff", u"Flt Cut", {"Filter Cutoff", "FltCut", "FltC"}},
        {u"Filter Cutoff", u"", {"Filter Cutoff"}},
        {u"Gain", u"", {"Gain"}},
        {u"Rock & Roll \u00E9", u"R & R", {"Rock &amp; Roll \xC3\xA9", "R&amp;R"}},
    };
    for (const Case& c : cases) {
        MemoryStream stream;
        {
            RepresentationXmlWriter writer(info(), "V", "N", kClass, &stream);
            writer.startPage("P");
            EXPECT_TRUE(writer.startEndCellOneLayerWithTitle(parameter(9, c.title, c.shortTitle)));
        }
        const std::vector<std::string> l = lines(text(stream));
        ASSERT_GE(l.size(), 10 + c.names.size());
        EXPECT_EQ(l[7], "<layer type=\"knob\" parameterID=\"9\">");
        EXPECT_EQ(l[8], "<titleDisplay>");
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(l[9 + i], "<name>" + c.names[i] + "</name>");
        EXPECT_EQ(l[9 + c.names.size()], "</titleDisplay>");
        EXPECT_EQ(l[10 + c.names.size()], "</layer>");
        EXPECT_TRUE(wellFormed(text(stream))) << text(stream);
    }
    MemoryStream stream;
    RepresentationXmlWriter writer(info(), "V", "N", kClass, &stream);
    writer.startPage("P");
    writer.startCell();
    writer.startLayer(0, 1);
    EXPECT_FALSE(writer.startTitleDisplay(parameter(1, u"", u"x"))); // empty title: nothing
    EXPECT_EQ(writer.getLevel(), 3);
}

namespace {

class RepresentationOfTestModule : public KitModuleTest {};

} // namespace

// One page per unit of the test module's controller, with a titled cell per parameter of the unit.
TEST_F(RepresentationOfTestModule, ListsUnitsAndParameters) {
    ASSERT_TRUE(initDll());
    IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    void* object = nullptr;
    ASSERT_EQ(factory->createInstance(KitTestModule::kControllerClass.toTUID(), IEditController::iid.toTUID(), &object),
              kResultOk);
    auto* controller = static_cast<IEditController*>(object);
    ASSERT_EQ(controller->initialize(nullptr), kResultOk);
    void* unitsObject = nullptr;
    ASSERT_EQ(controller->queryInterface(IUnitInfo::iid.toTUID(), &unitsObject), kResultOk);
    auto* units = static_cast<IUnitInfo*>(unitsObject);

    MemoryStream stream;
    {
        RepresentationXmlWriter writer(info("Test Host"), KitTestModule::kVendor, "Test Gain",
                                       KitTestModule::kProcessorClass, &stream);
        for (int32 u = 0; u < units->getUnitCount(); ++u) {
            UnitInfo unit{};
            ASSERT_EQ(units->getUnitInfo(u, unit), kResultOk);
            EXPECT_TRUE(writer.startPage(RepresentationXmlWriter::utf8(unit.name).c_str(), unit.id));
            for (int32 p = 0; p < controller->getParameterCount(); ++p) {
                ParameterInfo parameterInfo{};
                ASSERT_EQ(controller->getParameterInfo(p, parameterInfo), kResultOk);
                if (parameterInfo.unitID == unit.id) {
                    EXPECT_TRUE(writer.startEndCellOneLayerWithTitle(parameterInfo));
                }
            }
            EXPECT_TRUE(writer.endPage());
        }
    }
    const std::string document = text(stream);
    EXPECT_TRUE(wellFormed(document)) << document;
    for (const char8* expected :
         {"<page name=\"Root\" unitID=\"0\">", "<page name=\"Tone\" unitID=\"1\">", "<name>Gain</name>",
          "<name>Transpose</name>", "<name>Bypa</name>", "<name>Bypass</name>",
          "<layer type=\"switch\" parameterID=\"3\" switchStyle=\"pushIncLooped\">",
          "<layer type=\"knob\" parameterID=\"1\">", "<name>Factory</name>"})
        EXPECT_NE(document.find(expected), std::string::npos) << expected << "\n" << document;
    // Parameters appear on the page of their own unit.
    EXPECT_LT(document.find("<page name=\"Tone\""), document.find("<name>Gain</name>"));
    EXPECT_GT(document.find("<page name=\"Tone\""), document.find("<name>Bypass</name>"));

    units->release();
    controller->terminate();
    controller->release();
    factory->release();
    exitDll();
}
