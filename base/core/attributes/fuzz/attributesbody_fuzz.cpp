// Binary attribute bodies as a plug-in state or a binary preset brings them: the bytes are one body on a
// memory stream, read into a new tree by the stream attribute archive.
// - Reading stays inside the bytes and never crashes; the tree and everything read into it go with the
//   tree's last reference, object graphs that refer back to themselves included (LeakSanitizer checks).
// - A tree that reads is written again (unless the writer refuses it: a text that would grow past what a
//   reader takes); what was written reads back whole and writes the same bytes again, unless the input
//   repeated an identity for different records (see wrappersurvey.h).
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fuzz/wrappersurvey.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Korvane;

namespace {

// Bodies are small; larger inputs only cost time.
constexpr size_t kMaxInput = 256 * 1024;

using Bytes = std::vector<uint8>;

// A broken promise: said where, then the run stops.
void check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: promise broken\n", __FILE__, line);
    std::abort();
}

bool readBody(const uint8* data, size_t size, FAttributes& tree, int64* consumed) {
    Bytes block(data, data + size);
    FMemoryStream stream(block.empty() ? nullptr : block.data(), static_cast<int64>(block.size()));
    StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeRead);
    const bool read = archive.read(tree);
    *consumed = stream.tell();
    // A body that reads lies within the bytes.
    if (read) check(*consumed >= 0 && *consumed <= static_cast<int64>(size));
    return read;
}

bool writeBody(FAttributes& tree, Bytes& bytes) {
    FMemoryStream stream;
    StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeWrite);
    if (!archive.write(tree)) return false;
    const uint8* data = stream.getData();
    bytes.assign(data, data + stream.getSize());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    IPtr<FAttributes> tree(new FAttributes, false);
    int64 consumed = 0;
    if (!readBody(data, size, *tree, &consumed)) return 0;

    Bytes first;
    if (!writeBody(*tree, first)) return 0;
    FuzzSupport::WrapperSurvey identities;
    identities.visit(tree);
    tree.reset(); // whatever was read goes now
    if (identities.isRepeated()) return 0;

    IPtr<FAttributes> again(new FAttributes, false);
    check(readBody(first.data(), first.size(), *again, &consumed));
    check(consumed == static_cast<int64>(first.size()));
    Bytes second;
    check(writeBody(*again, second));
    check(second == first);
    return 0;
}
