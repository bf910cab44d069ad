// What the page cache, the disk read scheduler and the stream files ask of the page stream that owns a
// page descriptor. The page streams implement it.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

struct StreamPageDescriptor;
class ISampleStreamFile;
class DiskStreamManager;

class IStreamPageOwner {
public:
    // The page's data has been read into its buffer; false refuses it (the page becomes failed).
    virtual bool pageReadDone(StreamPageDescriptor* descriptor) = 0;
    // The time on the streaming clock at which the page was last triggered (0: never).
    virtual double getTriggerTime(Korvane::int32 pageIndex) = 0;
    // The stream's page size in bytes; a page starts at page index x page size in the file.
    virtual Korvane::int32 getPageSize() const = 0;
    // The descriptor of the page that holds a byte position of the file, or null outside the pages.
    virtual StreamPageDescriptor* descriptorAt(Korvane::int64 position) = 0;
    // Makes the next pass of the preload processing go over the stream's preload holds again.
    virtual void forcePreloadUpdate() = 0;
    // The open file the stream's pages are read from (null while closed).
    virtual ISampleStreamFile* getStreamFile() = 0;
    // The read scheduler of the file's device (null while closed and for streams without one).
    virtual DiskStreamManager* getScheduler() = 0;

protected:
    ~IStreamPageOwner() = default;
};

} // namespace Ombrix
