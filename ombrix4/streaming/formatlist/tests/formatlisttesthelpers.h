// Helpers of the sample-format list tests and fuzz target: a writer of list files in the stored form (an
// attribute list with the sub-list "Files" of "File" and "Format" entries).
#pragma once

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/engine/components/samplefilecacheinfo.h"

#include <optional>
#include <string>
#include <vector>

namespace Ombrix::FormatListTest {

// One element of "Files": either part may be left out.
struct ListElement {
    std::optional<std::u16string> file;
    std::optional<std::vector<uint8>> format;
};

// The stored form of the facts with a file name.
inline std::vector<uint8> formatBytes(const SampleFileFacts& facts, const std::u16string& name = u"") {
    Korvane::IPtr<SampleOscFileCacheInfo> info(new SampleOscFileCacheInfo, false);
    info->facts = facts;
    info->fileName = Korvane::FString(name.c_str());
    std::vector<uint8> bytes(static_cast<size_t>(info->getDataSize()));
    info->getData(bytes.data());
    return bytes;
}

// The list file's bytes.
inline std::string formatListBytes(const std::vector<ListElement>& elements) {
    Korvane::IPtr<Korvane::FAttributes> root(new Korvane::FAttributes, false);
    for (const ListElement& element : elements) {
        auto* entry = new Korvane::FAttributes;
        if (element.file) entry->setString16("File", element.file->c_str());
        if (element.format)
            entry->setBinaryData("Format", element.format->data(), static_cast<uint32>(element.format->size()), true);
        root->queueAttributes("Files", entry);
    }
    Korvane::IPtr<Korvane::FMemoryStream> out(new Korvane::FMemoryStream, false);
    {
        Korvane::StreamAttributesArchive archive(out.get(), Korvane::AttributesArchive::kModeWrite);
        archive.write(*root);
    }
    return std::string(reinterpret_cast<const char*>(out->getData()), static_cast<size_t>(out->getSize()));
}

// Facts of a plain 16-bit stereo wave file.
inline SampleFileFacts waveFacts(int64 frames, int64 dataOffset = 44) {
    SampleFileFacts facts;
    facts.modificationTime = 1700000000u;
    facts.creationTime = 1690000000u;
    facts.fileSize = static_cast<uint64>(dataOffset + frames * 4);
    facts.sampleFormat = 1;
    facts.channelCount = 2;
    facts.bytesPerSample = 2;
    facts.sampleRate = 44100.0f;
    facts.frameCount = frames;
    facts.dataOffset = dataOffset;
    return facts;
}

// The same stored form as written on a machine of the other byte order.
inline std::vector<uint8> swappedFormatBytes(const std::vector<uint8>& bytes) {
    std::vector<uint8> out = bytes;
    out[0] = 1;
    auto reverse = [&](size_t at, size_t width) {
        for (size_t i = 0; i < width / 2; ++i)
            std::swap(out[at + i], out[at + width - 1 - i]);
    };
    reverse(2, 4);
    reverse(6, 4);
    reverse(10, 8);
    for (size_t at = 18; at < 42; at += 4)
        reverse(at, 4);
    for (size_t at = 42; at < 66; at += 8)
        reverse(at, 8);
    reverse(66, 4);
    for (size_t at = 70; at + 2 <= out.size(); at += 2)
        reverse(at, 2);
    return out;
}

} // namespace Ombrix::FormatListTest
