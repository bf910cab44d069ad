#include "base/io/vfs/fpluginstreamproxy.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FPluginStreamProxy, IStreamProxy)

FPluginStreamProxy::FPluginStreamProxy(IBStream* stream, FRemovableFileSystem* fileSystem) noexcept
    : IStreamProxy(stream), owner(fileSystem) {}

FPluginStreamProxy::FPluginStreamProxy(const FPluginStreamProxy& other) noexcept
    : IStreamProxy(other), owner(other.owner) {
    if (owner) owner->streamOpened();
}

FPluginStreamProxy::~FPluginStreamProxy() {
    releaseStream();
    if (owner) {
        owner->streamClosed();
        owner.reset();
    }
}

CmObject* FPluginStreamProxy::clone() const {
    return new (std::nothrow) FPluginStreamProxy(*this);
}

} // namespace Korvane
