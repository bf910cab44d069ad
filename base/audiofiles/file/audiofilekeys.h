// Attribute keys of audio files.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// Attribute keys of audio files.
namespace AudioFileKeys {
inline constexpr const char8* kMediaType = "MediaType";
inline constexpr const char8* kFilePath = "FilePath";
inline constexpr const char8* kFileName = "FileName";
inline constexpr const char8* kArchivePath = "archivePath";
inline constexpr const char8* kSampleRate = "AudioSampleRate";
inline constexpr const char8* kSampleSize = "AudioSampleSize";
inline constexpr const char8* kFrameSize = "AudioFrameSize";
inline constexpr const char8* kChannels = "AudioChannels";
inline constexpr const char8* kChannelList = "AudioChannelList";
inline constexpr const char8* kChannelType = "ChannelType";
inline constexpr const char8* kFrameFormat = "AudioFrameFormat";
inline constexpr const char8* kByteOrder = "AudioByteOrder";
inline constexpr const char8* kSampleFormat = "AudioSampleFormat";
inline constexpr const char8* kBitRate = "AudioBitRate";
inline constexpr const char8* kFrameCount = "MediaFrameCount";
inline constexpr const char8* kDuration = "MediaDuration";
inline constexpr const char8* kMUID = "AudioMUID";
inline constexpr const char8* kOriginTime = "AudioOriginTime";
inline constexpr const char8* kOriginTimeSamples = "TempAttrOriginTimeSamples";
inline constexpr const char8* kChunkBroadcast = "ChunkBroadast"; // stored spelling
inline constexpr const char8* kChunkIXML = "ChunkIXML";
inline constexpr const char8* kAuthor = "MediaAuthor";
inline constexpr const char8* kRecordDate = "AudioRecordDate";
inline constexpr const char8* kNotes = "AudioNotes";
inline constexpr const char8* kProjectName = "MediaProjectName";
inline constexpr const char8* kBWFDescription = "AudioBWFDescription";
inline constexpr const char8* kBWFOrigRef = "AudioBWFOrigRef";
inline constexpr const char8* kBWFCodingHistory = "AudioBWFCodingHistory";
} // namespace AudioFileKeys

} // namespace Korvane
