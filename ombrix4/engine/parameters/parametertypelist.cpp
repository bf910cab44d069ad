#include "ombrix4/engine/parameters/parametertypelist.h"

#include "ombrix4/engine/notes/notenames.h"
#include "ombrix4/engine/parameters/paramtext.h"

#include "base/core/streams/ffiletype.h"
#include "base/core/text/constring.h"
#include "base/io/files/foldertreewalker.h"
#include "base/io/paths/fnpath.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Ombrix {

namespace {

bool isWhiteSpace(char16 c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || isBlankChar(c);
}

char16 lowerChar(char16 c) {
    return Korvane::ConstString::toLowerWide(c);
}

bool isAsciiLetter(char16 c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::u16string asciiToWide(const char* text) {
    std::u16string result;
    for (; *text; ++text)
        result.push_back(static_cast<unsigned char>(*text));
    return result;
}

// An empty text into the buffer: every character zero.
void clearBuffer(char16* buffer, int32 size) {
    for (int32 i = 0; buffer && i < size; ++i)
        buffer[i] = 0;
}

char16* copyOf(const char16* text) {
    int32 n = wideLength(text);
    auto* copy = new char16[static_cast<size_t>(n) + 1];
    if (n > 0) std::memcpy(copy, text, static_cast<size_t>(n) * sizeof(char16));
    copy[n] = 0;
    return copy;
}

} // namespace

//------------------------------------------------------------------------------------------------------
ParameterTypeStringList::ParameterTypeStringList(int32 count, const char16* text, ...) noexcept
    : ParameterTypeInt(0, 1, kParamTextEmpty, u"%.0f", 1) {
    va_list rest;
    va_start(rest, text);
    initEntries(count, text, rest);
    va_end(rest);
}

ParameterTypeStringList::ParameterTypeStringList(int32 count, const char16* const* texts) noexcept
    : ParameterTypeInt(0, 1, kParamTextEmpty, u"%.0f", 1) {
    initEntries(count, texts);
}

ParameterTypeStringList::ParameterTypeStringList() noexcept : ParameterTypeInt(0, 1, kParamTextEmpty, u"%.0f", 1) {}

ParameterTypeStringList::~ParameterTypeStringList() {
    if (ownsTexts)
        for (const char16* entry : entries)
            delete[] entry;
}

void ParameterTypeStringList::initEntries(int32 count, const char16* const* texts) {
    for (int32 i = 0; texts && texts[i] && (count < 1 || i < count); ++i)
        entries.push_back(texts[i]);
    setRangeFor(count);
}

void ParameterTypeStringList::initEntries(int32 count, const char16* text, va_list rest) {
    for (const char16* t = text; t; t = va_arg(rest, const char16*))
        entries.push_back(t);
    setRangeFor(count);
}

void ParameterTypeStringList::setRangeFor(int32 count) {
    maximum = count >= 1 ? (count == 1 ? 1 : count - 1) : getEntryCount() - 1;
    stepCount = maximum - minimum;
}

const char16* ParameterTypeStringList::displayText(const char16* entry) {
    if (!entry) return kParamTextEmpty;
    if (*entry == u'~') ++entry;
    const char16* last = entry;
    for (const char16* p = entry; *p; ++p)
        if (*p == u'\\') last = p + 1;
    return last;
}

const char16* ParameterTypeStringList::comparedForm(const char16* entry) const {
    return matchLastPathSegment ? displayText(entry) : entry;
}

const char16* ParameterTypeStringList::getEntry(const IParameterTypeStringListFilter* filter, int32 index) const {
    if (index < 0 || index >= getEntryCount()) return nullptr;
    if (filter && !filter->isEntryOffered(index)) return nullptr;
    return entries[static_cast<size_t>(index)];
}

bool ParameterTypeStringList::fromString(const char16* text, double& normalized) const {
    if (!text) text = kParamTextEmpty;
    // Exact pass with the trimmed text.
    int32 length = wideLength(text);
    int32 begin = 0;
    int32 end = length;
    while (begin < end && isWhiteSpace(text[begin]))
        ++begin;
    while (end > begin && isWhiteSpace(text[end - 1]))
        --end;
    std::u16string trimmed(text + begin, text + end);
    for (int32 i = 0; i < getEntryCount(); ++i) {
        if (textsEqual(comparedForm(entries[static_cast<size_t>(i)]), trimmed.c_str())) {
            normalized = toNormalized(i);
            return true;
        }
    }
    // Scoring pass with the text as typed: 256 per identical character, 1 per character differing only in
    // case, up to the first real difference; 65536 when both end together.
    int32 best = -1;
    int64 bestScore = 0;
    for (int32 i = 0; i < getEntryCount(); ++i) {
        const char16* form = comparedForm(entries[static_cast<size_t>(i)]);
        int64 score = 0;
        int32 k = 0;
        for (; text[k] != 0 && form[k] != 0; ++k) {
            if (text[k] == form[k])
                score += 256;
            else if (lowerChar(text[k]) == lowerChar(form[k]))
                score += 1;
            else
                break;
        }
        if (text[k] == 0 && form[k] == 0) score += 65536;
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best >= 0) {
        normalized = toNormalized(best);
        return true;
    }
    normalized = toNormalized(-1);
    return false;
}

bool ParameterTypeStringList::toString(double normalized, char16* buffer, int32 size) const {
    double index = toPlain(normalized);
    if (!(index >= 0.) || index >= getEntryCount()) {
        clearBuffer(buffer, size);
        return false;
    }
    const char16* text = displayText(entries[static_cast<size_t>(index)]);
    return copyText(text, buffer, size);
}

const char16** ParameterTypeStringList::copyEntries() const {
    auto** copies = new const char16*[entries.size() + 1];
    for (size_t i = 0; i < entries.size(); ++i)
        copies[i] = copyOf(entries[i]);
    copies[entries.size()] = nullptr;
    return copies;
}

ParameterType* ParameterTypeStringList::clone() const {
    const char16** copies = copyEntries();
    auto* copy = new ParameterTypeStringList(0, copies);
    copy->setOwnsTexts();
    delete[] copies;
    return copy;
}

int32 ParameterTypeStringList::removeEntries(const char16* text) {
    int32 removed = 0;
    for (size_t i = 0; i < entries.size();) {
        if (textsEqual(entries[i], text)) {
            if (ownsTexts) delete[] entries[i];
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        } else {
            ++i;
        }
    }
    maximum -= removed;
    stepCount -= removed;
    return removed;
}

//------------------------------------------------------------------------------------------------------
ParameterTypeMenuStringList::ParameterTypeMenuStringList(int32 count, const char16* text, ...) noexcept {
    va_list rest;
    va_start(rest, text);
    initEntries(count, text, rest);
    va_end(rest);
    matchLastPathSegment = true;
}

ParameterTypeMenuStringList::ParameterTypeMenuStringList(int32 count, const char16* const* texts) noexcept {
    initEntries(count, texts);
    matchLastPathSegment = true;
}

ParameterTypeMenuStringList::ParameterTypeMenuStringList() noexcept {
    matchLastPathSegment = true;
}

ParameterType* ParameterTypeMenuStringList::clone() const {
    const char16** copies = copyEntries();
    auto* copy = new ParameterTypeMenuStringList(0, copies);
    copy->setOwnsTexts();
    delete[] copies;
    return copy;
}

//------------------------------------------------------------------------------------------------------
namespace {

// Every file of the file type (every file for none) below the folder, as full path texts.
std::vector<std::u16string> listFolderFiles(const Korvane::FPath& folder, const Korvane::FFileType* fileType) {
    std::vector<std::u16string> files;
    Korvane::FNPath start(folder.getFullPathText(), Korvane::FPath::kFolder);
    Korvane::FolderTreeWalker walker(new (std::nothrow) Korvane::FNPath(start));
    while (Korvane::FPath* entry = walker.next()) {
        if (entry->isFolder()) continue;
        if (fileType && !entry->getFileType().isEqual(*fileType)) continue;
        Korvane::String path = entry->getFullPathText();
        path.toWideString();
        files.emplace_back(path.length() > 0 ? path.text16() : u"");
    }
    return files;
}

} // namespace

ParameterTypeMenuFileList::ParameterTypeMenuFileList(const Korvane::FPath& folder, int32 /*listingFlag*/,
                                                     const Korvane::FFileType* fileType) {
    Korvane::String folderText = folder.getFullPathText();
    folderText.toWideString();
    std::u16string prefix(folderText.length() > 0 ? folderText.text16() : u"");
    for (const std::u16string& path : listFolderFiles(folder, fileType)) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        std::u16string rest = path.substr(prefix.size());
        while (!rest.empty() && rest[0] == u'/')
            rest.erase(0, 1);
        if (rest.empty()) continue;
        // Sub-folders become submenus.
        for (auto& c : rest)
            if (c == u'/') c = u'\\';
        entries.push_back(copyOf(rest.c_str()));
    }
    ownsTexts = true;
    maximum = getEntryCount() - 1;
    stepCount = maximum - minimum;
}

ParameterTypeMenuFileList::ParameterTypeMenuFileList(const char16* const* texts) noexcept
    : ParameterTypeMenuStringList(0, texts) {}

ParameterType* ParameterTypeMenuFileList::clone() const {
    const char16** copies = copyEntries();
    auto* copy = new ParameterTypeMenuFileList(copies);
    copy->setOwnsTexts();
    delete[] copies;
    return copy;
}

//------------------------------------------------------------------------------------------------------
ParameterTypeMidiChannel::ParameterTypeMidiChannel(int32 portCount, bool withOmni) noexcept
    : ParameterTypeInt(0, withOmni ? 16 * portCount : 16 * portCount - 1, kParamTextEmpty, u"%.0f", 1) {}

ParameterTypeMidiChannel::ParameterTypeMidiChannel(int32 minimum, int32 maximum) noexcept
    : ParameterTypeInt(minimum, maximum, kParamTextEmpty, u"%.0f", 1) {}

bool ParameterTypeMidiChannel::fromString(const char16* text, double& normalized) const {
    if (!text || stepCount <= 0) return false;
    text += skipBlanks(text);
    if (stepCount % 16 == 0 && lowerChar(text[0]) == u'o' && lowerChar(text[1]) == u'm') {
        normalized = 1.;
        return true;
    }
    int32 ports = (stepCount + 1) / 16;
    int32 port = 0;
    if (ports > 1 && isAsciiLetter(text[0])) {
        port = lowerChar(text[0]) - u'a';
        ++text;
        if (port < 0 || port >= ports) return false;
    }
    int64 channel = 0;
    if (!readIntegerFromText(text, channel, 0, true)) return false;
    if (channel < 1 || channel > 16) return false;
    normalized = static_cast<double>(channel + 16 * port - 1) / stepCount;
    return true;
}

bool ParameterTypeMidiChannel::toString(double normalized, char16* buffer, int32 size) const {
    double scaled = normalized * stepCount + 0.5;
    // Outside 0..1 the value is held to the channels there are.
    int32 v = scaled < 0. ? 0 : (scaled > stepCount ? stepCount : static_cast<int32>(scaled));
    int32 port = v / 16;
    if (port * 16 == stepCount) return copyText(u"omni", buffer, size);
    int32 channel = v - 16 * port + 1;
    char text[32];
    if (stepCount > 16)
        std::snprintf(text, sizeof(text), "%c%d", 'A' + port, channel);
    else
        std::snprintf(text, sizeof(text), "%d", channel);
    return copyAsciiText(text, buffer, size);
}

ParameterType* ParameterTypeMidiChannel::clone() const {
    return new ParameterTypeMidiChannel(minimum, maximum);
}

//------------------------------------------------------------------------------------------------------
namespace {

// The note name of 0..127 ("C  3", "C# 3"), as the engine's note names print it.
std::u16string noteNameWide(int32 note) {
    Korvane::String name = Ombrix::noteName(note);
    return asciiToWide(name.text8());
}

} // namespace

bool noteNumberToText(int32 note, char16* buffer, int32 size) {
    if (note < 0 || note > 127) return false;
    copyText(noteNameWide(note), buffer, size);
    return true;
}

bool keyNumberToText(int32 key, char16* buffer, int32 size) {
    if (key == -1) {
        copyText(u"Off", buffer, size);
        return true;
    }
    return noteNumberToText(key, buffer, size);
}

int32 textToNoteNumber(const char16* text) {
    if (!text || text[0] == 0) return -1;
    if (text[0] >= u'0' && text[0] <= u'9') {
        int32 length = wideLength(text);
        if (length > 3) return -1;
        int32 number = 0;
        for (int32 i = 0; i < length; ++i) {
            if (text[i] < u'0' || text[i] > u'9') return -1;
            number = number * 10 + (text[i] - u'0');
        }
        return number <= 127 ? number : -1;
    }
    int32 note = 0;
    switch (lowerChar(text[0])) {
    case u'c':
        note = 24;
        break;
    case u'd':
        note = 26;
        break;
    case u'e':
        note = 28;
        break;
    case u'f':
        note = 29;
        break;
    case u'g':
        note = 31;
        break;
    case u'a':
        note = 33;
        break;
    case u'b':
        note = 35;
        break;
    default:
        return -1; // not a note
    }
    int32 i = 1;
    while (text[i] == u' ')
        ++i;
    if (text[i] == u'#') {
        ++note;
        ++i;
    } else if (text[i] == u'b') {
        --note;
        ++i;
    }
    while (text[i] == u' ')
        ++i;
    if (text[i] == u'-') {
        ++i;
        while (text[i] == u' ')
            ++i;
        if (text[i] == u'1') return note - 12;
        if (text[i] == u'2') return note - 24 < 0 ? 0 : note - 24;
        return 0;
    }
    if (text[i] >= u'0' && text[i] <= u'9') {
        int32 octave = text[i] == u'9' ? 8 : text[i] - u'0';
        note += 12 * octave;
        if (note > 127) note = 127;
    }
    return note;
}

int32 textToKeyNumber(const char16* text) {
    if (!text) return -1;
    std::u16string lower(text);
    for (auto& c : lower)
        c = lowerChar(c);
    if (lower == u"off" || lower == u"-1") return -1;
    return textToNoteNumber(text);
}

ParameterTypeMidiNote::ParameterTypeMidiNote(int32 minimum, int32 maximum) noexcept
    : ParameterTypeInt(minimum, maximum, kParamTextEmpty, u"%.0f", 1) {}

bool ParameterTypeMidiNote::fromString(const char16* text, double& normalized) const {
    if (!text) return false;
    int32 note = textToNoteNumber(text + skipBlanks(text));
    if (note < 0 || note > 127) return false;
    normalized = static_cast<float>(note) / 127.f;
    return true;
}

bool ParameterTypeMidiNote::toString(double normalized, char16* buffer, int32 size) const {
    double scaled = normalized * 127. + 0.5;
    if (!(scaled >= 0. && scaled < 128.)) {
        clearBuffer(buffer, size);
        return false;
    }
    return copyText(noteNameWide(static_cast<int32>(scaled)), buffer, size);
}

ParameterType* ParameterTypeMidiNote::clone() const {
    return new ParameterTypeMidiNote(minimum, maximum);
}

ParameterTypeMidiKey::ParameterTypeMidiKey(int32 minimum, int32 maximum) noexcept
    : ParameterTypeMidiNote(minimum, maximum) {}

bool ParameterTypeMidiKey::fromString(const char16* text, double& normalized) const {
    if (!text) return false;
    int32 key = textToKeyNumber(text + skipBlanks(text));
    if (key < minimum || key > maximum) return false;
    normalized = toNormalized(key);
    return true;
}

bool ParameterTypeMidiKey::toString(double normalized, char16* buffer, int32 size) const {
    double key = toPlain(normalized);
    if (key <= -1.) return copyText(u"Off", buffer, size);
    if (key > 127.) {
        clearBuffer(buffer, size);
        return false;
    }
    return copyText(noteNameWide(static_cast<int32>(key)), buffer, size);
}

ParameterType* ParameterTypeMidiKey::clone() const {
    return new ParameterTypeMidiKey(minimum, maximum);
}

//------------------------------------------------------------------------------------------------------
ParameterTypeMidiController::ParameterTypeMidiController(int32 standardSet, const char16* ranges, const char16* off)
    : ParameterTypeInt(0, 0, kParamTextEmpty, u"%.0f", 1), standardSet(standardSet), rangesText(ranges ? ranges : u""),
      offText(off ? off : u"") {
    minimum = offText.empty() ? 0 : -1;
    int32 largest = minimum;
    bool found = false;
    // Entries "low:high;": the largest high number above the minimum is the maximum.
    size_t pos = 0;
    while (pos < rangesText.size()) {
        size_t endEntry = rangesText.find(u';', pos);
        if (endEntry == std::u16string::npos) endEntry = rangesText.size();
        std::u16string entry = rangesText.substr(pos, endEntry - pos);
        size_t colon = entry.find(u':');
        if (colon != std::u16string::npos) {
            int64 high = 0;
            std::u16string rest = entry.substr(colon + 1);
            if (readIntegerFromText(rest.c_str(), high, 0, true) && high > largest && high <= 0x7FFFFFFF) {
                largest = static_cast<int32>(high);
                found = true;
            }
        }
        pos = endEntry + 1;
    }
    if (rangesText.empty() || !found) largest = standardSet != 0 ? 129 : 146;
    maximum = largest;
    stepCount = maximum - minimum;
}

const char16* ParameterTypeMidiController::getValueRanges() const {
    if (!rangesText.empty()) return rangesText.c_str();
    return offText.empty() ? u"0:255;" : u"-1:255;";
}

bool ParameterTypeMidiController::fromString(const char16* text, double& normalized) const {
    int64 number = 0;
    if (!readIntegerFromText(text, number, 0, true)) return false;
    normalized = toNormalized(static_cast<double>(number));
    return true;
}

bool ParameterTypeMidiController::toString(double normalized, char16* buffer, int32 size) const {
    char text[32];
    double plain = toPlain(normalized);
    long long number = plain > 9e18 ? 0 : (plain < -9e18 ? 0 : static_cast<long long>(plain));
    std::snprintf(text, sizeof(text), "%lld", number);
    return copyAsciiText(text, buffer, size);
}

ParameterType* ParameterTypeMidiController::clone() const {
    return new ParameterTypeMidiController(standardSet, rangesText.c_str(), offText.c_str());
}

//------------------------------------------------------------------------------------------------------
ParameterTypeString::ParameterTypeString(const char16* initialText) noexcept
    : ParameterType(kParamTextEmpty, u"%4.2f", 0), initialText(initialText ? initialText : kParamTextEmpty) {}

bool ParameterTypeString::fromString(const char16*, double&) const {
    return false;
}

bool ParameterTypeString::toString(double, char16*, int32) const {
    return false;
}

ParameterType* ParameterTypeString::clone() const {
    return new ParameterTypeString(initialText);
}

ParameterTypeStringUTF8::ParameterTypeStringUTF8(const char16* initialText) noexcept
    : ParameterTypeString(initialText) {}

ParameterType* ParameterTypeStringUTF8::clone() const {
    return new ParameterTypeStringUTF8(initialText);
}

} // namespace Ombrix
