#include "base/os/memory/osvirtualmemory.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace Korvane::Os {
namespace {

TEST(OsVirtualMemory, RegionsStartOnTheGranularityAndAreZeroedAndWritable) {
    const size_t granularity = allocationGranularity();
    ASSERT_EQ(granularity, size_t(65536));
    for (size_t size : {size_t(4096), size_t(65536), size_t(3 * 65536 + 4096), size_t(10 * 1048576)}) {
        SCOPED_TRACE(size);
        auto* region = static_cast<unsigned char*>(commitMemory(size));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(region) % granularity, 0u);
        EXPECT_EQ(region[0], 0);
        EXPECT_EQ(region[size - 1], 0);
        std::memset(region, 0x5A, size);
        EXPECT_EQ(region[size / 2], 0x5A);
        releaseMemory(region, size);
    }
    EXPECT_EQ(commitMemory(0), nullptr);
    releaseMemory(nullptr, 4096); // ignored
}

TEST(OsVirtualMemory, MemoryFiguresAreConsistent) {
    MemoryFigures figures;
    ASSERT_TRUE(queryMemoryFigures(figures));
    EXPECT_GT(figures.totalPhysical, 0u);
    EXPECT_LE(figures.availablePhysical, figures.totalPhysical);
    EXPECT_GT(figures.totalVirtual, figures.totalPhysical / 1024);
    EXPECT_LT(figures.availableVirtual, figures.totalVirtual);
    EXPECT_GE(figures.load, 0.0f);
    EXPECT_LE(figures.load, 1.0f);
    // Mapping memory lowers what is available of the address space.
    const size_t size = 256u * 1048576;
    void* region = commitMemory(size);
    ASSERT_NE(region, nullptr);
    MemoryFigures after;
    ASSERT_TRUE(queryMemoryFigures(after));
    EXPECT_LE(after.availableVirtual + size / 2, figures.availableVirtual);
    releaseMemory(region, size);
}

} // namespace
} // namespace Korvane::Os
