// A content pack: a resource archive that carries its own archive description.
#pragma once

#include "base/io/archive/fresourcearchive.h"
#include "ombrix4/content/archiveinfo.h"

namespace Korvane::KrMedia {

class ContentPack : public FResourceArchive {
public:
    KR_DECLARE_CMOBJECT(ContentPack, FResourceArchive)

    ContentPack() = default;
    explicit ContentPack(FPath* path) : FResourceArchive(path) {}
    ContentPack(const ContentPack& other);
    ~ContentPack() override;

    // Takes over the given description's fields; true.
    bool setArchiveInfo(const ArchiveInfo& info);
    // Copies the pack's description into the given record; true.
    bool copyArchiveInfoTo(ArchiveInfo& info) const;

private:
    ArchiveInfo archiveInfo;
};

} // namespace Korvane::KrMedia
