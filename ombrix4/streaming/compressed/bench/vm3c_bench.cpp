// Decoding the compressed sample format beside flac's decoder on the same material, and the sizes of both.
//
// The material is made by sox when the program starts: 20 s of stereo white noise, sines, silence and a
// full-scale square wave at 44.1 kHz. Each is coded by our writer and by `flac -5`; the sizes are printed
// once. BM_FlacDecode runs `flac -t` (decode and check, no output file) as a process through our
// process-spawn helper and is timed by the wall clock; BM_VM3CDecode decodes every block of the coded file
// in memory into interleaved 16-bit frames, and BM_VM3CDecodeFloat through the sample stream's decoder into
// floats. Their counter "x flac" is the decoding time as a ratio to flac's (below 1 is faster); "size" and
// "flac size" are the coded sizes as a share of the raw 16-bit data.
#include "base/os/shell/osshell.h"
#include "ombrix4/streaming/compressed/vm3blockencoder.h"
#include "ombrix4/streaming/compressed/vm3csamplestreaminfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace Ombrix {
namespace {

struct Material {
    const char* name;
    std::vector<std::string> effect;
    std::vector<int16> frames;
    std::vector<uint8> coded;
    std::string flacPath;
    int64 flacSize = 0;
    double flacSecondsPerRun = 0; // set by BM_FlacDecode
};

constexpr int32 kChannels = 2;

bool run(const std::vector<std::string>& arguments) {
    int32_t exitCode = -1;
    return Korvane::Os::runProgram(arguments, exitCode) == 0 && exitCode == 0;
}

std::vector<Material>& materials() {
    static std::vector<Material> all = [] {
        std::vector<Material> list = {
            {"noise", {"synth", "20", "whitenoise"}, {}, {}, {}},
            {"sines", {"synth", "20", "sine", "440", "sine", "1234.5"}, {}, {}, {}},
            {"silence", {"trim", "0", "20"}, {}, {}, {}},
            {"square", {"synth", "20", "square", "1000", "square", "250"}, {}, {}, {}},
        };
        // A folder of this run's own below the temporary folder, removed at exit.
        static const struct Folder {
            std::filesystem::path path;
            Folder() {
                path = std::filesystem::temp_directory_path() / "vm3c_bench";
                path += std::to_string(std::random_device()());
                std::filesystem::create_directories(path);
            }
            ~Folder() {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        } temporary;
        const std::filesystem::path& folder = temporary.path;
        const bool haveFlac = run({"flac", "--version"});
        std::printf("%-8s %12s %12s %12s\n", "material", "raw", "vm3c", "flac -5");
        for (Material& m : list) {
            const std::string raw = (folder / (std::string(m.name) + ".raw")).string();
            std::vector<std::string> arguments = {"sox", "-D", "-r", "44100",          "-c", "2",   "-n",
                                                  "-b",  "16", "-e", "signed-integer", "-t", "raw", raw};
            arguments.insert(arguments.end(), m.effect.begin(), m.effect.end());
            if (!run(arguments)) {
                std::fprintf(stderr, "sox could not make %s\n", m.name);
                continue;
            }
            std::ifstream in(raw, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            m.frames.resize(bytes.size() / 2);
            for (size_t i = 0; i < m.frames.size(); ++i)
                m.frames[i] =
                    static_cast<int16>(static_cast<uint8>(bytes[2 * i]) | (static_cast<uint8>(bytes[2 * i + 1]) << 8));
            vm3WriteFile(m.frames.data(), kChannels, static_cast<int64>(m.frames.size()) / kChannels, 44100, m.coded);
            if (haveFlac) {
                m.flacPath = (folder / (std::string(m.name) + ".flac")).string();
                if (run({"flac", "-5", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                         "--channels=2", "--bps=16", "--sample-rate=44100", "-o", m.flacPath, raw}))
                    m.flacSize = static_cast<int64>(std::filesystem::file_size(m.flacPath));
            }
            std::printf("%-8s %12zu %12zu %12lld\n", m.name, m.frames.size() * 2, m.coded.size(),
                        static_cast<long long>(m.flacSize));
        }
        if (!haveFlac) std::printf("flac is not installed: its figures are left out\n");
        std::fflush(stdout);
        return list;
    }();
    return all;
}

void BM_FlacDecode(benchmark::State& state) {
    Material& m = materials()[static_cast<size_t>(state.range(0))];
    state.SetLabel(m.name);
    if (m.flacSize == 0) {
        state.SkipWithError("flac is not installed");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!run({"flac", "-t", "-s", m.flacPath})) {
            state.SkipWithError("flac -t failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    m.flacSecondsPerRun = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(m.frames.size() * 2));
    state.counters["flac size"] = static_cast<double>(m.flacSize) / static_cast<double>(m.frames.size() * 2);
}
BENCHMARK(BM_FlacDecode)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void report(benchmark::State& state, const Material& m, double seconds) {
    state.SetLabel(m.name);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(m.frames.size() * 2));
    state.counters["size"] = static_cast<double>(m.coded.size()) / static_cast<double>(m.frames.size() * 2);
    if (m.flacSize > 0) {
        state.counters["flac size"] = static_cast<double>(m.flacSize) / static_cast<double>(m.frames.size() * 2);
        if (m.flacSecondsPerRun > 0)
            state.counters["x flac"] = seconds / static_cast<double>(state.iterations()) / m.flacSecondsPerRun;
    }
}

void BM_VM3CDecode(benchmark::State& state) {
    const Material& m = materials()[static_cast<size_t>(state.range(0))];
    VM3CHeader header;
    vm3ReadHeader(m.coded.data(), header);
    VM3DecoderInfo index;
    if (vm3CheckHeader(header, static_cast<int64>(m.coded.size()), index)) {
        state.SkipWithError("not a valid file");
        return;
    }
    std::vector<int16> frames(static_cast<size_t>(index.getBlockCount()) * 128 * kChannels);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int32 b = 0; b < index.getBlockCount(); ++b) {
            int32 size = 0;
            const int64 position = index.getBlockPosition(b, &size);
            vm3DecodeBlock(m.coded.data() + position, size, kChannels, 128,
                           frames.data() + static_cast<size_t>(b) * 128 * kChannels);
        }
        benchmark::DoNotOptimize(frames.data());
    }
    report(state, m, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_VM3CDecode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_VM3CDecodeFloat(benchmark::State& state) {
    const Material& m = materials()[static_cast<size_t>(state.range(0))];
    VM3CHeader header;
    vm3ReadHeader(m.coded.data(), header);
    VM3DecoderInfo index;
    if (vm3CheckHeader(header, static_cast<int64>(m.coded.size()), index)) {
        state.SkipWithError("not a valid file");
        return;
    }
    VM3CSampleStreamInfo info(index);
    std::vector<float> frames(static_cast<size_t>(index.getBlockCount()) * 128 * kChannels);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int32 b = 0; b < index.getBlockCount(); ++b) {
            int32 size = 0;
            const int64 position = info.getBlockPosition(static_cast<int64>(b) * 128, &size);
            info.decodeBlock(m.coded.data() + position, size, frames.data() + static_cast<size_t>(b) * 128 * kChannels,
                             0, 128, -1);
        }
        benchmark::DoNotOptimize(frames.data());
    }
    report(state, m, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_VM3CDecodeFloat)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Ombrix
