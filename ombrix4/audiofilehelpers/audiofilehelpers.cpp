#include "ombrix4/audiofilehelpers/audiofilehelpers.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/rex2/rex2filehandler.h"
#include "base/core/values/truncation.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "ombrix4/midi/players/slicelist.h"

namespace Ombrix {

using namespace Korvane;

namespace {

constexpr const char8* kSliceList = "AudioREXSliceList";
constexpr const char8* kTempo = "MusicalTempo";
constexpr const char8* kPPQBase = "MusicalPPQBase";
constexpr const char8* kMarkerStart = "AudioMarkerStart";
constexpr const char8* kMarkerEnd = "AudioMarkerEnd";
constexpr const char8* kMarkerRefTime = "AudioMarkerRefTime";

// A number of the set, integer or floating point; 0 when absent.
double numberOf(const KrMedia::PAttributes& set, const char8* key) {
    int64 whole = 0;
    if (set.getInt(key, whole)) return static_cast<double>(whole);
    double value = 0;
    return set.getFloat(key, value) ? value : 0;
}

FNFileSystem& fileSystem() {
    return FNFileSystem::instance();
}

template <class T> struct Held {
    T* object = nullptr;
    explicit Held(T* object) : object(object) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (object) object->release();
    }
    T* take() {
        T* taken = object;
        object = nullptr;
        return taken;
    }
};

// The path of the wave copy: the folder "wav" beside the file (created when missing) and the file's name
// with the extension ".wav". Null when the folder cannot be made.
FNPath* waveCopyPath(AudioFile* audioFile) {
    FPath* source = audioFile->getUrl();
    if (!source) return nullptr;
    Held<FNPath> folder(new (std::nothrow) FNPath(source->getFullPathText(), FPath::kFile));
    if (!folder.object || !folder.object->makeFolderPath()) return nullptr;
    folder.object->descendTo(String("wav"), FPath::kFolder);
    if (!fileSystem().exists(folder.object) && !fileSystem().createFolder(folder.object)) return nullptr;
    String name;
    source->getNameWithoutExtension(name);
    name.append(String(".wav"));
    folder.object->descendTo(name, FPath::kFile);
    String fullText;
    folder.object->getFullPath(fullText);
    // Made again from its text, so that the path carries the file type its extension names.
    return new (std::nothrow) FNPath(fullText, FPath::kFile);
}

} // namespace

REX2FileHandler* asSlicedLoopHandler(AudioFileHandler* handler) {
    return handler && handler->isTypeOf("REX2FileHandler") ? static_cast<REX2FileHandler*>(handler) : nullptr;
}

bool readSliceList(AudioFile* audioFile, SliceList& sliceList) {
    if (!audioFile) return false;
    const KrMedia::PAttributes& set = audioFile->attributeSet();
    IHostList* list = AudioFile::asObjectList(set.getObject(kSliceList));
    if (!list) return false;
    const int32 count = list->count();
    if (count > 0) {
        sliceList.tempo = static_cast<float>(numberOf(set, kTempo));
        sliceList.ticksPerQuarter = truncateToInt32(numberOf(set, kPPQBase));
        const auto rate = static_cast<float>(numberOf(set, AudioFileKeys::kSampleRate));
        for (int32 i = 0; i < count; ++i) {
            CmObject* element = CmObject::fromUnknown(list->at(i));
            // Only attribute sets describe slices.
            if (!element || !element->isTypeOf("PAttributes")) continue;
            const auto& record = *static_cast<KrMedia::PAttributes*>(element);
            sliceList.append(nullptr, truncateToInt32(numberOf(record, kMarkerStart)),
                             truncateToInt32(numberOf(record, kMarkerEnd)),
                             truncateToInt32(numberOf(record, kMarkerRefTime)), rate);
        }
    }
    list->release();
    return true;
}

bool renderSlicedLoop(AudioFile* audioFile, SliceList& sliceList, AudioFile** waveFile) {
    if (!audioFile || !asSlicedLoopHandler(audioFile->getHandler())) return false;
    if (!waveFile) return readSliceList(audioFile, sliceList);
    *waveFile = nullptr;
    Held<FNPath> path(waveCopyPath(audioFile));
    if (!path.object) return false;
    bool ok = true;
    if (!fileSystem().exists(path.object)) {
        // The copy is decoded through the sliced loop's own handler.
        Held<AudioFile> target(openAudioFile(path.object, true));
        const int64 frames = audioFile->getFrameCount();
        ok = target.object && frames >= 0 &&
             copyFramesTo(audioFile, 0, frames, target.object, audioFile->getSampleSize(), audioFile->getSampleRate(),
                          -1) == 0;
    }
    Held<AudioFile> wave(openAudioFile(path.object, false));
    if (!wave.object || !wave.object->isValid()) return false;
    if (ok) ok = readSliceList(audioFile, sliceList);
    if (ok) *waveFile = wave.take();
    return ok;
}

bool loadSliceInfo(AudioFile* audioFile, SliceList& sliceList, AudioFile** waveFile) {
    if (!audioFile) return false;
    audioFile->isValid();
    if (renderSlicedLoop(audioFile, sliceList, waveFile)) return true;
    return readSliceList(audioFile, sliceList);
}

bool hasSlices(AudioFile* audioFile) {
    SliceList scratch;
    return loadSliceInfo(audioFile, scratch, nullptr);
}

} // namespace Ombrix
