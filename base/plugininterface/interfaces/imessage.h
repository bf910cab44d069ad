// A message between the processor and the controller of a plug-in.
#pragma once

#include "base/plugininterface/interfaces/iattributelist.h"

namespace Korvane::Qev {

// A text identifier and an attribute list. The slot order is shared with hosts and must not change.
class IMessage : public FUnknown {
public:
    static constexpr FUID iid{0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613};

    // The identifier (owned by the message), or null when none is set.
    virtual const char8* getMessageId() = 0;
    // Stores a copy of the identifier.
    virtual void setMessageId(const char8* id) = 0;
    // The message's own list; no reference is added, it lives as long as the message.
    virtual IAttributeList* getAttributes() = 0;

protected:
    ~IMessage() = default;
};

} // namespace Korvane::Qev
