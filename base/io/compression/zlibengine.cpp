#include "base/io/compression/zlibengine.h"

#include "base/core/object/componenthook.h"
#include "base/core/streams/ibstream.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace Korvane {
namespace ZLib {

namespace {

constexpr FUID kZLibEngineId{0x443752F1, 0x5680439C, 0xAC5CB48A, 0x13A8D6DE};

// zlib's allocation routines: the C allocator.
voidpf allocateItems(voidpf /*opaque*/, uInt items, uInt size) {
    return std::calloc(items, size);
}

void releaseItems(voidpf /*opaque*/, voidpf address) {
    std::free(address);
}

void prepareStream(z_stream& zstream, void* owner) {
    std::memset(&zstream, 0, sizeof(zstream));
    zstream.zalloc = &allocateItems;
    zstream.zfree = &releaseItems;
    zstream.opaque = owner;
}

FUnknown* newEngineComponent(FUnknown* /*context*/, FComponentDescription* /*description*/) {
    return static_cast<FObject*>(new (std::nothrow) ZLibEngine);
}

// The engine joins the component registry when the module is loaded.
[[maybe_unused]] const bool registeredAtLoad = ZLibEngine::registerEngine();

} // namespace

KR_IMPLEMENT_CMOBJECT_EX(ZLibEngine, FCompressionEngine, "ZLibEngine", kZLibEngineId.toTUID(), 0)

//------------------------------------------------------------------------------------------------------
// ZLibEngine

ZLibEngine::~ZLibEngine() = default;

ICompressor* ZLibEngine::createCompressor() {
    return new (std::nothrow) ZLibCompressor;
}

IDecompressor* ZLibEngine::createDecompressor() {
    return new (std::nothrow) ZLibDecompressor;
}

void ZLibEngine::getId(FUID& id) {
    id = kZLibEngineId;
}

const FUID& ZLibEngine::getClassId() noexcept {
    static constexpr FUID id = kZLibEngineId;
    return id;
}

bool ZLibEngine::registerEngine() {
    static std::mutex guard;
    static bool registered = false;
    std::lock_guard<std::mutex> lock(guard);
    if (!registered)
        registered = ComponentHook::registerComponent(kCompressionEngineCategory, kComponentName, kCardinality,
                                                      &newEngineComponent, &kZLibEngineId);
    return registered;
}

//------------------------------------------------------------------------------------------------------
// ZLibCompressor

ZLibCompressor::ZLibCompressor() : buffer(new (std::nothrow) uint8[kZLibBufferSize]) {
    prepareStream(zstream, this);
}

ZLibCompressor::~ZLibCompressor() {
    if (active) deflateEnd(&zstream);
}

int ZLibCompressor::zlibLevel(float level) noexcept {
    if (std::isnan(level) || level < 0.0f) return Z_DEFAULT_COMPRESSION;
    const double scaled = static_cast<double>(level) * 9.0;
    if (scaled >= 9.0) return 9;
    return static_cast<int>(scaled);
}

bool ZLibCompressor::init(IBStream* target, float level) {
    if (active || !target || !buffer) return false;
    this->target = target;
    zstream.next_out = buffer.get();
    zstream.avail_out = kZLibBufferSize;
    // The zlib format (RFC 1950 header, deflate data, Adler-32 trailer), 15-bit window, memory level 8.
    active = deflateInit2(&zstream, zlibLevel(level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    return active;
}

bool ZLibCompressor::writeOutput() {
    const int32 produced = kZLibBufferSize - static_cast<int32>(zstream.avail_out);
    bool taken = true;
    if (produced > 0) {
        int32 written = 0;
        taken = target->write(buffer.get(), produced, &written) == kResultOk && written == produced;
    }
    zstream.next_out = buffer.get();
    zstream.avail_out = kZLibBufferSize;
    return taken;
}

bool ZLibCompressor::write(const void* data, int32 size) {
    if (size < 0 || (!data && size > 0)) return false;
    if (size == 0) return true;
    if (!active) return false;
    zstream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zstream.avail_in = static_cast<uInt>(size);
    bool ok = true;
    while (ok && zstream.avail_in > 0) {
        ok = deflate(&zstream, Z_NO_FLUSH) == Z_OK;
        if (ok && zstream.avail_out == 0) ok = writeOutput();
    }
    // Never keep pointing at the caller's bytes.
    zstream.next_in = nullptr;
    zstream.avail_in = 0;
    return ok;
}

bool ZLibCompressor::flush() {
    if (!active) return false;
    // A flush that fills the buffer is continued with more room until everything is out, so that the
    // data written so far can be read in full.
    for (;;) {
        if (deflate(&zstream, Z_SYNC_FLUSH) != Z_OK) return false;
        const bool full = zstream.avail_out == 0;
        if (!writeOutput()) return false;
        if (!full) return true;
    }
}

bool ZLibCompressor::finish() {
    if (!active) return false;
    bool ended = false;
    bool allTaken = true;
    for (;;) {
        const int result = deflate(&zstream, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        allTaken = writeOutput() && allTaken;
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
    }
    deflateEnd(&zstream);
    active = false;
    return ended && allTaken;
}

//------------------------------------------------------------------------------------------------------
// ZLibDecompressor

ZLibDecompressor::ZLibDecompressor() : buffer(new (std::nothrow) uint8[kZLibBufferSize]) {
    prepareStream(zstream, this);
}

ZLibDecompressor::~ZLibDecompressor() {
    if (active) inflateEnd(&zstream);
}

bool ZLibDecompressor::refill() {
    int32 got = 0;
    zstream.next_in = buffer.get();
    zstream.avail_in = 0;
    if (source->read(buffer.get(), kZLibBufferSize, &got) != kResultOk || got <= 0) return false;
    zstream.avail_in = static_cast<uInt>(got < kZLibBufferSize ? got : kZLibBufferSize);
    return true;
}

bool ZLibDecompressor::init(IBStream* source) {
    if (active) {
        inflateEnd(&zstream);
        active = false;
    }
    this->source = source;
    ended = false;
    if (!source || !buffer || !refill()) return false;
    active = inflateInit(&zstream) == Z_OK;
    return active;
}

int32 ZLibDecompressor::read(void* destination, int32 size) {
    if (!active || !destination || size <= 0 || ended) return 0;
    zstream.next_out = static_cast<Bytef*>(destination);
    zstream.avail_out = static_cast<uInt>(size);
    bool damaged = false;
    bool sourceEnded = false;
    while (zstream.avail_out > 0) {
        if (zstream.avail_in == 0 && !sourceEnded && !refill()) sourceEnded = true;
        const int result = inflate(&zstream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        // Damaged data, data that asks for a preset dictionary (not ours), or a source that ends before the
        // data does (no progress left to make).
        if (result < 0 || result == Z_NEED_DICT) {
            damaged = true;
            break;
        }
    }
    const int32 delivered = size - static_cast<int32>(zstream.avail_out);
    zstream.next_out = nullptr;
    zstream.avail_out = 0;
    // What came before the damage is delivered; the failure is answered by the next call.
    if (damaged && delivered == 0) return -1;
    return delivered;
}

bool ZLibDecompressor::end() {
    if (!active) return false;
    active = false;
    return inflateEnd(&zstream) == Z_OK;
}

} // namespace ZLib
} // namespace Korvane
