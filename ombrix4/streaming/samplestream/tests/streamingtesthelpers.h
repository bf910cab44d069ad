// Helpers of the streaming tests: sample files made with sox, their frames decoded by libsndfile, content
// archives built from folders and mounted, and the streaming services started for a test.
#pragma once

#include "base/core/object/iptr.h"
#include "base/io/archive/fresourcearchive.h"
#include "base/io/paths/fnpath.h"
#include "base/io/vfs/farchivemanager.h"
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"
#include "ombrix4/engine/components/sharedstreams.h"
#include "ombrix4/engine/components/streampreload.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/samplestream/samplestream.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Ombrix::StreamingTest {

namespace fs = std::filesystem;
using Korvane::IPtr;
using Korvane::String;
using Korvane::TestSupport::TemporaryFolder;

inline String text(const std::string& utf8) {
    String result;
    result.assignFromUtf8(utf8.c_str());
    return result;
}

// One sample file made for a test.
struct SampleFile {
    std::string path; // native path or content URL the engine opens
    std::string file; // the file made by sox
    int32 bits = 16;
    int32 channels = 1;
    std::vector<float> frames; // libsndfile's decode, interleaved
    int64 frameCount() const { return static_cast<int64>(frames.size()) / channels; }
};

// Makes a wave file with sox: seconds of a signal chosen by the index (sine, sweep, noise, square).
inline bool makeWave(const std::string& file, int32 index, int32 bits, int32 channels, double seconds) {
    std::vector<std::string> arguments = {"sox",
                                          "-V1",
                                          "-n",
                                          "-r",
                                          "44100",
                                          "-b",
                                          std::to_string(bits),
                                          "-c",
                                          std::to_string(channels),
                                          file,
                                          "synth",
                                          std::to_string(seconds)};
    switch (index % 4) {
    case 0:
        arguments.insert(arguments.end(), {"sine", std::to_string(220 + 37 * index)});
        break;
    case 1:
        arguments.insert(arguments.end(), {"sine", "200-8000"});
        break;
    case 2:
        arguments.insert(arguments.end(), {"pinknoise"});
        break;
    default:
        arguments.insert(arguments.end(), {"square", std::to_string(110 + 13 * index)});
        break;
    }
    arguments.insert(arguments.end(), {"vol", "0.5"});
    return Korvane::TestSupport::run(arguments);
}

// libsndfile's float frames of a file (interleaved).
inline std::vector<float> decode(const std::string& file) {
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    if (!sound) return {};
    std::vector<float> frames(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(sound, frames.data(), info.frames);
    sf_close(sound);
    frames.resize(static_cast<size_t>(read) * static_cast<size_t>(info.channels));
    return frames;
}

// Builds an uncompressed resource archive of a folder and mounts it under "qevsound" with the identifier.
// The archive (one reference) or null.
inline IPtr<Korvane::FResourceArchive> buildAndMount(const fs::path& folder, const fs::path& archiveFile,
                                                     const std::u16string& identifier) {
    Korvane::FNPath archivePath(text(archiveFile.string()), Korvane::FPath::kFile);
    Korvane::FNPath sourcePath(text(folder.string()), Korvane::FPath::kFolder);
    {
        IPtr<Korvane::FResourceArchive> builder(new Korvane::FResourceArchive(&archivePath), false);
        if (!builder->buildFromFolder(&sourcePath, Korvane::FResourceArchive::kRecursive, nullptr, nullptr)) return {};
    }
    IPtr<Korvane::FResourceArchive> archive(new Korvane::FResourceArchive(&archivePath), false);
    if (!archive->open()) return {};
    if (!Korvane::FArchiveManager::instance().mount(archive, String(u"qevsound"), String(identifier.c_str())))
        return {};
    return archive;
}

// Waits (up to the time) until the condition holds; true when it did.
inline bool waitUntil(const std::function<bool()>& condition, double seconds = 20.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether every page of a range of the stream's layout is ready.
inline bool pagesReady(SampleStream* stream, const PageRange& range) {
    FileStream* pages = stream->getPageStream();
    if (!pages) return false;
    for (int32 k = range.firstPage; k < range.firstPage + range.pageCount; ++k)
        if (!pages->pageAt(k) || !pages->pageAt(k)->isReady()) return false;
    return true;
}

// The streaming services of a test: the preload service running with streaming on, a cache of the given
// pages; everything is stopped again at the end.
struct StreamingServices {
    explicit StreamingServices(int32 cachePages = 1024) {
        StreamCache* cache = StreamCache::instance();
        EXPECT_TRUE(cache->setStreamCacheSize(65536, cachePages));
        service = StreamPreloadService::getService(true);
        service->setActive(true);
    }
    ~StreamingServices() {
        StreamPreloadService::destroyService();
        StreamCache::instance()->setStreamCachePages(0);
    }
    // Waits for passes of the stream preload thread.
    void waitPasses(int32 count) {
        StreamPreloadThread* thread = service->getThread();
        const Korvane::int64 target = thread->passes.load() + count;
        waitUntil([&] { return thread->passes.load() >= target; });
    }
    StreamPreloadService* service = nullptr;
};

} // namespace Ombrix::StreamingTest
