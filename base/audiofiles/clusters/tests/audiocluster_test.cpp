#include "base/audiofiles/clusters/audiocluster.h"

#include "base/audiofiles/accessor/tests/memoryaudiostream.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace Korvane {
namespace {

using AfTest::MemoryAudioStream;

using AudioFileTestSupport::Ref;

using SegmentTuple = std::tuple<AudioStream*, int64, int64, int64>; // stream, offset, start, length

std::vector<SegmentTuple> segmentsOf(const AudioCluster& cluster) {
    std::vector<SegmentTuple> result;
    for (const AClusterSegment* s : cluster.getSegments())
        result.emplace_back(s->stream, s->offset, s->start, s->length);
    return result;
}

// Reads count 16-bit mono frames from position through a new read stream.
std::vector<int16> readMono(AudioCluster& cluster, int64 position, int32 count, int32* answer = nullptr,
                            int64* after = nullptr) {
    std::vector<int16> frames(static_cast<size_t>(count), -7);
    AudioAccessStream* stream = cluster.createReadStream(5);
    EXPECT_NE(stream, nullptr);
    if (!stream) return {};
    stream->seekFrame(position);
    int32 got = stream->readFrames(count, frames.data());
    if (answer) *answer = got;
    if (after) *after = stream->tellFrame();
    stream->closeStream();
    stream->releaseStream();
    return frames;
}

// An audio file object of N frames that reads nothing (no path): enough for the file questions.
AudioFile* makeFile(int64 frames) {
    auto* file = new AudioFile(nullptr, true);
    file->setChannelCount(1);
    file->setSampleSize(16);
    file->setFrameCount(frames);
    return file;
}

TEST(AfCluster, MadeFromAFileShowsItWhole) {
    Ref file(makeFile(100));
    AudioCluster cluster(file.get());
    EXPECT_EQ(segmentsOf(cluster), (std::vector<SegmentTuple>{{file.get(), 0, 0, 100}}));
    EXPECT_EQ(cluster.getFrameCount(), 100);
    EXPECT_TRUE(cluster.isWholeFile());
    EXPECT_EQ(cluster.getAudioFile(), file.get());
    EXPECT_EQ(cluster.getAudioFileAt(0), file.get());
    EXPECT_EQ(cluster.getAudioFileAt(1), nullptr);
    EXPECT_EQ(cluster.countAudioFiles(), 1);
    EXPECT_EQ(cluster.getFrameFormat(), 0);
    EXPECT_FALSE(cluster.refusesWriteAccess());

    cluster.removeRange(10, 5);
    EXPECT_FALSE(cluster.isWholeFile());
    EXPECT_TRUE(cluster.refusesWriteAccess());

    AudioCluster empty;
    EXPECT_TRUE(empty.isWholeFile());
    EXPECT_EQ(empty.getFrameSize(), 2);
    EXPECT_EQ(empty.getSampleRate(), 44100.0f);
    EXPECT_EQ(empty.getSampleSize(), 16);
    EXPECT_EQ(empty.getAudioFile(), nullptr);
    EXPECT_EQ(empty.copyRange(0, 10), nullptr);
}

TEST(AfCluster, RemovingAllLeavesOneEmptySilence) {
    Ref stream(MemoryAudioStream::make16(100));
    AudioCluster cluster(stream.get());
    EXPECT_TRUE(cluster.removeRange(0, 100));
    EXPECT_EQ(segmentsOf(cluster), (std::vector<SegmentTuple>{{nullptr, 0, 0, 0}}));
    EXPECT_EQ(cluster.getFrameCount(), 0);
    EXPECT_EQ(readMono(cluster, 0, 4), (std::vector<int16>{0, 0, 0, 0}));
}

TEST(AfCluster, RemoveThenInsertRestoresOneSegment) {
    Ref stream(MemoryAudioStream::make16(100));
    AudioStream* s = stream.get();
    AudioCluster cluster(s);
    cluster.removeRange(10, 10);
    EXPECT_EQ(segmentsOf(cluster), (std::vector<SegmentTuple>{{s, 0, 0, 10}, {s, 20, 10, 80}}));
    EXPECT_EQ(readMono(cluster, 8, 3),
              (std::vector<int16>{MemoryAudioStream::value(8, 0), MemoryAudioStream::value(9, 0),
                                  MemoryAudioStream::value(20, 0)}));
    EXPECT_TRUE(cluster.insertRange(10, 10, s, 10));
    EXPECT_EQ(segmentsOf(cluster), (std::vector<SegmentTuple>{{s, 0, 0, 100}}));
}

TEST(AfCluster, InsertingBeyondTheEndFillsTheGapWithSilence) {
    Ref stream(MemoryAudioStream::make16(10));
    AudioStream* s = stream.get();
    AudioCluster cluster(s);
    EXPECT_TRUE(cluster.insertRange(15, 5, nullptr, 0));
    EXPECT_EQ(segmentsOf(cluster), (std::vector<SegmentTuple>{{s, 0, 0, 10}, {nullptr, 0, 10, 10}}));
    // A stream shorter than the length asked is refused and nothing changes.
    EXPECT_FALSE(cluster.insertRange(0, 11, s, 0));
    EXPECT_FALSE(cluster.insertRange(-4, 2, s, 0));
    EXPECT_FALSE(cluster.insertRange(3, 0, s, 0));
    EXPECT_EQ(cluster.getFrameCount(), 20);
}

TEST(AfCluster, ReadsBeforeZeroAndPastTheEndAsSilence) {
    Ref stream(MemoryAudioStream::make16(20));
    AudioCluster cluster(stream.get());
    int32 answer = 0;
    int64 after = 0;
    std::vector<int16> frames = readMono(cluster, -5, 10, &answer, &after);
    EXPECT_EQ(answer, 10);
    EXPECT_EQ(after, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frames[i], 0);
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(frames[i], MemoryAudioStream::value(i - 5, 0));

    frames = readMono(cluster, -30, 10, &answer, &after);
    EXPECT_EQ(answer, 10);
    EXPECT_EQ(after, -20);

    frames = readMono(cluster, 18, 6, &answer, &after);
    EXPECT_EQ(answer, 6);
    EXPECT_EQ(after, 24);
    EXPECT_EQ(frames[1], MemoryAudioStream::value(19, 0));
    EXPECT_EQ(frames[2], 0);
    EXPECT_EQ(frames[5], 0);
}

TEST(AfCluster, EightBitUnsignedSilenceIsMidScale) {
    Ref stream(new MemoryAudioStream);
    stream->sampleSize = 8;
    stream->frameSize = 1;
    stream->sampleFormat = 0;
    stream->data = {1, 2, 3};
    AudioCluster cluster(stream.get());
    cluster.insertRange(1, 2, nullptr, 0);
    AudioAccessStream* reader = cluster.createReadStream(5);
    ASSERT_NE(reader, nullptr);
    uint8 bytes[7] = {};
    EXPECT_EQ(reader->readFrames(7, bytes), 7);
    EXPECT_EQ(std::vector<uint8>(bytes, bytes + 7), (std::vector<uint8>{1, 0x80, 0x80, 2, 3, 0x80, 0x80}));
    reader->releaseStream();
}

TEST(AfCluster, SourcesThatCannotOpen) {
    Ref used(MemoryAudioStream::make16(10));
    Ref unused(MemoryAudioStream::make16(10));
    AudioCluster cluster(used.get());
    cluster.insertRange(10, 5, unused.get(), 0);
    cluster.removeRange(10, 5);
    ASSERT_EQ(cluster.getSubstreams().size(), 2u);
    unused->failOpen = true;
    std::vector<int16> frames = readMono(cluster, 0, 2);
    EXPECT_EQ(frames[1], MemoryAudioStream::value(1, 0));
    used->failOpen = true;
    EXPECT_EQ(cluster.createReadStream(5), nullptr);
    // Nothing leaked open.
    EXPECT_EQ(used->log.opened, used->log.released);
    EXPECT_EQ(unused->log.opened, unused->log.released);
}

TEST(AfCluster, TooShortSourceEndsTheLastSegmentOnly) {
    Ref a(MemoryAudioStream::make16(10));
    Ref b(MemoryAudioStream::make16(10));
    AudioCluster cluster(a.get());
    cluster.insertRange(10, 10, b.get(), 0);
    b->data.resize(6 * 2); // b now holds 6 frames
    AudioAccessStream* reader = cluster.createReadStream(7);
    ASSERT_NE(reader, nullptr);
    int16 frames[30] = {};
    EXPECT_EQ(reader->readFrames(30, frames), 16);
    // The live list learned where the source ended.
    EXPECT_EQ(cluster.getFrameCount(), 16);
    reader->releaseStream();

    a->data.resize(4 * 2);
    reader = cluster.createReadStream(5);
    EXPECT_EQ(reader->readFrames(12, frames), kAudioAccessFailed);
    reader->releaseStream();
}

TEST(AfCluster, LiveStreamsFollowEditsAndRefuseToSeekOnEditedClusters) {
    Ref stream(MemoryAudioStream::make16(50));
    AudioCluster cluster(stream.get());
    AudioAccessStream* live = cluster.createReadStream(7);
    AudioAccessStream* snapshot = cluster.createReadStream(5);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(live->seekFrame(3), 3);
    cluster.removeRange(5, 5);
    EXPECT_EQ(live->seekFrame(20), 3);
    EXPECT_EQ(snapshot->seekFrame(6), 6);
    int16 frame = 0;
    EXPECT_EQ(snapshot->readFrames(1, &frame), 1);
    EXPECT_EQ(frame, MemoryAudioStream::value(6, 0));
    EXPECT_EQ(live->seekFrame(5), 3);
    int16 frames[3] = {};
    EXPECT_EQ(live->readFrames(3, frames), 3);
    EXPECT_EQ(frames[2], MemoryAudioStream::value(10, 0));
    live->releaseStream();
    snapshot->releaseStream();
}

TEST(AfCluster, CopyRangeStartsWithSilenceBeforeZero) {
    Ref stream(MemoryAudioStream::make16(20));
    AudioStream* s = stream.get();
    AudioCluster cluster(s);
    cluster.removeRange(5, 2);
    Ref copy(cluster.copyRange(-3, 10));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(segmentsOf(*copy.get()), (std::vector<SegmentTuple>{{nullptr, 0, 0, 3}, {s, 0, 3, 5}, {s, 7, 8, 2}}));
    EXPECT_EQ(copy->getFirstStream(), s);
    EXPECT_EQ(cluster.copyRange(100, 5), nullptr);
}

TEST(AfCluster, WritingAppendsDataAndSilenceSegments) {
    Ref stream(MemoryAudioStream::make16(0));
    AudioStream* s = stream.get();
    AudioCluster cluster(s);
    AudioAccessStream* writer = cluster.createWriteStream(2);
    ASSERT_NE(writer, nullptr);
    std::vector<int16> samples(10);
    for (int i = 0; i < 10; ++i)
        samples[i] = static_cast<int16>(100 + i);
    EXPECT_EQ(writer->writeFrames(10, samples.data()), 10);
    EXPECT_EQ(writer->writeFrames(5, nullptr), 5);
    EXPECT_EQ(writer->writeFrames(4, samples.data()), 4);
    writer->closeStream();
    writer->releaseStream();
    EXPECT_EQ(segmentsOf(cluster), (std::vector<SegmentTuple>{{s, 0, 0, 10}, {nullptr, 0, 10, 5}, {s, 10, 15, 4}}));
    EXPECT_EQ(stream->getFrameCount(), 14);
    std::vector<int16> frames = readMono(cluster, 9, 7);
    EXPECT_EQ(frames, (std::vector<int16>{109, 0, 0, 0, 0, 0, 100}));

    AudioCluster twoStreams(s);
    Ref other(MemoryAudioStream::make16(5));
    twoStreams.insertRange(0, 5, other.get(), 0);
    EXPECT_EQ(twoStreams.createWriteStream(2), nullptr);
}

TEST(AfCluster, ContentComparison) {
    Ref stream(MemoryAudioStream::make16(40));
    AudioStream* s = stream.get();
    AudioCluster a(s);
    a.removeRange(10, 5);
    Ref b(static_cast<AudioCluster*>(a.clone()));
    EXPECT_TRUE(a.equals(b.get()));
    EXPECT_TRUE(a.compareContent(*b.get(), 0, a.getFrameCount(), true));
    b->insertRange(20, 2, nullptr, 0);
    EXPECT_TRUE(a.compareContent(*b.get(), 0, 20, true));
    EXPECT_FALSE(a.equals(b.get()));
    Ref sameName(new MemoryAudioStream(*stream.get()));
    AudioCluster c(sameName.get());
    c.removeRange(10, 5);
    // Streams without a path never equal another: only the strict identity would match.
    EXPECT_FALSE(a.equals(&c));
    EXPECT_TRUE(a.equals(&a));
}

TEST(AfCluster, ValidityShortensTheOnlySegment) {
    Ref stream(MemoryAudioStream::make16(30));
    AudioCluster cluster(stream.get());
    stream->data.resize(20 * 2);
    EXPECT_TRUE(cluster.isValid());
    EXPECT_EQ(cluster.getFrameCount(), 20);
    cluster.removeRange(5, 2);
    stream->data.resize(10 * 2);
    EXPECT_FALSE(cluster.isValid());
    stream->valid = false;
    EXPECT_FALSE(cluster.isValid());
}

TEST(AfCluster, PruneDropsUnusedFilesButTheFirst) {
    Ref first(makeFile(10));
    Ref second(makeFile(10));
    Ref third(MemoryAudioStream::make16(10));
    AudioCluster cluster(first.get());
    cluster.insertRange(0, 10, second.get(), 0);
    cluster.insertRange(0, 10, third.get(), 0);
    EXPECT_EQ(cluster.countAudioFiles(), 2);
    EXPECT_EQ(cluster.getAudioFileAt(1), second.get());
    cluster.removeRange(0, 20);
    cluster.removeRange(0, 10);
    EXPECT_EQ(cluster.getFrameCount(), 0);
    EXPECT_TRUE(cluster.pruneSubstreams());
    ASSERT_EQ(cluster.getSubstreams().size(), 2u);
    EXPECT_EQ(cluster.getSubstreams()[0], first.get());
    EXPECT_EQ(cluster.getSubstreams()[1], third.get());
    EXPECT_TRUE(cluster.fitSegmentsToFile(0) || !first->isValid());
}

// Edits checked against a model that keeps, per cluster frame, the stream and frame it shows.
TEST(AfCluster, EditsMatchAFrameModel) {
    Ref a(MemoryAudioStream::make16(500));
    Ref b(MemoryAudioStream::make16(500));
    AudioStream* streams[3] = {a.get(), b.get(), nullptr};
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        AudioCluster cluster(a.get());
        std::vector<std::pair<AudioStream*, int64>> model;
        for (int64 i = 0; i < 500; ++i)
            model.emplace_back(a.get(), i);
        for (int step = 0; step < 25; ++step) {
            int64 size = static_cast<int64>(model.size());
            if (random() % 2 == 0) {
                int64 start = static_cast<int64>(random() % (size + 5));
                int64 length = static_cast<int64>(random() % 60) + 1;
                cluster.removeRange(start, length);
                if (start == 0 && length >= size) {
                    model.clear();
                } else if (start < size) {
                    model.erase(model.begin() + start, model.begin() + std::min(size, start + length));
                }
            } else {
                AudioStream* stream = streams[random() % 3];
                int64 position = static_cast<int64>(random() % (size + 1));
                int64 length = static_cast<int64>(random() % 40) + 1;
                int64 offset = static_cast<int64>(random() % 400);
                ASSERT_TRUE(cluster.insertRange(position, length, stream, offset));
                std::vector<std::pair<AudioStream*, int64>> added;
                for (int64 i = 0; i < length; ++i)
                    added.emplace_back(stream, stream ? offset + i : 0);
                model.insert(model.begin() + position, added.begin(), added.end());
            }
            // The list stays gapless and merged.
            int64 expected = 0;
            const AClusterSegment* previous = nullptr;
            for (const AClusterSegment* segment : cluster.getSegments()) {
                ASSERT_EQ(segment->start, expected);
                if (previous && cluster.getSegments().size() > 1) {
                    ASSERT_GT(segment->length, 0);
                    bool continues = previous->stream == segment->stream &&
                                     (!segment->stream || segment->offset == previous->offset + previous->length);
                    ASSERT_FALSE(continues);
                }
                expected += segment->length;
                previous = segment;
            }
            ASSERT_EQ(cluster.getFrameCount(), static_cast<int64>(model.size()));
        }
        if (model.empty()) continue;
        int32 count = static_cast<int32>(model.size());
        std::vector<int16> frames = readMono(cluster, 0, count);
        for (int32 i = 0; i < count; ++i) {
            int16 want = model[i].first ? MemoryAudioStream::value(model[i].second, 0) : 0;
            ASSERT_EQ(frames[i], want) << "round " << round << " frame " << i;
        }
    }
}

std::string archived(AudioCluster& cluster) {
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        EXPECT_TRUE(archive.writeObject(&cluster));
    }
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

AudioCluster* unarchived(const std::string& bytes) {
    std::string copy = bytes;
    FMemoryStream stream(copy.data(), static_cast<int64>(copy.size()));
    BinaryObjectArchive archive(&stream, false);
    return static_cast<AudioCluster*>(archive.readObject(AudioCluster::staticClassName()));
}

TEST(AfCluster, StoredFormReadsBackAndCorruptIsRefused) {
    Ref a(MemoryAudioStream::make16(30));
    Ref b(MemoryAudioStream::make16(30));
    AudioCluster cluster(a.get());
    cluster.insertRange(10, 5, b.get(), 3);
    cluster.insertRange(2, 3, nullptr, 0);
    std::string bytes = archived(cluster);

    Ref restored(unarchived(bytes));
    ASSERT_NE(restored.get(), nullptr);
    ASSERT_EQ(restored->getSubstreams().size(), 2u);
    ASSERT_EQ(restored->getSegments().size(), cluster.getSegments().size());
    for (size_t i = 0; i < cluster.getSegments().size(); ++i) {
        const AClusterSegment* mine = cluster.getSegments()[i];
        const AClusterSegment* theirs = restored->getSegments()[i];
        EXPECT_EQ(theirs->offset, mine->offset);
        EXPECT_EQ(theirs->start, mine->start);
        EXPECT_EQ(theirs->length, mine->length);
        EXPECT_EQ(theirs->stream == nullptr, mine->stream == nullptr);
    }
    EXPECT_EQ(readMono(*restored.get(), 0, 38), readMono(cluster, 0, 38));

    // Every truncation is refused without a crash.
    for (size_t size = 0; size < bytes.size(); size += 3) {
        AudioCluster* partial = unarchived(bytes.substr(0, size));
        EXPECT_EQ(partial, nullptr) << size;
        if (partial) partial->release();
    }
    // A segment start that leaves a gap is refused.
    std::string broken = bytes;
    int64 start = 13;
    int64 bad = 14;
    std::string needle(reinterpret_cast<const char*>(&start), 8);
    size_t at = broken.rfind(needle);
    ASSERT_NE(at, std::string::npos);
    broken.replace(at, 8, std::string(reinterpret_cast<const char*>(&bad), 8));
    AudioCluster* refused = unarchived(broken);
    EXPECT_EQ(refused, nullptr);
    if (refused) refused->release();
}

TEST(AfCluster, DamagedStoredFormsNeverCrash) {
    Ref a(MemoryAudioStream::make16(30));
    Ref b(MemoryAudioStream::make16(30));
    AudioCluster cluster(a.get());
    cluster.insertRange(10, 5, b.get(), 3);
    cluster.insertRange(2, 3, nullptr, 0);
    const std::string bytes = archived(cluster);
    int readable = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (char value : {'\x00', '\x7F', '\xFF', '\x01'}) {
            std::string damaged = bytes;
            damaged[i] = value;
            AudioCluster* restored = unarchived(damaged);
            if (!restored) continue;
            ++readable;
            // Whatever was accepted is a well-formed timeline that reads.
            int64 expected = 0;
            for (const AClusterSegment* segment : restored->getSegments()) {
                EXPECT_EQ(segment->start, expected);
                EXPECT_GE(segment->length, 0);
                expected += segment->length;
            }
            if (restored->getFrameSize() > 0 && restored->getFrameSize() <= 64) {
                std::vector<uint8> buffer(static_cast<size_t>(restored->getFrameSize()) * 64);
                if (AudioAccessStream* reader = restored->createReadStream(5)) {
                    reader->readFrames(64, buffer.data());
                    reader->releaseStream();
                }
            }
            restored->release();
        }
    }
    EXPECT_GT(readable, 0);
}

TEST(AfCluster, AttributeFormReadsBack) {
    Ref a(MemoryAudioStream::make16(30));
    AudioCluster cluster(a.get());
    cluster.removeRange(4, 6);
    FAttributes attributes;
    ASSERT_TRUE(cluster.storeAttributes(attributes));
    AudioCluster restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(segmentsOf(restored), segmentsOf(cluster));
    EXPECT_EQ(restored.getSubstreams(), cluster.getSubstreams());

    AClusterSegment segment;
    FAttributes incomplete;
    incomplete.setInt64("Offset", 1);
    incomplete.setInt64("Start", 1);
    EXPECT_FALSE(segment.restoreAttributes(incomplete));
}

} // namespace
} // namespace Korvane
