// Small system services: random identifiers, debug output, processor count.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Korvane::Os {

// Fills the buffer with random bytes from the system; false when the system refuses.
bool randomBytes(void* buffer, size_t size);

// Writes a text to the debug output (standard error), unchanged.
void debugOutput(const char* text);

// Number of processors this process may run on (bits set in its affinity mask), at least 1.
int32_t processorCount();

// Number of logical processors of the machine (online ones), at least 1.
int32_t machineProcessorCount();

// Whether processor number index is in this process's affinity mask (asked anew on every call).
bool isProcessorAllowed(int32_t index);

namespace Detail {
// The fallback source of randomBytes for systems without getrandom: reads /dev/urandom.
bool randomBytesFromDevice(void* buffer, size_t size);
} // namespace Detail

} // namespace Korvane::Os
