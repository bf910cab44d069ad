#include "base/audiofiles/metadata/aixmlhandler.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/iattributes.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/metadata/aixmlattributes.h"
#include "base/audiofiles/metadata/aixmlreader2.h"
#include "base/audiofiles/metadata/aixmlwriter.h"
#include "base/core/attributes/attrvariant.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmrational.h"
#include "base/core/values/cmtime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Korvane {

// Made by the class factory by the identifier of its interface.
KR_IMPLEMENT_CMOBJECT_EX(AIXmlHandler, CmObject, "AIXmlHandler", KrMedia::IXmlHandler::iid.toTUID(), 0)

namespace {

using KrMedia::IAttributes;
using Row = IXmlAttributeTranslation;

constexpr int32 kMarked = AIXmlHandler::kMarkedFlag;
constexpr int32 kHeldBack = AIXmlHandler::kHeldBackFlag;
constexpr int32 kRemoved = AIXmlHandler::kRemovedFlag;

constexpr const char8* kChannelTrackNumber = "ChannelTrackNumber";
constexpr const char8* kChannelTrackName = "ChannelTrackName";
// Nested attribute-set lists deeper than this are not written (a set that holds itself ends there).
constexpr int32 kMaxListDepth = 16;

//------------------------------------------------------------------------------------------------------
// Small helpers

// A view of an attribute value (no ownership).
AttrVariant textValue8(const char8* text) {
    AttrVariant value;
    value.setString8(text);
    return value;
}

bool getFlags(IAttributes& set, const char8* key, int32& flags) {
    flags = 0;
    return set.getAttributeFlags(key, flags) == kResultOk;
}

bool getInt(IAttributes& set, const char8* key, int64& value) {
    AttrVariant v;
    if (set.getAttribute(key, v) != kResultOk) return false;
    if (v.getType() == AttrVariant::kInteger) {
        value = v.getInt();
        return true;
    }
    if (v.getType() == AttrVariant::kFloat && std::isfinite(v.getFloat()) && std::fabs(v.getFloat()) < 9.2e18) {
        value = static_cast<int64>(v.getFloat());
        return true;
    }
    return false;
}

void setInt(IAttributes& set, const char8* key, int64 value, int32 flags) {
    set.setAttribute(key, AttrVariant::constructInt(value), flags);
}

void setFloat(IAttributes& set, const char8* key, double value, int32 flags) {
    set.setAttribute(key, AttrVariant::constructFloat(value), flags);
}

void setUtf8Text(IAttributes& set, const char8* key, const char8* utf8, int32 flags) {
    String wide;
    wide.assignFromUtf8(utf8 ? utf8 : "");
    const char16* text = wide.text16();
    set.setAttribute(key, AttrVariant::initString16(text ? text : u""), flags);
}

// The 8-bit text of a document value (a wide one converted to UTF-8 into storage), else null.
const char8* textOf(const AttrVariant& value, std::string& storage) {
    if (value.getType() == AttrVariant::kString8) return value.getString8();
    if (value.getType() == AttrVariant::kString16) {
        storage = toUtf8(String(value.getString16()));
        return storage.c_str();
    }
    return nullptr;
}

// The first decimal integer found scanning forward; 0 when there is none.
int64 scanInt(const char8* text) {
    int64 value = 0;
    if (!text || !ConstString::scanInt64_8(text, value, true)) return 0;
    return value;
}

bool scanIntStrict(const char8* text, int64& value) {
    return text && ConstString::scanInt64_8(text, value, true);
}

bool scanFloat(const char8* text, double& value) {
    if (!text) return false;
    String s(text);
    return s.scanFloat(value, 0, true);
}

// A decimal integer at the very start of the text (leading white space and a sign allowed).
bool leadingInt(const char8* text, int64& value) {
    if (!text) return false;
    char8* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    if (end == text) return false;
    value = n;
    return true;
}

// A child element of a document element as an element, or null.
AIXmlAttributes* asElement(CmObject* object) {
    return object && object->isTypeOf("AIXmlAttributes") ? static_cast<AIXmlAttributes*>(object) : nullptr;
}

CmLinkedList* asList(const AttrVariant& value) {
    CmObject* object = CmObject::fromUnknown(value.getObject());
    return object && object->isTypeOf("CmLinkedList") ? static_cast<CmLinkedList*>(object) : nullptr;
}

// Splits at the separator into trimmed pieces, dropping empty ones.
std::vector<std::string> splitPieces(const char8* text, char8 separator) {
    std::vector<std::string> pieces;
    std::string current;
    auto flush = [&] {
        size_t begin = current.find_first_not_of(" \t\r\n");
        size_t end = current.find_last_not_of(" \t\r\n");
        if (begin != std::string::npos) pieces.push_back(current.substr(begin, end - begin + 1));
        current.clear();
    };
    for (const char8* p = text; p && *p; ++p) {
        if (*p == separator)
            flush();
        else
            current += *p;
    }
    flush();
    return pieces;
}

bool threeInts(const char8* text, char8 separator, int64 (&values)[3]) {
    const std::vector<std::string> pieces = splitPieces(text, separator);
    if (pieces.size() != 3) return false;
    for (int i = 0; i < 3; ++i)
        if (!scanIntStrict(pieces[static_cast<size_t>(i)].c_str(), values[i])) return false;
    return true;
}

// A new attribute set through the class factory (one reference for the caller).
KrMedia::PAttributes* newSet() {
    return AudioFile::newAttributeSet();
}

// A new object list through the class factory (one reference for the caller), or null.
FUnknown* newObjectList(IHostList*& list) {
    list = nullptr;
    FObject* made = nullptr;
    if (ClassFactory* factory = ClassFactory::instance(true)) made = factory->createInstance(IHostList::iid.toTUID());
    if (!made) made = new (std::nothrow) UHostList;
    if (!made) return nullptr;
    list = AudioFile::asObjectList(made);
    if (!list) {
        made->release();
        return nullptr;
    }
    list->release(); // the list view lives as long as made
    return made;
}

IAttributes* asAttributes(FUnknown* object) {
    void* answer = nullptr;
    if (!object || object->queryInterface(IAttributes::iid.toTUID(), &answer) != kResultOk) return nullptr;
    return static_cast<IAttributes*>(answer); // one reference for the caller
}

//------------------------------------------------------------------------------------------------------
// The channel function table

struct FunctionRow {
    const char8* name;
    int32 type;
};

constexpr FunctionRow kFunctions[] = {
    {"M-MID_SIDE", -1},   {"S-MID_SIDE", -2},   {"X-X_Y", -1},        {"Y-X_Y", -2},        {"L-MIX", 1},
    {"R-MIX", 2},         {"MIX", 0},           {"LEFT", 1},          {"RIGHT", 2},         {"L-LCRS", 1},
    {"C-LCRS", 3},        {"R-LCRS", 2},        {"S-LCRS", 9},        {"L-5.1", 1},         {"C-5.1", 3},
    {"R-5.1", 2},         {"Ls-5.1", 5},        {"Rs-5.1", 6},        {"LFE-5.1", 4},       {"L-7.1", 1},
    {"Lc-7.1", 7},        {"C-7.1", 3},         {"Rc-7.1", 8},        {"R-7.1", 2},         {"Ls-7.1", 5},
    {"Rs-7.1", 6},        {"LFE-7.1", 4},       {"L-GENERIC", 1},     {"R-GENERIC", 2},     {"C-GENERIC", 3},
    {"LFE-GENERIC", 4},   {"Ls-GENERIC", 5},    {"Rs-GENERIC", 6},    {"Lc-GENERIC", 7},    {"Rc-GENERIC", 8},
    {"Cs-GENERIC", 9},    {"Sl-GENERIC", 10},   {"Sr-GENERIC", 11},   {"Tm-GENERIC", 12},   {"Tfl-GENERIC", 13},
    {"Tfc-GENERIC", 14},  {"Tfr-GENERIC", 15},  {"Trl-GENERIC", 16},  {"Trc-GENERIC", 17},  {"Trr-GENERIC", 18},
    {"LFE2-GENERIC", 19}, {"W-SOUNDFIELD", -1}, {"X-SOUNDFIELD", -2}, {"Y-SOUNDFIELD", -3}, {"Z-SOUNDFIELD", -4},
};
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == 50);

constexpr const char8* kFormatKeys[] = {
    "AudioSampleSize",  "AudioSampleRate",   "AudioFrameSize",         "AudioByteOrder",
    "AudioFrameFormat", "AudioSampleFormat", "AudioCompressionFactor", "AudioBitRate",
    "AudioOriginTime",  "MediaType",         "MediaFrameCount",        "FileSize",
    "FileName",         "FileDCreated",      "FileDModified",          "FilePath",
    "FileType",
};
static_assert(sizeof(kFormatKeys) / sizeof(kFormatKeys[0]) == 17);

//------------------------------------------------------------------------------------------------------
// Own readers

bool readTrackList(IAttributes* target, const AttrVariant& xmlValue, int32& flags, const Row& row) {
    CmLinkedList* tracks = asList(xmlValue);
    if (!target || !tracks || tracks->count() == 0) return false;
    int64 channels = 0;
    if (getInt(*target, AudioFileKeys::kChannels, channels) && channels != tracks->count()) return false;

    IHostList* list = nullptr;
    FUnknown* listObject = newObjectList(list);
    if (!listObject) return false;
    std::vector<KrMedia::PAttributes*> sets;
    for (int32 k = 0; k < tracks->count(); ++k) {
        KrMedia::PAttributes* set = newSet();
        if (!set) break;
        list->append(static_cast<IAttributes*>(set));
        sets.push_back(set);
    }
    target->setAttribute(row.key, AttrVariant(listObject, false), flags);

    for (size_t i = 0; i < sets.size(); ++i) {
        KrMedia::PAttributes& set = *sets[i];
        const int32 k = static_cast<int32>(i) + 1;
        if (AIXmlAttributes* track = asElement(tracks->at(static_cast<int32>(i)))) {
            const char8* index = track->getText8("CHANNEL_INDEX");
            if (index && *index) set.setInt(kChannelTrackNumber, scanInt(index), 0);
            const char8* name = track->getText8("NAME");
            if (name && *name) setUtf8Text(set, kChannelTrackName, name, 0);
            const char8* function = track->getText8("FUNCTION");
            if (function && *function) {
                int32 type = 0;
                if (!AIXmlHandler::channelTypeOfFunction(function, type)) type = (k >= 2 && k <= 32) ? -k : -1;
                set.setInt(AudioFileKeys::kChannelType, type, 0);
            }
        }
        set.release();
    }
    listObject->release();
    return true;
}

// The present "AudioRecordDate", when there is one.
bool presentTime(IAttributes* target, CmTime& time) {
    int64 seconds = 0;
    if (!getInt(*target, AudioFileKeys::kRecordDate, seconds)) return false;
    time.setSeconds(static_cast<uint32>(seconds));
    return true;
}

bool readDate(IAttributes* target, const AttrVariant& xmlValue, int32& flags, const Row&) {
    std::string storage;
    int64 v[3] = {};
    if (!target || !threeInts(textOf(xmlValue, storage), '-', v)) return false;
    if (v[0] < 1 || v[0] > 9999 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31) return false;
    const CmDate date(static_cast<int32>(v[2]), static_cast<int32>(v[1]), static_cast<int32>(v[0]));
    CmTime present;
    const CmTime value = presentTime(target, present) ? CmTime(date, present.hour(), present.minute(), present.second())
                                                      : CmTime(date, 0, 0, 0);
    setInt(*target, AudioFileKeys::kRecordDate, value.getSeconds(), flags);
    return true;
}

bool readTime(IAttributes* target, const AttrVariant& xmlValue, int32& flags, const Row&) {
    std::string storage;
    int64 v[3] = {};
    if (!target || !threeInts(textOf(xmlValue, storage), ':', v)) return false;
    if (v[0] < 0 || v[0] > 23 || v[1] < 0 || v[1] > 59 || v[2] < 0 || v[2] > 60) return false;
    const int32 h = static_cast<int32>(v[0]), m = static_cast<int32>(v[1]), s = static_cast<int32>(v[2]);
    CmTime present;
    const CmTime value = presentTime(target, present) ? CmTime(present.date(), h, m, s) : CmTime(h, m, s);
    setInt(*target, AudioFileKeys::kRecordDate, value.getSeconds(), flags);
    return true;
}

void readPrivateAttribute(IAttributes& target, AIXmlAttributes& attr);

// The ATTR elements of an ATTR list, each read into the target.
void readPrivateList(IAttributes& target, CmLinkedList* attrs) {
    for (int32 i = 0, n = attrs ? attrs->count() : 0; i < n; ++i)
        if (AIXmlAttributes* attr = asElement(attrs->at(i))) readPrivateAttribute(target, *attr);
}

void readPrivateAttribute(IAttributes& target, AIXmlAttributes& attr) {
    const char8* type = attr.getText8("TYPE");
    const char8* name = attr.getText8("NAME");
    if (!type || !name || !*name) return;
    // The format facts come from the file's own header; a document never overrides them.
    if (AIXmlHandler::isFormatKey(name)) return;
    int64 flags64 = 0;
    if (const char8* flagsText = attr.getText8("FLAGS")) flags64 = scanInt(flagsText);
    const auto flags = static_cast<int32>(flags64);
    const char8* value = attr.getText8("VALUE");

    if (std::strcmp(type, "int") == 0) {
        int64 n = 0;
        if (scanIntStrict(value, n)) setInt(target, name, n, flags);
    } else if (std::strcmp(type, "float") == 0) {
        double d = 0;
        if (scanFloat(value, d)) setFloat(target, name, d, flags);
    } else if (std::strcmp(type, "string") == 0) {
        setUtf8Text(target, name, value, flags);
    } else if (std::strcmp(type, "list") == 0) {
        if (AIXmlAttributes* attrList = attr.getElement("ATTR_LIST")) {
            readPrivateList(target, attrList->getList("ATTR"));
        } else if (AIXmlAttributes* itemList = attr.getElement("ITEM_LIST")) {
            CmLinkedList* items = itemList->getList("ITEM");
            if (!items) return;
            IHostList* list = nullptr;
            FUnknown* listObject = newObjectList(list);
            if (!listObject) return;
            for (int32 i = 0; i < items->count(); ++i) {
                KrMedia::PAttributes* set = newSet();
                if (!set) break;
                list->append(static_cast<IAttributes*>(set));
                if (AIXmlAttributes* item = asElement(items->at(i))) readPrivateAttribute(*set, *item);
                set->release();
            }
            target.setAttribute(name, AttrVariant(listObject, false), flags);
            listObject->release();
        }
    } else if (std::strcmp(type, "rational") == 0) {
        int64 numerator = 0, denominator = 0;
        if (!scanIntStrict(attr.getText8("NUMERATOR"), numerator) ||
            !scanIntStrict(attr.getText8("DENOMINATOR"), denominator) || denominator == 0)
            return;
        auto* rational = new (std::nothrow) CmRational(numerator, denominator);
        if (!rational) return;
        target.setAttribute(name, AttrVariant(static_cast<FUnknown*>(static_cast<CmObject*>(rational)), false), flags);
        rational->release();
    }
}

bool readPrivateAttributes(IAttributes* target, const AttrVariant& xmlValue, int32&, const Row&) {
    CmLinkedList* attrs = asList(xmlValue);
    if (!target || !attrs) return false;
    readPrivateList(*target, attrs);
    return true;
}

//------------------------------------------------------------------------------------------------------
// Own writers

bool writeTrackList(IAttributes* source, const AttrVariant& value, AttrVariant& xmlValue, AIXmlAttributes&) {
    int64 channels = 0;
    IHostList* channelList = AudioFile::asObjectList(value.getObject());
    if (!source || !channelList) return false;
    const int32 count = channelList->count();
    if (!getInt(*source, AudioFileKeys::kChannels, channels) || channels != count) {
        channelList->release();
        return false;
    }
    auto* tracks = new (std::nothrow) CmLinkedList;
    if (!tracks) {
        channelList->release();
        return false;
    }
    tracks->setOwnership(true);
    for (int32 i = 0; i < count; ++i) {
        IAttributes* channel = asAttributes(channelList->at(i));
        if (!channel) continue;
        auto* track = new (std::nothrow) AIXmlAttributes;
        if (!track) {
            channel->release();
            continue;
        }
        const int32 position = i + 1;
        int64 type = 0;
        if (getInt(*channel, AudioFileKeys::kChannelType, type)) {
            if (const char8* function = AIXmlHandler::functionOfChannelType(type))
                track->setText8("FUNCTION", function);
        }
        String number;
        if (count > 1) track->setText8("INTERLEAVE_INDEX", number.printInt64(position).text8());
        int64 trackNumber = 0;
        if (getInt(*channel, kChannelTrackNumber, trackNumber))
            track->setText8("CHANNEL_INDEX", number.printInt64(trackNumber).text8());
        else if (count >= 2)
            track->setText8("CHANNEL_INDEX", number.printInt64(position).text8());
        AttrVariant name;
        if (channel->getAttribute(kChannelTrackName, name) == kResultOk) {
            std::string storage;
            if (const char8* utf8 = textOf(name, storage)) track->setText8("NAME", utf8);
        }
        channel->release();
        if (!tracks->append(track)) track->release();
    }
    channelList->release();
    xmlValue = AttrVariant(static_cast<FUnknown*>(static_cast<CmObject*>(tracks)), true);
    return true;
}

bool writeTrackCount(IAttributes* source, const AttrVariant& value, AttrVariant& xmlValue, AIXmlAttributes&) {
    if (!source || value.getType() != AttrVariant::kInteger) return false;
    AttrVariant listValue;
    if (source->getAttribute(AudioFileKeys::kChannelList, listValue) != kResultOk) return false;
    IHostList* list = AudioFile::asObjectList(listValue.getObject());
    if (!list) return false;
    const int32 count = list->count();
    list->release();
    if (count != value.getInt()) return false;
    String text;
    text.printInt64(value.getInt());
    xmlValue.assign(textValue8(text.text8()));
    return true;
}

bool writeDate(IAttributes*, const AttrVariant& value, AttrVariant& xmlValue, AIXmlAttributes&) {
    if (value.getType() != AttrVariant::kInteger) return false;
    const CmDate date = CmTime(static_cast<uint32>(value.getInt())).date();
    char8 text[64];
    std::snprintf(text, sizeof(text), "%d-%02d-%02d", date.year(), date.month(), date.day());
    xmlValue.assign(textValue8(text));
    return true;
}

bool writeTime(IAttributes*, const AttrVariant& value, AttrVariant& xmlValue, AIXmlAttributes&) {
    if (value.getType() != AttrVariant::kInteger) return false;
    const CmTime time(static_cast<uint32>(value.getInt()));
    char8 text[64];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    xmlValue.assign(textValue8(text));
    return true;
}

bool writeLoudness(IAttributes*, const AttrVariant& value, AttrVariant& xmlValue, AIXmlAttributes&) {
    double number = 0;
    if (value.getType() == AttrVariant::kFloat)
        number = value.getFloat();
    else if (value.getType() == AttrVariant::kInteger)
        number = static_cast<double>(value.getInt());
    else
        return false;
    const float single = static_cast<float>(number);
    const double scaled = static_cast<double>(single) * 100.0 + (single > 0 ? 0.5 : -0.5);
    if (!std::isfinite(scaled) || std::fabs(scaled) > 2.0e9) return false;
    const auto hundredths = static_cast<int32>(scaled);
    char8 text[64];
    std::snprintf(text, sizeof(text), "%.2f", hundredths / 100.0);
    xmlValue.assign(textValue8(text));
    return true;
}

//------------------------------------------------------------------------------------------------------
// The translation table

constexpr Row kTable[] = {
    {"NOTE", false, "AudioNotes", Row::kText, nullptr, nullptr},
    {"SCENE", false, "AudioScene", Row::kText, nullptr, nullptr},
    {"TAKE", false, "AudioTake", Row::kText, nullptr, nullptr},
    {"TAPE", false, "AudioReel", Row::kText, nullptr, nullptr},
    {"USER", false, "AudioIXMLUser", Row::kText, nullptr, nullptr},
    {"FILE_SET/FAMILY_UID", false, "AudioIXMLFamilyUID", Row::kText, nullptr, nullptr},
    {"TRACK_LIST/TRACK", true, "AudioChannelList", Row::kStructured, &readTrackList, &writeTrackList},
    {"PROJECT", false, "MediaProjectName", Row::kText, nullptr, nullptr},
    {"SPEED/MASTER_SPEED", false, "MediaFrameRate", Row::kFrameRate, nullptr, nullptr},
    {"TRACK_LIST/TRACK_COUNT", true, "AudioChannels", Row::kInteger, nullptr, &writeTrackCount},
    {"BEXT/BWF_DESCRIPTION", false, "AudioBWFDescription", Row::kText, nullptr, nullptr},
    {"BEXT/BWF_ORIGINATOR", false, "MediaAuthor", Row::kText, nullptr, nullptr},
    {"BEXT/BWF_ORIGINATOR_REFERENCE", true, "AudioBWFOrigRef", Row::kText, nullptr, nullptr},
    {"BEXT/BWF_ORIGINATION_DATE", true, "AudioRecordDate", Row::kDateTimePart, &readDate, &writeDate},
    {"BEXT/BWF_ORIGINATION_TIME", true, "AudioRecordDate", Row::kDateTimePart, &readTime, &writeTime},
    {"BEXT/BWF_TIME_REFERENCE_LOW", false, "TempAttrOriginTimeSamples", Row::kInt64Low, nullptr, nullptr},
    {"BEXT/BWF_TIME_REFERENCE_HIGH", false, "TempAttrOriginTimeSamples", Row::kInt64High, nullptr, nullptr},
    {"BEXT/BWF_UMID", true, "AudioMUID", Row::kText, nullptr, nullptr},
    {"BEXT/BWF_CODING_HISTORY", true, "AudioBWFCodingHistory", Row::kText, nullptr, nullptr},
    {"KORVANE/ATTR_LIST/ATTR", false, nullptr, Row::kStructured, &readPrivateAttributes, nullptr},
    {"BEXT/BWF_LOUDNESS_VALUE", true, "AudioBWFLoudnessValue", Row::kDecimal2, nullptr, &writeLoudness},
    {"BEXT/BWF_LOUDNESS_RANGE", true, "AudioBWFLoudnessRange", Row::kDecimal2, nullptr, &writeLoudness},
    {"BEXT/BWF_MAX_TRUE_PEAK_LEVEL", true, "AudioBWFMaxTruePeakLevel", Row::kDecimal2, nullptr, &writeLoudness},
    {"BEXT/BWF_MAX_MOMENTARY_LOUDNESS", true, "AudioBWFMaxMomentaryLoudness", Row::kDecimal2, nullptr, &writeLoudness},
    {"BEXT/BWF_MAX_SHORT_TERM_LOUDNESS", true, "AudioBWFMaxShortTermLoudness", Row::kDecimal2, nullptr, &writeLoudness},
};
constexpr int32 kTableSize = static_cast<int32>(sizeof(kTable) / sizeof(kTable[0]));
static_assert(kTableSize == 25);

//------------------------------------------------------------------------------------------------------
// Reading

void applyRow(const Row& row, const AttrVariant& xmlValue, IAttributes& target) {
    int32 flags = row.marked ? kMarked : 0;
    int32 presentFlags = 0;
    const bool present = row.key && target.hasAttribute(row.key);
    if (present) {
        getFlags(target, row.key, presentFlags);
        if (!(presentFlags & kHeldBack)) return; // a value already there wins
    }
    std::string storage;
    const char8* text = textOf(xmlValue, storage);
    switch (row.kind) {
    case Row::kInteger:
    case Row::kInt64Low:
    case Row::kInt64High: {
        if (!text) return;
        int64 old = 0;
        if (present) getInt(target, row.key, old);
        const int64 n = scanInt(text);
        if (row.kind == Row::kInteger) {
            setInt(target, row.key, n, flags);
            return;
        }
        const uint64 oldBits = static_cast<uint64>(old);
        const uint64 value = row.kind == Row::kInt64Low ? static_cast<uint64>(n) + (oldBits & ~uint64(0xFFFFFFFF))
                                                        : (static_cast<uint64>(n) << 32) | (oldBits & 0xFFFFFFFF);
        setInt(target, row.key, static_cast<int64>(value), (present && (presentFlags & kHeldBack)) ? flags : kHeldBack);
        return;
    }
    case Row::kFrameRate: {
        int64 numerator = 0, denominator = 0;
        const char8* slash = text ? std::strchr(text, '/') : nullptr;
        if (!slash || !leadingInt(text, numerator) || !leadingInt(slash + 1, denominator) || denominator == 0) return;
        setFloat(target, row.key, static_cast<double>(numerator) / static_cast<double>(denominator), flags);
        return;
    }
    case Row::kDecimal2: {
        double value = 0;
        if (scanFloat(text, value)) setFloat(target, row.key, value, flags);
        return;
    }
    case Row::kText:
        // Only texts: an element with children where a text belongs is not taken into the attributes.
        if (xmlValue.getType() == AttrVariant::kString8)
            setUtf8Text(target, row.key, xmlValue.getString8(), flags);
        else if (xmlValue.getType() == AttrVariant::kString16)
            target.setAttribute(row.key, xmlValue, flags);
        return;
    case Row::kStructured:
        if (row.reader) row.reader(&target, xmlValue, flags, row);
        return;
    case Row::kDateTimePart:
        if (!present) flags |= kHeldBack;
        if (row.reader) row.reader(&target, xmlValue, flags, row);
        return;
    default:
        return;
    }
}

//------------------------------------------------------------------------------------------------------
// Writing

void writePrivateAttribute(CmLinkedList& attrs, const char8* name, int32 flags, const AttrVariant& value, int32 depth);

void writePrivateSet(CmLinkedList& attrs, IAttributes& set, int32 depth) {
    for (int32 i = 0, n = set.countAttributes(); i < n; ++i) {
        int32 flags = 0;
        AttrVariant value;
        const char8* name = set.getAttributeAt(i, flags, value);
        if (name && !(flags & kRemoved)) writePrivateAttribute(attrs, name, flags, value, depth);
    }
}

void writePrivateAttribute(CmLinkedList& attrs, const char8* name, int32 flags, const AttrVariant& value, int32 depth) {
    auto* attr = new (std::nothrow) AIXmlAttributes;
    if (!attr) return;
    String number;
    auto header = [&](const char8* type) {
        attr->setText8("TYPE", type);
        attr->setText8("NAME", name);
        if (flags != 0) attr->setText8("FLAGS", number.printInt64(flags).text8());
    };
    bool keep = true;
    switch (value.getType()) {
    case AttrVariant::kInteger:
        header("int");
        attr->setText8("VALUE", number.printInt64(value.getInt()).text8());
        break;
    case AttrVariant::kFloat:
        header("float");
        attr->setText8("VALUE", number.printDouble(value.getFloat()).text8());
        break;
    case AttrVariant::kString8:
        header("string");
        attr->setText8("VALUE", value.getString8());
        break;
    case AttrVariant::kString16:
        header("string");
        attr->setText16("VALUE", value.getString16());
        break;
    case AttrVariant::kObject: {
        keep = false;
        FUnknown* object = value.getObject();
        CmObject* cmObject = CmObject::fromUnknown(object);
        if (cmObject && cmObject->isTypeOf("CmRational")) {
            auto* rational = static_cast<CmRational*>(cmObject);
            header("rational");
            attr->setText8("NUMERATOR", number.printInt64(rational->getNumerator()).text8());
            attr->setText8("DENOMINATOR", number.printInt64(rational->getDenominator()).text8());
            keep = true;
            break;
        }
        IHostList* list = AudioFile::asObjectList(object);
        if (!list) break;
        if (list->count() > 0 && depth < kMaxListDepth) {
            auto* items = new (std::nothrow) CmLinkedList;
            if (items) {
                items->setOwnership(true);
                int32 itemNumber = 0;
                for (int32 i = 0; i < list->count(); ++i) {
                    IAttributes* set = asAttributes(list->at(i));
                    if (!set) continue;
                    auto* item = new (std::nothrow) AIXmlAttributes;
                    auto* itemAttrs = new (std::nothrow) CmLinkedList;
                    auto* itemAttrList = new (std::nothrow) AIXmlAttributes;
                    if (item && itemAttrs && itemAttrList) {
                        itemAttrs->setOwnership(true);
                        char8 itemName[32];
                        std::snprintf(itemName, sizeof(itemName), "item%d", itemNumber++);
                        item->setText8("TYPE", "list");
                        item->setText8("NAME", itemName);
                        writePrivateSet(*itemAttrs, *set, depth + 1);
                        itemAttrList->setList("ATTR", itemAttrs);
                        item->setElement("ATTR_LIST", itemAttrList);
                        if (!items->append(item)) item->release();
                    } else {
                        if (item) item->release();
                        if (itemAttrs) itemAttrs->release();
                        if (itemAttrList) itemAttrList->release();
                    }
                    set->release();
                }
                if (items->count() > 0) {
                    auto* itemList = new (std::nothrow) AIXmlAttributes;
                    if (itemList) {
                        header("list");
                        itemList->setList("ITEM", items);
                        attr->setElement("ITEM_LIST", itemList);
                        items = nullptr;
                        keep = true;
                    }
                }
                if (items) items->release();
            }
        }
        list->release();
        break;
    }
    default:
        keep = false;
        break;
    }
    if (!keep || !attrs.append(attr)) attr->release();
}

void writeTranslation(const Row& row, IAttributes& source, const AttrVariant& value, AIXmlAttributes& root) {
    if (row.writer) {
        AttrVariant xmlValue;
        if (!row.writer(&source, value, xmlValue, root))
            root.removePath(row.path);
        else
            root.setPath(row.path, xmlValue);
        return;
    }
    char8 text[64];
    switch (row.kind) {
    case Row::kInteger:
    case Row::kInt64Low:
    case Row::kInt64High: {
        int64 n = 0;
        if (value.getType() == AttrVariant::kInteger)
            n = value.getInt();
        else if (value.getType() == AttrVariant::kFloat && std::isfinite(value.getFloat()) &&
                 std::fabs(value.getFloat()) < 9.2e18)
            n = static_cast<int64>(value.getFloat());
        else
            return;
        if (row.kind == Row::kInt64Low)
            std::snprintf(text, sizeof(text), "%u", static_cast<uint32>(static_cast<uint64>(n) & 0xFFFFFFFF));
        else if (row.kind == Row::kInt64High)
            std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(n >> 32));
        else
            std::snprintf(text, sizeof(text), "%lld", static_cast<long long>(n));
        root.setPath(row.path, textValue8(text));
        return;
    }
    case Row::kFrameRate: {
        double rate = 0;
        if (value.getType() == AttrVariant::kFloat)
            rate = value.getFloat();
        else if (value.getType() == AttrVariant::kInteger)
            rate = static_cast<double>(value.getInt());
        else
            return;
        static constexpr struct {
            float rate;
            const char8* text;
        } known[] = {{30.0f, "30/1"},         {29.97f, "30000/1001"},  {24.0f, "24/1"},        {25.0f, "25/1"},
                     {23.976f, "24000/1001"}, {24.976f, "25000/1001"}, {59.94f, "60000/1001"}, {60.0f, "60/1"}};
        const auto single = static_cast<float>(rate);
        for (const auto& entry : known) {
            if (std::fabs(single - entry.rate) < 0.001f) {
                root.setPath(row.path, textValue8(entry.text));
                return;
            }
        }
        const double scaled = std::round(static_cast<double>(single) * 10000.0); // ties away from zero
        if (!std::isfinite(scaled) || std::fabs(scaled) > 2.0e9) return;
        std::snprintf(text, sizeof(text), "%d/10000", static_cast<int32>(scaled));
        root.setPath(row.path, textValue8(text));
        return;
    }
    case Row::kText:
        root.setPath(row.path, value);
        return;
    default:
        return;
    }
}

void writeSet(AIXmlAttributes& root, CmLinkedList& attrs, IAttributes& set) {
    for (int32 i = 0, n = set.countAttributes(); i < n; ++i) {
        int32 flags = 0;
        AttrVariant value;
        const char8* name = set.getAttributeAt(i, flags, value);
        if (!name || (flags & kHeldBack)) continue;
        const std::string key(name); // a copy: writing may touch the set the name belongs to
        bool any = false;
        for (const Row& row : kTable) {
            if (!row.key || key != row.key) continue;
            any = true;
            if (flags & kRemoved)
                root.removePath(row.path);
            else
                writeTranslation(row, set, value, root);
            if (row.kind == Row::kInteger || row.kind == Row::kFrameRate || row.kind == Row::kDecimal2 ||
                row.kind == Row::kText)
                break;
        }
        if (!any && !AIXmlHandler::isFormatKey(key.c_str()) && !(flags & kRemoved))
            writePrivateAttribute(attrs, key.c_str(), flags, value, 0);
    }
}

} // namespace

//------------------------------------------------------------------------------------------------------
// AIXmlHandler

AIXmlHandler::AIXmlHandler(KrMedia::IAttributes* target) {
    setTarget(target);
}

AIXmlHandler::AIXmlHandler(const AIXmlHandler& other) : CmObject(other), KrMedia::IXmlHandler() {
    setTarget(other.target);
}

AIXmlHandler::~AIXmlHandler() {
    setTarget(nullptr);
}

tresult AIXmlHandler::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, KrMedia::IXmlHandler)
    return CmObject::queryInterface(queryIid, obj);
}

void AIXmlHandler::setTarget(KrMedia::IAttributes* newTarget) {
    if (newTarget) newTarget->addRef();
    if (target) target->release();
    target = newTarget;
}

const IXmlAttributeTranslation* AIXmlHandler::translationTable(int32& count) {
    count = kTableSize;
    return kTable;
}

bool AIXmlHandler::channelTypeOfFunction(const char8* name, int32& type) {
    if (!name) return false;
    for (const FunctionRow& row : kFunctions) {
        if (std::strcmp(row.name, name) == 0) {
            type = row.type;
            return true;
        }
    }
    return false;
}

const char8* AIXmlHandler::functionOfChannelType(int64 type) {
    for (const FunctionRow& row : kFunctions)
        if (row.type == type) return row.name;
    return nullptr;
}

bool AIXmlHandler::isFormatKey(const char8* key) {
    if (!key) return false;
    for (const char8* formatKey : kFormatKeys)
        if (std::strcmp(formatKey, key) == 0) return true;
    return false;
}

void AIXmlHandler::applyDocument(const AIXmlAttributes& root, KrMedia::IAttributes& target) {
    for (const Row& row : kTable) {
        AttrVariant xmlValue;
        if (root.findPath(row.path, xmlValue)) applyRow(row, xmlValue, target);
    }
    int64 samples = 0;
    double rate = 0;
    if (target.hasAttribute(AudioFileKeys::kOriginTimeSamples) && target.hasAttribute(AudioFileKeys::kSampleRate) &&
        getInt(target, AudioFileKeys::kOriginTimeSamples, samples) &&
        getNumberAttribute(target, AudioFileKeys::kSampleRate, rate) && rate > 0) {
        target.removeAttribute(AudioFileKeys::kOriginTimeSamples);
        setFloat(target, AudioFileKeys::kOriginTime, static_cast<double>(samples) / rate, kMarked);
    }
    int32 flags = 0;
    if (target.hasAttribute(AudioFileKeys::kRecordDate) && getFlags(target, AudioFileKeys::kRecordDate, flags) &&
        (flags & kHeldBack))
        target.setAttributeFlags(AudioFileKeys::kRecordDate, flags & ~kHeldBack);
}

void AIXmlHandler::writeAttributes(AIXmlAttributes& root, KrMedia::IAttributes& source, KrMedia::IAttributes* extra) {
    auto* korvane = new (std::nothrow) AIXmlAttributes;
    auto* attrList = new (std::nothrow) AIXmlAttributes;
    auto* attrs = new (std::nothrow) CmLinkedList;
    if (!korvane || !attrList || !attrs) {
        if (korvane) korvane->release();
        if (attrList) attrList->release();
        if (attrs) attrs->release();
        return;
    }
    attrs->setOwnership(true);
    attrList->setList("ATTR", attrs);
    korvane->setElement("ATTR_LIST", attrList);
    root.setElement("KORVANE", korvane);

    writeSet(root, *attrs, source);
    if (extra) writeSet(root, *attrs, *extra);
}

bool AIXmlHandler::readStream(IBStream* stream) {
    if (!target || !stream) return false;
    AIXmlAttributes* root = AIXmlReader2::readDocument(stream);
    if (!root) return false;
    applyDocument(*root, *target);
    root->release();
    return true;
}

FMemoryStream* AIXmlHandler::writeStream(IBStream* previous) {
    if (!target) return nullptr;
    AIXmlAttributes* root = previous ? AIXmlReader2::readDocument(previous) : nullptr;
    if (!root) root = new (std::nothrow) AIXmlAttributes;
    if (!root) return nullptr;

    KrMedia::PAttributes* extra = nullptr;
    double origin = 0, rate = 0;
    if (target->hasAttribute(AudioFileKeys::kOriginTime) && target->hasAttribute(AudioFileKeys::kSampleRate) &&
        getNumberAttribute(*target, AudioFileKeys::kOriginTime, origin) &&
        getNumberAttribute(*target, AudioFileKeys::kSampleRate, rate)) {
        const double samples = std::floor(origin * rate + 0.5);
        if (std::isfinite(samples) && std::fabs(samples) < 9.2e18 && (extra = newSet()) != nullptr)
            extra->setInt(AudioFileKeys::kOriginTimeSamples, static_cast<int64>(samples), 0);
    }
    writeAttributes(*root, *target, extra);
    if (extra) extra->release();

    auto* stream = new (std::nothrow) FMemoryStream;
    if (stream) {
        auto* writer = new (std::nothrow) AIXmlWriter(stream);
        bool ok = writer && writer->writeDocument(*root);
        if (writer) writer->release();
        if (ok && (stream->getSize() & 1)) ok = stream->writeRaw(" ", 1) == 1;
        if (ok) {
            stream->seek(0, FStreamer::kSeekSet);
        } else {
            stream->release();
            stream = nullptr;
        }
    }
    root->release();
    return stream;
}

tresult AIXmlHandler::readFromBuffer(const void* bytes, int64 length, KrMedia::IAttributes* newTarget) {
    if (!bytes || length <= 0) return kInvalidArgument;
    KrMedia::IAttributes* saved = target;
    if (saved) saved->addRef();
    setTarget(newTarget);
    // Read in place, without copying.
    FMemoryStream stream(const_cast<void*>(bytes), length);
    const bool ok = readStream(&stream);
    setTarget(saved);
    if (saved) saved->release();
    return ok ? kResultOk : kResultFalse;
}

tresult AIXmlHandler::writeToBuffer(void** bytes, int64* length, KrMedia::IAttributes* source) {
    if (!bytes || !length) return kInvalidArgument;
    FMemoryStream* previous = nullptr;
    if (*bytes && *length > 0) previous = new (std::nothrow) FMemoryStream(*bytes, *length);
    KrMedia::IAttributes* saved = target;
    if (saved) saved->addRef();
    setTarget(source);
    FMemoryStream* document = writeStream(previous);
    setTarget(saved);
    if (saved) saved->release();
    if (previous) previous->release();
    if (!document) return kResultFalse;

    const int64 size = document->getSize();
    void* buffer = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
    if (!buffer) {
        document->release();
        return kOutOfMemory;
    }
    if (size > 0) std::memcpy(buffer, document->getData(), static_cast<size_t>(size));
    document->release();
    *bytes = buffer;
    *length = size;
    return kResultOk;
}

void AIXmlHandler::freeBuffer(void* bytes) {
    std::free(bytes);
}

} // namespace Korvane
