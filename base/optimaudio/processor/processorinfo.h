// What the processor offers, for choosing the forms of the audio services.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// The processor's identification, read once in the constructor: the vendor text, the highest standard
// leaf and the four words of leaf 1. The feature queries ask the compiler's run-time check, which also
// knows whether the operating system keeps the wide registers.
struct ProcessorInfo {
    ProcessorInfo();

    // Twelve characters and a terminating zero; "undetermined" before (or without) the query.
    char8 vendor[13] = {'u', 'n', 'd', 'e', 't', 'e', 'r', 'm', 'i', 'n', 'e', 'd', 0};
    uint32 highestLeaf = 0;
    uint32 signature = 0; // leaf 1, EAX
    uint32 featuresEbx = 0;
    uint32 featuresEcx = 0;
    uint32 featuresEdx = 0;

    static bool hasSse();
    static bool hasSse2();
    static bool hasSse3();
    static bool hasAvx2();
};

} // namespace Korvane
