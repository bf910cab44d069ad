#include "base/io/paths/furlhttphandler.h"
#include "base/core/attributes/fattributevalue.h"
#include "base/core/messages/fmessage.h"
#include "base/core/messages/fmessenger.h"
#include "base/core/text/utf8text.h"
#include "base/io/paths/furl.h"
#include "base/io/paths/furlstream.h"
#include "base/io/preferences/fdefaultpool.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FUrlHttpHandler, FUrlHandler)
KR_IMPLEMENT_CMOBJECT(FUrlHttpsHandler, FUrlHttpHandler)

namespace {

std::atomic<FUrlHttpHandler::UserPasswordDialog>& dialogSlot() {
    static std::atomic<FUrlHttpHandler::UserPasswordDialog> dialog{nullptr};
    return dialog;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Header names and authentication schemes compare without regard to letter case.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trimmed(const std::string& text) {
    size_t a = 0, b = text.size();
    while (a < b && (text[a] == ' ' || text[a] == '\t'))
        ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    return text.substr(a, b - a);
}

// Text that goes into a request line or header: printable ASCII only, so that nothing from a URL or a
// server can end a line or add a header.
bool isPrintable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

bool isValidHost(const std::string& host) {
    if (host.empty() || !isPrintable(host)) return false;
    for (char c : host)
        if (c == ' ' || c == '/' || c == '@') return false;
    return true;
}

std::string base64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32 v = (static_cast<uint8>(bytes[i]) << 16) | (static_cast<uint8>(bytes[i + 1]) << 8) |
                         static_cast<uint8>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        uint32 v = static_cast<uint8>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<uint8>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// "HTTP/x.y NNN reason": the three-digit code behind the first space.
bool parseStatus(const std::string& line, int32& status) {
    if (!startsWith(line, "HTTP/")) return false;
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.size() < space + 4) return false;
    int32 value = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        value = value * 10 + (line[i] - '0');
    }
    if (line.size() > space + 4 && line[space + 4] != ' ') return false;
    if (value < 100) return false;
    status = value;
    return true;
}

// Decimal digits only (white space around them allowed), at most 18 of them so the value fits.
bool parseLength(const std::string& text, int64& length) {
    const std::string digits = trimmed(text);
    if (digits.empty() || digits.size() > 18) return false;
    int64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    length = value;
    return true;
}

bool isBasicChallenge(const std::string& line, const char* keyword) {
    return startsWithNoCase(line, keyword) &&
           startsWithNoCase(trimmed(line.substr(std::char_traits<char>::length(keyword))), "Basic");
}

std::string credentialsLine(const char* name, const std::string& user, const std::string& password) {
    return std::string(name) + ": Basic " + base64(user + ":" + password) + "\r\n";
}

String textSetting(FDefaults& group, const char8* key, bool& found) {
    String value;
    found = group.getString16(key, value) || group.getString8(key, value);
    return value;
}

} // namespace

void FUrlHttpHandler::setUserPasswordDialog(UserPasswordDialog dialog) {
    dialogSlot().store(dialog);
}

FUrlHttpHandler::FUrlHttpHandler(FUrl* url) : FUrlHandler(url) {}

FUrlHttpHandler::FUrlHttpHandler(const FUrlHttpHandler& other)
    : FUrlHandler(other.url), contentLength(other.contentLength), header(other.header),
      proxyAuthRequested(other.proxyAuthRequested), serverAuthRequested(other.serverAuthRequested),
      userName(other.userName), userPassword(other.userPassword), dialogAccepted(other.dialogAccepted) {}

FUrlHttpHandler::~FUrlHttpHandler() {
    if (FMessenger* messenger = FMessenger::instance()) messenger->removeMessages(this, nullptr);
    dropStream();
}

FUrlHandler* FUrlHttpHandler::create(FUrl& url) {
    return new (std::nothrow) FUrlHttpHandler(&url);
}

FUrlHandler* FUrlHttpsHandler::create(FUrl& url) {
    return new (std::nothrow) FUrlHttpsHandler(&url);
}

void FUrlHttpHandler::dropStream() {
    FStream* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(streamLock);
        old = stream;
        stream = nullptr;
    }
    if (old) {
        static_cast<NStream*>(old)->close();
        old->release();
    }
}

bool FUrlHttpHandler::close() {
    FStream* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(streamLock);
        old = stream;
        stream = nullptr;
    }
    if (!old) return false;
    const bool result = static_cast<NStream*>(old)->close();
    old->release();
    return result;
}

void FUrlHttpHandler::cancel() {
    cancelled.store(true);
    std::lock_guard<std::mutex> guard(streamLock);
    if (stream) static_cast<NStream*>(stream)->abort();
}

void FUrlHttpHandler::readSettings(Settings& settings) {
    FDefaults* group = FDefaultPool::getMainStore().findDefaults(kPreferencesGroup, 0, false);
    if (!group) return;
    int32 value = 0;
    if (group->getInt("Use Proxy", value)) settings.useProxy = value != 0;
    if (group->getInt("Proxy Port", value)) settings.proxyPort = value;
    bool found = false;
    settings.proxyHost = toUtf8(textSetting(*group, "Proxy Host", found));
    settings.proxyUser = toUtf8(textSetting(*group, "Proxy User", found));
    String password = textSetting(*group, "Proxy Passwd", found);
    if (found) {
        settings.proxyPassword = toUtf8(password);
        // A password that came from an older preferences file is marked so that it is not written again.
        password.toWideString(0);
        group->removeKey("Proxy Passwd");
        group->setString16("Proxy Passwd", password.text16(), FAttributeValue::kOptionNoExport);
    }
}

bool FUrlHttpHandler::open() {
    {
        std::lock_guard<std::mutex> guard(streamLock);
        if (stream) return true;
    }
    if (!url) return false;
    cancelled.store(false);
    Settings settings;
    readSettings(settings);
    const bool viaProxy = settings.useProxy && !settings.proxyHost.empty();
    int32 redirects = 0;
    int32 authRequests = 0;
    for (;;) {
        bool sentServerCredentials = false;
        bool sentProxyCredentials = false;
        const Outcome outcome = exchange(settings, sentServerCredentials, sentProxyCredentials);
        if (outcome == Outcome::kDone && !cancelled.load()) return true;
        dropStream();
        if (cancelled.load()) return false;
        switch (outcome) {
        case Outcome::kRedirect:
            if (++redirects > kMaxRedirects || !followRedirect(location)) return false;
            break;
        case Outcome::kProxyAuth:
            // Credentials the proxy refused once are refused again.
            if (!viaProxy || sentProxyCredentials || (settings.proxyUser.empty() && settings.proxyPassword.empty()))
                return false;
            proxyAuthRequested = 1;
            break;
        case Outcome::kServerAuth:
            serverAuthRequested = 1;
            if (++authRequests > kMaxAuthRequests) return false;
            if (!sentServerCredentials) {
                if (userName.isEmpty() && userPassword.isEmpty()) {
                    userName = url->getUser();
                    userPassword = url->getPassword();
                }
                if (!userName.isEmpty() || !userPassword.isEmpty()) break;
            }
            if (!askUser()) return false;
            break;
        default:
            return false;
        }
    }
}

FUrlHttpHandler::Outcome FUrlHttpHandler::exchange(const Settings& settings, bool& sentServerCredentials,
                                                   bool& sentProxyCredentials) {
    header = String("");
    contentLength = 0;
    status = 0;
    location.clear();
    const std::string host = toUtf8(url->getHost());
    const int32 port = url->getPort() > 0 ? url->getPort() : defaultPort();
    if (!isValidHost(host) || port > 65535) return Outcome::kFailed;
    auto* connection = new (std::nothrow) FUrlStream(url);
    if (!connection) return Outcome::kFailed;
    {
        std::lock_guard<std::mutex> guard(streamLock);
        stream = connection; // the handler's reference
    }
    if (cancelled.load()) return Outcome::kFailed;
    const bool viaProxy = settings.useProxy && !settings.proxyHost.empty();
    const bool opened = viaProxy
                            ? connection->open(settings.proxyHost.c_str(), settings.proxyPort, NStream::kProtocolTcp)
                            : connection->open(host.c_str(), port, NStream::kProtocolTcp);
    if (!opened) return Outcome::kFailed;
    if (isSecure()) {
        Outcome outcome = Outcome::kFailed;
        if (viaProxy && !tunnel(*connection, settings, host, port, sentProxyCredentials, outcome)) return outcome;
        if (!connection->startTls(host.c_str())) return Outcome::kFailed;
    }

    // The file part holds its text escaped already: a "%" stays, so the server sees the name it was given.
    const std::string file = escapeUrlBytes(toUtf8(url->getFile()), true);
    std::string request = "GET ";
    if (viaProxy && !isSecure()) {
        request += std::string(protocolName()) + "://" + host;
        if (port != defaultPort()) request += ":" + std::to_string(port);
    }
    request += "/" + file + " HTTP/1.0\r\n";
    request += "Host: " + host + "\r\n";
    if (viaProxy && !isSecure() && proxyAuthRequested == 1 &&
        !(settings.proxyUser.empty() && settings.proxyPassword.empty())) {
        request += credentialsLine("Proxy-Authorization", settings.proxyUser, settings.proxyPassword);
        sentProxyCredentials = true;
    }
    if (serverAuthRequested == 1 && !(userName.isEmpty() && userPassword.isEmpty())) {
        request += credentialsLine("Authorization", toUtf8(userName), toUtf8(userPassword));
        sentServerCredentials = true;
    }
    request += "User-Agent: Korvane HTTP URL Handler\r\n\r\n";
    const int64 size = static_cast<int64>(request.size());
    if (connection->writeRaw(request.data(), size) != size) return Outcome::kFailed;
    return readResponse(*connection, false);
}

bool FUrlHttpHandler::tunnel(FUrlStream& connection, const Settings& settings, const std::string& host, int32 port,
                             bool& sentProxyCredentials, Outcome& outcome) {
    const std::string target = host + ":" + std::to_string(port);
    std::string request = "CONNECT " + target + " HTTP/1.0\r\nHost: " + target + "\r\n";
    if (proxyAuthRequested == 1 && !(settings.proxyUser.empty() && settings.proxyPassword.empty())) {
        request += credentialsLine("Proxy-Authorization", settings.proxyUser, settings.proxyPassword);
        sentProxyCredentials = true;
    }
    request += "User-Agent: Korvane HTTP URL Handler\r\n\r\n";
    const int64 size = static_cast<int64>(request.size());
    outcome = Outcome::kFailed;
    if (connection.writeRaw(request.data(), size) != size) return false;
    const Outcome answer = readResponse(connection, true);
    if (answer == Outcome::kDone) {
        header = String("");
        status = 0;
        return true;
    }
    outcome = answer == Outcome::kProxyAuth ? Outcome::kProxyAuth : Outcome::kFailed;
    return false;
}

FUrlHttpHandler::Outcome FUrlHttpHandler::readResponse(FUrlStream& connection, bool tunnelMode) {
    std::string text;
    int32 lines = 0;
    for (;;) {
        String line;
        bool tooLong = false;
        const int32 length = connection.readLine(line, kMaxHeaderLine, &tooLong);
        // A header cut off before its empty line, or a line beyond the limit, is a failed answer.
        if (length < 0 || tooLong) return Outcome::kFailed;
        if (length == 0) return status >= 200 && status <= 299 ? Outcome::kDone : Outcome::kFailed;
        if (++lines > kMaxHeaderLines) return Outcome::kFailed;
        const std::string value(line.text8(), static_cast<size_t>(length));
        text += value;
        text += '\n';
        header = String(text.c_str(), static_cast<int32>(text.size()));
        if (lines == 1) {
            if (!parseStatus(value, status)) return Outcome::kFailed;
            continue;
        }
        if (status == 407 && isBasicChallenge(value, "Proxy-Authenticate:")) return Outcome::kProxyAuth;
        if (tunnelMode) continue;
        if (startsWithNoCase(value, "Content-Length:")) {
            if (!parseLength(value.substr(15), contentLength)) return Outcome::kFailed;
        } else if (startsWithNoCase(value, "Location:") && (status == 301 || status == 302 || status == 307)) {
            location = value.substr(9);
            return Outcome::kRedirect;
        } else if (status == 401 && isBasicChallenge(value, "WWW-Authenticate:")) {
            return Outcome::kServerAuth;
        }
    }
}

bool FUrlHttpHandler::followRedirect(const std::string& target) {
    const std::string text = trimmed(target);
    if (text.empty() || !isPrintable(text)) return false;
    auto origin = [this] {
        const int32 port = url->getPort() > 0 ? url->getPort() : defaultPort();
        return lowerCase(toUtf8(url->getProtocol())) + "://" + lowerCase(toUtf8(url->getHost())) + ":" +
               std::to_string(port);
    };
    // A path on the same server.
    if (text[0] == '/' && (text.size() < 2 || text[1] != '/')) {
        url->setFile(String(text.c_str() + 1), false);
        return true;
    }
    const size_t scheme = text.find("://");
    // Only absolute URLs of the handler's own protocol are followed (no change from TLS to plain text).
    if (scheme == std::string::npos || lowerCase(text.substr(0, scheme)) != protocolName()) return false;
    const std::string rest = text.substr(scheme + 3);
    const bool hasUserInfo = rest.substr(0, rest.find('/')).find('@') != std::string::npos;
    const std::string before = origin();
    if (!url->setUrl(String(text.c_str()))) return false;
    if (origin() != before) {
        // Another origin never sees the credentials meant for this one.
        serverAuthRequested = 0;
        userName = String();
        userPassword = String();
        if (!hasUserInfo)
            *url = FUrl(url->getProtocol(), url->getHost(), url->getPort(), url->getFile(), String(), String());
    }
    return true;
}

bool FUrlHttpHandler::askUser() {
    FMessenger* messenger = FMessenger::instance();
    if (!dialogSlot().load() || !messenger) return false;
    FMessage* message = new (std::nothrow) FMessage(kAuthenticateMessage);
    if (!message) return false;
    dialogAccepted = 0;
    messenger->postMessage(this, message, false, 0);
    answerEvent.wait();
    return dialogAccepted != 0 && !cancelled.load();
}

bool FUrlHttpHandler::notify(FMessage& message) {
    if (!message.hasName(kAuthenticateMessage)) return FUrlHandler::notify(message);
    dialogAccepted = 0;
    if (UserPasswordDialog dialog = dialogSlot().load()) {
        const String title(u"Authentication needed");
        dialogAccepted = dialog(title, userName, userPassword) ? 1 : 0;
    }
    answerEvent.signal();
    return true;
}

} // namespace Korvane
