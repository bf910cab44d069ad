// XML attribute documents as a settings file or an XML preset brings them: the bytes are read from a
// memory stream by the XML attributes archive, once as a plain document ("config") and once as a
// root-objects document ("store").
// - Reading never crashes; the tree (or the archive's root lists) and every wrapper read go with their
//   last reference, object graphs that refer back to themselves included (LeakSanitizer checks).
// - What reads is written again (unless the writer refuses it: a reference that found no object, a name
//   too long for the form; string-list items of any length are written); the written document reads back
//   and writes the same text again, unless the input repeated an identity for different records; where a
//   reference found no object, the text is the same from the second writing on (see
//   base/core/attributes/fuzz/wrappersurvey.h).
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fuzz/wrappersurvey.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 256 * 1024;
constexpr const char8* kPlainRoot = "config";
constexpr const char8* kRootsDocument = "store";

// A broken promise: said where, then the run stops.
void check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: promise broken\n", __FILE__, line);
    std::abort();
}

std::string textOf(FMemoryStream& stream) {
    const uint8* data = stream.getData();
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(stream.getSize()))
                : std::string();
}

bool readPlain(const std::string& text, FAttributes& tree) {
    FMemoryStream stream;
    stream.writeRaw(text.data(), static_cast<int64>(text.size()));
    stream.seek(0, FStreamer::kSeekSet);
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
    return archive.readAttributes(kPlainRoot, tree);
}

bool writePlain(FAttributes& tree, std::string& text) {
    FMemoryStream stream;
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
    if (!archive.writeAttributes(kPlainRoot, tree)) {
        // Every value has a form the reader takes; only names can be too long.
        check(archive.getWriteError() != XmlAttributesArchive::kValueTooLong);
        return false;
    }
    text = textOf(stream);
    return true;
}

// A root-objects document written from the root lists a read gave: each reference root by the object
// wrapper its reference found, each content root by its attributes. False when one cannot be written.
bool writeRoots(XmlAttributesArchive& read, std::string& text) {
    FMemoryStream stream;
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
    AttributesArchive::RootList& references = read.getReferenceRoots();
    for (int32 i = 0; i < references.count(); ++i) {
        FStringIDAttribute* entry = references.at(i);
        FXmlObject* wrapper = entry ? FXmlObject::castFrom(entry->getObject()) : nullptr;
        if (wrapper && wrapper->isTypeOf(FXmlReference::staticClassName(), true))
            wrapper = static_cast<FXmlReference*>(wrapper)->getTarget();
        if (!wrapper || !archive.addReferenceRoot(entry->getName().text8(), wrapper)) return false;
    }
    AttributesArchive::RootList& contents = read.getContentRoots();
    for (int32 i = 0; i < contents.count(); ++i) {
        FStringIDAttribute* entry = contents.at(i);
        FAttributes* attributes = entry ? FAttributes::castFrom(entry->getObject()) : nullptr;
        if (!attributes || !archive.addContentRoot(entry->getName().text8(), attributes)) return false;
    }
    if (!archive.writeRootObjects(kRootsDocument)) {
        check(archive.getWriteError() != XmlAttributesArchive::kValueTooLong);
        return false;
    }
    text = textOf(stream);
    return true;
}

// What a read gave, as far as the round trip goes.
struct Reading {
    bool repeated = false; // an identity stands for different records: no single meaning to come back to
    bool unbound = false;  // a reference found no object: what is written stands for less than was read
};

Reading surveyed(FuzzSupport::WrapperSurvey& survey) {
    return Reading{survey.isRepeated(), survey.hasUnbound()};
}

bool readRoots(const std::string& text, std::string& written, bool* writable, Reading& reading) {
    FMemoryStream stream;
    stream.writeRaw(text.data(), static_cast<int64>(text.size()));
    stream.seek(0, FStreamer::kSeekSet);
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
    if (!archive.readRootObjects(kRootsDocument)) return false;
    FuzzSupport::WrapperSurvey survey;
    for (AttributesArchive::RootList* roots : {&archive.getReferenceRoots(), &archive.getContentRoots()})
        for (int32 i = 0; i < roots->count(); ++i)
            if (FStringIDAttribute* entry = roots->at(i)) survey.visitObject(entry->getObject());
    reading = surveyed(survey);
    *writable = writeRoots(archive, written);
    return true;
}

bool readAndWritePlain(const std::string& text, std::string& written, bool* writable, Reading& reading) {
    IPtr<FAttributes> tree(new FAttributes, false);
    if (!readPlain(text, *tree)) return false;
    FuzzSupport::WrapperSurvey survey;
    survey.visit(tree);
    reading = surveyed(survey);
    *writable = writePlain(*tree, written);
    return true;
}

// Read, written, read again and written again: the same text. Where the first reading held a reference
// without object, the first text already stands for less than was read; one more round must then keep
// the text as it is.
using ReadAndWrite = bool (*)(const std::string&, std::string&, bool*, Reading&);

void roundTrip(const std::string& text, ReadAndWrite readAndWrite) {
    std::string first;
    bool writable = false;
    Reading reading;
    if (!readAndWrite(text, first, &writable, reading) || !writable || reading.repeated) return;
    std::string second;
    Reading again;
    check(readAndWrite(first, second, &writable, again));
    check(writable);
    if (reading.unbound) {
        std::string third;
        check(readAndWrite(second, third, &writable, again));
        check(writable);
        check(third == second);
        return;
    }
    check(second == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    roundTrip(text, readAndWritePlain);
    roundTrip(text, readRoots);
    return 0;
}
