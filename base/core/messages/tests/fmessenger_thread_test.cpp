// Posting from other threads while the dispatching thread delivers.
#include "base/core/messages/fmessenger.h"

#include "base/core/messages/tests/messagestesthelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

using namespace MessagesTest;

FMessage* numbered(const char8* name, int64 id) {
    auto* made = new FMessage(name);
    made->setInt("id", id);
    return made;
}

TEST(MessagesThreadTest, AMessagePostedOnAnotherThreadArrivesOnTheDispatchingThread) {
    FMessenger messenger;
    Recorder receiver;
    std::thread poster([&] { messenger.postMessage(&receiver, numbered("fromWorker", 1), false, 0); });
    poster.join();
    EXPECT_TRUE(receiver.received().empty());
    messenger.dispatchMessages();
    ASSERT_EQ(receiver.received(), (std::vector<std::string>{"fromWorker"}));
    EXPECT_EQ(receiver.receivedOn()[0], std::this_thread::get_id());
}

// Several threads post while this thread runs passes: every message arrives once, on this thread, and
// each thread's messages arrive in the order they were posted.
TEST(MessagesThreadTest, ConcurrentPostsAreEachDeliveredOnceInPostingOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    FMessenger messenger;
    Recorder receiver;
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                messenger.postMessage(&receiver, numbered("work", t * kPerThread + i), false, 0);
                if (i % 50 == 0) messenger.hasMessages(&receiver, "work"); // waits for a running pass
            }
            ++finished;
        });
    }
    while (finished.load() < kThreads)
        messenger.dispatchMessages();
    for (auto& poster : posters)
        poster.join();
    messenger.dispatchMessages();

    std::vector<int64> ids = receiver.receivedIds();
    ASSERT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread));
    std::map<int64, int64> lastOfThread;
    for (int64 id : ids) {
        int64 thread = id / kPerThread;
        auto last = lastOfThread.find(thread);
        if (last != lastOfThread.end()) {
            EXPECT_LT(last->second, id);
        }
        lastOfThread[thread] = id;
    }
    for (std::thread::id on : receiver.receivedOn())
        ASSERT_EQ(on, std::this_thread::get_id());
    EXPECT_FALSE(messenger.hasMessages(nullptr, nullptr));
}

// Posting never waits for a running pass; what is posted meanwhile waits for the next pass.
TEST(MessagesThreadTest, PostingDuringAPassDoesNotWaitForIt) {
    FMessenger messenger;
    Recorder first;
    Recorder second;
    first.onMessage = [&](FMessage&) {
        std::thread poster([&] { messenger.postMessage(&second, numbered("meanwhile", 2), false, 0); });
        poster.join(); // would never return if posting waited for this pass
    };
    messenger.postMessage(&first, numbered("start", 1), false, 0);
    messenger.dispatchMessages();
    EXPECT_TRUE(second.received().empty());
    messenger.dispatchMessages();
    EXPECT_EQ(second.received(), (std::vector<std::string>{"meanwhile"}));
}

// A removal from another thread waits until the running pass has ended, so it cannot take entries the
// pass is about to deliver.
TEST(MessagesThreadTest, RemovalFromAnotherThreadWaitsForTheRunningPass) {
    FMessenger messenger;
    Recorder first;
    Recorder second;
    std::atomic<bool> removed{false};
    std::thread remover;
    first.onMessage = [&](FMessage&) {
        remover = std::thread([&] {
            messenger.removeMessages(&second, nullptr);
            removed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(removed.load());
    };
    messenger.postMessage(&first, numbered("blocker", 1), false, 0);
    messenger.postMessage(&second, numbered("due", 2), false, 0);
    messenger.postMessage(&second, numbered("later", 3), false, 1);
    messenger.dispatchMessages();
    remover.join();
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(second.received(), (std::vector<std::string>{"due"})); // delivered in the pass
    EXPECT_FALSE(messenger.hasMessages(&second, nullptr));           // the waiting one was removed
}

} // namespace
} // namespace Korvane
