// An identifier text as it arrives in a stored attribute list: the bytes as the 8-bit text attribute,
// read back as an identifier. An identifier that reads is stored again and read back: the same identifier
// arrives, and its stored text is the dashed form of 35 characters; a text that does not read leaves the
// identifier as it was.
#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "ombrix4/documents/objectdoc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Ombrix;

namespace {

constexpr size_t kMaxInput = 256;

void check(bool promise) {
    if (!promise) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (std::strlen(text.c_str()) != size) return 0; // a text attribute ends at its first zero
    Korvane::IPtr<Korvane::FAttributes> attributes(new Korvane::FAttributes, false);
    check(attributes->setString8("uid", text.c_str()));
    const Korvane::FUID before(0x11111111, 0x22222222, 0x33333333, 0x44444444);
    Korvane::FUID uid = before;
    if (!restoreFuidAttribute(*attributes, "uid", uid)) {
        check(uid == before);
        return 0;
    }
    Korvane::IPtr<Korvane::FAttributes> again(new Korvane::FAttributes, false);
    check(storeFuidAttribute(*again, "uid", uid));
    const char* stored = again->getString8("uid");
    check(stored != nullptr && std::strlen(stored) == 35);
    Korvane::FUID reread;
    check(restoreFuidAttribute(*again, "uid", reread));
    check(reread == uid);
    return 0;
}
