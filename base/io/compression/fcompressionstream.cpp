#include "base/io/compression/fcompressionstream.h"

#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/componenthook.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/files/uprogresshook.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace Korvane {

namespace {

constexpr int32 kCopyBufferSize = 65536;
constexpr int32 kEstimateSampleSize = 8192;
constexpr int32 kSkipChunkSize = 4096;
constexpr int64 kMaxChunk = std::numeric_limits<int32>::max();

// The framework object behind an interface pointer, with a reference for the caller; null when there is
// none. Asking for the object's identity (rather than casting the pointer) also reaches an object that a
// holder hands out through its queries.
FObject* objectBehind(FUnknown* unknown) {
    void* answer = nullptr;
    if (!unknown || unknown->queryInterface(FObject::iid.toTUID(), &answer) != kResultOk) return nullptr;
    return static_cast<FObject*>(answer);
}

// Count of bytes from a 32-bit stream operation, within 0..limit.
int32 boundedCount(int32 count, int32 limit) {
    return count < 0 ? 0 : std::min(count, limit);
}

// Sets the hook's value to the byte total divided by the hook's scale; true when the hook reports
// cancellation.
bool reportProgress(UProgressHook* progress, int64 total) {
    const int32 scale = progress->getScale();
    const int64 value = scale > 0 ? total / scale : total;
    progress->setValue(static_cast<int32>(std::min<int64>(value, std::numeric_limits<int32>::max())));
    return progress->isCanceled();
}

// Reads up to size bytes through the stream interface; a failed read counts as 0.
int32 readSome(IBStream* source, void* buffer, int32 size) {
    int32 got = 0;
    if (!source || source->read(buffer, size, &got) != kResultOk) return 0;
    return boundedCount(got, size);
}

// Decompresses up to limit bytes from the stream, growing the buffer as they arrive, so that a size
// promised by the caller costs memory only as far as the data actually fills it. Answers the count.
uint32 readIntoBuffer(FCompressionStream& stream, Buffer& buffer, uint32 limit) {
    uint32 filled = 0;
    while (filled < limit) {
        if (filled == buffer.getSize()) {
            const uint64 doubled = std::max<uint64>(uint64(filled) * 2, kCopyBufferSize);
            if (!buffer.grow(static_cast<uint32>(std::min<uint64>(doubled, limit)))) break;
        }
        const uint32 room = std::min(buffer.getSize(), limit) - filled;
        const int64 got = stream.readRaw(buffer.getMemory() + filled, room);
        if (got <= 0) break;
        filled += static_cast<uint32>(std::min<int64>(got, room));
    }
    return filled;
}

} // namespace

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FCompressionStream, FStream)

//------------------------------------------------------------------------------------------------------
// Construction and lifetime

FCompressionStream::FCompressionStream(IBStream* stream, FCompressionEngine* engine) : stream(stream), engine(engine) {
    if (stream) stream->addRef();
    if (engine)
        engine->addRef();
    else
        this->engine = getDefaultEngine();
}

FCompressionStream::FCompressionStream(IBStream* stream, const FUID& engineClassId) : stream(stream) {
    if (stream) stream->addRef();
    engine = FCompressionEngine::takeEngine(ComponentHook::createObject(engineClassId, true));
}

FCompressionStream::~FCompressionStream() {
    if (engine) engine->release();
    engine = nullptr;
    if (compressor) {
        compressor->finish();
        delete compressor;
        compressor = nullptr;
    }
    if (decompressor) {
        decompressor->end();
        delete decompressor;
        decompressor = nullptr;
    }
    if (stream) stream->release();
    stream = nullptr;
}

tresult FCompressionStream::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, ISizeableStream)
    return FStream::queryInterface(iid, obj);
}

CmObject* FCompressionStream::clone() const {
    return nullptr;
}

//------------------------------------------------------------------------------------------------------
// Opening

bool FCompressionStream::openCompression(float level) {
    if (!engine || compressor || decompressor) return false;
    compressor = engine->createCompressor();
    if (!compressor) return false;
    return compressor->init(stream, level);
}

bool FCompressionStream::openDecompression(int64 size) {
    expectedSize = size;
    if (!engine || compressor || decompressor) return false;
    decompressor = engine->createDecompressor();
    if (!decompressor) return false;
    return decompressor->init(stream);
}

//------------------------------------------------------------------------------------------------------
// Raw operations

int64 FCompressionStream::readRaw(void* buffer, int64 size) {
    if (!decompressor || !buffer || size <= 0) return 0;
    auto* bytes = static_cast<uint8*>(buffer);
    int64 total = 0;
    while (total < size) {
        const auto chunk = static_cast<int32>(std::min(size - total, kMaxChunk));
        const int32 result = decompressor->read(bytes + total, chunk);
        if (result < 0) {
            // Damaged or cut-off data is not an end: the caller learns of it (now, or by the next read).
            failed = true;
            if (total == 0) return -1;
            break;
        }
        const int32 got = boundedCount(result, chunk);
        total += got;
        if (got < chunk) break;
    }
    position += total;
    return total;
}

int64 FCompressionStream::writeRaw(const void* buffer, int64 size) {
    if (!compressor || size < 0 || (!buffer && size > 0)) return 0;
    const auto* bytes = static_cast<const uint8*>(buffer);
    int64 done = 0;
    do {
        const auto chunk = static_cast<int32>(std::min(size - done, kMaxChunk));
        if (!compressor->write(bytes + done, chunk)) return 0;
        done += chunk;
    } while (done < size);
    position += size;
    return size;
}

void FCompressionStream::skip(int64 count) {
    uint8 scratch[kSkipChunkSize];
    while (count > 0) {
        const int64 got = readRaw(scratch, std::min<int64>(count, kSkipChunkSize));
        if (got <= 0) break;
        count -= got;
    }
}

int64 FCompressionStream::seek(int64 offset, int32 mode) {
    if (decompressor && decompressor->canSeek(offset, mode)) {
        position = decompressor->seek(offset, mode);
        return position;
    }
    if (mode == kSeekCurrent) {
        if (offset > 0) skip(offset);
    } else if (mode == kSeekSet) {
        if (offset >= position)
            skip(offset - position);
        else
            reset(); // back to the start; the stream does not move on to the target
    }
    return position;
}

int64 FCompressionStream::tell() {
    return position;
}

void FCompressionStream::reset() {
    if (position == 0) return;
    if (decompressor) {
        if (decompressor->canSeek(0, kSeekSet)) position = decompressor->seek(0, kSeekSet);
        if (position != 0) {
            // The compressed data begins at the start of the underlying stream.
            decompressor->end();
            if (stream) stream->seek(0, kSeekSet, nullptr);
            decompressor->init(stream);
            failed = false;
        }
    }
    position = 0;
}

void FCompressionStream::flush() {
    if (compressor) compressor->flush();
}

//------------------------------------------------------------------------------------------------------
// Size

tresult FCompressionStream::getSize(int64* size) {
    if (!engine || !decompressor) return kInternalError;
    if (!size) return kInvalidArgument;
    *size = expectedSize;
    return kResultOk;
}

tresult FCompressionStream::setSize(int64 /*newSize*/) {
    return kNotImplemented;
}

//------------------------------------------------------------------------------------------------------
// Stream routines

FCompressionEngine* FCompressionStream::getDefaultEngine() {
    const int32 count = ComponentHook::countComponents(kCompressionEngineCategory);
    for (int32 index = 0; index < count; ++index) {
        FCompressionEngine* candidate = FCompressionEngine::takeEngine(
            ComponentHook::createComponentAt(nullptr, kCompressionEngineCategory, index));
        if (candidate && candidate->getFlags() == FCompressionEngine::kGeneralPurpose) return candidate;
        if (candidate) candidate->release();
    }
    return nullptr;
}

float FCompressionStream::estimateRatio(IBStream* source, FCompressionEngine* engine, float level) {
    // The compressed bytes are only counted: a memory stream serves as the counter.
    IPtr<FMemoryStream> counter(new (std::nothrow) FMemoryStream, false);
    if (!counter) return 1.0f;
    bool allTaken = true;
    int64 total = 0;
    {
        IPtr<FCompressionStream> compression(new (std::nothrow) FCompressionStream(counter, engine), false);
        if (compression && compression->openCompression(level)) {
            uint8 sample[kEstimateSampleSize];
            int32 got = 0;
            do {
                got = readSome(source, sample, kEstimateSampleSize);
                allTaken = compression->writeRaw(sample, got) == got;
                total += got;
            } while (total < kEstimateSampleSize && allTaken && got > 0);
        }
    } // destroying the compression stream finishes the compressed data in the counter
    if (!allTaken || total <= 0) return 1.0f;
    return static_cast<float>(counter->getSize()) / static_cast<float>(total);
}

bool FCompressionStream::compressStream(IBStream* source, IBStream* target, FCompressionEngine* engine, float level,
                                        UProgressHook* progress) {
    IPtr<FCompressionStream> compression(new (std::nothrow) FCompressionStream(target, engine), false);
    if (!compression || !compression->openCompression(level)) return false;
    std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[kCopyBufferSize]);
    if (!buffer) return false;
    bool result = true;
    int64 total = 0;
    int32 got = 0;
    do {
        got = readSome(source, buffer.get(), kCopyBufferSize);
        result = compression->writeRaw(buffer.get(), got) == got;
        if (progress) {
            total += got;
            if (reportProgress(progress, total)) result = false;
        }
    } while (result && got > 0);
    return result; // releasing the compression stream finishes the compressed data
}

bool FCompressionStream::decompressStream(IBStream* source, IBStream* target, FCompressionEngine* engine,
                                          UProgressHook* progress, int32 bufferSize) {
    IPtr<FCompressionStream> compression(new (std::nothrow) FCompressionStream(source, engine), false);
    if (!compression || !compression->openDecompression(-1)) return false;
    if (bufferSize < 1) bufferSize = kCopyBufferSize;
    std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[static_cast<size_t>(bufferSize)]);
    if (!buffer) return false;
    bool result = true;
    int64 total = 0;
    int64 got = 0;
    do {
        got = compression->readRaw(buffer.get(), bufferSize);
        int32 written = 0;
        if (got > 0 && (!target || target->write(buffer.get(), static_cast<int32>(got), &written) != kResultOk))
            written = 0;
        written = boundedCount(written, static_cast<int32>(got));
        result = written == got;
        if (progress) {
            total += written;
            if (reportProgress(progress, total)) result = false;
        }
    } while (result && got > 0);
    return result && !compression->hasFailed();
}

IBStream* FCompressionStream::makeSeekable(IBStream* stream) {
    if (!stream) return nullptr;
    IPtr<FObject> object(objectBehind(stream), false);
    if (!object || !object->isTypeOf(staticClassName(), true)) {
        stream->addRef();
        return stream;
    }
    auto* compression = static_cast<FCompressionStream*>(object.get());
    auto* memory = new (std::nothrow) FMemoryStream;
    if (!memory) return nullptr;
    // Read as the bytes arrive rather than sizing the memory to the promised size first: the size may come
    // from a damaged file, and data that ends early leaves no padding behind.
    if (compression->expectedSize > 0) {
        std::unique_ptr<uint8[]> chunk(new (std::nothrow) uint8[kCopyBufferSize]);
        int64 left = chunk ? compression->expectedSize : 0;
        while (left > 0) {
            const int64 got = compression->readRaw(chunk.get(), std::min<int64>(left, kCopyBufferSize));
            if (got <= 0 || memory->writeRaw(chunk.get(), got) != got) break;
            left -= got;
        }
    }
    if (compression->hasFailed()) {
        memory->release();
        return nullptr;
    }
    memory->reset();
    return memory;
}

//------------------------------------------------------------------------------------------------------
// SeekableStreamCopy

SeekableStreamCopy::SeekableStreamCopy(FStream* stream) : stream(stream) {
    if (!stream || !stream->isTypeOf(FCompressionStream::staticClassName(), true)) return;
    auto* compression = static_cast<FCompressionStream*>(stream);
    const auto size = static_cast<int32>(compression->getExpectedSize());
    if (size <= 0) return;
    buffer = new (std::nothrow) CmBuffer;
    if (!buffer) return;
    const uint32 delivered = readIntoBuffer(*compression, *buffer, static_cast<uint32>(size));
    // Damaged data gets no copy: reads go to the compression stream, which reports the failure.
    if (!compression->hasFailed()) memoryStream = new (std::nothrow) FMemoryStream(buffer->getMemory(), delivered);
}

SeekableStreamCopy::~SeekableStreamCopy() {
    if (memoryStream) memoryStream->release();
    if (buffer) buffer->release();
}

FStream* SeekableStreamCopy::get() const {
    return memoryStream ? static_cast<FStream*>(memoryStream) : stream;
}

} // namespace Korvane
