// The stream through which a sample's frames are paged in, in the least form that opening it from an
// audio clip needs.
#include "base/audiofiles/samplestream/samplestream.h"

#include "base/audiofiles/clusters/audiocluster.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/audiofiles/opening/audioopen.h"
#include "base/audiofiles/opening/paudioclip.h"
#include "base/io/paths/fnpath.h"

#include <new>

namespace Ombrix {

using namespace Korvane;

SampleStream::~SampleStream() {
    close();
}

bool SampleStream::close() {
    if (sourceClip) sourceClip->release();
    sourceClip = nullptr;
    if (pageStream) pageStream->release();
    pageStream = nullptr;
    delete compressedInfo;
    compressedInfo = nullptr;
    pathText = String();
    return true;
}

bool SampleStream::open(const ConstString& text, SampleFileInfo* info) {
    if (sourceClip) return false;
    pathText = String(text);
    if (info && info->valid) {
        // The cached information says all: no clip is needed.
        sampleFormat = info->sampleFormat;
        byteOrder = info->byteOrder;
        channelCount = info->channelCount;
        bytesPerSample = info->bytesPerSample;
        sampleRate = info->sampleRate;
        frameCount = info->frameCount;
        int64 offset = 0;
        FileStream* stream = openPageStream(pathText, offset);
        if (!stream) return false;
        archiveOffset = offset;
        dataOffset = info->dataOffset - info->archiveOffset + offset;
        if (pageStream) pageStream->release();
        pageStream = stream;
        return setUpPages(StreamCache::instance().getStreamPageSize());
    }
    auto* path = new (std::nothrow) FNPath(text, FPath::kFile);
    if (!path) return false;
    PAudioClip* clip = openAudioClip(path);
    path->release();
    if (!clip) return false;
    bool opened = openClip(clip);
    clip->release();
    if (opened && info) {
        info->valid = true;
        info->sampleFormat = sampleFormat;
        info->byteOrder = byteOrder;
        info->channelCount = channelCount;
        info->bytesPerSample = bytesPerSample;
        info->sampleRate = sampleRate;
        info->frameCount = frameCount;
        info->dataOffset = dataOffset;
        info->archiveOffset = archiveOffset;
    }
    return opened;
}

bool SampleStream::openClip(PAudioClip* clip) {
    if (sourceClip || !clip) return false;
    AudioCluster* cluster = clip->getCluster();
    if (!cluster) return false;
    AudioFile* file = cluster->getAudioFile();
    AudioFileHandler* handler = file ? file->getHandler() : nullptr;
    if (!handler) return false;

    clip->addRef();
    sourceClip = clip;
    frameCount = clip->getFrameCount();
    IAudioStream* format = cluster;
    sampleFormat = format->getSampleFormat();
    byteOrder = format->getByteOrder();
    bytesPerSample = format->getSampleSize() >> 3;
    channelCount = format->getChannelCount();
    sampleRate = format->getSampleRate();
    int32 pageSize = StreamCache::instance().getStreamPageSize();

    if (handler->isMemoryBased()) {
        // The frames live in memory: one page holds the whole clip.
        auto* stream = new (std::nothrow) ClipStream(clip);
        if (!stream) return false;
        pageStream = stream;
        return setUpPages(pageSize);
    }
    if (cluster->isWholeFile()) {
        dataOffset = handler->getDataOffset();
        ICompressedSampleStreamInfoCreator* creator = nullptr;
        if (handler->queryInterface(ICompressedSampleStreamInfoCreator::iid.toTUID(),
                                    reinterpret_cast<void**>(&creator)) == kResultOk &&
            creator) {
            compressedInfo = creator->createSampleStreamInfo();
            creator->release();
        }
    } else {
        // Edited audio is read frame by frame: pages hold whole frames.
        dataOffset = 0;
        const int32 frameBytes = bytesPerSample * channelCount;
        if (frameBytes <= 0) return false;
        pageSize -= pageSize % frameBytes;
    }

    AudioFile* audioFile = cluster->getAudioFile();
    FPath* url = audioFile ? audioFile->getUrl() : nullptr;
    String fullPath;
    if (!url || !url->getFullPath(fullPath)) return false;
    int64 offset = 0;
    FileStream* stream = openPageStream(fullPath, offset);
    archiveOffset = offset;
    if (!stream) return false;
    dataOffset += archiveOffset;
    pageStream = stream;
    return setUpPages(pageSize);
}

bool SampleStream::setUpPages(int32 pageSize) {
    if (!pageStream) return true;
    if (compressedInfo && frameCount > 0) {
        int32 blockSize = 0;
        int64 offset = compressedInfo->getBlockPosition(frameCount - 1, &blockSize);
        return pageStream->setUpPages(pageSize, offset + blockSize, 1, 1, dataOffset);
    }
    return pageStream->setUpPages(pageSize, frameCount, channelCount, bytesPerSample, dataOffset);
}

} // namespace Ombrix
