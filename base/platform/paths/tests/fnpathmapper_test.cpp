// The path mapper: prefixes from one example, candidates by prefix and by search folder.
#include "base/platform/paths/fnpathmapper.h"

#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/files/uprogresshook.h"
#include "base/io/paths/fnpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Counts steps and cancels after a given number of them.
class CancellingHook : public UProgressHook {
public:
    explicit CancellingHook(int32 cancelAfter) : cancelAfter(cancelAfter) {}
    void begin() override {
        ++begins;
        UProgressHook::begin();
    }
    void end() override {
        ++ends;
        UProgressHook::end();
    }
    void step(int32 n) override {
        steps += n;
        if (cancelAfter >= 0 && steps >= cancelAfter && cancelFlag) *cancelFlag = 1;
    }
    int32 cancelAfter;
    int32 steps = 0;
    int32 begins = 0;
    int32 ends = 0;
};

std::vector<std::string> searchFoldersOf(const FNPathMapper& mapper, const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (int32 i = 0; i < mapper.searchFolderCount(); ++i) {
        FNPath probe = path("/x/probe.wav");
        // The search folder itself: the candidate for a path of the same name in the first search
        // folder is a copy of it; for the others the candidate's folder.
        FNPath* candidate = mapper.candidateInFolder(probe, i, true);
        std::string text = candidate ? NativeFilesTest::fullText(*candidate) : "<none>";
        if (candidate) candidate->release();
        const std::string prefix = root.string();
        if (text.rfind(prefix, 0) == 0) text = text.substr(prefix.size());
        names.push_back(text);
    }
    return names;
}

TEST(PathMapper, SearchFoldersBreadthFirstFourLevelsDown) {
    NativeFilesTest::TemporaryFolder folder;
    const std::filesystem::path& root = folder.path();
    std::filesystem::create_directories(root / "lib/a/b/c/d/e");
    std::filesystem::create_directories(root / "lib/z");
    std::ofstream(root / "lib/file.wav") << "x";
    std::filesystem::create_directory_symlink(root / "lib/z", root / "lib/link");

    FNPathMapper mapper(NativeFilesTest::nativePath(root / "lib", FPath::kFolder));
    ASSERT_EQ(mapper.searchFolderCount(), 1);
    CancellingHook hook(-1);
    EXPECT_TRUE(mapper.addSearchFolders(nullptr, &hook));
    EXPECT_EQ(hook.begins, 1);
    EXPECT_EQ(hook.ends, 1);
    EXPECT_EQ(hook.getCancelFlag(), nullptr); // forgotten at the end
    EXPECT_GE(hook.steps, 5);
    const std::vector<std::string> folders = searchFoldersOf(mapper, root);
    // The start, then level by level (the order within a level is the system's); e lies five levels
    // down and the link is skipped.
    ASSERT_EQ(folders.size(), 6u);
    EXPECT_EQ(folders[0], "/lib/probe.wav");
    std::vector<std::string> levelOne(folders.begin() + 1, folders.begin() + 3);
    std::sort(levelOne.begin(), levelOne.end());
    EXPECT_EQ(levelOne, (std::vector<std::string>{"/lib/a/probe.wav", "/lib/z/probe.wav"}));
    EXPECT_EQ(folders[3], "/lib/a/b/probe.wav");
    EXPECT_EQ(folders[4], "/lib/a/b/c/probe.wav");
    EXPECT_EQ(folders[5], "/lib/a/b/c/d/probe.wav");

    // Again from a folder already listed: nothing doubles.
    EXPECT_TRUE(mapper.addSearchFolders(nullptr, nullptr));
    EXPECT_EQ(mapper.searchFolderCount(), 6);
    // A start folder that does not exist.
    FNPath missing = NativeFilesTest::nativePath(root / "nothing", FPath::kFolder);
    EXPECT_FALSE(mapper.addSearchFolders(&missing, nullptr));
    EXPECT_EQ(mapper.searchFolderCount(), 6);
}

TEST(PathMapper, CancelledWalkKeepsWhatItFound) {
    NativeFilesTest::TemporaryFolder folder;
    const std::filesystem::path& root = folder.path();
    for (const char* name : {"a", "b", "c", "d"})
        std::filesystem::create_directories(root / "lib" / name / "inner");
    FNPathMapper mapper;
    CancellingHook hook(2);
    FNPath start = NativeFilesTest::nativePath(root / "lib", FPath::kFolder);
    EXPECT_FALSE(mapper.addSearchFolders(&start, &hook));
    EXPECT_EQ(hook.ends, 1);
    EXPECT_EQ(mapper.searchFolderCount(), 3); // the start and the two folders stepped over before the cancel
}

TEST(PathMapper, LaterSearchFoldersNeedTheSameFolderNameUnlessLoose) {
    NativeFilesTest::TemporaryFolder folder;
    const std::filesystem::path& root = folder.path();
    std::filesystem::create_directories(root / "first");
    std::filesystem::create_directories(root / "lib/Other");
    std::filesystem::create_directories(root / "lib/Drums");
    std::ofstream(root / "lib/Other/tom.wav") << "x";
    std::ofstream(root / "lib/Drums/ride.wav") << "x";
    FNPathMapper mapper(NativeFilesTest::nativePath(root / "first", FPath::kFolder));
    FNPath start = NativeFilesTest::nativePath(root / "lib", FPath::kFolder);
    ASSERT_TRUE(mapper.addSearchFolders(&start, nullptr));
    EXPECT_EQ(textOf(mapper.mapPath(path("/gone/Drums/tom.wav"), false)), "<none>");
    EXPECT_EQ(textOf(mapper.mapPath(path("/gone/Drums/tom.wav"), true)), (root / "lib/Other/tom.wav").string());
    EXPECT_EQ(textOf(mapper.mapPath(path("/gone/Drums/ride.wav"), false)), (root / "lib/Drums/ride.wav").string());
}

} // namespace
} // namespace Korvane
