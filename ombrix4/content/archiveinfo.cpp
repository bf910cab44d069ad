#include "ombrix4/content/archiveinfo.h"

namespace Korvane::KrMedia {

KR_IMPLEMENT_CMOBJECT(ArchiveInfo, CmObject)

ArchiveInfo::ArchiveInfo(const ArchiveInfo& other) : CmObject(other), guid(other.guid), version(other.version) {}

ArchiveInfo::~ArchiveInfo() = default;

} // namespace Korvane::KrMedia
