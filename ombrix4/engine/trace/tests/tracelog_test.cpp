#include "ombrix4/engine/trace/tracelog.h"

#include "base/os/tests/temporaryfolder.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace Ombrix {
namespace {

using Korvane::TestSupport::TemporaryFolder;

class TraceLog : public ::testing::Test {
protected:
    void SetUp() override {
        setTraceMask(0);
        flushTraceLog(); // drops what earlier tests left in the ring
        setTraceLogPath(path().c_str());
    }
    void TearDown() override {
        setTraceMask(0);
        flushTraceLog();
        setTraceLogPath(nullptr);
    }
    std::string path() const { return folder.file("Ombrix.log"); }
    std::string log() const { return Korvane::TestSupport::readFile(path()); }
    TemporaryFolder folder;
};

TEST_F(TraceLog, NothingIsWrittenWithTheMaskOff) {
    traceLog(1, "streaming %d", 1);
    traceLog(0x10001, "buffered %d", 2);
    flushTraceLog();
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(TraceLog, DirectLinesCarryATimeStamp) {
    setTraceMask(0x200);
    traceLog(1, "not enabled");
    traceLog(512, "TID=%p: %s", static_cast<void*>(nullptr), "Processor::process");
    const std::string text = log();
    EXPECT_EQ(text.find("not enabled"), std::string::npos);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find(": TID="), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.rfind("I00 ", 0), 0u); // no depth prefix
    EXPECT_GT(getTraceStartTime(), 0);
}

TEST_F(TraceLog, BufferedLinesReachTheFileAtTheFlush) {
    setTraceMask(0x10001);
    traceLog(1, "page %d", 7);
    EXPECT_FALSE(std::filesystem::exists(path()));
    flushTraceLog();
    const std::string text = log();
    EXPECT_NE(text.find("page 7\n"), std::string::npos) << text;
}

TEST_F(TraceLog, TheDepthPrefixStartsEveryLine) {
    setTraceMask(0x20001);
    traceLog(1, "line");
    EXPECT_EQ(log().rfind("I00 ", 0), 0u) << log();
}

TEST_F(TraceLog, AnOverflowingRingDropsLinesAndMarksTheGapOnce) {
    setTraceMask(0x10001);
    const std::string filler(400, 'x');
    for (int i = 0; i < 4000; ++i) // about 1.6 MB
        traceLog(1, "%s", filler.c_str());
    flushTraceLog();
    const std::string text = log();
    EXPECT_LT(text.size(), size_t(kTraceRingSize));
    EXPECT_EQ(text.find('~'), text.rfind('~'));
    EXPECT_NE(text.find('~'), std::string::npos);
    EXPECT_EQ(text.back(), '~');
    // Once flushed there is room again.
    traceLog(1, "%s", "again");
    flushTraceLog();
    EXPECT_NE(log().find("again\n"), std::string::npos);
}

TEST_F(TraceLog, LongLinesAreCutToTheLineBuffer) {
    setTraceMask(1);
    const std::string longText(2000, 'y');
    traceLog(1, "%s", longText.c_str());
    const std::string text = log();
    EXPECT_EQ(text.size(), 512u);
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(TraceLog, ADisabledScopeWritesNothing) {
    setTraceMask(2);
    TraceScope scope;
    beginTraceScope(scope, 1, "quiet");
    traceLog(2, "inside");
    endTraceScope(scope);
    EXPECT_NE(log().find(": inside\n"), std::string::npos) << log(); // no indentation: no scope opened
    EXPECT_EQ(log().find("quiet"), std::string::npos);
}

TEST_F(TraceLog, NestedScopesIndentAndLeaveTheInnerTraceOutOfTheOuterNetTime) {
    setTraceMask(0x20001);
    const Korvane::int64 overheadBefore = traceOverheadTicks();
    TraceScope outer, inner;
    beginTraceScope(outer, 1, "outer %d", 1);
    beginTraceScope(inner, 1, "inner");
    traceLog(1, "deep");
    endTraceScope(inner, "done %s", "here");
    endTraceScope(outer);
    EXPECT_EQ(outer.level, 0);
    EXPECT_EQ(inner.level, 0);
    EXPECT_GT(traceOverheadTicks(), overheadBefore);

    const std::string text = log();
    const size_t deep = text.find("I02 ");
    ASSERT_NE(deep, std::string::npos) << text;
    EXPECT_NE(text.find(":   deep\n", deep), std::string::npos) << text; // two spaces: two open scopes
    const size_t innerLine = text.find("I01 ");
    ASSERT_NE(innerLine, std::string::npos) << text;
    EXPECT_NE(text.find("inner: ", innerLine), std::string::npos);
    EXPECT_NE(text.find("ms done here (T", innerLine), std::string::npos) << text;
    const size_t outerLine = text.rfind("I00 ");
    ASSERT_NE(outerLine, std::string::npos) << text;
    double net = -1, gross = -1;
    const size_t name = text.find("outer 1: ", outerLine);
    ASSERT_NE(name, std::string::npos) << text;
    ASSERT_EQ(std::sscanf(text.c_str() + name, "outer 1: %lf ms of %lf ms", &net, &gross), 2) << text;
    EXPECT_GE(net, 0.0);
    EXPECT_LE(net, gross);
}

TEST_F(TraceLog, ThreadIdIsTheCallersOwn) {
    EXPECT_NE(currentThreadId(), 0u);
    Korvane::uint32 other = 0;
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_NE(other, currentThreadId());
}

} // namespace
} // namespace Ombrix
