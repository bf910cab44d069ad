#include "base/platform/components/fpluginwrapper.h"

#include "base/core/values/cmdelegatingunknown.h"

#include <cstring>
#include <memory>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FPluginWrapper, CmObject)

namespace {

CmLinkedList& wrapperList() {
    static CmLinkedList wrappers;
    return wrappers;
}

// The list exists from static initialisation on.
[[maybe_unused]] CmLinkedList& wrappersAtLoad = wrapperList();

void appendWrapper(FPluginWrapper* wrapper) {
    if (!wrapper) return;
    CmLinkedList& wrappers = wrapperList();
    wrappers.setOwnership(true);
    if (!wrappers.append(wrapper)) wrapper->release();
}

} // namespace

FPluginWrapper::FPluginWrapper(const char8* name, const FUID& interfaceID, CreateFunction createFunction)
    : name(name ? name : ""), interfaceID(interfaceID), createFunction(createFunction) {}

FPluginWrapper::~FPluginWrapper() = default;

void FPluginWrapper::registerWrapper(const char8* name, CreateFunction function) {
    appendWrapper(new (std::nothrow) FPluginWrapper(name, FUID(), function));
}

void FPluginWrapper::registerInterfaceWrapper(const FUID& interfaceID, CreateFunction function) {
    appendWrapper(new (std::nothrow) FPluginWrapper("", interfaceID, function));
}

const CmLinkedList& FPluginWrapper::getWrappers() {
    return wrapperList();
}

bool FPluginWrapper::servesCategory(const char8* category) const {
    const char8* own = name.text8();
    return own && own[0] && category && std::strcmp(own, category) == 0;
}

bool FPluginWrapper::servesObject(FUnknown* object) const {
    if (!object || !isInterfaceWrapper()) return false;
    void* answer = nullptr;
    if (object->queryInterface(interfaceID.toTUID(), &answer) != kResultOk || !answer) return false;
    static_cast<FUnknown*>(answer)->release();
    return true;
}

FUnknown* FPluginWrapper::wrapObject(FUnknown* object) {
    if (!object) return nullptr;
    std::unique_ptr<CmIterator> iterator(wrapperList().newIterator());
    if (!iterator) return nullptr;
    while (CmObject* entry = iterator->next()) {
        auto* wrapper = static_cast<FPluginWrapper*>(entry);
        if (!wrapper->servesObject(object)) continue;
        // The holder lives for the call only; the wrapper keeps its own references.
        auto* holder = new (std::nothrow) CmDelegatingUnknown(object, nullptr);
        if (!holder) return nullptr;
        FUnknown* result = wrapper->createFunction ? wrapper->createFunction(holder, nullptr, nullptr) : nullptr;
        holder->release();
        return result;
    }
    return nullptr;
}

} // namespace Korvane
