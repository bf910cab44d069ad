// The seeds of the tagged object archive fuzz target (fuzz/corpus/taggedarchive), made by our own writer:
// each seed is a few objects of registered classes written one after another to one archive. With
// KR_WRITE_FUZZ_SEEDS set the test writes them into the corpus folder; it always checks that the archive
// reads every seed it makes back to objects that write the same bytes, and that the committed seeds are
// there.
#include "base/core/object/cmobject.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/taggedobjectarchive.h"
#include "base/io/archive/tests/archiveseedobjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Korvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8>;
using ArchiveSeeds::Objects;

const fs::path kCorpus = fs::path(KR_SOURCE_DIR) / "base/io/archive/fuzz/corpus/taggedarchive";

Bytes writeAll(const Objects& objects) {
    FMemoryStream stream;
    FTaggedObjectArchive archive(&stream, true);
    for (const IPtr<CmObject>& object : objects)
        EXPECT_TRUE(archive.writeObject(object.get(), true));
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    const uint8* data = stream.getData();
    return data ? Bytes(data, data + stream.getSize()) : Bytes();
}

Objects readAll(Bytes bytes, size_t count) {
    FMemoryStream stream(bytes.data(), int64(bytes.size()));
    FTaggedObjectArchive archive(&stream, false);
    Objects objects;
    for (size_t i = 0; i < count; ++i)
        objects.emplace_back(archive.readObject(nullptr), false);
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    EXPECT_EQ(stream.tell(), int64(bytes.size()));
    return objects;
}

TEST(IoTaggedArchiveFuzzSeeds, OurWriterMakesSeedsOurReaderTakes) {
    struct Seed {
        const char* name;
        std::function<Objects()> make;
    };
    const std::vector<Seed> seeds = {
        {"texts.bin", ArchiveSeeds::texts},
        {"arrays.bin", ArchiveSeeds::arrays},
        {"attributes.bin", ArchiveSeeds::attributes},
        {"urls.bin", ArchiveSeeds::urls},
        {"nothing.bin", [] { return Objects{IPtr<CmObject>()}; }},
    };
    const bool writeSeeds = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const Objects objects = seed.make();
        const Bytes bytes = writeAll(objects);
        ASSERT_FALSE(bytes.empty());
        const Objects back = readAll(bytes, objects.size());
        for (size_t i = 0; i < objects.size(); ++i) {
            ASSERT_EQ(back[i].get() == nullptr, objects[i].get() == nullptr) << i;
            if (back[i]) {
                EXPECT_STREQ(back[i]->className(), objects[i]->className());
            }
        }
        EXPECT_EQ(writeAll(back), bytes);
        if (writeSeeds) {
            fs::create_directories(kCorpus);
            std::ofstream(kCorpus / seed.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        EXPECT_TRUE(fs::exists(kCorpus / seed.name));
    }
}

} // namespace
} // namespace Korvane
