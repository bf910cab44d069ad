#include "base/audiofiles/rex2/rex2library.h"

#include "base/audiofiles/rex2/rex2filehandler.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streams/fstream.h"
#include "base/os/module/osmodule.h"

#include <new>

namespace Korvane::REX2Library {

namespace {

// The 14 entry points, all required.
enum Entry {
    kOpen,
    kClose,
    kCreate,
    kDelete,
    kGetInfo,
    kGetInfoFromBuffer,
    kGetCreatorInfo,
    kGetSliceInfo,
    kSetOutputSampleRate,
    kRenderSlice,
    kStartPreview,
    kStopPreview,
    kRenderPreviewBatch,
    kSetPreviewTempo,
    kEntryCount
};
constexpr const char* kEntryNames[kEntryCount] = {"Open",
                                                  "Close",
                                                  "REXCreate",
                                                  "REXDelete",
                                                  "REXGetInfo",
                                                  "REXGetInfoFromBuffer",
                                                  "REXGetCreatorInfo",
                                                  "REXGetSliceInfo",
                                                  "REXSetOutputSampleRate",
                                                  "REXRenderSlice",
                                                  "REXStartPreview",
                                                  "REXStopPreview",
                                                  "REXRenderPreviewBatch",
                                                  "REXSetPreviewTempo"};

// Process-wide state of the binding. Loading, documents and previews are used from one thread at a time.
struct Binding {
    Os::ModuleHandle module = nullptr;
    void* entries[kEntryCount] = {};
    int32 useCount = 0;
    bool loadedForDocuments = false;
    int32 liveDocuments = 0;
    bool shuttingDown = false;
    bool previews = false;
};
Binding& binding() {
    static Binding state;
    return state;
}

template <class Function> Function entry(Entry which) {
    return reinterpret_cast<Function>(binding().entries[which]);
}

// The loader's code for a failed load: a library that is not there, or another failure.
int32 failureCode(const std::string& message) {
    if (message.find("No such file") != std::string::npos ||
        message.find("cannot open shared object") != std::string::npos)
        return kNotFound;
    return kNotLoaded;
}

using OpenFunction = char (*)();
using CloseFunction = void (*)();
using CreateFunction = int32 (*)(void**, const char*, int32, void*, void*);
using DeleteFunction = int32 (*)(void**);
using InfoFunction = int32 (*)(void*, int32, int32*);
using SliceInfoFunction = int32 (*)(void*, int32, int32, int32*);
using RenderSliceFunction = int32 (*)(void*, int32, int32, float**);
using PreviewFunction = int32 (*)(void*);
using RenderPreviewFunction = int32 (*)(void*, int32, float**);

OneTimeProcedure rex2Startup(true, &probe, "REX2FileHandler", 55);
OneTimeProcedure rex2Shutdown(false, &shutDown, "REX2FileHandler", 50);

} // namespace

const std::vector<std::string>& libraryNames() {
    static const std::vector<std::string> names = {"REX Shared Library Debugging.so", "REX Shared Library Testing.so",
                                                   "REX Shared Library.so"};
    return names;
}

int32 checkVersion(uint32 major, uint32 minor, uint32 build) {
    if (major == 0) return kWrongVersion;
    if (major > 1) return kTooNew;
    const uint64 version = major * 1000000ull + minor * 1000ull + build;
    if (version < 1001001 || version >= 1007000) return kWrongVersion;
    return kOk;
}

int32 load() {
    Binding& state = binding();
    if (state.module) {
        ++state.useCount;
        return kAlreadyLoaded;
    }
    int32 code = kNotLoaded;
    Os::ModuleHandle module = nullptr;
    for (const std::string& name : libraryNames()) {
        module = Os::loadModule(name);
        if (module) break;
        code = failureCode(Os::moduleError());
    }
    if (!module) return code;
    // A shared object carries no version resource here: its version reads as 0.0.0, outside the window.
    code = checkVersion(0, 0, 0);
    if (code != kOk) {
        Os::unloadModule(module);
        return code;
    }
    state.module = module;
    state.useCount = 1;
    bool complete = true;
    for (int32 i = 0; i < kEntryCount; ++i) {
        state.entries[i] = Os::findModuleSymbol(module, kEntryNames[i]);
        complete = complete && state.entries[i];
    }
    if (complete && entry<OpenFunction>(kOpen)()) return kOk;
    for (void*& pointer : state.entries)
        pointer = nullptr;
    Os::unloadModule(module);
    state.module = nullptr;
    state.useCount = 0;
    return kNotLoaded;
}

void unload() {
    Binding& state = binding();
    if (state.useCount > 0) --state.useCount;
    if (state.useCount > 0 || !state.module) return;
    if (state.entries[kClose]) entry<CloseFunction>(kClose)();
    for (void*& pointer : state.entries)
        pointer = nullptr;
    Os::unloadModule(state.module);
    state.module = nullptr;
}

bool isLoaded() {
    return binding().module != nullptr;
}

bool previewsEnabled() {
    return binding().previews;
}

bool probe() {
    if (load() != kOk) return true; // no library: the type stays unregistered, previews disabled
    unload();
    binding().previews = true;
    REX2FileHandler::registerType();
    return true;
}

bool shutDown() {
    Binding& state = binding();
    if (state.loadedForDocuments && state.liveDocuments == 0) {
        unload();
        state.loadedForDocuments = false;
    }
    state.shuttingDown = true;
    return true;
}

// ---- Document ----

Document::Document(FStream* stream) {
    Binding& state = binding();
    ++state.liveDocuments;
    if (!state.loadedForDocuments && load() == kOk) state.loadedForDocuments = true;
    if (!state.loadedForDocuments || !stream) return;
    int64 length = stream->seek(0, FStreamer::kSeekEnd);
    if (length <= 0 || length > 0x7FFFFFFF || stream->seek(0, FStreamer::kSeekSet) != 0) return;
    fileData.resize(static_cast<size_t>(length));
    if (stream->readRaw(fileData.data(), length) != length) {
        fileData.clear();
        return;
    }
    void* made = nullptr;
    if (!state.entries[kCreate] ||
        entry<CreateFunction>(kCreate)(&made, fileData.data(), static_cast<int32>(length), nullptr, nullptr) != kOk)
        return;
    if (entry<InfoFunction>(kGetInfo)(made, sizeof info, info) != kOk) {
        entry<DeleteFunction>(kDelete)(&made);
        return;
    }
    handle = made;
}

Document::~Document() {
    Binding& state = binding();
    if (handle && state.entries[kDelete]) entry<DeleteFunction>(kDelete)(&handle);
    if (state.liveDocuments > 0) --state.liveDocuments;
    if (state.loadedForDocuments && state.liveDocuments == 0 && state.shuttingDown) {
        unload();
        state.loadedForDocuments = false;
    }
}

int32 Document::getSliceInfo(int32 index, int32& position, int32& length) const {
    if (!handle || !binding().entries[kGetSliceInfo]) return kNotAvailable;
    int32 fields[2] = {};
    const int32 result = entry<SliceInfoFunction>(kGetSliceInfo)(handle, index, 8, fields);
    position = fields[0];
    length = fields[1];
    return result;
}

int32 Document::renderSlice(int32 index, int32 frames, float* left, float* right) const {
    if (!handle || !binding().entries[kRenderSlice]) return kNotAvailable;
    float* buffers[2] = {left, right};
    return entry<RenderSliceFunction>(kRenderSlice)(handle, index, frames, buffers);
}

int32 Document::startPreview() const {
    if (!handle || !binding().entries[kStartPreview]) return kNotAvailable;
    return entry<PreviewFunction>(kStartPreview)(handle);
}

int32 Document::stopPreview() const {
    if (!handle || !binding().entries[kStopPreview]) return kNotAvailable;
    return entry<PreviewFunction>(kStopPreview)(handle);
}

int32 Document::renderPreview(int32 frames, float* left, float* right) const {
    if (!handle || !binding().entries[kRenderPreviewBatch]) return kNotAvailable;
    float* buffers[2] = {left, right};
    return entry<RenderPreviewFunction>(kRenderPreviewBatch)(handle, frames, buffers);
}

int64 sliceGap(int32 sampleRate) {
    return static_cast<int64>(static_cast<float>(sampleRate) * 0.25f);
}

int64 previewLength(int32 ticks, int32 tempo, int32 sampleRate) {
    if (tempo <= 0) return 0;
    return static_cast<int64>(ticks * (60.0 / (tempo / 1000.0)) / 15360.0 * sampleRate);
}

} // namespace Korvane::REX2Library
