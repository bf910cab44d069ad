// The text type the engine's parameters hand out.
#pragma once

#include "base/core/text/fstring.h"

namespace Ombrix {

// A Korvane::FString of its own type; it behaves exactly like FString.
class FStringWrap : public Korvane::FString {
public:
    using Korvane::FString::FString;
    FStringWrap() = default;
    ~FStringWrap() override = default;
};

} // namespace Ombrix
