#include "base/ui/skin/skinloadcontext.h"

#include <sstream>

namespace Korvane {

void SkinLoadContext::define(const char8* word) {
    if (word && *word) defined.insert(word);
}

bool SkinLoadContext::testCondition(const char8* condition) const {
    if (!condition) return true;
    std::istringstream words(condition);
    std::string word;
    bool any = false; // result of the "OR" terms so far
    bool term = true; // result of the current "AND" term
    bool negate = false;
    bool empty = true;
    while (words >> word) {
        if (word == "NOT") {
            negate = !negate;
        } else if (word == "AND") {
            continue;
        } else if (word == "OR") {
            any = any || term;
            term = true;
        } else {
            bool holds = defined.count(word) != 0;
            term = term && (negate ? !holds : holds);
            negate = false;
            empty = false;
        }
    }
    return empty || any || term;
}

} // namespace Korvane
