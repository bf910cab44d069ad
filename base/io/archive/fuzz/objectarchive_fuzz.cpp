// The binary object archive as a stored document brings it (see archiveroundtrip.h for the promises).
// Records carry their size, so reading stays inside the bytes after a failed record too.
#include "base/io/archive/binaryobjectarchive.h"
#include "base/io/archive/fuzz/archiveroundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return Korvane::ArchiveFuzz::roundTrip<Korvane::BinaryObjectArchive>(data, size, true,
                                                                         Korvane::BinaryObjectArchive::kMaxNesting);
}
