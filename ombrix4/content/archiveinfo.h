// The description of one content archive: its identity and its version (the fields the streaming side
// compares so far).
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane::KrMedia {

class ArchiveInfo : public CmObject {
public:
    KR_DECLARE_CMOBJECT(ArchiveInfo, CmObject)

    ArchiveInfo() = default;
    ArchiveInfo(const ArchiveInfo& other);
    ~ArchiveInfo() override;

    // "GUID": the archive's identifier, normally 32 upper-case hexadecimal digits.
    const FString& getGUID() const { return guid; }
    void setGUID(const ConstString& text) { guid = FString(text); }
    // "Version": the dotted content version.
    const FString& getVersion() const { return version; }
    void setVersion(const ConstString& text) { version = FString(text); }

private:
    FString guid;
    FString version;
};

} // namespace Korvane::KrMedia
