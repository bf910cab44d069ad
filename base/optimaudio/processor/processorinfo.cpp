// What the processor offers, for choosing the forms of the audio services.
#include "base/optimaudio/processor/processorinfo.h"

#include <cpuid.h>
#include <cstring>

namespace Korvane {

ProcessorInfo::ProcessorInfo() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        highestLeaf = a;
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        vendor[12] = 0;
    }
    if (highestLeaf >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
        signature = a;
        featuresEbx = b;
        featuresEcx = c;
        featuresEdx = d;
    }
}

// The checks may run from static initialisers, before the run-time's own initialisation.
bool ProcessorInfo::hasSse() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse");
}

bool ProcessorInfo::hasSse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

bool ProcessorInfo::hasSse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse3");
}

bool ProcessorInfo::hasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

} // namespace Korvane
