// Reading a sox-made 24-bit stereo wave file of three minutes in blocks of 4096 frames as 32-bit floats:
// through the audio accessor, and through libsndfile's sf_readf_float, in the same run, one after the
// other in every iteration. The counters give both speeds and the ratio (libsndfile's time over ours:
// 1 or more means the accessor is at least as fast).
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "base/core/text/fstring.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/optimaudio/conversion/intfloatconverter.h"
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Korvane {
namespace {

constexpr int32 kBlockFrames = 4096;
constexpr int32 kSeconds = 180;

// The file, made once for the program.
struct Material {
    TestSupport::TemporaryFolder folder;
    std::string path;
    bool made = false;

    Material() {
        path = folder.file("three-minutes.wav");
        made = TestSupport::run({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", path, "synth",
                                 std::to_string(kSeconds), "pinknoise", "sine", "440", "vol", "0.7"});
    }
};

Material& material() {
    static Material m;
    return m;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Every frame of the file through an accessor of the mode, as floats; the frames read.
int64 readThroughAccessor(AudioFile& file, int32 mode, std::vector<float>& block) {
    AudioAccessor accessor(&file, mode, false);
    accessor.setSampleFormat(2);
    accessor.setSampleSize(32);
    int64 total = 0;
    for (int32 got; (got = accessor.readFrames(kBlockFrames, block.data())) > 0;)
        total += got;
    return total;
}

int64 readThroughSndfile(const std::string& path, std::vector<float>& block) {
    SF_INFO info{};
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
    if (!in) return -1;
    int64 total = 0;
    for (sf_count_t got; (got = sf_readf_float(in, block.data(), kBlockFrames)) > 0;)
        total += got;
    sf_close(in);
    return total;
}

// state.range(0): 1 reads through the file's block cache (an unbuffered open), 0 through the plain stream.
void BM_AccessorReadVsSndfile(benchmark::State& state) {
    Material& m = material();
    if (!m.made) {
        state.SkipWithError("sox could not make the file");
        return;
    }
    // As after start-up: the wave type is known, the converter of the processor and the conversion pool
    // are there.
    WaveFileHandler::registerWaveType();
    createIntFloatConverter();
    AudioAccessor::createConversionPool();
    String text;
    text.assignFromUtf8(m.path.c_str());
    auto* native = new FNPath(text, FPath::kFile);
    auto* file = new AudioFile(native, false);
    native->release();
    const int32 mode =
        FFileSystem::kOpenRead | FFileSystem::kShareRead | (state.range(0) ? FFileSystem::kUnbuffered : 0);
    std::vector<float> ours(static_cast<size_t>(kBlockFrames) * 2), theirs(ours.size());
    const int64 frames = static_cast<int64>(kSeconds) * 48000;
    if (readThroughAccessor(*file, mode, ours) != frames || readThroughSndfile(m.path, theirs) != frames) {
        state.SkipWithError("the file reads short");
        file->release();
        return;
    }
    double ourTime = 0.0, theirTime = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readThroughAccessor(*file, mode, ours));
        auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readThroughSndfile(m.path, theirs));
        auto end = std::chrono::steady_clock::now();
        ourTime += seconds(middle - start);
        theirTime += seconds(end - middle);
        state.SetIterationTime(seconds(middle - start));
    }
    file->release();
    AudioAccessor::destroyConversionPool();
    releaseIntFloatConverter();
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(frames);
    state.counters["ours_Mframes_per_s"] = total / ourTime / 1e6;
    state.counters["sndfile_Mframes_per_s"] = total / theirTime / 1e6;
    state.counters["ratio"] = theirTime / ourTime;
    state.SetItemsProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_AccessorReadVsSndfile)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Korvane
