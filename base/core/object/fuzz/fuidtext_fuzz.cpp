// The text forms of 16-byte identifiers: FUID::fromString (32 hexadecimal digits) and fromBracedString
// ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"). The first byte chooses the form, the rest is the text.
// - A text is taken exactly when it has the form (length, digits, braces and dashes in place); a refused
//   text leaves the identifier as it was.
// - A text taken and written again is the same text in upper case, and reads back in the other form to
//   the same identifier; the four words and the declaration line show the same identifier.
#include "base/core/object/fuid.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Korvane;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool hasPlainForm(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!isHex(c)) return false;
    return true;
}

bool hasBracedForm(const std::string& text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !isHex(text[i])) return false;
    }
    return true;
}

const FUID kBefore(0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF);

void checkOtherForms(const FUID& id) {
    char8 plain[FUID::kStringSize];
    char8 braced[FUID::kBracedStringSize];
    id.toString(plain);
    id.toBracedString(braced);
    check(std::strlen(plain) == 32 && std::strlen(braced) == 38);
    FUID fromPlain, fromBraced;
    check(fromPlain.fromString(plain) && fromPlain == id);
    check(fromBraced.fromBracedString(braced) && fromBraced == id);
    check(FUID(id.getWord1(), id.getWord2(), id.getWord3(), id.getWord4()) == id);
    // The declaration line names the four words.
    char8 line[FUID::kDeclarationSize];
    id.printDeclaration(line, 2);
    unsigned words[4] = {};
    check(std::sscanf(line, "FUID (0x%8X, 0x%8X, 0x%8X, 0x%8X)", &words[0], &words[1], &words[2], &words[3]) == 4);
    check(words[0] == id.getWord1() && words[1] == id.getWord2() && words[2] == id.getWord3() &&
          words[3] == id.getWord4());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool braced = data[0] & 1;
    std::string text;
    for (size_t i = 1; i < size && i <= 64 && data[i] != 0; ++i)
        text.push_back(static_cast<char>(data[i]));

    FUID id = kBefore;
    const bool ok = braced ? id.fromBracedString(text.c_str()) : id.fromString(text.c_str());
    check(ok == (braced ? hasBracedForm(text) : hasPlainForm(text)));
    if (!ok) {
        check(id == kBefore);
        return 0;
    }
    char8 written[FUID::kBracedStringSize];
    if (braced)
        id.toBracedString(written);
    else
        id.toString(written);
    check(upper(text) == written);
    checkOtherForms(id);
    return 0;
}
