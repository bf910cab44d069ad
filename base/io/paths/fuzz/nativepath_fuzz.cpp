// Native path texts as they arrive in documents and settings: FNPath::setPath, setStoredPath, the stored
// forms, relative and absolute paths, and the conversion to "file" URLs and back. The first byte holds
// flags (bit 0: UTF-16 units of two bytes, else one character a byte; bits 1-2: what is checked); the rest
// is the text, and a second text after a zero.
// - The parser splits the text as it promises: a leading "./" dropped once and one closing separator
//   dropped, then folder text (empty or ending in the separator) and a name without separators that join
//   to it; a root becomes a folder. Parsing the joined text again gives the same parts.
// - A stored text in Windows form loses its backslashes and drive; the attribute form and the binary
//   record read back to the same path (the record's UTF-8 turns a lone surrogate into U+FFFD).
// - A target made relative to a base folder and made absolute again is the target; a relative path made
//   absolute never keeps "." or ".." steps.
// - A path turned into a "file" URL and back is the same path.
// The paths never reach the disk: paths that would ask it for their file type carry one.
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"
#include "base/io/paths/urlpathconverter.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxText = 600;

void check(bool condition) {
    if (!condition) std::abort();
}

// An archive that carries only its stream: enough for an object's own read and write of its fields.
class StreamArchive : public FObjectArchive {
public:
    StreamArchive(FMemoryStream* stream, bool writing) : FObjectArchive(stream, writing), memory(stream) {}
    bool writeObject(CmObject*, bool) override { return false; }
    CmObject* readObject(const char8*, bool) override { return nullptr; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
    FStreamer* getStreamer() const override { return memory; }

private:
    FMemoryStream* memory;
};

// The text's characters, read from a copy: reading 16-bit characters widens a string in place, and some
// readers (unescape) treat 8-bit and 16-bit texts differently.
std::u16string u16(const ConstString& source) {
    const String text(source);
    std::u16string result;
    for (uint32 i = 0; i < text.length(); ++i)
        result.push_back(text.getChar16(i));
    return result;
}

std::u16string full(const FPath& path) {
    return u16(path.folder()) + u16(path.name());
}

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

// The text as a stored record gives it back: the record holds UTF-8, which has no form for a lone
// surrogate, so each becomes U+FFFD.
std::u16string storedForm(std::u16string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            text[i] = 0xFFFD;
    }
    return text;
}

// The components between separators, without the empty ones at the two ends.
std::vector<std::u16string> components(const std::u16string& text) {
    std::vector<std::u16string> result;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(u'/', start), text.size());
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (!result.empty() && result.front().empty()) result.erase(result.begin());
    if (!result.empty() && result.back().empty()) result.pop_back();
    return result;
}

// An absolute text of plain components: no empty, "." or ".." steps and no closing separator.
bool isPlainAbsolute(const std::u16string& text) {
    if (text.size() < 2 || text[0] != u'/' || text.back() == u'/') return false;
    for (const std::u16string& c : components(text))
        if (c.empty() || c == u"." || c == u"..") return false;
    return text.find(u"//") == std::u16string::npos && text.find(u':') == std::u16string::npos;
}

// A text the Windows-form conversion leaves alone.
bool isNativeForm(const std::u16string& text) {
    if (text.find(u'\\') != std::u16string::npos) return false;
    const bool drive = text.size() >= 2 && text[1] == u':' &&
                       ((text[0] >= u'a' && text[0] <= u'z') || (text[0] >= u'A' && text[0] <= u'Z'));
    return !drive;
}

void parse(const std::u16string& text) {
    FNPath path(String(text.c_str()), FPath::kFile);
    if (text.empty()) {
        // No text: nothing changes.
        check(path.folder().isEmpty() && path.name().isEmpty() && path.isFile());
        return;
    }
    std::u16string work = text;
    if (work.size() >= 2 && work[0] == u'.' && work[1] == u'/') work.erase(0, 2);
    if (work.size() > 1 && work.back() == u'/') work.pop_back();
    const std::u16string folder = u16(path.folder());
    const std::u16string name = u16(path.name());
    if (path.isRootText(work.c_str())) {
        check(folder == work && name.empty() && path.isFolder());
    } else {
        check(folder + name == work);
        check(name.find(u'/') == std::u16string::npos);
        check(folder.empty() || folder.back() == u'/');
        check(path.isFile());
    }
    // The fixed-size copy holds the text, or nothing when it does not fit.
    std::vector<char16> buffer(FNPath::kMaxPathLength + 1, u'#');
    const char16* named = path.copyFullPath(buffer.data());
    check(buffer[FNPath::kMaxPathLength] == u'#');
    if (full(path).size() < static_cast<size_t>(FNPath::kMaxPathLength)) {
        check(named == buffer.data() + folder.size() && std::u16string(buffer.data()) == full(path));
    } else {
        check(!named && buffer[0] == 0);
    }
    // The joined text parses to the same parts when it has no empty step and no second "./" to drop.
    const std::u16string joined = full(path);
    if (joined.find(u"//") == std::u16string::npos && joined.rfind(u"./", 0) != 0 && !name.empty() &&
        !path.isRootText(joined.c_str())) {
        FNPath again(String(joined.c_str()), FPath::kFile);
        check(u16(again.folder()) == folder && u16(again.name()) == name);
    }
}

void stored(const std::u16string& text) {
    FNPath path(FPath::kFile);
    path.setStoredPath(String(text.c_str()));
    check(u16(path.folder()).find(u'\\') == std::u16string::npos);
    check(u16(path.name()).find(u'\\') == std::u16string::npos);
    if (isNativeForm(text)) {
        FNPath plain(String(text.c_str()), FPath::kFile);
        check(full(plain) == full(path));
    }
    if (!isNativeForm(u16(path.folder()))) return; // read back as Windows form again, by design

    path.setType(static_cast<int16>(text.size() % 4));
    path.setFileType(FFileType("Wave", nullptr, "wav", "wav"));
    FAttributes attributes;
    check(path.storeAttributes(attributes));
    FNPath restored(FPath::kFile);
    check(restored.restoreAttributes(attributes));
    // A name without a folder, or a folder without a name, comes back as it was written.
    check(u16(restored.name()) == u16(path.name()) && restored.getType() == path.getType());
    std::u16string folder = u16(path.folder());
    if (!folder.empty() && folder.back() != u'/' && !path.name().isEmpty()) folder += u'/';
    check(u16(restored.folder()) == folder);

    FMemoryStream record;
    {
        StreamArchive archive(&record, true);
        check(path.write(archive));
    }
    record.seek(0, FStreamer::kSeekSet);
    FNPath read(FPath::kFile);
    {
        StreamArchive archive(&record, false);
        check(read.read(archive));
    }
    check(u16(read.name()) == storedForm(u16(path.name())) && u16(read.folder()) == storedForm(folder) &&
          read.getType() == path.getType());
}

void relative(const std::u16string& baseText, const std::u16string& targetText) {
    FNPath base(String(baseText.c_str()), FPath::kFolder);
    FNPath target(String(targetText.c_str()), FPath::kFile);
    target.setFileType(FFileType("Wave", nullptr, "wav", "wav")); // so that nothing asks the disk
    FNPath made(FPath::kFile);
    const bool ok = made.makeRelative(&base, &target);
    if (!ok) return;
    if (!made.isAbsolute()) {
        FNPath back(made);
        check(back.makeAbsolute(&base));
        if (isPlainAbsolute(baseText) && isPlainAbsolute(targetText)) check(full(back) == full(target));
    }

    // A relative text made absolute: no "." or ".." steps stay.
    FNPath steps(String(targetText.c_str()), FPath::kFile);
    steps.setFileType(FFileType("Wave", nullptr, "wav", "wav"));
    if (base.isAbsolute() && baseText.rfind(u"/", 0) == 0 && isPlainAbsolute(baseText) && steps.makeAbsolute(&base)) {
        check(steps.isAbsolute());
        for (const std::u16string& c : components(u16(steps.folder())))
            check(c != u"." && c != u"..");
        check(!(steps.name().equalsWide(u"..")));
    }
}

void converted(const std::u16string& text) {
    FNPath path(String(text.c_str()), FPath::kFile);
    UrlPathConverter converter;
    check(converter.canConvert(&path, "FUrl") == 0);
    CmObject* made = converter.convert(&path, "FUrl");
    check(made && made->isTypeOf("FUrl"));
    auto* url = static_cast<FUrl*>(made);
    check(url->isFileUrl() && u16(url->getFile()) == full(path));
    String urlText;
    url->getUrlText(urlText);
    check(u16(urlText) == u"file://" + full(path));
    check(converter.canConvert(url, "FNPath") == 0);
    CmObject* back = converter.convert(url, "FNPath");
    check(back && back->isTypeOf("FNPath"));
    // The URL's file is unescaped on the way back (a text with "%" may change) and parsed again, which
    // may drop a further closing separator or leading "./" as parsing the path's own text would.
    if (text.find(u'%') == std::u16string::npos && !hasLoneSurrogate(text)) {
        const FNPath reparsed(String(full(path).c_str()), FPath::kFile);
        check(full(*static_cast<FNPath*>(back)) == full(reparsed));
    }
    back->release();
    made->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool wide = data[0] & 1;
    const std::vector<std::u16string> parts = texts(data + 1, size - 1, wide);
    const std::u16string& first = parts[0];
    const std::u16string second = parts.size() > 1 ? parts[1] : std::u16string(u"/a/b");
    switch ((data[0] >> 1) & 3) {
    case 0:
        parse(first);
        break;
    case 1:
        stored(first);
        break;
    case 2:
        relative(second, first);
        break;
    default:
        converted(first);
        break;
    }
    return 0;
}
