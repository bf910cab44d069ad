#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/platform/logging/cmringbuffer.h"
#include "base/platform/logging/fhiperformancelogger.h"
#include "base/platform/logging/tests/loggertesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

std::string readAll(CmRingBuffer& ring) {
    std::string out(static_cast<size_t>(ring.getUsed()), '\0');
    out.resize(static_cast<size_t>(ring.read(out.data(), static_cast<int32>(out.size()))));
    return out;
}

TEST(LoggerRingTest, FillsToCapacityAndWrapsInOrder) {
    CmRingBuffer ring(4);
    EXPECT_EQ(ring.getSize(), 4);
    EXPECT_EQ(ring.write("abcd", 4), 4);
    EXPECT_EQ(ring.write("e", 1), 0);
    EXPECT_EQ(ring.getFree(), 0);
    EXPECT_EQ(readAll(ring), "abcd");

    ring.reset();
    EXPECT_EQ(ring.write("123", 3), 3);
    char two[2];
    EXPECT_EQ(ring.read(two, 2), 2);
    EXPECT_EQ(ring.write("456", 3), 3); // wraps around the storage's end
    EXPECT_EQ(ring.getUsed(), 4);
    char peeked[3] = {};
    EXPECT_EQ(ring.peek(peeked, 1, 3), 3);
    EXPECT_EQ(std::string(peeked, 3), "456");
    EXPECT_EQ(ring.peek(peeked, 4, 1), 0); // offset beyond the used bytes
    EXPECT_EQ(readAll(ring), "3456");
    EXPECT_EQ(ring.read(two, 1), 0);
    EXPECT_EQ(ring.write(nullptr, 3), 0);
    EXPECT_EQ(ring.writeRepeated('z', 9), 4);
    EXPECT_EQ(ring.skip(3), 3);
    EXPECT_EQ(readAll(ring), "z");
    CmRingBuffer empty;
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_EQ(empty.write("a", 1), 0);
}

TEST(LoggerRingTest, OverwritingDropsTheOldestBytes) {
    CmRingBuffer ring(4);
    EXPECT_EQ(ring.writeOverwriting("ab", 2, true), 2); // fits: a plain write
    EXPECT_EQ(ring.writeOverwriting("cdef", 4, false), 2);
    EXPECT_EQ(readAll(ring), "abcd");

    EXPECT_EQ(ring.writeOverwriting("123456", 6, true), 6); // longer than the capacity: its last 4 bytes
    EXPECT_EQ(ring.getFree(), 0);
    EXPECT_EQ(readAll(ring), "3456");

    EXPECT_EQ(ring.write("xyz", 3), 3);
    EXPECT_EQ(ring.writeOverwriting("UV", 2, true), 2); // drops the oldest byte, wrapping
    EXPECT_EQ(ring.getFree(), 0);
    EXPECT_EQ(readAll(ring), "yzUV");
    EXPECT_EQ(ring.writeOverwriting(nullptr, 9, true), 0);
}

TEST(LoggerRingTest, MadeByTheInterfaceIdentifier) {
    FObject* object = ClassFactory::instance()->createInstance(IRingBuffer::iid.toTUID());
    ASSERT_NE(object, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(object->queryInterface(IRingBuffer::iid.toTUID(), &answer), kResultOk);
    auto* ring = static_cast<IRingBuffer*>(answer);
    EXPECT_EQ(ring->getSize(), 0);
    EXPECT_EQ(ring->setSize(3), 0);
    EXPECT_EQ(ring->write("abcd", 4), 3);
    char out[3] = {};
    EXPECT_EQ(ring->read(out, 3), 3);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(ring->getUsed(), 0);
    ring->release();
    object->release();

    CmRingBuffer original(4);
    original.write("ab", 2);
    IPtr<CmObject> copy(original.clone(), false);
    auto* cloned = dynamic_cast<CmRingBuffer*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(readAll(*cloned), "ab");
}

TEST(LoggerRingTest, OneWriterAndOneReaderWithoutLocks) {
    CmRingBuffer ring(61);
    constexpr int kBytes = 200000;
    std::thread writer([&] {
        int next = 0;
        uint8 chunk[17];
        while (next < kBytes) {
            const int n = std::min<int>(1 + next % 17, kBytes - next);
            for (int i = 0; i < n; ++i)
                chunk[i] = static_cast<uint8>((next + i) * 7);
            next += ring.write(chunk, n);
        }
    });
    int expected = 0;
    bool inOrder = true;
    uint8 chunk[23];
    while (expected < kBytes) {
        const int got = ring.read(chunk, 1 + expected % 23);
        for (int i = 0; i < got; ++i)
            inOrder = inOrder && chunk[i] == static_cast<uint8>((expected + i) * 7);
        expected += got;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.getUsed(), 0);
}

TEST(LoggerRingTest, HiPerfRingKeepsRecordsWholeAndApart) {
    IPtr<HiPerfRing> ring(new HiPerfRing(64), false);
    const std::string records[] = {"a", "bcdefghij", std::string(20, 'k')};
    for (const std::string& r : records) {
        void* space = ring->reserve(static_cast<int32>(r.size()));
        ASSERT_NE(space, nullptr);
        std::memcpy(space, r.data(), r.size());
        EXPECT_TRUE(ring->commit(static_cast<int32>(r.size())));
    }
    EXPECT_EQ(ring->freeSpace(), 64 - (1 + 9 + 20 + 3 * 4));
    std::string big(30, 'x'); // 34 bytes do not fit the 22 left: not queued at all
    std::memcpy(ring->reserve(30), big.data(), 30);
    EXPECT_FALSE(ring->commit(30));
    EXPECT_EQ(ring->reserve(61), nullptr); // could never fit
    for (const std::string& r : records) {
        int32 size = 0;
        const void* record = ring->nextRecord(size);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(record), static_cast<size_t>(size)), r);
        EXPECT_TRUE(ring->releaseRecord(size));
        EXPECT_FALSE(ring->releaseRecord(size + 1));
    }
    int32 size = 7;
    EXPECT_EQ(ring->nextRecord(size), nullptr);
    EXPECT_EQ(size, 0);
    std::memcpy(ring->reserve(5), "hello", 5);
    ring->commit(5);
    ring->reset();
    EXPECT_EQ(ring->nextRecord(size), nullptr);
    EXPECT_EQ(ring->freeSpace(), 64);
}

// Waits (without a time limit that matters) until the logger's buffer holds count messages.
void waitForEntries(FHiPerformanceLogger& logger, int32 count) {
    for (int i = 0; i < 20000 && logger.getBufferLogger().countEntries() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::vector<Entry> takeEntries(FHiPerformanceLogger& logger) {
    IPtr<RecordingLogger> recorder(new RecordingLogger, false);
    logger.setDelegate(recorder, true, false);
    logger.setDelegate(nullptr, false, false);
    return recorder->entries();
}

TEST(LoggerHiPerfTest, DrainsClientsIntoNamedLinesWithTheirTimes) {
    IPtr<FHiPerformanceLogger> logger(new FHiPerformanceLogger(4096, 64), false);
    IHiPerfLog* alpha = logger->createLogger("alpha");
    IHiPerfLog* beta = logger->createLogger("beta");
    ASSERT_TRUE(alpha && beta);
    EXPECT_STREQ(alpha->getName(), "alpha");
    const int64 before = logTimeNow();
    alpha->logText("first");
    alpha->logTime();
    beta->logText("other");
    alpha->logText("");
    const int64 after = logTimeNow();
    ASSERT_TRUE(logger->start());
    EXPECT_TRUE(logger->isRunning());
    waitForEntries(*logger, 4);
    const std::vector<Entry> entries = takeEntries(*logger);
    std::vector<std::string> texts;
    for (const Entry& e : entries) {
        texts.push_back(e.text);
        EXPECT_GE(e.time, before);
        EXPECT_LE(e.time, after);
    }
    // One record of each client per pass, clients in turn.
    const std::vector<std::string> expected{"alpha\tfirst\n", "beta\tother\n", "alpha\n", "alpha\t\n"};
    EXPECT_EQ(texts, expected);
    logger->log(9, "own message\n"); // the logger's own messages go to the buffer as well
    EXPECT_EQ(takeEntries(*logger), (std::vector<Entry>{{9, "own message\n", false}}));
}

TEST(LoggerHiPerfTest, FullRingIsReportedAsUnderrunAndEmptied) {
    IPtr<FHiPerformanceLogger> logger(new FHiPerformanceLogger(256, 64), false);
    IHiPerfLog* fast = logger->createLogger("fast");
    IHiPerfLog* calm = logger->createLogger("calm");
    for (int i = 0; i < 40; ++i) // far more than the ring holds: the rest is dropped
        fast->logText("0123456789");
    EXPECT_LT(fast->getRecordQueue()->freeSpace(), 64);
    calm->logText("fine");
    ASSERT_TRUE(logger->start());
    waitForEntries(*logger, 2);
    fast->logText("after");
    waitForEntries(*logger, 3);
    std::vector<std::string> texts;
    for (const Entry& e : takeEntries(*logger))
        texts.push_back(e.text);
    const std::vector<std::string> expected{"fast\tUNDERRUN\n", "calm\tfine\n", "fast\tafter\n"};
    EXPECT_EQ(texts, expected);
}

TEST(LoggerHiPerfTest, FactoryRemovalAndClones) {
    IPtr<FHiPerformanceLogger> logger(new FHiPerformanceLogger(1024, 16), false);
    EXPECT_NE(logger->createLogger("one"), nullptr);
    logger->removeLogger("none");
    logger->removeLogger("one");
    logger->removeLogger(nullptr);
    IPtr<FHiPerformanceLogger> copy(static_cast<FHiPerformanceLogger*>(logger->clone()), false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getRingSize(), 1024);
    EXPECT_EQ(copy->getUnderrunThreshold(), 16);
    EXPECT_FALSE(copy->isRunning());
    logger->setRingFactory(nullptr);
    EXPECT_EQ(logger->createLogger("two"), nullptr);
    EXPECT_NE(copy->createLogger("two"), nullptr); // the clone keeps its own factory
    EXPECT_TRUE(copy->isTypeOf("FDelegatingLogger"));
    EXPECT_STREQ(copy->className(), "FHiPerformanceLogger");
}

TEST(LoggerHiPerfTest, ManyThreadsLogWhileTheDrainRuns) {
    IPtr<FHiPerformanceLogger> logger(new FHiPerformanceLogger(2048, 0), false);
    IPtr<RecordingLogger> recorder(new RecordingLogger, false);
    logger->setDelegate(recorder, false, false);
    ASSERT_TRUE(logger->start());
    static const char8* const names[] = {"t0", "t1", "t2", "t3"};
    constexpr int kMessages = 3000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            IHiPerfLog* client = logger->createLogger(names[t]);
            char8 text[32];
            for (int i = 0; i < kMessages; ++i) {
                std::snprintf(text, sizeof(text), "%d", i);
                client->logText(text);
                if (i % 64 == 0) std::this_thread::yield();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Full rings lose messages; what arrives is whole and in each client's order.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    logger.reset();
    std::map<std::string, int> last;
    int lines = 0;
    for (const Entry& e : recorder->entries()) {
        const auto tab = e.text.find('\t');
        ASSERT_NE(tab, std::string::npos) << e.text;
        ASSERT_EQ(e.text.back(), '\n');
        const std::string name = e.text.substr(0, tab);
        const std::string body = e.text.substr(tab + 1, e.text.size() - tab - 2);
        if (body == "UNDERRUN") continue;
        const int value = std::stoi(body);
        auto found = last.find(name);
        if (found != last.end()) {
            EXPECT_GT(value, found->second) << name;
        }
        last[name] = value;
        ++lines;
    }
    EXPECT_GT(lines, 0);
}

} // namespace
} // namespace Korvane
