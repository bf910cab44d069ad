#include "base/plugininterface/representation/representationxmlwriter.h"

#include "base/core/streamer/ibstreamer.h"

#include <cstring>
#include <new>

namespace Korvane::Qev {

namespace {

constexpr const char8* kLayerTypeNames[] = {"knob", "pressedKnob", "switchKnob", "switch",
                                            "LED",  "link",        "display",    "fader"};

// Where the document type's definition would be found; readers of the document need not fetch it.
constexpr const char8* kDocumentTypeUrl = "http://www.korvane.invalid/dtd/qevremote-1.1.dtd";

std::string attribute(const char8* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + RepresentationXmlWriter::escaped(value) + "\"";
}

size_t length16(const char16* text, size_t capacity = 128) {
    size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return n;
}

bool isWhiteSpace(char16 c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0xA0 || c == 0x3000;
}

} // namespace

std::string RepresentationXmlWriter::escaped(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char8 c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

std::string RepresentationXmlWriter::utf8(const char16* text, size_t count) {
    std::string result;
    if (!text) return result;
    for (size_t i = 0; i < count && text[i]; ++i) {
        uint32 c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            result += static_cast<char8>(c);
        } else if (c < 0x800) {
            result += static_cast<char8>(0xC0 | (c >> 6));
            result += static_cast<char8>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += static_cast<char8>(0xE0 | (c >> 12));
            result += static_cast<char8>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char8>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char8>(0xF0 | (c >> 18));
            result += static_cast<char8>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char8>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char8>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

RepresentationXmlWriter::RepresentationXmlWriter(const RepresentationInfo& info, const char8* pluginVendor,
                                                 const char8* pluginName, const FUID& classId, IBStream* stream)
    : output(new (std::nothrow) IBStreamer(stream, FStreamer::kLittleEndian)) {
    char8 id[FUID::kStringSize] = {};
    classId.toString(id);
    auto field = [](const char8* text, size_t size) { return std::string(text, strnlen(text, size)); };
    writeLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    writeLine(std::string("<!DOCTYPE qevXML PUBLIC \"-//Korvane//DTD QEV Remote 1.1//EN\" \"") + kDocumentTypeUrl +
              "\">");
    writeLine("<qevXML version=\"1.0\">");
    writeLine(std::string("<plugin") + attribute("classID", id) + attribute("name", pluginName ? pluginName : "") +
              attribute("vendor", pluginVendor ? pluginVendor : "") + "/>");
    std::string representation = "\t<representation";
    representation += attribute("name", field(info.name, sizeof(info.name)));
    representation += attribute("vendor", field(info.vendor, sizeof(info.vendor)));
    representation += attribute("version", field(info.version, sizeof(info.version)));
    if (info.host[0]) representation += attribute("host", field(info.host, sizeof(info.host)));
    writeLine(representation + ">");
    level = 0;
}

RepresentationXmlWriter::~RepresentationXmlWriter() {
    if (level == 3) {
        writeLine("</layer>");
        level = 2;
    }
    if (level == 2) {
        writeLine("</cell>");
        level = 1;
    }
    if (level == 1) {
        writeLine("</page>");
        level = 0;
    }
    writeLine("\t</representation>");
    writeLine("</qevXML>");
    delete output;
}

void RepresentationXmlWriter::write(const std::string& text) {
    if (output) output->writeText8(text.c_str(), false);
}

void RepresentationXmlWriter::writeLine(const std::string& text) {
    write(text + "\r\n");
}

bool RepresentationXmlWriter::moveTo(int32 newLevel) {
    if (newLevel != level - 1 && newLevel != level + 1) return false;
    level = newLevel;
    return true;
}

bool RepresentationXmlWriter::startPage(const char8* name, int32 unitId) {
    if (level != 0 || !moveTo(1)) return false;
    std::string line = std::string("<page") + attribute("name", name ? name : "");
    if (unitId != -1) line += attribute("unitID", std::to_string(unitId));
    writeLine(line + ">");
    return true;
}

bool RepresentationXmlWriter::endPage() {
    if (level != 1 || !moveTo(0)) return false;
    writeLine("</page>");
    return true;
}

bool RepresentationXmlWriter::startCell() {
    if (level != 1 || !moveTo(2)) return false;
    writeLine("<cell>");
    return true;
}

bool RepresentationXmlWriter::endCell() {
    if (level != 2 || !moveTo(1)) return false;
    writeLine("</cell>");
    return true;
}

bool RepresentationXmlWriter::startEndCell() {
    if (level != 1 || !moveTo(2)) return false;
    writeLine("<cell/>");
    return moveTo(1);
}

bool RepresentationXmlWriter::layer(int32 type, int32 parameterId, const char8* function, const char8* style,
                                    bool end) {
    if (type < 0 || type >= kLayerTypeCount) return false;
    if (level != 2 || !moveTo(3)) return false;
    std::string line = std::string("<layer") + attribute("type", kLayerTypeNames[type]) +
                       attribute("parameterID", std::to_string(parameterId));
    if (function) line += attribute("function", function);
    if (style) line += attribute(type == kSwitch ? "switchStyle" : type == kLED ? "ledStyle" : "style", style);
    if (end) {
        moveTo(2);
        writeLine(line + "/>");
    } else {
        writeLine(line + ">");
    }
    return true;
}

bool RepresentationXmlWriter::startLayer(int32 type, int32 parameterId, const char8* function, const char8* style) {
    return layer(type, parameterId, function, style, false);
}

bool RepresentationXmlWriter::startEndLayer(int32 type, int32 parameterId, const char8* function, const char8* style) {
    return layer(type, parameterId, function, style, true);
}

bool RepresentationXmlWriter::endLayer() {
    if (level != 3 || !moveTo(2)) return false;
    writeLine("</layer>");
    return true;
}

bool RepresentationXmlWriter::startEndCellOneLayer(int32 type, int32 parameterId, const char8* function,
                                                   const char8* style) {
    if (!startCell()) return false;
    startEndLayer(type, parameterId, function, style);
    endCell();
    return true;
}

bool RepresentationXmlWriter::startLayer(const ParameterInfo& info, const char8* function, bool end) {
    int32 type = kKnob;
    const char8* style = nullptr;
    if (info.flags & ParameterInfo::kReadOnly) {
        type = kLED;
    } else if (info.stepCount == 1) {
        type = kSwitch;
        style = "pushIncLooped";
    }
    return layer(type, static_cast<int32>(info.id), function, style, end);
}

bool RepresentationXmlWriter::startLayer(const ParameterInfo& info, const char8* function) {
    return startLayer(info, function, false);
}

bool RepresentationXmlWriter::startEndLayer(const ParameterInfo& info, const char8* function) {
    return startLayer(info, function, true);
}

bool RepresentationXmlWriter::startEndCellOneLayer(const ParameterInfo& info, const char8* function) {
    if (!startCell()) return false;
    startEndLayer(info, function);
    endCell();
    return true;
}

bool RepresentationXmlWriter::startEndCellOneLayerWithTitle(const ParameterInfo& info, const char8* function) {
    if (!startCell()) return false;
    startLayer(info, function);
    startTitleDisplay(info);
    endLayer();
    endCell();
    return true;
}

void RepresentationXmlWriter::writeName(const std::string& utf8Text) {
    writeLine("<name>" + escaped(utf8Text) + "</name>");
}

bool RepresentationXmlWriter::startTitleDisplay(const ParameterInfo& info) {
    const size_t titleLength = length16(info.title);
    if (titleLength == 0 || level != 3) return false;
    moveTo(4);
    writeLine("<titleDisplay>");
    moveTo(5);
    writeName(utf8(info.title, titleLength));
    std::u16string inHand(info.title, titleLength);
    if (titleLength > 8) {
        inHand.clear();
        const size_t shortLength = length16(info.shortTitle);
        for (size_t i = 0; i < shortLength; ++i)
            if (!isWhiteSpace(info.shortTitle[i])) inHand.push_back(info.shortTitle[i]);
        if (inHand.size() > 8) inHand.resize(8);
        if (!inHand.empty()) writeName(utf8(inHand.c_str(), inHand.size()));
    }
    if (inHand.size() > 4) {
        inHand.resize(4);
        writeName(utf8(inHand.c_str(), inHand.size()));
    }
    moveTo(4);
    writeLine("</titleDisplay>");
    moveTo(3);
    return true;
}

} // namespace Korvane::Qev
