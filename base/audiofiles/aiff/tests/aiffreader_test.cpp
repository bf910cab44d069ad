// Reading AIFF and AIFC headers built byte by byte: formats, markers and loops, slice tables, padding
// writers, and damaged or truncated files.
#include "base/audiofiles/aiff/tests/aifftesthelpers.h"
#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Korvane::AiffTests {
namespace {

TEST(AfAiffExtended, ConversionRoundTripsAndKnownBytes) {
    const double values[] = {1, 8000, 22050, 44100, 48000, 96000, 192000, 11025.5, 0.25, -44100, 1e300, 1e-300};
    for (double value : values) {
        uint8 bytes[10];
        doubleToExtended(value, bytes);
        EXPECT_EQ(extendedToDouble(bytes), value) << value;
    }
    // 44100 Hz as every AIFF writer stores it.
    const std::string rate = extended(44100);
    EXPECT_EQ(rate, std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10));
    uint8 zero[10];
    doubleToExtended(0, zero);
    EXPECT_EQ(extendedToDouble(zero), 0.0);
    uint8 infinite[10];
    doubleToExtended(std::numeric_limits<double>::infinity(), infinite);
    EXPECT_EQ(infinite[0], 0x7F);
    EXPECT_EQ(infinite[1], 0xFF);
    EXPECT_TRUE(std::isinf(extendedToDouble(infinite)));
}

TEST(AfAiffRead, FormatsOfPlainAndCompressedForms) {
    struct Case {
        const char* name;
        std::string form;
        std::string compression;
        uint16 bits;
        int64 size, format, byteOrder;
    } const cases[] = {
        {"aiff8", "AIFF", "", 8, 8, 1, 1},
        {"aiff16", "AIFF", "", 16, 16, 1, 1},
        {"aiff20", "AIFF", "", 20, 24, 1, 1},
        {"aiff32", "AIFF", "", 32, 32, 1, 1},
        {"none", "AIFC", "NONE" + std::string("\x0Enot compressed\0", 16), 24, 24, 1, 1},
        {"twos", "AIFC", "twos" + std::string(2, '\0'), 16, 16, 1, 1},
        {"sowt16", "AIFC", "sowt" + std::string(2, '\0'), 16, 16, 1, 0},
        {"sowt24", "AIFC", "sowt" + std::string(2, '\0'), 24, 24, 1, 0},
        {"fl32", "AIFC",
         "fl32" + std::string("\x15"
                              "32-bit Floating Point",
                              22),
         32, 32, 2, 1},
        {"in24", "AIFC", "in24" + std::string(2, '\0'), 16, 24, 1, 1},
        {"in32", "AIFC", "in32" + std::string(2, '\0'), 16, 32, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32 bytes = (c.bits + 7) / 8;
        const int32 frameBytes = 2 * ((c.size + 7) / 8);
        (void)bytes;
        MemoryAiff aiff(
            form(comm(2, 10, c.bits, 48000, c.compression) + ssnd(std::string(10 * frameBytes, 'x')), c.form));
        ASSERT_TRUE(aiff.ok);
        EXPECT_EQ(aiff.intValue(Keys::kSampleSize), c.size);
        EXPECT_EQ(aiff.intValue(Keys::kSampleFormat), c.format);
        EXPECT_EQ(aiff.intValue(Keys::kByteOrder), c.byteOrder);
        EXPECT_EQ(aiff.intValue(Keys::kFrameSize), frameBytes);
        EXPECT_EQ(aiff.intValue(Keys::kFrameCount), 10);
        EXPECT_EQ(aiff.floatValue(Keys::kSampleRate), 48000.0);
        EXPECT_EQ(aiff.handler->getDataOffset(), static_cast<int64>(12 + 8 + 18 + c.compression.size() + 16));
    }
    // An unknown compression type, and another form type, are refused.
    EXPECT_FALSE(MemoryAiff(form(comm(1, 1, 16, 8000, "ulaw" + std::string(2, '\0')) + ssnd("xx"), "AIFC")).ok);
    EXPECT_FALSE(MemoryAiff(form(comm(1, 1, 16, 8000) + ssnd("xx"), "WAVE")).ok);
}

TEST(AfAiffRead, ThirtyTwoBitPlainFilesAreFloatOnlyWithTheApplicationMarker) {
    const std::string marker = chunk("APPL", "CQev");
    const std::string body = comm(1, 2, 32, 44100);
    EXPECT_EQ(MemoryAiff(form(body + ssnd(std::string(8, '\0')))).intValue(Keys::kSampleFormat), 1);
    EXPECT_EQ(MemoryAiff(form(marker + body + ssnd(std::string(8, '\0')))).intValue(Keys::kSampleFormat), 2);
    EXPECT_EQ(MemoryAiff(form(body + marker + ssnd(std::string(8, '\0')))).intValue(Keys::kSampleFormat), 2);
    EXPECT_EQ(MemoryAiff(form(body + chunk("APPL", "Cqev") + ssnd(std::string(8, '\0')))).intValue(Keys::kSampleFormat),
              2);
}

TEST(AfAiffRead, InstrumentLoopsThroughTheirMarkers) {
    auto inst = [](int16 s0, int16 s1, int16 r0, int16 r1) {
        return chunk("INST", std::string("\x3C\xFB\x24\x30\x0A\x64", 6) + be16(3) + be16(1) + be16(s0) + be16(s1) +
                                 be16(r0 ? 1 : 0) + be16(r0) + be16(r1));
    };
    const std::string marks = chunk("MARK", be16(4) + marker(1, 100, "a") + marker(2, 200, "Start") +
                                                marker(3, 300, "End  ") + marker(4, 400, ""));
    const std::string head = comm(1, 1000, 16, 44100);
    const std::string data = ssnd(std::string(2000, '\0'));
    struct Case {
        const char* name;
        std::string chunks;
        std::vector<int64> loops;
        bool mirrored;
    } const cases[] = {
        {"sustain and release", marks + inst(1, 2, 3, 4), {100, 200, 300, 400}, false},
        {"sustain only", marks + inst(1, 2, 0, 0), {100, 200}, false},
        {"release repeats sustain under other ids",
         chunk("MARK", be16(4) + marker(1, 10, "") + marker(2, 20, "") + marker(3, 10, "") + marker(4, 20, "")) +
             inst(1, 2, 3, 4),
         {10, 20},
         true},
        {"release uses the sustain's ids", marks + inst(1, 2, 1, 2), {100, 200}, false},
        {"unknown sustain marker", marks + inst(7, 2, 3, 4), {}, false},
        {"four markers without instrument", marks, {100, 200, 300, 400}, false},
        {"three markers without instrument",
         chunk("MARK", be16(3) + marker(1, 1, "") + marker(2, 2, "") + marker(3, 3, "")),
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAiff aiff(form(head + c.chunks + data));
        ASSERT_TRUE(aiff.ok);
        EXPECT_EQ(aiff.loops(), c.loops);
        EXPECT_EQ(aiff.file.hasState(AudioFile::kFirstLoopMirrored), c.mirrored);
    }
    MemoryAiff aiff(form(head + marks + inst(1, 2, 3, 4) + data));
    EXPECT_EQ(aiff.intValue(AiffKeys::kSampleStart), 200);
    EXPECT_EQ(aiff.intValue(AiffKeys::kSampleEnd), 300);
    EXPECT_EQ(aiff.intValue(AiffKeys::kRootKey), 60);
    EXPECT_EQ(aiff.intValue(AiffKeys::kDetune), -5);
    EXPECT_EQ(aiff.intValue(AiffKeys::kLowKey), 36);
    EXPECT_EQ(aiff.intValue(AiffKeys::kHighKey), 48);
    EXPECT_EQ(aiff.intValue(AiffKeys::kLowVelocity), 10);
    EXPECT_EQ(aiff.intValue(AiffKeys::kHighVelocity), 100);
    EXPECT_EQ(aiff.intValue(AiffKeys::kLevel), 3);
}

TEST(AfAiffRead, OddChunksWithAndWithoutPadByteResynchronise) {
    const std::string head = comm(1, 4, 16, 44100);
    const std::string data = ssnd(std::string(8, '\x11'));
    const std::string odd = "NAME" + be32(3) + "abc";
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"padded", form(head + odd + '\0' + data)},
        {"unpadded", form(head + odd + data)},
        {"odd position", form(head + odd + "NOTE" + be32(2) + "xy" + '\x01' + data)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAiff aiff(c.bytes);
        ASSERT_TRUE(aiff.ok);
        EXPECT_EQ(aiff.intValue(Keys::kFrameCount), 4);
        EXPECT_EQ(c.bytes.substr(static_cast<size_t>(aiff.handler->getDataOffset()), 8), std::string(8, '\x11'));
    }
}

TEST(AfAiffRead, SliceTableGivesTempoAndBase) {
    auto rex = [](uint16 version) {
        std::string table = "REX " + be32(0xD1D1D1DA) + be16(version) + be32(0) + be16(2) + be32(120500);
        std::string block(1000, '\0');
        if (version == 999) block.replace(0, 4, be32(480));
        table += block + be32(0) + be32(100) + be32(0) + be32(100) + be32(200) + be32(100);
        return chunk("APPL", table);
    };
    for (uint16 version : {999, 1}) {
        MemoryAiff aiff(form(comm(1, 4, 16, 44100) + rex(version) + ssnd(std::string(8, '\0'))));
        ASSERT_TRUE(aiff.ok);
        EXPECT_EQ(aiff.intValue(AiffKeys::kChunkREX), 1);
        EXPECT_DOUBLE_EQ(aiff.floatValue(AiffKeys::kTempo), 120.5);
        EXPECT_EQ(aiff.intValue(AiffKeys::kPPQBase), version == 999 ? 480 : 960);
    }
}

TEST(AfAiffRead, FrameCountFromTheFileLength) {
    // COMM promises more frames than there are: the count the data allows, and the header marked for a rewrite.
    MemoryAiff short_(form(comm(2, 1000, 16, 44100) + ssnd(std::string(40, '\0'))));
    ASSERT_TRUE(short_.ok);
    EXPECT_EQ(short_.intValue(Keys::kFrameCount), 10);
    EXPECT_TRUE(short_.file.hasState(AudioFile::kModified));
    // A zero frame count with a zero SSND size, as a recorder leaves it.
    std::string bytes = form(comm(1, 0, 16, 44100) + "SSND" + be32(0) + be32(0) + be32(0) + std::string(20, '\0'));
    MemoryAiff open(bytes);
    ASSERT_TRUE(open.ok);
    EXPECT_EQ(open.intValue(Keys::kFrameCount), 10);
}

TEST(AfAiffCorrupt, TruncatedAndDamagedFilesAreRefusedOrBounded) {
    const std::string marks = chunk("MARK", be16(2) + marker(1, 1, "x") + marker(2, 3, ""));
    const std::string good = form(comm(2, 4, 16, 44100) + marks + chunk("ANNO", "note") + ssnd(std::string(16, 'a')));
    ASSERT_TRUE(MemoryAiff(good).ok);
    // Every truncation: refused, or accepted with frames that lie within the bytes.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string cut = good.substr(0, length);
        MemoryAiff aiff(cut);
        if (!aiff.ok) continue;
        // The header's count stands when not one whole frame is there (a file still being recorded).
        const int64 frames = aiff.intValue(Keys::kFrameCount);
        const int64 available =
            (static_cast<int64>(cut.size()) - aiff.handler->getDataOffset()) / aiff.intValue(Keys::kFrameSize);
        EXPECT_GE(available, 0);
        if (available > 0) {
            EXPECT_LE(frames, available);
        }
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    } const cases[] = {
        {"empty", "", false},
        {"no form", comm(1, 1, 16, 44100) + ssnd("xx"), false},
        {"no COMM", form(ssnd("xx")), false},
        {"no SSND", form(comm(1, 1, 16, 44100)), false},
        {"zero channels", form(comm(0, 1, 16, 44100) + ssnd("xx")), false},
        {"too many channels", form(comm(999, 1, 16, 44100) + ssnd("xx")), false},
        {"zero bits", form(comm(1, 1, 0, 44100) + ssnd("xx")), false},
        {"40 bits", form(comm(1, 1, 40, 44100) + ssnd("xxxxx")), false},
        {"zero rate", form(comm(1, 1, 16, 0) + ssnd("xx")), false},
        {"infinite rate", form(comm(1, 1, 16, std::numeric_limits<double>::infinity()) + ssnd("xx")), false},
        {"short COMM", form(chunk("COMM", be16(1) + be32(1)) + ssnd("xx")), false},
        {"AIFC COMM without compression", form(comm(1, 1, 16, 44100) + ssnd("xx"), "AIFC"), false},
        {"SSND offset past the end", form(comm(1, 1, 16, 44100) + chunk("SSND", be32(5000) + be32(0) + "xx")), false},
        {"SSND size past the end", form(comm(1, 1, 16, 44100) + "SSND" + be32(0x7FFFFFF0) + be32(0) + be32(0) + "xx"),
         true},
        {"negative chunk size", form(comm(1, 1, 16, 44100) + "JUNK" + be32(0x80000000) + ssnd("xx")), false},
        {"huge marker count", form(comm(1, 1, 16, 44100) + chunk("MARK", be16(65535) + marker(1, 1, "")) + ssnd("xx")),
         true},
        {"marker name past the chunk",
         form(comm(1, 1, 16, 44100) + chunk("MARK", be16(1) + be16(1) + be32(0) + "\xFF") + ssnd("xx")), true},
        {"short INST", form(comm(1, 1, 16, 44100) + chunk("INST", "abc") + ssnd("xx")), true},
        {"short slice table", form(comm(1, 1, 16, 44100) + chunk("APPL", "REX " + be32(0xD1D1D1DA)) + ssnd("xx")),
         true},
        {"short broadcast", form(comm(1, 1, 16, 44100) + chunk("APPL", "bext" + std::string(5, 'x')) + ssnd("xx")),
         true},
        {"iXML past the end", form(comm(1, 1, 16, 44100) + ssnd("xx")) + "iXML" + be32(0x7000000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAiff aiff(c.bytes);
        EXPECT_EQ(aiff.ok, c.accepted);
        if (!aiff.ok) continue;
        EXPECT_LE(aiff.handler->getDataOffset() + aiff.intValue(Keys::kFrameCount) * aiff.intValue(Keys::kFrameSize),
                  static_cast<int64>(c.bytes.size()));
    }
}

} // namespace
} // namespace Korvane::AiffTests

namespace Korvane::AiffTests {
namespace {

TEST(AfAiffFile, OpeningATruncatedFileNeverWritesIt) {
    TemporaryFolder folder;
    for (const char* extension : {".aif", ".aiff"}) {
        const std::string name = folder.file(std::string("unfinished") + extension);
        // A recorder's file: COMM promises 5000 frames, 250 are there.
        const std::string bytes = form(comm(2, 5000, 16, 44100) + ssnd(std::string(1000, '\x05')));
        writeFile(name, bytes);
        AIFFFileHandler::registerAiffTypes();
        FNPath* path = nativePath(name);
        AudioFile file(path);
        path->release();
        ASSERT_NE(file.getHandler(), nullptr);
        EXPECT_TRUE(file.getHandler()->isTypeOf("AIFFFileHandler"));
        EXPECT_EQ(file.getFrameCount(), 250);
        EXPECT_EQ(readFile(name), bytes);
        // Saving stores the repaired count.
        ASSERT_TRUE(file.getHandler()->updateHeader());
        EXPECT_EQ(get32(readFile(name), 22), 250u);
    }
}

} // namespace
} // namespace Korvane::AiffTests
