// The page stream of a whole content archive file, shared by every sample stored in the archive: one
// layout and one set of page buffers for all of them. Its sample-format list gives the file facts of the
// archive's samples, so that they open without parsing their headers.
#pragma once

#include "ombrix4/streaming/formatlist/sampleformatlist.h"
#include "ombrix4/streaming/pagestreams/filestream.h"

#include <memory>

namespace Ombrix {

class ArchiveStream : public FileStream {
public:
    ArchiveStream();
    ~ArchiveStream() override;

    // Under the archive stream map's lock: when only the map's reference is left the stream leaves the map
    // and is destroyed.
    uint32 release() override;
    bool isShared() const override;
    // The list's entry for the key of the path or URL: the key itself, then without a leading "/samples/"
    // or "/.samples/", then with "/samples/" put in front. Null without a list or a match.
    const SampleFileFacts* getEntryInfo(const Korvane::ConstString& pathOrUrl) override;
    double getTriggerTime(int32 pageIndex) override;
    void trigger(int32 firstPage, int32 lastPage, double time) override;
    // Ignores everything but the page size: the pages cover the whole archive file. True at once for the
    // current page size.
    bool setupPages(int32 pageSize, int64 frames, int32 channels, int32 bytesPerSample, int64 dataOffset) override;

    void setSampleFormatList(std::unique_ptr<SampleFormatList> list) { formatList = std::move(list); }
    const SampleFormatList* getSampleFormatList() const { return formatList.get(); }

    // The open archive stream filed for an archive file path (one reference for the caller), or null.
    static ArchiveStream* findFiled(const Korvane::ConstString& archivePath);
    // Files the stream under its path, the map taking over the caller's reference, and answers it with a
    // new reference; when another stream was filed meanwhile, that one is answered instead (with a reference
    // for the caller) and the given one is left unfiled, its reference still the caller's.
    static ArchiveStream* file(ArchiveStream* stream);
    // Streams filed now (tests).
    static int32 filedCount();

private:
    std::unique_ptr<std::atomic<double>[]> triggerTimes;
    std::unique_ptr<SampleFormatList> formatList;
};

} // namespace Ombrix
