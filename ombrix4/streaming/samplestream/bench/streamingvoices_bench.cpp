// Streaming voices sustained from the page cache: a simulated audio thread moves every voice's play range
// and reads a 256-frame block of 24-bit stereo for it, from pages that are in the cache. The time per voice
// and block gives the number of voices one core sustains in a block's period (5.8 ms at 44.1 kHz). The peer
// is libsndfile reading the same files (from the system's file cache) in the same blocks, sf_readf_float per
// voice; the ratio is printed.
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "ombrix4/engine/components/sharedstreams.h"
#include "ombrix4/engine/components/streampreload.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/samplestream/samplestream.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Ombrix;
using Korvane::uint16;

constexpr int kFiles = 64;
constexpr int kChannels = 2;
constexpr int kSeconds = 4;
constexpr int kRate = 44100;
constexpr int kBlock = 256;
constexpr int64 kFrames = int64(kSeconds) * kRate;
constexpr double kBlockPeriodNs = 1e9 * kBlock / kRate;

// A 24-bit stereo wave file of pseudo-random frames.
void writeWave(const std::string& path, uint32 seed) {
    const uint32 dataBytes = static_cast<uint32>(kFrames * kChannels * 3);
    std::string bytes = "RIFF";
    auto u32 = [&](uint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16 v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    };
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(kChannels);
    u32(kRate);
    u32(kRate * kChannels * 3);
    u16(kChannels * 3);
    u16(24);
    bytes += "data";
    u32(dataBytes);
    for (uint32 i = 0; i < dataBytes; ++i) {
        seed = seed * 214013u + 2531011u;
        bytes += static_cast<char>(seed >> 16);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Korvane::String text(const std::string& utf8) {
    Korvane::String result;
    result.assignFromUtf8(utf8.c_str());
    return result;
}

// The files, their streams opened through the registry and every page of them read into the cache.
// A folder of the benchmark's own, removed at the end.
struct Folder {
    std::filesystem::path path;
    Folder() {
        path = std::filesystem::temp_directory_path() / "kr-bench-streamingvoices";
        path += std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

struct Material {
    Folder folder;
    std::vector<std::string> paths;
    std::vector<SampleStream*> streams;
    std::vector<PageRange> ranges;

    Material() {
        Korvane::WaveFileHandler::registerWaveType();
        Korvane::AudioAccessor::createConversionPool();
        StreamCache::instance()->setStreamCacheSize(65536, 1536);
        StreamPreloadService::getService(true)->setActive(true);
        for (int i = 0; i < kFiles; ++i) {
            std::string name = std::to_string(i);
            name.append(".wav");
            paths.push_back(folder.file(name));
            writeWave(paths.back(), static_cast<uint32>(i + 1));
            streams.push_back(SharedStreamRegistry::instance().getSharedStream(text(paths.back()), nullptr));
            if (!streams.back()) {
                std::fprintf(stderr, "cannot open %s\n", paths.back().c_str());
                std::abort();
            }
        }
        ranges.resize(streams.size());
        // The whole of every file is held and read in.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (bool ready = false; !ready && std::chrono::steady_clock::now() < until;) {
            ready = true;
            for (size_t i = 0; i < streams.size(); ++i) {
                streams[i]->setPlayRange(ranges[i], 0, kFrames, secondsNow(), 1.0, 1.0f);
                FileStream* pages = streams[i]->getPageStream();
                for (int32 k = 0; k < pages->getPageCount(); ++k)
                    ready = ready && pages->pageAt(k)->isReady();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~Material() {
        for (size_t i = 0; i < streams.size(); ++i) {
            streams[i]->setPlayRange(ranges[i], 0, 0, 0, 1.0, 0.0f);
            SharedStreamRegistry::instance().releaseSharedStream(streams[i]);
        }
        StreamPreloadService::destroyService();
    }
};

Material& material() {
    static Material instance;
    return instance;
}

// One block of our voices: hold the pages StreamTime ahead, read 256 frames. Answers the frames read.
struct OurVoices {
    explicit OurVoices(int count) : out(kBlock * kChannels) {
        Material& m = material();
        for (int v = 0; v < count; ++v) {
            readers.push_back(std::make_unique<SampleStreamReader>(m.streams[static_cast<size_t>(v)]));
            ranges.emplace_back();
            positions.push_back((v * 997 * kBlock) % (kFrames - kBlock));
        }
    }
    ~OurVoices() {
        for (size_t v = 0; v < readers.size(); ++v) {
            readers[v]->getStream()->setPlayRange(ranges[v], 0, 0, 0, 1.0, 0.0f);
            readers[v]->finish();
        }
        processPostedStreams();
    }
    int64 block() {
        const double now = secondsNow();
        const int64 ahead = static_cast<int64>(StreamCache::instance()->getStreamTime() * kRate);
        int64 read = 0;
        for (size_t v = 0; v < readers.size(); ++v) {
            SampleStream* stream = readers[v]->getStream();
            stream->setPlayRange(ranges[v], positions[v], ahead, now, 1.0, 1.0f);
            read += readers[v]->readFrames(out.data(), positions[v], kBlock, -1);
            positions[v] += kBlock;
            if (positions[v] + kBlock > kFrames) positions[v] = 0;
        }
        benchmark::DoNotOptimize(out.data());
        return read;
    }
    std::vector<std::unique_ptr<SampleStreamReader>> readers;
    std::vector<PageRange> ranges;
    std::vector<int64> positions;
    std::vector<float> out;
};

// The same blocks read by libsndfile.
struct SndfileVoices {
    explicit SndfileVoices(int count) : out(kBlock * kChannels) {
        for (int v = 0; v < count; ++v) {
            SF_INFO info{};
            files.push_back(sf_open(material().paths[static_cast<size_t>(v)].c_str(), SFM_READ, &info));
            sf_seek(files.back(), (v * 997 * kBlock) % (kFrames - kBlock), SEEK_SET);
        }
    }
    ~SndfileVoices() {
        for (SNDFILE* file : files)
            sf_close(file);
    }
    int64 block() {
        int64 read = 0;
        for (SNDFILE* file : files) {
            sf_count_t got = sf_readf_float(file, out.data(), kBlock);
            if (got < kBlock) {
                sf_seek(file, 0, SEEK_SET);
                got = sf_readf_float(file, out.data(), kBlock);
            }
            read += got;
        }
        benchmark::DoNotOptimize(out.data());
        return read;
    }
    std::vector<SNDFILE*> files;
    std::vector<float> out;
};

template <class Voices> void runVoices(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Voices voices(count);
    int64 frames = 0;
    for (auto _ : state)
        frames += voices.block();
    const double blocks = static_cast<double>(state.iterations()) * count;
    state.SetItemsProcessed(static_cast<int64>(blocks));
    state.counters["frames_short"] = static_cast<double>(static_cast<int64>(blocks) * kBlock - frames);
    state.counters["ns_per_voice_block"] =
        benchmark::Counter(blocks, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StreamingVoicesFromPageCache(benchmark::State& state) {
    runVoices<OurVoices>(state);
}
BENCHMARK(BM_StreamingVoicesFromPageCache)->Arg(1)->Arg(16)->Arg(64);

void BM_LibsndfileVoices(benchmark::State& state) {
    runVoices<SndfileVoices>(state);
}
BENCHMARK(BM_LibsndfileVoices)->Arg(1)->Arg(16)->Arg(64);

// Both on the same 64 voices, block by block in turn: the voices one core sustains per block period, and
// our time over libsndfile's.
void BM_StreamingVoicesSustained(benchmark::State& state) {
    OurVoices ours(kFiles);
    SndfileVoices peer(kFiles);
    double ourNs = 0;
    double peerNs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ours.block();
        auto t1 = std::chrono::steady_clock::now();
        peer.block();
        auto t2 = std::chrono::steady_clock::now();
        ourNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        peerNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double perVoice = ourNs / (static_cast<double>(state.iterations()) * kFiles);
    state.counters["voices_per_block_period"] = kBlockPeriodNs / perVoice;
    state.counters["ours_ns_per_voice_block"] = perVoice;
    state.counters["sndfile_ns_per_voice_block"] = peerNs / (static_cast<double>(state.iterations()) * kFiles);
    state.counters["ratio_ours_over_sndfile"] = ourNs / peerNs;
}
BENCHMARK(BM_StreamingVoicesSustained);

} // namespace
