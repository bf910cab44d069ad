// The receiver of finished page reads: the page cache stores the data of the pages read and sets
// their states.
#pragma once

namespace Ombrix {

struct PageReadRequest;

class AsyncReadCompleter {
public:
    // Takes a finished read (one request, or the first of a chain read with one transfer); true when every
    // page of it became ready.
    virtual bool readCompleted(PageReadRequest* request) = 0;

protected:
    ~AsyncReadCompleter() = default;
};

} // namespace Ombrix
