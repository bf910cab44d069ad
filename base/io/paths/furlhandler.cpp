#include "base/io/paths/furlhandler.h"
#include "base/core/streams/fstream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"
#include "base/io/paths/furlhttphandler.h"
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UrlMetaHandler, CmObject)
KR_IMPLEMENT_ABSTRACT_CMOBJECT(FUrlHandler, CmObject)
KR_IMPLEMENT_CMOBJECT(FUrlFileHandler, FUrlHandler)

namespace {

struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<UrlMetaHandler>> entries;
};

Registry& registry() {
    static Registry* instance = [] {
        auto* r = new Registry; // lives until the process ends
        r->entries.push_back(std::make_unique<UrlMetaHandler>(String("file"), 0, &FUrlFileHandler::create));
        r->entries.push_back(std::make_unique<UrlMetaHandler>(String("http"), 80, &FUrlHttpHandler::create));
        r->entries.push_back(std::make_unique<UrlMetaHandler>(String("https"), 443, &FUrlHttpsHandler::create));
        return r;
    }();
    return *instance;
}

} // namespace

UrlMetaHandler::UrlMetaHandler(const ConstString& protocol, int32 defaultPort, Factory factory)
    : protocol(protocol), defaultPort(defaultPort), factory(factory) {}

UrlMetaHandler::UrlMetaHandler(const UrlMetaHandler& other)
    : CmObject(), protocol(other.protocol), defaultPort(other.defaultPort), factory(other.factory) {}

bool UrlMetaHandler::registerHandler(const ConstString& protocol, int32 defaultPort, Factory factory) {
    if (protocol.isEmpty() || !factory) return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.entries.push_back(std::make_unique<UrlMetaHandler>(protocol, defaultPort, factory));
    return true;
}

const UrlMetaHandler* UrlMetaHandler::find(const ConstString& protocol) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    String wanted(protocol);
    wanted.toWideString(0);
    for (auto& entry : r.entries)
        if (entry->protocol.equalsWide(wanted.text16())) return entry.get();
    return nullptr;
}

FUrlHandler::~FUrlHandler() {
    if (stream) stream->release();
}

FUrlFileHandler::~FUrlFileHandler() {
    if (stream) {
        FNFileSystem::instance().closeStream(stream);
        stream->release();
        stream = nullptr;
    }
}

FUrlHandler* FUrlFileHandler::create(FUrl& url) {
    return new (std::nothrow) FUrlFileHandler(&url);
}

bool FUrlFileHandler::open() {
    if (stream) return true;
    if (!url) return false;
    // Native paths use '/' already, so the unescaped file is the path as it stands.
    FNPath* path = new (std::nothrow) FNPath(FUrl::unescape(url->getFile()), FPath::kFile);
    if (!path) return false;
    FNFileSystem& fileSystem = FNFileSystem::instance();
    FStream* opened = fileSystem.openStream(path, 5);
    path->release();
    if (!opened) return false;
    size = fileSystem.getStreamSize(opened);
    opened->addRef();
    stream = opened;
    return true;
}

bool FUrlFileHandler::close() {
    if (!stream) return false;
    bool result = FNFileSystem::instance().closeStream(stream);
    if (result) {
        stream->release();
        stream = nullptr;
    }
    return result;
}

} // namespace Korvane
