// Skin descriptions on outside bytes, read from a block in memory as a skin file's content is. There is no
// skin writer, so no round trip; promises checked:
// - reading the same bytes twice gives the same tree (with comments kept or not, with a load context or not);
// - a section whose bit is clear in the section mask is never made;
// - every element of the tree is of a kind of the tag table;
// - a registered scheme is the description's own scheme.
// Seeds: run the program with KR_FUZZ_WRITE_SEEDS=<folder> to write them with the framework's XML writer.
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/writer/fxmlwriter.h"
#include "base/ui/skin/skindescriptionreader.h"
#include "base/ui/skin/skinloadcontext.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 64 * 1024;

class CheckingRegistry : public SkinSchemeRegistry {
public:
    void registerScheme(SkinElement* scheme) override {
        if (!scheme || scheme->getKind() != SkinElement::kScheme) std::abort();
        ++count;
    }
    int count = 0;
};

// The tree as text, checking each element on the way.
void dump(const SkinElement* element, std::string& out, int depth) {
    if (!element) {
        out += "-";
        return;
    }
    const int32 kind = element->getKind();
    if (kind < 0 || kind >= SkinElement::kKindCount || !SkinDescriptionReader::getTagName(kind)) std::abort();
    out += "<" + std::string(SkinDescriptionReader::getTagName(kind));
    out += " n=" + std::to_string(element->countAttributes()) + " t=" + element->getText();
    out += ">";
    if (depth > SkinDescriptionReader::kMaxNesting + 10) std::abort();
    for (int32 i = 0; i < element->countChildren(); ++i) {
        const SkinElement* child = element->getChild(i);
        if (!child) std::abort();
        dump(child, out, depth + 1);
    }
    out += "</>";
}

struct Result {
    bool ok = false;
    std::string tree;
    int schemes = 0;
};

Result read(const uint8_t* data, size_t size, int32 mask, SkinLoadContext* context) {
    CheckingRegistry registry;
    SkinSchemeRegistry::setInstance(&registry);
    Result result;
    std::unique_ptr<UIDescription> description;
    {
        SkinDescriptionReader reader(size ? data : nullptr, static_cast<int32>(size));
        reader.setSectionMask(mask);
        result.ok = reader.parse(context);
        description.reset(reader.takeDescription(true));
        if (reader.takeDescription(true)) std::abort(); // handed out once
    }
    SkinSchemeRegistry::setInstance(nullptr);
    if (!description || !description->isFinished()) std::abort();
    const struct {
        int32 bit;
        SkinElement* section;
    } sections[] = {
        {SkinDescriptionReader::kHeaderSection, description->getHeader()},
        {SkinDescriptionReader::kResourcesSection, description->getResources()},
        {SkinDescriptionReader::kSchemeSection, description->getScheme()},
        {SkinDescriptionReader::kTemplateSection, description->getTemplates()},
        {SkinDescriptionReader::kScriptsSection, description->getScripts()},
        {SkinDescriptionReader::kDefinitionsSection, description->getDefinitions()},
    };
    for (const auto& s : sections)
        if (!(mask & s.bit) && s.section) std::abort();
    if (registry.count > 0 && !description->hasScheme()) std::abort();
    dump(description->getRoot(), result.tree, 0);
    result.schemes = registry.count;
    return result;
}

void writeSeeds(const std::string& folder) {
    FMemoryStream stream;
    {
        FXmlWriter writer(&stream);
        auto tag = [&](const char8* name, std::initializer_list<std::pair<const char8*, const char8*>> attributes,
                       bool isEmpty) {
            const char8* names[8];
            const char8* values[8];
            int32 n = 0;
            for (const auto& [key, value] : attributes) {
                names[n] = key;
                values[n++] = value;
            }
            writer.startElement(name, n, names, values, isEmpty);
        };
        writer.writeLine("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0);
        writer.writeComment("skin written by FXmlWriter");
        tag("skin", {}, false);
        tag("header", {}, false);
        tag("info", {{"name", "Seed Skin"}, {"version", "1.0"}}, true);
        tag("include", {{"file", "common.xml"}}, true);
        writer.endElement("header");
        tag("resources", {}, false);
        writer.writeComment("bitmaps");
        tag("bitmap", {{"name", "Knob"}, {"file", "knob.png"}, {"frames", "64"}}, true);
        tag("bitmapcollection", {{"name", "Icons"}}, false);
        tag("bitmap", {{"name", "Play"}, {"file", "play.png"}}, true);
        tag("property", {{"name", "scale"}, {"value", "2"}}, true);
        writer.endElement("bitmapcollection");
        tag("variant", {{"condition", "hidpi AND NOT small"}}, false);
        tag("bitmap", {{"name", "Knob2x"}, {"file", "knob@2x.png"}}, true);
        writer.endElement("variant");
        tag("customsettings", {{"name", "c"}}, false);
        tag("customitem", {{"name", "i"}, {"value", "$1 & <2>"}}, true);
        writer.endElement("customsettings");
        writer.endElement("resources");
        tag("scheme", {}, false);
        tag("color", {{"name", "Back"}, {"color", "#202020"}}, true);
        tag("font", {{"name", "Small"}, {"face", "Sans"}, {"size", "9"}}, true);
        writer.endElement("scheme");
        tag("scripts", {}, false);
        tag("script", {{"name", "init"}}, false);
        const std::string script = "local x = 1\nif x &lt; 2 then y = &quot;a&quot; end";
        writer.writeText(script.c_str(), static_cast<int32>(script.size()));
        writer.endElement("script");
        writer.endElement("scripts");
        tag("definitions", {}, false);
        tag("define", {{"name", "Width"}, {"value", "640"}}, true);
        writer.endElement("definitions");
        tag("templates", {}, false);
        tag("template", {{"name", "Main"}, {"size", "640,480"}}, false);
        tag("view", {{"name", "Top"}, {"size", "0,0,640,40"}}, false);
        tag("knob", {{"name", "Volume"}, {"bitmap", "Knob"}}, true);
        tag("label", {{"text", "Volume & Pan \xe9"}}, true);
        writer.endElement("view");
        writer.endElement("template");
        writer.endElement("templates");
        writer.endElement("skin");
    }
    std::ofstream(folder + "/skin.xml", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.getData()), static_cast<std::streamsize>(stream.getSize()));

    // Top-level resources and templates outside their sections, and a variant around a section.
    FMemoryStream loose;
    {
        FXmlWriter writer(&loose);
        const char8* name[] = {"name"};
        const char8* main[] = {"Loose"};
        const char8* condition[] = {"condition"};
        const char8* test[] = {"mac OR win"};
        writer.startElement("customsettings", 1, name, main, false);
        writer.startElement("customitem", 1, name, main, true);
        writer.endElement("customsettings");
        writer.startElement("template", 1, name, main, false);
        writer.startElement("view", 1, name, main, true);
        writer.endElement("template");
        writer.startElement("variant", 1, condition, test, false);
        writer.startElement("scheme", 0, nullptr, nullptr, false);
        writer.writeComment("colours");
        writer.startElement("color", 1, name, main, true);
        writer.endElement("scheme");
        writer.endElement("variant");
    }
    std::ofstream(folder + "/loose.xml", std::ios::binary)
        .write(reinterpret_cast<const char*>(loose.getData()), static_cast<std::streamsize>(loose.getSize()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KR_FUZZ_WRITE_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static SkinLoadContext* const context = [] {
        auto* made = new SkinLoadContext;
        made->define("hidpi");
        made->define("mac");
        return made;
    }();
    // Every section with and without comments kept; a mask taken from the input's size; with a context.
    const int32 masks[] = {SkinDescriptionReader::kAllSections, static_cast<int32>(size * 7) & 63};
    for (int32 options : {0, static_cast<int32>(kSkinKeepComments)}) {
        setSkinOptions(options);
        for (int32 mask : masks) {
            for (SkinLoadContext* ctx : {static_cast<SkinLoadContext*>(nullptr), context}) {
                const Result first = read(data, size, mask, ctx);
                const Result second = read(data, size, mask, ctx);
                if (first.ok != second.ok || first.tree != second.tree || first.schemes != second.schemes) std::abort();
            }
        }
    }
    setSkinOptions(0);
    return 0;
}
