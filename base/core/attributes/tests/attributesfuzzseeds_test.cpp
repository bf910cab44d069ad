// The seeds of the binary attribute body fuzz target (fuzz/corpus/attributesbody), made by our own writer.
// With KR_WRITE_FUZZ_SEEDS set the test writes them into the corpus folder; it always checks that the reader
// takes every seed it makes back to the same bytes, and that the committed seeds are there.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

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

const fs::path kCorpus = fs::path(KR_SOURCE_DIR) / "base/core/attributes/fuzz/corpus/attributesbody";

Bytes writeBody(FAttributes& tree) {
    FMemoryStream out;
    StreamAttributesArchive archive(&out, StreamAttributesArchive::kModeWrite);
    EXPECT_TRUE(archive.write(tree));
    const uint8* data = out.getData();
    return data ? Bytes(data, data + out.getSize()) : Bytes();
}

bool readBody(Bytes bytes, FAttributes& tree) {
    FMemoryStream stream(bytes.data(), int64(bytes.size()));
    StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeRead);
    return archive.read(tree) && stream.tell() == int64(bytes.size());
}

FAttributes* state(int64 value) {
    auto* attributes = new FAttributes;
    attributes->setInt("value", value);
    return attributes;
}

// Every kind of value the writer stores.
void values(FAttributes& tree) {
    tree.setInt("int", -5);
    tree.setFloat("float", 1.5);
    tree.setString8("text8", "caf\xE9");
    tree.setString16("textW", u"\u00E9\u20AC\U0001F600");
    auto* nested = new FAttributes;
    nested->setInt("inner", 42);
    nested->setString8("word", "hi");
    tree.setObject("nested", nested, true);
    auto* first = new FAttributes;
    first->setInt("a", 1);
    tree.queueAttributes("subs", first);
    tree.queueAttributes("subs", new FAttributes);
    tree.queueInt("ints", 1);
    tree.queueInt("ints", int64(1) << 40);
    tree.queueFloat("floats", -1e300);
    tree.queueString16("strings", u"a");
    tree.queueString16("strings", u"\u00E9");
    const uint8 bytes[] = {0x00, 0x01, 0xFF, 0x7F, 0x80};
    tree.setBinaryData("bytes", bytes, sizeof(bytes), true);
}

// Object records, later occurrences as references, in entries and object lists.
void objects(FAttributes& tree) {
    auto* shared = new FXmlInstance(0x1122334455667788ull, "IoAttributesItem", state(7));
    tree.setObject("shared", shared, true);
    tree.setObject("again", new FXmlReference(shared), true);
    auto* listed = new FXmlInstance(2, "Attributes", state(8));
    tree.queueObject("objects", listed, true);
    tree.queueObject("objects", new FXmlReference(listed), true);
    tree.queueObject("objects", new FXmlReference(shared), true);
    auto* inner = new FAttributes;
    inner->setObject("deep", new FXmlInstance(3, "IoAttributesItem", state(9)), true);
    tree.queueAttributes("subs", inner);
}

// An object whose state refers to itself, and two that refer to each other. The wrappers are linked by
// hand and unlinked once written.
struct Cycles {
    IPtr<FXmlInstance> self{new FXmlInstance(10, "IoAttributesItem", state(10)), false};
    IPtr<FXmlInstance> a{new FXmlInstance(11, "IoAttributesItem", state(11)), false};
    IPtr<FXmlInstance> b{new FXmlInstance(12, "IoAttributesItem", state(12)), false};

    void fill(FAttributes& tree) {
        self->getStoredAttributes()->setObject("peer", new FXmlReference(self.get()), true);
        b->getStoredAttributes()->setObject("peer", new FXmlReference(a.get()), true);
        a->getStoredAttributes()->setObject("peer", b.get(), false);
        tree.setObject("self", self.get(), false);
        tree.setObject("a", a.get(), false);
    }
    ~Cycles() {
        self->getStoredAttributes()->remove("peer");
        b->getStoredAttributes()->remove("peer");
    }
};

TEST(IoAttributesFuzzSeeds, OurWriterMakesSeedsOurReaderTakes) {
    struct Seed {
        const char* name;
        std::function<void(FAttributes&)> fill;
    };
    Cycles cycles;
    const std::vector<Seed> seeds = {
        {"empty.bin", [](FAttributes&) {}},
        {"values.bin", values},
        {"objects.bin", objects},
        {"cycles.bin", [&](FAttributes& tree) { cycles.fill(tree); }},
    };
    const bool writeSeeds = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        IPtr<FAttributes> tree(new FAttributes, false);
        seed.fill(*tree);
        const Bytes bytes = writeBody(*tree);
        ASSERT_FALSE(bytes.empty());
        IPtr<FAttributes> back(new FAttributes, false);
        ASSERT_TRUE(readBody(bytes, *back));
        EXPECT_EQ(writeBody(*back), bytes);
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
