// AttributesArchive: what the binary and the XML archives of attribute trees have in common: the stream
// they work on, the direction, and the named root objects of root-objects documents.
#pragma once

#include "base/core/attributes/fattributelist.h"

namespace Korvane {

class CmObject;
class FStream;

// Mode 1 writes, mode 0 reads; the mode is only recorded. The stream is not referenced: it must outlive
// the archive.
//
// Root objects: a root-objects document writes the reference roots by identifier and the attributes of
// the content roots in place. Before writing, the caller names them (plain pointers, never referenced);
// after reading, the archive's reader replaces them by what was read, and the caller takes them back by
// name. The binary archive uses none of them.
class AttributesArchive {
public:
    enum Mode : int32 { kModeRead = 0, kModeWrite = 1 };

    using RootList = FAttributeList<>;

    AttributesArchive(FStream* stream, int32 mode) : stream(stream), mode(mode) {}
    AttributesArchive(const AttributesArchive&) = delete;
    AttributesArchive& operator=(const AttributesArchive&) = delete;
    // Releases both root lists.
    virtual ~AttributesArchive();

    // Stores the object under the name as a plain pointer.
    bool addReferenceRoot(const char8* name, CmObject* object);
    bool addContentRoot(const char8* name, CmObject* object);
    // The object a reference root read back stands for: an object wrapper is replaced by its object (made
    // on first use); with a class name the object must be of that class (base classes included). A new
    // reference for the caller, or null.
    CmObject* getReferenceRoot(const char8* name, const char8* className = nullptr);
    // Lets the object read its state from the FAttributes a content root read back holds under the name;
    // the object's answer, false when there is none.
    bool restoreFromContentRoot(const char8* name, CmObject* object);

    RootList& getReferenceRoots() { return referenceRoots; }
    RootList& getContentRoots() { return contentRoots; }
    FStream* getStream() const { return stream; }
    int32 getMode() const { return mode; }

protected:
    RootList referenceRoots;
    RootList contentRoots;
    FStream* stream;
    int32 mode;
};

} // namespace Korvane
