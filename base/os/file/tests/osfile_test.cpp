// The platform's file services: transfers at offsets, unbuffered reads of any alignment, moves that never
// replace, temporaries beside a target, status and listings.
#include "base/os/file/osdirectory.h"
#include "base/os/file/osfile.h"
#include "base/os/file/osfilesystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace Korvane::Os {
namespace {

namespace fs = std::filesystem;

// A fresh folder below the temporary folder, removed when the test ends.
class IoNativeFilesOs : public ::testing::Test {
protected:
    IoNativeFilesOs() {
        std::random_device random;
        while (root.empty()) {
            const fs::path candidate = fs::temp_directory_path() / ("kr-os-files-" + std::to_string(random()));
            if (fs::create_directory(candidate)) root = candidate;
        }
    }
    ~IoNativeFilesOs() override {
        std::error_code error;
        fs::remove_all(root, error);
    }

    std::string at(const std::string& name) const { return (root / name).string(); }

    static void write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path root;
};

TEST_F(IoNativeFilesOs, TransfersAtOffsetsLeaveThePositionAlone) {
    int32_t error = -1;
    const FileHandle file =
        openFile(at("f.bin").c_str(), kFileAccessRead | kFileAccessWrite, FileCreation::createAlways, 0, error);
    ASSERT_NE(file, kInvalidFile);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(writeFile(file, "abcdef", 6), 6);
    EXPECT_EQ(writeFileAt(file, 10, "XY", 2), 2); // beyond the end: the gap reads as zero
    EXPECT_EQ(seekFile(file, 0, 1), 6);
    char buffer[12] = {};
    EXPECT_EQ(readFileAt(file, 1, buffer, 12), 11);
    EXPECT_EQ(std::string(buffer, 11), std::string("bcdef\0\0\0\0XY", 11));
    EXPECT_EQ(seekFile(file, 0, 1), 6);
    EXPECT_EQ(fileSize(file), 12);
    EXPECT_EQ(readFileAt(file, -1, buffer, 1), -EINVAL);
    EXPECT_EQ(seekFile(file, 0, 3), -EINVAL);

    // The end moves to the position.
    EXPECT_EQ(seekFile(file, 4, 0), 4);
    EXPECT_EQ(setEndOfFile(file), 0);
    EXPECT_EQ(fileSize(file), 4);
    EXPECT_EQ(flushFile(file), 0);

    int32_t duplicateError = -1;
    const FileHandle second = duplicateFile(file, duplicateError);
    ASSERT_NE(second, kInvalidFile);
    EXPECT_EQ(seekFile(second, 1, 0), 1);
    EXPECT_EQ(seekFile(file, 0, 1), 1); // one position for both handles
    EXPECT_EQ(closeFile(second), 0);
    EXPECT_EQ(closeFile(file), 0);
    EXPECT_EQ(read(at("f.bin")), "abcd");
}

TEST_F(IoNativeFilesOs, OpenFailuresAndFolders) {
    int32_t error = 0;
    EXPECT_EQ(openFile(at("missing").c_str(), kFileAccessRead, FileCreation::openExisting, 0, error), kInvalidFile);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(fileErrorKind(error), FileErrorKind::notFound);
    EXPECT_EQ(openFile(root.c_str(), kFileAccessRead, FileCreation::openExisting, 0, error), kInvalidFile);
    EXPECT_EQ(error, EISDIR);
    EXPECT_EQ(openFile("", kFileAccessRead, FileCreation::openExisting, 0, error), kInvalidFile);
    EXPECT_EQ(readFile(kInvalidFile, &error, 1), -EBADF);
    EXPECT_FALSE(fileErrorText(ENOENT).empty());
}

TEST_F(IoNativeFilesOs, DirectReadsTakeAnyAlignment) {
    std::string content(20000, 0);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 13 + 1);
    write(at("direct.bin"), content);
    const uint32_t sector = directIoSectorSize(at("direct.bin").c_str());
    ASSERT_GT(sector, 0u);
    EXPECT_GT(directIoSectorSize(at("not/yet/there.bin").c_str()), 0u); // asked of the nearest folder
    EXPECT_EQ(directIoSectorSize(""), 0u);

    int32_t error = 0;
    const FileHandle file =
        openFile(at("direct.bin").c_str(), kFileAccessRead, FileCreation::openExisting, kFileDirectRead, error);
    ASSERT_NE(file, kInvalidFile);
    std::vector<char> memory(sector * 4);
    char* aligned = memory.data() + (sector - reinterpret_cast<uintptr_t>(memory.data()) % sector);
    EXPECT_EQ(readFile(file, aligned, sector), sector);
    EXPECT_EQ(std::memcmp(aligned, content.data(), sector), 0);
    // Unaligned memory, count and position.
    EXPECT_EQ(readFile(file, aligned + 1, 7), 7);
    EXPECT_EQ(std::memcmp(aligned + 1, content.data() + sector, 7), 0);
    EXPECT_EQ(readFileAt(file, 3, aligned + 1, 5), 5);
    EXPECT_EQ(std::memcmp(aligned + 1, content.data() + 3, 5), 0);
    // And aligned again afterwards.
    EXPECT_EQ(readFileAt(file, sector, aligned, sector), sector);
    EXPECT_EQ(std::memcmp(aligned, content.data() + sector, sector), 0);
    closeFile(file);
}

TEST_F(IoNativeFilesOs, MovesNeverReplace) {
    write(at("a"), "A");
    write(at("b"), "B");
    EXPECT_EQ(moveFile(at("a").c_str(), at("b").c_str()), EEXIST);
    EXPECT_EQ(read(at("b")), "B");
    EXPECT_EQ(moveFile(at("a").c_str(), at("c").c_str()), 0);
    EXPECT_EQ(read(at("c")), "A");
    EXPECT_FALSE(fs::exists(at("a")));
    EXPECT_EQ(moveFile(at("missing").c_str(), at("d").c_str()), ENOENT);
    fs::create_directory(at("folder"));
    EXPECT_EQ(moveFile(at("folder").c_str(), at("moved-folder").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(at("moved-folder")));
}

TEST_F(IoNativeFilesOs, MovesAcrossFileSystemsByCopying) {
    const fs::path other = "/dev/shm";
    std::error_code error;
    if (!fs::is_directory(other, error) || fs::equivalent(other, root, error))
        GTEST_SKIP() << "no second file system to move to";
    // A name of this run's own (the process and its fresh folder), so that the files of other runs sharing
    // the folder, or left there by one that crashed, are never taken for this one's.
    const std::string targetName = "kr-os-move-" + std::to_string(getpid()) + "-" + root.filename().string();
    const std::string target = (other / targetName).string();
    struct Remover {
        std::string path;
        ~Remover() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } remover{target};
    const std::string content(100000, 'm');
    write(at("source"), content);
    fs::permissions(at("source"), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const int32_t result = moveFile(at("source").c_str(), target.c_str());
    if (result == EXDEV) GTEST_SKIP() << "the two folders lie on one file system";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read(target), content);
    EXPECT_FALSE(fs::exists(at("source")));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The temporary was made beside the target as "." + name + "." + random part.
    const std::string temporaryPrefix = "." + targetName + ".";
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(other))
        if (entry.path().filename().string().rfind(temporaryPrefix, 0) == 0) left.insert(entry.path().string());
    EXPECT_TRUE(left.empty()) << "no temporary is left behind";
    // Never onto an existing file there either.
    write(at("again"), "again");
    EXPECT_EQ(moveFile(at("again").c_str(), target.c_str()), EEXIST);
    EXPECT_EQ(read(target), content);
}

TEST_F(IoNativeFilesOs, TemporariesBesideATarget) {
    std::set<std::string> made;
    for (int i = 0; i < 3; ++i) {
        std::string temporary;
        ASSERT_EQ(createTemporaryBeside(at("target.wav").c_str(), temporary), 0);
        EXPECT_EQ(fs::path(temporary).parent_path(), root);
        EXPECT_EQ(fs::path(temporary).filename().string().rfind(".target.wav.", 0), 0u);
        EXPECT_TRUE(fs::is_regular_file(temporary));
        EXPECT_EQ(fs::file_size(temporary), 0u);
        made.insert(temporary);
    }
    EXPECT_EQ(made.size(), 3u);
    EXPECT_FALSE(fs::exists(at("target.wav")));

    // A name at the system's length limit still gets a temporary.
    std::string temporary;
    EXPECT_EQ(createTemporaryBeside(at(std::string(255, 'n')).c_str(), temporary), 0);
    EXPECT_EQ(createTemporaryBeside(at("missing/target").c_str(), temporary), ENOENT);
}

TEST_F(IoNativeFilesOs, StatusAttributesAndTimes) {
    write(at(".dot"), "12");
    fs::create_directory(at("dir"));
    fs::create_symlink(at("dir"), at("link"));
    fs::create_symlink(at("nowhere"), at("dangling"));

    FileStatus status;
    ASSERT_EQ(queryFileStatus(at(".dot").c_str(), status), 0);
    EXPECT_TRUE(status.hidden);
    EXPECT_FALSE(status.isFolder);
    EXPECT_EQ(status.size, 2);
    EXPECT_FALSE(status.readOnly);
    ASSERT_EQ(queryFileStatus(at("link").c_str(), status), 0);
    EXPECT_TRUE(status.isLink);
    EXPECT_TRUE(status.isFolder);
    EXPECT_EQ(queryFileStatus(at("dangling").c_str(), status), ENOENT);

    EXPECT_EQ(setReadOnly(at(".dot").c_str(), true), 0);
    ASSERT_EQ(queryFileStatus(at(".dot").c_str(), status), 0);
    EXPECT_TRUE(status.readOnly);
    EXPECT_EQ(fs::status(at(".dot")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(setReadOnly(at(".dot").c_str(), false), 0);
    ASSERT_EQ(queryFileStatus(at(".dot").c_str(), status), 0);
    EXPECT_FALSE(status.readOnly);

    int64_t lastWrite = 0, creation = 0;
    bool hasCreation = false;
    ASSERT_EQ(queryFileTimes(at(".dot").c_str(), lastWrite, creation, hasCreation), 0);
    EXPECT_GT(lastWrite, 1600000000);
    EXPECT_GT(hasCreation ? creation : lastWrite, 1600000000);
    EXPECT_EQ(queryFileTimes(at("missing").c_str(), lastWrite, creation, hasCreation), ENOENT);

    const struct {
        const char* name;
        bool hidden;
    } names[] = {{".x", true}, {".", false}, {"..", false}, {"x.", false}, {"...", true}, {"", false}};
    for (const auto& name : names)
        EXPECT_EQ(isHiddenName(name.name), name.hidden) << name.name;
}

TEST_F(IoNativeFilesOs, FoldersAndListings) {
    EXPECT_EQ(createFolder(at("sub").c_str()), 0);
    EXPECT_EQ(createFolder(at("sub").c_str()), EEXIST);
    EXPECT_EQ(createFolder(at("a/b").c_str()), ENOENT);
    write(at("sub/file"), "123");
    write(at("sub/.hidden"), "");
    EXPECT_EQ(createFolder(at("sub/inner").c_str()), 0);

    int32_t error = 0;
    Directory* listing = openDirectory(at("sub").c_str(), error);
    ASSERT_NE(listing, nullptr);
    DirectoryEntry entry;
    std::set<std::string> names;
    while (nextDirectoryEntry(listing, entry)) {
        names.insert(entry.name);
        EXPECT_EQ(entry.size, entry.name == "file" ? 3 : 0);
        EXPECT_EQ(entry.isFolder, entry.name == "inner");
        EXPECT_EQ(entry.hidden, entry.name == ".hidden");
    }
    closeDirectory(listing);
    EXPECT_EQ(names, (std::set<std::string>{"file", ".hidden", "inner"}));
    EXPECT_EQ(openDirectory(at("missing").c_str(), error), nullptr);
    EXPECT_EQ(error, ENOENT);

    EXPECT_EQ(removeFolder(at("sub").c_str()), ENOTEMPTY);
    EXPECT_EQ(removeFile(at("sub/file").c_str()), 0);
    EXPECT_EQ(removeFile(at("sub/file").c_str()), ENOENT);
    EXPECT_EQ(removeFile(at("sub/inner").c_str()), EISDIR);
}

} // namespace
} // namespace Korvane::Os
