#include "ombrix4/engine/sysmemory/systemmemorystatus.h"

#include "base/os/memory/osvirtualmemory.h"

namespace Ombrix {

void clearSystemMemoryStatus(SystemMemoryStatus& status) {
    status = SystemMemoryStatus{};
}

bool querySystemMemoryStatus(SystemMemoryStatus& status) {
    clearSystemMemoryStatus(status);
    Korvane::Os::MemoryFigures figures;
    if (!Korvane::Os::queryMemoryFigures(figures)) return true;
    status.totalPhysical = figures.totalPhysical;
    status.availablePhysical = figures.availablePhysical;
    status.totalVirtual = figures.totalVirtual;
    status.availableVirtual = figures.availableVirtual;
    status.memoryLoad = figures.load;
    if (figures.totalVirtual)
        status.virtualUsed = static_cast<float>(figures.totalVirtual - figures.availableVirtual) /
                             static_cast<float>(figures.totalVirtual);
    return true;
}

} // namespace Ombrix
