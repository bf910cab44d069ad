#include "base/audiofiles/file/audiofile.h"

#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/audiofiles/handlers/handlerstreams.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/streams/audioaccessstream.h"
#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/text/fstring.h"
#include "base/core/thread/flock.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fpath.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Korvane {

namespace Keys = AudioFileKeys;

// The record "AudioFile" (no identifier), and two unnamed records by which the class factory makes
// files for writers and readers.
MetaClass AudioFile::metaClassRecord("AudioFile", &AudioFile::newInstance, nullptr, &AudioStream::metaClassRecord, 0);

FObject* AudioFile::newInstance() {
    return static_cast<AudioStream*>(new (std::nothrow) AudioFile);
}

CmObject* AudioFile::clone() const {
    return new (std::nothrow) AudioFile(*this);
}

namespace {

FObject* newFileForWriting() {
    return static_cast<AudioStream*>(new (std::nothrow) AudioFile(nullptr, true));
}

MetaClass creatorRecord(nullptr, &newFileForWriting, IAudioFileCreator::iid.toTUID(), nullptr, 0);
MetaClass readerRecord(nullptr, &AudioFile::newInstance, IAudioFileReader::iid.toTUID(), nullptr, 0);

// Flags words the file passes with its keys.
constexpr int32 kFlagsFormat = 2;
constexpr int32 kFlagsLayout = 1;
constexpr int32 kFlagsPath = 10;
constexpr int32 kFlagsName = 8;
constexpr int32 kFlagsNewMUID = 6;
constexpr int32 kFlagsChunk = 9;

constexpr int32 kReadWriteMode = 15;
constexpr float kDefaultRate = 44100.0f;

// A number attribute of either kind.
bool numberOf(const KrMedia::PAttributes& set, const char8* key, double& value) {
    const AttrVariant* stored = set.peek(key);
    if (!stored) return false;
    if (stored->getType() == AttrVariant::kInteger) {
        value = static_cast<double>(stored->getInt());
        return true;
    }
    if (stored->getType() == AttrVariant::kFloat) {
        value = stored->getFloat();
        return true;
    }
    return false;
}

int64 intOr(const KrMedia::PAttributes& set, const char8* key, int64 fallback) {
    const AttrVariant* stored = set.peek(key);
    if (!stored) return fallback;
    if (stored->getType() == AttrVariant::kInteger) return stored->getInt();
    double value = stored->getFloat();
    // A float where a count is expected: only a representable value counts.
    if (stored->getType() != AttrVariant::kFloat || !std::isfinite(value) || std::fabs(value) >= 9.2e18)
        return fallback;
    return static_cast<int64>(value);
}

int32 clampInt32(int64 value) {
    if (value > 2147483647) return 2147483647;
    if (value < -2147483647 - 1) return -2147483647 - 1;
    return static_cast<int32>(value);
}

FUnknown* asUnknown(CmObject* object) {
    return object ? static_cast<FUnknown*>(static_cast<FObject*>(object)) : nullptr;
}

// A clone of the path for "FilePath" (taken over by the variant).
AttrVariant pathValue(FPath* path) {
    CmObject* copy = path ? path->clone() : nullptr;
    return AttrVariant(asUnknown(copy), true);
}

FNFileSystem& fileSystem() {
    return FNFileSystem::instance();
}

} // namespace

ILock& AudioFile::fileModelLock() {
    static FLock* lock = new FLock("FLock");
    return *lock;
}

// ---- Construction ----

AudioFile::AudioFile(FPath* newPath, bool forWriting) : attributes(new KrMedia::PAttributes) {
    if (newPath) {
        newPath->addRef();
        path = newPath;
        resetAttributes(false);
        findHandler();
    } else {
        resetAttributes(false);
    }
    if (forWriting) state |= kHeaderLoaded;
}

AudioFile::AudioFile(const AudioFile& other)
    : AudioStream(other), KrMedia::IMedium(), IAudioFileCreator(), IAudioFileReader(),
      attributes(new KrMedia::PAttributes) {
    state = other.state;
    loopCapacity = other.loopCapacity;
    loops = other.loops;
    attributes->copyFrom(*other.attributes);
    if (other.path) {
        path = static_cast<FPath*>(other.path->clone());
        if (path) {
            attributes->set(Keys::kFilePath, pathValue(path), kFlagsPath);
            findHandler();
        }
    }
}

AudioFile::~AudioFile() {
    setHandler(nullptr);
    if ((state & kTemporary) && !(state & (kPersisted | kUnreadable)) && path) fileSystem().removeFile(path);
    if (path) path->release();
    path = nullptr;
    dropFileBlockCache(this);
    attributes->release();
}

tresult AudioFile::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IAudioFileCreator)
    KR_QUERY_INTERFACE(queryIid, obj, IAudioFileReader)
    KR_QUERY_INTERFACE(queryIid, obj, KrMedia::IMedium)
    return AudioStream::queryInterface(queryIid, obj);
}

void AudioFile::setHandler(AudioFileHandler* newHandler) {
    if (handler == newHandler) return;
    if (handler) handler->release();
    handler = newHandler;
}

void AudioFile::findHandler() {
    AudioFileHandler::findHandler(this);
}

void AudioFile::setWriteRefused(bool refused) {
    if (refused)
        flags |= kRefusesWriteFlag;
    else
        flags &= ~kRefusesWriteFlag;
}

void AudioFile::markModified() {
    if (!(state & kLoading)) state |= kModified;
}

// ---- Header ----

bool AudioFile::ensureHeader() {
    if (state & kUnreadable) return false;
    if (state & kHeaderLoaded) return true;
    LockGuard guard(fileModelLock());
    if (!handler) return false;
    if (!(state & (kLoading | kHeaderLoaded | kUnreadable | kModified))) {
        if (handler->loadHeader()) {
            state |= kHeaderLoaded;
            fixFrameSize();
        } else {
            state |= kUnreadable;
        }
    }
    return true;
}

void AudioFile::fixFrameSize() {
    int64 channels = intOr(*attributes, Keys::kChannels, 0);
    int64 sampleSize = intOr(*attributes, Keys::kSampleSize, 16);
    // Values restored from documents are outside input: out-of-range counts give frame size 0.
    constexpr int64 kLimit = 0x7FFFFFFF;
    int64 frameSize = 0;
    if (channels >= 0 && channels <= kLimit && sampleSize >= 0 && sampleSize <= kLimit)
        frameSize = channels * ((sampleSize + 7) / 8);
    if (intOr(*attributes, Keys::kFrameSize, -1) != frameSize || !attributes->has(Keys::kFrameSize))
        attributes->setInt(Keys::kFrameSize, frameSize, kFlagsLayout);
}

bool AudioFile::hasPlainFrames() {
    ensureHeader();
    return !(state & kEncoded);
}

void AudioFile::resetAttributes(bool keepFormat) {
    AttrVariant archive;
    bool hadArchive = attributes->get(Keys::kArchivePath, archive);
    attributes->removeAll();
    if (hadArchive) attributes->set(Keys::kArchivePath, archive, 1);
    attributes->setString8(Keys::kMediaType, "Audio", kFlagsFormat);
    if (path) {
        attributes->set(Keys::kFilePath, pathValue(path), kFlagsPath);
        String name(path->name());
        if (!name.isWide()) name.toWideString();
        attributes->setString16(Keys::kFileName, name.text16(), kFlagsName);
    }
    if (keepFormat) return;
    attributes->setInt(Keys::kByteOrder, 0, kFlagsLayout);
    attributes->setInt(Keys::kFrameCount, 0, kFlagsFormat);
    attributes->setFloat(Keys::kSampleRate, kDefaultRate, kFlagsFormat);
    attributes->setInt(Keys::kFrameFormat, 0, kFlagsLayout);
    attributes->setInt(Keys::kFrameSize, 2, kFlagsLayout);
    attributes->setInt(Keys::kSampleFormat, 1, kFlagsLayout);
    attributes->setInt(Keys::kSampleSize, 16, kFlagsFormat);
    attributes->setInt(Keys::kChannels, 1, kFlagsFormat);
    loopCapacity = 0;
    loops.clear();
    state &= static_cast<uint16>(~kEncoded);
}

// ---- AudioStream ----

bool AudioFile::isValid() const {
    auto* self = const_cast<AudioFile*>(this);
    if (state & kHeaderRejected) return false;
    if (path && path->isTypeOf("FNPath")) {
        if (!path->isAbsolute()) return false;
        if ((state & kUnreadable) && !fileSystem().exists(path)) return false;
    }
    self->state &= static_cast<uint16>(~kUnreadable);
    if (!handler) self->findHandler();
    self->ensureHeader();
    if (!handler || !(state & kHeaderLoaded)) return false;
    return self->getFrameSize() > 0 && self->getSampleSize() > 7;
}

FPath* AudioFile::getUrl() const {
    return path;
}

bool AudioFile::setUrl(FPath* newPath) {
    if (newPath == path) return true;
    if (path) path->release();
    path = newPath;
    if (path) {
        path->addRef();
        attributes->set(Keys::kFilePath, pathValue(path), kFlagsPath);
    } else {
        attributes->remove(Keys::kFilePath);
    }
    findHandler();
    state &= static_cast<uint16>(~(kHeaderLoaded | kModified | kHeaderRejected | kUnreadable));
    return true;
}

AudioAccessStream* AudioFile::createReadStream(int32 mode) {
    if (!handler) return nullptr;
    if (refusesWriteAccess() && (mode & kWriteMode)) return nullptr;
    state &= static_cast<uint16>(~kUnreadable);
    if (!(state & kHeaderLoaded)) {
        ensureHeader();
        if (!(state & kHeaderLoaded)) return nullptr;
    }
    AudioAccessStream* stream = handler->createReadStream(mode);
    if (stream) {
        state &= static_cast<uint16>(~kModified);
        fixFrameSize();
    } else {
        state |= kUnreadable;
    }
    return stream;
}

AudioAccessStream* AudioFile::createWriteStream(int32 mode) {
    if (!handler) findHandler();
    if (!handler) return nullptr;
    // A type registered without the writable bit takes no write access.
    if (refusesWriteAccess() && (mode & kWriteMode)) return nullptr;
    state |= kHeaderLoaded;
    fixFrameSize();
    state &= static_cast<uint16>(~(kModified | kUnreadable));
    AudioAccessStream* stream = handler->createWriteStream(mode);
    if (stream) ensureMUID();
    return stream;
}

bool AudioFile::deleteData(bool toBin) {
    if (!path) return false;
    bool done = toBin ? fileSystem().moveToRecycleBin(path) : fileSystem().removeFile(path);
    if (done) {
        state &= static_cast<uint16>(~kTemporary);
        return true;
    }
    return !fileSystem().exists(path);
}

bool AudioFile::getSpeakerArrangement(ASpeakerArrangement& arrangement) {
    ensureHeader();
    arrangement.removeAllSpeakers();
    bool complete = false;
    if (IHostList* list = asObjectList(attributes->getObject(Keys::kChannelList))) {
        complete = true;
        for (int32 i = 0; i < list->count() && complete; ++i) {
            CmObject* element = CmObject::fromUnknown(list->at(i));
            auto* channel =
                element && element->isTypeOf("PAttributes") ? static_cast<KrMedia::PAttributes*>(element) : nullptr;
            int64 type = 0;
            if (channel && channel->getInt(Keys::kChannelType, type))
                arrangement.appendSpeaker(static_cast<int32>(type));
            else
                complete = false;
        }
        list->release();
    }
    if (!complete) {
        // A count no file can have (a stored document's) gives no speakers rather than an object for each.
        const int32 channels = getChannelCount();
        if (channels <= kMaxChannels) fillSpeakerArrangement(channels, arrangement);
    }
    return true;
}

AudioFile* AudioFile::getAudioFile() {
    return this;
}

bool AudioFile::isSpecialFile() {
    return false;
}

void AudioFile::protectFormatAttributes() {
    for (const char8* key :
         {Keys::kByteOrder, Keys::kFrameFormat, Keys::kFrameSize, Keys::kSampleFormat, Keys::kSampleSize})
        attributes->setAttributeFlags(key, 1);
}

// ---- IAudioStream ----

int32 AudioFile::getFrameFormat() {
    ensureHeader();
    return clampInt32(intOr(*attributes, Keys::kFrameFormat, 0));
}

int32 AudioFile::getFrameSize() {
    ensureHeader();
    return clampInt32(intOr(*attributes, Keys::kFrameSize, AudioStream::getFrameSize()));
}

int32 AudioFile::getByteOrder() {
    ensureHeader();
    return clampInt32(intOr(*attributes, Keys::kByteOrder, 0));
}

int32 AudioFile::getChannelCount() {
    ensureHeader();
    return clampInt32(intOr(*attributes, Keys::kChannels, 0));
}

float AudioFile::getSampleRate() {
    ensureHeader();
    double rate = 0;
    return numberOf(*attributes, Keys::kSampleRate, rate) ? static_cast<float>(rate) : AudioStream::getSampleRate();
}

int64 AudioFile::getFrameCount() {
    ensureHeader();
    return intOr(*attributes, Keys::kFrameCount, 0);
}

int32 AudioFile::getSampleFormat() {
    ensureHeader();
    return clampInt32(intOr(*attributes, Keys::kSampleFormat, AudioStream::getSampleFormat()));
}

int32 AudioFile::getSampleSize() {
    ensureHeader();
    if (attributes->has(Keys::kSampleSize)) return clampInt32(intOr(*attributes, Keys::kSampleSize, 0));
    return AudioStream::getSampleSize();
}

float AudioFile::getBitRate() {
    ensureHeader();
    double rate = 0;
    return numberOf(*attributes, Keys::kBitRate, rate) ? static_cast<float>(rate) : AudioStream::getBitRate();
}

// ---- IAudioFileCreator / IAudioFileReader ----

int32 AudioFile::getFileTypeCount() {
    return AudioFileHandler::getHandlerCount();
}

bool AudioFile::getFileTypeAt(int32 index, FFileType& type) {
    const FFileType* found = AudioFileHandler::getHandlerFileType(index);
    if (!found) return false;
    type.assign(*found);
    return true;
}

bool AudioFile::setFile(FUnknown* pathObject) {
    void* answer = nullptr;
    if (!pathObject || pathObject->queryInterface(FObject::iid.toTUID(), &answer) != kResultOk || !answer) return false;
    auto* object = static_cast<FObject*>(answer);
    bool isPath = object->isTypeOf("FPath", true);
    if (isPath) setUrl(static_cast<FPath*>(static_cast<CmObject*>(object)));
    object->release();
    return isPath;
}

bool AudioFile::setSampleFormat(int32 value) {
    attributes->setInt(Keys::kSampleFormat, value, kFlagsLayout);
    return true;
}

bool AudioFile::setSampleSize(int32 bits) {
    int64 current =
        attributes->has(Keys::kSampleSize) ? intOr(*attributes, Keys::kSampleSize, 0) : AudioStream::getSampleSize();
    if (current != bits) markModified();
    attributes->setInt(Keys::kSampleSize, bits, kFlagsFormat);
    fixFrameSize();
    return true;
}

bool AudioFile::setChannelCount(int32 count) {
    bool present = attributes->has(Keys::kChannels);
    if (!present || (count > 0 && intOr(*attributes, Keys::kChannels, 0) != count)) {
        markModified();
        attributes->setInt(Keys::kChannels, count, kFlagsFormat);
        attributes->remove(Keys::kChannelList);
    }
    fixFrameSize();
    return true;
}

bool AudioFile::setSampleRate(float rate) {
    double current = kDefaultRate;
    numberOf(*attributes, Keys::kSampleRate, current);
    if (!(state & kLoading) && static_cast<float>(current) != rate) {
        markModified();
        if (handler) handler->sampleRateChanged(static_cast<float>(current), rate);
    }
    attributes->setFloat(Keys::kSampleRate, rate, kFlagsFormat);
    return true;
}

int32 AudioFile::getStatus() {
    ensureHeader();
    if (state & kHeaderRejected) return kStatusRejected;
    if (state & kUnreadable) return kStatusUnreadable;
    if (!handler) return kStatusNoHandler;
    if (!handler->isSupported()) return kStatusUnsupported;
    return kStatusOk;
}

// ---- KrMedia::IMedium ----

KrMedia::IAttributes* AudioFile::getAttributes() {
    bool wasLoaded = (state & kHeaderLoaded) != 0;
    ensureHeader();
    if (!wasLoaded) attributes->setString8(Keys::kMediaType, "Audio", kFlagsFormat);
    return attributes;
}

bool AudioFile::save() {
    if (!handler) return false;
    setChunkEnabled("IXML", true);
    if (CmObject* stored = CmObject::fromUnknown(attributes->getObject(Keys::kFilePath))) {
        if (stored->isTypeOf("FPath") && (!path || !stored->equals(path))) {
            if (auto* copy = static_cast<FPath*>(stored->clone())) {
                if (path) path->release();
                path = copy;
            }
        }
    }
    bool created = ensureMUID();
    bool result = handler->updateHeader();
    if (!result && created) attributes->remove(Keys::kMUID);
    return result;
}

bool AudioFile::setChunkEnabled(const char8* name, bool on) {
    const char8* key = nullptr;
    if (name && std::strcmp(name, "BWF") == 0) key = Keys::kChunkBroadcast;
    if (name && std::strcmp(name, "IXML") == 0) key = Keys::kChunkIXML;
    if (!key) return false;
    attributes->setInt(key, on ? 1 : 0, kFlagsChunk);
    return true;
}

bool AudioFile::canSave() {
    if (!handler) findHandler();
    return handler ? handler->canSave() : false;
}

// ---- Attributes ----

bool AudioFile::hasAttribute(const char8* key) const {
    return attributes->has(key);
}

bool AudioFile::getIntAttribute(const char8* key, int64& value) const {
    return attributes->getInt(key, value);
}

bool AudioFile::getFloatAttribute(const char8* key, double& value) const {
    return attributes->getFloat(key, value);
}

const char8* AudioFile::getTextAttribute(const char8* key) const {
    return attributes->getString8(key);
}

FUnknown* AudioFile::getObjectAttribute(const char8* key) const {
    return attributes->getObject(key);
}

bool AudioFile::getStringAttribute(const char8* key, String& text) const {
    const AttrVariant* value = attributes->peek(key);
    if (!value) return false;
    switch (value->getType()) {
    case AttrVariant::kInteger:
        text.printInt64(value->getInt());
        return true;
    case AttrVariant::kFloat:
        text.printDouble(value->getFloat());
        return true;
    case AttrVariant::kString8:
        text.assign8(value->getString8());
        return true;
    case AttrVariant::kString16:
        text.assignFromWide(value->getString16());
        return true;
    default:
        return false;
    }
}

bool AudioFile::setStringAttribute(const char8* key, const char16* text, bool flag) {
    String current;
    if (getStringAttribute(key, current) && text) {
        String wanted;
        wanted.assignFromWide(text);
        if (current.compare(wanted) == 0) return false;
    }
    attributes->setString16(key, text, flag ? 1 : 0);
    markModified();
    return true;
}

bool AudioFile::setFloatAttribute(const char8* key, double value, bool flag) {
    double current = 0;
    if (attributes->getFloat(key, current) && current == value) return false;
    attributes->setFloat(key, value, flag ? 1 : 0);
    markModified();
    return true;
}

bool AudioFile::setObjectAttribute(const char8* key, FUnknown* object, bool flag) {
    if (!object && attributes->has(key)) return true;
    if (object) attributes->setObject(key, object, flag ? 1 : 0);
    markModified();
    return true;
}

bool AudioFile::removeAttribute(const char8* key) {
    bool existed = attributes->remove(key);
    markModified();
    return existed;
}

void AudioFile::setOriginTime(double seconds) {
    setFloatAttribute(Keys::kOriginTime, seconds, false);
}

double AudioFile::getOriginTime() const {
    double value = 0;
    return attributes->getFloat(Keys::kOriginTime, value) ? value : 0.0;
}

void AudioFile::setMUID(const char8* text) {
    if (!text || attributes->has(Keys::kMUID)) return;
    attributes->setString8(Keys::kMUID, text, kFlagsFormat);
    markModified();
}

const char8* AudioFile::getMUID() const {
    return getTextAttribute(Keys::kMUID);
}

bool AudioFile::ensureMUID() {
    if (attributes->has(Keys::kMUID)) return false;
    FUID id;
    if (!id.generate()) return false;
    char8 text[FUID::kStringSize] = {};
    id.toString(text);
    attributes->setString8(Keys::kMUID, text, kFlagsNewMUID);
    return true;
}

void AudioFile::setFrameCount(int64 count) {
    if (intOr(*attributes, Keys::kFrameCount, -1) != count || !attributes->has(Keys::kFrameCount)) markModified();
    attributes->setInt(Keys::kFrameCount, count, kFlagsFormat);
}

void AudioFile::storeChannelList(const ASpeakerArrangement& arrangement) {
    attributes->setInt(Keys::kChannels, arrangement.speakerCount(), kFlagsFormat);
    attributes->remove(Keys::kChannelList);
    FObject* made = nullptr;
    if (ClassFactory* factory = ClassFactory::instance(true)) made = factory->createInstance(IHostList::iid.toTUID());
    if (!made) return;
    IHostList* list = asObjectList(made);
    if (list) {
        attributes->setObject(Keys::kChannelList, made, kFlagsFormat);
        for (int32 i = 0; i < arrangement.speakerCount(); ++i) {
            KrMedia::PAttributes* channel = newAttributeSet();
            if (!channel) continue;
            list->append(asUnknown(channel));
            channel->setInt(Keys::kChannelType, arrangement.speakerIdAt(i), 0);
            channel->release();
        }
        list->release();
    }
    made->release();
}

void AudioFile::setSpeakerArrangement(const ASpeakerArrangement& arrangement) {
    ASpeakerArrangement current;
    getSpeakerArrangement(current);
    if (!current.differsFrom(arrangement)) return;
    storeChannelList(arrangement);
    markModified();
}

void AudioFile::copyFormatFrom(AudioStream* source, bool allAttributes) {
    if (!source || source == this) return;
    state |= kModified;
    if (AudioFile* file = source->getAudioFile(); file && file != this) {
        if (!handler) findHandler();
        if (file->hasLoops()) {
            loopCapacity = file->loopCapacity;
            loops = file->loops;
        }
        attributes->removeAll();
        if (allAttributes)
            attributes->copyFrom(*file->attributes);
        else if (handler)
            handler->copyAttributes(*file->attributes);
        if (path) attributes->set(Keys::kFilePath, pathValue(path), kFlagsPath);
    } else {
        attributes->setFloat(Keys::kSampleRate, source->getSampleRate(), kFlagsFormat);
        attributes->setInt(Keys::kFrameFormat, source->getFrameFormat(), kFlagsLayout);
        attributes->setInt(Keys::kSampleFormat, source->getSampleFormat(), kFlagsLayout);
        attributes->setInt(Keys::kFrameSize, source->getFrameSize(), kFlagsLayout);
        attributes->setInt(Keys::kSampleSize, source->getSampleSize(), kFlagsFormat);
    }
    ASpeakerArrangement arrangement;
    if (source->getSpeakerArrangement(arrangement)) storeChannelList(arrangement);
    if (handler) handler->copyAttributes(*attributes);
}

void AudioFile::resetFormat() {
    resetAttributes(true);
    markModified();
}

// ---- Loops ----

namespace {
int32 pairIndex(int32 index, bool mirrored) {
    return mirrored && index > 0 ? index + 1 : index;
}
} // namespace

int32 AudioFile::getLoopCount() {
    ensureHeader();
    return static_cast<int32>(loops.size() / 2);
}

bool AudioFile::getLoop(int32 index, int64& start, int64& end) const {
    if (loopCapacity <= 0 || index < 0) return false;
    size_t pair = static_cast<size_t>(pairIndex(index, state & kFirstLoopMirrored));
    if (pair * 2 + 1 >= loops.size()) return false;
    start = loops[pair * 2];
    end = loops[pair * 2 + 1];
    return true;
}

bool AudioFile::addLoop(int64 start, int64 end) {
    if (static_cast<int64>(loops.size() / 2) >= loopCapacity) return false;
    int copies = (state & kFirstLoopMirrored) && loops.empty() ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        loops.push_back(start);
        loops.push_back(end);
    }
    markModified();
    return true;
}

bool AudioFile::setLoop(int32 index, int64 start, int64 end) {
    if (index < 0) return false;
    size_t pair = static_cast<size_t>(pairIndex(index, state & kFirstLoopMirrored));
    if (pair * 2 + 1 >= loops.size()) return false;
    bool changed = loops[pair * 2] != start || loops[pair * 2 + 1] != end;
    loops[pair * 2] = start;
    loops[pair * 2 + 1] = end;
    if ((state & kFirstLoopMirrored) && pair == 0 && loops.size() >= 4) {
        changed = changed || loops[2] != start || loops[3] != end;
        loops[2] = start;
        loops[3] = end;
    }
    if (changed) markModified();
    return true;
}

void AudioFile::clearLoops() {
    loops.clear();
}

// ---- Helpers for handlers and callers ----

bool AudioFile::convertOriginSamples(KrMedia::PAttributes& set) {
    double rate = 0;
    if (!numberOf(set, Keys::kSampleRate, rate) || rate == 0) return false;
    double samples = 0;
    if (numberOf(set, Keys::kOriginTimeSamples, samples)) {
        set.remove(Keys::kOriginTimeSamples);
        set.setFloat(Keys::kOriginTime, samples / rate, kFlagsFormat);
    }
    double frames = 0;
    if (numberOf(set, Keys::kFrameCount, frames)) set.setFloat(Keys::kDuration, frames / rate, kFlagsFormat);
    return true;
}

bool AudioFile::writeHeaderIfModified(bool force) {
    if (!handler) return false;
    if (!force && isModified()) return false;
    if (!(state & kModified)) return false;
    handler->updateHeader();
    state &= static_cast<uint16>(~kModified);
    return true;
}

KrMedia::PAttributes* AudioFile::newAttributeSet() {
    if (ClassFactory* factory = ClassFactory::instance(true)) {
        if (FObject* made = factory->createInstance(KrMedia::PAttributes::cid.toTUID())) {
            if (made->isTypeOf("PAttributes")) return static_cast<KrMedia::PAttributes*>(static_cast<CmObject*>(made));
            made->release();
        }
    }
    return new (std::nothrow) KrMedia::PAttributes;
}

IHostList* AudioFile::asObjectList(FUnknown* object) {
    void* answer = nullptr;
    if (!object || object->queryInterface(IHostList::iid.toTUID(), &answer) != kResultOk) return nullptr;
    return static_cast<IHostList*>(answer);
}

// ---- Stored forms ----

bool AudioFile::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (streamer) {
        streamer->writeInt64(getFrameCount());
        streamer->writeInt16(static_cast<int16>(getSampleSize()));
        streamer->writeInt16(static_cast<int16>(getFrameSize()));
        streamer->writeInt16(static_cast<int16>(getChannelCount()));
        streamer->writeFloat(getSampleRate());
    }
    archive.writeObject(path);
    state |= kPersisted;
    return streamer && archive.getArchiveStatus() == 0;
}

bool AudioFile::read(FObjectArchive& archive) {
    setHandler(nullptr);
    state = 0;
    int64 frames = 0;
    int16 sampleSize = 0, frameSize = 0, channels = 0;
    float rate = 0;
    if (FStreamer* streamer = archive.getStreamer()) {
        streamer->readInt64(frames);
        streamer->readInt16(sampleSize);
        streamer->readInt16(frameSize);
        streamer->readInt16(channels);
        streamer->readFloat(rate);
    }
    CmObject* object = archive.readObject("FPath");
    if (path) path->release();
    path = object && object->isTypeOf("FPath") ? static_cast<FPath*>(object) : nullptr;
    if (object && !path) object->release();

    state |= kPersisted;
    findHandler();
    ensureHeader();
    attributes->setInt(Keys::kChannels, channels, kFlagsFormat);
    attributes->setInt(Keys::kFrameCount, frames, kFlagsFormat);
    attributes->setFloat(Keys::kSampleRate, rate, kFlagsFormat);
    attributes->setInt(Keys::kSampleSize, sampleSize, kFlagsFormat);
    attributes->setInt(Keys::kFrameSize, frameSize, kFlagsLayout);
    if (path) attributes->set(Keys::kFilePath, pathValue(path), kFlagsPath);
    state &= static_cast<uint16>(~kModified);
    return true;
}

bool AudioFile::storeAttributes(FAttributes& list) {
    if (path) list.setObject("FPath", path->clone(), true);
    list.setInt64("FrameCount", getFrameCount());
    list.setInt("Sample Size", getSampleSize());
    list.setInt("Frame Size", getFrameSize());
    if (attributes->has(Keys::kChannelList)) {
        auto* arrangement = new ASpeakerArrangement;
        getSpeakerArrangement(*arrangement);
        list.setObject("SpeakerArr", arrangement, true);
    } else {
        list.setInt("Channels", getChannelCount());
    }
    list.setFloat("Rate", getSampleRate());
    uint32 format = (static_cast<uint32>(getFrameFormat()) & 0xFFFF) | (static_cast<uint32>(getSampleFormat()) << 16);
    list.setInt("Format", static_cast<int64>(format));
    list.setInt("ByteOrder", getByteOrder());
    list.setInt64("DataOffset", handler ? handler->getDataOffset() : 0);
    if (CmObject* archive = CmObject::fromUnknown(attributes->getObject(Keys::kArchivePath)))
        list.setObject(Keys::kArchivePath, archive->clone(), true);
    state |= kPersisted;
    return true;
}

bool AudioFile::restoreAttributes(FAttributes& list) {
    setHandler(nullptr);
    state = 0;
    if (path) path->release();
    path = nullptr;
    if (CmObject* object = list.getObjectOfType("FPath", "FPath")) path = static_cast<FPath*>(object);

    int64 frames = 0;
    list.getInt64("FrameCount", frames);
    int16 sampleSize = 16, frameSize = 2;
    list.getInt16("Sample Size", sampleSize);
    list.getInt16("Frame Size", frameSize);
    float rate = kDefaultRate;
    list.getFloat32("Rate", rate);
    int64 byteOrder = 0;
    list.getInt64("ByteOrder", byteOrder);
    ASpeakerArrangement* arrangement = nullptr;
    if (CmObject* object = list.getObjectOfType("SpeakerArr", "ASpeakerArrangement"))
        arrangement = static_cast<ASpeakerArrangement*>(object);
    int64 channels = 1;
    if (!arrangement) list.getInt64("Channels", channels);
    int64 format = 0;
    list.getInt64("Format", format);

    findHandler();
    ensureHeader();
    if (state & (kUnreadable | kHeaderRejected)) {
        attributes->setInt(Keys::kFrameCount, frames, kFlagsFormat);
        attributes->setFloat(Keys::kSampleRate, rate, kFlagsFormat);
        attributes->setInt(Keys::kFrameFormat, format & 0xFFFF, kFlagsLayout);
        attributes->setInt(Keys::kSampleFormat, (format >> 16) & 0xFFFF, kFlagsLayout);
        attributes->setInt(Keys::kSampleSize, sampleSize, kFlagsFormat);
        attributes->setInt(Keys::kFrameSize, frameSize, kFlagsLayout);
        attributes->setInt(Keys::kByteOrder, byteOrder, kFlagsLayout);
        if (arrangement) {
            storeChannelList(*arrangement);
        } else {
            attributes->setInt(Keys::kChannels, channels, kFlagsFormat);
            attributes->remove(Keys::kChannelList);
        }
    }
    if (arrangement) arrangement->release();
    if (path) attributes->set(Keys::kFilePath, pathValue(path), kFlagsPath);
    if (CmObject* archive = list.getObjectOfType(Keys::kArchivePath)) {
        setObjectAttribute(Keys::kArchivePath, asUnknown(archive), false);
        archive->release();
    }
    state &= static_cast<uint16>(~kModified);
    state |= kPersisted;
    return true;
}

} // namespace Korvane

namespace Korvane {

IAudioStreamAccessor* AudioFile::createWriter() {
    AudioAccessStream* stream = createWriteStream(kReadWriteMode);
    if (!stream) return nullptr;
    auto* accessor = new (std::nothrow) AudioAccessor(stream, true, true);
    if (!accessor) {
        stream->closeStream();
        stream->releaseStream();
        return nullptr;
    }
    IAudioStreamAccessor* view = nullptr;
    accessor->queryInterface(IAudioStreamAccessor::iid.toTUID(), reinterpret_cast<void**>(&view));
    accessor->release();
    return view;
}

} // namespace Korvane
