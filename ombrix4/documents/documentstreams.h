// Document trees as attribute lists on streams and files, in the XML form (under a named root element)
// or the binary form, with the object context's save and load hooks around them, and the scope that lends
// a load progress record to a context.
#pragma once

#include "ombrix4/documents/objectcontext.h"

#include <string>

namespace Korvane {
class FStream;
}

namespace Ombrix {

// The largest document file the path readers take.
inline constexpr int64 kMaxDocumentFileSize = int64(1) << 28;

bool writeDocumentXml(Korvane::FStream* stream, const char8* elementName, IObjectDoc* document);
bool writeDocumentBinary(Korvane::FStream* stream, IObjectDoc* document);
bool saveDocumentXmlToPath(const std::u16string& path, const char8* elementName, IObjectDoc* document);
bool saveDocumentBinaryToPath(const std::u16string& path, IObjectDoc* document);

bool readDocumentXml(Korvane::FStream* stream, const char8* elementName, IObjectDoc* document, int32 version);
bool readDocumentBinary(Korvane::FStream* stream, IObjectDoc* document, int32 version);
bool loadDocumentXmlFromPath(const std::u16string& path, const char8* elementName, IObjectDoc* document, int32 version);
bool loadDocumentBinaryFromPath(const std::u16string& path, IObjectDoc* document, int32 version);

bool readAttributesXml(Korvane::FStream* stream, const char8* elementName, Korvane::FAttributes& attributes);
bool readAttributesBinary(Korvane::FStream* stream, Korvane::FAttributes& attributes);
bool loadAttributesXmlFromPath(const std::u16string& path, const char8* elementName, Korvane::FAttributes& attributes);
bool loadAttributesBinaryFromPath(const std::u16string& path, Korvane::FAttributes& attributes);

// The list a document is written as: its attributes, "SaveFileName" and what its context adds.
bool storeDocument(IObjectDoc* document, Korvane::FAttributes& attributes);
// Restores a document from a list read before, with the context's load hooks around it.
bool restoreDocument(IObjectDoc* document, Korvane::FAttributes& attributes, int32 version);

// The zones described by a stored tree: the entries of every "zones" list, at every depth of the
// "instance", "bank", "programs", "program", "layer" and "sublayers" entries.
int32 countZonesInAttributes(Korvane::FAttributes& attributes);
// The zones of a layer and of all its sub-layers.
int32 countZonesInLayerTree(ILayerDoc* layer);

// Lends a progress record to a context for its lifetime; with finish the lent record ends in phase 5.
class ProgressInfoScope {
public:
    ProgressInfoScope(LoadProgressInfo* info, IObjectContext* context, bool finish);
    ~ProgressInfoScope();
    ProgressInfoScope(const ProgressInfoScope&) = delete;
    ProgressInfoScope& operator=(const ProgressInfoScope&) = delete;

private:
    LoadProgressInfo* lent;
    LoadProgressInfo* previous = nullptr;
    IObjectContext* context;
    bool finish;
};

} // namespace Ombrix
