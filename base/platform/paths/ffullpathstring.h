// The text of a full file path as the media library keeps it.
#pragma once

#include "base/core/text/fstring.h"

namespace Korvane {

// An FString of its own type; it behaves exactly like FString.
class FFullPathString : public FString {
public:
    using FString::FString;
    FFullPathString() = default;
    ~FFullPathString() override = default;
};

} // namespace Korvane
