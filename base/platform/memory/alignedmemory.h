// Aligned memory blocks for sample and coefficient buffers.
#pragma once

#include <cstddef>

namespace Korvane {

// A block of size bytes whose address is a multiple of alignment (an even number, at least 2; every
// power of two of 2 or more). Null for an alignment below 2 or odd. When the memory is exhausted it
// throws the text "Not enough memory!" (a const char*); it never returns null for a valid alignment.
void* allocateAligned(size_t size, size_t alignment);

// Frees a block of allocateAligned; nothing for null. True.
bool releaseAligned(void* block);

} // namespace Korvane
