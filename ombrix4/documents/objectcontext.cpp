#include "ombrix4/documents/objectcontext.h"

#include "ombrix4/documents/documentsearch.h"

namespace Ombrix {

using namespace Korvane;

namespace {
std::string uidKey(const FUID& uid) {
    return std::string(reinterpret_cast<const char*>(uid.toTUID()), sizeof(TUID));
}
} // namespace

ObjectContext::ObjectContext() : progressInfo(new LoadProgressInfo) {
    progressInfo->setOwner(this);
}

ObjectContext::~ObjectContext() {
    if (documentContext) documentContext->release();
    if (engine) engine->release();
    if (progressInfo) {
        if (progressInfo->getOwner() == this) progressInfo->setOwner(nullptr);
        progressInfo->release();
    }
    if (root) root->release();
}

tresult ObjectContext::queryInterface(const TUID queryIid, void** obj) {
    if (obj && iidEqual(queryIid, classIID.toTUID())) {
        addRef();
        *obj = this;
        return kResultOk;
    }
    KR_QUERY_INTERFACE(queryIid, obj, IObjectContext)
    return CmObject::queryInterface(queryIid, obj);
}

bool ObjectContext::contains(IObjectDoc* document) {
    for (IObjectDoc* doc = document; doc && root; doc = doc->getParent())
        if (doc == root) return true;
    return false;
}

bool ObjectContext::beforeSave(IObjectDoc* document) {
    if (document) document->addRef();
    if (root) root->release();
    root = document;
    return true;
}

bool ObjectContext::afterSave() {
    if (root) root->release();
    root = nullptr;
    return true;
}

bool ObjectContext::addResolveRequest(IObjectDoc* target, const FUID& uid, ResolveUIDData::Callback callback,
                                      bool allowUnresolved) {
    ResolveUIDData request;
    request.allowUnresolved = allowUnresolved;
    request.target = target;
    request.callback = std::move(callback);
    request.uid = uid;
    pendingResolves.push_back(std::move(request));
    return true;
}

bool ObjectContext::beforeLoad(IObjectDoc* document, int32 loadVersion) {
    beforeSave(document);
    version = loadVersion;
    pendingResolves.clear();
    layerParam41Changed = true;
    return true;
}

bool ObjectContext::afterLoad(IObjectDoc* loadedRoot, bool resolve) {
    int32 unresolved = 0;
    if (resolve) {
        for (ResolveUIDData& request : pendingResolves) {
            const FUID wanted = request.uid;
            auto sameUid = [&wanted](IObjectDoc* doc) { return doc->getUID() == wanted; };
            IObjectDoc* found = nullptr;
            // Outward from the layer that holds the requester.
            IObjectDoc* layerDoc = request.target ? request.target->getParent() : nullptr;
            while (layerDoc && queryILayerDoc(layerDoc) && !found) {
                found = findObjectDoc(sameUid, layerDoc, kFindBuses | kFindInserts | kFindMidiModules);
                layerDoc = layerDoc->getParent();
            }
            if (!found && loadedRoot && queryIInstanceDoc(loadedRoot))
                found = findObjectDoc(sameUid, loadedRoot, kFindEverything);
            if (!found && !request.allowUnresolved) {
                ++unresolved;
                continue;
            }
            if (request.callback) request.callback(request.target, found, 0);
        }
    }
    pendingResolves.clear();
    version = kCurrentVersion;
    afterSave();
    return unresolved == 0;
}

bool ObjectContext::registerUID(IObjectDoc* source, IObjectDoc* copy) {
    if (uidMapActive && source) uidMap[uidKey(source->getUID())] = copy;
    return true;
}

bool ObjectContext::beforeClone(IObjectDoc*) {
    uidMap.clear();
    uidMapActive = true;
    pendingResolves.clear();
    return true;
}

bool ObjectContext::afterClone(IObjectDoc*, IObjectDoc*) {
    int32 unresolved = 0;
    for (ResolveUIDData& request : pendingResolves) {
        auto found = uidMapActive ? uidMap.find(uidKey(request.uid)) : uidMap.end();
        if (found == uidMap.end()) {
            ++unresolved;
            continue;
        }
        if (request.callback) request.callback(request.target, found->second, 0);
    }
    uidMap.clear();
    uidMapActive = false;
    pendingResolves.clear();
    return unresolved == 0;
}

void ObjectContext::setLoadProgressInfo(LoadProgressInfo* info) {
    if (info) info->addRef();
    if (progressInfo) {
        if (progressInfo->getOwner() == this) progressInfo->setOwner(nullptr);
        progressInfo->release();
    }
    progressInfo = info;
    if (progressInfo) progressInfo->setOwner(this);
}

FUnknown* ObjectContext::getDefaultController(IObjectDoc*, bool) {
    return nullptr;
}

bool ObjectContext::applyDefaultController(FUnknown*) {
    return true;
}

bool ObjectContext::storeAttributes(FAttributes&) {
    return true;
}

bool ObjectContext::restoreAttributes(FAttributes&) {
    return true;
}

void ObjectContext::setEngine(FUnknown* newEngine) {
    if (newEngine) newEngine->addRef();
    if (engine) engine->release();
    engine = newEngine;
}

void ObjectContext::setDocumentContext(IDocumentContext* context) {
    if (context) context->addRef();
    if (documentContext) documentContext->release();
    documentContext = context;
}

ActionProcessor* getUndoContext(IObjectContext* context) {
    if (!context) return nullptr;
    IDocumentContext* documentContext = context->getDocumentContext();
    return documentContext ? documentContext->getActionProcessor() : nullptr;
}

} // namespace Ombrix
