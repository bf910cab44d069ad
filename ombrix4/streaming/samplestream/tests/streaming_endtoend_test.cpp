// Streaming end to end: sample files made with sox (some inside a content archive) opened through the
// shared stream registry and preloaded by sample oscillators, then read by a simulated audio thread in
// 256-frame blocks at the pace of real time, compared with libsndfile's decode of the same files. The audio
// thread's allocations and lock waits are counted (this source installs the counting hooks of the program).
#include "base/os/counting/tests/countinghooks.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/wave/wavefilehandler.h"
#include "ombrix4/engine/components/datacontainer.h"
#include "ombrix4/engine/components/sampleosc.h"
#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/diskio/diskstreammanager.h"
#include "ombrix4/streaming/diskio/pagereadrequest.h"
#include "ombrix4/streaming/diskio/samplestreamfile.h"
#include "ombrix4/streaming/formatlist/tests/formatlisttesthelpers.h"
#include "ombrix4/streaming/pagestreams/archivestream.h"
#include "ombrix4/streaming/samplestream/tests/streamingtesthelpers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

namespace Ombrix {
namespace {

using namespace StreamingTest;
using Korvane::Counting::Counts;

constexpr int32 kFileCount = 64;
constexpr int32 kArchivedCount = 16;
constexpr int32 kBlock = 256;
constexpr double kRate = 44100.0;
const std::u16string kPackId = u"0123456789ABCDEF0123456789ABCDEF";

// The files of the suite, made once.
struct Fixture {
    TemporaryFolder folder;
    std::vector<SampleFile> files;
    IPtr<Korvane::FResourceArchive> archive;
    fs::path archiveFile;
};

std::unique_ptr<Fixture>& fixture() {
    static std::unique_ptr<Fixture> instance;
    return instance;
}

// A zone's sample oscillator on a file, activated: the stream is open and its start is held.
std::unique_ptr<SampleOsc> oscillatorFor(const std::string& path) {
    auto osc = std::make_unique<SampleOsc>();
    String name = text(path);
    name.toWideString(0);
    std::vector<uint8> bytes((name.length() + 1) * 2, 0);
    std::memcpy(bytes.data(), name.text16(), name.length() * 2);
    auto* data = new DataContainer(1);
    data->setData(bytes.data(), static_cast<int32>(bytes.size()));
    osc->setData(SampleOsc::kFilename, data);
    data->release();
    osc->setActive(true);
    return osc;
}

// One playing voice of the simulated audio thread.
struct Voice {
    const SampleFile* file = nullptr;
    SampleStream* stream = nullptr;
    std::unique_ptr<SampleStreamReader> reader;
    PageRange range;
    int64 position = 0;
    std::vector<float> output;    // what the voice read, frame by frame
    std::vector<int64> delivered; // per block
};

int64 aheadFrames() {
    return static_cast<int64>(StreamCache::instance()->getStreamTime() * kRate);
}

// Plays the voices from their positions for the frames at the pace of real time: every block each voice
// moves its play range (StreamTime ahead) and reads 256 frames. The counts of the audio thread; the hook is
// called between blocks with the seconds played (the time it takes does not count as played).
Counts play(std::vector<Voice>& voices, int64 frames, const std::function<void(double)>& between = {}) {
    const int64 ahead = aheadFrames();
    const auto period = std::chrono::duration<double>(kBlock / kRate);
    auto start = std::chrono::steady_clock::now();
    Counts total;
    for (int64 block = 0; block * kBlock < frames; ++block) {
        std::this_thread::sleep_until(start + block * period);
        if (between) {
            const auto paused = std::chrono::steady_clock::now();
            between(static_cast<double>(block * kBlock) / kRate);
            start += std::chrono::steady_clock::now() - paused;
        }
        Korvane::Counting::Scope counting;
        const double now = secondsNow();
        for (Voice& v : voices) {
            if (v.position >= v.file->frameCount()) continue;
            v.stream->setPlayRange(v.range, v.position, ahead, now, 1.0, 1.0f);
            float* out = v.output.data() + v.position * v.file->channels;
            v.delivered.push_back(v.reader->readFrames(out, v.position, kBlock, -1));
            v.position += kBlock;
        }
        const Counts counts = counting.stop();
        total.allocations += counts.allocations;
        total.releases += counts.releases;
        total.lockWaits += counts.lockWaits;
    }
    return total;
}

// Ends the voices as the audio thread does: holds released, streams handed back (counted).
Counts finish(std::vector<Voice>& voices) {
    Korvane::Counting::Scope counting;
    for (Voice& v : voices) {
        v.stream->setPlayRange(v.range, 0, 0, 0, 1.0, 0.0f);
        v.reader->finish();
    }
    return counting.stop();
}

// Holds the voices' play ranges where they are until the pages of the ranges (the StreamTime seconds ahead
// of each voice) are in. The holds carry no deadline: a voice that stands still would keep its first page due
// "now", and on a loaded machine the scheduler may throw such a read away again and again (a playing voice
// moves on, so its pages ahead are due later). A read thrown away is asked for again by the next hold.
bool primed(std::vector<Voice>& voices) {
    const bool ready = waitUntil([&] {
        bool all = true;
        for (Voice& v : voices) {
            v.stream->setPlayRange(v.range, v.position, aheadFrames(), 0.0, 1.0, 1.0f);
            all = all && pagesReady(v.stream, v.range);
        }
        return all;
    });
    // What kept a page out, for the failure message.
    for (Voice& v : voices)
        for (int32 k = v.range.firstPage; !ready && k < v.range.firstPage + v.range.pageCount; ++k) {
            StreamPageDescriptor* d = v.stream->getPageStream()->pageAt(k);
            if (!d->isReady())
                ADD_FAILURE() << v.file->path << " page " << k << ": state " << int(d->getState()) << ", buffer "
                              << d->getBuffer() << ", request " << d->getRequest();
        }
    return ready;
}

std::vector<Voice> voicesOn(const std::vector<std::unique_ptr<SampleOsc>>& oscillators, const std::vector<int32>& files,
                            int64 position = 0) {
    std::vector<Voice> voices(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        Voice& v = voices[i];
        v.file = &fixture()->files[static_cast<size_t>(files[i])];
        v.stream = oscillators[i]->stream();
        v.reader = std::make_unique<SampleStreamReader>(v.stream);
        v.position = position;
        v.output.assign(static_cast<size_t>((v.file->frameCount() + kBlock) * v.file->channels), -7.0f);
        v.delivered.reserve(static_cast<size_t>(v.file->frameCount() / kBlock + 2));
        v.stream->trigger();
    }
    return voices;
}

class StreamingEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Korvane::WaveFileHandler::registerWaveType();
        Korvane::AudioAccessor::createConversionPool();
        if (!Korvane::TestSupport::hasProgram("sox")) return;
        auto made = std::make_unique<Fixture>();
        fs::create_directories(made->folder / "files");
        fs::create_directories(made->folder / "pack" / "Samples");
        for (int32 i = 0; i < kFileCount; ++i) {
            SampleFile sample;
            sample.bits = i % 2 ? 24 : 16;
            sample.channels = i % 4 < 2 ? 2 : 1;
            const bool archived = i % (kFileCount / kArchivedCount) == 3;
            const std::string name = "s" + std::to_string(i) + ".wav";
            sample.file = archived ? made->folder.file("pack/Samples/" + name) : made->folder.file("files/" + name);
            ASSERT_TRUE(makeWave(sample.file, i, sample.bits, sample.channels, 1.6 + 0.1 * (i % 7)));
            sample.frames = decode(sample.file);
            ASSERT_FALSE(sample.frames.empty());
            sample.path = archived ? "qevsound://" + std::string(kPackId.begin(), kPackId.end()) + "/Samples/" + name
                                   : sample.file;
            made->files.push_back(std::move(sample));
        }
        made->archiveFile = made->folder / "pack.qevsound";
        made->archive = buildAndMount(made->folder / "pack", made->archiveFile, kPackId);
        ASSERT_TRUE(made->archive);
        fixture() = std::move(made);
    }
    static void TearDownTestSuite() {
        if (fixture()) Korvane::FArchiveManager::instance().unmount(String(u"qevsound"), String(kPackId.c_str()), true);
        fixture().reset();
    }
    void SetUp() override {
        if (!fixture()) GTEST_SKIP() << "sox is not installed";
        // A loaded machine must not turn slow reads into failed pages here (the read time-out is the
        // scheduler's own tests' subject).
        setReadWaitTimeout(30000);
    }
    void TearDown() override { setReadWaitTimeout(0); }
};

TEST_F(StreamingEndToEnd, SixtyFourStreamsEqualLibsndfileWithoutUnderflowOrAudioThreadWaits) {
    StreamingServices services(1024);
    std::vector<std::unique_ptr<SampleOsc>> oscillators;
    std::vector<int32> indexes;
    for (int32 i = 0; i < kFileCount; ++i) {
        oscillators.push_back(oscillatorFor(fixture()->files[static_cast<size_t>(i)].path));
        ASSERT_TRUE(oscillators.back()->isActive()) << fixture()->files[static_cast<size_t>(i)].path;
        indexes.push_back(i);
    }
    // After loading, the start of every sample is in memory.
    ASSERT_TRUE(waitUntil([&] {
        for (auto& osc : oscillators)
            if (!pagesReady(osc->stream(), osc->getMainHold())) return false;
        return true;
    }));
    const int32 underflowsBefore = gStreamUnderflowCount.load();
    std::vector<Voice> voices = voicesOn(oscillators, indexes);
    // As an engine starts voices: the reads ahead of them begin with the preloaded start.
    ASSERT_TRUE(primed(voices));
    int64 longest = 0;
    for (const Voice& v : voices)
        longest = std::max(longest, v.file->frameCount());

    const Counts playing = play(voices, longest);
    const Counts ending = finish(voices);
    EXPECT_EQ(playing, Counts{});
    EXPECT_EQ(ending, Counts{});
    EXPECT_EQ(gStreamUnderflowCount.load(), underflowsBefore);
    for (const Voice& v : voices) {
        SCOPED_TRACE(v.file->path);
        EXPECT_FALSE(v.reader->hasReportedUnderflow());
        for (int64 got : v.delivered)
            ASSERT_EQ(got, kBlock);
        ASSERT_EQ(std::vector<float>(v.output.begin(), v.output.begin() + static_cast<int64>(v.file->frames.size())),
                  v.file->frames);
    }
}

// Blocks the reads of the streaming queue while set: a slow disk.
struct Stall {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> stalled{false};
    int32 held = 0;

    static void hook(void* context, DiskStreamManager*, const ReadBatch& batch) {
        auto* stall = static_cast<Stall*>(context);
        if (batch.entries == 0 || !batch.entry[0]->queue || batch.entry[0]->queue->kind != kStreamingQueue) return;
        std::unique_lock<std::mutex> lock(stall->mutex);
        ++stall->held;
        stall->changed.wait(lock, [stall] { return !stall->stalled.load(); });
    }
    void set(bool value) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stalled.store(value);
        }
        changed.notify_all();
    }
};

int32 linesWith(const fs::path& file, const std::string& text) {
    std::ifstream in(file);
    std::string line;
    int32 count = 0;
    while (std::getline(in, line))
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

TEST_F(StreamingEndToEnd, SlowReadGivesSilenceAndOneUnderflowReportPerStreamThenRecovers) {
    TemporaryFolder logs;
    StreamingServices services(256);
    std::vector<std::unique_ptr<SampleOsc>> oscillators;
    const std::vector<int32> indexes = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int32 i : indexes)
        oscillators.push_back(oscillatorFor(fixture()->files[static_cast<size_t>(i)].path));
    ASSERT_TRUE(waitUntil([&] {
        for (auto& osc : oscillators)
            if (!pagesReady(osc->stream(), osc->getMainHold())) return false;
        return true;
    }));
    const fs::path log = logs / "trace.log";
    setTraceLogPath(log.string().c_str());
    setTraceMask(1);
    Stall stall;
    DiskStreamManager::setReadHook(&Stall::hook, &stall);
    stall.set(true);
    const int32 underflowsBefore = gStreamUnderflowCount.load();
    std::vector<Voice> voices = voicesOn(oscillators, indexes);
    // The disk stalls for the first 0.9 s: past the preloaded start the voices get silence. Then the reads
    // go on; once the pages ahead of the voices have come in, the voices play on whole.
    const Counts playing = play(voices, static_cast<int64>(1.6 * kRate), [&](double seconds) {
        if (seconds < 0.9 || !stall.stalled.load()) return;
        stall.set(false);
        EXPECT_TRUE(primed(voices));
    });
    const Counts ending = finish(voices);
    DiskStreamManager::setReadHook(nullptr, nullptr);
    stall.set(false);
    services.waitPasses(3);
    setTraceMask(0);
    flushTraceLog();
    setTraceLogPath(nullptr);

    EXPECT_EQ(playing, Counts{});
    EXPECT_EQ(ending, Counts{});
    EXPECT_GT(stall.held, 0);
    EXPECT_EQ(gStreamUnderflowCount.load(), underflowsBefore + static_cast<int32>(voices.size()));
    EXPECT_EQ(linesWith(log, "::setUnderflow ##### reading"), static_cast<int32>(voices.size()));
    for (const Voice& v : voices) {
        SCOPED_TRACE(v.file->path);
        EXPECT_TRUE(v.reader->hasReportedUnderflow());
        const int32 channels = v.file->channels;
        int64 shortBlocks = 0;
        for (size_t block = 0; block < v.delivered.size(); ++block) {
            const int64 got = v.delivered[block];
            const int64 first = static_cast<int64>(block) * kBlock;
            // What arrived equals the file; what did not is silence.
            for (int64 f = first; f < first + kBlock && f < v.file->frameCount(); ++f)
                for (int32 c = 0; c < channels; ++c) {
                    const float read = v.output[static_cast<size_t>(f * channels + c)];
                    if (f < first + got)
                        ASSERT_EQ(read, v.file->frames[static_cast<size_t>(f * channels + c)]) << f;
                    else
                        ASSERT_EQ(read, 0.0f) << f;
                }
            if (got < kBlock) ++shortBlocks;
        }
        EXPECT_GT(shortBlocks, 0);
        // Recovered: from the release on (0.9 s) every block plays whole.
        for (size_t block = static_cast<size_t>(0.9 * kRate / kBlock) + 1; block < v.delivered.size(); ++block)
            EXPECT_EQ(v.delivered[block], kBlock) << block;
    }
}

TEST_F(StreamingEndToEnd, PreloadTimeIsInMemoryAndASeekIntoItPlaysWithoutADiskRead) {
    StreamingServices services(256);
    const double preloadTime = StreamCache::instance()->getPreloadTime();
    std::vector<std::unique_ptr<SampleOsc>> oscillators;
    const std::vector<int32> indexes = {3, 7, 10, 11, 19, 24, 35, 42}; // archived ones among them
    for (int32 i : indexes)
        oscillators.push_back(oscillatorFor(fixture()->files[static_cast<size_t>(i)].path));
    ASSERT_TRUE(waitUntil([&] {
        for (auto& osc : oscillators)
            if (!pagesReady(osc->stream(), osc->getMainHold())) return false;
        return true;
    }));
    // The first PreloadTime seconds lie in preload buffers.
    std::set<const StreamPageDescriptor*> preloaded;
    for (auto& osc : oscillators) {
        int32 first = 0;
        int32 last = -1;
        osc->stream()->getPageRange(0, static_cast<int64>(preloadTime * kRate), first, last);
        const PageRange& hold = osc->getMainHold();
        EXPECT_LE(hold.firstPage, first);
        EXPECT_GE(hold.firstPage + hold.pageCount - 1, last);
        for (int32 k = first; k <= last; ++k) {
            StreamPageDescriptor* d = osc->stream()->getPageStream()->pageAt(k);
            EXPECT_TRUE(d->isReady());
            EXPECT_TRUE(d->hasPreloadBuffer());
            preloaded.insert(d);
        }
    }
    // Every page read from now on is noted.
    struct Reads {
        std::mutex mutex;
        std::set<const StreamPageDescriptor*> pages;
        static void hook(void* context, DiskStreamManager*, const ReadBatch& batch) {
            auto* reads = static_cast<Reads*>(context);
            std::lock_guard<std::mutex> lock(reads->mutex);
            for (int32 e = 0; e < batch.entries; ++e)
                for (PageReadRequest* r = batch.entry[e]; r; r = r->next)
                    reads->pages.insert(r->descriptor);
        }
    } reads;
    DiskStreamManager::setReadHook(&Reads::hook, &reads);
    const int32 underflowsBefore = gStreamUnderflowCount.load();
    const int64 seek = static_cast<int64>(0.1 * kRate);
    std::vector<Voice> voices = voicesOn(oscillators, indexes, seek);
    const Counts playing = play(voices, static_cast<int64>(0.1 * kRate));
    const Counts ending = finish(voices);
    DiskStreamManager::setReadHook(nullptr, nullptr);
    EXPECT_EQ(playing, Counts{});
    EXPECT_EQ(ending, Counts{});
    EXPECT_EQ(gStreamUnderflowCount.load(), underflowsBefore);
    for (const Voice& v : voices) {
        SCOPED_TRACE(v.file->path);
        for (int64 got : v.delivered)
            ASSERT_EQ(got, kBlock);
        const size_t from = static_cast<size_t>(seek * v.file->channels);
        const size_t to = static_cast<size_t>((seek + 0.1 * kRate) * v.file->channels);
        ASSERT_EQ(std::vector<float>(v.output.begin() + from, v.output.begin() + to),
                  std::vector<float>(v.file->frames.begin() + from, v.file->frames.begin() + to));
    }
    std::lock_guard<std::mutex> lock(reads.mutex);
    for (const StreamPageDescriptor* d : reads.pages)
        EXPECT_EQ(preloaded.count(d), 0u) << "a preloaded page was read again";
}

TEST_F(StreamingEndToEnd, ArchivedSamplesOpenFromTheArchivesFormatList) {
    StreamingServices services(256);
    std::vector<int32> archived;
    for (int32 i = 0; i < kFileCount; ++i)
        if (fixture()->files[static_cast<size_t>(i)].path.rfind("qevsound:", 0) == 0) archived.push_back(i);
    ASSERT_EQ(archived.size(), static_cast<size_t>(kArchivedCount));
    // The facts of every archived sample, as the first (parsing) open finds them.
    std::vector<FormatListTest::ListElement> elements;
    SharedStreamRegistry& registry = SharedStreamRegistry::instance();
    for (int32 i : archived) {
        const SampleFile& file = fixture()->files[static_cast<size_t>(i)];
        SampleFileFacts facts;
        SampleStream* stream = registry.getSharedStream(text(file.path), &facts);
        ASSERT_NE(stream, nullptr);
        EXPECT_NE(stream->getSourceClip(), nullptr);
        const std::string inside = file.path.substr(file.path.find("/Samples/"));
        elements.push_back({std::u16string(inside.begin(), inside.end()), FormatListTest::formatBytes(facts)});
        registry.releaseSharedStream(stream);
    }
    ASSERT_EQ(ArchiveStream::filedCount(), 0);
    Korvane::TestSupport::writeFile(fixture()->archiveFile.string() + ".fmt",
                                    FormatListTest::formatListBytes(elements));
    // Opened again, the samples take their facts from the list: no header is parsed.
    for (int32 i : archived) {
        const SampleFile& file = fixture()->files[static_cast<size_t>(i)];
        SampleStream* stream = registry.getSharedStream(text(file.path), nullptr);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->getSourceClip(), nullptr) << file.path;
        EXPECT_TRUE(stream->getPageStream()->isShared());
        ASSERT_TRUE(stream->loadAll());
        std::vector<float> out(file.frames.size());
        EXPECT_EQ(stream->read(out.data(), 0, file.frameCount(), -1, false), file.frameCount());
        EXPECT_EQ(out, file.frames) << file.path;
        registry.releaseSharedStream(stream);
    }
    fs::remove(fixture()->archiveFile.string() + ".fmt");
}

// A stream whose last reference a voice holds ends on the stream preload thread, not on the audio thread.
class CountedStream : public SampleStream {
public:
    explicit CountedStream(std::atomic<int32>& ended) : ended(ended) {}
    ~CountedStream() override { ended.fetch_add(1); }
    std::atomic<int32>& ended;
};

TEST(StreamingRelease, AVoicesLastReferenceIsDroppedByThePreloadThread) {
    std::atomic<int32> ended{0};
    auto* stream = new CountedStream(ended);
    SampleStreamReader reader(stream);
    stream->release(); // the reader holds the last reference now
    Korvane::Counting::Scope counting;
    reader.finish();
    EXPECT_EQ(counting.stop(), Counts{});
    EXPECT_EQ(ended.load(), 0);
    EXPECT_EQ(reader.getStream(), nullptr);
    processPostedStreams();
    EXPECT_EQ(ended.load(), 1);
}

} // namespace
} // namespace Ombrix
