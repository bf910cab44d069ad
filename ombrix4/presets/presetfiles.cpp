#include "ombrix4/presets/presetfiles.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/compression/fcompressionstream.h"
#include "base/io/compression/zlibengine.h"
#include "base/plugininterface/presets/presetfile.h"
#include "ombrix4/documents/actionprocessor.h"
#include "ombrix4/documents/docinterfaces.h"
#include "ombrix4/documents/docnaming.h"
#include "ombrix4/documents/documentfiles.h"
#include "ombrix4/documents/documentstreams.h"
#include "ombrix4/documents/sharedops.h"

#include <zlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Ombrix {

using namespace Korvane;

namespace {

tresult writeWord(IBStream* stream, uint32 value) {
    uint8 bytes[4] = {static_cast<uint8>(value), static_cast<uint8>(value >> 8), static_cast<uint8>(value >> 16),
                      static_cast<uint8>(value >> 24)};
    int32 written = 0;
    const tresult result = stream->write(bytes, 4, &written);
    if (result != kResultOk) return result;
    return written == 4 ? kResultOk : kResultFalse;
}

tresult readWord(IBStream* stream, uint32& value) {
    uint8 bytes[4] = {};
    int32 got = 0;
    const tresult result = stream->read(bytes, 4, &got);
    if (result != kResultOk) return result;
    if (got != 4) return kResultFalse;
    value = static_cast<uint32>(bytes[0]) | static_cast<uint32>(bytes[1]) << 8 | static_cast<uint32>(bytes[2]) << 16 |
            static_cast<uint32>(bytes[3]) << 24;
    return kResultOk;
}

enum class PresetKind { none, slot, layer };

PresetKind kindOf(IObjectDoc* document) {
    if (queryISlotDoc(document)) return PresetKind::slot;
    if (queryILayerDoc(document)) return PresetKind::layer;
    return PresetKind::none;
}

const char8* elementOf(PresetKind kind) {
    return kind == PresetKind::slot ? "slot" : "layer";
}

std::mutex classIdLock;
std::vector<FUID>& classIds() {
    static std::vector<FUID> ids;
    return ids;
}

FCompressionEngine* newEngine() {
    if (FCompressionEngine* engine = FCompressionStream::getDefaultEngine()) return engine;
    return new ZLib::ZLibEngine;
}

// Inflates the whole body into memory: exactly one complete zlib stream (its checksum verified) that
// fills the body, and no more than the limit.
bool inflate(const uint8* data, int64 size, std::vector<uint8>& out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    uint8 block[65536];
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = block;
        zs.avail_out = sizeof block;
        status = ::inflate(&zs, Z_NO_FLUSH);
        const size_t produced = sizeof block - zs.avail_out;
        if (static_cast<int64>(out.size() + produced) > kPresetMaxInflatedSize)
            status = Z_MEM_ERROR;
        else
            out.insert(out.end(), block, block + produced);
        if (status == Z_BUF_ERROR && zs.avail_in == 0) break; // the body ends inside the stream
    }
    const bool whole = status == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return whole && !out.empty();
}

int32 failureResult(IObjectDoc* document) {
    if (IObjectContext* context = document->getContext(true))
        if (LoadProgressInfo* progress = context->getLoadProgressInfo()) return progress->translateLoadError(1);
    return 1;
}

} // namespace

tresult writeStateHeader(IBStream* stream, int32 bodySize, bool controllerState) {
    if (!stream) return kInvalidArgument;
    tresult result = writeWord(stream, kStateMagic);
    if (result == kResultOk && controllerState) result = writeWord(stream, kStateControllerMarker);
    if (result == kResultOk) result = writeWord(stream, kStateVersion);
    if (result == kResultOk) result = writeWord(stream, static_cast<uint32>(bodySize));
    return result;
}

tresult readStateHeader(IBStream* stream, uint32& magic, uint32& version, int32& bodySize, bool controllerState) {
    magic = 0;
    version = 0;
    bodySize = 0;
    if (!stream) return kInvalidArgument;
    tresult result = readWord(stream, magic);
    if (result != kResultOk) return result;
    if (controllerState) {
        uint32 marker = 0;
        result = readWord(stream, marker);
        if (result != kResultOk) return result;
        if (marker != kStateControllerMarker) return kResultFalse;
    }
    result = readWord(stream, version);
    if (result != kResultOk) return result;
    uint32 size = 0;
    result = readWord(stream, size);
    if (result != kResultOk) return result;
    bodySize = static_cast<int32>(size);
    if (size < 1 || size > static_cast<uint32>(kStateMaxBodySize)) return -1;
    return kResultOk;
}

tresult patchStateHeaderSize(IBStream* stream, int32 bodySize, bool controllerState) {
    if (!stream) return kInvalidArgument;
    stream->seek(controllerState ? 12 : 8, 0, nullptr);
    const tresult result = writeWord(stream, static_cast<uint32>(bodySize));
    if (result != kResultOk) return result;
    stream->seek(0, 0, nullptr);
    return kResultOk;
}

int32 presetUnitKindOfText(const char8* unitTypePath) {
    if (!unitTypePath) return 2;
    const std::string text(unitTypePath);
    if (text.find("program/layer") != std::string::npos) return 0;
    if (text.find("program") != std::string::npos) return 1;
    return 2;
}

void registerPresetClassId(const FUID& classId) {
    std::lock_guard<std::mutex> guard(classIdLock);
    auto& ids = classIds();
    if (std::find(ids.begin(), ids.end(), classId) == ids.end()) ids.push_back(classId);
}

bool isKnownPluginClassId(const FUID& classId) {
    std::lock_guard<std::mutex> guard(classIdLock);
    auto& ids = classIds();
    return std::find(ids.begin(), ids.end(), classId) != ids.end();
}

int32 loadPresetFromStream(IBStream* stream, IObjectDoc* document, bool xmlForm) {
    if (!stream || !document) return 1;
    const PresetKind kind = kindOf(document);
    if (kind == PresetKind::none) return 1;

    // The chunk: checked by the container against the stream's real size.
    Qev::PresetFile file(stream);
    if (!file.readChunkList() || !isKnownPluginClassId(file.getClassID())) return failureResult(document);
    const Qev::PresetFile::Entry* chunk = file.getEntry(Qev::ChunkType::kProgramData);
    if (!chunk || chunk->size < 16) return failureResult(document);
    if (stream->seek(chunk->offset + 4, 0, nullptr) != kResultOk) return failureResult(document);
    uint32 magic = 0;
    uint32 version = 0;
    int32 bodySize = 0;
    const tresult header = readStateHeader(stream, magic, version, bodySize, false);
    if (header != kResultOk) return header;
    if (bodySize > chunk->size - 16) return failureResult(document);
    std::vector<uint8> body(static_cast<size_t>(bodySize));
    int32 got = 0;
    if (stream->read(body.data(), bodySize, &got) != kResultOk || got != bodySize) return failureResult(document);

    // Every list is read before anything is restored.
    IPtr<FAttributes> first(new FAttributes, false);
    IPtr<FAttributes> second(new FAttributes, false);
    bool haveSecond = false;
    if (xmlForm) {
        IPtr<FMemoryStream> memory(new FMemoryStream(body.data(), bodySize), false);
        if (!readAttributesXml(memory, elementOf(kind), *first)) return failureResult(document);
    } else {
        std::vector<uint8> plain;
        if (!inflate(body.data(), bodySize, plain)) return failureResult(document);
        IPtr<FMemoryStream> memory(new FMemoryStream(plain.data(), static_cast<int64>(plain.size())), false);
        if (!readAttributesBinary(memory, *first)) return failureResult(document);
        if (kind == PresetKind::slot)
            haveSecond = memory->tell() < memory->getSize() && readAttributesBinary(memory, *second);
    }

    IObjectDoc* target = document;
    if (kind == PresetKind::slot && !xmlForm) {
        target = queryISlotDoc(document)->getProgram();
        if (!target) return failureResult(document);
    }
    if (!restoreDocument(target, *first, static_cast<int32>(kStateVersion))) return failureResult(document);
    if (haveSecond) restoreDocument(document, *second, static_cast<int32>(kStateVersion));
    return 0;
}

int32 loadPresetFromUrl(const std::u16string& path, IObjectDoc* document, bool xmlForm) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(pathToUtf8(path), bytes, int64(kStateMaxBodySize) + 0x100000)) return 1;
    IPtr<FMemoryStream> stream(new FMemoryStream(bytes.data(), static_cast<int64>(bytes.size())), false);
    IObjectContext* context = document ? document->getContext(true) : nullptr;
    if (context) context->setLoadFileName(path);
    const int32 result = loadPresetFromStream(stream, document, xmlForm);
    if (context) context->setLoadFileName(u"");
    return result;
}

int32 writePreset(IBStream* stream, IObjectDoc* document, const FUID& classId, bool xmlForm) {
    if (!stream || !document) return 1;
    IPtr<FMemoryStream> memory(new FMemoryStream, false);
    if (writeStateHeader(memory, 0, false) != kResultOk) return 1;
    const PresetKind kind = kindOf(document);
    if (kind == PresetKind::none) return 1;
    if (xmlForm) {
        if (!writeDocumentXml(memory, elementOf(kind), document)) return 1;
    } else {
        IPtr<FMemoryStream> compressed(new FMemoryStream, false);
        {
            IPtr<FCompressionEngine> engine(newEngine(), false);
            IPtr<FCompressionStream> deflater(new FCompressionStream(compressed, engine), false);
            if (!deflater->openCompression(0.5f)) return 1;
            bool ok = true;
            if (kind == PresetKind::layer) {
                ok = writeDocumentBinary(deflater, document);
            } else {
                if (IObjectDoc* program = queryISlotDoc(document)->getProgram())
                    ok = writeDocumentBinary(deflater, program);
                ok = ok && writeDocumentBinary(deflater, document);
            }
            if (!ok) return 1;
        } // the compressed data is complete once the compression stream is gone
        if (memory->writeRaw(compressed->getData(), compressed->getSize()) != compressed->getSize()) return 1;
    }
    const int64 end = memory->getSize();
    if (end - 12 > kStateMaxBodySize) return 1;
    if (patchStateHeaderSize(memory, static_cast<int32>(end - 12), false) != kResultOk) return 1;
    Qev::PresetFile file(stream);
    file.setClassID(classId);
    if (!file.storeProgramData(static_cast<IBStream*>(memory.get()), 0)) return 1;
    if (!file.writeChunkList()) return 1;
    return 0;
}

int32 writePresetForUrl(IBStream* stream, const std::u16string& path, IObjectDoc* document, const FUID& classId,
                        bool xmlForm) {
    IObjectContext* context = document && !path.empty() ? document->getContext(true) : nullptr;
    if (context) context->setSaveFileName(path);
    const int32 result = writePreset(stream, document, classId, xmlForm);
    if (context) context->setSaveFileName(u"");
    return result;
}

int32 savePresetToUrl(const std::u16string& path, IObjectDoc* document, const FUID& classId, bool xmlForm) {
    if (!document || path.empty()) return 1;
    const bool ok = writeFileReplacing(pathToUtf8(path), [&](IBStream* stream) {
        return writePresetForUrl(stream, path, document, classId, xmlForm) == 0;
    });
    return ok ? 0 : 1;
}

namespace {
std::mutex factoryLock;
PresetDocumentFactories documentFactories;
} // namespace

void setPresetDocumentFactories(const PresetDocumentFactories& factories) {
    std::lock_guard<std::mutex> guard(factoryLock);
    documentFactories = factories;
}

int32 loadSlotPreset(const std::u16string* path, IBStream* stream, IObjectDoc* targetSlot, bool xmlForm) {
    ISlotDoc* target = queryISlotDoc(targetSlot);
    if (!target) return -1;
    PresetDocumentFactories factories;
    {
        std::lock_guard<std::mutex> guard(factoryLock);
        factories = documentFactories;
    }
    if (!factories.newSlot || !factories.newProgram) return -1;
    IPtr<IObjectDoc> slot(factories.newSlot(), false);
    IPtr<IObjectDoc> program(factories.newProgram(), false);
    ISlotDoc* slotDoc = queryISlotDoc(slot);
    if (!slotDoc || !program) return -1;
    IPtr<ObjectContext> context(new ObjectContext, false);
    IObjectContext* targetContext = targetSlot->getContext(true);
    int32 result = -1;
    {
        ProgressInfoScope scope(targetContext ? targetContext->getLoadProgressInfo() : nullptr,
                                targetContext ? static_cast<IObjectContext*>(context) : nullptr, false);
        slot->setContext(context);
        if (path)
            if (LoadProgressInfo* progress = context->getLoadProgressInfo())
                progress->setStatusText(nameWithoutExtension(*path));
        program->setContext(context);
        slotDoc->setProgram(program);
        if (path)
            result = loadPresetFromUrl(*path, slot, xmlForm);
        else if (stream)
            result = loadPresetFromStream(stream, slot, xmlForm);
        slot->setContext(nullptr);
    }
    slotDoc->setProgram(nullptr);
    program->setContext(nullptr);
    if (result != 0) return result;
    if (!fixObjectDoc(program, targetSlot, true, 3)) return -1;

    ExecuterGroup group(actionProcessorOf(targetSlot), kUndoDocument, CommandTitles::kLoadSlotPreset);
    if (!program->getName().empty()) {
        if (!target->setProgram(nullptr)) return -1;
        program->setContext(targetContext);
        if (!target->setProgram(program)) return -1;
    }
    IObjectDoc* current = target->getProgram();
    if (!current) return 0; // the group is cancelled on return
    // Without a media registry the file's unit kind is unknown, so it is taken as no layer preset.
    if (path) current->setAttribute("path", *path);
    group.close(formatTitle(CommandTitles::kLoad, current->getName()));
    return 0;
}

} // namespace Ombrix
