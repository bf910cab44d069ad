#include "ombrix4/engine/profiling/blocktimingstatistics.h"
#include "ombrix4/streaming/profiling/profileminmaxclient.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

TEST(BlockTimingStatistics, KeepsMinimumMaximumSumAndSamples) {
    BlockTimingStatistics statistics;
    EXPECT_EQ(statistics.getSamples(), 0);
    statistics.add(5, 64);
    EXPECT_EQ(statistics.getMinimum(), 5); // the first value sets all three
    EXPECT_EQ(statistics.getMaximum(), 5);
    EXPECT_EQ(statistics.getSum(), 5);
    statistics.add(3, 64);
    statistics.add(9, 64);
    EXPECT_EQ(statistics.getMinimum(), 3);
    EXPECT_EQ(statistics.getMaximum(), 9);
    EXPECT_EQ(statistics.getSum(), 17);
    EXPECT_EQ(statistics.getSamples(), 192);
    EXPECT_EQ(statistics.getLastValue(), 9);
}

TEST(BlockTimingStatistics, AClientReceivesValuesFromTheNextBlockOn) {
    BlockTimingStatistics statistics;
    statistics.add(100, 32);
    auto* client = new ProfileMinMaxClient;
    EXPECT_FALSE(statistics.addClient(nullptr));
    ASSERT_TRUE(statistics.addClient(client));
    EXPECT_EQ(client->getCount(), 0);
    statistics.add(7, 32);
    EXPECT_EQ(statistics.getClientCount(), 1);
    EXPECT_EQ(client->getCount(), 32);
    EXPECT_EQ(client->getMinimum(), 7); // its own figures start at its first value
    EXPECT_EQ(client->getSum(), 7);
    EXPECT_EQ(statistics.getMaximum(), 100);
    ASSERT_TRUE(statistics.removeClient(client));
    EXPECT_FALSE(statistics.removeClient(client));
    statistics.add(8, 32);
    EXPECT_EQ(client->getCount(), 32);
    EXPECT_EQ(statistics.getClientCount(), 0);
    client->release();
}

} // namespace
} // namespace Ombrix
