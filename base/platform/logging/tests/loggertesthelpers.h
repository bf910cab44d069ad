// A logger for tests that records what reaches it.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/text/constring.h"
#include "base/core/text/utf8text.h"
#include "base/platform/logging/ilogwriter.h"

#include <mutex>
#include <string>
#include <vector>

namespace Korvane {

struct Entry {
    int64 time;
    std::string text; // UTF-8
    bool wide;
    bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& entry, std::ostream* os) {
    *os << "{" << entry.time << ", \"" << entry.text << "\", " << entry.wide << "}";
}

class RecordingLogger : public FObject, public ILogWriter {
public:
    tresult queryInterface(const TUID queryIid, void** obj) override {
        KR_QUERY_INTERFACE(queryIid, obj, ILogWriter)
        return FObject::queryInterface(queryIid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)

    void log(int64 time, const char8* text) override {
        std::lock_guard<std::mutex> guard(mutex);
        recorded.push_back({time, text ? text : "", false});
    }
    void log(int64 time, const char16* text) override {
        std::lock_guard<std::mutex> guard(mutex);
        recorded.push_back({time, text ? toUtf8(ConstString(text)) : "", true});
    }

    std::vector<Entry> entries() {
        std::lock_guard<std::mutex> guard(mutex);
        return recorded;
    }
    void clear() {
        std::lock_guard<std::mutex> guard(mutex);
        recorded.clear();
    }
    uint32 refCount() {
        addRef();
        return release();
    }

private:
    std::mutex mutex;
    std::vector<Entry> recorded;
};

} // namespace Korvane
