// Helpers shared by the value-object tests.
#pragma once

#include "base/core/object/funknown.h"
#include "base/core/object/tests/refcount.h"
#include "base/core/text/tests/recordtesthelpers.h"

namespace Korvane::ValuesTest {

using RecordTest::Bytes;
using RecordTest::ByteSource;
using RecordTest::contentOf;
using RecordTest::StreamOnlyArchive;

using TestSupport::refCountOf;

// A streamed String record: the little-endian count, then the bytes.
inline Bytes record(int32 count, const Bytes& tail) {
    return RecordTest::withCount(count, tail);
}

inline Bytes asciiBytes(const char* text, bool withZero) {
    Bytes bytes;
    for (; *text; ++text)
        bytes.push_back(static_cast<uint8>(*text));
    if (withZero) bytes.push_back(0);
    return bytes;
}

// The 8-bit record of an ASCII text.
inline Bytes textRecord(const char* text) {
    Bytes bytes = asciiBytes(text, true);
    return record(static_cast<int32>(bytes.size()), bytes);
}

} // namespace Korvane::ValuesTest
