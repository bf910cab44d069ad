#include "base/audiofiles/mediaattributes/uhostlist.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT_EX(UHostList, CmObject, "UHostList", IHostList::iid.toTUID(), 0)

UHostList::UHostList(const UHostList& other) : CmObject(other), IHostList() {
    for (FUnknown* element : other.elements)
        append(element);
}

UHostList::~UHostList() {
    removeAll();
}

tresult UHostList::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IHostList)
    return CmObject::queryInterface(queryIid, obj);
}

bool UHostList::append(FUnknown* object) {
    if (!object) return false;
    object->addRef();
    elements.push_back(object);
    return true;
}

int32 UHostList::count() {
    return static_cast<int32>(elements.size());
}

FUnknown* UHostList::at(int32 index) {
    if (index < 0 || index >= static_cast<int32>(elements.size())) return nullptr;
    return elements[static_cast<size_t>(index)];
}

void UHostList::removeAll() {
    std::vector<FUnknown*> old;
    old.swap(elements);
    for (FUnknown* element : old)
        element->release();
}

} // namespace Korvane
