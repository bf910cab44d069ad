// Shared by the XML writer tests: the bytes of a memory stream and of a committed fixture.
#pragma once

#include "base/core/streams/fmemorystream.h"

#include <fstream>
#include <iterator>
#include <string>

namespace Korvane::XmlWriterTest {

inline std::string streamBytes(const FMemoryStream& stream) {
    if (!stream.getData()) return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

// A fixture under tests/data (checked with xmllint --noout when it was made).
inline std::string fixtureBytes(const char* name) {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/xml/tests/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace Korvane::XmlWriterTest
