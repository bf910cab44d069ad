// Mounted volumes of the machine as the kernel lists them (/proc/self/mountinfo): what kind of medium
// each is, its label, free space, the physical disk behind it, and a watcher that reports volumes
// appearing and disappearing. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Korvane::Os {

// Kinds of volume (one bit each, so that masks select several).
enum VolumeKind : int32_t {
    kVolumeUnrecognised = 0, // pseudo file systems (proc, sysfs, cgroup, …) and anything not known
    kVolumeFixed = 2,        // a file system on a disk that stays in the machine
    kVolumeRemovable = 4,    // a file system on a device the kernel marks removable
    kVolumeOptical = 8,      // a compact-disc or DVD file system (iso9660, udf)
    kVolumeRam = 16,         // a file system in memory (tmpfs, ramfs)
    kVolumeNetwork = 32,     // a file system of another machine (nfs, cifs, sshfs, …)
};

// One line of the mount table.
struct MountedVolume {
    std::string mountPoint; // with the kernel's octal escapes decoded
    std::string fileSystem; // the file-system type ("ext4", "fuse.sshfs", …)
    std::string source;     // the mount source ("/dev/sda1", "server:/share", "tmpfs", …)
    uint32_t major = 0;     // device number of the file system
    uint32_t minor = 0;
    bool readOnly = false; // mounted read-only
};

// Parses the text of a mountinfo file. Lines that do not have the kernel's form are skipped. Where one
// mount point is listed several times (one mount over another), only the last, visible one is kept, in
// the place of the first.
std::vector<MountedVolume> parseMountInfo(const std::string& text);

// The mount table of this process (the file mountInfoPath(), read whole). 0, else the system's error
// number.
int32_t listMountedVolumes(std::vector<MountedVolume>& volumes);
// "/proc/self/mountinfo".
const char* mountInfoPath();

// The volume that holds the path: the mounted volume with the longest mount point that contains the
// path made absolute and free of symbolic links. 0, else the system's error number (ENOENT when the path
// does not exist).
int32_t findVolumeOfPath(const char* path, MountedVolume& volume);

// The kind of a mounted volume, from its file-system type and, for a device, whether the kernel marks it
// removable.
int32_t classifyVolume(const MountedVolume& volume);

// The label of the volume's file system, as the system's udev links (/dev/disk/by-label) name it; empty
// when there is none.
std::string volumeLabel(const MountedVolume& volume);

// Free bytes available to the caller and the volume's size, for the volume that holds the path.
int32_t queryFreeSpace(const char* path, uint64_t& freeBytes, uint64_t& totalBytes);

// The serial number of the file system that holds the path (the file-system identifier the system gives
// it, folded to 32 bits); 0 when it cannot be told.
uint32_t queryVolumeSerial(const char* path);

// The number of the physical disk behind the volume (for a partition: the whole disk it belongs to),
// made of the disk's device numbers as major × 2^20 + minor. Volumes of the same disk give the same
// number. ENODEV for volumes without a block device (memory, network and pseudo file systems).
int32_t queryDiskNumber(const MountedVolume& volume, int64_t& diskNumber);

// Watches the mount table on a thread of its own and calls the handler, on that thread, for every mount
// point that appears (arrived true) or disappears. Changes are detected by the kernel's notice on the
// mountinfo file, and the table is also compared once a second, so that no change is missed.
class MountWatcher {
public:
    using Handler = std::function<void(const MountedVolume& volume, bool arrived)>;

    MountWatcher() = default;
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;
    // Stops the watcher.
    ~MountWatcher();

    // Notes the present table and starts watching; false when it runs already or cannot start.
    bool start(Handler handler);
    // Ends the thread and waits for it (at most one handler call in progress is finished first).
    void stop();
    bool isRunning() const { return running; }

    // The volumes in now that are not in before (arrived) and those in before that are not in now
    // (removed), compared by mount point and device.
    static void compare(const std::vector<MountedVolume>& before, const std::vector<MountedVolume>& now,
                        std::vector<MountedVolume>& arrived, std::vector<MountedVolume>& removed);

private:
    struct State;
    State* state = nullptr;
    bool running = false;
};

} // namespace Korvane::Os
