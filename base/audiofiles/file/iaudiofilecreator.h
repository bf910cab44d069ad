// The writer's view of an audio file: chooses the file and the format, then hands out a writer.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class FFileType;
class IAudioStreamAccessor;

// The slot order is shared with modules built apart and must not change.
class IAudioFileCreator : public FUnknown {
public:
    static constexpr FUID iid{0xA03CBE81, 0xE5DB473E, 0xA9082368, 0x6A34D4BF};

    // Number of file types that audio files can have (one per registered handler).
    virtual int32 getFileTypeCount() = 0;
    // Copies the index-th file type into type; false for a bad index.
    virtual bool getFileTypeAt(int32 index, FFileType& type) = 0;
    // The path of the file (an object of the path family); false for anything else.
    virtual bool setFile(FUnknown* pathObject) = 0;
    virtual bool setSampleFormat(int32 value) = 0;
    virtual bool setSampleSize(int32 bits) = 0;
    virtual bool setChannelCount(int32 count) = 0;
    virtual bool setSampleRate(float rate) = 0;
    // A new writer on the file (one reference for the caller), or null.
    virtual IAudioStreamAccessor* createWriter() = 0;

protected:
    ~IAudioFileCreator() = default;
};

} // namespace Korvane
