// A container of bytes for the data-valued parameters of zones: the zone writes a parameter's data into
// it and the component takes it from there.
#pragma once

#include "base/core/object/atomic.h"
#include "base/core/object/ftypes.h"

#include <vector>

namespace Ombrix {

using Korvane::int32;
using Korvane::uint32;
using Korvane::uint8;

class DataContainer {
public:
    // Empty, one reference; mode 1 is the mode zone data parameters use.
    explicit DataContainer(int32 mode = 1) : mode(mode) {}
    DataContainer(const DataContainer&) = delete;
    DataContainer& operator=(const DataContainer&) = delete;

    uint32 addRef() { return static_cast<uint32>(Korvane::atomicAdd(refCount, 1)); }
    uint32 release();

    // Replaces the bytes; false when memory is short (the old bytes stay).
    bool setData(const void* data, int32 size);
    const uint8* getData() const { return bytes.empty() ? nullptr : bytes.data(); }
    int32 getSize() const { return static_cast<int32>(bytes.size()); }
    int32 getMode() const { return mode; }

private:
    ~DataContainer() = default;

    Korvane::AtomicCounter refCount{1};
    int32 mode;
    std::vector<uint8> bytes;
};

} // namespace Ombrix
