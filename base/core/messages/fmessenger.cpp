#include "base/core/messages/fmessenger.h"

#include "base/core/collections/keyed/cmassociation.h"
#include "base/core/containers/tarray.h"
#include "base/core/messages/networkmessengerhook.h"
#include "base/core/values/cmstring.h"

#include <new>

namespace Korvane {

namespace {

constinit std::atomic<FMessenger*> processMessenger{nullptr};

// The class factory's way to the process-wide messenger's interface (null once it is gone).
FObject* processMessengerForFactory() {
    FMessenger* messenger = FMessenger::instance();
    if (messenger) messenger->addRef();
    return messenger;
}

MetaClass messengerRecord(nullptr, &processMessengerForFactory, IMessenger::iid.toTUID());

bool sameName(const FMessage* a, const FMessage* b) {
    return a->getName().compare(b->getName(), ConstString::caseSensitive) == 0;
}

// Entries taken out under the messenger's locks and released once the locks are given back, so that
// whatever a message's release sets off never runs inside them. Declare it before the lock guards.
class ReleaseLater {
public:
    ReleaseLater() { entries.setOwnership(true); }
    ~ReleaseLater() { entries.removeAll(); }
    void add(CmObject* entry) {
        if (!entries.put(entry)) entry->release(); // no room to keep it: released at once
    }

private:
    CmQueue entries;
};

// Moves the entries of the queue that match out of it, keeping the others in order. (A queue that cannot
// take an entry back, for want of memory, drops it.)
template <class Match> void takeMatching(CmQueue& queue, ReleaseLater& removed, Match match) {
    for (int32 n = queue.count(); n > 0; --n) {
        auto* entry = static_cast<FPostedMessage*>(queue.get());
        if (match(entry) || !queue.put(entry)) removed.add(entry);
    }
}

template <class Match> bool containsMatching(const CmQueue& queue, Match match) {
    CmLinkedListIterator iterator(&queue);
    while (!iterator.isDone())
        if (match(static_cast<FPostedMessage*>(iterator.next()))) return true;
    return false;
}

} // namespace

FMessenger FMessenger::processWide{FMessenger::ProcessWide{}};

FMessenger::FMessenger() noexcept = default;

FMessenger::FMessenger(ProcessWide) noexcept : FMessenger() {
    FMessenger* none = nullptr;
    processMessenger.compare_exchange_strong(none, this);
}

FMessenger::~FMessenger() {
    // Code that the releases below set off finds no process-wide messenger any more.
    FMessenger* self = this;
    processMessenger.compare_exchange_strong(self, nullptr);

    if (channels) {
        CmLinkedList* list = channels;
        channels = nullptr;
        list->release();
    }
    while (!receivers.isEmpty()) {
        auto* entry = static_cast<CmAssociation*>(receivers.at(0));
        CmObject* key = entry ? entry->getKey() : nullptr;
        if (!key || !receivers.remove(key)) {
            receivers.removeAll();
            break;
        }
        key->release();
    }
    // Undelivered entries are released with their messages; each list is empty before the first goes.
    posted.setOwnership(true);
    due.setOwnership(true);
    posted.removeAll();
    due.removeAll();
}

FMessenger* FMessenger::instance() noexcept {
    return processMessenger.load(std::memory_order_acquire);
}

tresult FMessenger::queryInterface(const TUID queryIid, void** obj) {
    if (obj && iidEqual(queryIid, IMessenger::iid.toTUID())) {
        addRef();
        *obj = static_cast<IMessenger*>(&messengerPart);
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

CmObject* FMessenger::clone() const {
    return nullptr;
}

//------------------------------------------------------------------------------------------------
// Posting and delivery
//------------------------------------------------------------------------------------------------

void FMessenger::postMessage(FUnknown* receiver, FMessage* message, bool unique, int32 delay) {
    if (!message) return;
    CmObject* refused = nullptr; // released after the queue lock is given back
    {
        LockGuard guard(queueLock);
        if (unique && containsMatching(posted, [&](FPostedMessage* entry) {
                return entry->isFor(receiver) && sameName(entry->getMessage(), message);
            })) {
            refused = message;
        } else if (auto* entry = new (std::nothrow) FPostedMessage(message, receiver, delay)) {
            if (!posted.put(entry)) refused = entry;
        } else {
            refused = message;
        }
    }
    if (refused) refused->release();
}

void FMessenger::dispatchMessages() {
    if (suspended.load(std::memory_order_acquire)) return;
    {
        LockGuard guard(queueLock);
        if (posted.isEmpty()) return;
    }
    LockGuard dispatchGuard(dispatchLock);
    {
        LockGuard queueGuard(queueLock);
        // Waiting entries count down and go back to the posted queue in their order; the others become
        // due. (An entry for which a queue has no room, for want of memory, is dropped.)
        CmQueue waiting;
        while (CmObject* object = posted.get()) {
            auto* entry = static_cast<FPostedMessage*>(object);
            bool kept;
            if (entry->isDelayed()) {
                entry->countDown();
                kept = waiting.put(entry);
            } else {
                kept = due.put(entry);
            }
            if (!kept) entry->release();
        }
        while (CmObject* object = waiting.get())
            if (!posted.put(object)) object->release();
    }
    // New posts wait for the next pass; removals from other threads wait for this one to end. A receiver
    // may remove entries of the due queue during its delivery: they are then not delivered.
    while (CmObject* object = due.get()) {
        auto* entry = static_cast<FPostedMessage*>(object);
        entry->deliver();
        entry->release();
    }
}

bool FMessenger::setSuspended(bool state) {
    return suspended.exchange(state ? 1 : 0, std::memory_order_acq_rel) != 0;
}

bool FMessenger::hasMessages(FUnknown* receiver, const char8* name) {
    LockGuard dispatchGuard(dispatchLock);
    LockGuard queueGuard(queueLock);
    if (!receiver && !name) return !posted.isEmpty();
    auto match = [&](FPostedMessage* entry) {
        return (!receiver || entry->isFor(receiver)) && (!name || entry->hasMessageName(name));
    };
    return containsMatching(posted, match) || containsMatching(due, match);
}

void FMessenger::removeMessages(FUnknown* receiver, FMessage* message) {
    ReleaseLater removed;
    LockGuard dispatchGuard(dispatchLock);
    LockGuard queueGuard(queueLock);
    auto match = [&](FPostedMessage* entry) {
        return entry->isFor(receiver) && (!message || sameName(entry->getMessage(), message));
    };
    takeMatching(posted, removed, match);
    takeMatching(due, removed, match);
}

//------------------------------------------------------------------------------------------------
// Named receivers
//------------------------------------------------------------------------------------------------

CmObject* FMessenger::findReceiver(const char8* name) const {
    if (!name) return nullptr;
    CmString key(name);
    return receivers.valueOf(&key);
}

bool FMessenger::registerReceiver(const char8* name, CmObject* receiver) {
    if (!name || !receiver) return false;
    auto* key = new (std::nothrow) CmString(name);
    if (!key) return false;
    bool added;
    {
        LockGuard guard(registryLock);
        added = receivers.add(key, receiver);
    }
    if (!added) key->release();
    return added;
}

bool FMessenger::unregisterReceiver(const char8* name) {
    if (!name) return false;
    CmObject* receiver;
    CmObject* storedKey;
    {
        LockGuard guard(registryLock);
        CmString key(name);
        storedKey = receivers.findEqual(&key);
        if (!storedKey) return false;
        receiver = receivers.valueOf(&key);
        receivers.remove(&key);
    }
    storedKey->release();
    removeMessages(receiver, nullptr);
    return true;
}

bool FMessenger::postToReceiver(const char8* name, FMessage* message, bool forward) {
    if (!message) return false;
    {
        LockGuard guard(registryLock);
        if (CmObject* receiver = findReceiver(name)) {
            if (forward) NetworkMessengerHook::broadcast(name, message);
            postMessage(receiver, message, false, 0);
            return true;
        }
    }
    message->release();
    return false;
}

bool FMessenger::sendToReceiver(const char8* name, FMessage* message, bool forward) {
    if (!message) return false;
    LockGuard guard(registryLock);
    CmObject* receiver = findReceiver(name);
    if (!receiver) return false;
    if (forward) NetworkMessengerHook::broadcast(name, message);
    return receiver->notify(*message);
}

//------------------------------------------------------------------------------------------------
// Channels
//------------------------------------------------------------------------------------------------

CmLinkedList* FMessenger::channelAt(int32 number) const {
    if (!channels || number < 1) return nullptr;
    return static_cast<CmLinkedList*>(channels->at(number - 1));
}

int32 FMessenger::createChannel() {
    LockGuard guard(registryLock);
    if (!channels) {
        channels = new (std::nothrow) CmLinkedList;
        if (!channels) return 0;
        channels->setOwnership(true);
    }
    auto* channel = new (std::nothrow) CmLinkedList;
    if (!channel) return 0;
    if (!channels->append(channel)) {
        channel->release();
        return 0;
    }
    return channels->count();
}

bool FMessenger::removeChannel(int32 number) {
    LockGuard guard(registryLock);
    return channelAt(number) && channels->removeAt(number - 1);
}

bool FMessenger::addToChannel(int32 number, CmObject* receiver) {
    LockGuard guard(registryLock);
    CmLinkedList* channel = channelAt(number);
    return channel && channel->add(receiver);
}

bool FMessenger::removeFromChannel(int32 number, CmObject* receiver) {
    LockGuard guard(registryLock);
    CmLinkedList* channel = channelAt(number);
    return channel && channel->remove(receiver);
}

bool FMessenger::postToChannel(int32 number, FMessage* message) {
    if (!message) return false;
    bool found = false;
    {
        LockGuard guard(registryLock);
        if (CmLinkedList* channel = channelAt(number)) {
            found = true;
            CmLinkedListIterator iterator(channel);
            while (!iterator.isDone()) {
                CmObject* receiver = iterator.next();
                if (auto* copy = static_cast<FMessage*>(message->clone())) postMessage(receiver, copy, false, 0);
            }
        }
    }
    message->release();
    return found;
}

bool FMessenger::sendToChannel(int32 number, FMessage* message) {
    if (!message) return false;
    LockGuard guard(registryLock);
    CmLinkedList* channel = channelAt(number);
    if (!channel) return false;
    // A receiver may change the channel, or remove it, from inside its notify: the walk goes over the
    // receivers the channel had when it began, skipping those that have left since, and the channel is
    // kept alive until it ends.
    channel->addRef();
    TArray<CmObject*> members(channel->count(), 10);
    CmLinkedListIterator iterator(channel);
    while (!iterator.isDone())
        members.add(iterator.next());
    for (int32 index = 0; index < members.count(); ++index) {
        CmObject* receiver = members.at(index);
        if (channel->containsIdentical(receiver)) receiver->notify(*message);
    }
    channel->release();
    return true;
}

//------------------------------------------------------------------------------------------------
// The IMessenger part
//------------------------------------------------------------------------------------------------

namespace {

// The message object of this module behind a message interface, or null.
FMessage* messageBehind(INamedMessage* message) {
    CmObject* object = CmObject::fromUnknown(message);
    return object && object->isTypeOf(FMessage::staticClassName(), true) ? static_cast<FMessage*>(object) : nullptr;
}

} // namespace

tresult FMessenger::MessengerPart::postMessage(FUnknown* receiver, INamedMessage* message) {
    FMessage* object = messageBehind(message);
    if (!object) return kResultFalse;
    owner.postMessage(receiver, object, false, 0);
    return kResultOk;
}

tresult FMessenger::MessengerPart::removeMessages(FUnknown* receiver, INamedMessage* message) {
    owner.removeMessages(receiver, messageBehind(message));
    return kResultOk;
}

bool FMessenger::MessengerPart::hasMessages(FUnknown* receiver) {
    return owner.hasMessages(receiver, nullptr);
}

} // namespace Korvane
