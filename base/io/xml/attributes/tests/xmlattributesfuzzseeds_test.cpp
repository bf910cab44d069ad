// The seeds of the XML attribute document fuzz target (fuzz/corpus/xmlattributes), made by our own writer:
// plain documents ("config") and a root-objects document ("store"). With KR_WRITE_FUZZ_SEEDS set the test
// writes them into the corpus folder; it always checks that the reader takes every seed it makes back to
// the same text, and that the committed seeds are there.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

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

const fs::path kCorpus = fs::path(KR_SOURCE_DIR) / "base/io/xml/attributes/fuzz/corpus/xmlattributes";

std::string textOf(FMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

std::string writePlain(FAttributes& tree) {
    FMemoryStream stream;
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
    EXPECT_TRUE(archive.writeAttributes("config", tree));
    return textOf(stream);
}

bool readPlain(const std::string& text, FAttributes& tree) {
    FMemoryStream stream;
    stream.writeRaw(text.data(), static_cast<int64>(text.size()));
    stream.seek(0, 0);
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
    return archive.readAttributes("config", tree);
}

FAttributes* state(int64 value) {
    auto* attributes = new FAttributes;
    attributes->setInt("value", value);
    return attributes;
}

void values(FAttributes& tree) {
    tree.setInt("int", -9223372036854775807LL - 1);
    tree.setFloat("float", 0.1);
    tree.setString8("special", "a<b>&\"' \ttab\nnl\rcr \xE9!");
    tree.setString16("wide", u"caf\u00e9 \u4e2d <&>\nline");
    tree.setString8("long", std::string(2100, 'x').c_str());
    auto* member = new FAttributes;
    member->setInt("inner", 7);
    tree.setObject("member", member, true);
    tree.queueInt("ints", 1);
    tree.queueFloat("floats", 2.5);
    tree.queueString16("strings", u"one <&>");
    // Too long for the attribute form: written as content.
    tree.queueString16("strings", (u" " + std::u16string(1030, u'\u00e9') + u"\nend").c_str());
    auto* sub = new FAttributes;
    sub->setString8("leaf", "yes");
    tree.queueAttributes("subs", sub);
    const uint8 bytes[] = {0x00, 0x7F, 0x80, 0xFF, 0x10};
    tree.setBinaryData("bin", bytes, sizeof(bytes), true);
}

// Object records, references to them, a list of objects, and an object deep enough to be written after
// the body.
void objects(FAttributes& tree) {
    auto* shared = new FXmlInstance(1001, "IoAttributesItem", state(1));
    tree.setObject("a", shared, true);
    tree.setObject("b", new FXmlReference(shared), true);
    tree.queueObject("list", new FXmlInstance(1002, "IoAttributesItem", state(2)), true);
    tree.queueObject("list", new FXmlReference(shared), true);
    FAttributes* level = &tree;
    for (int32 i = 0; i < 7; ++i) {
        auto* next = new FAttributes;
        level->setObject("m", next, true);
        level = next;
    }
    level->setObject("deep", new FXmlInstance(1003, "IoAttributesItem", state(3)), true);
}

// An object that refers to itself, two that refer to each other and a ring deep enough to be written
// partly after the body. The wrappers are linked by hand and unlinked once written.
struct Cycles {
    std::vector<IPtr<FXmlInstance>> items;

    void fill(FAttributes& tree) {
        for (uint64 i = 0; i < 13; ++i)
            items.emplace_back(new FXmlInstance(2000 + i, "IoAttributesItem", state(int64(i))), false);
        link(0, 0);
        link(1, 2);
        link(2, 1);
        for (size_t i = 3; i < 13; ++i)
            link(i, i == 12 ? 3 : i + 1);
        tree.setObject("self", items[0].get(), false);
        tree.setObject("pair", items[1].get(), false);
        tree.setObject("ring", items[3].get(), false);
    }
    // Every peer is a reference, so that the writer decides where each object is written in full.
    void link(size_t from, size_t to) {
        items[from]->getStoredAttributes()->setObject("peer", new FXmlReference(items[to].get()), true);
    }
    ~Cycles() {
        for (IPtr<FXmlInstance>& item : items)
            item->getStoredAttributes()->remove("peer");
    }
};

TEST(IoXmlAttributesFuzzSeeds, OurWriterMakesSeedsOurReaderTakes) {
    struct Seed {
        const char* name;
        std::function<std::string()> make;
    };
    Cycles cycles;
    auto plain = [](const std::function<void(FAttributes&)>& fill) {
        return [fill] {
            IPtr<FAttributes> tree(new FAttributes, false);
            fill(*tree);
            const std::string text = writePlain(*tree);
            // Read back, 8-bit texts beyond ASCII come back wide: from then on the text stays the same.
            IPtr<FAttributes> back(new FAttributes, false);
            EXPECT_TRUE(readPlain(text, *back));
            const std::string again = writePlain(*back);
            IPtr<FAttributes> second(new FAttributes, false);
            EXPECT_TRUE(readPlain(again, *second));
            EXPECT_EQ(writePlain(*second), again);
            return text;
        };
    };
    const std::vector<Seed> seeds = {
        {"values.xml", plain(values)},
        {"objects.xml", plain(objects)},
        {"cycles.xml", plain([&](FAttributes& tree) { cycles.fill(tree); })},
        {"roots.xml",
         [] {
             IPtr<FXmlInstance> referenced(new FXmlInstance(3001, "IoAttributesItem", state(5)), false);
             referenced->getStoredAttributes()->setObject("peer", new FXmlInstance(3002, "CmString", state(6)), true);
             IPtr<FAttributes> content(state(7), false);
             FMemoryStream stream;
             {
                 XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
                 archive.addReferenceRoot("main", referenced);
                 archive.addContentRoot("settings", content);
                 EXPECT_TRUE(archive.writeRootObjects("store"));
             }
             stream.seek(0, 0);
             XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
             EXPECT_TRUE(archive.readRootObjects("store"));
             return textOf(stream);
         }},
    };
    const bool writeSeeds = std::getenv("KR_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const std::string text = seed.make();
        ASSERT_FALSE(text.empty());
        if (writeSeeds) {
            fs::create_directories(kCorpus);
            std::ofstream(kCorpus / seed.name, std::ios::binary) << text;
        }
        EXPECT_TRUE(fs::exists(kCorpus / seed.name));
    }
}

} // namespace
} // namespace Korvane
