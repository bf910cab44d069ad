// A server's answer to the "http" URL handler. A small server on loopback (started once, a thread of this
// program, on 127.0.0.1 with a port from the system) reads each request and answers it with the input's
// bytes, then closes the connection, so every read of the handler ends. The handler opens an http URL
// with a user and password to it. When the answer could name another server (it holds "://"), the handler
// goes through a proxy that is this same server, so that no connection ever leaves this machine.
// - The open succeeds exactly for an answer the handler promises to take: a status line "HTTP/x.y NNN ..."
//   with a 2xx status, header lines within the limits, well-formed Content-Length lines and the empty line
//   that ends the header. Anything else (also a redirect or a request for credentials answered the same
//   way every time) fails the open, with no stream held.
// - The body read is exactly the bytes sent after the header, never more; the size is the last
//   Content-Length.
// - Redirects and retries are bounded; every request is one GET with the handler's own header lines of
//   printable text, and the URL's credentials never go to another origin.
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/io/paths/furl.h"
#include "base/io/paths/furlhttphandler.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/preferences/fdefaults.h"
#include "base/os/net/ossocket.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <strings.h>
#include <thread>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxAnswer = 16 * 1024;
// The URL's credentials, and their Basic form as they go on the wire.
constexpr const char* kCredentialsBase64 = "dXNlcjpzZWNyZXQ="; // user:secret

void check(bool condition) {
    if (!condition) std::abort();
}

// The loopback server: every connection gets the current answer. It lives as long as the program.
class AnswerServer {
public:
    bool start() {
        if (Os::Net::listenTcp("127.0.0.1", 0, &listener) != Os::Net::kNetOk) return false;
        port = Os::Net::listenerPort(listener);
        std::thread([this] { run(); }).detach();
        return port > 0;
    }

    void setAnswer(const uint8_t* data, size_t size) {
        std::lock_guard<std::mutex> guard(lock);
        answer.assign(data, data + size);
        requests.clear();
    }

    std::vector<std::string> takeRequests() {
        std::lock_guard<std::mutex> guard(lock);
        return std::move(requests);
    }

    int32_t port = 0;

private:
    void run() {
        for (;;) {
            Os::Net::Connection* connection = nullptr;
            if (Os::Net::acceptTcp(listener, 0, 5000, &connection) != Os::Net::kNetOk) continue;
            serve(connection);
        }
    }

    void serve(Os::Net::Connection* connection) {
        // The whole request first, so that closing afterwards leaves nothing unread (which would reset
        // the connection and could cut the answer short).
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const int64_t n = Os::Net::receive(connection, buffer, sizeof buffer);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::vector<uint8_t> bytes;
        {
            std::lock_guard<std::mutex> guard(lock);
            bytes = answer;
            requests.push_back(request);
        }
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int64_t n = Os::Net::send(connection, bytes.data() + sent, static_cast<int64_t>(bytes.size() - sent));
            if (n <= 0) break; // the handler stopped reading and closed
            sent += static_cast<size_t>(n);
        }
        Os::Net::close(connection);
    }

    Os::Net::Listener* listener = nullptr;
    std::mutex lock;
    std::vector<uint8_t> answer;
    std::vector<std::string> requests;
};

AnswerServer& server() {
    static AnswerServer* instance = [] {
        auto* made = new AnswerServer;
        if (!made->start()) std::abort();
        FDefaults* group = FDefaultPool::getMainStore().findDefaults(FUrlHttpHandler::kPreferencesGroup, 0, true);
        group->setString16("Proxy Host", u"127.0.0.1");
        group->setInt("Proxy Port", made->port);
        group->setString8("Proxy User", "proxyuser");
        group->setString8("Proxy Passwd", "proxypass");
        return made;
    }();
    return *instance;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// What the handler promises to take, read from the answer's bytes as its line reader sees them: lines end
// at a line feed (a CR before it dropped) or a zero byte.
struct Expected {
    bool success = false;
    size_t bodyStart = 0;
    int64_t contentLength = 0;
};

bool statusOf(const std::string& line, int32_t& status) {
    if (!startsWith(line, "HTTP/")) return false;
    const size_t space = line.find(' ');
    if (space == std::string::npos || space + 4 > line.size()) return false;
    int32_t value = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        value = value * 10 + (line[i] - '0');
    }
    if (space + 4 < line.size() && line[space + 4] != ' ') return false;
    status = value;
    return value >= 100;
}

bool lengthOf(std::string text, int64_t& length) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.erase(0, 1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (text.empty() || text.size() > 18) return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    length = value;
    return true;
}

Expected expectedAnswer(const uint8_t* data, size_t size) {
    Expected result;
    size_t at = 0;
    int32_t lines = 0;
    int32_t status = 0;
    for (;;) {
        if (at >= size) return result; // cut off before the empty line
        std::string line;
        for (;;) {
            if (line.size() >= static_cast<size_t>(FUrlHttpHandler::kMaxHeaderLine)) return result; // too long
            if (at >= size) break;
            const char c = static_cast<char>(data[at++]);
            if (c == '\n' || c == 0) {
                if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
                break;
            }
            line.push_back(c);
        }
        if (line.empty()) {
            result.success = status >= 200 && status <= 299;
            result.bodyStart = at;
            return result;
        }
        if (++lines > FUrlHttpHandler::kMaxHeaderLines) return result;
        if (lines == 1) {
            if (!statusOf(line, status)) return result;
        } else if (line.size() >= 15 && strncasecmp(line.c_str(), "Content-Length:", 15) == 0) {
            // Header names are matched without regard to case.
            if (!lengthOf(line.substr(15), result.contentLength)) return result;
        }
    }
}

// Every request: one GET line and the handler's own header lines, printable, ended by an empty line; the
// URL's credentials only towards their own origin.
void checkRequest(const std::string& request, bool viaProxy, int32_t port) {
    check(request.size() >= 4 && request.compare(request.size() - 4, 4, "\r\n\r\n") == 0);
    const std::string origin = "http://127.0.0.1:" + std::to_string(port) + "/";
    size_t at = 0;
    bool first = true;
    bool sameOrigin = !viaProxy;
    while (at < request.size() - 2) {
        const size_t end = request.find("\r\n", at);
        check(end != std::string::npos);
        const std::string line = request.substr(at, end - at);
        at = end + 2;
        for (unsigned char c : line)
            check(c >= 0x20 && c < 0x7F);
        if (first) {
            check(startsWith(line, "GET ") && line.size() > 13 && line.compare(line.size() - 9, 9, " HTTP/1.0") == 0);
            if (viaProxy) sameOrigin = line.compare(4, origin.size(), origin) == 0;
            first = false;
            continue;
        }
        check(startsWith(line, "Host: ") || startsWith(line, "User-Agent: ") || startsWith(line, "Authorization: ") ||
              startsWith(line, "Proxy-Authorization: "));
        if (startsWith(line, "Authorization: ") && line.find(kCredentialsBase64) != std::string::npos)
            check(sameOrigin);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AnswerServer& peer = server();
    if (size > kMaxAnswer) return 0;
    peer.setAnswer(data, size);
    // An answer that could redirect to another server goes through the proxy, which is the same server.
    const bool viaProxy = std::string(reinterpret_cast<const char*>(data), size).find("://") != std::string::npos;
    FDefaultPool::getMainStore()
        .findDefaults(FUrlHttpHandler::kPreferencesGroup, 0, true)
        ->setInt("Use Proxy", viaProxy);

    const std::string address = "http://user:secret@127.0.0.1:" + std::to_string(peer.port) + "/start";
    auto* url = new FUrl(String(address.c_str()));
    FStream* stream = url->openStream();
    const Expected expected = expectedAnswer(data, size);
    check((stream != nullptr) == expected.success);
    auto* handler = static_cast<FUrlHttpHandler*>(url->getHandler());
    check(handler != nullptr);
    if (stream) {
        std::string body;
        char buffer[4096];
        int64 n;
        while ((n = stream->readRaw(buffer, sizeof buffer)) > 0) {
            body.append(buffer, static_cast<size_t>(n));
            check(body.size() <= size);
        }
        check(body.size() == size - expected.bodyStart);
        check(body.compare(0, body.size(), reinterpret_cast<const char*>(data) + expected.bodyStart, body.size()) == 0);
        check(handler->getSize() == expected.contentLength);
    } else {
        check(handler->getStream() == nullptr);
    }
    url->release();

    const std::vector<std::string> requests = peer.takeRequests();
    check(!requests.empty() && requests.size() <= static_cast<size_t>(FUrlHttpHandler::kMaxRedirects) + 1);
    for (const std::string& request : requests)
        checkRequest(request, viaProxy, peer.port);
    return 0;
}
