// What a skin is loaded for: decides the conditions of "variant" sections of a skin description.
#pragma once

#include "base/core/object/ftypes.h"

#include <set>
#include <string>

namespace Korvane {

class SkinLoadContext {
public:
    virtual ~SkinLoadContext() = default;

    // Names a condition word that holds.
    void define(const char8* word);

    // Words combined with "NOT", "AND" and "OR" ("AND" binds tighter); a word holds when it was defined.
    // An empty condition holds.
    virtual bool testCondition(const char8* condition) const;

private:
    std::set<std::string> defined;
};

} // namespace Korvane
