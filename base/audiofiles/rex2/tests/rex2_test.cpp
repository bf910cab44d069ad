// The sliced-loop binding without the library on this machine: the loader reports it missing, the type is
// not registered, files are refused cleanly and previews are unavailable; the version window and the
// slice timing arithmetic.
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/rex2/rex2filehandler.h"
#include "base/audiofiles/rex2/rex2library.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

TEST(AfRex2Library, VersionWindow) {
    struct Case {
        uint32 major, minor, build;
        int32 result;
    } const cases[] = {
        {1, 7, 0, REX2Library::kWrongVersion}, {1, 1, 0, REX2Library::kWrongVersion}, {1, 1, 1, REX2Library::kOk},
        {1, 6, 999, REX2Library::kOk},         {0, 0, 0, REX2Library::kWrongVersion}, {2, 0, 0, REX2Library::kTooNew},
    };
    for (const Case& c : cases)
        EXPECT_EQ(REX2Library::checkVersion(c.major, c.minor, c.build), c.result)
            << c.major << "." << c.minor << "." << c.build;
}

TEST(AfRex2Library, SliceGapAndPreviewLength) {
    EXPECT_EQ(REX2Library::sliceGap(44100), 11025);
    EXPECT_EQ(REX2Library::sliceGap(48000), 12000);
    EXPECT_EQ(REX2Library::previewLength(61440, 120000, 44100), 88200);
    EXPECT_EQ(REX2Library::previewLength(61440, 0, 44100), 0);
}

TEST(AfRex2Library, AbsentLibraryLeavesTheFeatureUnavailable) {
    EXPECT_EQ(REX2Library::load(), REX2Library::kNotFound);
    EXPECT_FALSE(REX2Library::isLoaded());
    EXPECT_TRUE(REX2Library::probe());
    EXPECT_FALSE(REX2Library::previewsEnabled());
    for (int32 i = 0; i < AudioFileHandler::getHandlerCount(); ++i)
        EXPECT_NE(AudioFileHandler::getHandlerFileType(i), rex2FileType());

    // A file handed to the handler directly is refused and nothing is set.
    AudioFile file;
    auto* handler = new REX2FileHandler(&file);
    file.setHandler(handler);
    std::string bytes = "CAT " + std::string(100, 'x');
    FMemoryStream stream(bytes.data(), static_cast<int64>(bytes.size()));
    file.setState(AudioFile::kLoading, true);
    EXPECT_FALSE(handler->parseHeader(&stream));
    file.setState(AudioFile::kLoading, false);
    EXPECT_FALSE(file.attributeSet().has("ChunkREX"));
    EXPECT_FALSE(handler->canPreview());
    EXPECT_FALSE(handler->startPreview());
    EXPECT_FALSE(handler->stopPreview());
    EXPECT_EQ(handler->getPreviewLength(), 0);
    EXPECT_EQ(handler->createWriteStream(0), nullptr);
    EXPECT_FALSE(handler->canSave());
    EXPECT_EQ(handler->getMaxFrameCount(), 0x7FFFFFFF);
    AudioAccessStream* access = handler->createReadStream(0);
    ASSERT_NE(access, nullptr);
    float frames[8] = {};
    EXPECT_EQ(access->readFrames(4, frames), 0);
    EXPECT_EQ(access->seekFrame(0), -1);
    EXPECT_EQ(access->tellFrame(), -1);
    access->releaseStream();

    // A document made without the library is invalid; previewers are not made.
    REX2Library::Document document(&stream);
    EXPECT_FALSE(document.isValid());
    int32 position = 0, length = 0;
    EXPECT_EQ(document.getSliceInfo(0, position, length), REX2Library::kNotAvailable);
    FNPath* path = AudioFileTestSupport::nativePath("/nonexistent/loop.rex");
    EXPECT_EQ(REX2Previewer::create(path), nullptr);
    path->release();
    EXPECT_TRUE(REX2Library::shutDown());
}

} // namespace
} // namespace Korvane
