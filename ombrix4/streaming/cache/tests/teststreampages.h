// A page stream for the tests of the page cache and the disk reads: it lays its pages out over a file and
// answers what the cache, the read scheduler and the stream files ask of a page stream.
#pragma once

#include "ombrix4/streaming/cache/streampagedescriptor.h"
#include "ombrix4/streaming/cache/streampageowner.h"
#include "ombrix4/streaming/diskio/diskstreammanager.h"
#include "ombrix4/streaming/diskio/samplestreamfile.h"

#include <map>
#include <memory>

namespace Ombrix::TestSupport {

class TestPageStream final : public IStreamPageOwner {
public:
    // Pages of pageSize over a file of fileSize bytes, the last one short when the size is not a multiple.
    TestPageStream(Korvane::int64 fileSize, Korvane::int32 size) { layout(fileSize, size); }

    void layout(Korvane::int64 fileSize, Korvane::int32 size) {
        pages.reset();
        pageSize = size;
        count = static_cast<Korvane::int32>((fileSize + size - 1) / size);
        pages.reset(new StreamPageDescriptor[count]);
        for (Korvane::int32 k = 0; k < count; ++k) {
            StreamPageDescriptor& d = pages[k];
            d.stream = this;
            d.pageIndex = k;
            d.size = static_cast<Korvane::int32>(k + 1 < count ? size : fileSize - Korvane::int64(k) * size);
            d.bufferSize = d.size;
        }
    }

    StreamPageDescriptor& page(Korvane::int32 index) { return pages[index]; }
    Korvane::int32 pageCount() const { return count; }

    bool pageReadDone(StreamPageDescriptor*) override {
        ++readsDone;
        return acceptData;
    }
    double getTriggerTime(Korvane::int32 pageIndex) override {
        const auto it = triggerTimes.find(pageIndex);
        return it != triggerTimes.end() ? it->second : triggerTime;
    }
    Korvane::int32 getPageSize() const override { return pageSize; }
    StreamPageDescriptor* descriptorAt(Korvane::int64 position) override {
        const Korvane::int64 index = position / pageSize;
        return index >= 0 && index < count ? &pages[index] : nullptr;
    }
    void forcePreloadUpdate() override { ++preloadUpdates; }
    ISampleStreamFile* getStreamFile() override { return file; }
    DiskStreamManager* getScheduler() override { return scheduler; }

    ISampleStreamFile* file = nullptr;
    DiskStreamManager* scheduler = nullptr;
    double triggerTime = 0;
    std::map<Korvane::int32, double> triggerTimes;
    bool acceptData = true;
    int readsDone = 0;
    int preloadUpdates = 0;

private:
    Korvane::int32 pageSize = 1;
    Korvane::int32 count = 0;
    std::unique_ptr<StreamPageDescriptor[]> pages;
};

} // namespace Ombrix::TestSupport
