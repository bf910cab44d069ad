// The sample-format list of a content archive: the cached file facts of every sample stored in the
// archive, under the sample's path inside the archive, so that archived samples open without parsing
// their headers.
//
// The list is the archive entry "/.korvane/sampleformats.fmt" or, when the archive has none, a file
// beside the archive file named like it with ".fmt" appended. It is an attribute list in the binary
// stream form (little-endian) whose sub-list "Files" holds one attribute list per sample with "File" (the
// path text) and "Format" (the stored form of SampleOscFileCacheInfo). The file is outside input:
// elements that fail their checks are skipped one by one.
#pragma once

#include "base/core/text/fstring.h"
#include "ombrix4/engine/zoneops/samplefilefacts.h"

#include <map>
#include <memory>
#include <string>

namespace Korvane {
class FResourceArchive;
class FStream;
} // namespace Korvane

namespace Ombrix {

class ArchiveStream;

class SampleFormatList {
public:
    // Files a copy under the key unless the key is listed already (the first one counts); true when filed.
    bool add(const Korvane::ConstString& key, const SampleFileFacts& facts);
    // The facts filed under the key, or null.
    const SampleFileFacts* find(const Korvane::ConstString& key) const;
    int32 count() const { return static_cast<int32>(entries.size()); }
    // Every key (UTF-16) with its facts, in key order.
    const std::map<std::u16string, SampleFileFacts>& getEntries() const { return entries; }

private:
    std::map<std::u16string, SampleFileFacts> entries;
};

// The list's place inside an archive, and the extension of the separate list file.
inline constexpr Korvane::char16 kSampleFormatListEntry[] = u"/.korvane/sampleformats.fmt";
inline constexpr Korvane::char16 kSampleFormatListExtension[] = u".fmt";

// The key of a path or content URL: a text of at least 44 characters beginning with "qevsound:" (any
// case) loses its first 43 (scheme, two slashes and the archive's 32-character identifier); then lower
// case with every backslash turned into a slash.
Korvane::String normaliseFormatListPath(const Korvane::ConstString& text);

// Reads a list file from a stream: a new list (possibly empty), or null when the stream holds no
// readable attribute list.
std::unique_ptr<SampleFormatList> readSampleFormatListFile(Korvane::FStream& stream);

// The list of an archive: null when the archive is a content set that may not use it, or has no list,
// or its list cannot be read.
std::unique_ptr<SampleFormatList> loadSampleFormatList(Korvane::FResourceArchive* archive);

// Fills the archive stream's list from the archive; false (the stream keeps no list) when there is none
// it may use.
bool readSampleFormatList(ArchiveStream& stream, Korvane::FResourceArchive* archive);

} // namespace Ombrix
