#include "base/core/startup/onetimeprocedure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace Korvane {
namespace {

std::vector<int> calls;

// A procedure that logs its number and answers ok.
template <int N, bool ok = true> bool logged() {
    calls.push_back(N);
    return ok;
}

class StartupTest : public ::testing::Test {
protected:
    // The lists are process-wide: start and end every test with none, so that no list outlives the
    // records a test made on its stack.
    void SetUp() override {
        OneTimeProcedure::discardAll();
        calls.clear();
    }
    void TearDown() override { OneTimeProcedure::discardAll(); }
};

TEST_F(StartupTest, StartProceduresRunByPriorityThenRegistrationOrder) {
    OneTimeProcedure a(true, logged<1>, "A", 50);
    OneTimeProcedure b(true, logged<2>, "B", 50);
    OneTimeProcedure c(true, logged<3>, "C", 0);
    OneTimeProcedure d(true, logged<4>, "D", 27);
    OneTimeProcedure e(true, logged<5>, "E", 25);
    OneTimeProcedure f(true, logged<6>, "F", 50);
    OneTimeProcedure g(true, logged<7>, "G", 0);
    OneTimeProcedure stop(false, logged<99>, "stop", 0); // other list: not run by start-up

    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(100));
    EXPECT_EQ(calls, (std::vector<int>{3, 7, 5, 4, 1, 2, 6}));
    calls.clear();
    // The list was deleted: nothing runs again.
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(100));
    EXPECT_TRUE(calls.empty());
}

TEST_F(StartupTest, StagesRunUpToTheirLimitAndKeepTheRest) {
    OneTimeProcedure late(true, logged<3>, "late", 50);
    OneTimeProcedure first(true, logged<1>, "first", 0);
    OneTimeProcedure second(true, logged<2>, "second", 0);

    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(0));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(49));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(100));
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(100));
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(StartupTest, RegistrationAfterTheListWasRunMakesANewList) {
    OneTimeProcedure a(true, logged<1>, "a", 0);
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(100));
    OneTimeProcedure b(true, logged<2>, "b", 0);
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(100));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(StartupTest, FailingStartProcedureDropsTheRest) {
    OneTimeProcedure a(true, logged<1>, "a", 0);
    OneTimeProcedure fails(true, logged<2, false>, "fails", 0);
    OneTimeProcedure sameStage(true, logged<3>, "same stage", 0);
    OneTimeProcedure laterStage(true, logged<4>, "later stage", 50);

    EXPECT_FALSE(OneTimeProcedure::runStartProcedures(0));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // No list is left: a later stage runs nothing and succeeds.
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(100));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(StartupTest, PrioritiesAreUnsigned) {
    OneTimeProcedure last(true, logged<2>, "all ones", static_cast<uint32>(-1));
    OneTimeProcedure high(true, logged<1>, "high", 0x7FFFFFFF);

    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(0xFFFFFFFE));
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(0xFFFFFFFF));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(StartupTest, StopProceduresRunInAscendingPriorityAfterStartUp) {
    OneTimeProcedure s100(false, logged<3>, "s100", 100);
    OneTimeProcedure s0(false, logged<1>, "s0", 0);
    OneTimeProcedure s50a(false, logged<2>, "s50a", 50);
    OneTimeProcedure s50b(false, logged<4, false>, "s50b", 50); // result ignored
    OneTimeProcedure start(true, logged<10>, "start", 0);

    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(0));
    calls.clear();
    EXPECT_TRUE(OneTimeProcedure::runStopProcedures());
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4, 3}));
    calls.clear();
    // The stop list is gone.
    EXPECT_TRUE(OneTimeProcedure::runStopProcedures());
    EXPECT_TRUE(calls.empty());
}

TEST_F(StartupTest, DiscardAllRunsNothing) {
    OneTimeProcedure a(true, logged<1>, "a", 0);
    OneTimeProcedure b(false, logged<2>, "b", 0);
    OneTimeProcedure::discardAll();
    EXPECT_TRUE(OneTimeProcedure::runStartProcedures(100));
    EXPECT_TRUE(OneTimeProcedure::runStopProcedures());
    EXPECT_TRUE(calls.empty());
}

// Runs in a fresh process: the start-up flag is process-wide and never cleared.
TEST(StartupDeathTest, StopWithoutStartUpDeletesTheListWithoutRunningIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OneTimeProcedure::discardAll();
            calls.clear();
            OneTimeProcedure stop(false, logged<1>, "stop", 0);
            bool ok = OneTimeProcedure::runStopProcedures() && calls.empty();
            // The list was deleted unrun: even after start-up it stays unrun.
            ok = ok && OneTimeProcedure::runStartProcedures(100) && OneTimeProcedure::runStopProcedures() &&
                 calls.empty();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Korvane
