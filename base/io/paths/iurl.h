// The URL interface: URL objects as they cross component boundaries.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IBStream;

// Result codes: 0 success, 1 failure, 0x80070057 for a null argument. The slot order is shared with modules
// built apart and must not change.
class IUrl : public FUnknown {
public:
    static constexpr FUID iid{0xF9B5EF29, 0x21924B75, 0xAC5C3C6B, 0xB33C54A7};

    // Parses the text into the URL.
    virtual tresult setUrl(const char16* text) = 0;
    // The URL text into a buffer of 1024 characters (at most 1023 and a terminating zero).
    virtual tresult getUrl(char16* buffer) = 0;
    // The URL built from these parts, with empty user and password; the port is taken as given.
    virtual tresult setParts(const char8* protocol, const char8* host, int32 port, const char16* path) = 0;
    // The handler's stream. The handler keeps it: the caller gets no reference and must not release it.
    virtual tresult openStream(IBStream** stream) = 0;
};

} // namespace Korvane
