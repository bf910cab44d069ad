// Smart pointer holding one reference to an interface or FObject.
#pragma once

#include "base/core/object/funknown.h"

#include <utility>

namespace Korvane {

// Holds one reference to the object while the pointer is not null. Assignment adds the new reference
// before it drops the old one, so assigning a pointer to itself is safe.
template <class T> class IPtr {
public:
    IPtr() noexcept = default;
    // With takeRef false the smart pointer takes over the caller's reference.
    IPtr(T* pointer, bool takeRef = true) noexcept : ptr(pointer) {
        if (ptr && takeRef) ptr->addRef();
    }
    IPtr(const IPtr& other) noexcept : ptr(other.ptr) {
        if (ptr) ptr->addRef();
    }
    IPtr(IPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    ~IPtr() {
        if (ptr) ptr->release();
    }

    IPtr& operator=(const IPtr& other) noexcept {
        IPtr temp(other);
        swap(temp);
        return *this;
    }
    IPtr& operator=(IPtr&& other) noexcept {
        IPtr temp(std::move(other));
        swap(temp);
        return *this;
    }
    IPtr& operator=(T* pointer) noexcept {
        IPtr temp(pointer);
        swap(temp);
        return *this;
    }

    // Asks the source for T's interface identifier (T::iid) and holds the answer, whose reference the
    // query added; null when the source is null or lacks the interface.
    template <class S> IPtr& queryFrom(S* source) noexcept {
        void* answer = nullptr;
        if (source && source->queryInterface(T::iid.toTUID(), &answer) != kResultOk) answer = nullptr;
        IPtr temp(static_cast<T*>(answer), false);
        swap(temp);
        return *this;
    }

    // Drops the reference and holds null.
    void reset() noexcept {
        if (ptr) {
            T* old = std::exchange(ptr, nullptr);
            old->release();
        }
    }
    void swap(IPtr& other) noexcept { std::swap(ptr, other.ptr); }

    T* get() const noexcept { return ptr; }
    operator T*() const noexcept { return ptr; }
    T* operator->() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }

    friend bool operator==(const IPtr& a, const IPtr& b) noexcept { return a.ptr == b.ptr; }

private:
    T* ptr = nullptr;
};

} // namespace Korvane
