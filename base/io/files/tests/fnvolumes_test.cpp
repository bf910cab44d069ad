#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/messages/fmessage.h"
#include "base/core/messages/fmessenger.h"
#include "base/core/object/iptr.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/os/shell/osshell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

FNFileSystem& fileSystem() {
    return FNFileSystem::instance();
}

std::string text8(const String& text) {
    String copy(text);
    copy.toMultiByte(65001);
    return copy.text8();
}

std::string withoutTrailingSlash(std::string text) {
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

TEST(IoNativeVolumes, FileSizeTextPicksTheUnit) {
    TemporaryFolder folder;
    struct Case {
        uint64_t size;
        int32 largestUnit;
        const char* expected;
    };
    const Case cases[] = {
        {512, 0, "512.000 Bytes"},      {1572864, 0, "1.500 MB"},
        {3221225472ull, 0, "3.000 GB"}, {3221225472ull, 2, "3145728.000 KB"},
        {2048, 1, "2048.000 Bytes"},    {1024, 0, "1024.000 Bytes"},
        {5ull << 40, 0, "5120.000 GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const fs::path file = folder / "sized.bin";
        writeFile(file, "");
        fs::resize_file(file, c.size); // sparse: takes no space
        FNPath path = nativePath(file);
        String text;
        ASSERT_TRUE(fileSystem().getFileSizeText(&path, text, c.largestUnit));
        EXPECT_EQ(text8(text), c.expected);
    }
    writeFile(folder / "empty", "");
    FNPath empty = nativePath(folder / "empty");
    FNPath missing = nativePath(folder / "missing");
    String text;
    EXPECT_FALSE(fileSystem().getFileSizeText(&empty, text, 0));
    EXPECT_FALSE(fileSystem().getFileSizeText(&missing, text, 0));
}

// Mount points as /proc/self/mountinfo lists them, read here on its own.
std::set<std::string> mountPointsOfThisProcess() {
    std::ifstream in("/proc/self/mountinfo");
    std::set<std::string> points;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        std::string decoded;
        for (size_t i = 0; i < point.size(); i++) {
            if (point[i] == '\\' && i + 3 < point.size()) {
                decoded.push_back(static_cast<char>(std::stoi(point.substr(i + 1, 3), nullptr, 8)));
                i += 3;
            } else {
                decoded.push_back(point[i]);
            }
        }
        points.insert(decoded);
    }
    return points;
}

std::vector<std::string> volumeTexts(uint32 mask) {
    CmLinkedList list;
    list.setOwnership(true);
    EXPECT_TRUE(fileSystem().getVolumes(list, mask));
    std::vector<std::string> texts;
    for (int32 i = 0; i < list.count(); i++) {
        auto* path = static_cast<FPath*>(list.at(i));
        EXPECT_TRUE(path->isFolder());
        texts.push_back(withoutTrailingSlash(fullText(*path)));
    }
    return texts;
}

TEST(IoNativeVolumes, VolumesAreTheMountedFileSystemsByKind) {
    std::set<std::string> all;
    const uint32 kinds[] = {FNFileSystem::kDriveFixed,       FNFileSystem::kDriveRemovable,
                            FNFileSystem::kDriveCompactDisc, FNFileSystem::kDriveRam,
                            FNFileSystem::kDriveNetwork,     FNFileSystem::kUnrecognisedDrivesMask};
    for (uint32 kind : kinds) {
        for (const std::string& text : volumeTexts(kind)) {
            EXPECT_TRUE(all.insert(text).second) << text << " listed under two kinds";
            if (kind == FNFileSystem::kUnrecognisedDrivesMask) continue;
            FNPath path = nativePath(text, FPath::kFolder);
            EXPECT_EQ(static_cast<uint32>(fileSystem().getDriveKind(&path)), kind) << text;
        }
    }
    EXPECT_EQ(all, mountPointsOfThisProcess());
    // A combined mask lists the union.
    std::vector<std::string> both = volumeTexts(FNFileSystem::kDriveFixed | FNFileSystem::kDriveRam);
    EXPECT_EQ(both.size(), volumeTexts(FNFileSystem::kDriveFixed).size() + volumeTexts(FNFileSystem::kDriveRam).size());
}

TEST(IoNativeVolumes, KindNamesAndPseudoFileSystems) {
    struct Case {
        int32 kind;
        const char16* name;
    };
    const Case cases[] = {{2, u"Harddisk"}, {4, u"Removable Drive"}, {8, u"Compact Disc"}, {32, u"Network Drive"},
                          {0, nullptr},     {16, nullptr},           {64, nullptr},        {3, nullptr}};
    for (const Case& c : cases) {
        const char16* name = fileSystem().getDriveKindName(c.kind);
        if (!c.name)
            EXPECT_EQ(name, nullptr) << c.kind;
        else
            EXPECT_EQ(std::u16string(name ? name : u""), std::u16string(c.name)) << c.kind;
    }
    FNPath proc = nativePath("/proc/self/status");
    EXPECT_EQ(fileSystem().getDriveKind(&proc), FNFileSystem::kDriveUnrecognised);
    String name;
    EXPECT_FALSE(fileSystem().getVolumeName(&proc, name)) << "no label and no kind name";
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(fileSystem().isWritable(&proc));
    String disk(u"unchanged");
    EXPECT_FALSE(fileSystem().getDiskNumber(&proc, disk));
    EXPECT_EQ(text8(disk), "unchanged");
    FNPath missing = nativePath("/no/such/place");
    EXPECT_EQ(fileSystem().getDriveKind(&missing), FNFileSystem::kDriveUnrecognised);
}

TEST(IoNativeVolumes, RootFreeSpaceAndWritability) {
    TemporaryFolder folder;
    writeFile(folder / "file", "x");
    FNPath file = nativePath(folder / "file");
    IPtr<FPath> root(fileSystem().getRootFolder(&file), false);
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isRoot());
    EXPECT_EQ(fullText(*root), "/");
    EXPECT_EQ(fullText(file), (folder / "file").string()) << "the path itself is untouched";

    int64 freeBytes = -1, total = -1;
    ASSERT_TRUE(fileSystem().getFreeSpace(&file, freeBytes, &total));
    EXPECT_GT(total, 0);
    EXPECT_LE(freeBytes, total);
    FNPath missing = nativePath(folder / "missing");
    total = 5;
    EXPECT_FALSE(fileSystem().getFreeSpace(&missing, freeBytes, &total));
    EXPECT_EQ(total, 0);

    const int32 kind = fileSystem().getDriveKind(&file);
    EXPECT_EQ(fileSystem().isWritable(&file), kind != 0 && kind != FNFileSystem::kDriveCompactDisc);
    fs::permissions(folder / "file", fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_FALSE(fileSystem().isWritable(&file));
    fs::permissions(folder / "file", fs::perms::owner_all, fs::perm_options::add);
    EXPECT_FALSE(fileSystem().isWritable(&missing));

    String name;
    const bool named = fileSystem().getVolumeName(&file, name);
    EXPECT_EQ(named, !name.isEmpty());
    if (kind == FNFileSystem::kDriveFixed) {
        EXPECT_TRUE(named);
    }
}

// Collects the volume messages it receives.
class VolumeListener : public CmObject {
public:
    bool notify(FMessage& message) override {
        std::string root;
        if (auto* path = static_cast<FPath*>(message.getObject("kRootPath")))
            root = withoutTrailingSlash(fullText(*path));
        received.emplace_back(message.getName().text8(), root);
        return true;
    }
    std::vector<std::pair<std::string, std::string>> received;
};

bool waitForMessage(VolumeListener& listener, const std::string& name, const std::string& root) {
    for (int i = 0; i < 1000; i++) { // bounded: about ten seconds
        FMessenger::instance()->dispatchMessages();
        for (const auto& message : listener.received)
            if (message.first == name && message.second == root) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(IoNativeVolumes, MountAndUnmountReachTheListeners) {
    ASSERT_NE(FMessenger::instance(), nullptr);
    TemporaryFolder folder;
    const std::string mountPoint = (folder / "mnt").string();
    fs::create_directory(mountPoint);

    IPtr<VolumeListener> first(new VolumeListener, false);
    ASSERT_TRUE(fileSystem().addVolumeListener(first));
    int32 exitCode = -1;
    if (Os::runProgram({"mount", "-t", "tmpfs", "-o", "size=64k", "fnvolumestest", mountPoint}, exitCode) != 0 ||
        exitCode != 0) {
        fileSystem().removeVolumeListener(first);
        GTEST_SKIP() << "mounting needs privileges this run does not have";
    }
    EXPECT_TRUE(waitForMessage(*first, "VolMount", mountPoint));

    // Removing the last listener stops the watcher; a new listener starts a fresh one.
    EXPECT_TRUE(fileSystem().removeVolumeListener(first));
    EXPECT_FALSE(fileSystem().removeVolumeListener(first));
    IPtr<VolumeListener> second(new VolumeListener, false);
    ASSERT_TRUE(fileSystem().addVolumeListener(second));
    ASSERT_EQ(Os::runProgram({"umount", mountPoint}, exitCode), 0);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(waitForMessage(*second, "VolUnmount", mountPoint));
    EXPECT_TRUE(fileSystem().removeVolumeListener(second));
    FMessenger::instance()->dispatchMessages();
    size_t count = 0;
    for (const auto& message : first->received)
        if (message.first == "VolMount") count++;
    EXPECT_EQ(count, 1u) << "one message per change";
}

} // namespace
} // namespace Korvane
