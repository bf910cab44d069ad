#include "base/core/messages/fmessenger.h"

#include "base/core/messages/networkmessengerhook.h"
#include "base/core/messages/tests/messagestesthelpers.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using namespace MessagesTest;
using Names = std::vector<std::string>;

// A message interface of another kind: no message object of this module behind it.
class ForeignMessage : public INamedMessage {
public:
    tresult queryInterface(const TUID queryIid, void** obj) override {
        if (!obj) return kInvalidArgument;
        if (iidEqual(queryIid, FUnknown::iid.toTUID()) || iidEqual(queryIid, INamedMessage::iid.toTUID())) {
            addRef();
            *obj = static_cast<INamedMessage*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }
    bool isMessage(const char8*) override { return false; }
    const char8* getMessageName() override { return "foreign"; }
    tresult setMessageName(const char8*) override { return kResultFalse; }
    tresult setInt(const char8*, int64) override { return kResultFalse; }
    tresult getInt(const char8*, int64&) override { return kResultFalse; }
    tresult setFloat(const char8*, double) override { return kResultFalse; }
    tresult getFloat(const char8*, double&) override { return kResultFalse; }
    tresult setString8(const char8*, const char8*) override { return kResultFalse; }
    const char8* getString8(const char8*) override { return nullptr; }
    tresult setObject(const char8*, FUnknown*) override { return kResultFalse; }
    FUnknown* getObject(const char8*) override { return nullptr; }
    tresult setString16(const char8*, const char16*) override { return kResultFalse; }
    const char16* getString16(const char8*) override { return nullptr; }
    tresult setString(const char8*, const char16*) override { return kResultFalse; }
    const char16* getString(const char8*) override { return nullptr; }

    uint32 references = 1;
};

FMessage* message(const char8* name, int64 id = 0) {
    auto* made = new FMessage(name);
    if (id) made->setInt("id", id);
    return made;
}

class MessagesMessengerTest : public ::testing::Test {
protected:
    FMessenger messenger;
    Recorder r1;
    Recorder r2;
    std::atomic<int> destroyed{0};
};

TEST_F(MessagesMessengerTest, PostedMessagesArriveInTheNextPassInPostingOrder) {
    messenger.postMessage(&r1, message("A"), false, 0);
    messenger.postMessage(&r2, message("B"), false, 0);
    messenger.postMessage(&r1, message("C"), false, 0);
    EXPECT_TRUE(r1.received().empty()); // nothing is delivered before the pass

    Names order;
    r1.onMessage = r2.onMessage = [&](FMessage& m) { order.emplace_back(m.getName().text8()); };
    messenger.dispatchMessages();
    EXPECT_EQ(order, (Names{"A", "B", "C"}));
    EXPECT_EQ(r1.received(), (Names{"A", "C"}));
    EXPECT_EQ(r2.received(), (Names{"B"}));
    EXPECT_FALSE(messenger.hasMessages(nullptr, nullptr));

    messenger.dispatchMessages(); // each message is delivered once
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(MessagesMessengerTest, DelayCountsDispatchPasses) {
    struct Case {
        int32 delay;
        int deliveredInPass; // 1-based
    };
    for (Case c : {Case{-3, 1}, Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{10, 11}}) {
        SCOPED_TRACE(c.delay);
        Recorder receiver;
        messenger.postMessage(&receiver, message("Later"), false, c.delay);
        int pass = 0;
        while (receiver.received().empty() && pass < 20) {
            messenger.dispatchMessages();
            ++pass;
        }
        EXPECT_EQ(pass, c.deliveredInPass);
        EXPECT_FALSE(messenger.hasMessages(&receiver, nullptr));
    }
}

TEST_F(MessagesMessengerTest, DelayedAndImmediateMessagesEachKeepTheirOrder) {
    messenger.postMessage(&r1, message("late1"), false, 1);
    messenger.postMessage(&r1, message("now1"), false, 0);
    messenger.postMessage(&r1, message("late2"), false, 1);
    messenger.postMessage(&r1, message("now2"), false, 0);
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"now1", "now2"}));
    messenger.postMessage(&r1, message("now3"), false, 0);
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"now1", "now2", "late1", "late2", "now3"}));
}

TEST_F(MessagesMessengerTest, DeliveredAndUndeliveredMessagesAreReleased) {
    {
        FMessenger local;
        local.postMessage(&r1, new CountedMessage("delivered", &destroyed), false, 0);
        local.postMessage(&r1, new CountedMessage("pending", &destroyed), false, 5);
        local.dispatchMessages();
        EXPECT_EQ(destroyed, 1);
    }
    EXPECT_EQ(destroyed, 2); // the messenger's end releases what it still holds, undelivered
    EXPECT_EQ(r1.received(), (Names{"delivered"}));
}

TEST_F(MessagesMessengerTest, UniquePostingKeepsTheWaitingEntry) {
    // Twice unique: one entry. Unique clear: every post is delivered, in order.
    messenger.postMessage(&r1, message("A", 1), true, 0);
    messenger.postMessage(&r1, new CountedMessage("A", &destroyed), true, 0);
    EXPECT_EQ(destroyed, 1);                              // the refused message is released at once
    messenger.postMessage(&r2, message("A", 2), true, 0); // another receiver is another entry
    messenger.postMessage(&r1, message("B", 3), true, 0); // another name is another entry
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"A", "B"}));
    EXPECT_EQ(r1.receivedIds(), (std::vector<int64>{1, 3}));
    EXPECT_EQ(r2.received(), (Names{"A"}));

    messenger.postMessage(&r2, message("A", 4), false, 0);
    messenger.postMessage(&r2, message("A", 5), false, 0);
    messenger.dispatchMessages();
    EXPECT_EQ(r2.receivedIds(), (std::vector<int64>{2, 4, 5}));

    // A delayed entry of the same name keeps its place, delay and attributes; the new one is dropped.
    messenger.postMessage(&r1, message("W", 10), false, 2);
    messenger.postMessage(&r1, message("W", 11), true, 0);
    messenger.dispatchMessages();
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received().size(), 2u);
    messenger.dispatchMessages();
    EXPECT_EQ(r1.receivedIds(), (std::vector<int64>{1, 3, 10}));
}

TEST_F(MessagesMessengerTest, SuspendedPassesDeliverNothingAndDelaysDoNotCountDown) {
    messenger.postMessage(&r1, message("now"), false, 0);
    messenger.postMessage(&r1, message("later"), false, 1);
    EXPECT_FALSE(messenger.setSuspended(true));
    for (int i = 0; i < 3; ++i)
        messenger.dispatchMessages();
    EXPECT_TRUE(r1.received().empty());
    messenger.postMessage(&r1, message("meanwhile"), false, 0); // posting goes on
    EXPECT_TRUE(messenger.setSuspended(false));
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"now", "meanwhile"}));
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"now", "meanwhile", "later"}));
}

TEST_F(MessagesMessengerTest, RemovalTakesOnlyThatReceiversMessagesOfThatName) {
    messenger.postMessage(&r1, new CountedMessage("A", &destroyed), false, 0);
    messenger.postMessage(&r1, message("B"), false, 3);
    messenger.postMessage(&r2, message("A"), false, 0);
    messenger.postMessage(&r1, new CountedMessage("A", &destroyed), false, 1);

    IPtr<FMessage> key(message("A"), false);
    messenger.removeMessages(&r1, key);
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(messenger.hasMessages(&r1, "A"));
    EXPECT_TRUE(messenger.hasMessages(&r1, "B"));
    EXPECT_TRUE(messenger.hasMessages(&r2, "A"));
    EXPECT_EQ(refCountOf(key), 1u); // the given message only names what to remove

    messenger.removeMessages(&r1, nullptr); // every message of the receiver
    EXPECT_FALSE(messenger.hasMessages(&r1, nullptr));
    for (int i = 0; i < 5; ++i)
        messenger.dispatchMessages();
    EXPECT_TRUE(r1.received().empty());
    EXPECT_EQ(r2.received(), (Names{"A"}));
}

TEST_F(MessagesMessengerTest, RemovalDuringDeliveryCancelsTheRestOfThePass) {
    r1.onMessage = [&](FMessage& m) {
        if (m.hasName("first")) messenger.removeMessages(&r1, nullptr);
    };
    messenger.postMessage(&r1, message("first"), false, 0);
    messenger.postMessage(&r2, message("other"), false, 0);
    messenger.postMessage(&r1, new CountedMessage("second", &destroyed), false, 0);
    messenger.postMessage(&r1, message("third"), false, 1);
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"first"}));
    EXPECT_EQ(r2.received(), (Names{"other"}));
    EXPECT_EQ(destroyed, 1);
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"first"}));
}

TEST_F(MessagesMessengerTest, PostsFromInsideADeliveryWaitForTheNextPass) {
    r1.onMessage = [&](FMessage& m) {
        if (m.hasName("ping")) messenger.postMessage(&r1, message("pong"), false, 0);
    };
    messenger.postMessage(&r1, message("ping"), false, 0);
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"ping"}));
    EXPECT_TRUE(messenger.hasMessages(&r1, "pong"));
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"ping", "pong"}));
}

TEST_F(MessagesMessengerTest, HasMessagesLooksIntoBothQueuesExceptWithoutReceiverAndName) {
    EXPECT_FALSE(messenger.hasMessages(nullptr, nullptr));
    struct Seen {
        bool any, forR2, named, namedR1;
    } seen{};
    r1.onMessage = [&](FMessage&) {
        // Only the entry for r2 still waits to be delivered in this pass; nothing is posted.
        seen = {messenger.hasMessages(nullptr, nullptr), messenger.hasMessages(&r2, nullptr),
                messenger.hasMessages(nullptr, "B"), messenger.hasMessages(&r1, "B")};
    };
    messenger.postMessage(&r1, message("A"), false, 0);
    messenger.postMessage(&r2, message("B"), false, 0);
    EXPECT_TRUE(messenger.hasMessages(nullptr, nullptr));
    EXPECT_TRUE(messenger.hasMessages(nullptr, "A"));
    EXPECT_FALSE(messenger.hasMessages(&r2, "A"));
    messenger.dispatchMessages();
    EXPECT_FALSE(seen.any);
    EXPECT_TRUE(seen.forR2);
    EXPECT_TRUE(seen.named);
    EXPECT_FALSE(seen.namedR1);
}

TEST_F(MessagesMessengerTest, DeliveryPrefersTheReceiverInterfaceAndDropsWhatNobodyTakes) {
    InterfaceReceiver foreign;
    {
        FPostedMessage entry(message("viaInterface"), &foreign, 0);
        EXPECT_EQ(entry.deliver(), 7);
        EXPECT_EQ(foreign.names, (Names{"viaInterface"}));
        EXPECT_EQ(foreign.references, 1u); // the query's reference is given back
    }
    {
        r1.answer = false;
        FPostedMessage entry(message("viaNotify"), &r1, 0);
        EXPECT_EQ(entry.deliver(), 0);
        r1.answer = true;
        FPostedMessage handled(message("viaNotify"), &r1, 0);
        EXPECT_EQ(handled.deliver(), 1);
    }
    IPtr<FObject> plain(new FObject, false); // neither a message receiver nor a CmObject
    FPostedMessage nobody(message("lost"), plain, 0);
    EXPECT_EQ(nobody.deliver(), -1);
    FPostedMessage noReceiver(message("lost"), nullptr, 0);
    EXPECT_EQ(noReceiver.deliver(), -1);

    messenger.postMessage(plain, new CountedMessage("dropped", &destroyed), false, 0);
    messenger.postMessage(&foreign, message("queued"), false, 0);
    messenger.dispatchMessages();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(foreign.names, (Names{"viaInterface", "queued"}));
}

TEST_F(MessagesMessengerTest, PostedEntryCountsDownOnlyPositiveDelays) {
    FPostedMessage entry(message("m"), &r1, 2);
    EXPECT_TRUE(entry.isFor(&r1));
    EXPECT_FALSE(entry.isFor(&r2));
    EXPECT_TRUE(entry.hasMessageName("m"));
    EXPECT_FALSE(entry.hasMessageName("M"));
    EXPECT_STREQ(entry.className(), "FPostedMessage");
    EXPECT_TRUE(entry.isTypeOf("CmObject", true));
    EXPECT_EQ(entry.clone(), nullptr);
    EXPECT_TRUE(entry.isDelayed());
    entry.countDown();
    entry.countDown();
    EXPECT_FALSE(entry.isDelayed());
    entry.countDown();
    EXPECT_EQ(entry.getDelay(), 0);
}

TEST_F(MessagesMessengerTest, NamedReceiversArePostedAndSentTo) {
    EXPECT_TRUE(messenger.registerReceiver("mixer", &r1));
    EXPECT_FALSE(messenger.registerReceiver("mixer", &r2)); // the first registration stays
    EXPECT_FALSE(messenger.registerReceiver("null", nullptr));
    EXPECT_TRUE(messenger.registerReceiver("Mixer", &r2)); // names are case-sensitive

    EXPECT_TRUE(messenger.postToReceiver("mixer", message("posted"), false));
    EXPECT_TRUE(r1.received().empty());
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"posted"}));

    IPtr<FMessage> sent(message("sent"), false);
    r1.answer = false;
    EXPECT_FALSE(messenger.sendToReceiver("mixer", sent, false));
    r1.answer = true;
    EXPECT_TRUE(messenger.sendToReceiver("mixer", sent, false));
    EXPECT_EQ(r1.received(), (Names{"posted", "sent", "sent"}));
    EXPECT_EQ(refCountOf(sent), 1u); // a sent message stays the caller's

    // Unknown names: posts release the message, sends answer false.
    EXPECT_FALSE(messenger.postToReceiver("nobody", new CountedMessage("x", &destroyed), false));
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(messenger.sendToReceiver("nobody", sent, false));
    EXPECT_FALSE(messenger.hasMessages(nullptr, nullptr));

    // The same through the names other callers use.
    EXPECT_TRUE(messenger.postTo("Mixer", message("alias"), false));
    EXPECT_TRUE(messenger.sendTo("Mixer", sent, false));
    messenger.dispatchMessages();
    EXPECT_EQ(r2.received(), (Names{"sent", "alias"}));
}

TEST_F(MessagesMessengerTest, UnregisteringRemovesTheReceiversMessages) {
    ASSERT_TRUE(messenger.registerReceiver("a", &r1));
    messenger.postToReceiver("a", new CountedMessage("m", &destroyed), false);
    messenger.postMessage(&r2, message("kept"), false, 0);
    EXPECT_TRUE(messenger.unregisterReceiver("a"));
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(messenger.unregisterReceiver("a"));
    EXPECT_FALSE(messenger.postToReceiver("a", message("m"), false));
    EXPECT_TRUE(messenger.registerReceiver("a", &r2)); // the name is free again
    messenger.dispatchMessages();
    EXPECT_TRUE(r1.received().empty());
    EXPECT_EQ(r2.received(), (Names{"kept"}));
}

struct Broadcast {
    std::string name;
    std::string message;
    size_t deliveredBefore;
};
std::vector<Broadcast>* broadcasts = nullptr;
Recorder* broadcastTarget = nullptr;

void recordBroadcast(const char8* name, FMessage* message) {
    broadcasts->push_back({name, message->getName().text8(), broadcastTarget->received().size()});
}

TEST_F(MessagesMessengerTest, ForwardingGoesToTheNetworkMessengerFirstWhenThereIsOne) {
    ASSERT_TRUE(messenger.registerReceiver("remote", &r1));
    // No network messenger: forwarding is skipped, the post goes on.
    ASSERT_EQ(NetworkMessengerHook::installed(), nullptr);
    EXPECT_TRUE(messenger.postToReceiver("remote", message("alone"), true));

    std::vector<Broadcast> seen;
    broadcasts = &seen;
    broadcastTarget = &r1;
    NetworkMessengerHook::install(&recordBroadcast);
    messenger.dispatchMessages();
    EXPECT_TRUE(messenger.postToReceiver("remote", message("posted"), true));
    EXPECT_TRUE(messenger.postToReceiver("remote", message("local"), false));
    IPtr<FMessage> sent(message("sent"), false);
    EXPECT_TRUE(messenger.sendToReceiver("remote", sent, true));
    EXPECT_FALSE(messenger.postToReceiver("unknown", message("nowhere"), true));
    NetworkMessengerHook::install(nullptr);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "remote");
    EXPECT_EQ(seen[0].message, "posted");
    EXPECT_EQ(seen[1].message, "sent");
    EXPECT_EQ(seen[1].deliveredBefore, 1u); // forwarded before the receiver is told
    messenger.dispatchMessages();
    EXPECT_EQ(r1.received(), (Names{"alone", "sent", "posted", "local"}));
}

TEST_F(MessagesMessengerTest, ChannelsAreNumberedByPosition) {
    Recorder r3;
    EXPECT_FALSE(messenger.sendToChannel(1, nullptr));
    IPtr<FMessage> probe(message("probe"), false);
    EXPECT_FALSE(messenger.sendToChannel(1, probe)); // no channel yet
    EXPECT_EQ(messenger.createChannel(), 1);
    EXPECT_EQ(messenger.createChannel(), 2);
    EXPECT_EQ(messenger.createChannel(), 3);
    EXPECT_TRUE(messenger.addToChannel(1, &r1));
    EXPECT_TRUE(messenger.addToChannel(2, &r2));
    EXPECT_TRUE(messenger.addToChannel(3, &r3));
    EXPECT_FALSE(messenger.addToChannel(4, &r1));
    EXPECT_FALSE(messenger.addToChannel(0, &r1));
    EXPECT_FALSE(messenger.addToChannel(2, nullptr));

    EXPECT_TRUE(messenger.removeChannel(1));
    EXPECT_FALSE(messenger.removeChannel(3));
    EXPECT_TRUE(messenger.sendToChannel(1, probe)); // the former channel 2
    EXPECT_TRUE(messenger.sendToChannel(2, probe)); // the former channel 3
    EXPECT_TRUE(r1.received().empty());
    EXPECT_EQ(r2.received(), (Names{"probe"}));
    EXPECT_EQ(r3.received(), (Names{"probe"}));
    EXPECT_EQ(messenger.createChannel(), 3);

    EXPECT_TRUE(messenger.removeFromChannel(1, &r2));
    EXPECT_FALSE(messenger.removeFromChannel(1, &r2));
    EXPECT_FALSE(messenger.removeFromChannel(7, &r2));
    EXPECT_TRUE(messenger.sendToChannel(1, probe)); // an empty channel
    EXPECT_EQ(r2.received(), (Names{"probe"}));
}

TEST_F(MessagesMessengerTest, PostingToAChannelPostsACopyToEachReceiverAndReleasesTheMessage) {
    Recorder r3;
    int32 channel = messenger.createGroup();
    EXPECT_TRUE(messenger.addToGroup(channel, &r1));
    EXPECT_TRUE(messenger.addToGroup(channel, &r2));
    EXPECT_TRUE(messenger.addToGroup(channel, &r3));
    EXPECT_TRUE(messenger.removeFromGroup(channel, &r3));

    std::vector<FMessage*> arrived;
    r1.onMessage = r2.onMessage = [&](FMessage& m) { arrived.push_back(&m); };
    auto* original = new CountedMessage("news", &destroyed);
    original->setInt("id", 77);
    EXPECT_TRUE(messenger.postToGroup(channel, original));
    EXPECT_EQ(destroyed, 1); // the original is released once copies are posted
    messenger.dispatchMessages();
    EXPECT_EQ(r1.receivedIds(), (std::vector<int64>{77}));
    EXPECT_EQ(r2.receivedIds(), (std::vector<int64>{77}));
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_NE(arrived[0], arrived[1]); // each receiver has its own copy

    EXPECT_FALSE(messenger.postToChannel(9, new CountedMessage("nowhere", &destroyed)));
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(messenger.removeGroup(channel));
    EXPECT_FALSE(messenger.removeGroup(channel));
}

TEST_F(MessagesMessengerTest, ReceiversMayLeaveOrRemoveTheChannelWhileItIsSentTo) {
    Recorder r3;
    int32 channel = messenger.createChannel();
    for (Recorder* r : {&r1, &r2, &r3})
        messenger.addToChannel(channel, r);
    r1.onMessage = [&](FMessage&) { messenger.removeFromChannel(channel, &r1); };
    r2.onMessage = [&](FMessage&) {
        messenger.removeFromChannel(channel, &r3);
        messenger.removeChannel(channel);
    };
    IPtr<FMessage> probe(message("probe"), false);
    EXPECT_TRUE(messenger.sendToChannel(channel, probe));
    EXPECT_EQ(r1.received().size(), 1u);
    EXPECT_EQ(r2.received().size(), 1u);
    EXPECT_TRUE(r3.received().empty()); // left before its turn
    EXPECT_FALSE(messenger.sendToChannel(channel, probe));
}

TEST_F(MessagesMessengerTest, ReceiversMayUseTheRegistryFromInsideTheirDelivery) {
    r1.onMessage = [&](FMessage&) {
        messenger.registerReceiver("late", &r2);
        messenger.postToReceiver("late", message("relayed"), false);
        messenger.addToChannel(messenger.createChannel(), &r2);
    };
    messenger.postMessage(&r1, message("start"), false, 0);
    messenger.dispatchMessages();
    messenger.dispatchMessages();
    EXPECT_EQ(r2.received(), (Names{"relayed"}));
}

TEST_F(MessagesMessengerTest, InterfacePartPostsOnlyMessageObjects) {
    IPtr<IMessenger> part;
    part.queryFrom(&messenger);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->addRef(), 1u);
    EXPECT_EQ(part->release(), 1u);
    EXPECT_EQ(CmObject::fromUnknown(part), &messenger);

    FMessage* made = message("viaInterface");
    IPtr<INamedMessage> named;
    named.queryFrom(made);
    EXPECT_EQ(part->postMessage(&r1, named), kResultOk); // takes over the reference made with it
    EXPECT_TRUE(part->hasMessages(&r1));
    EXPECT_FALSE(part->hasMessages(&r2));

    ForeignMessage foreign; // a message interface without a message object of this module behind it
    EXPECT_EQ(part->postMessage(&r1, &foreign), kResultFalse);
    EXPECT_EQ(foreign.references, 1u);
    EXPECT_FALSE(messenger.hasMessages(&r1, "foreign"));

    messenger.postMessage(&r1, message("other"), false, 0);
    EXPECT_EQ(part->removeMessages(&r1, named), kResultOk); // by name
    EXPECT_TRUE(messenger.hasMessages(&r1, "other"));
    EXPECT_FALSE(messenger.hasMessages(&r1, "viaInterface"));
    EXPECT_EQ(part->removeMessages(&r1, nullptr), kResultOk); // all of them
    EXPECT_FALSE(part->hasMessages(&r1));
    EXPECT_EQ(refCountOf(named), 1u);
}

TEST(MessagesProcessMessengerTest, OneMessengerServesTheProcessAndTheClassFactory) {
    FMessenger* messenger = FMessenger::instance();
    ASSERT_NE(messenger, nullptr);
    EXPECT_EQ(messenger->clone(), nullptr);

    FMessenger own; // another messenger does not take the process's place
    EXPECT_EQ(FMessenger::instance(), messenger);

    FObject* made = ClassFactory::instance()->createInstance(IMessenger::iid.toTUID());
    EXPECT_EQ(made, messenger);
    IPtr<IMessenger> part;
    part.queryFrom(made);
    ASSERT_TRUE(part);

    Recorder receiver;
    FMessage* made2 = message("global");
    IPtr<INamedMessage> named;
    named.queryFrom(made2);
    EXPECT_EQ(part->postMessage(&receiver, named), kResultOk);
    messenger->dispatchMessages();
    EXPECT_EQ(receiver.received(), (Names{"global"}));
}

} // namespace
} // namespace Korvane
