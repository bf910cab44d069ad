// The native file system on a temporary folder: streams, deleting, renaming, moving, copying, folders,
// attributes, times, names and the error numbers.
#include "base/io/files/fnfilesystem.h"

#include "base/core/object/iptr.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/files/uprogresshook.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <set>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

constexpr int32 kWrite = FFileSystem::kOpenWrite;
constexpr int32 kReadShared = FFileSystem::kOpenRead | FFileSystem::kShareRead;

class IoNativeFiles : public ::testing::Test {
protected:
    // Names in the folder, without the test's own probes.
    std::set<std::string> listing(const fs::path& path) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(path))
            names.insert(entry.path().filename().string());
        return names;
    }

    bool writeThrough(FPath& path, const std::string& content) {
        FStream* stream = native.createStream(&path, kWrite);
        if (!stream) return false;
        const bool written =
            stream->writeRaw(content.data(), static_cast<int64>(content.size())) == static_cast<int64>(content.size());
        native.closeStream(stream);
        return written;
    }

    FNFileSystem& native = FNFileSystem::instance();
    TemporaryFolder folder;
};

TEST_F(IoNativeFiles, IsOneProcessWideObject) {
    EXPECT_EQ(&FNFileSystem::instance(), &native);
    EXPECT_EQ(native.addRef(), 1u);
    EXPECT_EQ(native.release(), 1u);
    EXPECT_STREQ(native.className(), "FNFileSystem");
    EXPECT_TRUE(native.isTypeOf("FFileSystem", true));
    EXPECT_TRUE(native.isTypeOf("CmObject", true));
    EXPECT_EQ(native.getMetaClass(), &FFileSystem::metaClassRecord);
    EXPECT_NE(native.getDefaultFolder(), nullptr);

    CmObject* copy = native.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isTypeOf("FNFileSystem", false));
    EXPECT_EQ(static_cast<FNFileSystem*>(copy)->getDefaultFolder(), native.getDefaultFolder());
    EXPECT_EQ(&FNFileSystem::instance(), &native); // the copy does not become the native file system
    delete static_cast<FNFileSystem*>(copy);
}

TEST_F(IoNativeFiles, CreateStreamMakesMissingFoldersAndEmptiesFiles) {
    const fs::path file = folder / "one/two/new.txt";
    FNPath path = nativePath(file);
    ASSERT_TRUE(writeThrough(path, "first content"));
    EXPECT_TRUE(fs::is_directory(folder / "one/two"));
    EXPECT_EQ(readFile(file), "first content");

    // Created again: the file is emptied.
    ASSERT_TRUE(writeThrough(path, "new"));
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(native.getFileSize(&path), 3);

    FStream* stream = native.openStream(&path, kReadShared);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(native.getStreamSize(stream), 3);
    native.closeStream(stream);
}

TEST_F(IoNativeFiles, OpenStreamFailures) {
    // A missing file: null, the platform's code, which the file system calls "not found".
    FNPath missing = nativePath(folder / "missing.txt");
    int32 error = 0;
    EXPECT_EQ(native.openStream(&missing, kReadShared, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(FNFileSystem::translateError(error), FNFileSystem::kErrorNotFound);
    EXPECT_FALSE(fs::exists(folder / "missing.txt")); // opening never creates

    // A folder path answers null without asking the disk; an existing folder given as a file fails too.
    FNPath folderPath = nativePath(folder.path(), FPath::kFolder);
    error = 0;
    EXPECT_EQ(native.openStream(&folderPath, kReadShared, &error), nullptr);
    EXPECT_EQ(error, 0);
    FNPath folderAsFile = nativePath(folder.path());
    EXPECT_EQ(native.openStream(&folderAsFile, kReadShared, &error), nullptr);
    EXPECT_EQ(error, EISDIR);

    // Paths that are not native have no file here.
    FPath generic(ConstString(u"/tmp/x"), FPath::kFile);
    EXPECT_EQ(native.openStream(&generic, kReadShared), nullptr);
    EXPECT_EQ(native.createStream(&generic, kWrite), nullptr);
    EXPECT_FALSE(native.exists(&generic));
    EXPECT_EQ(native.openStream(nullptr, kReadShared), nullptr);
    EXPECT_FALSE(native.exists(nullptr));
}

TEST_F(IoNativeFiles, ReadOnlyFiles) {
    const fs::path file = folder / "locked.txt";
    writeFile(file, "locked");
    FNPath path = nativePath(file);

    // The attribute: set, unchanged when asked again, cleared.
    EXPECT_TRUE(native.setWritable(&path, false));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(native.setWritable(&path, false));
    EXPECT_TRUE(native.setWritable(&path, true));
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_FALSE(native.setWritable(&path, true));
    FNPath missing = nativePath(folder / "missing.txt");
    EXPECT_FALSE(native.setWritable(&missing, true));

    // Opening for writing with kMakeWritable opens the file whatever the attribute said.
    ASSERT_TRUE(native.setWritable(&path, false));
    FStream* stream = native.openStream(&path, kWrite | FFileSystem::kMakeWritable);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->writeRaw("L", 1), 1);
    native.closeStream(stream);
    EXPECT_EQ(readFile(file), "Locked");

    // A read-only file is deleted all the same.
    native.setWritable(&path, false);
    ASSERT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_TRUE(native.removeFile(&path));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(IoNativeFiles, ReadOnlyFileRefusesWritingWithoutMakeWritable) {
    if (!permissionsEnforced(folder)) GTEST_SKIP() << "a privileged process writes read-only files";
    const fs::path file = folder / "locked.txt";
    writeFile(file, "locked");
    FNPath path = nativePath(file);
    ASSERT_TRUE(native.setWritable(&path, false));

    int32 error = 0;
    EXPECT_EQ(native.openStream(&path, kWrite, &error), nullptr);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(FNFileSystem::translateError(error), FNFileSystem::kErrorAccessDenied);
    EXPECT_EQ(native.createStream(&path, kWrite, &error), nullptr);
    EXPECT_EQ(readFile(file), "locked");

    // With kMakeWritable the attribute is cleared and the open tried once more.
    FStream* stream = native.openStream(&path, kWrite | FFileSystem::kMakeWritable, &error);
    ASSERT_NE(stream, nullptr);
    native.closeStream(stream);
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);

    // A folder without write permission: the file inside cannot be created.
    const fs::path closed = folder / "closed";
    fs::create_directory(closed);
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    FNPath inside = nativePath(closed / "new.txt");
    error = 0;
    EXPECT_EQ(native.createStream(&inside, kWrite, &error), nullptr);
    EXPECT_EQ(error, EACCES);
    EXPECT_FALSE(native.exists(&inside));
}

TEST_F(IoNativeFiles, RemoveFile) {
    const fs::path file = folder / "gone.txt";
    writeFile(file, "x");
    FNPath path = nativePath(file);
    EXPECT_TRUE(native.exists(&path));
    EXPECT_TRUE(native.removeFile(&path));
    EXPECT_FALSE(native.exists(&path));
    EXPECT_FALSE(native.removeFile(&path));
    FNPath folderPath = nativePath(folder.path(), FPath::kFolder);
    EXPECT_FALSE(native.removeFile(&folderPath)); // folders go through removeFolder
    EXPECT_TRUE(fs::exists(folder.path()));
}

TEST_F(IoNativeFiles, RenameWithinTheFolderAndToAnotherPlace) {
    writeFile(folder / "old.txt", "content");
    writeFile(folder / "taken.txt", "other");
    fs::create_directory(folder / "elsewhere");
    FNPath path = nativePath(folder / "old.txt");

    // A bare name keeps the folder.
    ASSERT_TRUE(native.rename(&path, String("new.txt")));
    EXPECT_EQ(fullText(path), (folder / "new.txt").string());
    EXPECT_EQ(readFile(folder / "new.txt"), "content");
    EXPECT_FALSE(fs::exists(folder / "old.txt"));

    // An existing name is never replaced.
    EXPECT_FALSE(native.rename(&path, String("taken.txt")));
    EXPECT_EQ(readFile(folder / "taken.txt"), "other");
    EXPECT_EQ(fullText(path), (folder / "new.txt").string());

    // An absolute name moves the file there; the path names the new place.
    const std::string target = (folder / "elsewhere/moved.txt").string();
    String targetText;
    targetText.assignFromUtf8(target.c_str());
    ASSERT_TRUE(native.rename(&path, targetText));
    EXPECT_EQ(fullText(path), target);
    EXPECT_TRUE(path.isFile());
    EXPECT_EQ(readFile(target), "content");

    // A folder renamed to an absolute name stays a folder.
    FNPath sub = nativePath(folder / "elsewhere", FPath::kFolder);
    const std::string renamed = (folder / "renamed").string();
    targetText.assignFromUtf8(renamed.c_str());
    ASSERT_TRUE(native.rename(&sub, targetText));
    EXPECT_TRUE(sub.isFolder());
    EXPECT_EQ(fullText(sub), renamed);
    EXPECT_TRUE(fs::exists(folder / "renamed/moved.txt"));

    FNPath missing = nativePath(folder / "missing.txt");
    EXPECT_FALSE(native.rename(&missing, String("x.txt")));
}

TEST_F(IoNativeFiles, MoveNeedsAFreeTarget) {
    writeFile(folder / "a.txt", "A");
    writeFile(folder / "b.txt", "B");
    FNPath a = nativePath(folder / "a.txt");
    FNPath b = nativePath(folder / "b.txt");
    FNPath c = nativePath(folder / "c.txt");
    FNPath missing = nativePath(folder / "missing.txt");

    EXPECT_FALSE(native.move(&a, &b, true));
    EXPECT_EQ(readFile(folder / "b.txt"), "B");
    EXPECT_FALSE(native.move(&missing, &c, true));
    EXPECT_FALSE(fs::exists(folder / "c.txt"));

    ASSERT_TRUE(native.move(&a, &c, false));
    EXPECT_EQ(fullText(a), (folder / "a.txt").string()); // not updated
    EXPECT_EQ(readFile(folder / "c.txt"), "A");
    ASSERT_TRUE(native.move(&c, &a, true));
    EXPECT_EQ(fullText(c), (folder / "a.txt").string());
    EXPECT_TRUE(fs::exists(folder / "a.txt"));
}

// A hook that asks to cancel once the copy has begun.
class CancellingHook : public UProgressHook {
public:
    void setValue(int32 value) override {
        if (value > 0 && getCancelFlag()) *getCancelFlag() = 1;
    }
};

TEST_F(IoNativeFiles, CopyNeverReplacesAndLeavesNothingHalfWritten) {
    const std::string content(200000, 'c');
    writeFile(folder / "source.bin", content);
    writeFile(folder / "existing.bin", "keep me");
    fs::create_directory(folder / "into");
    FNPath source = nativePath(folder / "source.bin");

    // A plain copy answers the target itself.
    FNPath target = nativePath(folder / "copy.bin");
    EXPECT_EQ(native.copy(&source, &target), &target);
    EXPECT_EQ(readFile(folder / "copy.bin"), content);

    // Onto an existing file: refused, the target untouched.
    FNPath existing = nativePath(folder / "existing.bin");
    EXPECT_EQ(native.copy(&source, &existing), nullptr);
    EXPECT_EQ(readFile(folder / "existing.bin"), "keep me");
    EXPECT_EQ(native.copy(&source, &target), nullptr);

    // Into an existing folder: a new path under the source's name, with a reference for the caller.
    FNPath into = nativePath(folder / "into", FPath::kFolder);
    FPath* made = native.copy(&source, &into);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, &into);
    EXPECT_EQ(fullText(*made), (folder / "into/source.bin").string());
    EXPECT_EQ(readFile(folder / "into/source.bin"), content);
    made->release();

    // A folder is no source; a target folder that does not exist is no target.
    FNPath folderSource = nativePath(folder / "into");
    EXPECT_EQ(native.copy(&folderSource, &target), nullptr);
    FNPath missingFolder = nativePath(folder / "nowhere", FPath::kFolder);
    EXPECT_EQ(native.copy(&source, &missingFolder), nullptr);
    FNPath missing = nativePath(folder / "missing.bin");
    FNPath other = nativePath(folder / "other.bin");
    EXPECT_EQ(native.copy(&missing, &other), nullptr);

    // A cancelled copy leaves neither the target nor its temporary behind.
    const std::string large(3 * FFileSystem::kCopyBlockSize, 'L');
    writeFile(folder / "large.bin", large);
    FNPath largeSource = nativePath(folder / "large.bin");
    FNPath cancelled = nativePath(folder / "cancelled.bin");
    CancellingHook hook;
    EXPECT_EQ(native.copy(&largeSource, &cancelled, &hook), nullptr);
    EXPECT_EQ(listing(folder.path()),
              (std::set<std::string>{"copy.bin", "existing.bin", "into", "large.bin", "source.bin"}));
}

TEST_F(IoNativeFiles, FoldersAreCreatedAndRemoved) {
    FNPath deep = nativePath(folder / "a/b/c", FPath::kFolder);
    EXPECT_FALSE(native.folderExists(&deep));
    ASSERT_TRUE(native.createFolder(&deep));
    EXPECT_TRUE(fs::is_directory(folder / "a/b/c"));
    EXPECT_TRUE(native.createFolder(&deep)); // exists already
    EXPECT_TRUE(native.exists(&deep));

    // A file path creates the folder that holds it.
    FNPath file = nativePath(folder / "x/y/file.txt");
    ASSERT_TRUE(native.createFolder(&file));
    EXPECT_TRUE(fs::is_directory(folder / "x/y"));
    EXPECT_FALSE(fs::exists(folder / "x/y/file.txt"));

    // A folder given as a file path is found and takes the folder kind.
    FNPath found = nativePath(folder / "a/b");
    EXPECT_TRUE(native.folderExists(&found));
    EXPECT_TRUE(found.isFolder());
    writeFile(folder / "a/plain.txt", "p");
    FNPath plain = nativePath(folder / "a/plain.txt");
    EXPECT_FALSE(native.folderExists(&plain));
    EXPECT_TRUE(native.exists(&plain));

    // Removing: a folder with content stays unless recursive.
    FNPath a = nativePath(folder / "a", FPath::kFolder);
    EXPECT_FALSE(native.removeFolder(&a, false));
    EXPECT_TRUE(fs::exists(folder / "a/plain.txt"));
    EXPECT_TRUE(native.removeFolder(&a, true));
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_FALSE(native.removeFolder(&a, true));

    // The root is never created.
    FNPath root = nativePath("/", FPath::kFolder);
    EXPECT_TRUE(native.folderExists(&root));
    EXPECT_TRUE(native.createFolder(&root));
}

TEST_F(IoNativeFiles, RecursiveRemovalDoesNotFollowLinks) {
    fs::create_directories(folder / "outside");
    writeFile(folder / "outside/precious.txt", "keep");
    fs::create_directories(folder / "tree/sub");
    writeFile(folder / "tree/sub/f.txt", "f");
    fs::create_directory_symlink(folder / "outside", folder / "tree/link");

    FNPath tree = nativePath(folder / "tree", FPath::kFolder);
    ASSERT_TRUE(native.removeFolder(&tree, true));
    EXPECT_FALSE(fs::exists(folder / "tree"));
    EXPECT_EQ(readFile(folder / "outside/precious.txt"), "keep");
}

TEST_F(IoNativeFiles, DecomposedNamesFindPrecomposedFiles) {
    // On disk in the precomposed form (e with acute accent as one character) ...
    const std::string composed = "caf\xC3\xA9";
    writeFile(folder / (composed + ".txt"), "menu");
    fs::create_directory(folder / (composed + "-folder"));
    // ... asked for in the decomposed form (e followed by the combining accent).
    const std::string decomposed = "cafe\xCC\x81";

    FNPath file = nativePath(folder / (decomposed + ".txt"));
    FStream* stream = native.openStream(&file, kReadShared);
    ASSERT_NE(stream, nullptr);
    native.closeStream(stream);
    EXPECT_EQ(fullText(file), (folder / (composed + ".txt")).string());

    FNPath again = nativePath(folder / (decomposed + ".txt"));
    EXPECT_TRUE(native.exists(&again));
    EXPECT_EQ(fullText(again), (folder / (composed + ".txt")).string());

    FNPath sub = nativePath(folder / (decomposed + "-folder"));
    EXPECT_TRUE(native.folderExists(&sub));
    EXPECT_EQ(fullText(sub), (folder / (composed + "-folder")).string());

    FNPath doomed = nativePath(folder / (decomposed + ".txt"));
    EXPECT_TRUE(native.removeFile(&doomed));
    EXPECT_FALSE(fs::exists(folder / (composed + ".txt")));

    FNPath missing = nativePath(folder / "nai\xCC\x88ve.txt");
    EXPECT_FALSE(native.exists(&missing));
    EXPECT_EQ(fullText(missing), (folder / "nai\xCC\x88ve.txt").string()); // unchanged when not found
}

TEST_F(IoNativeFiles, FileTimesInLocalTime) {
    const fs::path file = folder / "timed.txt";
    writeFile(file, "t");
    FNPath path = nativePath(file);

    // A known last-write time, read back as the local calendar time of the C library. A fixed moment (6 April
    // 2021 15:04:05 universal time), not one counted back from today, which would leave the range CmTime holds
    // in 2037.
    const std::time_t when = 1617721445;
    const auto systemWhen = std::chrono::system_clock::from_time_t(when);
    fs::last_write_time(file, std::chrono::file_clock::from_sys(systemWhen));
    std::tm local{};
    ASSERT_NE(localtime_r(&when, &local), nullptr);
    const CmTime expected(CmDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900), local.tm_hour, local.tm_min,
                          local.tm_sec);

    CmTime lastWrite(7u), creation(7u);
    ASSERT_TRUE(native.getFileTimes(&path, lastWrite, creation));
    EXPECT_EQ(lastWrite.getSeconds(), expected.getSeconds());
    EXPECT_NE(creation.getSeconds(), 7u) << "the temporary folder's file system records creation times";

    // A time CmTime cannot hold leaves its out-parameter as it was.
    const auto far = std::chrono::system_clock::from_time_t(std::time_t(4102444800)); // the year 2100
    fs::last_write_time(file, std::chrono::file_clock::from_sys(far));
    CmTime untouched(7u);
    ASSERT_TRUE(native.getFileTimes(&path, untouched, creation));
    EXPECT_EQ(untouched.getSeconds(), 7u);

    // Folders have times too; a missing file has none.
    FNPath folderPath = nativePath(folder.path(), FPath::kFolder);
    EXPECT_TRUE(native.getFileTimes(&folderPath, lastWrite, creation));
    FNPath missing = nativePath(folder / "missing.txt");
    CmTime kept(9u);
    EXPECT_FALSE(native.getFileTimes(&missing, kept, kept));
    EXPECT_EQ(kept.getSeconds(), 9u);
}

TEST_F(IoNativeFiles, SizesOfFilesAndFolders) {
    writeFile(folder / "five.txt", "12345");
    FNPath five = nativePath(folder / "five.txt");
    FNPath folderPath = nativePath(folder.path(), FPath::kFolder);
    FNPath missing = nativePath(folder / "missing.txt");
    EXPECT_EQ(native.getFileSize(&five), 5);
    EXPECT_EQ(native.getFileSize(&folderPath), 0);
    EXPECT_EQ(native.getFileSize(&missing), 0);
    EXPECT_EQ(native.getStreamSize(nullptr), 0);
}

TEST_F(IoNativeFiles, CurrentFolder) {
    const fs::path before = fs::current_path();
    FNPath target = nativePath(folder.path(), FPath::kFolder);
    ASSERT_TRUE(native.setCurrentFolder(&target));
    writeFile(folder / "here.txt", "h");
    FNPath relative(String("here.txt"), FPath::kFile);
    EXPECT_TRUE(native.exists(&relative));
    EXPECT_FALSE(relative.isAbsolute());
    fs::current_path(before);
    FNPath missing = nativePath(folder / "missing", FPath::kFolder);
    EXPECT_FALSE(native.setCurrentFolder(&missing));
}

TEST_F(IoNativeFiles, MakeValidName) {
    struct Case {
        const char8* text;
        char8 replacement;
        bool trim;
        const char8* expected;
        bool changed;
    };
    const Case cases[] = {
        {"a:b?c", 0, false, "a_b_c", true},
        {"plain name.wav", 0, false, "plain name.wav", false},
        {"x/y\\z*<>|\"", '#', false, "x#y#z#####", true},
        {"  padded  ", 0, true, "padded", true},
        {"", 0, true, "", false},
        {"caf\xE9", 0, false, "caf\xE9", false}, // Windows-1252 letters are kept
    };
    for (const Case& c : cases) {
        String name(c.text);
        EXPECT_EQ(native.makeValidName(name, c.replacement, c.trim), c.changed) << c.text;
        EXPECT_EQ(name.compare(String(c.expected)), 0) << c.text;
    }
    String longName;
    longName.assignChar8('n', 300);
    EXPECT_TRUE(native.makeValidName(longName, 0, false));
    EXPECT_EQ(longName.length(), 260u);
}

TEST_F(IoNativeFiles, PathServices) {
    struct TextCase {
        const char16* text;
        bool root;
    };
    const TextCase roots[] = {{u"", true}, {u"/", true}, {u"/a", false}, {u"a", false}, {u"//", false}};
    for (const TextCase& c : roots)
        EXPECT_EQ(native.isRootText(c.text), c.root);
    EXPECT_FALSE(native.isRootText(nullptr));

    const TextCase absolute[] = {{u"/a/b", true}, {u"/", true}, {u"a/b", false}, {u"../a", false}, {u"..", false}};
    for (const TextCase& c : absolute) {
        const FNPath path(String(c.text), FPath::kFile);
        EXPECT_EQ(native.isAbsolutePath(&path), c.root) << String(c.text).text8();
    }
    EXPECT_FALSE(native.isAbsolutePath(nullptr));

    struct FolderCase {
        const char16* text;
        char16 replacement;
        const char16* expected;
        bool changed;
    };
    const FolderCase folders[] = {
        {u"/a?b/c*d/", 0, u"/aSb/cxd/", true},
        {u"/x:y/\"q\"/<>|\\/", 0, u"/x_y/_q_/____/", true},
        {u"/a?b/", u'-', u"/a-b/", true},
        {u"/fine/folder/", 0, u"/fine/folder/", false},
    };
    for (const FolderCase& c : folders) {
        String text(c.text);
        EXPECT_EQ(FNFileSystem::checkFolderText(text, c.replacement), c.changed);
        EXPECT_EQ(text.compare(String(c.expected)), 0) << String(c.expected).text8();
    }

    // Kind detection asks the disk only while the kind is undetermined.
    fs::create_directory(folder / "kind");
    FNPath kind = nativePath(folder / "kind", FPath::kUndetermined);
    EXPECT_TRUE(native.detectPathType(&kind));
    EXPECT_TRUE(kind.isFolder());
    FNPath gone = nativePath(folder / "gone", FPath::kUndetermined);
    EXPECT_TRUE(native.detectPathType(&gone));
    EXPECT_EQ(gone.getType(), FPath::kUndetermined);
    FNPath empty(FPath::kUndetermined);
    EXPECT_FALSE(native.detectPathType(&empty));

    String root;
    EXPECT_TRUE(native.getRootText(kind, root));
    EXPECT_TRUE(root.equals8("/"));
    EXPECT_FALSE(native.getRootText(FNPath(), root));
}

TEST_F(IoNativeFiles, ErrorNumbersAndTexts) {
    struct Case {
        int32 platform;
        int32 expected;
    };
    const Case cases[] = {
        {0, FNFileSystem::kErrorNone},
        {ENOENT, FNFileSystem::kErrorNotFound},
        {ENOTDIR, FNFileSystem::kErrorNotFound},
        {EIO, FNFileSystem::kErrorIo},
        {ENOSPC, FNFileSystem::kErrorDiskFull},
        {ENAMETOOLONG, FNFileSystem::kErrorInvalidName},
        {EROFS, FNFileSystem::kErrorReadOnly},
        {EACCES, FNFileSystem::kErrorAccessDenied},
        {EPERM, FNFileSystem::kErrorAccessDenied},
        {EBUSY, FNFileSystem::kErrorGeneral},
        {1234, FNFileSystem::kErrorGeneral},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FNFileSystem::translateError(c.platform), c.expected) << c.platform;

    String text("Error: ");
    FNFileSystem::getErrorText(ENOENT, text);
    EXPECT_TRUE(text.equals8("Error: No such file or directory"));
    String none;
    FNFileSystem::getErrorText(0, none);
    EXPECT_TRUE(none.equals8("No error occurred."));
}

} // namespace
} // namespace Korvane
