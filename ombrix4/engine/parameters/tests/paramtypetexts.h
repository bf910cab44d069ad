// Texts of parameter types for the tests' assertions.
#pragma once

#include "ombrix4/engine/parameters/parametertype.h"

#include <string>

namespace ParamTypeTesting {

using Ombrix::char16;

// The type's text for a normalized value; fitted receives toString's answer. The buffer starts filled
// with '#', so a text left unterminated shows.
inline std::u16string text(const Ombrix::ParameterType& type, double normalized, bool* fitted = nullptr) {
    char16 buffer[128];
    for (auto& c : buffer)
        c = u'#';
    bool ok = type.toString(normalized, buffer, 128);
    if (fitted) *fitted = ok;
    return std::u16string(buffer);
}

// A wide text as 8-bit for readable failure messages (characters above 0x7F become '?').
inline std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16 c : s)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

} // namespace ParamTypeTesting
