#include "ombrix4/engine/profiling/profilepoint.h"
#include "ombrix4/streaming/profiling/profileminmaxclient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Ombrix {
namespace {

struct ClientRef {
    ProfileMinMaxClient* client = new ProfileMinMaxClient;
    ~ClientRef() { client->release(); }
    ProfileMinMaxClient* operator->() const { return client; }
};

TEST(ProfileClients, FirstMeasurementSetsAllStatisticsThenTheyAccumulate) {
    ProfilePoint point;
    point.addMeasurement(50, 1); // before the client: not seen by it
    ClientRef a;
    EXPECT_TRUE(addClient(point, a.client));
    point.addMeasurement(7, 3);
    EXPECT_EQ(a->getCount(), 3);
    EXPECT_EQ(a->getMinimum(), 7);
    EXPECT_EQ(a->getMaximum(), 7);
    EXPECT_EQ(a->getSum(), 7);
    point.addMeasurement(2, 1);
    point.addMeasurement(11, 1);
    EXPECT_EQ(a->getCount(), 5);
    EXPECT_EQ(a->getMinimum(), 2);
    EXPECT_EQ(a->getMaximum(), 11);
    EXPECT_EQ(a->getSum(), 20);
    EXPECT_EQ(point.getCount(), 6);
    EXPECT_EQ(point.getMinimum(), 2);
    EXPECT_EQ(point.getMaximum(), 50);
    EXPECT_EQ(point.getLast(), 11);
    EXPECT_EQ(point.getClientCount(), 1);
}

TEST(ProfileClients, AnAdditionWhileAnotherIsPendingKeepsBoth) {
    ProfilePoint point;
    ClientRef a, b;
    EXPECT_TRUE(addClient(point, a.client));
    EXPECT_TRUE(addClient(point, b.client)); // starts from the pending list, which it frees
    point.addMeasurement(4, 1);
    EXPECT_EQ(point.getClientCount(), 2);
    EXPECT_EQ(a->getCount(), 1);
    EXPECT_EQ(b->getCount(), 1);
}

TEST(ProfileClients, ClosingOnePageRemovesOnlyItsClient) {
    ProfilePoint point;
    ClientRef a, b, stranger;
    addClient(point, a.client);
    point.addMeasurement(1, 1);
    addClient(point, b.client);
    point.addMeasurement(1, 1);
    EXPECT_FALSE(removeClient(point, stranger.client));
    EXPECT_TRUE(removeClient(point, a.client));
    EXPECT_FALSE(removeClient(point, a.client));
    point.addMeasurement(9, 1);
    EXPECT_EQ(a->getCount(), 2);
    EXPECT_EQ(b->getCount(), 2);
    EXPECT_EQ(b->getMaximum(), 9);
    EXPECT_TRUE(removeClient(point, b.client));
    point.addMeasurement(9, 1);
    EXPECT_EQ(point.getClientCount(), 0);
    EXPECT_EQ(b->getCount(), 2);
}

TEST(ProfileClients, IndexesOutOfRangeChangeNothing) {
    ProfilePoint point;
    ClientRef a;
    EXPECT_FALSE(insertClientAt(point, 1, a.client));
    EXPECT_FALSE(insertClientAt(point, -1, a.client));
    EXPECT_FALSE(removeClientAt(point, 0));
    EXPECT_TRUE(insertClientAt(point, 0, a.client));
    EXPECT_FALSE(removeClientAt(point, 1));
    EXPECT_FALSE(insertClientAt(point, 2, a.client));
    point.addMeasurement(3, 1);
    EXPECT_EQ(point.getClientCount(), 1);
}

TEST(ProfileClients, AnswersItsInterfaces) {
    ClientRef a;
    void* object = nullptr;
    EXPECT_EQ(a->queryInterface(ProfileMinMaxClient::iid.toTUID(), &object), Korvane::kResultOk);
    EXPECT_EQ(object, static_cast<Korvane::FUnknown*>(a.client));
    a->release();
    EXPECT_EQ(a->queryInterface(Korvane::FUnknown::iid.toTUID(), &object), Korvane::kResultOk);
    a->release();
    const Korvane::FUID other{1, 2, 3, 4};
    EXPECT_EQ(a->queryInterface(other.toTUID(), &object), Korvane::kNoInterface);
    EXPECT_EQ(object, nullptr);
}

TEST(ProfileClients, TimerMeasuresOnlyWhileStarted) {
    MeasurementTimer timer;
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.stopTiming(), 0);
    MeasurementTimer running(true);
    EXPECT_TRUE(running.isRunning());
    EXPECT_GE(running.stopTiming(), 0);
    EXPECT_FALSE(running.isRunning());
    EXPECT_EQ(running.stopTiming(), 0);
}

// The measuring thread adopts lists while the user-interface thread edits them (run under ThreadSanitizer
// as well): every client sees only measurements of its own period and none is lost at the end.
TEST(ProfileClients, ListsChangeWhileTheMeasuringThreadRuns) {
    ProfilePoint point;
    ClientRef keeper;
    addClient(point, keeper.client);
    std::atomic<bool> stop{false};
    std::atomic<int64> measured{0};
    std::thread measuring([&] {
        while (!stop.load()) {
            point.addMeasurement(5, 1);
            measured.fetch_add(1);
        }
    });
    for (int32 i = 0; i < 2000; ++i) {
        ClientRef page;
        ASSERT_TRUE(addClient(point, page.client));
        ASSERT_TRUE(removeClient(point, page.client));
    }
    while (measured.load() < 100)
        std::this_thread::yield();
    stop = true;
    measuring.join();
    point.addMeasurement(5, 1);
    EXPECT_EQ(point.getClientCount(), 1);
    EXPECT_GT(keeper->getCount(), 0);
    EXPECT_EQ(keeper->getSum(), 5 * keeper->getCount());
}

} // namespace
} // namespace Ombrix
