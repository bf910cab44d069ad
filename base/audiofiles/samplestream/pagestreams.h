// The page streams a sample stream reads its data through, in the least form the opening of samples
// needs: the extent of the pages over a file, and for memory-based samples one page holding the clip.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/text/fstring.h"

#include <vector>

namespace Korvane {
class FStream;
class PAudioClip;
} // namespace Korvane

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;
using Korvane::uint32;
using Korvane::uint8;

// The process-wide stream cache; here only its page size.
class StreamCache {
public:
    static constexpr int32 kDefaultPageSize = 65536;
    static constexpr int32 kMinPageSize = 16384;

    static StreamCache& instance();

    int32 getStreamPageSize() const { return streamPageSize; }
    // Accepts 16384 or a power of two above it; true when the size is (now) that.
    bool setStreamPageSize(int32 size);

private:
    StreamCache() = default;
    int32 streamPageSize = kDefaultPageSize;
};

// Pages of a file: page n covers file bytes n * page size up to (n + 1) * page size - 1. Reference
// counted; the file is opened for reading on construction and closed at the end.
class FileStream : public Korvane::FObject {
public:
    KR_DECLARE_CLASS(FileStream, Korvane::FObject)

    // The largest number of pages one stream may set up.
    static constexpr int64 kMaxPages = 22369620;

    // Opens the file named by the path text (a native path).
    explicit FileStream(const Korvane::ConstString& pathText);
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() override;

    bool isOpen() const { return stream != nullptr; }
    // Lays pages of pageSize bytes over the bytes dataOffset ... dataOffset + units * channels *
    // bytesPerSample - 1; false for a page size below 1 or more than kMaxPages pages.
    virtual bool setUpPages(int32 pageSize, int64 units, int32 channels, int32 bytesPerSample, int64 dataOffset);

    const Korvane::String& getPathText() const { return pathText; }
    int32 getPageSize() const { return pageSize; }
    int64 getFirstPage() const { return firstPage; }
    int64 getPageCount() const { return pageCount; }
    int64 getDataOffset() const { return dataOffset; }
    int64 getByteLength() const { return byteLength; }
    bool hasPages() const { return pageSize > 0; }

protected:
    // Without a file: the clip stream.
    FileStream() = default;

    Korvane::String pathText;
    Korvane::FStream* stream = nullptr;
    int32 pageSize = 0;
    int64 firstPage = 0;
    int64 pageCount = 0;
    int64 dataOffset = 0;
    int64 byteLength = 0;
};

// One page in memory holding a whole clip, filled from the clip's frames when the pages are set up.
class ClipStream : public FileStream {
public:
    KR_DECLARE_CLASS(ClipStream, FileStream)

    static constexpr int32 kPageRounding = 4096;

    // Keeps a reference to the clip; the path text is the full path of the clip's audio file.
    explicit ClipStream(Korvane::PAudioClip* clip);
    ~ClipStream() override;

    // Ignores the page size: one page of the clip's bytes rounded up to 4096 (refused from 0x7FFFFFFF
    // bytes on), filled at once through the clip's accessor; true when every frame was read. A stream
    // that has its page answers true at once.
    bool setUpPages(int32 pageSize, int64 units, int32 channels, int32 bytesPerSample, int64 dataOffset) override;

    const std::vector<Korvane::uint8>& getPage() const { return page; }

private:
    Korvane::PAudioClip* clip;
    std::vector<Korvane::uint8> page;
};

// A page stream on a path text (one reference for the caller), or null when the file cannot be opened.
// archiveOffset: the byte offset of the sample inside the file read (0 for a plain file).
FileStream* openPageStream(const Korvane::ConstString& pathText, Korvane::int64& archiveOffset);

} // namespace Ombrix
