#include "base/platform/memory/alignedmemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Korvane {

// The caller's block is preceded by 8 bytes holding the address of the whole area from the C allocator.
namespace {
constexpr size_t kHeader = 8;
}

void* allocateAligned(size_t size, size_t alignment) {
    if (alignment < 2 || (alignment & 1) != 0) return nullptr;
    if (size > SIZE_MAX - alignment - kHeader) throw "Not enough memory!";
    void* area = std::malloc(size + alignment + kHeader);
    if (!area) throw "Not enough memory!";
    const uintptr_t end = reinterpret_cast<uintptr_t>(area) + alignment + kHeader;
    const uintptr_t result = end - end % alignment;
    std::memcpy(reinterpret_cast<void*>(result - kHeader), &area, sizeof(area));
    return reinterpret_cast<void*>(result);
}

bool releaseAligned(void* block) {
    if (block) {
        void* area = nullptr;
        std::memcpy(&area, static_cast<char*>(block) - kHeader, sizeof(area));
        std::free(area);
    }
    return true;
}

} // namespace Korvane
