#include "base/core/startup/onetimeprocedure.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/preferences/fdefaultpool.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

std::u16string stored(const char8* key) {
    const char16* text = FDefaultPool::getMainStore().getString(FNPath::kDefaultPathsGroup, key);
    return text ? text : u"<none>";
}

TEST(IoDefaultPaths, StoreAndLoadThroughTheGroup) {
    const char8* key = "Default Path for \".wav\" Files";
    FNPath chosen = nativePath("/home/user/Samples/", FPath::kFolder);
    chosen.storeDefault(key);
    EXPECT_EQ(stored(key), u"/home/user/Samples");

    FNPath loaded = nativePath("/elsewhere/file.txt", FPath::kFolder);
    ASSERT_TRUE(loaded.loadDefault(key));
    EXPECT_TRUE(loaded.isFolder()) << "keeps its own type";
    EXPECT_EQ(fullText(loaded), fullText(chosen));

    FNPath untouched = nativePath("/stays/here.txt");
    EXPECT_FALSE(untouched.loadDefault("No such key"));
    EXPECT_FALSE(untouched.loadDefault(nullptr));
    EXPECT_EQ(fullText(untouched), "/stays/here.txt");
    untouched.storeDefault("");
    untouched.storeDefault(nullptr);
    EXPECT_EQ(stored(""), u"<none>");
}

TEST(IoDefaultPaths, TheDefaultFolderFollowsThePreferences) {
    ASSERT_TRUE(OneTimeProcedure::runStartProcedures(50));
    FDefaultPool& store = FDefaultPool::getMainStore();
    const bool wasIgnored = FDefaultPool::isIgnored();
    FDefaultPool::setIgnored(true); // the user's preferences file is never written here

    FNPath remembered = nativePath("/remembered/folder/", FPath::kFolder);
    remembered.storeDefault(FNFileSystem::kGlobalDefaultKey);
    ASSERT_TRUE(store.restoreAutoSavers()); // runs the post-load callbacks
    FNPath* folder = FNFileSystem::instance().getDefaultFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(fullText(*folder), "/remembered/folder");

    folder->setPathAndType(String(u"/changed/later/"), FPath::kFolder);
    EXPECT_TRUE(store.save(true)); // runs the pre-save callbacks
    EXPECT_EQ(stored(FNFileSystem::kGlobalDefaultKey), u"/changed/later");
    FDefaultPool::setIgnored(wasIgnored);
}

} // namespace
} // namespace Korvane
