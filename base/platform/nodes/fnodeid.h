// A node identifier held as bytes: a sequence of name records that compares byte for byte and reads back
// as a backslash-separated path.
#pragma once

#include "base/core/streams/fmemorystream.h"

namespace Korvane {

class ConstString;
class String;

// Content, for each path component from the top: the tag "CONT" (0x434F4E54, a 32-bit integer in the
// stream's byte order) and the component in the string class's streamed form. Identifiers are written
// big-endian; little-endian ones are read as well.
class FNodeID : public FMemoryStream {
public:
    KR_DECLARE_CMOBJECT(FNodeID, FMemoryStream)

    static constexpr int32 kComponentTag = 0x434F4E54; // "CONT"

    // Empty, big-endian.
    FNodeID() noexcept;
    // The source's byte order and all its bytes.
    FNodeID(const FNodeID& source) noexcept;
    ~FNodeID() override;

    // Writes one more component at the position (the end, for an identifier being built).
    bool appendComponent(const ConstString& component);

    // The path text: the components separated by backslashes, the first one only with includeFirst.
    // An identifier in the other byte order switches this one's byte order. False (result unchanged) when
    // the identifier does not begin with a component tag; reading ends quietly at the first tag that is
    // not a component tag.
    bool getPathText(String& result, bool includeFirst);

    // Same number of bytes and the same bytes (two empty identifiers are equal).
    friend bool operator==(const FNodeID& a, const FNodeID& b);
    friend bool operator!=(const FNodeID& a, const FNodeID& b) { return !(a == b); }
};

} // namespace Korvane
