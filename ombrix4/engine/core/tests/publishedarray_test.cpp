#include "ombrix4/engine/core/publishedarray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Ombrix {
namespace {

std::atomic<int> liveElements{0};

struct Element {
    explicit Element(int v) : value(v) { ++liveElements; }
    ~Element() { --liveElements; }
    void addRef() { ++refs; }
    void release() {
        if (--refs == 0) delete this;
    }
    int value;
    std::atomic<int> refs{1};
};

TEST(PublishedArray, InsertAtTheCountAppendsBeyondItFails) {
    {
        PublishedArray<Element> array;
        auto* a = new Element(1);
        auto* b = new Element(2);
        EXPECT_TRUE(array.insertAt(0, a));
        EXPECT_TRUE(array.insertAt(1, b));
        EXPECT_FALSE(array.insertAt(3, b));
        EXPECT_FALSE(array.insertAt(-1, b));
        EXPECT_FALSE(array.removeAt(2));
        EXPECT_EQ(array.getCount(), 2);
        EXPECT_EQ(array.getLatest(1), b);
        a->release();
        b->release();
        EXPECT_EQ(liveElements.load(), 2); // the array holds them
    }
    EXPECT_EQ(liveElements.load(), 0);
}

TEST(PublishedArray, TheAudioSideSeesOnlyWhatItTookOver) {
    PublishedArray<Element> array;
    auto* a = new Element(1);
    auto* b = new Element(2);
    array.insertAt(0, a);
    array.insertAt(0, b); // builds on the first edit's posted array and disposes of it
    EXPECT_EQ(array.getProcessingCount(), 0);
    EXPECT_TRUE(array.takePosted());
    EXPECT_EQ(array.getProcessingCount(), 2);
    EXPECT_EQ(array.getProcessing(0), b);
    EXPECT_EQ(array.getProcessing(1), a);
    EXPECT_FALSE(array.takePosted());
    array.removeAt(0);
    array.removeAt(0);
    EXPECT_EQ(array.getProcessingCount(), 2);
    EXPECT_TRUE(array.takePosted());
    EXPECT_EQ(array.getProcessingCount(), 0);
    EXPECT_EQ(array.getProcessing(0), nullptr);
    a->release();
    b->release();
    EXPECT_EQ(liveElements.load(), 2); // still in the retired array
    array.disposeRetired();
    EXPECT_EQ(liveElements.load(), 0);
}

// Edits on one thread while the audio thread takes arrays over: no element is lost, freed early or leaked.
TEST(PublishedArray, EditingWhileTakingLosesNothing) {
    {
        PublishedArray<Element> array;
        std::atomic<bool> done{false};
        std::thread audio([&] {
            long sum = 0;
            while (!done.load()) {
                array.takePosted();
                for (int i = 0; i < array.getProcessingCount(); ++i)
                    sum += array.getProcessing(i)->value;
            }
            array.takePosted();
            EXPECT_GE(sum, 0);
        });
        for (int i = 0; i < 5000; ++i) {
            auto* e = new Element(i);
            array.insertAt(array.getCount(), e);
            e->release();
            if (i % 3 == 2) array.removeAt(0);
            if (i % 5 == 0) array.disposeRetired();
        }
        done = true;
        audio.join();
        EXPECT_EQ(array.getProcessingCount(), array.getCount());
        EXPECT_EQ(array.getProcessing(array.getCount() - 1)->value, 4999);
    }
    EXPECT_EQ(liveElements.load(), 0);
}

} // namespace
} // namespace Ombrix
