// The steps of a path text inside a mounted archive or folder, with "." and ".." resolved.
#pragma once

#include <string>
#include <vector>

namespace Korvane {

// Appends the non-empty '/'-separated steps of the text to steps, a "." step skipped and a ".." step
// taking back the step before it; false when a ".." step would climb above the start.
inline bool resolvePathSteps(const std::u16string& text, std::vector<std::u16string>& steps) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'/', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string step = text.substr(start, end - start);
        if (step == u"..") {
            if (steps.empty()) return false;
            steps.pop_back();
        } else if (!step.empty() && step != u".") {
            steps.push_back(std::move(step));
        }
        start = end + 1;
    }
    return true;
}

} // namespace Korvane
