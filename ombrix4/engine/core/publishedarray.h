// A copy-on-write array of references handed from the editing side to the audio thread. The editing side
// never changes an array the audio thread may be using: every edit builds a complete new array and posts it;
// the audio thread takes the newest one over at a point of its own choosing (once per block) and the array
// it replaced is freed later off the audio thread. Used for the lists of child processors.
//
// An array is one heap block: a 64-bit element count, the elements (one counted reference each) and a null
// terminator. T needs addRef and release.
#pragma once

#include "base/core/lockfree/exchangeslot.h"
#include "base/core/object/ftypes.h"

#include <cstdint>
#include <new>

namespace Ombrix {

template <class T> class PublishedArray {
public:
    // The header of an array block; count elements and a null terminator follow it.
    struct Array {
        int64_t count;
    };

    PublishedArray() {
        slot.post(makeArray(0));
        slot.take(); // the empty array is current from the start
    }
    ~PublishedArray() = default;
    PublishedArray(const PublishedArray&) = delete;
    PublishedArray& operator=(const PublishedArray&) = delete;

    // Editing side. False (nothing changed) for an index outside 0..count.
    bool insertAt(Korvane::int32 index, T* element) {
        if (!element || index < 0 || index > latestCount) return false;
        Array* taken = slot.takeBackPosted();
        const Array* base = taken ? taken : slot.latest();
        Array* fresh = makeArray(base->count + 1);
        for (int64_t i = 0, j = 0; i <= base->count; ++i) {
            if (i == index) elementsOf(fresh)[j++] = hold(element);
            if (i < base->count) elementsOf(fresh)[j++] = hold(elementsOf(base)[i]);
        }
        ++latestCount;
        slot.post(fresh);
        dispose(taken);
        return true;
    }
    // Editing side. False for an index outside 0..count-1.
    bool removeAt(Korvane::int32 index) {
        if (index < 0 || index >= latestCount) return false;
        Array* taken = slot.takeBackPosted();
        const Array* base = taken ? taken : slot.latest();
        Array* fresh = makeArray(base->count - 1);
        for (int64_t i = 0, j = 0; i < base->count; ++i)
            if (i != index) elementsOf(fresh)[j++] = hold(elementsOf(base)[i]);
        --latestCount;
        slot.post(fresh);
        dispose(taken);
        return true;
    }
    // Editing side: the element at an index of the latest array (null outside it).
    T* getLatest(Korvane::int32 index) const {
        const Array* a = slot.latest();
        return a && index >= 0 && index < a->count ? elementsOf(a)[index] : nullptr;
    }
    Korvane::int32 getCount() const { return latestCount; }

    // Audio thread: takes over a newly posted array; true when one was taken (the owner then recounts).
    bool takePosted() noexcept {
        if (!slot.take()) return false;
        processingCount = static_cast<Korvane::int32>(countOf(slot.get()));
        return true;
    }
    // Audio thread: the array in use.
    Korvane::int32 getProcessingCount() const noexcept { return processingCount; }
    T* getProcessing(Korvane::int32 index) const noexcept {
        const Array* a = slot.get();
        return a && index >= 0 && index < a->count ? elementsOf(a)[index] : nullptr;
    }

    // Editing side or idle pass: frees the array the audio thread retired.
    void disposeRetired() { slot.disposeRetired(); }

private:
    struct Disposer {
        void operator()(Array* a) const { PublishedArray::dispose(a); }
    };

    static T** elementsOf(const Array* a) noexcept {
        return reinterpret_cast<T**>(reinterpret_cast<char*>(const_cast<Array*>(a)) + sizeof(Array));
    }
    static Array* makeArray(int64_t count) {
        void* block = ::operator new(sizeof(Array) + sizeof(T*) * static_cast<size_t>(count + 1));
        auto* a = static_cast<Array*>(block);
        a->count = count;
        elementsOf(a)[count] = nullptr;
        return a;
    }
    static T* hold(T* element) {
        if (element) element->addRef();
        return element;
    }
    static void dispose(Array* a) {
        if (!a) return;
        for (int64_t i = 0; i < a->count; ++i)
            if (elementsOf(a)[i]) elementsOf(a)[i]->release();
        ::operator delete(a);
    }
    static int64_t countOf(const Array* a) noexcept {
        int64_t n = 0;
        if (a)
            while (n < a->count && elementsOf(a)[n])
                ++n;
        return n;
    }

    Korvane::ExchangeSlot<Array, Disposer> slot;
    Korvane::int32 latestCount = 0;
    Korvane::int32 processingCount = 0;
};

} // namespace Ombrix
