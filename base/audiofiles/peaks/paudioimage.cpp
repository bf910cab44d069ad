#include "base/audiofiles/peaks/paudioimage.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/streams/audiostream.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/platform/workers/fworkerthread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace Korvane {

namespace {

FWorkerThread* gConstructionThread = nullptr;
FLock gThreadLock{"PAudioImage::ConstructorThread"};

// Rounds to the nearest integer, ties away from zero.
int64 nearest(double x) {
    return static_cast<int64>(std::llround(x));
}

bool stopThreadAtExit() {
    PAudioImage::stopConstructionThread();
    return true;
}
OneTimeProcedure constructionThreadShutdown(false, &stopThreadAtExit, "PAudioImage", 50);

} // namespace

// The job that builds one image's peak data on the construction thread.
class PAudioImage::Constructor : public FWorkClass {
public:
    explicit Constructor(PAudioImage* image) : image(image) { image->addRef(); }
    void doWork(void*) override {
        // Marked running before the cancel test: a canceller either sees it running and waits, or its
        // request is seen here.
        image->running = true;
        if ((image->state & kCancelled) || cancelRequested || !image->file) {
            image->running = false;
            return;
        }
        const bool built = image->file->build(&cancelRequested);
        image->running = false;
        if (built && !cancelRequested) image->deferUpdate(1);
    }
    void destroy() override {
        {
            LockGuard guard(image->jobLock);
            if (image->job == this) image->job = nullptr;
        }
        image->state &= static_cast<uint16>(~kQueued);
        image->release();
        delete this;
    }
    void cancel() override { cancelRequested = true; }

    PAudioImage* image;
    std::atomic<bool> cancelRequested{false};
};

PAudioImage::PAudioImage(AudioStream* stream, const std::string& peakPath, bool openNow) {
    if (stream) file = new AudioImageFile(stream, peakPath, openNow);
}

PAudioImage::~PAudioImage() {
    if (file) file->release();
}

tresult PAudioImage::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IAudioImage)
    return CmObject::queryInterface(queryIid, obj);
}

bool PAudioImage::flagged() const {
    return file && file->getStream() && (file->getStream()->getFlags() & 1);
}

bool PAudioImage::isReady() {
    return file && !isBuilding() && !file->isIncomplete();
}

bool PAudioImage::isBuilding() {
    return file && ((state & kQueued) || file->isBuilding());
}

bool PAudioImage::requestImage() {
    if (!file || isBuilding()) return false;
    if (!file->isIncomplete()) return true;
    if (file->getState() & AudioImageFile::kWriteFailed) return false;
    if (file->getStream() && file->getStream()->isValid()) queueConstruction();
    return false;
}

void PAudioImage::queueConstruction() {
    if (state & kQueued) return;
    FWorkerThread* thread = nullptr;
    {
        LockGuard guard(gThreadLock);
        // Priority index 0: the lowest, so that building never competes with audio or drawing.
        if (!gConstructionThread) gConstructionThread = new FWorkerThread("Worker Thread", 0);
        thread = gConstructionThread;
    }
    state |= kQueued;
    auto* made = new Constructor(this);
    {
        LockGuard guard(jobLock);
        job = made;
    }
    if (!thread->addWork(made, nullptr)) made->destroy();
}

void PAudioImage::cancelConstruction() {
    {
        LockGuard guard(jobLock);
        if (job) job->cancel();
    }
    // A running build notices the cancel flag between two reads; wait until it has left the job.
    while (running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void PAudioImage::abandon() {
    state |= kCancelled;
    cancelConstruction();
}

void PAudioImage::stopConstructionThread() {
    FWorkerThread* thread = nullptr;
    {
        LockGuard guard(gThreadLock);
        thread = gConstructionThread;
        gConstructionThread = nullptr;
    }
    if (thread) thread->terminate();
}

IAudioStream* PAudioImage::getAudioStream() {
    AudioStream* stream = file ? file->getStream() : nullptr;
    return stream ? static_cast<IAudioStream*>(stream) : nullptr;
}

bool PAudioImage::getPeaks(PeakPair* out, int64 first, int32 count, double fpc, bool exact) {
    if (!file) return false;
    if (exact) {
        if (fpc < 1 || flagged() || !requestImage()) return false;
        return fpc < file->getBlockFrames() ? computePeaksFromAudio(out, first, count, fpc)
                                            : readPeaks(out, first, count, fpc);
    }
    if (flagged() || !requestImage()) return false;
    return readPeaks(out, first, count, fpc);
}

bool PAudioImage::getPeaksForDrawing(PeakPair* out, int64 first, int32 count, double fpc, bool imageOnly) {
    if (!file || (fpc < 1 && !imageOnly) || flagged() || !requestImage()) return false;
    if (!imageOnly && fpc < file->getBlockFrames()) return computePeaksFromAudio(out, first, count, fpc);
    return readPeaks(out, first, count, fpc);
}

bool PAudioImage::getImagePeaks(PeakPair* out, int64 first, int32 count, double fpc) {
    if (!file || flagged() || !requestImage()) return false;
    return readPeaks(out, first, count, fpc);
}

bool PAudioImage::readPeaks(PeakPair* out, int64 first, int32 count, double fpc) {
    if (count <= 0) return true;
    if (!file || !out || !(fpc > 0)) return false;
    const int32 channels = file->getStream() ? file->getStream()->getChannelCount() : 0;
    if (channels <= 0) return false;
    const double startFrame = first * fpc;
    IAudioImageAccessor* accessor =
        file->createAccessor(static_cast<int64>(startFrame), static_cast<int64>((first + count) * fpc), channels, fpc);
    if (!accessor) return false;
    const double fpp = accessor->getFramesPerPair();
    const double ratio = fpc / fpp;
    PeakPair* at = out;
    if (ratio < 1) {
        for (int64 c = first; c < first + count; ++c) {
            const double position = c * ratio;
            const int64 i = static_cast<int64>(std::floor(position));
            const double f = position - i;
            for (int32 k = 0; k < channels; ++k, ++at) {
                PeakPair p0, p1;
                if (i >= 0 && accessor->getPair(channels * i + k, p0)) {
                    if (!accessor->getPair(channels * (i + 1) + k, p1)) p1 = p0;
                    at->max = static_cast<float>((1 - f) * p0.max + f * p1.max);
                    at->min = static_cast<float>((1 - f) * p0.min + f * p1.min);
                } else {
                    *at = {};
                }
            }
        }
    } else {
        const int64 lastPair =
            static_cast<int64>(std::floor(static_cast<double>(file->getPairCount()) * file->getBlockFrames() / fpp)) -
            1;
        int64 previous = nearest(startFrame / fpp);
        for (int64 c = first; c < first + count; ++c) {
            const int64 next = nearest((c + 1) * fpc / fpp);
            const int64 span = std::max<int64>(1, next - previous);
            const int64 base = channels * previous;
            previous = next;
            for (int32 k = 0; k < channels; ++k, ++at) {
                const int64 index = base + k;
                if (base < 0 || index > lastPair) {
                    *at = {};
                    continue;
                }
                accessor->getMaxPair(index, std::min(lastPair, index + channels * (span - 1)), channels, *at);
            }
        }
    }
    if (!file->isCache(accessor)) delete accessor;
    return true;
}

bool PAudioImage::computePeaksFromAudio(PeakPair* out, int64 first, int32 count, double fpc) {
    if (count <= 0) return true;
    AudioStream* stream = file ? file->getStream() : nullptr;
    if (!stream || !out) return false;
    AudioAccessor accessor(stream, 5, false);
    if (!accessor.hasSource()) return false;
    accessor.setSampleSize(32);
    accessor.setSampleFormat(2);
    accessor.setFrameFormat(0);
    const int32 channels = accessor.getChannelCount();
    if (channels <= 0) return false;
    int64 bufferFrames = std::min<int64>(32768, static_cast<int64>(count * fpc + 50));
    std::vector<float> buffer;
    int64 bufferStart = 0, bufferFill = 0;
    auto fill = [&](int64 from) {
        buffer.resize(static_cast<size_t>(bufferFrames * channels));
        if (accessor.seekFrame(from) != from) return false;
        const int32 got = accessor.readFrames(static_cast<int32>(bufferFrames), buffer.data());
        if (got <= 0) return false;
        bufferStart = from;
        bufferFill = got;
        return true;
    };
    int64 position = static_cast<int64>(first * fpc);
    if (!fill(position)) return false;
    PeakPair* at = out;
    for (int64 c = first; c < first + count; ++c) {
        const int64 next = static_cast<int64>((c + 1) * fpc);
        const int64 span = next - position;
        if (span > bufferFrames) {
            while (bufferFrames < span)
                bufferFrames *= 2;
            if (!fill(position)) return false;
        } else if (next > bufferStart + bufferFill && position < stream->getFrameCount()) {
            if (!fill(position)) return false;
        }
        std::vector<PeakPair> pairs(static_cast<size_t>(channels));
        // Frames past the end of the audio are not there: the column shows what was read.
        const int64 end = std::min(next, bufferStart + bufferFill);
        for (int64 frame = std::max(position, bufferStart); frame < end; ++frame)
            for (int32 k = 0; k < channels; ++k) {
                const float s = buffer[static_cast<size_t>((frame - bufferStart) * channels + k)];
                PeakPair& pair = pairs[static_cast<size_t>(k)];
                if (s >= 0)
                    pair.max = std::max(pair.max, s);
                else
                    pair.min = std::max(pair.min, -s);
            }
        for (const PeakPair& pair : pairs)
            *at++ = pair;
        position = next;
    }
    return true;
}

} // namespace Korvane
