// The stored forms of CmUID: the attribute "GUID" (the 32-digit text of FUID::toString, read back with
// FUID::fromString) and the archive's digit record (a streamed String of two hexadecimal digits a byte in
// memory order). The first byte chooses the form (bit 0: digit record, else the attribute; bit 1: the
// attribute as a 16-bit text); the rest is the attribute's text or the record's bytes.
// - A refused form leaves the identifier as it was.
// - The attribute is taken exactly when it is 32 hexadecimal digits, and stored again it is the same text
//   in upper case.
// - The record's pairs fill the bytes in order (a character that is no digit counts as 0, bytes without a
//   pair keep their value); written again and read back it gives the same identifier.
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmuid.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// An archive that carries only its stream: enough for an object's own read and write of its fields.
class StreamArchive : public FObjectArchive {
public:
    StreamArchive(FMemoryStream* stream, bool writing) : FObjectArchive(stream, writing), memory(stream) {}
    bool writeObject(CmObject*, bool) override { return false; }
    CmObject* readObject(const char8*, bool) override { return nullptr; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
    FStreamer* getStreamer() const override { return memory; }

private:
    FMemoryStream* memory;
};

const FUID kBefore(0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF);

int hexValue(char16 c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

void attributeForm(const uint8_t* data, size_t size, bool wide) {
    std::u16string text;
    if (wide) {
        for (size_t i = 0; i + 1 < size && text.size() < 64; i += 2) {
            const char16 unit = static_cast<char16>(data[i] | (data[i + 1] << 8));
            if (unit == 0) break;
            text.push_back(unit);
        }
    } else {
        for (size_t i = 0; i < size && text.size() < 64 && data[i] != 0; ++i)
            text.push_back(static_cast<char16>(data[i]));
    }
    FAttributes attributes;
    if (wide) {
        attributes.setString16("GUID", text.c_str());
    } else {
        std::string narrow(text.begin(), text.end());
        attributes.setString8("GUID", narrow.c_str());
    }
    CmUID id(kBefore);
    const bool ok = id.restoreAttributes(attributes);
    bool digits = text.size() == 32;
    for (char16 c : text)
        digits = digits && hexValue(c) >= 0;
    check(ok == digits);
    if (!ok) {
        check(id.getUID() == kBefore);
        return;
    }
    FAttributes stored;
    check(id.storeAttributes(stored));
    String written;
    check(stored.getString("GUID", written));
    std::u16string upper = text;
    for (char16& c : upper)
        if (c >= u'a' && c <= u'f') c = static_cast<char16>(c - u'a' + u'A');
    check(written.length() == 32);
    for (uint32 i = 0; i < 32; ++i)
        check(written.getChar16(i) == upper[i]);
    CmUID back;
    check(back.restoreAttributes(stored) && back.getUID() == id.getUID());
}

void recordForm(const uint8_t* data, size_t size) {
    std::vector<uint8_t> block(data, data + size);
    // The record as the String reader sees it, for the expected bytes.
    String digits;
    bool readable = false;
    {
        FMemoryStream stream(block.empty() ? nullptr : block.data(), static_cast<int64>(block.size()));
        readable = digits.readFromStreamer(stream);
    }
    FMemoryStream stream(block.empty() ? nullptr : block.data(), static_cast<int64>(block.size()));
    StreamArchive archive(&stream, false);
    CmUID id(kBefore);
    const bool ok = id.read(archive);
    check(ok == readable);
    if (!ok) {
        check(id.getUID() == kBefore);
        return;
    }
    char8 expected[16];
    kBefore.copyBytesTo(expected);
    const uint32 pairs = std::min<uint32>(digits.length() / 2, 16);
    for (uint32 i = 0; i < pairs; ++i) {
        const int high = hexValue(digits.getChar16(2 * i));
        const int low = hexValue(digits.getChar16(2 * i + 1));
        expected[i] = static_cast<char8>(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
    }
    check(id.getUID() == FUID(expected));

    FMemoryStream written;
    {
        StreamArchive out(&written, true);
        check(id.write(out));
    }
    written.seek(0, FStreamer::kSeekSet);
    CmUID back;
    StreamArchive in(&written, false);
    check(back.read(in) && back.getUID() == id.getUID());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        recordForm(data + 1, size - 1);
    else
        attributeForm(data + 1, size - 1, data[0] & 2);
    return 0;
}
