// The streamed String record: how every String is written to and read from a byte stream.
//
//   count (int32, in the streamer's byte order)   bytes that follow
//   0                                             none (an empty text of either width)
//   L + 1                                         the L bytes of an 8-bit text and a zero
//   B + 4                                         the B bytes of a wide text in UTF-8, a zero, EF BB BF
//
// A reader also accepts the marker at the start of the bytes, and takes a record without marker as 8-bit
// text with no code page applied.
#include "base/core/text/fstring.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/textunits.h"
#include "base/os/system/codepage.h"

#include <cstring>
#include <limits>

namespace Korvane {

namespace {

constexpr char8 kUtf8Mark[3] = {static_cast<char8>(0xEF), static_cast<char8>(0xBB), static_cast<char8>(0xBF)};
constexpr int32 kMarkSize = 3;
// Larger counts are taken as damage: their bytes are skipped and the read fails. This also bounds the
// memory a record from outside can make the reader allocate.
constexpr int32 kMaxRecordCount = 50000;

bool writeAll(FStreamer& stream, const void* bytes, int64 size) {
    return stream.writeRaw(bytes, size) == size;
}

// Count, the bytes and a zero. The zero is written apart so that a count-limited text is never read
// beyond its count.
bool writeRecordWide(FStreamer& stream, const char16* text, uint32 length);

bool writeRecord8(FStreamer& stream, const char8* bytes, uint32 length) {
    if (length == 0) return stream.writeInt32(0);
    // Bytes that begin like the UTF-8 marker would be read as a marked text and lose them: such a text
    // goes in the wide form, which reads back to the same characters.
    if (length >= static_cast<uint32>(kMarkSize) && std::memcmp(bytes, kUtf8Mark, kMarkSize) == 0) {
        String wide(bytes, static_cast<int32>(length), false);
        if (!wide.toWideString(Os::kCodePageAnsi) || !wide.isWide()) return false;
        return writeRecordWide(stream, wide.text16(), wide.length());
    }
    // A record the reader would refuse is not written: the save fails instead of losing the text.
    if (length + 1 > static_cast<uint32>(kMaxRecordCount)) return false;
    if (!stream.writeInt32(static_cast<int32>(length + 1))) return false;
    const char8 zero = 0;
    return writeAll(stream, bytes, length) && writeAll(stream, &zero, 1);
}

// Count, the UTF-8 bytes, a zero and the marker. The text is converted from a copy.
bool writeRecordWide(FStreamer& stream, const char16* text, uint32 length) {
    if (length == 0) return stream.writeInt32(0);
    String utf8(text, static_cast<int32>(length), false);
    if (!utf8.toMultiByte(Os::kCodePageUtf8) || utf8.isWide()) return false;
    uint32 bytes = utf8.length();
    if (bytes == 0) return stream.writeInt32(0);
    if (bytes + 1 + kMarkSize > static_cast<uint32>(kMaxRecordCount)) return false; // unreadable: refused
    if (!stream.writeInt32(static_cast<int32>(bytes + 1 + kMarkSize))) return false;
    return writeAll(stream, utf8.rawBuffer(), static_cast<int64>(bytes) + 1) && writeAll(stream, kUtf8Mark, kMarkSize);
}

} // namespace

//------------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------------

bool String::readFromStreamer(FStreamer& streamer) {
    int32 count = 0;
    if (!streamer.readInt32(count) || count > kMaxRecordCount) {
        // Skip the damaged record's bytes so that the data behind it stays readable; a failed count
        // read has left 0 here.
        streamer.seek(count, FStreamer::kSeekCurrent);
        return false;
    }
    freeBuffer();
    len = 0;
    if (count <= 0) return true;

    if (!resize(static_cast<uint32>(count), false)) return false;
    char8* bytes = buffer8();
    if (streamer.readRaw(bytes, count) != count) {
        freeBuffer();
        len = 0;
        return false;
    }

    bool utf8 = false;
    int32 end = count - 1;
    if (count > kMarkSize) {
        if (std::memcmp(bytes + count - kMarkSize, kUtf8Mark, kMarkSize) == 0) {
            utf8 = true;
            end = count - 1 - kMarkSize;
        } else if (std::memcmp(bytes, kUtf8Mark, kMarkSize) == 0) {
            std::memmove(bytes, bytes + kMarkSize, static_cast<size_t>(count - kMarkSize));
            utf8 = true;
            end = count - 1 - kMarkSize;
        }
    }
    // A record without its zero keeps all its bytes; the block has room for one more.
    if (bytes[end] != 0) ++end;
    bytes[end] = 0;
    len = static_cast<uint32>(end);
    return utf8 ? toWideString(Os::kCodePageUtf8) : true;
}

bool String::readFromStreamer(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    return streamer && readFromStreamer(*streamer);
}

bool String::readFromStream(FStream& stream) {
    return readFromStreamer(static_cast<FStreamer&>(stream));
}

//------------------------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------------------------

bool String::writeToStreamer(FStreamer& streamer) const {
    if (!buffer || len == 0) return streamer.writeInt32(0);
    if (wide) return writeRecordWide(streamer, buffer16(), len);
    return writeRecord8(streamer, buffer8(), len);
}

bool String::writeToStreamer(FObjectArchive& archive) const {
    FStreamer* streamer = archive.getStreamer();
    return streamer && writeToStreamer(*streamer);
}

bool String::writeToStream(FStream& stream) const {
    return writeToStreamer(static_cast<FStreamer&>(stream));
}

bool writeWideTextUtf8(FStreamer& stream, const char16* text, int32 length) {
    if (!text) return writeRecordWide(stream, nullptr, 0);
    uint32 units = length < 0 ? TextUnits::length(text) : TextUnits::length(text, static_cast<uint32>(length));
    return writeRecordWide(stream, text, TextUnits::clampLength(units));
}

bool writeText8(FStreamer& stream, const char8* text, int32 count) {
    if (!text) return writeRecord8(stream, nullptr, 0);
    size_t bytes = count < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(count));
    if (bytes >= static_cast<size_t>(kMaxRecordCount)) return false;
    return writeRecord8(stream, text, static_cast<uint32>(bytes));
}

} // namespace Korvane
