// URL texts as they arrive in documents, settings and server answers: FUrl::setUrl. The first byte holds
// flags (bit 0: UTF-16 units of two bytes, else one character a byte; bit 1: the text is applied to a URL
// set from a first text, which then comes before a zero); the rest is the text, and a name to descend to
// after another zero.
// - A refused text changes nothing.
// - A URL taken and printed again (getUrlText) parses to the same protocol, host, port, file and text.
// - Its path parts follow: folder and name join to the URL text; the interface's buffer copy holds the
//   text, cut at 1023 characters.
// - Escaping then unescaping gives the text back; an escaped text holds safe characters and "%xx" only.
// - Descending and going up keep the URL printable and parseable; the stored attributes read back to the
//   same components.
#include "base/core/attributes/fattributes.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/furl.h"
#include "base/io/paths/furlhandler.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxText = 1500;

void check(bool condition) {
    if (!condition) std::abort();
}

// The text's characters, read from a copy: reading 16-bit characters widens a string in place, and some
// readers (unescape) treat 8-bit and 16-bit texts differently.
std::u16string u16(const ConstString& source) {
    const String text(source);
    std::u16string result;
    for (uint32 i = 0; i < text.length(); ++i)
        result.push_back(text.getChar16(i));
    return result;
}

// The texts of the input, split at zeros (zero units in wide form).
std::vector<std::u16string> texts(const uint8_t* data, size_t size, bool wide) {
    std::vector<std::u16string> result(1);
    const size_t step = wide ? 2 : 1;
    for (size_t i = 0; i + step <= size; i += step) {
        const char16_t unit = wide ? static_cast<char16_t>(data[i] | (data[i + 1] << 8)) : data[i];
        if (unit == 0) {
            result.emplace_back();
        } else if (result.back().size() < kMaxText) {
            result.back().push_back(unit);
        }
    }
    return result;
}

// The port a URL connects to: its own, or the protocol's default for 0.
int32 effectivePort(const FUrl& url) {
    if (url.getPort() != 0) return url.getPort();
    const UrlMetaHandler* entry = UrlMetaHandler::find(url.getProtocol());
    return entry ? entry->getDefaultPort() : 0;
}

// The components a URL's text shows: a "file" URL shows only its protocol and file.
bool sameComponents(const FUrl& a, const FUrl& b) {
    if (u16(a.getProtocol()) != u16(b.getProtocol()) || u16(a.getFile()) != u16(b.getFile())) return false;
    return a.isFileUrl() || (u16(a.getHost()) == u16(b.getHost()) && effectivePort(a) == effectivePort(b));
}

bool hasLoneSurrogate(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// Printed and parsed again: the same URL.
void checkReparses(FUrl& url) {
    String text;
    url.getUrlText(text);
    const std::u16string printed = u16(text);
    FUrl again;
    check(again.setUrl(text));
    check(sameComponents(url, again));
    String reprinted;
    again.getUrlText(reprinted);
    check(u16(reprinted) == printed);

    // Folder text and name join to the URL text (a folder's name without its closing separator). A file
    // that ends in an empty step ("a//", "/") loses that step in the parts.
    const std::u16string file = u16(url.getFile());
    const bool emptyLastStep =
        !file.empty() && file.back() == u'/' && (file.size() == 1 || file[file.size() - 2] == u'/');
    if ((url.isFileUrl() || !url.getHost().isEmpty() || !file.empty()) && !emptyLastStep) {
        std::u16string joined = u16(url.folder()) + u16(url.name());
        if (url.isFolder() && !url.name().isEmpty()) joined += u'/';
        check(joined == printed);
    }
    // The interface copies at most 1023 characters and a zero.
    std::vector<char16> buffer(1025, u'#');
    check(static_cast<IUrl&>(url).getUrl(buffer.data()) == kResultOk);
    check(buffer[1024] == u'#');
    const size_t shown = std::min<size_t>(printed.size(), 1023);
    check(std::u16string(buffer.data()) == printed.substr(0, shown));
}

void checkEscaping(const std::u16string& text, bool wide) {
    const String source = wide ? String(text.c_str()) : String(std::string(text.begin(), text.end()).c_str());
    const String escaped = FUrl::escape(source);
    const std::u16string e = u16(escaped);
    for (size_t i = 0; i < e.size(); ++i) {
        const char16_t c = e[i];
        const bool safe = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                          c == u'-' || c == u'.' || c == u'/' || c == u'&' || c == u'+' || c == u'=' || c == u'?' ||
                          c == u'_' || c == u'~';
        if (safe) continue;
        auto lowerHex = [](char16_t d) { return (d >= u'0' && d <= u'9') || (d >= u'a' && d <= u'f'); };
        check(c == u'%' && i + 2 < e.size() && lowerHex(e[i + 1]) && lowerHex(e[i + 2]));
        i += 2;
    }
    if (wide && hasLoneSurrogate(text)) return; // UTF-8 has no form for them
    check(u16(FUrl::unescape(escaped)) == u16(source));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool wide = data[0] & 1;
    const bool twoSteps = data[0] & 2;
    const std::vector<std::u16string> parts = texts(data + 1, size - 1, wide);
    size_t next = 0;

    FUrl url;
    if (twoSteps && parts.size() > 1) url.setUrl(String(parts[next++].c_str()));
    const std::u16string& text = parts[next++];
    const std::u16string name = next < parts.size() ? parts[next] : std::u16string(u"x");

    const FUrl before(url);
    const bool ok = url.setUrl(String(text.c_str()));
    if (!ok) {
        check(sameComponents(url, before) && u16(url.getHost()) == u16(before.getHost()) &&
              u16(url.getUser()) == u16(before.getUser()) && u16(url.getPassword()) == u16(before.getPassword()) &&
              url.getPort() == before.getPort());
        return 0;
    }
    checkReparses(url);
    checkEscaping(text, wide);

    // Descending into a name (one step: not empty, no separator), and going up again, keep the URL
    // parseable.
    if (!name.empty() && name.find(u'/') == std::u16string::npos) {
        FUrl deeper(url);
        deeper.descendTo(String(name.c_str()), (data[0] & 4) ? FPath::kFolder : FPath::kFile);
        checkReparses(deeper);
        deeper.makeFolderPath();
        checkReparses(deeper);
    }

    // The attribute form reads back to the same components and user (never the password).
    FAttributes attributes;
    check(url.storeAttributes(attributes));
    FUrl restored(String("other://h:5/f"));
    check(restored.restoreAttributes(attributes));
    check(sameComponents(url, restored) && u16(restored.getHost()) == u16(url.getHost()) &&
          restored.getPort() == url.getPort());
    check(u16(restored.getUser()) == u16(url.getUser()) && restored.getPassword().isEmpty());
    return 0;
}
