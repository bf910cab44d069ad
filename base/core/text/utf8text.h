// UTF-8 bytes of a text, for the operating system and for stored forms that hold UTF-8.
#pragma once

#include <string>

namespace Korvane {

class ConstString;

// The text as UTF-8 (8-bit text is taken as ANSI); an unpaired surrogate becomes U+FFFD.
std::string toUtf8(const ConstString& text);

} // namespace Korvane
