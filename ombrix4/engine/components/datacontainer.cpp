#include "ombrix4/engine/components/datacontainer.h"

#include <new>

namespace Ombrix {

uint32 DataContainer::release() {
    const int32 count = Korvane::atomicAdd(refCount, -1);
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

bool DataContainer::setData(const void* data, int32 size) {
    if (size < 0 || (size > 0 && !data)) return false;
    try {
        const auto* first = static_cast<const uint8*>(data);
        bytes.assign(first, first + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace Ombrix
