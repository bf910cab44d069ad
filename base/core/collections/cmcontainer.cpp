#include "base/core/collections/cmcontainer.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/collections/concurrencyiteratorthread.h"
#include "base/core/collections/keyed/cmassociation.h"
#include "base/core/collections/keyed/cmbtreedictionary.h"
#include "base/core/collections/keyed/cmdictionary.h"
#include "base/core/collections/keyed/cmhashdictionary.h"
#include "base/core/containers/tarray.h"
#include "base/core/object/objectfilter.h"
#include "base/core/streamer/fstreamer.h"
#include "base/os/system/sysinfo.h"

#include <atomic>
#include <memory>
#include <new>
#include <unordered_map>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(CmContainer, CmObject)

namespace {

constexpr const char8* kOwnershipAttribute = "ownership";
constexpr const char8* kObjectsAttribute = "obj";

// Deletes an iterator when the walk ends.
using IteratorHolder = std::unique_ptr<CmIterator>;

// The three dictionaries (DictionaryEntries): they release their associations in every mode.
bool isDictionary(const CmContainer* container) {
    return container->isTypeOf(CmBTreeDictionary::staticClassName(), true) ||
           container->isTypeOf(CmHashDictionary::staticClassName(), true) ||
           container->isTypeOf(CmDictionary::staticClassName(), true);
}

} // namespace

struct CmContainer::ReadReferences {
    std::unordered_map<CmObject*, int32> counts;

    // True (and one fewer held) when a reference to the object is held.
    bool take(CmObject* object) {
        auto it = counts.find(object);
        if (it == counts.end()) return false;
        if (--it->second == 0) counts.erase(it);
        return true;
    }
};

CmContainer::~CmContainer() {
    ReadReferences* held = readReferences;
    readReferences = nullptr;
    if (!held) return;
    for (auto& [object, references] : held->counts)
        for (int32 i = 0; i < references; ++i)
            object->release();
    delete held;
}

void CmContainer::applyMode(int16 mode) {
    ownership = mode;
    if (mode != kOwnNone) forgetReadReferences();
}

void CmContainer::forgetReadReferences() {
    delete readReferences;
    readReferences = nullptr;
}

void CmContainer::keepReadReference(CmObject* element, int16 storedMode, bool dictionary) {
    if (dictionary) {
        // The association is the dictionary's in every mode; its key and value are in modes 1 and 2.
        if (storedMode != kOwnNone && element->isTypeOf(CmAssociation::staticClassName(), true))
            static_cast<CmAssociation*>(element)->passReadReferences();
        return;
    }
    // In modes 1 and 2 the mode keeps the reference.
    if (storedMode != kOwnNone) return;
    if (!readReferences) readReferences = new (std::nothrow) ReadReferences;
    if (readReferences) ++readReferences->counts[element];
}

bool CmContainer::read(FObjectArchive& archive) {
    ownership = kOwnNone;
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    int16 storedMode = 0;
    int32 storedCount = 0;
    if (!streamer->readInt16(storedMode) || !streamer->readInt32(storedCount)) return false;
    // A mode this program does not know is read as 0 (none): no reference is taken or given back.
    if (storedMode < kOwnNone || storedMode > kOwnShared) storedMode = kOwnNone;
    const bool dictionary = isDictionary(this);
    // Each element is read on its own: a count beyond the bytes there ends at the first failed read.
    for (int32 i = 0; i < storedCount; ++i) {
        CmObject* element = archive.readObject(CmObject::staticClassName(), true);
        if (!element) {
            applyMode(storedMode);
            return false;
        }
        if (!add(element)) {
            // Refused (a full fixed array): the fresh reference would otherwise be lost.
            element->release();
            applyMode(storedMode);
            return false;
        }
        keepReadReference(element, storedMode, dictionary);
    }
    applyMode(storedMode);
    return true;
}

bool CmContainer::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    if (!streamer->writeInt16(ownership) || !streamer->writeInt32(count())) return false;
    IteratorHolder iterator(newIterator());
    if (!iterator) return count() == 0;
    bool result = true;
    while (result && !iterator->isDone())
        result = archive.writeObject(iterator->next(), true);
    return result;
}

bool CmContainer::storeAttributes(FAttributes& attributes) {
    if (ownership != kOwnNone) attributes.setInt(kOwnershipAttribute, ownership);
    IteratorHolder iterator(newIterator());
    if (!iterator) return count() == 0;
    bool result = true;
    while (result && !iterator->isDone())
        result = attributes.queueObject(kObjectsAttribute, iterator->next(), false);
    return result;
}

bool CmContainer::restoreAttributes(FAttributes& attributes) {
    ownership = kOwnNone;
    int32 storedMode = 0;
    if (!attributes.getInt32(kOwnershipAttribute, storedMode) || storedMode < kOwnNone || storedMode > kOwnShared)
        storedMode = kOwnNone;
    // Each object comes with a reference of its own, which the container keeps as it keeps the objects
    // an archive reads.
    const bool dictionary = isDictionary(this);
    while (CmObject* element = attributes.unqueueObject(kObjectsAttribute)) {
        if (add(element))
            keepReadReference(element, static_cast<int16>(storedMode), dictionary);
        else
            element->release();
    }
    applyMode(static_cast<int16>(storedMode));
    return true;
}

int32 CmContainer::size() const {
    return sizeWord;
}

int32 CmContainer::count() const {
    return sizeWord;
}

bool CmContainer::isEmpty() const {
    return sizeWord == 0;
}

CmObject* CmContainer::at(int32 index) const {
    if (index < 0 || index >= size()) return nullptr;
    IteratorHolder iterator(newIterator());
    if (!iterator) return nullptr;
    CmObject* element = nullptr;
    for (int32 i = 0; i <= index; ++i) {
        if (iterator->isDone()) return nullptr;
        element = iterator->next();
    }
    return element;
}

CmObject* CmContainer::findEqual(const CmObject* key) const {
    if (!key) return nullptr;
    IteratorHolder iterator(newIterator());
    if (!iterator) return nullptr;
    while (!iterator->isDone()) {
        CmObject* element = iterator->next();
        if (key->equals(element)) return element;
    }
    return nullptr;
}

bool CmContainer::contains(const CmObject* key) const {
    return findEqual(key) != nullptr;
}

bool CmContainer::containsIdentical(const CmObject* object) const {
    if (!object) return false;
    IteratorHolder iterator(newIterator());
    if (!iterator) return false;
    while (!iterator->isDone())
        if (iterator->next() == object) return true;
    return false;
}

int32 CmContainer::countEqual(const CmObject* key) const {
    if (!key) return 0;
    IteratorHolder iterator(newIterator());
    if (!iterator) return 0;
    int32 result = 0;
    while (!iterator->isDone())
        if (key->equals(iterator->next())) ++result;
    return result;
}

int32 CmContainer::indexOf(const CmObject* object) const {
    if (!object) return -1;
    IteratorHolder iterator(newIterator());
    if (!iterator) return -1;
    for (int32 index = 0; !iterator->isDone(); ++index)
        if (object->equals(iterator->next())) return index;
    return -1;
}

bool CmContainer::addAll(const CmContainer* source) {
    if (!source) return false;
    applyMode(source->ownership);
    IteratorHolder iterator(source->newIterator());
    if (!iterator) return true;
    // Visits at most the elements the source held at the start, so that adding a container to itself
    // duplicates its elements once instead of running on forever.
    int32 remaining = source->count();
    while (remaining-- > 0 && !iterator->isDone()) {
        CmObject* element = iterator->next();
        if (!element) continue;
        if (ownership == kOwnOwning) {
            CmObject* copy = element->clone();
            if (copy && !add(copy)) copy->release();
        } else {
            add(element);
        }
    }
    return true;
}

void CmContainer::retainElement(CmObject* element) const {
    if (element && ownership == kOwnShared) element->addRef();
}

void CmContainer::releaseElement(CmObject* element) const {
    if (!element) return;
    // A reference held apart is the one the container holds on the element, whatever the mode.
    if ((readReferences && readReferences->take(element)) || ownership == kOwnOwning || ownership == kOwnShared)
        element->release();
}

void CmContainer::forEach(CmObjectFilter& filter) const {
    IteratorHolder iterator(newIterator());
    if (!iterator) return;
    while (!iterator->isDone())
        if (!filter.accept(iterator->next())) break;
}

CmObject* CmContainer::findFirst(CmObjectFilter& filter) const {
    IteratorHolder iterator(newIterator());
    if (!iterator) return nullptr;
    while (!iterator->isDone()) {
        CmObject* element = iterator->next();
        if (filter.accept(element)) return element;
    }
    return nullptr;
}

CmObject* CmContainer::findLast(CmObjectFilter& filter) const {
    IteratorHolder iterator(newIterator());
    if (!iterator) return nullptr;
    iterator->last();
    while (!iterator->isDone()) {
        CmObject* element = iterator->previous();
        if (filter.accept(element)) return element;
    }
    return nullptr;
}

bool CmContainer::collect(CmObjectFilter& filter, CmContainer& target) const {
    IteratorHolder iterator(newIterator());
    if (!iterator) return false;
    bool any = false;
    while (!iterator->isDone()) {
        CmObject* element = iterator->next();
        if (filter.accept(element)) {
            any = true;
            target.add(element);
        }
    }
    return any;
}

bool CmContainer::forEachConcurrent(CmObjectFilter& filter, int32 threads, int32 minimumPerThread) const {
    if (threads <= 0) threads = Os::processorCount();
    if (threads < 1) threads = 1;
    const int32 total = count();
    int32 perThread = total / threads;
    while (perThread < minimumPerThread && threads > 1) {
        --threads;
        perThread = total / threads;
    }

    if (threads == 1 || perThread < minimumPerThread) {
        IteratorHolder iterator(newIterator());
        if (!iterator) return true;
        while (!iterator->isDone())
            if (!filter.accept(iterator->next())) return false;
        return true;
    }

    std::atomic<bool> stop{false};
    TArray<FThread*> workers(0, 10);
    for (int32 run = 0; run < threads - 1; ++run) {
        auto* worker = new (std::nothrow) ConcurrencyIteratorThread(this, &filter, &stop, run * perThread, perThread);
        if (!worker) {
            // Without a worker its run is left to the calling thread below.
            break;
        }
        if (!workers.add(worker)) {
            delete worker;
            break;
        }
        // A thread the system could not make walks its run here and now.
        if (worker->start() != 1) worker->run();
        if (stop.load(std::memory_order_relaxed)) break;
    }

    if (!stop.load(std::memory_order_relaxed)) {
        // The calling thread takes the last run, and any run a worker could not be made for.
        const int32 from = workers.count() * perThread;
        ConcurrencyIteratorThread::walkRun(this, &filter, &stop, from, total - from);
    }

    for (int32 i = 0; i < workers.count(); ++i) {
        workers.at(i)->waitForEnd(kWaitInfinite);
        delete workers.at(i);
    }
    return stop.load(std::memory_order_relaxed);
}

// --- CmIterator ---

CmIterator::~CmIterator() = default;

bool CmIterator::seek(const CmObject* object) {
    first();
    while (!isDone() && current() != object)
        next();
    return true;
}

CmObject* CmIterator::advance(int32 n) {
    for (int32 i = 0; i < n; ++i)
        next();
    return current();
}

CmObject* CmIterator::goBack(int32 n) {
    for (int32 i = 0; i < n; ++i)
        previous();
    return current();
}

CmObject* CmIterator::findForward(const CmObject* key) {
    while (!isDone()) {
        CmObject* element = next();
        if (element && element->equals(key)) return element;
    }
    return nullptr;
}

CmObject* CmIterator::findBackward(const CmObject* key) {
    while (!isDone()) {
        CmObject* element = previous();
        if (element && element->equals(key)) return element;
    }
    return nullptr;
}

} // namespace Korvane
