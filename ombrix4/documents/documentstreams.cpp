#include "ombrix4/documents/documentstreams.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"
#include "ombrix4/documents/documentfiles.h"

#include <vector>

namespace Ombrix {

using namespace Korvane;

bool storeDocument(IObjectDoc* document, FAttributes& attributes) {
    if (!document || !document->storeAttributes(attributes)) return false;
    if (IObjectContext* context = document->getContext(true)) {
        if (!context->getSaveFileName().empty())
            attributes.setString16("SaveFileName", context->getSaveFileName().c_str());
        if (!context->storeAttributes(attributes)) return false;
    }
    return true;
}

namespace {

template <class Write> bool writeDocument(IObjectDoc* document, Write write) {
    if (!document) return false;
    IObjectContext* context = document->getContext(true);
    if (context && !context->beforeSave(document)) return false;
    IPtr<FAttributes> attributes(new FAttributes, false);
    if (!storeDocument(document, *attributes)) return false;
    bool ok = write(*attributes);
    if (context && !context->afterSave()) ok = false;
    return ok;
}

bool writeToPath(const std::u16string& path, const std::function<bool(FStream*)>& write) {
    IPtr<FMemoryStream> memory(new FMemoryStream, false);
    if (!write(memory)) return false;
    return writeFileReplacing(pathToUtf8(path), [&memory](IBStream* target) {
        int32 written = 0;
        const int64 size = memory->getSize();
        if (size > 0x7fffffff) return false;
        return target->write(memory->getData(), static_cast<int32>(size), &written) == kResultOk && written == size;
    });
}

bool readFromPath(const std::u16string& path, const std::function<bool(FStream*)>& read) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(pathToUtf8(path), bytes, kMaxDocumentFileSize)) return false;
    IPtr<FMemoryStream> memory(new FMemoryStream(bytes.data(), static_cast<int64>(bytes.size())), false);
    return read(memory);
}

int32 countZonesIn(FAttributes& attributes, int32 depth) {
    static const char8* const containers[] = {"instance", "bank", "programs", "program", "layer", "sublayers"};
    if (depth > 64) return 0;
    int32 count = attributes.getQueueCount("zones");
    for (const char8* name : containers) {
        if (FAttributes* single = attributes.getAttributes(name)) count += countZonesIn(*single, depth + 1);
        const int32 listed = attributes.getQueueCount(name);
        if (listed <= 0) continue;
        attributes.resetQueue(name);
        for (int32 i = 0; i < listed; ++i) {
            IPtr<FAttributes> child(attributes.unqueueAttributes(name), false);
            if (child) count += countZonesIn(*child, depth + 1);
        }
        attributes.resetQueue(name);
    }
    return count;
}

} // namespace

bool restoreDocument(IObjectDoc* document, FAttributes& attributes, int32 version) {
    if (!document) return false;
    IObjectContext* context = document->getContext(true);
    bool ok = true;
    if (context) {
        if (!context->beforeLoad(document, version)) return false;
        if (!context->restoreAttributes(attributes)) ok = false;
        LoadProgressInfo* progress = context->getLoadProgressInfo();
        if (ok && progress) {
            progress->reset();
            progress->setPhase(1);
            progress->setItemCount(countZonesInAttributes(attributes));
        }
        if (const char16* saveName = attributes.getString16("SaveFileName")) context->setSaveFileName(saveName);
    }
    if (ok && !document->restoreAttributes(attributes)) ok = false;
    if (context && !context->afterLoad(document, ok)) ok = false;
    return ok;
}

bool writeDocumentXml(FStream* stream, const char8* elementName, IObjectDoc* document) {
    if (!stream || !elementName) return false;
    return writeDocument(document, [stream, elementName](FAttributes& attributes) {
        XmlAttributesArchive archive(stream, XmlAttributesArchive::kModeWrite);
        return archive.writeAttributes(elementName, attributes);
    });
}

bool writeDocumentBinary(FStream* stream, IObjectDoc* document) {
    if (!stream) return false;
    return writeDocument(document, [stream](FAttributes& attributes) {
        StreamAttributesArchive archive(stream, StreamAttributesArchive::kModeWrite);
        return archive.write(attributes);
    });
}

bool saveDocumentXmlToPath(const std::u16string& path, const char8* elementName, IObjectDoc* document) {
    return writeToPath(path, [&](FStream* stream) { return writeDocumentXml(stream, elementName, document); });
}

bool saveDocumentBinaryToPath(const std::u16string& path, IObjectDoc* document) {
    return writeToPath(path, [&](FStream* stream) { return writeDocumentBinary(stream, document); });
}

bool readAttributesXml(FStream* stream, const char8* elementName, FAttributes& attributes) {
    if (!stream || !elementName) return false;
    XmlAttributesArchive archive(stream, XmlAttributesArchive::kModeRead);
    return archive.readAttributes(elementName, attributes);
}

bool readAttributesBinary(FStream* stream, FAttributes& attributes) {
    if (!stream) return false;
    StreamAttributesArchive archive(stream, StreamAttributesArchive::kModeRead);
    return archive.read(attributes);
}

bool readDocumentXml(FStream* stream, const char8* elementName, IObjectDoc* document, int32 version) {
    IPtr<FAttributes> attributes(new FAttributes, false);
    if (!document || !readAttributesXml(stream, elementName, *attributes)) return false;
    return restoreDocument(document, *attributes, version);
}

bool readDocumentBinary(FStream* stream, IObjectDoc* document, int32 version) {
    IPtr<FAttributes> attributes(new FAttributes, false);
    if (!document || !readAttributesBinary(stream, *attributes)) return false;
    return restoreDocument(document, *attributes, version);
}

bool loadDocumentXmlFromPath(const std::u16string& path, const char8* elementName, IObjectDoc* document,
                             int32 version) {
    return readFromPath(path, [&](FStream* stream) { return readDocumentXml(stream, elementName, document, version); });
}

bool loadDocumentBinaryFromPath(const std::u16string& path, IObjectDoc* document, int32 version) {
    return readFromPath(path, [&](FStream* stream) { return readDocumentBinary(stream, document, version); });
}

bool loadAttributesXmlFromPath(const std::u16string& path, const char8* elementName, FAttributes& attributes) {
    return readFromPath(path, [&](FStream* stream) { return readAttributesXml(stream, elementName, attributes); });
}

bool loadAttributesBinaryFromPath(const std::u16string& path, FAttributes& attributes) {
    return readFromPath(path, [&](FStream* stream) { return readAttributesBinary(stream, attributes); });
}

int32 countZonesInAttributes(FAttributes& attributes) {
    return countZonesIn(attributes, 0);
}

int32 countZonesInLayerTree(ILayerDoc* layer) {
    if (!layer) return 0;
    int32 count = layer->getZoneCount();
    for (int32 i = 0; i < layer->getSubLayerCount(); ++i)
        count += countZonesInLayerTree(queryILayerDoc(layer->getSubLayer(i)));
    return count;
}

ProgressInfoScope::ProgressInfoScope(LoadProgressInfo* info, IObjectContext* objectContext, bool finishIt)
    : lent(info), context(objectContext), finish(finishIt) {
    if (!context) return;
    if (lent) lent->addRef();
    previous = context->getLoadProgressInfo();
    if (previous) previous->addRef();
    context->setLoadProgressInfo(lent);
}

ProgressInfoScope::~ProgressInfoScope() {
    if (!context) return;
    if (finish)
        if (LoadProgressInfo* current = context->getLoadProgressInfo()) current->setPhase(5);
    context->setLoadProgressInfo(previous);
    if (previous) previous->release();
    if (lent) lent->release();
}

} // namespace Ombrix
