// The round trip both object-archive fuzz targets check: objects read one after another by class name (any
// registered class) from a memory stream, as long as records come.
// - Reading stays inside the bytes and never crashes; the objects, and what they read, go with the
//   archive and the last reference to them (LeakSanitizer checks).
// - The objects read are written to a new archive in the same order (unless one of them refuses); that
//   archive reads back objects of the same classes, which write bytes that read back and write the same
//   bytes again (unless attribute lists among them repeat an identity for different records: see
//   base/core/attributes/fuzz/wrappersurvey.h).
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fuzz/wrappersurvey.h"
#include "base/core/collections/cmcontainer.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Korvane::ArchiveFuzz {

constexpr size_t kMaxInput = 256 * 1024;
// Records read from one input at most (a record takes at least four bytes).
constexpr int32 kMaxObjects = 64;

using Bytes = std::vector<uint8>;
using Objects = std::vector<IPtr<CmObject>>;

// A broken promise: said where, then the run stops.
inline void check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: promise broken\n", __FILE__, line);
    std::abort();
}

// Reads records until the archive fails or the bytes end; null records are kept as null. A read stays
// inside the bytes; with boundedAfterFailure, even a failed one does (an archive whose records carry their
// size returns to the record's end).
template <class Archive> Objects readObjects(const uint8* data, size_t size, bool boundedAfterFailure) {
    Bytes block(data, data + size);
    FMemoryStream stream(block.empty() ? nullptr : block.data(), static_cast<int64>(block.size()));
    Archive archive(&stream, false);
    Objects objects;
    for (int32 i = 0; i < kMaxObjects && stream.tell() < static_cast<int64>(size); ++i) {
        IPtr<CmObject> object(archive.readObject(nullptr), false);
        const bool failed = archive.getArchiveStatus() != FObjectArchive::kStatusOk;
        if (!failed || boundedAfterFailure) check(stream.tell() >= 0 && stream.tell() <= static_cast<int64>(size));
        if (failed) break;
        objects.push_back(object);
    }
    return objects;
}

template <class Archive> bool writeObjects(const Objects& objects, Bytes& bytes) {
    FMemoryStream stream;
    Archive archive(&stream, true);
    for (const IPtr<CmObject>& object : objects)
        if (!archive.writeObject(object.get(), true)) return false;
    if (archive.getArchiveStatus() != FObjectArchive::kStatusOk) return false;
    const uint8* data = stream.getData();
    bytes.assign(data, data + stream.getSize());
    return true;
}

// Attribute lists among the objects (also inside containers) whose object wrappers repeat an identity.
inline bool repeatsIdentities(CmObject* object, int32 depth, int32 maxDepth) {
    if (!object || depth > maxDepth) return false;
    if (FAttributes* tree = FAttributes::castFrom(object)) {
        FuzzSupport::WrapperSurvey identities;
        identities.visit(tree);
        return identities.isRepeated();
    }
    if (!object->isTypeOf(CmContainer::staticClassName(), true)) return false;
    std::unique_ptr<CmIterator> elements(static_cast<CmContainer*>(object)->newIterator());
    while (elements && !elements->isDone())
        if (repeatsIdentities(elements->next(), depth + 1, maxDepth)) return true;
    return false;
}

// The class names of the objects (an empty name for no object).
inline std::vector<std::string> classesOf(const Objects& objects) {
    std::vector<std::string> names;
    for (const IPtr<CmObject>& object : objects)
        names.emplace_back(object ? object->className() : "");
    return names;
}

// One fuzz input through the archive: read, written, read back and written again.
template <class Archive> int roundTrip(const uint8_t* data, size_t size, bool boundedAfterFailure, int32 maxDepth) {
    if (size > kMaxInput) return 0;
    Objects objects = readObjects<Archive>(data, size, boundedAfterFailure);
    if (objects.empty()) return 0;

    Bytes first;
    const bool written = writeObjects<Archive>(objects, first);
    const std::vector<std::string> classes = classesOf(objects);
    bool repeated = false;
    for (const IPtr<CmObject>& object : objects)
        repeated = repeated || repeatsIdentities(object.get(), 0, maxDepth);
    objects.clear(); // what was read goes now
    if (!written || repeated) return 0;

    // The same objects come back. An attribute list may hold objects the owner archive read; written,
    // they become records of their stored state, which is not always what the object read (the
    // attribute form leaves out empty texts, for one): from then on the bytes stay the same.
    Objects again = readObjects<Archive>(first.data(), first.size(), boundedAfterFailure);
    check(classesOf(again) == classes);
    Bytes second;
    check(writeObjects<Archive>(again, second));
    again.clear();
    Objects third = readObjects<Archive>(second.data(), second.size(), boundedAfterFailure);
    check(classesOf(third) == classes);
    Bytes last;
    check(writeObjects<Archive>(third, last));
    check(last == second);
    return 0;
}

} // namespace Korvane::ArchiveFuzz
