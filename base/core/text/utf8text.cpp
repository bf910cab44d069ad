#include "base/core/text/utf8text.h"

#include "base/core/text/fstring.h"
#include "base/os/system/codepage.h"

namespace Korvane {

std::string toUtf8(const ConstString& text) {
    String wide(text); // a copy: widening must not change the caller's text
    const int32 length = static_cast<int32>(wide.length());
    if (length == 0) return {};
    const char16* units = wide.text16();
    const int32 size = Os::wideToMultiByte(Os::kCodePageUtf8, units, length, nullptr, 0);
    if (size <= 0) return {};
    std::string result(static_cast<size_t>(size), '\0');
    Os::wideToMultiByte(Os::kCodePageUtf8, units, length, result.data(), size);
    return result;
}

} // namespace Korvane
