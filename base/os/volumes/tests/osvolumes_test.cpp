#include "base/os/volumes/osvolumes.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace Korvane::Os {
namespace {

TEST(OsVolumes, ParseMountInfoReadsTheKernelsForm) {
    const std::string text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "23 22 0:21 / /proc rw,nosuid master:2 shared:3 - proc proc rw\n"
                             "24 22 0:40 / /media/My\\040Disk ro,relatime - vfat /dev/sdb1 ro\n"
                             "garbage line\n"
                             "25 22 x:y / /bad rw - ext4 /dev/sdc1 rw\n"
                             "26 22 0:41 / /proc rw - tmpfs none rw\n"
                             "27 22 0:42 / relative rw - tmpfs none rw\n";
    std::vector<MountedVolume> volumes = parseMountInfo(text);
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].mountPoint, "/");
    EXPECT_EQ(volumes[0].fileSystem, "ext4");
    EXPECT_EQ(volumes[0].source, "/dev/sda1");
    EXPECT_EQ(volumes[0].major, 8u);
    EXPECT_EQ(volumes[0].minor, 1u);
    EXPECT_FALSE(volumes[0].readOnly);
    // The later mount over /proc hides the first and keeps its place.
    EXPECT_EQ(volumes[1].mountPoint, "/proc");
    EXPECT_EQ(volumes[1].fileSystem, "tmpfs");
    EXPECT_EQ(volumes[2].mountPoint, "/media/My Disk");
    EXPECT_TRUE(volumes[2].readOnly);
}

// The mount points of the mountinfo file, read here independently of the code under test.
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

TEST(OsVolumes, ListMatchesTheMountInfoFile) {
    std::vector<MountedVolume> volumes;
    ASSERT_EQ(listMountedVolumes(volumes), 0);
    std::set<std::string> listed;
    for (const MountedVolume& volume : volumes)
        listed.insert(volume.mountPoint);
    EXPECT_EQ(listed.size(), volumes.size()) << "each mount point once";
    EXPECT_EQ(listed, mountPointsOfThisProcess());
    EXPECT_TRUE(listed.count("/"));
}

TEST(OsVolumes, VolumeOfAPathIsTheDeepestMountHoldingIt) {
    MountedVolume volume;
    ASSERT_EQ(findVolumeOfPath("/proc/self/status", volume), 0);
    EXPECT_EQ(volume.mountPoint, "/proc");
    EXPECT_EQ(volume.fileSystem, "proc");
    EXPECT_EQ(classifyVolume(volume), kVolumeUnrecognised);
    int64_t disk = 0;
    EXPECT_EQ(queryDiskNumber(volume, disk), ENODEV);
    EXPECT_EQ(findVolumeOfPath("/no/such/path/here", volume), ENOENT);
    EXPECT_EQ(findVolumeOfPath("", volume), EINVAL);
}

TEST(OsVolumes, KindsFollowTheFileSystemType) {
    struct Case {
        const char* type;
        int32_t kind;
    };
    const Case cases[] = {{"nfs4", kVolumeNetwork},        {"cifs", kVolumeNetwork}, {"fuse.sshfs", kVolumeNetwork},
                          {"iso9660", kVolumeOptical},     {"udf", kVolumeOptical},  {"tmpfs", kVolumeRam},
                          {"ramfs", kVolumeRam},           {"ext4", kVolumeFixed},   {"proc", kVolumeUnrecognised},
                          {"cgroup2", kVolumeUnrecognised}};
    for (const Case& c : cases) {
        MountedVolume volume;
        volume.fileSystem = c.type;
        volume.major = 0xFFFF; // no such block device: never removable
        EXPECT_EQ(classifyVolume(volume), c.kind) << c.type;
    }
}

TEST(OsVolumes, FreeSpaceOfTheTemporaryFolder) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    uint64_t freeBytes = 0, totalBytes = 0;
    ASSERT_EQ(queryFreeSpace(folder.c_str(), freeBytes, totalBytes), 0);
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    EXPECT_NE(queryFreeSpace("/no/such/folder", freeBytes, totalBytes), 0);
}

TEST(OsVolumes, CompareFindsArrivalsAndRemovals) {
    MountedVolume a, b, c;
    a.mountPoint = "/a";
    b.mountPoint = "/b";
    c.mountPoint = "/b";
    c.minor = 7; // another file system mounted at the same place
    std::vector<MountedVolume> arrived, removed;
    MountWatcher::compare({a, b}, {b, c}, arrived, removed);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].minor, 7u);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].mountPoint, "/a");
}

TEST(OsVolumes, WatcherReportsAMountAndItsRemoval) {
    MountWatcher watcher;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<std::string, bool>> events;
    ASSERT_TRUE(watcher.start([&](const MountedVolume& volume, bool arrived) {
        std::lock_guard<std::mutex> guard(lock);
        events.emplace_back(volume.mountPoint, arrived);
        changed.notify_all();
    }));
    EXPECT_FALSE(watcher.start([](const MountedVolume&, bool) {}));
    char folderTemplate[] = "/tmp/osvolumes_XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    if (::mount("osvolumestest", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
        ::rmdir(folder.c_str());
        GTEST_SKIP() << "mounting needs privileges this run does not have";
    }
    auto waitFor = [&](bool arrived) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] {
            for (const auto& event : events)
                if (event.first == folder && event.second == arrived) return true;
            return false;
        });
    };
    EXPECT_TRUE(waitFor(true));
    ::umount(folder.c_str());
    EXPECT_TRUE(waitFor(false));
    ::rmdir(folder.c_str());
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    // A stopped watcher starts again.
    EXPECT_TRUE(watcher.start([](const MountedVolume&, bool) {}));
}

} // namespace
} // namespace Korvane::Os
