// The local machine's host name and IPv4 addresses, and bringing a dial-up connection up and down.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"
#include "base/core/values/interfacepart.h"

namespace Korvane {

// Local-host information as it crosses component boundaries.
class INetHostInfo : public FUnknown {
public:
    static constexpr FUID iid{0xBF9D436F, 0xF7924635, 0x89ED1234, 0x829B3E9F};

    // 0 on success: addresses[0 ...] point to the 8-bit address texts, followed by a null pointer, and
    // *hostName to the host name (all valid while the object lives). At most capacity entries are
    // written, the null included, so that the array cannot overflow. 1 on failure (addresses[0] and
    // *hostName null).
    virtual tresult getLocalHostInfo(const char8** addresses, const char8** hostName, int32 capacity) = 0;
};

// Usually made for one query and dropped.
class NDialUpConnection : public CmObject {
public:
    KR_DECLARE_CMOBJECT(NDialUpConnection, CmObject)

    NDialUpConnection();
    NDialUpConnection(const NDialUpConnection& other);
    ~NDialUpConnection() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;

    // Appends one CmString "a.b.c.d" per IPv4 address of the local host, in the resolver's order, to the
    // list (which takes them over), and sets the host name. False when the name or its addresses cannot
    // be had (the outputs stay empty).
    bool getLocalHostInfo(CmArray& list, String& hostName);

    // The networking could be set up (always here: there is no socket library to start).
    bool isStarted() const { return started; }

private:
    class HostInfoPart : public InterfacePart<INetHostInfo, NDialUpConnection> {
    public:
        using InterfacePart::InterfacePart;
        tresult getLocalHostInfo(const char8** addresses, const char8** hostName, int32 capacity) override;
    };

    CmArray addresses{0, 10};
    String hostName;
    bool started = true;
    HostInfoPart hostInfoPart{*this};
};

// Brings a dial-up Internet connection up, and down. This system has no dial-up service: both report
// success without doing anything, as the system does where the service is missing.
bool dialUpConnect();
bool dialUpHangUp();

} // namespace Korvane
