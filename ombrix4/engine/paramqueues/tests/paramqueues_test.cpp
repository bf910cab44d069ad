#include "ombrix4/engine/paramqueues/parameterchanges.h"
#include "ombrix4/engine/paramqueues/paramqueuepools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Ombrix {
namespace {

using Korvane::kResultFalse;
using Korvane::kResultOk;

struct AddCase {
    int32 offset;
    double value;
    int32 expectedIndex;
};

// Adds the points in order and checks the index each one reports.
void addAll(ParamValueQueue& q, const std::vector<AddCase>& cases) {
    for (const auto& c : cases) {
        int32 index = -7;
        ASSERT_EQ(q.addPoint(c.offset, c.value, index), kResultOk);
        EXPECT_EQ(index, c.expectedIndex) << "offset " << c.offset;
    }
}

std::vector<std::pair<int32, double>> pointsOf(ParamValueQueue& q) {
    std::vector<std::pair<int32, double>> out;
    for (int32 i = 0; i < q.getPointCount(); ++i) {
        int32 offset = 0;
        double value = 0;
        EXPECT_EQ(q.getPoint(i, offset, value), kResultOk);
        out.emplace_back(offset, value);
    }
    return out;
}

TEST(ParamQueue, PointsStayInOffsetOrderWithTheIndexTheyReport) {
    struct Scenario {
        const char* name;
        std::vector<AddCase> adds;
        std::vector<std::pair<int32, double>> expected;
    };
    const std::vector<Scenario> scenarios = {
        {"append in time order", {{0, 0.1, 0}, {10, 0.2, 1}, {20, 0.3, 2}}, {{0, 0.1}, {10, 0.2}, {20, 0.3}}},
        {"before all others", {{10, 0.2, 0}, {20, 0.3, 1}, {5, 0.1, 0}}, {{5, 0.1}, {10, 0.2}, {20, 0.3}}},
        {"in the middle", {{0, 0.1, 0}, {30, 0.3, 1}, {12, 0.2, 1}}, {{0, 0.1}, {12, 0.2}, {30, 0.3}}},
        {"same offset replaces",
         {{0, 0.1, 0}, {8, 0.2, 1}, {16, 0.3, 2}, {8, 0.9, 1}},
         {{0, 0.1}, {8, 0.9}, {16, 0.3}}},
        {"same offset as the last", {{0, 0.1, 0}, {8, 0.2, 1}, {8, 0.5, 1}}, {{0, 0.1}, {8, 0.5}}},
        {"same offset as the first", {{3, 0.1, 0}, {8, 0.2, 1}, {3, 0.7, 0}}, {{3, 0.7}, {8, 0.2}}},
        {"single point replaced", {{4, 0.1, 0}, {4, 0.6, 0}}, {{4, 0.6}}},
        {"negative offsets compare signed",
         {{-1, 0.1, 0}, {-5, 0.2, 0}, {0, 0.3, 2}, {-3, 0.4, 1}},
         {{-5, 0.2}, {-3, 0.4}, {-1, 0.1}, {0, 0.3}}},
    };
    for (const auto& s : scenarios) {
        SCOPED_TRACE(s.name);
        ParamValueQueue q(42);
        addAll(q, s.adds);
        EXPECT_EQ(pointsOf(q), s.expected);
        EXPECT_EQ(q.getParameterId(), 42u);
    }
}

TEST(ParamQueue, GetPointOutOfRangeLeavesTheOutputsAlone) {
    ParamValueQueue q(1);
    int32 index = 0;
    q.addPoint(3, 0.25, index);
    for (int32 bad : {-1, 1, 2}) {
        int32 offset = 77;
        double value = 7.5;
        EXPECT_EQ(q.getPoint(bad, offset, value), kResultFalse);
        EXPECT_EQ(offset, 77);
        EXPECT_EQ(value, 7.5);
    }
}

TEST(ParamQueue, AnswersItsTwoInterfacesAndCountsReferences) {
    auto* q = new ParamValueQueue(5);
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(q->queryInterface(Korvane::Qev::IParamValueQueue::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<Korvane::Qev::IParamValueQueue*>(q));
    EXPECT_EQ(q->queryInterface(Korvane::FUnknown::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(q->release(), 2u);
    EXPECT_EQ(q->release(), 1u);
    obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(q->queryInterface(Korvane::Qev::IParameterChanges::iid.toTUID(), &obj), Korvane::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    int32 index = 0;
    q->addPoint(0, 1.0, index);
    q->addPoint(9, 0.0, index);
    EXPECT_EQ(q->addRef(), 2u);
    EXPECT_EQ(q->release(), 1u);
    EXPECT_EQ(q->release(), 0u); // gone, with its points back in the pool (the leak checker sees the rest)
}

TEST(ParamQueue, ChangeListKeepsOneQueuePerParameterInArrivalOrder) {
    ParameterChanges changes;
    int32 index = -1;
    Korvane::Qev::IParamValueQueue* a = changes.addParameterData(700, index);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(index, 0);
    Korvane::Qev::IParamValueQueue* b = changes.addParameterData(3, index);
    EXPECT_EQ(index, 1);
    Korvane::Qev::IParamValueQueue* c = changes.addParameterData(50, index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(changes.addParameterData(3, index), b);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(changes.addParameterData(700, index), a);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changes.getParameterCount(), 3);
    EXPECT_EQ(changes.getParameterData(0), a);
    EXPECT_EQ(changes.getParameterData(1), b);
    EXPECT_EQ(changes.getParameterData(2), c);
    EXPECT_EQ(changes.getParameterData(3), nullptr);
    EXPECT_EQ(changes.getParameterData(-1), nullptr);
    EXPECT_EQ(c->getParameterId(), 50u);

    void* obj = nullptr;
    EXPECT_EQ(changes.queryInterface(Korvane::Qev::IParameterChanges::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<Korvane::Qev::IParameterChanges*>(&changes));
    EXPECT_EQ(changes.release(), 1u);
    EXPECT_EQ(changes.queryInterface(Korvane::Qev::IParamValueQueue::iid.toTUID(), &obj), Korvane::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // A pooled queue answers as a queue too; its user balances the reference.
    EXPECT_EQ(a->queryInterface(Korvane::FUnknown::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(a->release(), 1u);
}

TEST(ParamQueue, ClearQueuesEmptiesTheListAndReusesPooledQueues) {
    ParameterChanges changes;
    changes.clearQueues(); // nothing to do
    EXPECT_EQ(changes.getParameterCount(), 0);
    int32 index = 0;
    auto* q = changes.addParameterData(9, index);
    ASSERT_NE(q, nullptr);
    auto& queuePool = ParamQueuePools::queues();
    // Storage of the queue belongs to the queue pool.
    EXPECT_EQ(queuePool.elementAt(queuePool.indexOf(q)),
              static_cast<void*>(static_cast<ParamValueQueue*>(static_cast<LinkedParamValueQueue*>(q))));
    q->addPoint(0, 0.5, index);
    q->addPoint(12, 0.75, index);
    changes.clearQueues();
    EXPECT_EQ(changes.getParameterCount(), 0);
    EXPECT_EQ(changes.getParameterData(0), nullptr);
    // The pool hands the same storage back (last in, first out) with a fresh, empty queue in it.
    auto* again = changes.addParameterData(10, index);
    EXPECT_EQ(again, q);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(again->getPointCount(), 0);
    EXPECT_EQ(again->getParameterId(), 10u);
}

TEST(ParamQueue, PointPoolGrowsByABlockWhenItsPointsRunOut) {
    auto& pool = ParamQueuePools::points();
    EXPECT_EQ(pool.elementsPerBlock(), 5000);
    ASSERT_GE(pool.blockCount(), 1);
    const int32 blocksBefore = pool.blockCount();
    const int32 total = static_cast<int32>(pool.capacity()) + 10;
    constexpr int32 kLists = 3;
    constexpr int32 kQueuesPerList = 10;
    ParameterChanges lists[kLists];
    int32 added = 0;
    for (int32 n = 0; added < total; ++n) {
        int32 index = 0;
        auto* q = lists[n % kLists].addParameterData(static_cast<uint32>((n / kLists) % kQueuesPerList), index);
        ASSERT_NE(q, nullptr);
        ASSERT_EQ(q->addPoint(n, n * 0.5, index), kResultOk);
        ++added;
    }
    EXPECT_GT(pool.blockCount(), blocksBefore);
    // Every point kept its offset and value, in ascending order within its queue.
    int32 seen = 0;
    for (auto& list : lists) {
        for (int32 qi = 0; qi < list.getParameterCount(); ++qi) {
            auto* q = list.getParameterData(qi);
            int32 previous = -1;
            for (int32 i = 0; i < q->getPointCount(); ++i) {
                int32 offset = 0;
                double value = 0;
                ASSERT_EQ(q->getPoint(i, offset, value), kResultOk);
                EXPECT_GT(offset, previous);
                EXPECT_EQ(value, offset * 0.5);
                previous = offset;
                ++seen;
            }
        }
    }
    EXPECT_EQ(seen, total);
}

// Audio threads fill and clear their own change lists at the same time, drawing on the shared pools.
TEST(ParamQueue, StressManyThreadsTakeAndReturnQueuesAndPoints) {
    constexpr int kThreads = 8;
    constexpr int kBlocks = 300;
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ParameterChanges changes;
            for (int block = 0; block < kBlocks; ++block) {
                const int queues = 1 + (block + t) % 40;
                const int points = 1 + (block * 3 + t) % 30;
                for (int qi = 0; qi < queues; ++qi) {
                    int32 index = 0;
                    auto* q = changes.addParameterData(static_cast<uint32>(t * 1000 + qi), index);
                    if (!q || index != qi) {
                        faults.fetch_add(1);
                        continue;
                    }
                    // Points in reverse time order exercise the search from the end.
                    for (int p = points - 1; p >= 0; --p)
                        if (q->addPoint(p * 4, t + p * 0.001, index) != kResultOk || index != 0) faults.fetch_add(1);
                }
                for (int qi = 0; qi < changes.getParameterCount(); ++qi) {
                    auto* q = changes.getParameterData(qi);
                    if (q->getParameterId() != static_cast<uint32>(t * 1000 + qi) || q->getPointCount() != points)
                        faults.fetch_add(1);
                    int32 offset = 0;
                    double value = 0;
                    q->getPoint(points - 1, offset, value);
                    if (offset != (points - 1) * 4 || value != t + (points - 1) * 0.001) faults.fetch_add(1);
                }
                changes.clearQueues();
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(faults.load(), 0);
}

} // namespace
} // namespace Ombrix
