// Slice tables of sliced loops: written from the file's slice list, read back into it, damaged tables left
// out whole, and the slices rescaled when the sample rate changes.
#include "base/audiofiles/aiff/tests/aifftesthelpers.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/slices/paudioslices.h"
#include "base/core/object/iptr.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <vector>

namespace Korvane::AiffTests {
namespace {

using Slice = PAudioSlices::Slice;

std::vector<Slice> slicesOf(const KrMedia::PAttributes& set) {
    std::vector<Slice> out;
    IPtr<PAudioSlices> list(PAudioSlices::fromAttributes(set), false);
    for (int32 i = 0; list && i < list->countSlices(); ++i)
        out.push_back(list->getSlice(i));
    return out;
}

void storeSlices(MemoryAiff& aiff, double tempo, int32 ppqBase, const std::vector<Slice>& slices) {
    PAudioSlices list;
    list.setTempo(tempo);
    list.setPPQBase(ppqBase);
    for (const Slice& slice : slices)
        list.addSlice(slice.position, slice.length, slice.ppq);
    list.toAttributes(aiff.set());
}

// The bytes of a slice table chunk as the sliced-loop format lays it out.
std::string sliceTable(uint16 count, const std::vector<int32>& values, uint32 magic = 0xD1D1D1DA) {
    std::string table = "REX " + be32(magic) + be16(999) + be32(0) + be16(count) + be32(125000) + be32(480);
    table += std::string(996, '\0');
    for (int32 value : values)
        table += be32(static_cast<uint32>(value));
    return table;
}

TEST(AfAiffSlices, WrittenTablesReadBackWithTheirLayout) {
    const std::vector<Slice> slices = {{0, 1200, 0}, {1200, 800, 3840}, {2000, 2410, 7680}, {-5, 7, -960}};
    struct Case {
        const char* name;
        int32 loops;
        bool isFloat;
        int64 dataOffset;
    } const cases[] = {
        // 54 + 1028 + 4 x 12 = 1130: a 2-byte ANNO chunk pads it to 1140.
        {"plain", 0, false, 1140},
        // 54 + 54 for the instrument chunks + 1076 = 1184, a multiple of 4.
        {"with a loop", 1, false, 1184},
        // 54 + 26 for the floating-point form + 1076 = 1156.
        {"floating point", 0, true, 1156},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAiff aiff;
        aiff.format(1, c.isFloat ? 32 : 16, 44100, c.isFloat ? 2 : 1);
        for (int32 k = 0; k < c.loops; ++k)
            aiff.file.addLoop(10, 20);
        storeSlices(aiff, 126.5, 15360, slices);
        aiff.file.setWriteRefused(true);
        const std::string frames(c.isFloat ? 64 : 32, '\x5A');
        const std::string bytes = aiff.write(frames, 16);
        EXPECT_FALSE((aiff.file.getFlags() & AudioStream::kRefusesWriteFlag));
        ASSERT_EQ(aiff.handler->getDataOffset(), c.dataOffset);
        EXPECT_EQ(bytes.size(), static_cast<size_t>(c.dataOffset) + frames.size());
        EXPECT_EQ(get32(bytes, 4), bytes.size() - 8);
        const size_t at = bytes.find("APPL");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(get32(bytes, at + 4), 1020u + 12 * slices.size());
        EXPECT_EQ(bytes.substr(at + 8, 4), "REX ");
        EXPECT_EQ(get32(bytes, at + 12), 0xD1D1D1DAu);
        EXPECT_EQ(get32(bytes, at + 16) >> 16, 999u);
        EXPECT_EQ(get32(bytes, at + 20) & 0xFFFF, slices.size());
        EXPECT_EQ(get32(bytes, at + 24), 126500u);
        EXPECT_EQ(get32(bytes, at + 28), 15360u);

        MemoryAiff back(bytes);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.intValue(AiffKeys::kChunkREX), 1);
        EXPECT_DOUBLE_EQ(back.floatValue(AiffKeys::kTempo), 126.5);
        EXPECT_EQ(back.intValue(AiffKeys::kPPQBase), 15360);
        EXPECT_EQ(slicesOf(back.set()), slices);
        EXPECT_EQ(back.intValue(Keys::kFrameCount), 16);
        EXPECT_EQ(bytes.substr(static_cast<size_t>(back.handler->getDataOffset())), frames);
        // A file with a slice table is opened read-only.
        EXPECT_TRUE((back.file.getFlags() & AudioStream::kRefusesWriteFlag));
    }
}

TEST(AfAiffSlices, SlicedFilesOpenInLibsndfileWithTheirFrames) {
    MemoryAiff aiff;
    aiff.format(2, 16, 44100, 1);
    storeSlices(aiff, 100, 960, {{0, 30, 0}, {30, 33, 480}});
    std::string frames;
    for (int32 i = 0; i < 63 * 2; ++i)
        frames += be16(static_cast<uint16>(i * 301));
    TemporaryFolder folder;
    const std::string name = folder.file("sliced.aiff");
    writeFile(name, aiff.write(frames, 63));
    SF_INFO info{};
    SNDFILE* reference = sf_open(name.c_str(), SFM_READ, &info);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(info.frames, 63);
    EXPECT_EQ(info.channels, 2);
    std::vector<short> samples(63 * 2);
    EXPECT_EQ(sf_readf_short(reference, samples.data(), 63), 63);
    sf_close(reference);
    for (int32 i = 0; i < 63 * 2; ++i)
        ASSERT_EQ(static_cast<uint16>(samples[i]), static_cast<uint16>(i * 301)) << i;
}

TEST(AfAiffSlices, FractionsAreTruncatedAndAnEmptyListWritesNoTable) {
    MemoryAiff aiff;
    aiff.format(1, 16, 44100, 1);
    storeSlices(aiff, 120.0004, 960, {});
    auto* list = AudioFile::asObjectList(aiff.set().getObject(AiffKeys::kSliceList));
    ASSERT_NE(list, nullptr);
    KrMedia::PAttributes* marker = AudioFile::newAttributeSet();
    marker->setFloat(AiffKeys::kMarkerStart, 10.9, 0);
    marker->setFloat(AiffKeys::kMarkerEnd, 99.99, 0);
    marker->setFloat("AudioMarkerRefTime", 479.7, 0);
    list->append(static_cast<FUnknown*>(static_cast<FObject*>(marker)));
    marker->release();
    MemoryAiff back(aiff.write(std::string(4, '\0'), 2));
    ASSERT_TRUE(back.ok);
    EXPECT_DOUBLE_EQ(back.floatValue(AiffKeys::kTempo), 120.0);
    EXPECT_EQ(slicesOf(back.set()), (std::vector<Slice>{{10, 99, 479}}));
    list->release();

    MemoryAiff empty;
    empty.format(1, 16, 44100, 1);
    storeSlices(empty, 120, 960, {});
    const std::string bytes = empty.write(std::string(4, '\0'), 2);
    EXPECT_EQ(bytes.find("REX "), std::string::npos);
    EXPECT_EQ(empty.handler->getDataOffset(), 64);
}

TEST(AfAiffSlices, DamagedTablesAreLeftOutWhole) {
    const std::string sound = ssnd(std::string(8, '\x11'));
    const std::vector<int32> two = {0, 100, 0, 100, 200, 480};
    struct Case {
        const char* name;
        std::string bytes;
        bool sliced;
    } const cases[] = {
        {"whole", form(comm(1, 4, 16, 44100) + chunk("APPL", sliceTable(2, two)) + sound), true},
        {"count beyond the chunk", form(comm(1, 4, 16, 44100) + chunk("APPL", sliceTable(3, two)) + sound), false},
        {"huge count", form(comm(1, 4, 16, 44100) + chunk("APPL", sliceTable(65535, two)) + sound), false},
        {"chunk size beyond the file",
         form(comm(1, 4, 16, 44100) + sound + "APPL" + be32(1020 + 12 * 40) + sliceTable(40, two)), false},
        {"file cut inside the slices",
         form(comm(1, 4, 16, 44100) + sound + chunk("APPL", sliceTable(2, two))).substr(0, 1100), false},
        {"wrong magic", form(comm(1, 4, 16, 44100) + chunk("APPL", sliceTable(2, two, 0xD1D1D1DB)) + sound), false},
        {"no slices", form(comm(1, 4, 16, 44100) + chunk("APPL", sliceTable(0, {})) + sound), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAiff aiff(c.bytes);
        ASSERT_TRUE(aiff.ok);
        EXPECT_EQ(aiff.intValue(Keys::kChannels), 1);
        EXPECT_EQ(aiff.set().has(AiffKeys::kChunkREX), c.sliced);
        EXPECT_EQ(aiff.set().has(AiffKeys::kSliceList), c.sliced);
        EXPECT_EQ(aiff.set().has(AiffKeys::kTempo), c.sliced);
        EXPECT_EQ(aiff.set().has(AiffKeys::kPPQBase), c.sliced);
        if (c.sliced) {
            EXPECT_EQ(slicesOf(aiff.set()), (std::vector<Slice>{{0, 100, 0}, {100, 200, 480}}));
            EXPECT_DOUBLE_EQ(aiff.floatValue(AiffKeys::kTempo), 125.0);
        }
    }
}

TEST(AfAiffSlices, SampleRateChangeRescalesStartAndEnd) {
    MemoryAiff aiff;
    storeSlices(aiff, 120, 960, {{0, 44100, 0}, {44100, 22050, 960}, {-441, 441, 1920}});
    auto* list = AudioFile::asObjectList(aiff.set().getObject(AiffKeys::kSliceList));
    ASSERT_NE(list, nullptr);
    // A record without an end keeps its start.
    KrMedia::PAttributes* partial = AudioFile::newAttributeSet();
    partial->setFloat(AiffKeys::kMarkerStart, 300, 0);
    list->append(static_cast<FUnknown*>(static_cast<FObject*>(partial)));

    aiff.handler->sampleRateChanged(44100, 48000);
    const double ratio = static_cast<double>(48000.0f / 44100.0f);
    const double expected[3][2] = {{0, 44100 * ratio}, {44100 * ratio, 22050 * ratio}, {-441 * ratio, 441 * ratio}};
    for (int32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* marker = static_cast<KrMedia::PAttributes*>(CmObject::fromUnknown(list->at(i)));
        double start = 0, end = 0, refTime = 0;
        ASSERT_TRUE(marker->getFloat(AiffKeys::kMarkerStart, start));
        ASSERT_TRUE(marker->getFloat(AiffKeys::kMarkerEnd, end));
        EXPECT_DOUBLE_EQ(start, expected[i][0]);
        EXPECT_DOUBLE_EQ(end, expected[i][1]);
        EXPECT_TRUE(marker->getFloat("AudioMarkerRefTime", refTime));
        EXPECT_DOUBLE_EQ(refTime, 960.0 * i);
    }
    double start = 0;
    EXPECT_TRUE(partial->getFloat(AiffKeys::kMarkerStart, start));
    EXPECT_DOUBLE_EQ(start, 300);

    // From a rate of 0 nothing changes.
    aiff.handler->sampleRateChanged(0, 48000);
    auto* first = static_cast<KrMedia::PAttributes*>(CmObject::fromUnknown(list->at(1)));
    double end = 0;
    ASSERT_TRUE(first->getFloat(AiffKeys::kMarkerEnd, end));
    EXPECT_DOUBLE_EQ(end, 22050 * ratio);
    partial->release();
    list->release();
}

} // namespace
} // namespace Korvane::AiffTests
