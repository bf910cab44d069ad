// The stream of an HTTP or HTTPS URL: a network stream that remembers the URL it was opened for.
#pragma once

#include "base/io/network/nstream.h"

namespace Korvane {

class FUrl;

class FUrlStream : public NStream {
public:
    KR_DECLARE_CMOBJECT(FUrlStream, NStream)

    // Unconnected, with the peer's address texts filled in after each connection. The URL is not owned.
    explicit FUrlStream(FUrl* url = nullptr) : NStream(true), url(url) {}
    FUrlStream(const FUrlStream& other) = default;

    FUrl* getUrl() const { return url; }

private:
    FUrl* url = nullptr;
};

} // namespace Korvane
