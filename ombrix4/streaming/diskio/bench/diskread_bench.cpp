// Reading a sample file through the disk read scheduler (64 KiB pages, merged into reads of up to 1 MiB,
// through io_uring or the reading threads, with and without the system's cache), beside plain buffered
// reads of the same file in 1 MiB blocks (std::ifstream) in the same run. The counters give both transfer
// rates and the ratio (the plain reads' time over ours: above 1 means ours is faster). The file was just
// written, so buffered reads come from the system's cache while unbuffered ones go to the device.
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/tests/teststreampages.h"
#include "ombrix4/streaming/diskio/diskstreammanager.h"
#include "ombrix4/streaming/diskio/samplestreamfile.h"

#include "base/os/tests/temporaryfolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Ombrix {
namespace {

using Korvane::int32;
using Korvane::int64;

constexpr int64 kFileSize = 64 * 1048576;
constexpr int32 kPageSize = 65536;

struct SampleFile {
    Korvane::TestSupport::TemporaryFolder folder;
    std::string path;
    SampleFile() {
        std::string data(static_cast<size_t>(kFileSize), '\0');
        for (size_t i = 0; i < data.size(); i += 61)
            data[i] = static_cast<char>(i);
        path = folder.file("sample.raw");
        Korvane::TestSupport::writeFile(path, data);
    }
};

SampleFile& sampleFile() {
    static SampleFile file;
    return file;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One pass of ours: every page queued for preloading and read by the scheduler's passes.
void readThroughScheduler(DiskStreamManager& scheduler, TestSupport::TestPageStream& stream) {
    for (int32 i = 0; i < stream.pageCount(); ++i) {
        stream.page(i).setState(kPageEmpty);
        scheduler.queuePageRead(&stream.page(i), kPreloadQueue, false);
    }
    while (scheduler.scheduleReads(kPreloadQueue)) {
    }
}

// One pass of the plain reads.
int64 readPlainly(const std::string& path, std::vector<char>& block) {
    std::ifstream in(path, std::ios::binary);
    int64 total = 0;
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        total += in.gcount();
    return total;
}

void BM_ReadFile(benchmark::State& state, Korvane::Os::DiskReadMethod method, bool direct) {
    const std::string& path = sampleFile().path;
    setDiskReadMethod(method);
    SampleStreamFileLinux::setDirectAllowed(direct);
    SampleStreamFileLinux file;
    if (!file.openPath(path.c_str())) {
        state.SkipWithError("cannot open the sample file");
        return;
    }
    DiskStreamManager scheduler(false);
    TestSupport::TestPageStream stream(kFileSize, kPageSize);
    stream.file = &file;
    stream.scheduler = &scheduler;
    for (int32 i = 0; i < stream.pageCount(); ++i)
        stream.page(i).allocatePreloadBuffer();
    std::vector<char> block(1048576);
    double ourTime = 0;
    double theirTime = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        readThroughScheduler(scheduler, stream);
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readPlainly(path, block));
        const auto end = std::chrono::steady_clock::now();
        ourTime += seconds(middle - start);
        theirTime += seconds(end - middle);
        state.SetIterationTime(seconds(middle - start));
    }
    for (int32 i = 0; i < stream.pageCount(); ++i)
        if (!stream.page(i).isReady()) state.SkipWithError("a page was not read");
    const double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(kFileSize) / 1048576;
    state.counters["ours_MB_per_s"] = megabytes / ourTime;
    state.counters["plain_MB_per_s"] = megabytes / theirTime;
    state.counters["ratio"] = theirTime / ourTime;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    SampleStreamFileLinux::setDirectAllowed(true);
    setDiskReadMethod(Korvane::Os::DiskReadMethod::automatic);
}

const int kRegistered = [] {
    using Korvane::Os::DiskReadMethod;
    for (DiskReadMethod method : {DiskReadMethod::ring, DiskReadMethod::threads})
        for (bool direct : {true, false})
            benchmark::RegisterBenchmark((std::string("ReadFile/") +
                                          (method == DiskReadMethod::ring ? "ring" : "threads") +
                                          (direct ? "/unbuffered" : "/buffered"))
                                             .c_str(),
                                         BM_ReadFile, method, direct)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace
} // namespace Ombrix
