#include "base/io/vfs/fremovablefilesystem.h"

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FRemovableFileSystem, FFileSystem)

FRemovableFileSystem::FRemovableFileSystem(const FRemovableFileSystem& other) noexcept
    : FFileSystem(other), openStreamCount(other.getOpenStreamCount()) {}

FRemovableFileSystem::~FRemovableFileSystem() = default;

void FRemovableFileSystem::terminate() {}

} // namespace Korvane
