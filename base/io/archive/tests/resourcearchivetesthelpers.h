// Helpers of the archive tests: folders of sample files, archive bytes and hand-made directories.
#pragma once

#include "base/core/object/iptr.h"
#include "base/io/archive/fresourcearchive.h"
#include "base/io/files/tests/nativefilestesthelpers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::ArchiveTest {

using namespace NativeFilesTest;

// Text that compresses well, and bytes that do not (the classic rand recurrence).
inline std::string textPayload(size_t size, const std::string& word = "korvane resource ") {
    std::string out;
    while (out.size() < size)
        out += word + std::to_string(out.size() % 97) + "\n";
    out.resize(size);
    return out;
}

inline std::string noisePayload(size_t size, uint32_t seed = 1) {
    std::string out(size, '\0');
    for (auto& c : out) {
        seed = seed * 214013u + 2531011u;
        c = static_cast<char>((seed >> 16) & 0xFF);
    }
    return out;
}

// The files of the sample folder, relative path (with '/') to content.
inline std::vector<std::pair<std::string, std::string>> sampleFiles() {
    return {
        {"readme.txt", textPayload(20000)},
        {"noise.bin", noisePayload(5000)},
        {"sub/part.txt", textPayload(3000, "second entry ")},
        {"sub/deeper/last.txt", textPayload(700, "third ")},
        {"sub/tiny.dat", "0123456789"},
        {"\xC3\x9C"
         "ber \xE2\x82\xAC.txt",
         textPayload(1200, "euro ")},
    };
}

inline void makeSampleFolder(const fs::path& folder) {
    fs::create_directories(folder / "sub" / "deeper");
    fs::create_directories(folder / "hollow");
    for (const auto& [name, content] : sampleFiles())
        writeFile(folder / fs::u8path(name), content);
    writeFile(folder / "empty.txt", "");
}

inline std::vector<uint8_t> fileBytes(const fs::path& path) {
    const std::string text = readFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

inline uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

inline void putU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A version 1 archive made by hand: the header, each data blob, a directory of the given records
// (flags, offset, size, name) and the trailer.
struct HandRecord {
    uint32_t flags;
    int32_t offset;
    int32_t size;
    std::string name;
};

inline std::vector<uint8_t> handMadeArchive(const std::vector<HandRecord>& records, const std::string& data) {
    std::vector<uint8_t> out;
    const std::string header = "Korvane Resource File\r\n";
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), data.begin(), data.end());
    std::vector<uint8_t> directory;
    for (const auto& record : records) {
        putU32(directory, record.flags);
        putU32(directory, static_cast<uint32_t>(record.offset));
        putU32(directory, static_cast<uint32_t>(record.size));
        directory.insert(directory.end(), record.name.begin(), record.name.end());
        directory.push_back(0);
    }
    out.insert(out.end(), directory.begin(), directory.end());
    putU32(out, static_cast<uint32_t>(directory.size()));
    putU32(out, static_cast<uint32_t>(records.size()));
    putU32(out, 16);
    out.insert(out.end(), {'K', 'R', 'F', 'F'});
    return out;
}

// An entry path: folder text "\a\b\" and the name.
inline IPtr<FPath> entryPath(const std::string& relative, int16 type = FPath::kFile) {
    std::string folder = "\\";
    std::string name = relative;
    const size_t cut = relative.rfind('/');
    if (cut != std::string::npos) {
        folder += relative.substr(0, cut) + "/";
        name = relative.substr(cut + 1);
    }
    for (auto& c : folder)
        if (c == '/') c = '\\';
    String nameText, folderText;
    nameText.assignFromUtf8(name.c_str());
    folderText.assignFromUtf8(folder.c_str());
    nameText.toWideString(0);
    folderText.toWideString(0);
    return IPtr<FPath>(new FPath(nameText.text16(), folderText.text16(), type), false);
}

// Reads a whole stream.
inline std::string readAll(FStream* stream) {
    std::string out;
    char block[4096];
    for (;;) {
        const int64 got = stream->readRaw(block, sizeof block);
        if (got <= 0) break;
        out.append(block, static_cast<size_t>(got));
    }
    return out;
}

// The relative paths ("sub/part.txt") of every file entry, walked through the iterators.
inline void listFiles(FFileSystem& archive, FPath* folder, const std::string& prefix, std::vector<std::string>& out) {
    IPtr<FFileIterator> iterator(archive.newIterator(folder, 1), false);
    ASSERT_TRUE(iterator);
    iterator->reset();
    while (FPath* item = iterator->next()) {
        String name(item->name());
        name.toMultiByte(65001);
        const std::string text = prefix + name.text8();
        if (item->isFolder()) {
            IPtr<FPath> sub(static_cast<FPath*>(item->clone()), false);
            listFiles(archive, sub, text + "/", out);
        } else {
            out.push_back(text);
        }
    }
}

} // namespace Korvane::ArchiveTest
