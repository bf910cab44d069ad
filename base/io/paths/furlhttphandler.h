// The handlers of "http" and "https" URLs: a small HTTP/1.0 client with an optional proxy, Basic
// authentication towards proxy and server, and redirects; "https" runs the exchange over TLS.
#pragma once

#include "base/core/thread/fevent.h"
#include "base/io/paths/furlhandler.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Korvane {

class FUrlStream;

// open sends one GET request after another until the server answers 2xx (true: the stream stands at the
// first byte of the body), or the exchange fails (false: nothing is held). It follows redirects (301, 302,
// 307) to URLs of the handler's own protocol, at most kMaxRedirects of them; credentials are dropped when
// a redirect leads to another origin (protocol, host or port). On a 401 asking for Basic authentication
// it answers with the URL's user and password, or asks the user through the user-and-password dialog;
// on a 407 it answers with the proxy credentials of the preferences.
//
// The response header comes from the server and is checked: a line longer than kMaxHeaderLine, more than
// kMaxHeaderLines lines, a malformed status line or Content-Length, or a header cut off before its empty
// line fail the open.
//
// Preferences group "HttpHandlerDefaults": "Use Proxy" (integer), "Proxy Host" (text), "Proxy Port"
// (integer), "Proxy User" (text), "Proxy Passwd" (text). The proxy password is never written to the
// preferences file: the handler marks it as not exported whenever it reads it, so it lives in memory only.
//
// open blocks its thread; a server that asks for authentication the URL does not answer needs the dialog,
// which is shown on the thread that delivers the messenger's messages, so open must run on another one.
// cancel may be called from any thread.
class FUrlHttpHandler : public FUrlHandler {
public:
    KR_DECLARE_CMOBJECT(FUrlHttpHandler, FUrlHandler)

    static constexpr int32 kMaxRedirects = 10;
    static constexpr int32 kMaxAuthRequests = 3;
    static constexpr int32 kMaxHeaderLine = 8192;
    static constexpr int32 kMaxHeaderLines = 100;
    static constexpr const char8* kPreferencesGroup = "HttpHandlerDefaults";
    static constexpr const char8* kAuthenticateMessage = "authenticate WWW";

    // The user-and-password dialog of the user-interface toolkit: shows title and the two fields, filled
    // from and written back to user and password; true when the user confirmed. The toolkit installs it;
    // without one, authentication that needs the user fails.
    using UserPasswordDialog = bool (*)(const String& title, String& user, String& password);
    static void setUserPasswordDialog(UserPasswordDialog dialog);

    explicit FUrlHttpHandler(FUrl* url = nullptr);
    // The settings, flags and credentials; not the stream (the copy opens its own).
    FUrlHttpHandler(const FUrlHttpHandler& other);
    ~FUrlHttpHandler() override;

    bool open() override;
    // The network stream's close, then the stream is released; false without a stream.
    bool close() override;
    // Makes a blocked read of the open under way return; the open then fails.
    void cancel() override;
    // The last Content-Length seen (0 until one is).
    int64 getSize() const override { return contentLength; }
    // "authenticate WWW": shows the dialog and lets the waiting open go on.
    bool notify(FMessage& message) override;

    // The response header lines of the last request, each followed by a line feed.
    const String& getHeader() const { return header; }
    int64 getContentLength() const { return contentLength; }
    bool isProxyAuthRequested() const { return proxyAuthRequested != 0; }
    bool isServerAuthRequested() const { return serverAuthRequested != 0; }

    static FUrlHandler* create(FUrl& url);

protected:
    // The protocol whose URLs the handler serves and follows redirects to.
    virtual const char8* protocolName() const { return "http"; }
    virtual int32 defaultPort() const { return 80; }
    virtual bool isSecure() const { return false; }

private:
    enum class Outcome { kDone, kFailed, kRedirect, kProxyAuth, kServerAuth };
    struct Settings {
        bool useProxy = false;
        std::string proxyHost;
        int32 proxyPort = 0;
        std::string proxyUser;
        std::string proxyPassword;
    };

    void readSettings(Settings& settings);
    Outcome exchange(const Settings& settings, bool& sentServerCredentials, bool& sentProxyCredentials);
    Outcome readResponse(FUrlStream& connection, bool tunnel);
    bool tunnel(FUrlStream& connection, const Settings& settings, const std::string& host, int32 port,
                bool& sentProxyCredentials, Outcome& outcome);
    bool followRedirect(const std::string& location);
    bool askUser();
    void dropStream();

    int64 contentLength = 0;
    String header;
    int32 proxyAuthRequested = 0;
    int32 serverAuthRequested = 0;
    String userName;
    String userPassword;
    uint8 dialogAccepted = 0;
    FEvent answerEvent;

    std::mutex streamLock; // guards the stream pointer against cancel from another thread
    std::atomic<bool> cancelled{false};
    int32 status = 0;
    std::string location;
};

// "https" URLs: the same exchange over TLS. The server's certificate must be trusted and name the URL's
// host, or the open fails as a refused connection does. Through a proxy the TLS connection runs in a
// tunnel (CONNECT), so the proxy sees neither the request nor the answer.
class FUrlHttpsHandler : public FUrlHttpHandler {
public:
    KR_DECLARE_CMOBJECT(FUrlHttpsHandler, FUrlHttpHandler)

    explicit FUrlHttpsHandler(FUrl* url = nullptr) : FUrlHttpHandler(url) {}
    FUrlHttpsHandler(const FUrlHttpsHandler& other) = default;

    static FUrlHandler* create(FUrl& url);

protected:
    const char8* protocolName() const override { return "https"; }
    int32 defaultPort() const override { return 443; }
    bool isSecure() const override { return true; }
};

} // namespace Korvane
