// URL handlers: the objects that open a URL's resource, and the process-wide registry that finds them by
// protocol.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FUrl;
class FStream;
class FUrlHandler;

// One registry entry: a protocol, its default port and the factory that makes a handler for a URL.
class UrlMetaHandler : public CmObject {
public:
    KR_DECLARE_CMOBJECT(UrlMetaHandler, CmObject)

    using Factory = FUrlHandler* (*)(FUrl& url);

    UrlMetaHandler() = default;
    UrlMetaHandler(const ConstString& protocol, int32 defaultPort, Factory factory);
    UrlMetaHandler(const UrlMetaHandler& other);

    const String& getProtocol() const { return protocol; }
    int32 getDefaultPort() const { return defaultPort; }
    Factory getFactory() const { return factory; }

    // The process-wide registry. Entries are added at the end and never removed; "file", "http" and
    // "https" are registered when the registry is first used. registerHandler answers false for an empty
    // protocol or a null factory; find answers the first entry with the protocol (case-sensitive) or null.
    static bool registerHandler(const ConstString& protocol, int32 defaultPort, Factory factory);
    static const UrlMetaHandler* find(const ConstString& protocol);

private:
    String protocol;
    int32 defaultPort = 0;
    Factory factory = nullptr;
};

// Opens the resource of one URL. The URL owns its handler; the handler holds one reference on its stream.
class FUrlHandler : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FUrlHandler, CmObject)

    explicit FUrlHandler(FUrl* url = nullptr) : url(url) {}
    ~FUrlHandler() override;

    // Makes the stream; true on success.
    virtual bool open() = 0;
    // Gives the stream up; true on success.
    virtual bool close() = 0;
    // Stops an open under way; nothing here.
    virtual void cancel() {}
    // The open stream (no new reference) or null.
    virtual FStream* getStream() const { return stream; }
    // Byte size of the resource when known, else 0.
    virtual int64 getSize() const { return 0; }

    FUrl* getUrl() const { return url; }

protected:
    FUrl* url = nullptr;
    FStream* stream = nullptr;
};

// "file" URLs: the unescaped path opened for reading through the native file system.
class FUrlFileHandler : public FUrlHandler {
public:
    KR_DECLARE_CMOBJECT(FUrlFileHandler, FUrlHandler)

    explicit FUrlFileHandler(FUrl* url = nullptr) : FUrlHandler(url) {}
    // A copy serves the same URL but opens its own stream.
    FUrlFileHandler(const FUrlFileHandler& other) : FUrlHandler(other.url) {}
    ~FUrlFileHandler() override;

    bool open() override;
    bool close() override;
    int64 getSize() const override { return size; }

    static FUrlHandler* create(FUrl& url);

private:
    int64 size = 0;
};

} // namespace Korvane
