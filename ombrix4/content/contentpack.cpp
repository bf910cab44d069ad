#include "ombrix4/content/contentpack.h"

namespace Korvane::KrMedia {

KR_IMPLEMENT_CMOBJECT(ContentPack, FResourceArchive)

ContentPack::ContentPack(const ContentPack& other) : FResourceArchive(other), archiveInfo(other.archiveInfo) {}

ContentPack::~ContentPack() = default;

bool ContentPack::setArchiveInfo(const ArchiveInfo& info) {
    archiveInfo.setGUID(info.getGUID());
    archiveInfo.setVersion(info.getVersion());
    return true;
}

bool ContentPack::copyArchiveInfoTo(ArchiveInfo& info) const {
    info.setGUID(archiveInfo.getGUID());
    info.setVersion(archiveInfo.getVersion());
    return true;
}

} // namespace Korvane::KrMedia
