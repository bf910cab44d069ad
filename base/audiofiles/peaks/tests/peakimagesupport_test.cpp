// The shared pieces of the peak image code: file type, accessor identifier, block pool, texts, flag bits.
#include "base/audiofiles/access/audiobufferpool.h"
#include "base/audiofiles/peaks/audioimagefile.h"
#include "base/audiofiles/peaks/peakimagesupport.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/text/translatedtext.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

std::u16string text16(const String& text) {
    std::u16string result;
    for (uint32 i = 0; i < text.length(); ++i)
        result.push_back(text.getChar16(i));
    return result;
}

TEST(AfPeakImageSupport, FileTypeAndAccessorIdentifier) {
    const FFileType& type = peakFileType();
    EXPECT_EQ(text16(type.getName()), u"Audio Image File");
    EXPECT_EQ(type.getMacType(), FFileType::macTypeFromText("PEAK"));
    EXPECT_EQ(text16(type.getMimeType()), u"application/x-vnd.korvane-peak"); // kept in lower case
    EXPECT_EQ(IAudioImageAccessor::iid, FUID(0x83F3BF8A, 0x1601474C, 0xB71EA8F3, 0xFD7378DC));
}

TEST(AfPeakImageSupport, CachesTakeTheirBlockTablesFromThePoolAndGiveThemBack) {
    const int32 sparesBefore = peakBlockPool().spareCount();
    {
        AudioImageCache cache(0);
        setupImageCacheBlocks(cache, 8192, 100);
        EXPECT_EQ(cache.getBlockLength(), 8192);
        EXPECT_GE(cache.getBlockTable().getCapacity(), 800u);
        EXPECT_EQ(cache.getBlockTable().getUsed(), 0u);
    }
    EXPECT_EQ(peakBlockPool().spareCount(), sparesBefore + 1) << "the table went back to the pool";
    EXPECT_LE(peakBlockPool().getLimit(), 0) << "no limit on spares";
    {
        AudioImageCache cache(0);
        setupImageCacheBlocks(cache, 8192, 50);
        EXPECT_EQ(peakBlockPool().spareCount(), sparesBefore) << "a spare that is large enough is reused";
        setupImageCacheBlocks(cache, 4096, 0);
        EXPECT_EQ(cache.getBlockLength(), 4096);
        EXPECT_EQ(cache.getBlockTable().getCapacity(), 0u);
    }
}

TEST(AfPeakImageSupport, ProgressTextsAndFlagBits) {
    EXPECT_EQ(std::u16string(translatedText(updateImageText)), u"Update Image");
    EXPECT_EQ(std::u16string(translatedText(updatingImageText)), u"Updating Image on \"%s\"");
    const struct {
        uint32 before;
        bool on;
        uint32 bit2, bit4;
    } cases[] = {{0, true, 4, 16},
                 {0xFFFFFFFF, false, 0xFFFFFFFB, 0xFFFFFFEF},
                 {4 | 16, true, 4 | 16, 4 | 16},
                 {1, false, 1, 1}};
    for (const auto& c : cases) {
        uint32 flags = c.before;
        setFlagBit2(flags, c.on);
        EXPECT_EQ(flags, c.bit2);
        flags = c.before;
        setFlagBit4(flags, c.on);
        EXPECT_EQ(flags, c.bit4);
    }
}

} // namespace
} // namespace Korvane
