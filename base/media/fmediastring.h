// The text type of media attributes.
#pragma once

#include "base/core/text/fstring.h"

namespace Korvane::KrMedia {

// An FString of its own type; it behaves exactly like FString.
class FMediaString : public FString {
public:
    using FString::FString;
    FMediaString() = default;
    ~FMediaString() override = default;
};

} // namespace Korvane::KrMedia
