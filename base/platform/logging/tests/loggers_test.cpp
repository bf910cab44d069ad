#include "base/core/streams/fmemorystream.h"
#include "base/platform/logging/cmtimestampstring.h"
#include "base/platform/logging/fbufferlogger.h"
#include "base/platform/logging/fdelegatinglogger.h"
#include "base/platform/logging/fstreamlogger.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/platform/logging/tests/loggertesthelpers.h"

namespace Korvane {
namespace {

using Test = ::testing::Test;

TEST(LoggerTest, DebugLoggerSwallowsWithoutDelegateAndForwardsOnceWithOne) {
    IPtr<FDebugLogger> logger(new FDebugLogger, false);
    IPtr<RecordingLogger> recorder(new RecordingLogger, false);
    logger->log(1, "lost");
    logger->setDelegate(recorder, true, false); // nothing was kept to replay
    EXPECT_TRUE(recorder->entries().empty());
    for (bool passThrough : {false, true}) {
        logger->setDelegate(recorder, false, passThrough);
        recorder->clear();
        logger->log(5, "a");
        logger->log(6, u"b");
        ASSERT_EQ(recorder->entries().size(), 2u);
        EXPECT_EQ(recorder->entries()[0], (Entry{5, "a", false}));
        EXPECT_EQ(recorder->entries()[1], (Entry{6, "b", true}));
    }
    logger->setDelegate(nullptr, false, false);
    logger->log(7, "lost");
    EXPECT_EQ(recorder->entries().size(), 2u);
}

TEST(LoggerTest, PassThroughDecidesWhetherTheLoggerAlsoKeepsTheMessage) {
    IPtr<RecordingLogger> recorder(new RecordingLogger, false);
    for (bool passThrough : {false, true}) {
        IPtr<FBufferLogger> buffer(new FBufferLogger, false);
        buffer->setDelegate(recorder, false, passThrough);
        buffer->log(1, "m");
        EXPECT_EQ(buffer->countEntries(), passThrough ? 1 : 0);
    }
    EXPECT_EQ(recorder->entries().size(), 2u);
}

TEST(LoggerTest, BufferReplaysInOrderWithOwnTimesAndThenForwardsDirectly) {
    IPtr<FBufferLogger> buffer(new FBufferLogger, false);
    IPtr<RecordingLogger> recorder(new RecordingLogger, false);
    buffer->log(30, "one\n");
    buffer->log(10, "two\n");
    buffer->log(20, u"dr\u00EF\n"); // kept as UTF-8
    EXPECT_EQ(buffer->countEntries(), 3);

    buffer->setDelegate(recorder, false, false); // no replay: nothing handed over, all kept
    EXPECT_TRUE(recorder->entries().empty());
    EXPECT_EQ(buffer->countEntries(), 3);

    buffer->setDelegate(recorder, true, false);
    const std::vector<Entry> expected{{30, "one\n", false}, {10, "two\n", false}, {20, "dr\xC3\xAF\n", false}};
    EXPECT_EQ(recorder->entries(), expected);
    EXPECT_EQ(buffer->countEntries(), 0);

    buffer->log(40, "later");
    EXPECT_EQ(recorder->entries().size(), 4u);
    EXPECT_EQ(buffer->countEntries(), 0);
    EXPECT_EQ(recorder->refCount(), 2u); // the buffer holds the delegate
    buffer->setDelegate(nullptr, false, false);
    EXPECT_EQ(recorder->refCount(), 1u);
}

TEST(LoggerTest, ClonesAndClassNames) {
    IPtr<FBufferLogger> buffer(new FBufferLogger, false);
    buffer->log(3, "kept");
    IPtr<FBufferLogger> copy(static_cast<FBufferLogger*>(buffer->clone()), false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->countEntries(), 1);
    IPtr<RecordingLogger> recorder(new RecordingLogger, false);
    copy->setDelegate(recorder, true, false);
    EXPECT_EQ(recorder->entries(), (std::vector<Entry>{{3, "kept", false}}));
    EXPECT_EQ(buffer->countEntries(), 1);

    struct Case {
        CmObject* object;
        const char8* name;
    };
    IPtr<FDebugLogger> debug(new FDebugLogger, false);
    IPtr<FStreamLogger> stream(new FStreamLogger, false);
    for (const Case& c : {Case{buffer, "FBufferLogger"}, Case{debug, "FDebugLogger"}, Case{stream, "FStreamLogger"}}) {
        IPtr<ILogWriter> writer;
        writer.queryFrom(static_cast<FObject*>(c.object));
        EXPECT_TRUE(writer) << c.name;
    }
}

TEST(LoggerTest, TimeStampStringKeepsTextAndTimeThroughCopies) {
    CmTimeStampString stamp("text", 123456789012345);
    IPtr<CmTimeStampString> clone(static_cast<CmTimeStampString*>(stamp.clone()), false);
    ASSERT_TRUE(clone);
    EXPECT_STREQ(clone->text8(), "text");
    EXPECT_EQ(clone->getTimeStamp(), 123456789012345);
    EXPECT_EQ(CmTimeStampString().getTimeStamp(), 0);
}

std::string streamText(FMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

TEST(LoggerTest, StreamLoggerWritesExactLines) {
    struct Case {
        int64 time;
        const char8* text;
        const char8* line;
    };
    const Case cases[] = {
        {12345678901, "x\n", "        12.345.678.901\tx\n"},
        {0, "text", "         0.000.000.000\ttext"},
        {1000000001, "", "         1.000.000.001\t"},
        {4000000000000000000, "big\n", "-294967296.000.000.000\tbig\n"}, // seconds printed as 32-bit
    };
    for (const Case& c : cases) {
        IPtr<FMemoryStream> stream(new FMemoryStream, false);
        IPtr<FStreamLogger> logger(new FStreamLogger(stream), false);
        logger->log(c.time, c.text);
        EXPECT_EQ(streamText(*stream), c.line) << c.time;
    }
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    IPtr<FStreamLogger> logger(new FStreamLogger(stream), false);
    logger->log(2000000000, u"\u00E9\n"); // the stream gets UTF-8
    IPtr<FStreamLogger> copy(static_cast<FStreamLogger*>(logger->clone()), false);
    copy->log(3000000000, "c\n"); // a clone writes to the same stream
    EXPECT_EQ(streamText(*stream), "         2.000.000.000\t\xC3\xA9\n         3.000.000.000\tc\n");
    FStreamLogger without;
    without.log(1, "nothing"); // no stream: dropped
}

TEST(LoggerTest, LogFormattedUsesCurrentTimeAndCutsLongTexts) {
    logFormatted(nullptr, "%d", 1); // nothing
    IPtr<RecordingLogger> recorder(new RecordingLogger, false);
    const int64 before = logTimeNow();
    logFormatted(recorder, "%s=%d\n", "value", 42);
    const int64 after = logTimeNow();
    const std::string longText(40000, 'q');
    logFormatted(recorder, "%s", longText.c_str());
    ASSERT_EQ(recorder->entries().size(), 2u);
    EXPECT_EQ(recorder->entries()[0].text, "value=42\n");
    EXPECT_GE(recorder->entries()[0].time, before);
    EXPECT_LE(recorder->entries()[0].time, after);
    EXPECT_EQ(recorder->entries()[1].text, longText.substr(0, 32767));
}

} // namespace
} // namespace Korvane
