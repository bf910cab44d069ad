// The environment of one document tree: the engine and document context the documents reach from it, the
// bracket of one save, load or copy of the tree, and the references between documents that are resolved
// once a loaded or copied tree is complete.
#pragma once

#include "base/core/object/cmobject.h"
#include "ombrix4/documents/objectdoc.h"

#include <functional>
#include <list>
#include <map>
#include <string>

namespace Ombrix {

class IObjectContext;

// The document context of a plug-in instance: the instance's action processor.
class IDocumentContext : public Korvane::FUnknown {
public:
    static constexpr FUID iid{0x6B2F04D9, 0x3A7E4C15, 0x9D58E1A2, 0x74C0B63F};
    virtual ActionProcessor* getActionProcessor() = 0;

protected:
    ~IDocumentContext() = default;
};

// Progress and cancel record of a load; each object context holds one. Every item of a load is counted in
// two passes; three further (total, done) pairs add work units of their own.
class LoadProgressInfo : public Korvane::CmObject {
public:
    KR_DECLARE_CLASS(LoadProgressInfo, CmObject)
    // What load operations return when the user cancelled.
    static constexpr int32 kLoadCancelled = static_cast<int32>(0x81001000);

    explicit LoadProgressInfo(IObjectContext* context = nullptr) : owner(context) { reset(); }

    virtual void setOwner(IObjectContext* context) { owner = context; }
    virtual IObjectContext* getOwner() { return owner; }
    virtual int32 getTotal() { return 2 * itemCount + extraTotal[0] + extraTotal[1] + extraTotal[2]; }
    virtual int32 getDone() { return firstPassCount + secondPassCount + extraDone[0] + extraDone[1] + extraDone[2]; }
    // False when no cancel was requested or it was taken already; acknowledge marks it taken.
    virtual bool takeCancel(bool acknowledge) {
        if (cancelTaken || !cancelRequested) return false;
        if (acknowledge) cancelTaken = true;
        return true;
    }
    virtual void setCancelRequested(bool flag) { cancelRequested = flag; }
    virtual void setPhase(int32 value) { phase = value; }
    virtual int32 getPhase() { return phase; }
    virtual void setItemCount(int32 n) { itemCount = n; }
    virtual int32 getItemCount() { return itemCount; }
    virtual void setFirstPassCount(int32 n) { firstPassCount = n; }
    virtual int32 getFirstPassCount() { return firstPassCount; }
    virtual void setSecondPassCount(int32 n) { secondPassCount = n; }
    virtual int32 getSecondPassCount() { return secondPassCount; }
    virtual const std::u16string& getStatusText() { return statusText; }
    virtual void setStatusText(const std::u16string& text) { statusText = text; }
    virtual bool waitForCompletion() { return !cancelRequested; }

    // The counters, phase, pass weight and cancel flags back to their start values.
    void reset() {
        itemCount = firstPassCount = secondPassCount = 0;
        for (int32 i = 0; i < 3; ++i)
            extraTotal[i] = extraDone[i] = 0;
        phase = 0;
        passWeight = 1;
        cancelRequested = cancelTaken = false;
    }
    // The cancellation code for a failure after a taken cancel, else the result unchanged.
    int32 translateLoadError(int32 result) const { return result != 0 && cancelTaken ? kLoadCancelled : result; }
    void setExtra(int32 index, int32 total, int32 done) {
        if (index < 0 || index > 2) return;
        extraTotal[index] = total;
        extraDone[index] = done;
    }
    int32 getPassWeight() const { return passWeight; }

private:
    IObjectContext* owner = nullptr;
    int32 itemCount = 0;
    int32 firstPassCount = 0;
    int32 secondPassCount = 0;
    int32 extraTotal[3] = {};
    int32 extraDone[3] = {};
    int32 phase = 0;
    int32 passWeight = 1;
    bool cancelRequested = false;
    bool cancelTaken = false;
    std::u16string statusText;
};

// A request to resolve a reference by identifier once the tree is complete.
struct ResolveUIDData {
    using Callback = std::function<bool(IObjectDoc* target, IObjectDoc* resolved, int32 reserved)>;
    bool allowUnresolved = false;
    IObjectDoc* target = nullptr;
    Callback callback;
    FUID uid;
};

class IObjectContext : public Korvane::FUnknown {
public:
    static constexpr FUID iid{0x16C5371D, 0xA4EA4554, 0xB9C7B4DD, 0x2274718A};

    // True when the document's parent chain reaches the root being saved or loaded.
    virtual bool contains(IObjectDoc* document) = 0;
    virtual bool beforeSave(IObjectDoc* document) = 0;
    virtual bool afterSave() = 0;
    virtual bool addResolveRequest(IObjectDoc* target, const FUID& uid, ResolveUIDData::Callback callback,
                                   bool allowUnresolved) = 0;
    virtual bool beforeLoad(IObjectDoc* document, int32 version) = 0;
    // True when every request that must be resolved was resolved.
    virtual bool afterLoad(IObjectDoc* root, bool resolve) = 0;
    virtual bool registerUID(IObjectDoc* source, IObjectDoc* copy) = 0;
    virtual bool beforeClone(IObjectDoc* source) = 0;
    virtual bool afterClone(IObjectDoc* source, IObjectDoc* copy) = 0;
    virtual const std::u16string& getSaveFileName() = 0;
    virtual const std::u16string& getLoadFileName() = 0;
    virtual void setSaveFileName(const std::u16string& fileName) = 0;
    virtual void setLoadFileName(const std::u16string& fileName) = 0;
    virtual LoadProgressInfo* getLoadProgressInfo() = 0;
    virtual void setLoadProgressInfo(LoadProgressInfo* info) = 0;
    // Default controllers of module classes (none are kept by this build: null and true).
    virtual Korvane::FUnknown* getDefaultController(IObjectDoc* module, bool lookupOnly) = 0;
    virtual bool applyDefaultController(Korvane::FUnknown* controller) = 0;
    virtual bool storeAttributes(Korvane::FAttributes& attributes) = 0;
    virtual bool restoreAttributes(Korvane::FAttributes& attributes) = 0;
    virtual Korvane::FUnknown* getEngine() = 0;
    virtual IDocumentContext* getDocumentContext() = 0;
    virtual int32 getVersion() = 0;

protected:
    ~IObjectContext() = default;
};

class ObjectContext : public Korvane::CmObject, public IObjectContext {
public:
    KR_DECLARE_CLASS(ObjectContext, CmObject)
    // A query for this identifier answers the object itself.
    static constexpr FUID classIID{0x53558D0A, 0x925445E2, 0x8FF4A404, 0xD2EDA983};
    static constexpr int32 kCurrentVersion = 0x20000003;

    ObjectContext();
    ~ObjectContext() override;

    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    bool contains(IObjectDoc* document) override;
    bool beforeSave(IObjectDoc* document) override;
    bool afterSave() override;
    bool addResolveRequest(IObjectDoc* target, const FUID& uid, ResolveUIDData::Callback callback,
                           bool allowUnresolved) override;
    bool beforeLoad(IObjectDoc* document, int32 loadVersion) override;
    bool afterLoad(IObjectDoc* loadedRoot, bool resolve) override;
    bool registerUID(IObjectDoc* source, IObjectDoc* copy) override;
    bool beforeClone(IObjectDoc* source) override;
    bool afterClone(IObjectDoc* source, IObjectDoc* copy) override;
    const std::u16string& getSaveFileName() override { return saveFileName; }
    const std::u16string& getLoadFileName() override { return loadFileName; }
    void setSaveFileName(const std::u16string& fileName) override { saveFileName = fileName; }
    void setLoadFileName(const std::u16string& fileName) override { loadFileName = fileName; }
    LoadProgressInfo* getLoadProgressInfo() override { return progressInfo; }
    void setLoadProgressInfo(LoadProgressInfo* info) override;
    Korvane::FUnknown* getDefaultController(IObjectDoc* module, bool lookupOnly) override;
    bool applyDefaultController(Korvane::FUnknown* controller) override;
    bool storeAttributes(Korvane::FAttributes& attributes) override;
    bool restoreAttributes(Korvane::FAttributes& attributes) override;
    Korvane::FUnknown* getEngine() override { return engine; }
    IDocumentContext* getDocumentContext() override { return documentContext; }
    int32 getVersion() override { return version; }

    void setEngine(Korvane::FUnknown* newEngine);
    void setDocumentContext(IDocumentContext* context);
    bool getLayerParam41Changed() const { return layerParam41Changed; }
    int32 getPendingResolveCount() const { return static_cast<int32>(pendingResolves.size()); }
    bool hasUIDMap() const { return uidMapActive; }

private:
    std::list<ResolveUIDData> pendingResolves;
    std::map<std::string, IObjectDoc*> uidMap; // keyed by the 16 identifier bytes
    bool uidMapActive = false;
    Korvane::FUnknown* engine = nullptr;
    IDocumentContext* documentContext = nullptr;
    int32 version = kCurrentVersion;
    bool layerParam41Changed = true;
    IObjectDoc* root = nullptr;
    std::u16string saveFileName;
    std::u16string loadFileName;
    LoadProgressInfo* progressInfo = nullptr;
};

// The action processor of a context's document context; null for a null context or one without a
// document context.
ActionProcessor* getUndoContext(IObjectContext* context);

} // namespace Ombrix

namespace Ombrix {
// The context object behind an interface pointer, or null (no reference kept).
inline ObjectContext* queryObjectContext(Korvane::FUnknown* object) {
    if (!object) return nullptr;
    void* result = nullptr;
    if (object->queryInterface(ObjectContext::classIID.toTUID(), &result) != Korvane::kResultOk || !result)
        return nullptr;
    object->release();
    return static_cast<ObjectContext*>(result);
}
} // namespace Ombrix
