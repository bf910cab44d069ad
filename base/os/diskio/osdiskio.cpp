#include "base/os/diskio/osdiskio.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <liburing.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <mutex>
#include <new>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Korvane::Os {

struct DiskFileRecord {
    int fd = -1;
    bool direct = false;
};

//------------------------------------------------------------------------------------------------------
// Files

DiskFileHandle openDiskFile(const char* path, bool allowDirect, int32_t* error) {
    if (error) *error = 0;
    if (!path || !*path) {
        if (error) *error = ENOENT;
        return nullptr;
    }
    int fd = -1;
    bool direct = false;
    if (allowDirect) {
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_DIRECT);
        direct = fd >= 0;
    }
    // A file system that refuses unbuffered access answers EINVAL; read through the cache then.
    if (fd < 0 && (!allowDirect || errno == EINVAL)) fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        const int code = S_ISDIR(status.st_mode) ? EISDIR : errno;
        ::close(fd);
        if (error) *error = code;
        return nullptr;
    }
    auto* record = new (std::nothrow) DiskFileRecord;
    if (!record) {
        ::close(fd);
        if (error) *error = ENOMEM;
        return nullptr;
    }
    record->fd = fd;
    record->direct = direct;
    return record;
}

void closeDiskFile(DiskFileHandle file) {
    if (!file) return;
    ::close(file->fd);
    delete file;
}

bool isDiskFileDirect(DiskFileHandle file) {
    return file && file->direct;
}

bool queryDiskFileInfo(DiskFileHandle file, DiskFileInfo& info) {
    info = DiskFileInfo{};
    if (!file) return false;
    struct statx extended;
    if (statx(file->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &extended) == 0) {
        info.size = static_cast<int64_t>(extended.stx_size);
        info.lastWriteTime = extended.stx_mtime.tv_sec;
        info.creationTime = (extended.stx_mask & STATX_BTIME) ? extended.stx_btime.tv_sec : extended.stx_ctime.tv_sec;
        info.device = makedev(extended.stx_dev_major, extended.stx_dev_minor);
        return true;
    }
    struct stat status;
    if (fstat(file->fd, &status) != 0) return false;
    info.size = status.st_size;
    info.lastWriteTime = status.st_mtime;
    info.creationTime = status.st_ctime;
    info.device = status.st_dev;
    return true;
}

bool deviceOfPath(const char* path, uint64_t& device) {
    struct stat status;
    if (!path || stat(path, &status) != 0) return false;
    device = status.st_dev;
    return true;
}

int32_t countDiskFileExtents(DiskFileHandle file) {
    if (!file) return -1;
    struct fiemap map = {};
    map.fm_start = 0;
    map.fm_length = FIEMAP_MAX_OFFSET;
    map.fm_extent_count = 0; // only count
    if (ioctl(file->fd, FS_IOC_FIEMAP, &map) != 0) return -1;
    return static_cast<int32_t>(std::min<uint32_t>(map.fm_mapped_extents, 0x7FFFFFFF));
}

//------------------------------------------------------------------------------------------------------
// Reads

namespace {

int64_t remainingTime(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return std::max<int64_t>(left.count(), 0);
}

// Whether a read that transferred done bytes so far has to go on: it stops at the end of the file (no
// more bytes), when it is complete, and after a short unbuffered transfer, which only the end of the file
// gives (a further unbuffered read would start off the alignment).
bool readContinues(const DiskRead& read, int32_t done, int32_t got) {
    if (got <= 0 || static_cast<uint32_t>(done) >= read.size) return false;
    if (read.file->direct && got % static_cast<int32_t>(kDiskReadAlignment) != 0) return false;
    return true;
}

//------------------------------------------------------------------------------------------------------
// io_uring

class RingQueue final : public DiskReadQueue {
public:
    static RingQueue* make(int32_t depth) {
        auto* queue = new (std::nothrow) RingQueue(depth);
        if (!queue) return nullptr;
        if (!queue->ready) {
            delete queue;
            return nullptr;
        }
        return queue;
    }

    ~RingQueue() override {
        if (!ready) return;
        // Reads must not outlive the ring: whatever is still in flight is cancelled and collected.
        if (pending > 0) {
            io_uring_sqe* sqe = io_uring_get_sqe(&ring);
            if (sqe) {
                io_uring_prep_cancel(sqe, nullptr, IORING_ASYNC_CANCEL_ANY);
                io_uring_sqe_set_data(sqe, nullptr);
            }
            for (int round = 0; round < 10 && pending > 0 && wait(1000) >= 0; ++round) {
            }
        }
        io_uring_queue_exit(&ring);
    }

    DiskReadMethod method() const override { return DiskReadMethod::ring; }

    bool start(DiskRead& read) override {
        if (!read.file || pending >= depth) {
            read.result = read.file ? -EBUSY : -EBADF;
            return false;
        }
        io_uring_sqe* sqe = io_uring_get_sqe(&ring);
        if (!sqe) {
            io_uring_submit(&ring);
            sqe = io_uring_get_sqe(&ring);
        }
        if (!sqe) {
            read.result = -EBUSY;
            return false;
        }
        read.result = 0;
        read.queue = this;
        read.status.store(kDiskReadPending, std::memory_order_relaxed);
        io_uring_prep_read(sqe, read.file->fd, read.buffer, read.size, static_cast<uint64_t>(read.position));
        io_uring_sqe_set_data(sqe, &read);
        ++pending;
        // A submission the kernel cannot take now stays in the ring and goes with the next one.
        io_uring_submit(&ring);
        return true;
    }

    bool poll(DiskRead& read) override {
        reap();
        return read.status.load(std::memory_order_acquire) == kDiskReadDone;
    }

    int32_t wait(uint32_t milliseconds) override {
        reap();
        int32_t found = takeUnseen();
        if (found > 0 || pending == 0) return found;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const int64_t left = remainingTime(end);
            __kernel_timespec timeout;
            timeout.tv_sec = left / 1000;
            timeout.tv_nsec = (left % 1000) * 1000000;
            io_uring_cqe* cqe = nullptr;
            const int result = io_uring_submit_and_wait_timeout(&ring, &cqe, 1, &timeout, nullptr);
            reap();
            found = takeUnseen();
            if (found > 0) return found;
            if (result == -ETIME || left == 0) return 0;
            if (result < 0 && result != -EINTR && result != -EAGAIN && result != -EBUSY) return -1;
        }
    }

    void cancel(DiskRead& read) override {
        if (read.queue != this || read.status.load(std::memory_order_acquire) != kDiskReadPending) return;
        io_uring_sqe* sqe = io_uring_get_sqe(&ring);
        if (!sqe) {
            io_uring_submit(&ring);
            sqe = io_uring_get_sqe(&ring);
        }
        if (!sqe) return;
        io_uring_prep_cancel(sqe, &read, 0);
        io_uring_sqe_set_data(sqe, nullptr);
        io_uring_submit(&ring);
    }

    int32_t inFlight() const override { return pending; }

private:
    explicit RingQueue(int32_t queueDepth) : depth(std::max(queueDepth, 1)) {
        // Room for every read, a continuation of each and the cancellations.
        const unsigned entries = static_cast<unsigned>(std::min(depth * 2 + 2, 4096));
        ready = io_uring_queue_init(entries, &ring, 0) == 0;
    }

    // Takes every completion the ring holds; the number of reads that finished.
    int32_t reap() {
        int32_t finished = 0;
        io_uring_cqe* cqe = nullptr;
        while (io_uring_peek_cqe(&ring, &cqe) == 0 && cqe) {
            auto* read = static_cast<DiskRead*>(io_uring_cqe_get_data(cqe));
            const int32_t result = cqe->res;
            io_uring_cqe_seen(&ring, cqe);
            if (!read) continue; // a cancellation's own completion
            if (result < 0) {
                // A read that already brought bytes keeps them; else the error stands.
                if (read->result == 0) read->result = result;
            } else {
                read->result += result;
                if (readContinues(*read, read->result, result) && resubmit(*read)) continue;
            }
            --pending;
            ++finished;
            read->status.store(kDiskReadDone, std::memory_order_release);
        }
        finishedUnseen += finished;
        return finished;
    }

    int32_t takeUnseen() {
        const int32_t found = finishedUnseen;
        finishedUnseen = 0;
        return found;
    }

    // Starts the rest of a read that stopped short.
    bool resubmit(DiskRead& read) {
        io_uring_sqe* sqe = io_uring_get_sqe(&ring);
        if (!sqe) return false;
        const uint32_t done = static_cast<uint32_t>(read.result);
        io_uring_prep_read(sqe, read.file->fd, static_cast<char*>(read.buffer) + done, read.size - done,
                           static_cast<uint64_t>(read.position) + done);
        io_uring_sqe_set_data(sqe, &read);
        io_uring_submit(&ring);
        return true;
    }

    io_uring ring{};
    bool ready = false;
    int32_t depth;
    int32_t pending = 0;
    int32_t finishedUnseen = 0;
};

//------------------------------------------------------------------------------------------------------
// The pool of reading threads

class ThreadQueue;

struct PoolJob {
    DiskRead* read;
    ThreadQueue* queue;
};

class ReaderPool {
public:
    static constexpr int kThreads = 4;

    static ReaderPool* instance() {
        static ReaderPool pool;
        return pool.started ? &pool : nullptr;
    }

    bool submit(DiskRead* read, ThreadQueue* queue) {
        std::lock_guard<std::mutex> guard(mutex);
        if (stopping) return false;
        jobs.push_back(PoolJob{read, queue});
        wake.notify_one();
        return true;
    }

    // Takes a job that no thread has begun yet; false when it has begun (or finished).
    bool withdraw(DiskRead* read) {
        std::lock_guard<std::mutex> guard(mutex);
        const auto it = std::find_if(jobs.begin(), jobs.end(), [read](const PoolJob& job) { return job.read == read; });
        if (it == jobs.end()) return false;
        jobs.erase(it);
        return true;
    }

private:
    ReaderPool() {
        try {
            for (int i = 0; i < kThreads; ++i)
                threads.emplace_back([this] { serve(); });
            started = true;
        } catch (...) {
            started = !threads.empty();
        }
    }

    ~ReaderPool() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    void serve();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<PoolJob> jobs;
    std::vector<std::thread> threads;
    bool stopping = false;
    bool started = false;
};

class ThreadQueue final : public DiskReadQueue {
public:
    explicit ThreadQueue(int32_t queueDepth) : depth(std::max(queueDepth, 1)) {}

    ~ThreadQueue() override {
        // Reads must not outlive the queue.
        std::unique_lock<std::mutex> guard(mutex);
        finishedChanged.wait(guard, [this] { return pending == 0; });
    }

    DiskReadMethod method() const override { return DiskReadMethod::threads; }

    bool start(DiskRead& read) override {
        ReaderPool* pool = ReaderPool::instance();
        if (!read.file || !pool) {
            read.result = read.file ? -EAGAIN : -EBADF;
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (pending >= depth) {
                read.result = -EBUSY;
                return false;
            }
            ++pending;
        }
        read.result = 0;
        read.queue = this;
        read.status.store(kDiskReadPending, std::memory_order_release);
        if (!pool->submit(&read, this)) {
            read.status.store(kDiskReadIdle, std::memory_order_release);
            read.result = -EAGAIN;
            std::lock_guard<std::mutex> guard(mutex);
            --pending;
            return false;
        }
        return true;
    }

    bool poll(DiskRead& read) override { return read.status.load(std::memory_order_acquire) == kDiskReadDone; }

    int32_t wait(uint32_t milliseconds) override {
        std::unique_lock<std::mutex> guard(mutex);
        if (finishedUnseen == 0 && pending > 0)
            finishedChanged.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                     [this] { return finishedUnseen > 0; });
        const int32_t found = finishedUnseen;
        finishedUnseen = 0;
        return found;
    }

    void cancel(DiskRead& read) override {
        if (read.queue != this || read.status.load(std::memory_order_acquire) != kDiskReadPending) return;
        ReaderPool* pool = ReaderPool::instance();
        // A read a thread has begun runs to its end; one still waiting is dropped.
        if (pool && pool->withdraw(&read)) finish(read, -ECANCELED);
    }

    int32_t inFlight() const override {
        std::lock_guard<std::mutex> guard(mutex);
        return pending;
    }

    void finish(DiskRead& read, int32_t result) {
        std::lock_guard<std::mutex> guard(mutex);
        read.result = result;
        read.status.store(kDiskReadDone, std::memory_order_release);
        --pending;
        ++finishedUnseen;
        finishedChanged.notify_all();
    }

private:
    mutable std::mutex mutex;
    std::condition_variable finishedChanged;
    int32_t depth;
    int32_t pending = 0;
    int32_t finishedUnseen = 0;
};

void ReaderPool::serve() {
    for (;;) {
        PoolJob job;
        {
            std::unique_lock<std::mutex> guard(mutex);
            wake.wait(guard, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty()) return;
            job = jobs.front();
            jobs.pop_front();
        }
        DiskRead& read = *job.read;
        int32_t done = 0;
        int32_t error = 0;
        for (;;) {
            const ssize_t got =
                pread(read.file->fd, static_cast<char*>(read.buffer) + done, read.size - done, read.position + done);
            if (got < 0) {
                if (errno == EINTR) continue;
                error = -errno;
                break;
            }
            done += static_cast<int32_t>(got);
            if (!readContinues(read, done, static_cast<int32_t>(got))) break;
        }
        job.queue->finish(read, done > 0 || error == 0 ? done : error);
    }
}

} // namespace

bool DiskReadQueue::isRingAvailable() {
    static const bool available = [] {
        io_uring ring;
        if (io_uring_queue_init(2, &ring, 0) != 0) return false;
        io_uring_queue_exit(&ring);
        return true;
    }();
    return available;
}

DiskReadQueue* DiskReadQueue::create(DiskReadMethod method, int32_t depth) {
    if (method != DiskReadMethod::threads && isRingAvailable()) {
        if (DiskReadQueue* queue = RingQueue::make(depth)) return queue;
    }
    if (method == DiskReadMethod::ring) return nullptr;
    if (!ReaderPool::instance()) return nullptr;
    return new (std::nothrow) ThreadQueue(depth);
}

} // namespace Korvane::Os
