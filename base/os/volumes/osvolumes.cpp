#include "base/os/volumes/osvolumes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace Korvane::Os {

namespace {

// Decodes the kernel's \ooo escapes (blank, tab, line feed and backslash in mount points).
std::string decodeOctal(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' && octal(text[i + 2]) &&
            octal(text[i + 3])) {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// "\x20"-style escapes of udev link names.
std::string decodeHexEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit((unsigned char)text[i + 2]) &&
            std::isxdigit((unsigned char)text[i + 3])) {
            out.push_back(static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16)));
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

bool readWholeFile(const char* path, std::string& text) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text.clear();
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

bool hasOption(const std::string& options, const char* option) {
    std::stringstream in(options);
    std::string item;
    while (std::getline(in, item, ','))
        if (item == option) return true;
    return false;
}

bool isInside(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The /sys/dev/block folder of a device (empty when there is none).
std::string blockDeviceFolder(uint32_t major, uint32_t minor) {
    std::string folder = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return {};
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved)) return {};
    return resolved;
}

bool readTrimmed(const std::string& path, std::string& value) {
    if (!readWholeFile(path.c_str(), value)) return false;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
        value.pop_back();
    return true;
}

// The whole disk's sysfs folder for a device folder (a partition's parent holds the disk).
std::string diskFolder(const std::string& deviceFolder) {
    struct stat st {};
    if (::stat((deviceFolder + "/partition").c_str(), &st) == 0) {
        size_t slash = deviceFolder.rfind('/');
        if (slash != std::string::npos && slash > 0) return deviceFolder.substr(0, slash);
    }
    return deviceFolder;
}

} // namespace

std::vector<MountedVolume> parseMountInfo(const std::string& text) {
    std::vector<MountedVolume> volumes;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mountpoint options [optional fields…] - fstype source superoptions
        std::stringstream in(line);
        std::vector<std::string> fields;
        std::string field;
        while (in >> field)
            fields.push_back(field);
        if (fields.size() < 10) continue;
        size_t dash = 0;
        for (size_t i = 6; i < fields.size(); i++)
            if (fields[i] == "-") {
                dash = i;
                break;
            }
        if (dash == 0 || dash + 3 > fields.size()) continue;
        MountedVolume volume;
        const std::string& device = fields[2];
        size_t colon = device.find(':');
        if (colon == std::string::npos) continue;
        char* end = nullptr;
        unsigned long major = std::strtoul(device.c_str(), &end, 10);
        if (end != device.c_str() + colon) continue;
        unsigned long minor = std::strtoul(device.c_str() + colon + 1, &end, 10);
        if (*end != 0 || major > UINT32_MAX || minor > UINT32_MAX) continue;
        volume.major = static_cast<uint32_t>(major);
        volume.minor = static_cast<uint32_t>(minor);
        volume.mountPoint = decodeOctal(fields[4]);
        if (volume.mountPoint.empty() || volume.mountPoint[0] != '/') continue;
        volume.readOnly = hasOption(fields[5], "ro");
        volume.fileSystem = fields[dash + 1];
        volume.source = decodeOctal(fields[dash + 2]);
        bool replaced = false;
        for (MountedVolume& known : volumes)
            if (known.mountPoint == volume.mountPoint) {
                known = volume;
                replaced = true;
                break;
            }
        if (!replaced) volumes.push_back(std::move(volume));
    }
    return volumes;
}

const char* mountInfoPath() {
    return "/proc/self/mountinfo";
}

int32_t listMountedVolumes(std::vector<MountedVolume>& volumes) {
    std::string text;
    if (!readWholeFile(mountInfoPath(), text)) return errno ? errno : EIO;
    volumes = parseMountInfo(text);
    return 0;
}

int32_t findVolumeOfPath(const char* path, MountedVolume& volume) {
    if (!path || !*path) return EINVAL;
    char resolved[PATH_MAX];
    if (!::realpath(path, resolved)) return errno;
    std::vector<MountedVolume> volumes;
    if (int32_t error = listMountedVolumes(volumes)) return error;
    const MountedVolume* best = nullptr;
    for (const MountedVolume& candidate : volumes)
        if (isInside(resolved, candidate.mountPoint) &&
            (!best || candidate.mountPoint.size() > best->mountPoint.size()))
            best = &candidate;
    if (!best) return ENOENT;
    volume = *best;
    return 0;
}

int32_t classifyVolume(const MountedVolume& volume) {
    const std::string& type = volume.fileSystem;
    static const char* const network[] = {
        "nfs",  "nfs4",      "cifs",       "smb3",           "smbfs", "ncpfs",       "9p",         "afs",
        "ceph", "glusterfs", "fuse.sshfs", "fuse.glusterfs", "davfs", "fuse.davfs2", "fuse.rclone"};
    for (const char* name : network)
        if (type == name) return kVolumeNetwork;
    if (type == "iso9660" || type == "udf") return kVolumeOptical;
    if (type == "tmpfs" || type == "ramfs") return kVolumeRam;
    static const char* const disk[] = {"ext2", "ext3",    "ext4",    "xfs",    "btrfs",   "vfat",    "exfat",
                                       "ntfs", "ntfs3",   "fuseblk", "f2fs",   "jfs",     "zfs",     "reiserfs",
                                       "hfs",  "hfsplus", "msdos",   "nilfs2", "overlay", "bcachefs"};
    bool onDisk = false;
    for (const char* name : disk)
        if (type == name) onDisk = true;
    if (!onDisk) return kVolumeUnrecognised;
    std::string folder = blockDeviceFolder(volume.major, volume.minor);
    if (!folder.empty()) {
        std::string removable;
        if (readTrimmed(diskFolder(folder) + "/removable", removable) && removable == "1") return kVolumeRemovable;
    }
    return kVolumeFixed;
}

std::string volumeLabel(const MountedVolume& volume) {
    if (volume.source.empty() || volume.source[0] != '/') return {};
    char device[PATH_MAX];
    if (!::realpath(volume.source.c_str(), device)) return {};
    const char* const folder = "/dev/disk/by-label";
    DIR* dir = ::opendir(folder);
    if (!dir) return {};
    std::string label;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::string link = std::string(folder) + "/" + entry->d_name;
        char target[PATH_MAX];
        if (::realpath(link.c_str(), target) && std::strcmp(target, device) == 0) {
            label = decodeHexEscapes(entry->d_name);
            break;
        }
    }
    ::closedir(dir);
    return label;
}

int32_t queryFreeSpace(const char* path, uint64_t& freeBytes, uint64_t& totalBytes) {
    if (!path || !*path) return EINVAL;
    struct statvfs info {};
    if (::statvfs(path, &info) != 0) return errno;
    freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    return 0;
}

uint32_t queryVolumeSerial(const char* path) {
    if (!path || !*path) return 0;
    struct statvfs info {};
    if (::statvfs(path, &info) != 0) return 0;
    const uint64_t id = static_cast<uint64_t>(info.f_fsid);
    return static_cast<uint32_t>(id ^ (id >> 32));
}

int32_t queryDiskNumber(const MountedVolume& volume, int64_t& diskNumber) {
    std::string folder = blockDeviceFolder(volume.major, volume.minor);
    if (folder.empty()) return ENODEV;
    std::string dev;
    if (!readTrimmed(diskFolder(folder) + "/dev", dev)) return ENODEV;
    unsigned long major = 0, minor = 0;
    if (std::sscanf(dev.c_str(), "%lu:%lu", &major, &minor) != 2) return ENODEV;
    diskNumber = static_cast<int64_t>((static_cast<uint64_t>(major) << 20) | (minor & 0xFFFFF));
    return 0;
}

//------------------------------------------------------------------------------------------------------
// MountWatcher

struct MountWatcher::State {
    Handler handler;
    std::thread thread;
    int stopEvent = -1;
    std::vector<MountedVolume> known;
};

MountWatcher::~MountWatcher() {
    stop();
}

void MountWatcher::compare(const std::vector<MountedVolume>& before, const std::vector<MountedVolume>& now,
                           std::vector<MountedVolume>& arrived, std::vector<MountedVolume>& removed) {
    auto same = [](const MountedVolume& a, const MountedVolume& b) {
        return a.mountPoint == b.mountPoint && a.major == b.major && a.minor == b.minor;
    };
    auto contains = [&](const std::vector<MountedVolume>& list, const MountedVolume& volume) {
        for (const MountedVolume& item : list)
            if (same(item, volume)) return true;
        return false;
    };
    for (const MountedVolume& volume : now)
        if (!contains(before, volume)) arrived.push_back(volume);
    for (const MountedVolume& volume : before)
        if (!contains(now, volume)) removed.push_back(volume);
}

bool MountWatcher::start(Handler handler) {
    if (running) return false;
    auto* s = new State;
    s->handler = std::move(handler);
    s->stopEvent = ::eventfd(0, EFD_CLOEXEC);
    if (s->stopEvent < 0 || listMountedVolumes(s->known) != 0) {
        if (s->stopEvent >= 0) ::close(s->stopEvent);
        delete s;
        return false;
    }
    s->thread = std::thread([s] {
        int table = ::open(mountInfoPath(), O_RDONLY | O_CLOEXEC);
        for (;;) {
            pollfd fds[2] = {{s->stopEvent, POLLIN, 0}, {table, POLLPRI, 0}};
            // The kernel raises POLLPRI on the mount table when it changes; the timeout is a fallback.
            int n = ::poll(fds, table >= 0 ? 2 : 1, 1000);
            if (n < 0 && errno != EINTR) break;
            if (fds[0].revents & POLLIN) break;
            std::vector<MountedVolume> now;
            if (listMountedVolumes(now) != 0) continue;
            std::vector<MountedVolume> arrived, removed;
            compare(s->known, now, arrived, removed);
            s->known = std::move(now);
            for (const MountedVolume& volume : removed)
                s->handler(volume, false);
            for (const MountedVolume& volume : arrived)
                s->handler(volume, true);
        }
        if (table >= 0) ::close(table);
    });
    state = s;
    running = true;
    return true;
}

void MountWatcher::stop() {
    if (!state) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(state->stopEvent, &one, sizeof one);
    if (state->thread.joinable()) state->thread.join();
    ::close(state->stopEvent);
    delete state;
    state = nullptr;
    running = false;
}

} // namespace Korvane::Os
