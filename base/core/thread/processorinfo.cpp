// Processor counts from the platform layer.
#include "base/core/thread/processorinfo.h"

#include "base/os/system/sysinfo.h"

namespace Korvane {

ProcessorInfo::ProcessorInfo() {
    numberOfProcessors = Os::machineProcessorCount();
    numberOfAllowedProcessors = Os::processorCount();
}

bool ProcessorInfo::isAllowed(int32 index) const {
    if (index < 0 || index >= numberOfProcessors) return false;
    // The processor itself: the affinity set of the platform is not limited to 64 processors.
    return Os::isProcessorAllowed(index);
}

} // namespace Korvane
