// The seeds of the binary object archive fuzz target (fuzz/corpus/objectarchive), made by our own writer:
// each seed is a few objects of registered classes written one after another to one archive. With
// KR_WRITE_FUZZ_SEEDS set the test writes them into the corpus folder; it always checks that the archive
// reads every seed it makes back to objects that write the same bytes, and that the committed seeds are
// there.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/cmuid.h"
#include "base/io/archive/binaryobjectarchive.h"
#include "base/io/archive/tests/archiveseedobjects.h"
#include "base/io/paths/furl.h"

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
using Objects = std::vector<IPtr<CmObject>>;

const fs::path kCorpus = fs::path(KR_SOURCE_DIR) / "base/io/archive/fuzz/corpus/objectarchive";

Bytes writeAll(const Objects& objects) {
    FMemoryStream stream;
    BinaryObjectArchive archive(&stream, true);
    for (const IPtr<CmObject>& object : objects)
        EXPECT_TRUE(archive.writeObject(object.get(), true));
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    const uint8* data = stream.getData();
    return data ? Bytes(data, data + stream.getSize()) : Bytes();
}

Objects readAll(Bytes bytes, size_t count) {
    FMemoryStream stream(bytes.data(), int64(bytes.size()));
    BinaryObjectArchive archive(&stream, false);
    Objects objects;
    for (size_t i = 0; i < count; ++i)
        objects.emplace_back(archive.readObject(nullptr), false);
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    EXPECT_EQ(stream.tell(), int64(bytes.size()));
    return objects;
}

using namespace ArchiveSeeds;

TEST(IoArchiveFuzzSeeds, OurWriterMakesSeedsOurReaderTakes) {
    struct Seed {
        const char* name;
        std::function<Objects()> make;
    };
    const std::vector<Seed> seeds = {
        {"texts.bin", texts},
        {"arrays.bin", arrays},
        {"attributes.bin", attributes},
        {"urls.bin", urls},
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

// Inputs that once made the reader leak, as our writer writes them from arrays that hold themselves: the
// back-reference to an array still being read is refused now.
TEST(IoArchiveFuzzSeeds, ArraysThatHoldThemselvesAreReproducers) {
    const fs::path reproducers = fs::path(KR_SOURCE_DIR) / "base/io/archive/fuzz/reproducers/objectarchive";
    struct Case {
        const char* name;
        std::function<void(CmArray&, CmArray&)> link;
    };
    const std::vector<Case> cases = {
        {"array_holds_itself.bin", [](CmArray& outer, CmArray&) { outer.add(&outer); }},
        {"array_cycle_through_child.bin",
         [](CmArray& outer, CmArray& inner) {
             outer.add(&inner);
             inner.add(&outer);
         }},
    };
    const bool writeSeeds = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        {
            // Plain pointers, so that the arrays do not hold each other here; stored as owning arrays.
            CmArray outer(0, 10);
            CmArray inner(0, 10);
            CmString text("first");
            outer.add(&text);
            c.link(outer, inner);
            outer.setOwnership(true);
            inner.setOwnership(true);
            bytes = writeAll({IPtr<CmObject>(&outer)});
            outer.setOwnership(false);
            inner.setOwnership(false);
            outer.removeAll();
            inner.removeAll();
        }
        ASSERT_FALSE(bytes.empty());
        {
            FMemoryStream stream(bytes.data(), int64(bytes.size()));
            BinaryObjectArchive archive(&stream, false);
            EXPECT_EQ(archive.readObject(nullptr), nullptr);
            EXPECT_EQ(archive.getArchiveStatus(), FObjectArchive::kErrorObjectFailed);
        }
        if (writeSeeds) {
            fs::create_directories(reproducers);
            std::ofstream(reproducers / c.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        EXPECT_TRUE(fs::exists(reproducers / c.name));
    }
}

} // namespace
} // namespace Korvane
