// What a plug-in asks of the application that hosts it.
#pragma once

#include "base/core/object/funknown.h"
#include "base/plugininterface/interfaces/kitids.h"

namespace Korvane::Qev {

// The host application: its name, and objects it makes for the plug-in (messages).
// The slot order is shared with hosts and must not change.
class IHostApplication : public FUnknown {
public:
    static constexpr FUID iid{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5};

    // The application's name, at most 127 characters and a terminating zero.
    virtual tresult getName(String128 name) = 0;
    // Creates an object of the class cid and answers its interface iid in obj.
    virtual tresult createInstance(const TUID cid, const TUID iid, void** obj) = 0;

protected:
    ~IHostApplication() = default;
};

} // namespace Korvane::Qev

namespace Korvane {

// Tells a plug-in which generation of this system's own hosts it runs in.
class IHostVersionPrivate : public FUnknown {
public:
    static constexpr FUID iid{0x3D464F90, 0x47974F3B, 0xB98D3FC1, 0x5F00BC95};

    virtual int32 getVersion() = 0;

protected:
    ~IHostVersionPrivate() = default;
};

} // namespace Korvane
