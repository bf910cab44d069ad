// The URL member of the path family: protocol, host, port, path, user and password.
#pragma once

#include "base/core/text/fstring.h"
#include "base/io/paths/fpath.h"
#include "base/io/paths/iurl.h"

#include <string>

namespace Korvane {

class FUrlHandler;
class FStream;

// A URL kept as its components. The FPath parts (folder text, name, kind) follow the components after
// every change so that the path operations (name, extension, parent) work on URLs. Opening goes through a
// handler found by protocol in the process-wide handler registry (see furlhandler.h).
//
// The password is kept for the handler's use only: the URL text never shows user or password, and the
// stored attribute form leaves the password out.
class FUrl : public FPath, public IUrl {
public:
    KR_DECLARE_CMOBJECT(FUrl, FPath)
    KR_DELEGATE_REFCOUNT(CmObject)

    // FUnknown: IUrl's identifier answers IUrl, the path identifiers IPath, anything else as FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;

    // ---- IUrl ----
    tresult setUrl(const char16* text) override;
    tresult getUrl(char16* buffer) override;
    tresult setParts(const char8* protocol, const char8* host, int32 port, const char16* path) override;
    tresult openStream(IBStream** stream) override;

    // All components empty, port 0.
    FUrl();
    // All components empty, port 0, then setUrl.
    explicit FUrl(const ConstString& text);
    // User and password empty; the port is the registry's default port for the protocol (0 when not
    // registered); host and path trimmed of white space.
    FUrl(const ConstString& protocol, const ConstString& host, const ConstString& path);
    // The components unchanged (host and path trimmed).
    FUrl(const ConstString& protocol, const ConstString& host, int32 port, const ConstString& path,
         const ConstString& user, const ConstString& password);
    // The path part and all components; a copy of a URL that had a handler finds its own.
    FUrl(const FUrl& other);
    ~FUrl() override;
    FUrl& operator=(const FUrl& other);

    // ---- URL operations ----
    // Parses the text into the components; components the text does not mention keep their values. The
    // user information ("user:password@") ends at the last '@' before the path, so a password may hold one.
    // False (and nothing changed) when the text is refused: empty, a port that is not a decimal number
    // from 0 to 65535, or a bracketed IPv6 host without its closing bracket.
    bool setUrl(const ConstString& text);
    // protocol "://" host [":" port] "/" file (for "file": protocol "://" file). Never shows user or
    // password. True when the text is not empty.
    bool getUrlText(String& result) const;
    // file = path, escaped first when escape is set.
    void setFile(const ConstString& path, bool escape);
    // When no handler is held, the first registry entry with this protocol (case-sensitive) makes one.
    bool findHandler();
    FUrlHandler* getHandler() const { return handler; }
    // findHandler, then the handler's open; the stream stays owned by the handler (no reference for the
    // caller) until the handler is closed or the URL destroyed. Null when there is no handler or open fails.
    FStream* openStream();

    const String& getProtocol() const { return protocol; }
    const String& getHost() const { return host; }
    int32 getPort() const { return port; }
    const String& getFile() const { return file; }
    const String& getUser() const { return user; }
    const String& getPassword() const { return password; }
    bool isFileUrl() const { return protocol.equals8("file"); }

    // Percent-encoding: UTF-8 bytes other than - . / 0-9 A-Z a-z & + = ? _ ~ become "%" and two lower-case
    // hexadecimal digits. Unescaping turns each "%xx" back into its byte (either case; a non-hex digit
    // counts as 0), without decoding a produced "%" again, and reads the bytes as UTF-8.
    static String escape(const ConstString& text);
    static String unescape(const ConstString& text);

    // ---- CmObject ----
    // An FUrl with equal protocol, host, port, file, user and password (case-sensitive).
    bool equals(const CmObject* other) const override;
    // Object archive: protocol, host, port (16 bits), file, user and an empty text for the password.
    bool write(FObjectArchive& archive) override;
    bool read(FObjectArchive& archive) override;
    // "Protocol", "Host", "Port", "File" and "User" (the last two only when not empty); no password.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // ---- Path operations ----
    using FPath::descendTo;
    using FPath::getFullPath;
    using FPath::setName;
    void setName(const ConstString& text) override;
    bool getFullPath(String& result) const override;
    void descendTo(const ConstString& text, int16 type) override;
    bool makeFolderPath() override;
    bool isRoot() const override;
    // IPath: the URL text, at most 1023 characters and a terminating zero.
    tresult getPath(char16* buffer) override;

    // Brings folder text, name and kind in step with the components.
    void updatePathParts();

private:
    void copyComponents(const FUrl& other);
    void releaseHandler();

    FUrlHandler* handler = nullptr;
    String protocol;
    String host;
    int32 port = 0;
    String file;
    String user;
    String password;
};

// FUrl::escape on bytes: every byte outside its safe set becomes "%" and two lower-case hexadecimal
// digits. With keepPercent a "%" stays as it is (for a text that is escaped already).
std::string escapeUrlBytes(const std::string& bytes, bool keepPercent = false);

} // namespace Korvane
