// A stream of a plug-in archive handler, counted as open on the file system that gave it out.
#pragma once

#include "base/io/vfs/fremovablefilesystem.h"
#include "base/io/vfs/istreamproxy.h"

namespace Korvane {

// Keeps the file system that opened it alive and counted as busy for as long as it exists. The opener
// counts the stream before handing out the proxy; the proxy's destruction gives the count back. Copies
// count as one more open stream.
class FPluginStreamProxy : public IStreamProxy {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FPluginStreamProxy, IStreamProxy)

    // Takes references on the stream and the owner (null allowed).
    FPluginStreamProxy(IBStream* stream, FRemovableFileSystem* owner) noexcept;
    FPluginStreamProxy(const FPluginStreamProxy& other) noexcept;
    // Gives the handler's stream up first, while the file system it may depend on is still alive, then
    // lowers the owner's count and releases it.
    ~FPluginStreamProxy() override;

    CmObject* clone() const override;

    FRemovableFileSystem* getOwner() const { return owner; }

private:
    IPtr<FRemovableFileSystem> owner;
};

} // namespace Korvane
