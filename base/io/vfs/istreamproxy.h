// A stream that presents another component's IBStream as an FStream.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/streams/fstream.h"

namespace Korvane {

// Forwards the raw operations straight to the proxied IBStream and holds one reference on it. Interface
// questions the proxy cannot answer itself are passed on to the proxied stream.
class IStreamProxy : public FStream {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(IStreamProxy, FStream)

    // Takes a reference on the stream (null allowed: every operation then fails).
    explicit IStreamProxy(IBStream* stream) noexcept;
    // Shares the proxied stream, with a reference of its own.
    IStreamProxy(const IStreamProxy& other) noexcept;
    ~IStreamProxy() override;

    // The IBStream identifier answers the proxy's own stream interface, anything else as FObject; what
    // neither knows is asked of the proxied stream.
    tresult queryInterface(const TUID iid, void** obj) override;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // The count the proxied stream reports; -1 when it reports none. Counts above the 32-bit range of
    // the interface are cut to it.
    int64 readRaw(void* buffer, int64 count) override;
    int64 writeRaw(const void* buffer, int64 count) override;
    // Modes other than 0, 1 and 2 count as 0. The new position it reports; -1 when none.
    int64 seek(int64 position, int32 mode) override;
    // -1 when the proxied stream reports no position.
    int64 tell() override;
    // A new proxy on the same stream.
    CmObject* clone() const override;
    // Back to the first byte.
    void reset() override;

    IBStream* getStream() const { return stream; }

protected:
    // Drops the reference on the proxied stream (used by derived classes that must give it up first).
    void releaseStream() noexcept { stream.reset(); }

private:
    IPtr<IBStream> stream;
};

} // namespace Korvane
