// The waveform overview of one audio stream: answers the peaks of pixel columns from its peak file, or from
// the audio itself when zoomed in closer than the peak file's blocks, and builds the peak file on one
// process-wide worker thread at the lowest priority.
#pragma once

#include "base/audiofiles/peaks/audioimagefile.h"
#include "base/core/object/cmobject.h"
#include "base/core/thread/flock.h"

#include <atomic>

namespace Korvane {

class AudioStream;
class IAudioStream;

class IAudioImage : public FUnknown {
public:
    static constexpr FUID iid{0x5C238A80, 0xF9E647F1, 0xAAB991E7, 0xAAB43CF4};
    // Peak data there and complete, nothing queued or building.
    virtual bool isReady() = 0;
    // True when the peak data is complete; otherwise queues its construction when possible.
    virtual bool requestImage() = 0;
    virtual bool isBuilding() = 0;
    // count x channels pairs for the columns from first on, framesPerColumn frames each.
    virtual bool getPeaks(PeakPair* out, int64 first, int32 count, double framesPerColumn, bool exact) = 0;
    virtual IAudioStream* getAudioStream() = 0;

protected:
    ~IAudioImage() = default;
};

class PAudioImage : public CmObject, public IAudioImage {
public:
    KR_DECLARE_CLASS(PAudioImage, CmObject)

    enum State : uint16 { kQueued = 1, kCancelled = 2 };

    PAudioImage() = default;
    // With a stream: the peak data at the peak path (opened at once with openNow).
    PAudioImage(AudioStream* stream, const std::string& peakPath, bool openNow);
    ~PAudioImage() override;
    PAudioImage(const PAudioImage&) = delete;
    PAudioImage& operator=(const PAudioImage&) = delete;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    uint32 addRef() override { return CmObject::addRef(); }
    uint32 release() override { return CmObject::release(); }

    bool isReady() override;
    bool requestImage() override;
    bool isBuilding() override;
    bool getPeaks(PeakPair* out, int64 first, int32 count, double framesPerColumn, bool exact) override;
    IAudioStream* getAudioStream() override;

    // The two queries of drawing.
    bool getPeaksForDrawing(PeakPair* out, int64 first, int32 count, double framesPerColumn, bool imageOnly);
    bool getImagePeaks(PeakPair* out, int64 first, int32 count, double framesPerColumn);

    // Stops this image's construction: a running build is cancelled and waited for; a queued one will do
    // nothing.
    void cancelConstruction();
    // Marks the image cancelled and stops its construction; its owner calls it before releasing it.
    void abandon();

    AudioImageFile* getFile() const { return file; }
    uint16 getState() const { return state.load(); }
    // Ends the process-wide construction thread (module exit); the next request makes a new one.
    static void stopConstructionThread();

    // Reads the peak data, interpolating between pairs or taking the maximum over them.
    bool readPeaks(PeakPair* out, int64 first, int32 count, double framesPerColumn);
    // Reads the audio itself.
    bool computePeaksFromAudio(PeakPair* out, int64 first, int32 count, double framesPerColumn);

private:
    class Constructor;
    friend class Constructor;
    void queueConstruction();
    bool flagged() const;

    AudioImageFile* file = nullptr;
    std::atomic<uint16> state{0};
    FLock jobLock{"PAudioImage"};
    Constructor* job = nullptr; // the queued or running job
    std::atomic<bool> running{false};
};

} // namespace Korvane
