#include "ombrix4/engine/components/sampleosc.h"

#include "ombrix4/documents/objectdoc.h"
#include "ombrix4/engine/components/datacontainer.h"
#include "ombrix4/engine/components/sharedstreams.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/samplestream/samplestream.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Ombrix {

using namespace Korvane;

namespace {

// The last component of a path (after the last slash or backslash).
String nameOf(const String& path) {
    const uint32 length = path.length();
    uint32 start = 0;
    for (uint32 i = 0; i < length; ++i) {
        const char16 c = path.getChar16(i);
        if (c == u'/' || c == u'\\') start = i + 1;
    }
    String name;
    path.extract(name, start);
    return name;
}

} // namespace

SampleOsc::SampleOsc() = default;

SampleOsc::~SampleOsc() {
    setActive(false);
}

void SampleOsc::setParameter(int32 id, double value) {
    switch (id) {
    case kPlaybackMode:
        playbackMode = value;
        break;
    case kPreloadFactor:
        preloadFactor = value;
        break;
    case kSampleStart:
        sampleStart = value;
        break;
    case kSampleEnd:
        sampleEnd = value;
        break;
    case kSampleStartRange:
        sampleStartRange = value;
        break;
    case kPreloadMode:
        preloadMode = value;
        break;
    default:
        break;
    }
}

bool SampleOsc::setData(int32 id, DataContainer* data) {
    if (!data) return false;
    if (id == kFmtCacheData) return cacheInfo.setData(data->getData(), data->getSize());
    if (id != kFilename) return false;
    std::vector<char16> units;
    const uint8* bytes = data->getData();
    for (int32 i = 0; i + 1 < data->getSize(); i += 2) {
        const char16 unit = static_cast<char16>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0) break;
        units.push_back(unit);
    }
    units.push_back(0);
    fileName = String(units.data());
    // Facts of another file are not used for this one.
    if (nameOf(fileName).compare(cacheInfo.fileName) != 0) {
        clearFacts(cacheInfo.facts);
        cacheInfo.fileName = FString();
    }
    return true;
}

void SampleOsc::setActive(bool active) {
    // Another sample than the one open: the open one is given back first.
    if (stream_ && (!active || openedName.compare(fileName) != 0)) {
        refreshPreload();
        removeClient(*this);
        SharedStreamRegistry::instance().releaseSharedStream(stream_);
        stream_ = nullptr;
    }
    if (!active) return;
    if (!stream_) {
        if (fileName.isEmpty()) return;
        stream_ = SharedStreamRegistry::instance().getSharedStream(fileName, &cacheInfo.facts);
        if (!stream_) return;
        openedName = fileName;
        cacheInfo.fileName = FString(nameOf(fileName));
    }
    const bool done = updatePreload();
    setPending(!done);
    addClient(*this);
}

bool SampleOsc::preloadStep() {
    return updatePreload();
}

bool SampleOsc::refreshPreload() {
    if (stream_) stream_->setPreloadRange(mainHold, 0, 0);
    mainHold = PageRange{};
    return true;
}

bool SampleOsc::updatePreload() {
    if (!stream_) return true;
    const int64 frames = stream_->getFrameCount();
    double start = sampleStart;
    double end = sampleEnd;
    if (start == 0 && end == 0) end = static_cast<double>(frames - 1);
    holdRange(mainHold, static_cast<int64>(std::floor(start)), static_cast<int64>(std::ceil(end)),
              static_cast<int64>(std::ceil(sampleStartRange)));
    return true;
}

void SampleOsc::holdRange(PageRange& hold, int64 start, int64 end, int64 startRange) {
    int64 length = end - start;
    const int32 mode = static_cast<int32>(preloadMode);
    if (mode == kPlayFromDisk) {
        length = 0;
    } else if (preloadFactor < kPreloadFactorFull && mode != kPlayFromRam) {
        const double preload = StreamCache::instance()->getPreloadTime() * stream_->getSampleRate();
        length =
            std::min<int64>(length, static_cast<int64>((preload + static_cast<double>(startRange)) * preloadFactor));
    }
    const int32 playback = static_cast<int32>(playbackMode);
    if (playback == 1 || playback == 3) start = end - length;
    stream_->setPreloadRange(hold, start, length);
}

int32 sampleOscUnitOfZone(IZoneDoc* zone, bool check) {
    if (!zone || !zone->hasSampleOscillator()) return -1;
    if (check && zone->getParamValue(static_cast<uint32>(kSampleOscUnit) * 65536) < 0.5) return -1;
    return kSampleOscUnit;
}

} // namespace Ombrix
