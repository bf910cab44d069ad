// The page stream of an audio clip whose data is held in memory: the clip's frames become one preloaded
// page, read from the clip once when the stream is laid out.
#pragma once

#include "ombrix4/streaming/pagestreams/filestream.h"

namespace Korvane {
class PAudioClip;
}

namespace Ombrix {

class ClipStream : public FileStream {
public:
    // Keeps a reference to the clip; the path is the full path of the clip's audio file.
    explicit ClipStream(Korvane::PAudioClip* clip);
    ~ClipStream() override;

    // Times and size are not the clip's business: cleared, true.
    bool getFileTimes(SampleFileFacts& facts) override;
    // One page of the clip's bytes rounded up to 4096 (refused from 2 GiB on), held by a preload hold and
    // filled from the clip at once; true at once when laid out already.
    bool setupPages(int32 pageSize, int64 frames, int32 channels, int32 bytesPerSample, int64 dataOffset) override;
    // Fills pages that are not ready from the clip's frames.
    bool loadPages(int32 firstPage, int32 count) override;

    Korvane::PAudioClip* getClip() const { return clip; }

private:
    Korvane::PAudioClip* clip;
};

} // namespace Ombrix
