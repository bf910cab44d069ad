// The media-object interface: an object the media library can describe, save and switch chunks of.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane::KrMedia {

class IAttributes;

// The slot order is shared with modules built apart and must not change.
class IMedium : public FUnknown {
public:
    static constexpr FUID iid{0x06B8B3E9, 0xB57847D6, 0x9BB38F2D, 0x664899AD};

    // The medium's attribute set (no reference added; it lives as long as the medium).
    virtual IAttributes* getAttributes() = 0;
    // Stores the attributes into the medium's file; true on success.
    virtual bool save() = 0;
    // Switches an optional part of the stored form on or off by name; true when the name is known.
    virtual bool setChunkEnabled(const char8* name, bool on) = 0;
    // Whether save can store the attributes.
    virtual bool canSave() = 0;

protected:
    ~IMedium() = default;
};

} // namespace Korvane::KrMedia
