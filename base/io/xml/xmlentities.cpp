#include "base/io/xml/xmlentities.h"

#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streamer/buffer.h"
#include "base/core/streams/ffiletype.h"
#include "base/os/system/codepage.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace Korvane {

const XmlEntity kXmlEntities[kXmlEntityCount] = {
    {char8(0x22), "quot", 0x22, 1},
    {char8(0x26), "amp", 0x26, 1},
    {char8(0x3C), "lt", 0x3C, 1},
    {char8(0x3E), "gt", 0x3E, 1},
    {char8(0x5C), "bsol", 0x5C, 0},
    {char8(0x27), "apos", 0x27, 0},
    {char8(0x21), "excl", 0x21, 0},
    {char8(0x23), "num", 0x23, 0},
    {char8(0x24), "dollar", 0x24, 1},
    {char8(0x25), "percnt", 0x25, 0},
    {char8(0x28), "lpar", 0x28, 0},
    {char8(0x29), "rpar", 0x29, 0},
    {char8(0x2A), "ast", 0x2A, 0},
    {char8(0x2B), "plus", 0x2B, 0},
    {char8(0x2C), "comma", 0x2C, 0},
    {char8(0x2D), "hyphen", 0x2D, 0},
    {char8(0x2E), "period", 0x2E, 0},
    {char8(0x2F), "sol", 0x2F, 0},
    {char8(0x3A), "colon", 0x3A, 0},
    {char8(0x3B), "semi", 0x3B, 0},
    {char8(0x3D), "equals", 0x3D, 0},
    {char8(0x3F), "quest", 0x3F, 0},
    {char8(0x40), "commat", 0x40, 0},
    {char8(0x5B), "lsqb", 0x5B, 0},
    {char8(0x5D), "rsqb", 0x5D, 0},
    {char8(0x5E), "circ", 0x5E, 1},
    {char8(0x5F), "horbar", 0x5F, 0},
    {char8(0x60), "grave", 0x60, 1},
    {char8(0x7B), "lcub", 0x7B, 0},
    {char8(0x7C), "verbar", 0x7C, 0},
    {char8(0x7D), "rcub", 0x7D, 0},
    {char8(0x7E), "tilde", 0x7E, 0},
    {char8(0x0A), "nl", 0x0A, 1},
    {char8(0x0D), "cr", 0x0D, 1},
    {char8(0xA0), "nbsp", 0xFF, 1},
    // Latin-1 names; Mac Roman codes before the euro sign took 0xDB.
    {char8(0xA1), "iexcl", 0xC1, 0},
    {char8(0xA2), "cent", 0xA2, 0},
    {char8(0xA3), "pound", 0xA3, 0},
    {char8(0xA4), "curren", 0xDB, 0},
    {char8(0xA5), "yen", 0xB4, 0},
    {char8(0xA6), "brvbar", 0xFF, 0},
    {char8(0xA7), "sect", 0xA4, 0},
    {char8(0xA8), "uml", 0xAC, 0},
    {char8(0xA9), "copy", 0xA9, 0},
    {char8(0xAA), "ordf", 0xBB, 0},
    {char8(0xAB), "laquo", 0xC7, 0},
    {char8(0xAC), "not", 0xC2, 0},
    {char8(0xAE), "reg", 0xA8, 0},
    {char8(0xAF), "macr", 0xF8, 0},
    {char8(0xB0), "deg", 0xA1, 0},
    {char8(0xB1), "plusmn", 0xB1, 0},
    {char8(0xB2), "sup2", 0xFF, 0},
    {char8(0xB3), "sup3", 0xFF, 0},
    {char8(0xB4), "acute", 0xAB, 0},
    {char8(0xB5), "micro", 0xB5, 0},
    {char8(0xB6), "para", 0xA6, 0},
    {char8(0xB7), "middot", 0xE1, 0},
    {char8(0xB8), "cedil", 0xFC, 0},
    {char8(0xB9), "sup1", 0xFF, 0},
    {char8(0xBA), "ordm", 0xBC, 0},
    {char8(0xBB), "raquo", 0xC8, 0},
    {char8(0xBC), "frac14", 0xFF, 0},
    {char8(0xBD), "frac12", 0xFF, 0},
    {char8(0xBD), "half", 0xFF, 0},
    {char8(0xBE), "frac34", 0xFF, 0},
    {char8(0xBF), "iquest", 0xC0, 0},
    {char8(0xC0), "Agrave", 0xCB, 0},
    {char8(0xC1), "Aacute", 0xE7, 0},
    {char8(0xC2), "Acirc", 0xE5, 0},
    {char8(0xC3), "Atilde", 0xCC, 0},
    {char8(0xC4), "Auml", 0x80, 0},
    {char8(0xC5), "Aring", 0x81, 0},
    {char8(0xC6), "AElig", 0xAE, 0},
    {char8(0xC7), "Ccedil", 0x82, 0},
    {char8(0xC8), "Egrave", 0xE9, 0},
    {char8(0xC9), "Eacute", 0x83, 0},
    {char8(0xCA), "Ecirc", 0xE6, 0},
    {char8(0xCB), "Euml", 0xE8, 0},
    {char8(0xCC), "Igrave", 0xED, 0},
    {char8(0xCD), "Iacute", 0xEA, 0},
    {char8(0xCE), "Icirc", 0xEB, 0},
    {char8(0xCF), "Iuml", 0xEC, 0},
    {char8(0xD0), "ETH", 0xFF, 0},
    {char8(0xD1), "Ntilde", 0x84, 0},
    {char8(0xD2), "Ograve", 0xF1, 0},
    {char8(0xD3), "Oacute", 0xEE, 0},
    {char8(0xD4), "Ocirc", 0xEF, 0},
    {char8(0xD5), "Otilde", 0xCD, 0},
    {char8(0xD6), "Ouml", 0x85, 0},
    {char8(0xD7), "times", 0xFF, 0},
    {char8(0xD8), "Oslash", 0xAF, 0},
    {char8(0xD9), "Ugrave", 0xF4, 0},
    {char8(0xDA), "Uacute", 0xF2, 0},
    {char8(0xDB), "Ucirc", 0xF3, 0},
    {char8(0xDC), "Uuml", 0x86, 0},
    {char8(0xDD), "Yacute", 0xFF, 0},
    {char8(0xDE), "THORN", 0xFF, 0},
    {char8(0xDF), "szlig", 0xA7, 0},
    {char8(0xE0), "agrave", 0x88, 0},
    {char8(0xE1), "aacute", 0x87, 0},
    {char8(0xE2), "acirc", 0x89, 0},
    {char8(0xE3), "atilde", 0x8B, 0},
    {char8(0xE4), "auml", 0x8A, 0},
    {char8(0xE5), "aring", 0x8C, 0},
    {char8(0xE6), "aelig", 0xBE, 0},
    {char8(0xE7), "ccedil", 0x8D, 0},
    {char8(0xE8), "egrave", 0x8F, 0},
    {char8(0xE9), "eacute", 0x8E, 0},
    {char8(0xEA), "ecirc", 0x90, 0},
    {char8(0xEB), "euml", 0x91, 0},
    {char8(0xEC), "igrave", 0x93, 0},
    {char8(0xED), "iacute", 0x92, 0},
    {char8(0xEE), "icirc", 0x94, 0},
    {char8(0xEF), "iuml", 0x95, 0},
    {char8(0xF0), "eth", 0xFF, 0},
    {char8(0xF1), "ntilde", 0x96, 0},
    {char8(0xF2), "ograve", 0x98, 0},
    {char8(0xF3), "oacute", 0x97, 0},
    {char8(0xF4), "ocirc", 0x99, 0},
    {char8(0xF5), "otilde", 0x9B, 0},
    {char8(0xF6), "ouml", 0x9A, 0},
    {char8(0xF7), "divide", 0xD6, 0},
    {char8(0xF8), "oslash", 0xBF, 0},
    {char8(0xF9), "ugrave", 0x9D, 0},
    {char8(0xFA), "uacute", 0x9C, 0},
    {char8(0xFB), "ucirc", 0x9E, 0},
    {char8(0xFC), "uuml", 0x9F, 0},
    {char8(0xFD), "yacute", 0xFF, 0},
    {char8(0xFE), "thorn", 0xFF, 0},
    {char8(0xFF), "yuml", 0xD8, 0},
};

const XmlStrictEscape<char8> kXmlStrictEscapes8[kXmlStrictEscapeCount] = {
    {'&', "amp", true}, {'<', "lt", true}, {'>', "gt", true}, {'\'', "apos", false}, {'"', "quot", true}};

const XmlStrictEscape<char16> kXmlStrictEscapes16[kXmlStrictEscapeCount] = {
    {u'&', "amp", true}, {u'<', "lt", true}, {u'>', "gt", true}, {u'\'', "apos", false}, {u'"', "quot", true}};

namespace {

// Byte -> index + 1 of the first writer's row for it (0: none). Built once, before the first lookup.
struct ReverseMap {
    uint8 rowPlusOne[256] = {};
    ReverseMap() {
        for (int32 byte = 0; byte < 256; ++byte) {
            for (int32 row = 0; row < kXmlEntityCount; ++row) {
                const XmlEntity& entity = kXmlEntities[row];
                if (entity.write == 1 && static_cast<uint8>(entity.windowsChar) == byte) {
                    rowPlusOne[byte] = static_cast<uint8>(row + 1);
                    break;
                }
            }
        }
    }
};

const ReverseMap& reverseMap() {
    static const ReverseMap map;
    return map;
}

template <typename Char> const char8* strictName(const XmlStrictEscape<Char> (&set)[kXmlStrictEscapeCount], Char c) {
    for (const auto& row : set)
        if (row.enabled && row.character == c) return row.name;
    return nullptr;
}

bool appendReference(Buffer& buffer, const char8* name) {
    return buffer.put('&') && buffer.appendText8(name) && buffer.put(';');
}

OneTimeProcedure xmlStartup(true, &registerXmlFileType, "FXmlParser", 1);

} // namespace

const XmlEntity* xmlEntityForWriting(uint8 byte) {
    const uint8 row = reverseMap().rowPlusOne[byte];
    return row ? &kXmlEntities[row - 1] : nullptr;
}

bool appendXmlEscaped(Buffer& buffer, const char8* text, bool strict) {
    if (!text) return false;
    const uint32 start = buffer.getFillSize();
    bool ok = true;
    if (strict) {
        const char8* run = text;
        for (const char8* p = text;; ++p) {
            const char8* name = *p ? strictName(kXmlStrictEscapes8, *p) : nullptr;
            if (*p && !name) continue;
            if (p > run) ok = ok && buffer.put(run, static_cast<uint32>(p - run));
            if (!*p) break;
            ok = ok && appendReference(buffer, name);
            run = p + 1;
        }
    } else {
        for (const char8* p = text; *p && ok; ++p) {
            const uint8 byte = static_cast<uint8>(*p);
            if (const XmlEntity* entity = xmlEntityForWriting(byte)) {
                ok = appendReference(buffer, entity->name);
            } else if (byte >= 0x80) {
                char8 reference[8];
                std::snprintf(reference, sizeof(reference), "&#x%x;", byte);
                ok = buffer.appendText8(reference);
            } else {
                ok = buffer.put(byte);
            }
        }
    }
    if (!ok) buffer.setFillSize(start);
    return ok;
}

bool appendXmlEscapedWide(Buffer& buffer, const char16* text) {
    if (!text) return false;
    std::vector<char16> escaped;
    for (const char16* p = text; *p; ++p) {
        if (const char8* name = strictName(kXmlStrictEscapes16, *p)) {
            escaped.push_back(u'&');
            for (const char8* n = name; *n; ++n)
                escaped.push_back(static_cast<char16>(*n));
            escaped.push_back(u';');
        } else {
            escaped.push_back(*p);
        }
    }
    if (escaped.empty()) return true;
    escaped.push_back(0);
    // Up to three UTF-8 bytes per 16-bit unit (a surrogate pair gives four bytes for two units).
    const uint64 room = 3ull * escaped.size();
    if (room > static_cast<uint64>(std::numeric_limits<int32>::max())) return false;
    std::vector<char> utf8(room);
    const int32 bytes =
        Os::wideToMultiByte(Os::kCodePageUtf8, escaped.data(), -1, utf8.data(), static_cast<int32>(room));
    if (bytes <= 0) return false;
    return buffer.put(utf8.data(), static_cast<uint32>(bytes - 1)); // without the terminator
}

bool escapeXmlWhitespace(Buffer& buffer, uint32 start, bool inAttribute) {
    const uint32 fill = buffer.getFillSize();
    if (start >= fill) return true;
    const auto* bytes = reinterpret_cast<const char8*>(buffer.getMemory());
    const std::string original(bytes + start, bytes + fill);
    std::string escaped;
    for (char8 c : original) {
        if (c == '\r')
            escaped += "&#xD;";
        else if (inAttribute && c == '\n')
            escaped += "&#xA;";
        else if (inAttribute && c == '\t')
            escaped += "&#x9;";
        else
            escaped += c;
    }
    if (escaped.size() == original.size()) return true;
    buffer.setFillSize(start);
    if (buffer.put(escaped.data(), static_cast<uint32>(escaped.size()))) return true;
    // The buffer could not grow: the original bytes go back where they were.
    buffer.setFillSize(start);
    buffer.put(original.data(), static_cast<uint32>(original.size()));
    return false;
}

bool registerXmlFileType() {
    static const FFileType xmlType("XML File", nullptr, "xml", "xml", "text/xml");
    static std::once_flag once;
    std::call_once(once, [] {
        reverseMap();
        FFileType::registerType(&xmlType);
    });
    return true;
}

} // namespace Korvane
