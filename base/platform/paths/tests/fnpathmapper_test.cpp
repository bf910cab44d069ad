// The path mapper: prefixes from one example, candidates by prefix and by search folder.
#include "base/platform/paths/fnpathmapper.h"

#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Korvane {
namespace {

FNPath path(const std::string& text, int16 type = FPath::kFile) {
    return FNPath(String(text.c_str()), type);
}

std::string textOf(FNPath* mapped) {
    if (!mapped) return "<none>";
    String text = mapped->getFullPathText();
    text.toMultiByte(65001);
    std::string result = text.text8() ? text.text8() : "";
    mapped->release();
    return result;
}

TEST(PathMapper, PrefixesFromTheExamplesEnds) {
    struct Case {
        const char* missing;
        const char* found;
        bool valid;
        const char* oldPrefix;
        const char* newPrefix;
    };
    const Case cases[] = {
        {"/old/Samples/Drums/kick.wav", "/mnt/backup/Samples/Drums/kick.wav", true, "/old", "/mnt/backup"},
        {"/a/x/kick.wav", "/b/y/kick.wav", true, "/a/x", "/b/y"},                     // last characters differ
        {"/data/SAMPLES/kick.wav", "/disk/samples/kick.wav", true, "/data", "/disk"}, // case ignored
        {"/s/Drums/kick.wav", "/mnt/s/Drums/kick.wav", false, nullptr, nullptr},      // one folder ends in the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        FNPathMapper mapper(path(c.missing), path(c.found));
        EXPECT_EQ(mapper.isPrefixValid(), c.valid);
        EXPECT_EQ(mapper.searchFolderCount(), 1);
        if (!c.valid) continue;
        EXPECT_TRUE(mapper.getOldPrefix().equals8(c.oldPrefix)) << mapper.getOldPrefix().text8();
        EXPECT_TRUE(mapper.getNewPrefix().equals8(c.newPrefix));
    }
}

TEST(PathMapper, CandidatesByPrefixAndFolder) {
    FNPathMapper mapper(path("/old/Samples/Drums/kick.wav"), path("/mnt/backup/Samples/Drums/kick.wav"));
    EXPECT_EQ(textOf(mapper.mapByPrefix(path("/old/Samples/Keys/pad.wav"))), "/mnt/backup/Samples/Keys/pad.wav");
    EXPECT_EQ(textOf(mapper.mapByPrefix(path("/OLD/Samples/Keys/pad.wav"))), "/mnt/backup/Samples/Keys/pad.wav");
    EXPECT_EQ(textOf(mapper.mapByPrefix(path("/other/pad.wav"))), "<none>");
    EXPECT_EQ(textOf(mapper.mapByPrefix(path("/ol"))), "<none>");
    EXPECT_EQ(textOf(mapper.candidateInFolder(path("/old/Samples/Keys/pad.wav"), 0, false)),
              "/mnt/backup/Samples/Drums/pad.wav");
    EXPECT_EQ(textOf(mapper.candidateInFolder(path("/x/pad.wav"), 1, true)), "<none>");

    FNPathMapper none;
    EXPECT_EQ(textOf(none.mapByPrefix(path("/old/a.wav"))), "<none>");
}

TEST(PathMapper, MapPathAnswersTheFirstThatExists) {
    // A folder of this run's own: test programs of several builds may run at once.
    NativeFilesTest::TemporaryFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::filesystem::path& root = folder.path();
    std::filesystem::create_directories(root / "new/Drums");
    std::ofstream(root / "new/Drums/snare.wav") << "x";
    std::ofstream(root / "new/Drums/kick.wav") << "x";

    FNPathMapper mapper(path((root / "old/Drums/kick.wav").string()), path((root / "new/Drums/kick.wav").string()));
    EXPECT_EQ(textOf(mapper.mapPath(path((root / "old/Drums/snare.wav").string()), false)),
              (root / "new/Drums/snare.wav").string());
    // Not under the old prefix: found by name in the first search folder.
    EXPECT_EQ(textOf(mapper.mapPath(path("/elsewhere/snare.wav"), false)), (root / "new/Drums/snare.wav").string());
    EXPECT_EQ(textOf(mapper.mapPath(path((root / "old/Drums/missing.wav").string()), true)), "<none>");
}

} // namespace
} // namespace Korvane
