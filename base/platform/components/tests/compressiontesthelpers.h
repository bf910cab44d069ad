// Helpers shared by the compression tests: payloads, test components in the component registry, engines that count
// their instances and a progress hook that records what it is told.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/compression/fcompressionstream.h"
#include "base/io/compression/zlibengine.h"
#include "base/io/files/uprogresshook.h"
#include "base/platform/components/fcomponentregistry.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::CompressionTest {

using Bytes = std::vector<uint8>;

// The fixture payload, the same bytes as make_zlib_fixtures.py makes: text, with every eighth block of 512
// bytes taken from the classic rand recurrence (state x 214013 + 2531011, bits 16..23).
inline Bytes fixturePayload(size_t size = 100000) {
    static const char words[] = "korvane sampler compression fixture line ";
    const size_t wordCount = sizeof(words) - 1;
    Bytes out(size);
    uint32 state = 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 214013u + 2531011u;
        out[i] =
            (i / 512) % 8 == 3 ? static_cast<uint8>(state >> 16) : static_cast<uint8>(words[(i + i / 997) % wordCount]);
    }
    return out;
}

// Bytes that do not compress.
inline Bytes noise(size_t size, uint32 seed = 7) {
    Bytes out(size);
    for (auto& byte : out) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8>(seed >> 24);
    }
    return out;
}

inline Bytes readFixture(const std::string& name) {
    std::ifstream file(std::string(KR_SOURCE_DIR) + "/base/platform/components/tests/compressiondata/" + name,
                       std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline Bytes contents(const FMemoryStream& stream) {
    if (!stream.getData()) return {};
    return Bytes(stream.getData(), stream.getData() + stream.getSize());
}

inline IPtr<FMemoryStream> memoryWith(const Bytes& bytes) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    if (!bytes.empty()) stream->writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    stream->seek(0, FStreamer::kSeekSet);
    return stream;
}

// zlib's own one-call inflate, outside our code; false when zlib rejects the data.
inline bool zlibInflate(const Bytes& compressed, Bytes& out, size_t expectedSize) {
    out.assign(expectedSize + 1, 0);
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK) return false;
    out.resize(size);
    return true;
}

// zlib's own one-call deflate.
inline Bytes zlibDeflate(const Bytes& plain, int level) {
    Bytes out(compressBound(static_cast<uLong>(plain.size())));
    uLongf size = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), level) != Z_OK) return {};
    out.resize(size);
    return out;
}

// Compresses the bytes through an FCompressionStream with the zlib engine; the data is complete once the
// stream is gone.
inline Bytes compressWithStream(const Bytes& plain, float level = 0.5f) {
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLib::ZLibEngine> engine(new ZLib::ZLibEngine, false);
    {
        IPtr<FCompressionStream> stream(new FCompressionStream(target, engine), false);
        if (!stream->openCompression(level)) return {};
        if (!plain.empty() &&
            stream->writeRaw(plain.data(), static_cast<int64>(plain.size())) != static_cast<int64>(plain.size()))
            return {};
    }
    return contents(*target);
}

// Reads a decompressing stream until a read delivers nothing, chunk bytes at a time, never more than
// limit bytes in all.
inline Bytes drain(FCompressionStream& stream, int64 chunk = 4096, int64 limit = int64(1) << 30) {
    Bytes out;
    Bytes piece(static_cast<size_t>(chunk));
    while (static_cast<int64>(out.size()) < limit) {
        const int64 got = stream.readRaw(piece.data(), chunk);
        if (got <= 0) break;
        out.insert(out.end(), piece.begin(), piece.begin() + got);
    }
    return out;
}

// An engine that makes zlib coders, with adjustable flags, counting its living instances.
class CountingEngine : public ZLib::ZLibEngine {
public:
    KR_DECLARE_CLASS(CountingEngine, ZLib::ZLibEngine)
    explicit CountingEngine(int32 flags = 1) : flags(flags) { ++living; }
    ~CountingEngine() override { --living; }
    int32 getFlags() override { return flags; }
    int32 flags;
    static inline int living = 0;
};

// A plain object that is no engine, counting its living instances.
class NotAnEngine : public CmObject {
public:
    KR_DECLARE_CLASS(NotAnEngine, CmObject)
    NotAnEngine() { ++living; }
    ~NotAnEngine() override { --living; }
    static inline int living = 0;
};

// Test components in the process's component registry. While it lives, the components the registry
// already had in the "Compression Engine" category are set aside (so a test sees only its own there);
// the destructor removes the test's components and puts the set-aside ones back.
class RegistryStandIn {
public:
    using PlainCreate = FUnknown* (*)();

    RegistryStandIn() {
        FComponentRegistry& registry = FComponentRegistry::instance();
        while (FComponentDescription* description = registry.getComponent(kCompressionEngineCategory, 0)) {
            description->addRef();
            if (!registry.removeComponent(description->getClassID())) {
                description->release();
                break;
            }
            setAside.push_back(description);
        }
    }
    ~RegistryStandIn() {
        FComponentRegistry& registry = FComponentRegistry::instance();
        for (const FUID& id : added)
            registry.removeComponent(id);
        for (FComponentDescription* description : setAside)
            registry.addComponent(description);
    }
    RegistryStandIn(const RegistryStandIn&) = delete;
    RegistryStandIn& operator=(const RegistryStandIn&) = delete;

    // Registers a component whose creation calls create; without an identifier it gets a fresh one (so
    // that it can be removed again).
    void add(const std::string& category, const std::string& name, PlainCreate create, const FUID& classId = FUID()) {
        FUID id = classId;
        if (!id.isValid()) id.generate();
        auto* description = new TestDescription(category.c_str(), name.c_str(), create, id, &lastCreateFlags);
        if (FComponentRegistry::instance().addComponent(description)) added.push_back(id);
    }

    // The flag of the last creation by class identifier.
    int32 lastCreateFlags = -1;

private:
    // Calls a plain creation function and records the flag it is asked with.
    class TestDescription : public FComponentDescription {
    public:
        TestDescription(const char8* category, const char8* name, PlainCreate create, const FUID& id, int32* flags)
            : FComponentDescription(category, name, kAnyNumber, &callCreate, id), create(create), flags(flags) {}
        FUnknown* createObject(bool flag) override {
            *flags = flag ? 1 : 0;
            return FComponentDescription::createObject(flag);
        }

    private:
        static FUnknown* callCreate(FUnknown*, FComponentDescription* description) {
            auto* self = static_cast<TestDescription*>(description);
            return self->create ? self->create() : nullptr;
        }
        PlainCreate create;
        int32* flags;
    };

    std::vector<FUID> added;
    std::vector<FComponentDescription*> setAside;
};

// A progress hook that records every value it is given and, when asked, sets its cancel flag once a
// value reaches the threshold.
class RecordingProgressHook : public UProgressHook {
public:
    RecordingProgressHook() { setCancelFlag(&canceled); }
    void setValue(int32 value) override {
        values.push_back(value);
        if (cancelAtValue >= 0 && value >= cancelAtValue) canceled = 1;
    }
    int32 getValue() const override { return values.empty() ? 0 : values.back(); }

    int32 cancelAtValue = -1;
    uint8 canceled = 0;
    std::vector<int32> values;
};

} // namespace Korvane::CompressionTest
