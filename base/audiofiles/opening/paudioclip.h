// The edit model's audio clip, in the least form the opening of clips and sample streams needs.
#pragma once

#include "base/audiofiles/opening/pmediadescriptor.h"

namespace Korvane {

class AudioCluster;
class AudioFile;
class AudioStream;
class FPath;

// Holds the audio cluster over a path's audio file. Its class record names "PMediaDescriptor" as its base
// (version 4).
class PAudioClip : public PMediaDescriptor {
public:
    KR_DECLARE_CMOBJECT(PAudioClip, PMediaDescriptor)

    // Without a path: no cluster.
    PAudioClip() noexcept = default;
    // A descriptor of the path, with a cluster over the path's audio file (null when it cannot be made).
    explicit PAudioClip(FPath* path);
    // Holds the given cluster (a reference of its own).
    explicit PAudioClip(AudioCluster* cluster);
    // The same cluster, shared.
    PAudioClip(const PAudioClip& other);
    PAudioClip& operator=(const PAudioClip&) = delete;
    ~PAudioClip() override;

    AudioCluster* getCluster() const { return cluster; }
    // The clip's audio stream: its cluster.
    AudioStream* getStream() const;
    // The cluster's audio file, or null.
    AudioFile* getAudioFile() const;
    // The cluster's frame count; 0 without one.
    int64 getFrameCount() const;

private:
    AudioCluster* cluster = nullptr;
};

} // namespace Korvane
