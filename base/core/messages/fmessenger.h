// FMessenger: posts messages to receivers for delivery in a later dispatch pass, and keeps a registry of
// receivers by name and numbered channels of receivers.
#pragma once

#include "base/core/collections/keyed/cmbtreedictionary.h"
#include "base/core/collections/lists/cmqueue.h"
#include "base/core/messages/fmessage.h"
#include "base/core/messages/fpostedmessage.h"
#include "base/core/messages/imessenger.h"
#include "base/core/thread/flock.h"
#include "base/core/values/interfacepart.h"

#include <atomic>

namespace Korvane {

// One messenger exists per module (instance); it lives as long as the module, so its reference counting
// does nothing. Every operation may be called from any thread. Delivery happens on the thread that runs
// the dispatch pass: the application's loop runs it whenever no platform event is waiting, right before
// the update handler's deferred pass.
//
// Locks: the queue lock guards the posted queue; the dispatch lock is held for a whole dispatch pass and
// by the operations that look into both queues (always taken before the queue lock); the registry lock
// guards the named receivers and the channels and is never held while the dispatch lock is asked for by
// the messenger itself. All are re-entrant: a receiver may post, remove, register and use channels from
// inside its delivery.
//
// The messenger answers IMessenger with an interface part of its own.
class FMessenger : public CmObject {
public:
    KR_DECLARE_CLASS(FMessenger, CmObject)

    // A messenger of its own, not the process-wide one (which the module makes once).
    FMessenger() noexcept;
    FMessenger(const FMessenger&) = delete;
    FMessenger& operator=(const FMessenger&) = delete;
    // Releases the channels and the registry's keys, and every queued entry with its message undelivered.
    // When this is the process-wide messenger, it is none from the start of the destruction on.
    ~FMessenger() override;

    // The process-wide messenger; null before the module's static data is made and after it is gone.
    static FMessenger* instance() noexcept;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    // The messenger lives as long as the module: no counting, always 1.
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    // A messenger is not copied. Null.
    CmObject* clone() const override;

    // --- posting and delivery ---

    // Queues the message for the receiver (compared by pointer, not owned), taking over the caller's
    // reference. With unique set, a message whose name is already posted for that receiver and still
    // waits is released instead (the waiting one keeps its attributes and delay). A delay of n lets the
    // message wait n dispatch passes; 0 delivers it in the next. A null message is ignored.
    void postMessage(FUnknown* receiver, FMessage* message, bool unique, int32 delay);
    // The dispatch pass: counts the waiting messages' delays down and delivers, oldest first, those
    // whose delay has run out. Does nothing while suspended. Messages posted during the pass wait for
    // the next one.
    void dispatchMessages();
    // Sets the suspended state and returns the previous one. While suspended, dispatch passes do
    // nothing (delays do not count down); posting goes on.
    bool setSuspended(bool state);
    // With a receiver or a name: whether a posted message or one the running pass is delivering matches
    // both (those given). With neither: whether anything is posted.
    bool hasMessages(FUnknown* receiver, const char8* name);
    // Removes and releases the receiver's posted messages and those the running pass has not delivered
    // yet, of the message's name or (without a message) all of them.
    void removeMessages(FUnknown* receiver, FMessage* message);

    // --- named receivers ---

    // False when the name is already registered (the first registration stays), or for a null receiver.
    bool registerReceiver(const char8* name, CmObject* receiver);
    // Removes the registration, then the receiver's queued messages; false when the name is unknown.
    bool unregisterReceiver(const char8* name);
    // Posts to the named receiver (after handing it to the network messenger's peers too, with forward
    // set and a network messenger present). Takes over the caller's reference: the message is released
    // when no receiver has that name (false).
    bool postToReceiver(const char8* name, FMessage* message, bool forward);
    // Calls the named receiver's notify at once (forwarding as postToReceiver does) and answers its
    // result; false when no receiver has that name. The message stays the caller's.
    bool sendToReceiver(const char8* name, FMessage* message, bool forward);

    // --- channels ---
    // A channel's number is its position plus one; removing a channel moves those behind it down by one.

    // A new empty channel's number (the first is 1); 0 when none can be made.
    int32 createChannel();
    // False when there is no such channel.
    bool removeChannel(int32 number);
    // Adds or removes one occurrence of the receiver (not owned); false when there is no such channel
    // or the channel refuses.
    bool addToChannel(int32 number, CmObject* receiver);
    bool removeFromChannel(int32 number, CmObject* receiver);
    // Posts a copy of the message to every receiver of the channel, in channel order, then releases the
    // message (also when there is no such channel: false).
    bool postToChannel(int32 number, FMessage* message);
    // Calls the notify of every receiver of the channel at once; false when there is no such channel.
    // The message stays the caller's.
    bool sendToChannel(int32 number, FMessage* message);

    // --- the same operations under the names some callers know them by ---

    bool postTo(const char8* name, FMessage* message, bool forward) { return postToReceiver(name, message, forward); }
    bool sendTo(const char8* name, FMessage* message, bool forward) { return sendToReceiver(name, message, forward); }
    int32 createGroup() { return createChannel(); }
    bool removeGroup(int32 number) { return removeChannel(number); }
    bool addToGroup(int32 number, CmObject* receiver) { return addToChannel(number, receiver); }
    bool removeFromGroup(int32 number, CmObject* receiver) { return removeFromChannel(number, receiver); }
    bool postToGroup(int32 number, FMessage* message) { return postToChannel(number, message); }

private:
    struct ProcessWide {};
    // The module's messenger: becomes the process-wide one.
    explicit FMessenger(ProcessWide) noexcept;
    static FMessenger processWide;

    // The IMessenger part.
    class MessengerPart : public InterfacePart<IMessenger, FMessenger> {
    public:
        using InterfacePart::InterfacePart;

        tresult postMessage(FUnknown* receiver, INamedMessage* message) override;
        tresult removeMessages(FUnknown* receiver, INamedMessage* message) override;
        bool hasMessages(FUnknown* receiver) override;
    };

    // Under the registry lock.
    CmObject* findReceiver(const char8* name) const;
    CmLinkedList* channelAt(int32 number) const;

    FLock queueLock{"FLock"};
    CmQueue posted; // oldest first; the messenger holds the entries' references itself
    FLock dispatchLock{"FLock"};
    CmQueue due; // the entries the running pass delivers
    FLock registryLock{"FLock"};
    std::atomic<uint8> suspended{0};
    CmBTreeDictionary receivers;      // CmString keys (owned by the messenger) to receivers (not owned)
    CmLinkedList* channels = nullptr; // made on first use; owns its channels, which hold receivers plainly
    MessengerPart messengerPart{*this};
};

} // namespace Korvane
