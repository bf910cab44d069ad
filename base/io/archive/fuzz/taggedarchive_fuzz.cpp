// The tagged object archive as a peer's message or a stored document brings it (see archiveroundtrip.h for
// the promises). Records carry no size: after a failed one the position is wherever the object's own reader
// left it, and the archive stays failed.
#include "base/io/archive/archivesupport.h"
#include "base/io/archive/fuzz/archiveroundtrip.h"
#include "base/io/archive/taggedobjectarchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Korvane::ArchiveFuzz::roundTrip<Korvane::FTaggedObjectArchive>(data, size, false,
                                                                          Korvane::ArchiveSupport::kMaxNesting);
}
