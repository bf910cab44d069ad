#include "ombrix4/documents/objectdoc.h"

#include <algorithm>

namespace Ombrix {

using namespace Korvane;

ObservedSubject::~ObservedSubject() = default;

void ObservedSubject::addObserver(Observer* observer) {
    if (!observer) return;
    LockGuard guard(lock);
    for (auto& entry : observers)
        if (entry.first == observer) {
            ++entry.second;
            return;
        }
    observers.emplace_back(observer, 1);
}

void ObservedSubject::removeObserver(Observer* observer) {
    LockGuard guard(lock);
    auto found = std::find_if(observers.begin(), observers.end(),
                              [observer](const auto& entry) { return entry.first == observer; });
    if (found != observers.end() && --found->second <= 0) observers.erase(found);
}

void ObservedSubject::notify(const SubjectEvent& event) {
    std::vector<Observer*> told;
    {
        LockGuard guard(lock);
        for (const auto& entry : observers)
            told.push_back(entry.first);
    }
    for (Observer* observer : told)
        observer->onSubjectEvent(this, event);
}

int32 ObservedSubject::observerCount() {
    LockGuard guard(lock);
    return static_cast<int32>(observers.size());
}

tresult ObjectDoc::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID())) {
        addRef();
        *obj = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 ObjectDoc::addRef() {
    return static_cast<uint32>(atomicAdd(refCount, 1));
}

uint32 ObjectDoc::release() {
    const int32 count = atomicAdd(refCount, -1);
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

ObjectDoc::~ObjectDoc() = default;

const SubjectEvent& ChildChangedEvent::unwrap(const SubjectEvent& event, ObjectDoc*& child) {
    if (event.getType() != 23) return event;
    const auto& changed = static_cast<const ChildChangedEvent&>(event);
    child = changed.child;
    return changed.event;
}

} // namespace Ombrix
