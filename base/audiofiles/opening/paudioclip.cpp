// The edit model's audio clip, in the least form the opening of clips and sample streams needs.
#include "base/audiofiles/opening/paudioclip.h"

#include "base/audiofiles/clusters/audiocluster.h"
#include "base/audiofiles/file/audiofile.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT_EX(PAudioClip, PMediaDescriptor, "PAudioClip", nullptr, 4)

PAudioClip::PAudioClip(FPath* path) : PMediaDescriptor(path), cluster(new (std::nothrow) AudioCluster(path, false)) {}

PAudioClip::PAudioClip(AudioCluster* cluster) : cluster(cluster) {
    if (cluster) cluster->addRef();
}

PAudioClip::PAudioClip(const PAudioClip& other) : PMediaDescriptor(other), cluster(other.cluster) {
    if (cluster) cluster->addRef();
}

PAudioClip::~PAudioClip() {
    if (cluster) cluster->release();
}

AudioStream* PAudioClip::getStream() const {
    return cluster;
}

AudioFile* PAudioClip::getAudioFile() const {
    return cluster ? cluster->getAudioFile() : nullptr;
}

int64 PAudioClip::getFrameCount() const {
    return cluster ? cluster->getFrameCount() : 0;
}

} // namespace Korvane
