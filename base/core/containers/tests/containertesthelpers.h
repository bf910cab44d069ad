// Element types and hash functions shared by the container tests.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane::ContainerTests {

// Equal and ordered by key only; the payload tells equal elements apart.
struct Keyed {
    int32 key = 0;
    int32 payload = 0;
    int32 getKey() const { return key; }
    bool operator==(const Keyed& other) const { return key == other.key; }
};

inline uint32 hashKeyed(const Keyed& element, int32 buckets) {
    return static_cast<uint32>(element.key) % buckets;
}
inline uint32 hashInt(const int32& element, int32 buckets) {
    return static_cast<uint32>(element) % buckets;
}

} // namespace Korvane::ContainerTests
