// The preferences store reading its file, in both stored forms (the XML attribute document and the binary
// attribute body behind its "KPRF" header): the bytes are the file "Defaults.xml" in a folder of the
// program's own, read as a user's preferences would be at start-up. Promises checked:
// - a file that loads is saved again in the same form and loads back to the same settings;
// - a save of the XML form may only be refused for a name or list text the XML reader could not take back
//   (a binary save is never refused).
// Seeds: run the program with KR_FUZZ_WRITE_SEEDS=<folder> to write them with the store's own writers.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/fnpath.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/preferences/preferencesfile.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 256 * 1024;
constexpr int kMaxCompareDepth = 64;

namespace fs = std::filesystem;

// The folder of this process's preferences files, removed at exit.
struct Folder {
    Folder() {
        path = fs::temp_directory_path() / ("preferences_fuzz-" + std::to_string(std::random_device{}()));
        fs::remove_all(path);
        fs::create_directories(path);
        String text;
        text.assignFromUtf8(path.string().c_str());
        FNPath folder(text, FPath::kFolder);
        FDefaultPool::setFolder(&folder);
    }
    ~Folder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    // Leaves only the file with the bytes in the folder.
    void place(const uint8_t* data, size_t size) const {
        for (const auto& entry : fs::directory_iterator(path))
            fs::remove_all(entry.path());
        std::ofstream(path / "Defaults.xml", std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::path path;
};

const Folder& folder() {
    static Folder instance;
    return instance;
}

std::u16string text16(const char16* text) {
    return text ? std::u16string(text) : std::u16string();
}

bool sameAttributes(FAttributes& a, FAttributes& b, int depth);

// False, telling what differs when KR_FUZZ_DEBUG is set.
bool differ(const char* what, const std::string& detail = std::string()) {
    static const bool debug = std::getenv("KR_FUZZ_DEBUG") != nullptr;
    if (debug) std::fprintf(stderr, "preferences differ: %s %s\n", what, detail.c_str());
    return false;
}

bool sameFloat(double x, double y) {
    return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
}

// Settings compare by content: a text is the same text whether held 8-bit or wide.
bool sameObjects(CmObject* x, CmObject* y, int depth) {
    if (depth > kMaxCompareDepth) return true;
    auto unwrap = [](CmObject* object) {
        if (object && object->isTypeOf(FXmlReference::staticClassName(), true)) {
            if (FXmlObject* target = static_cast<FXmlReference*>(object)->getTarget())
                return static_cast<CmObject*>(target);
        }
        return object;
    };
    x = unwrap(x);
    y = unwrap(y);
    if (!x || !y) return x == y || differ("object missing");
    FAttributes* ax = FAttributes::castFrom(x);
    FAttributes* ay = FAttributes::castFrom(y);
    if (ax || ay) return ax && ay && sameAttributes(*ax, *ay, depth + 1);
    const void* bytesX = nullptr;
    const void* bytesY = nullptr;
    int64 sizeX = 0, sizeY = 0;
    const bool binaryX = FAttributes::getBinaryBytes(x, bytesX, sizeX);
    const bool binaryY = FAttributes::getBinaryBytes(y, bytesY, sizeY);
    if (binaryX || binaryY)
        return binaryX && binaryY && sizeX == sizeY && (sizeX == 0 || std::memcmp(bytesX, bytesY, sizeX) == 0);
    if (!classNameEquals(x->className(), y->className()))
        return differ("class", std::string(x->className()) + " " + y->className());
    if (x->isTypeOf(FIntList::staticClassName(), true)) {
        auto* lx = static_cast<FIntList*>(x);
        auto* ly = static_cast<FIntList*>(y);
        if (lx->count() != ly->count()) return false;
        for (int32 i = 0; i < lx->count(); ++i)
            if (lx->at(i) != ly->at(i)) return false;
        return true;
    }
    if (x->isTypeOf(FFloatList::staticClassName(), true)) {
        auto* lx = static_cast<FFloatList*>(x);
        auto* ly = static_cast<FFloatList*>(y);
        if (lx->count() != ly->count()) return false;
        for (int32 i = 0; i < lx->count(); ++i)
            if (!sameFloat(lx->at(i), ly->at(i))) return false;
        return true;
    }
    if (x->isTypeOf(FStringList::staticClassName(), true)) {
        auto* lx = static_cast<FStringList*>(x);
        auto* ly = static_cast<FStringList*>(y);
        if (lx->count() != ly->count()) return false;
        for (int32 i = 0; i < lx->count(); ++i)
            if (text16(lx->at(i)) != text16(ly->at(i))) return false;
        return true;
    }
    if (x->isTypeOf(FObjectList::staticClassName(), true) || x->isTypeOf(FSubList::staticClassName(), true)) {
        // Items without object stand for nothing.
        auto items = [](CmObject* list) {
            std::vector<CmObject*> found;
            const bool objects = list->isTypeOf(FObjectList::staticClassName(), true);
            const int32 n = objects ? static_cast<FObjectList*>(list)->count() : static_cast<FSubList*>(list)->count();
            for (int32 i = 0; i < n; ++i) {
                CmObject* item = objects ? static_cast<FObjectList*>(list)->at(i) : static_cast<FSubList*>(list)->at(i);
                if (item) found.push_back(item);
            }
            return found;
        };
        const std::vector<CmObject*> ix = items(x), iy = items(y);
        if (ix.size() != iy.size()) return false;
        for (size_t i = 0; i < ix.size(); ++i)
            if (!sameObjects(ix[i], iy[i], depth + 1)) return false;
        return true;
    }
    if (x->isTypeOf(FXmlInstance::staticClassName(), true)) {
        auto* ix = static_cast<FXmlInstance*>(x);
        auto* iy = static_cast<FXmlInstance*>(y);
        if (std::strcmp(ix->getStoredClassName(), iy->getStoredClassName()) != 0) return false;
        FAttributes* sx = ix->getStoredAttributes();
        FAttributes* sy = iy->getStoredAttributes();
        if (!sx || !sy) return sx == sy;
        return sameAttributes(*sx, *sy, depth + 1);
    }
    // Any other object by the state it stores.
    IPtr<FAttributes> sx(new FAttributes, false), sy(new FAttributes, false);
    const bool storedX = x->storeAttributes(*sx);
    const bool storedY = y->storeAttributes(*sy);
    return storedX == storedY && (!storedX || sameAttributes(*sx, *sy, depth + 1));
}

// The entries that carry content: an empty list or an entry without object stands for nothing (the XML
// writer leaves such entries out).
std::vector<FStringIDAttribute*> contentEntries(FAttributes& attributes) {
    std::vector<FStringIDAttribute*> entries;
    FAttributes::EntryList& list = attributes.getAttributeList();
    for (int32 i = 0, n = list.count(); i < n; ++i) {
        FStringIDAttribute* entry = list.at(i);
        if (!entry) continue;
        switch (entry->getKind()) {
        case FAttributeValue::kInteger:
        case FAttributeValue::kFloat:
        case FAttributeValue::kString:
            entries.push_back(entry);
            break;
        case FAttributeValue::kObject:
        case FAttributeValue::kInterface: {
            CmObject* object = entry->resolveObject();
            if (!object) break;
            if (object->isTypeOf(FAttrList::staticClassName(), true) && static_cast<FAttrList*>(object)->count() == 0)
                break;
            entries.push_back(entry);
            break;
        }
        default:
            break;
        }
    }
    return entries;
}

bool sameAttributes(FAttributes& a, FAttributes& b, int depth) {
    if (depth > kMaxCompareDepth) return true;
    const std::vector<FStringIDAttribute*> la = contentEntries(a);
    const std::vector<FStringIDAttribute*> lb = contentEntries(b);
    if (la.size() != lb.size())
        return differ("entry count", std::to_string(la.size()) + " " + std::to_string(lb.size()));
    for (size_t i = 0; i < la.size(); ++i) {
        FStringIDAttribute* x = la[i];
        FStringIDAttribute* y = lb[i];
        const std::string name = String(x->getName()).text8();
        if (text16(String(x->getName()).text16()) != text16(String(y->getName()).text16()))
            return differ("entry name", name);
        if (x->getKind() != y->getKind()) return differ("entry kind", name);
        switch (x->getKind()) {
        case FAttributeValue::kInteger:
            if (x->getInt() != y->getInt()) return differ("integer", name);
            break;
        case FAttributeValue::kFloat:
            if (!sameFloat(x->getFloat(), y->getFloat())) return differ("float", name);
            break;
        case FAttributeValue::kString:
            if (text16(x->getString16()) != text16(y->getString16())) return differ("text", name);
            break;
        case FAttributeValue::kObject:
        case FAttributeValue::kInterface:
            if (!sameObjects(x->resolveObject(), y->resolveObject(), depth + 1)) return differ("object", name);
            break;
        default:
            break;
        }
    }
    return true;
}

IPtr<FAttributes> storedState(FDefaultPool& pool) {
    IPtr<FAttributes> state(new FAttributes, false);
    if (!pool.storeAttributes(*state)) std::abort();
    return state;
}

void roundTrip(const uint8_t* data, size_t size, bool xml) {
    if (xml)
        PreferencesFile::setFormat(nullptr, nullptr);
    else
        PreferencesFile::setFormat(&PreferencesFile::writeBinary, &PreferencesFile::readBinary);
    folder().place(data, size);
    IPtr<FDefaultPool> first(new FDefaultPool, false);
    if (!first->load(FDefaultPool::kFileName, FDefaultPool::kRootName)) return;
    IPtr<FAttributes> state = storedState(*first);
    if (!first->save(FDefaultPool::kFileName, FDefaultPool::kRootName)) {
        // Only the XML form may refuse, and only for what its reader could not take back.
        if (!xml) std::abort();
        FMemoryStream scratch;
        XmlAttributesArchive archive(&scratch, XmlAttributesArchive::kModeWrite);
        if (archive.writeAttributes(FDefaultPool::kRootName, *state)) std::abort();
        const int32 reason = archive.getWriteError();
        if (reason != XmlAttributesArchive::kNameTooLong && reason != XmlAttributesArchive::kValueTooLong) std::abort();
        return;
    }
    // The copy the save kept of the input goes, so that only the new file can be read.
    std::error_code error;
    fs::remove(folder().path / "Defaults_old.xml", error);
    IPtr<FDefaultPool> second(new FDefaultPool, false);
    if (!second->load(FDefaultPool::kFileName, FDefaultPool::kRootName)) std::abort();
    IPtr<FAttributes> again = storedState(*second);
    if (!sameAttributes(*state, *again, 0)) std::abort();
}

void writeSeed(const std::string& path, FDefaultPool& pool, bool xml) {
    FMemoryStream stream;
    IPtr<FAttributes> state = storedState(pool);
    const bool ok = xml ? PreferencesFile::writeXml(stream, FDefaultPool::kRootName, *state)
                        : PreferencesFile::writeBinary(stream, FDefaultPool::kRootName, *state);
    if (!ok) std::abort();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.getData()), static_cast<std::streamsize>(stream.getSize()));
}

// A store as an application keeps it, in both forms; and the texts at the XML reader's attribute limit.
void writeSeeds(const std::string& seeds) {
    FDefaultPool pool;
    FDefaults* main = pool.findDefaults("Main", 3);
    main->setInt("Volume", -12);
    main->setFloat("Gain", 0.707);
    main->setString8("Title", "Strings & <things> \xe9");
    main->setString16("Wide", u"caf\u00e9 \u4e2d");
    auto* nested = new FAttributes;
    nested->setInt("x", 1);
    nested->queueInt("ints", 5);
    nested->queueString16("names", u"one");
    const uint8 bytes[] = {0, 1, 0x7F, 0x80, 0xFF};
    nested->setBinaryData("blob", bytes, sizeof bytes, true);
    main->setObject("Window", nested);
    FDefaults* http = pool.findDefaults("HttpHandlerDefaults");
    http->setString8("Proxy", "proxy.example:8080");
    writeSeed(seeds + "/store.xml", pool, true);
    writeSeed(seeds + "/store.kprf", pool, false);

    FDefaultPool limits;
    FDefaults* texts = limits.findDefaults("Texts");
    texts->setString8("ascii2048", std::string(2048, 'a').c_str());
    texts->setString8("ampersands410", std::string(410, '&').c_str());
    texts->setString16("wide1024", std::u16string(1024, u'\u00e9').c_str());
    // The XML form of these texts is the reproducer of the writer's attribute limit (kept in reproducers/).
    writeSeed(seeds + "/texts_at_the_attribute_limit.xml", limits, true);
    writeSeed(seeds + "/long_texts.kprf", limits, false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("KR_FUZZ_WRITE_SEEDS")) writeSeeds(seeds);
    folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const uint8_t kEmpty = 0;
    if (!data) data = &kEmpty;
    roundTrip(data, size, true);
    roundTrip(data, size, false);
    PreferencesFile::setFormat(nullptr, nullptr);
    return 0;
}
