// Small system services on Linux: getrandom, standard error, the scheduler's affinity mask.
#include "base/os/system/sysinfo.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sched.h>
#include <sys/random.h>
#include <unistd.h>

namespace Korvane::Os {

namespace {

// The affinity mask of the process (its main thread, whose id is the process id). The set is
// grown until it covers every processor number the kernel knows.
class AffinityMask {
public:
    AffinityMask() {
        for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
            cpu_set_t* candidate = CPU_ALLOC(cpus);
            if (!candidate) return;
            const size_t candidateSize = CPU_ALLOC_SIZE(cpus);
            CPU_ZERO_S(candidateSize, candidate);
            if (sched_getaffinity(getpid(), candidateSize, candidate) == 0) {
                set.reset(candidate);
                size = candidateSize;
                return;
            }
            CPU_FREE(candidate);
            if (errno != EINVAL) return; // EINVAL: the set is smaller than the kernel's
        }
    }

    int count() const { return set ? CPU_COUNT_S(size, set.get()) : 0; }
    bool contains(int index) const {
        return set && index >= 0 && static_cast<size_t>(index) < size * 8 && CPU_ISSET_S(index, size, set.get());
    }

private:
    struct Free {
        void operator()(cpu_set_t* s) const { CPU_FREE(s); }
    };
    std::unique_ptr<cpu_set_t, Free> set;
    size_t size = 0;
};

} // namespace

namespace Detail {

bool randomBytesFromDevice(void* buffer, size_t size) {
    if (size == 0) return true;
    if (!buffer) return false;
    int fd;
    do {
        fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == size;
}

} // namespace Detail

bool randomBytes(void* buffer, size_t size) {
    if (size == 0) return true;
    if (!buffer) return false;
    auto* p = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // getrandom may return fewer bytes than asked for large requests or when interrupted.
        const ssize_t n = getrandom(p + done, size - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ENOSYS) return Detail::randomBytesFromDevice(p + done, size - done);
        return false;
    }
    return true;
}

void debugOutput(const char* text) {
    if (!text) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

int32_t processorCount() {
    const AffinityMask mask;
    const int count = mask.count();
    return count > 0 ? count : 1;
}

int32_t machineProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int32_t>(count) : 1;
}

bool isProcessorAllowed(int32_t index) {
    return AffinityMask().contains(index);
}

} // namespace Korvane::Os
