// The zone's sample oscillator component, on its preload side: it keeps the sample's file name, its cached
// file facts and the playback-range and preload parameters, opens the sample's shared stream when it is
// activated and holds the pages of the sample's start in memory (its preload).
#pragma once

#include "base/core/text/fstring.h"
#include "ombrix4/engine/components/samplefilecacheinfo.h"
#include "ombrix4/engine/components/streampreload.h"
#include "ombrix4/streaming/pagestreams/filestream.h"

namespace Ombrix {

class DataContainer;
class SampleStream;

// The unit of the sample oscillator's parameters in a zone (parameter identifier = unit x 65536 + id).
constexpr int32 kSampleOscUnit = 10;

class SampleOsc : public StreamPreloadClient {
public:
    // Parameter identifiers.
    enum : int32 {
        kFilename = 1,
        kPlaybackMode = 4,
        kPreloadFactor = 8,
        kSampleStart = 10,
        kSampleEnd = 11,
        kSampleStartRange = 12,
        kFmtCacheData = 101,
        kPreloadMode = 103,
    };
    // "PreloadMode" values and the "PreloadFactor" that means the whole range.
    enum : int32 { kPlayWithPreload = 0, kPlayFromRam = 1, kPlayFromDisk = 2 };
    static constexpr double kPreloadFactorFull = 999;

    SampleOsc();
    // Releases the holds and the stream.
    ~SampleOsc() override;

    // A value parameter (plain value).
    void setParameter(int32 id, double value);
    // A data parameter: the file facts ("FmtCacheData", their stored form) or the file name ("Filename",
    // UTF-16 with a terminating zero). False when the data are refused.
    bool setData(int32 id, DataContainer* data);
    // True: opens the sample through the shared stream registry and places the preload holds; false:
    // releases the holds, leaves the preload client list and gives the stream back.
    void setActive(bool active);
    bool isActive() const { return stream_ != nullptr; }

    // Preload client: places the preload hold on the sample's start (true: nothing more to do).
    bool preloadStep() override;
    // Releases the preload hold.
    bool refreshPreload() override;
    SampleStream* stream() override { return stream_; }

    const Korvane::String& getFileName() const { return fileName; }
    const SampleOscFileCacheInfo& getFileCacheInfo() const { return cacheInfo; }
    const PageRange& getMainHold() const { return mainHold; }

private:
    bool updatePreload();
    void holdRange(PageRange& hold, int64 start, int64 end, int64 startRange);

    Korvane::String fileName;
    Korvane::String openedName; // the file name the open stream was asked for
    SampleOscFileCacheInfo cacheInfo;
    double preloadMode = kPlayWithPreload;
    double playbackMode = 0;
    double preloadFactor = 1;
    double sampleStart = 0;
    double sampleEnd = 0;
    double sampleStartRange = 0;
    PageRange mainHold;
    SampleStream* stream_ = nullptr;
};

class IZoneDoc;
// The zone's sample-oscillator unit for zone kinds that have one (with check: only while the
// oscillator's first parameter says it is on), else -1.
int32 sampleOscUnitOfZone(IZoneDoc* zone, bool check);

} // namespace Ombrix
