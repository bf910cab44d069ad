#include "base/io/paths/furl.h"
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/utf8text.h"
#include "base/io/paths/furlhandler.h"
#include "base/os/system/codepage.h"
#include <string>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT_EX(FUrl, FPath, "FUrl", IUrl::iid.toTUID(), 1)

namespace {

using U16 = std::u16string;

U16 toU16(const ConstString& text) {
    U16 result;
    for (uint32 i = 0; i < text.length(); ++i)
        result.push_back(text.getChar16(i));
    return result;
}

String toString(const U16& text) {
    return String(text.c_str(), static_cast<int32>(text.size()));
}

// UTF-8 bytes to UTF-16; a malformed sequence gives U+FFFD.
U16 fromUtf8(const std::string& bytes) {
    U16 out;
    const int32 length = static_cast<int32>(bytes.size());
    const int32 size = Os::multiByteToWide(Os::kCodePageUtf8, false, bytes.data(), length, nullptr, 0);
    if (size > 0) {
        out.resize(static_cast<size_t>(size));
        Os::multiByteToWide(Os::kCodePageUtf8, false, bytes.data(), length, out.data(), size);
    }
    return out;
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

U16 trimmed(const ConstString& text) {
    U16 s = toU16(text);
    size_t a = 0, b = s.size();
    while (a < b && isSpace(s[a]))
        ++a;
    while (b > a && isSpace(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

bool endsWithSlash(const String& s) {
    return s.length() > 0 && s.getChar16(s.length() - 1) == u'/';
}

int32 defaultPortOf(const String& protocol, int32 current) {
    const UrlMetaHandler* entry = UrlMetaHandler::find(protocol);
    return entry ? entry->getDefaultPort() : current;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

} // namespace

FUrl::FUrl() = default;

FUrl::FUrl(const ConstString& text) {
    setUrl(text);
}

FUrl::FUrl(const ConstString& protocolText, const ConstString& hostText, const ConstString& path)
    : protocol(protocolText), host(toString(trimmed(hostText))), file(toString(trimmed(path))) {
    port = defaultPortOf(protocol, 0);
    updatePathParts();
}

FUrl::FUrl(const ConstString& protocolText, const ConstString& hostText, int32 portNumber, const ConstString& path,
           const ConstString& userText, const ConstString& passwordText)
    : protocol(protocolText), host(toString(trimmed(hostText))), port(portNumber), file(toString(trimmed(path))),
      user(userText), password(passwordText) {
    updatePathParts();
}

FUrl::FUrl(const FUrl& other) : FPath(other) {
    copyComponents(other);
    if (other.handler) findHandler();
}

FUrl::~FUrl() {
    releaseHandler();
}

FUrl& FUrl::operator=(const FUrl& other) {
    if (this != &other) {
        FPath::operator=(other);
        copyComponents(other);
        if (other.handler) findHandler();
    }
    return *this;
}

void FUrl::copyComponents(const FUrl& other) {
    protocol = other.protocol;
    host = other.host;
    port = other.port;
    file = other.file;
    user = other.user;
    password = other.password;
}

void FUrl::releaseHandler() {
    if (handler) {
        handler->release();
        handler = nullptr;
    }
}

bool FUrl::setUrl(const ConstString& textIn) {
    U16 text = trimmed(textIn);
    if (text.empty()) return false;
    U16 newProtocol = toU16(protocol);
    const size_t scheme = text.find(u"://");
    if (scheme != U16::npos) {
        newProtocol = text.substr(0, scheme);
        text = text.substr(scheme + 3);
    }
    if (newProtocol == u"file") {
        protocol = toString(newProtocol);
        file = toString(text);
        updatePathParts();
        return true;
    }
    U16 newFile = toU16(file);
    const size_t slash = text.find(u'/');
    if (slash != U16::npos) {
        newFile = text.substr(slash + 1);
        text.resize(slash);
    }
    U16 newUser = toU16(user), newPassword = toU16(password);
    // The host follows the last '@': a password may hold one, a host never does.
    const size_t at = text.rfind(u'@');
    if (at != U16::npos) {
        const U16 info = text.substr(0, at);
        text = text.substr(at + 1);
        const size_t colon = info.find(u':');
        if (colon != U16::npos) {
            newUser = info.substr(0, colon);
            newPassword = info.substr(colon + 1);
        }
    }
    // A bracketed IPv6 host keeps its colons: the port separator is looked for behind the bracket.
    size_t searchFrom = 0;
    if (!text.empty() && text[0] == u'[') {
        const size_t close = text.find(u']');
        if (close == U16::npos) return false;
        searchFrom = close + 1;
        // Only a port may follow the bracket.
        if (searchFrom < text.size() && text[searchFrom] != u':') return false;
    }
    int32 newPort = 0;
    bool portGiven = false;
    const size_t colon = text.find(u':', searchFrom);
    if (colon != U16::npos) {
        const U16 digits = text.substr(colon + 1);
        if (digits.empty() || digits.size() > 5) return false;
        for (char16_t c : digits) {
            if (c < u'0' || c > u'9') return false;
            newPort = newPort * 10 + (c - u'0');
        }
        if (newPort > 65535) return false;
        portGiven = true;
        text.resize(colon);
    } else if (searchFrom != 0 && searchFrom != text.size()) {
        return false; // text after the closing bracket that is not a port
    }
    protocol = toString(newProtocol);
    port = portGiven ? newPort : defaultPortOf(protocol, port);
    file = toString(newFile);
    user = toString(newUser);
    password = toString(newPassword);
    host = toString(text);
    updatePathParts();
    return true;
}

tresult FUrl::queryInterface(const TUID queryIid, void** obj) {
    if (obj && iidEqual(queryIid, IUrl::iid.toTUID())) {
        addRef();
        *obj = static_cast<IUrl*>(this);
        return kResultOk;
    }
    return FPath::queryInterface(queryIid, obj);
}

tresult FUrl::setUrl(const char16* text) {
    if (!text) return kInvalidArgument;
    setUrl(String(text));
    return kResultOk;
}

tresult FUrl::getUrl(char16* buffer) {
    return getPath(buffer);
}

tresult FUrl::setParts(const char8* protocolText, const char8* hostText, int32 portNumber, const char16* path) {
    *this = FUrl(String(protocolText ? protocolText : ""), String(hostText ? hostText : ""), portNumber,
                 String(path ? path : u""), String(), String());
    return kResultOk;
}

tresult FUrl::openStream(IBStream** result) {
    if (!result) return kInvalidArgument;
    FStream* stream = openStream();
    if (!stream) return kResultFalse;
    *result = static_cast<IBStream*>(stream);
    return kResultOk;
}

bool FUrl::getUrlText(String& result) const {
    result.assign(protocol);
    result.toWideString(0);
    result.appendFromWide(u"://");
    if (isFileUrl()) {
        result.append(file);
    } else {
        result.append(host);
        if (port != 0 && port != defaultPortOf(protocol, 0)) {
            String number;
            number.printInt64(port);
            result.appendChar8(':');
            result.append(number);
        }
        if (!file.isEmpty()) {
            result.appendCharWide(u'/');
            result.append(file);
        } else if (!host.isEmpty()) {
            result.appendCharWide(u'/');
        }
    }
    return !result.isEmpty();
}

void FUrl::setFile(const ConstString& path, bool escapeIt) {
    file = escapeIt ? escape(path) : String(path);
    updatePathParts();
}

bool FUrl::findHandler() {
    if (!handler) {
        const UrlMetaHandler* entry = UrlMetaHandler::find(protocol);
        if (entry && entry->getFactory()) handler = entry->getFactory()(*this);
    }
    return handler != nullptr;
}

FStream* FUrl::openStream() {
    if (!findHandler() || !handler->open()) return nullptr;
    return handler->getStream();
}

std::string escapeUrlBytes(const std::string& bytes, bool keepPercent) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        const bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                          c == '.' || c == '/' || c == '&' || c == '+' || c == '=' || c == '?' || c == '_' ||
                          c == '~' || (keepPercent && c == '%');
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

String FUrl::escape(const ConstString& text) {
    const std::string bytes = text.isWide() ? toUtf8(text) : std::string(text.text8() ? text.text8() : "");
    const std::string out = escapeUrlBytes(bytes);
    if (text.isWide()) return toString(fromUtf8(out));
    return String(out.c_str(), static_cast<int32>(out.size()));
}

String FUrl::unescape(const ConstString& text) {
    const bool wide = text.isWide();
    std::string bytes;
    if (wide) {
        bytes = toUtf8(text);
    } else {
        for (uint32 i = 0; i < text.length(); ++i)
            bytes.push_back(text.getChar8(i));
    }
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A "%" without two characters behind it stays as it is.
        if (bytes[i] == '%' && i + 2 < bytes.size()) {
            out.push_back(static_cast<char>(hexValue(bytes[i + 1]) * 16 + hexValue(bytes[i + 2])));
            i += 2;
        } else {
            out.push_back(bytes[i]);
        }
    }
    // 8-bit texts are worked on as bytes; everything else reads the decoded bytes as UTF-8.
    if (!wide && !text.isEmpty()) return String(out.c_str(), static_cast<int32>(out.size()), false);
    return toString(fromUtf8(out));
}

bool FUrl::equals(const CmObject* other) const {
    if (!other || !other->isTypeOf("FUrl")) return false;
    const auto* o = static_cast<const FUrl*>(other);
    auto same = [](const String& a, const String& b) { return a.length() == b.length() && toU16(a) == toU16(b); };
    return same(protocol, o->protocol) && same(host, o->host) && port == o->port && same(file, o->file) &&
           same(user, o->user) && same(password, o->password);
}

bool FUrl::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    const String empty;
    return protocol.writeToStreamer(archive) && host.writeToStreamer(archive) &&
           streamer->writeInt16u(static_cast<uint16>(port)) && file.writeToStreamer(archive) &&
           user.writeToStreamer(archive) && empty.writeToStreamer(archive);
}

bool FUrl::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    if (!protocol.readFromStreamer(archive) || !host.readFromStreamer(archive)) return false;
    uint16 low = 0;
    if (!streamer->readInt16u(low)) return false;
    port = static_cast<int32>((static_cast<uint32>(port) & 0xFFFF0000u) | low);
    if (!file.readFromStreamer(archive)) return false;
    if (archive.getClassVersion("FUrl") > 0) {
        if (!user.readFromStreamer(archive) || !password.readFromStreamer(archive)) return false;
    }
    updatePathParts();
    return true;
}

bool FUrl::storeAttributes(FAttributes& attributes) {
    attributes.setString("Protocol", protocol);
    attributes.setString("Host", host);
    attributes.setInt("Port", port);
    if (!file.isEmpty()) attributes.setString("File", file);
    if (!user.isEmpty()) attributes.setString("User", user);
    return true;
}

bool FUrl::restoreAttributes(FAttributes& attributes) {
    auto text = [&](const char8* name, String& target) {
        if (!attributes.getString(name, target)) target = String();
    };
    text("Protocol", protocol);
    text("Host", host);
    int32 value = 0;
    port = attributes.getInt32("Port", value) ? value : 0;
    text("File", file);
    text("User", user);
    text("Password", password);
    updatePathParts();
    return true;
}

void FUrl::setName(const ConstString& text) {
    FPath::setName(escape(text));
}

bool FUrl::getFullPath(String& result) const {
    getUrlText(result);
    return true;
}

void FUrl::descendTo(const ConstString& text, int16 newType) {
    file.toWideString(0);
    if (!file.isEmpty() && !endsWithSlash(file)) file.appendCharWide(u'/');
    file.append(escape(text));
    if (newType == kFolder) file.appendCharWide(u'/');
    updatePathParts();
}

bool FUrl::makeFolderPath() {
    type = kFolder;
    if (file.isEmpty()) return false;
    U16 f = toU16(file);
    if (!f.empty() && f.back() == u'/') f.pop_back();
    const size_t last = f.rfind(u'/');
    f = last == U16::npos ? U16() : f.substr(0, last + 1);
    file = toString(f);
    updatePathParts();
    return true;
}

bool FUrl::isRoot() const {
    return file.isEmpty();
}

tresult FUrl::getPath(char16* buffer) {
    if (!buffer) return kInvalidArgument;
    String text;
    getUrlText(text);
    const int32 count = text.copyToWide(buffer, 0, 1023);
    buffer[count < 0 ? 0 : (count > 1023 ? 1023 : count)] = 0;
    return kResultOk;
}

void FUrl::updatePathParts() {
    U16 folderPart = toU16(protocol) + u"://";
    U16 name;
    int16 newType = kFile;
    const bool fileUrl = isFileUrl();
    if (!fileUrl) {
        folderPart += toU16(host);
        if (port != 0 && port != defaultPortOf(protocol, 0)) {
            String number;
            number.printInt64(port);
            folderPart += u":" + toU16(number);
        }
    }
    // Folder texts of the path family end with the separator, so folder text and name join to the URL text.
    if (!fileUrl) folderPart += u"/";
    if (!fileUrl && file.isEmpty()) {
        newType = kFolder;
    } else {
        name = toU16(file);
        if (!name.empty() && name.back() == u'/') {
            newType = kFolder;
            name.pop_back();
        }
        const size_t last = name.rfind(u'/');
        if (last != U16::npos) {
            folderPart += name.substr(0, last + 1);
            name = name.substr(last + 1);
        }
    }
    folderText = toString(folderPart);
    nameText = toString(name);
    type = newType;
}

} // namespace Korvane
