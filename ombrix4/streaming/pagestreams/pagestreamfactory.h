// The stream factory: a path or a content URL becomes a page stream, and content URLs are told from file
// paths.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"

namespace Korvane {
class FResourceArchive;
}

namespace Ombrix {

class FileStream;

// A page stream with one reference for the caller, or null: for a file path a new FileStream (entry offset
// 0); for a content URL the shared ArchiveStream of the archive that holds the entry, with the entry's
// byte offset in the archive file.
FileStream* openPageStream(const Korvane::ConstString& pathOrUrl, Korvane::int64& entryOffset);

// True when the text begins with "qevsound:", "fendrix:" or "archive:" (in any letter case).
bool isArchiveUrl(const Korvane::ConstString& text);

// The path of the archive file that holds the URL's entry, with the entry's data offset; the empty text
// (the offset untouched) when the URL names no stored entry of a mounted resource archive. An entry stored
// compressed cannot be read in place and gives the empty text too.
Korvane::String resolveArchiveUrl(const Korvane::ConstString& url, Korvane::int64& entryOffset);

// The resource archive behind a content URL (an archive mounted directly or through a virtual file
// system), or null.
Korvane::IPtr<Korvane::FResourceArchive> findResourceArchive(const Korvane::ConstString& url);

} // namespace Ombrix
