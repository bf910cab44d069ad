// The binary attribute form: the committed fixtures (tests/data/make_binary_attributes.py builds them from
// the form's tables), the writer's choices, objects and the class registry, and damaged input.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/collections/buffers/cmbuffer.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (declared here: not every compiler ships the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace Korvane {

// A persistent point: "x" and "y" in its attributes (restoring needs "x"), the same two numbers in an
// object archive. Counts how often one is made.
class IoBinaryAttributesPoint : public CmObject {
public:
    KR_DECLARE_CMOBJECT(IoBinaryAttributesPoint, CmObject)

    IoBinaryAttributesPoint() { ++made; }
    IoBinaryAttributesPoint(int64 x, int64 y) : x(x), y(y) { ++made; }
    IoBinaryAttributesPoint(const IoBinaryAttributesPoint& other) : CmObject(other), x(other.x), y(other.y) { ++made; }

    bool storeAttributes(FAttributes& attributes) override {
        return !refuse && attributes.setInt("x", x) && attributes.setInt("y", y);
    }
    bool restoreAttributes(FAttributes& attributes) override {
        if (!attributes.getInt64("x", x)) return false;
        attributes.getInt64("y", y);
        return true;
    }
    bool write(FObjectArchive& archive) override {
        FStreamer* out = archive.getStreamer();
        return out && out->writeInt64(x) && out->writeInt64(y);
    }
    bool read(FObjectArchive& archive) override {
        FStreamer* in = archive.getStreamer();
        return in && in->readInt64(x) && in->readInt64(y);
    }

    int64 x = 0;
    int64 y = 0;
    bool refuse = false;
    static inline int made = 0;
};

KR_IMPLEMENT_CMOBJECT(IoBinaryAttributesPoint, CmObject)

namespace {

using Bytes = std::vector<uint8>;
constexpr const char8* kPoint = "IoBinaryAttributesPoint";

// Hex text with '#' comments, as the fixture script writes it.
Bytes readHexFixture(const char* name) {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/attributes/tests/data/" + name);
    EXPECT_TRUE(file.good()) << name;
    Bytes bytes;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string pair;
        while (fields >> pair)
            bytes.push_back(static_cast<uint8>(std::stoul(pair, nullptr, 16)));
    }
    return bytes;
}

Bytes contentOf(const FMemoryStream& stream) {
    const uint8* data = stream.getData();
    return data ? Bytes(data, data + stream.getSize()) : Bytes();
}

// Little-endian pieces of hand-made input.
struct Builder {
    Bytes bytes;
    Builder& u16(uint16 v) { return put(&v, 2); }
    Builder& i32(int32 v) { return put(&v, 4); }
    Builder& i64(int64 v) { return put(&v, 8); }
    Builder& f64(double v) { return put(&v, 8); }
    Builder& raw(const Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    Builder& text8(const std::string& text) {
        if (text.empty()) return i32(0);
        i32(int32(text.size() + 1));
        raw(Bytes(text.begin(), text.end()));
        bytes.push_back(0);
        return *this;
    }
    Builder& put(const void* v, size_t n) {
        auto* p = static_cast<const uint8*>(v);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
};

// A stream over an exact copy of some bytes, so that ASan sees any read past their end.
struct Source {
    explicit Source(const Bytes& bytes) : block(bytes), stream(block.data(), int64(block.size())) {}
    Bytes block;
    FMemoryStream stream;
};

// A stream that can tell neither its position nor its end (as a decompressing stream would).
class IoBinaryAttributesOneWayStream : public FStream {
public:
    explicit IoBinaryAttributesOneWayStream(const Bytes& bytes) : block(bytes) {}
    int64 readRaw(void* buffer, int64 size) override {
        int64 n = std::min<int64>(size, int64(block.size()) - position);
        if (n <= 0) return 0;
        std::memcpy(buffer, block.data() + position, size_t(n));
        position += n;
        return n;
    }
    int64 writeRaw(const void*, int64) override { return 0; }
    int64 seek(int64, int32) override { return -1; }
    int64 tell() override { return -1; }
    CmObject* clone() const override { return nullptr; }
    void reset() override {}
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    Bytes block;
    int64 position = 0;
};

bool readBody(FStream& stream, FAttributes& tree, FObjectArchive* owner = nullptr) {
    StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeRead, owner);
    return archive.read(tree);
}

Bytes written(FAttributes& tree, bool* result = nullptr, int16 byteOrder = FStreamer::kLittleEndian) {
    FMemoryStream out;
    out.byteOrder = byteOrder;
    StreamAttributesArchive archive(&out, StreamAttributesArchive::kModeWrite);
    bool ok = archive.write(tree);
    if (result) *result = ok;
    return contentOf(out);
}

// The entry's object as it is stored (wrappers not replaced), or null.
CmObject* storedObject(FAttributes& tree, const char8* name) {
    FStringIDAttribute* entry = tree.getAttributeList().find(name);
    return entry ? entry->getObject() : nullptr;
}

template <class T> T* storedAs(FAttributes& tree, const char8* name) {
    CmObject* object = storedObject(tree, name);
    return object && object->isTypeOf(T::staticClassName(), true) ? static_cast<T*>(object) : nullptr;
}

std::u16string wideOf(const char16* text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

// Records what the class-creation hook is told while it is installed.
class HookRecorder : public IArchiveErrorHandler {
public:
    HookRecorder() : previous(swapClassErrorHook(this)) {}
    ~HookRecorder() { swapClassErrorHook(previous); }
    void onArchiveError(int32 code, const char8* className) override {
        reports.push_back(std::to_string(code) + " " + (className ? className : ""));
    }
    std::vector<std::string> reports;
    IArchiveErrorHandler* previous;
};

//------------------------------------------------------------------------------------------------
// Fixtures
//------------------------------------------------------------------------------------------------

TEST(IoBinaryAttributesFixture, EveryWrittenFormReadsToItsTreeAndWritesBackIdentically) {
    Bytes fixture = readHexFixture("binary_attributes_roundtrip.hex");
    ASSERT_FALSE(fixture.empty());
    Source source(fixture);
    IPtr<FAttributes> tree(new FAttributes, false);
    ASSERT_TRUE(readBody(source.stream, *tree));
    EXPECT_EQ(source.stream.tell(), int64(fixture.size()));

    const char8* names[] = {"int",    "float",   "text8", "textW",  "nested", "subs",    "ints",
                            "floats", "strings", "bytes", "shared", "again",  "objects", "state"};
    ASSERT_EQ(tree->countAttributes(), 14);
    for (int32 i = 0; i < 14; ++i)
        EXPECT_STREQ(tree->getAttributeName(i), names[i]);

    EXPECT_EQ(tree->getIntValue("int"), -5);
    EXPECT_EQ(tree->getDoubleValue("float"), 1.5);
    FStringIDAttribute* text8 = tree->getAttributeList().find("text8");
    ASSERT_NE(text8, nullptr);
    EXPECT_FALSE(text8->isWideString());
    EXPECT_STREQ(text8->getString8(), "caf\xE9");
    FStringIDAttribute* textW = tree->getAttributeList().find("textW");
    ASSERT_NE(textW, nullptr);
    EXPECT_TRUE(textW->isWideString());
    EXPECT_EQ(wideOf(textW->getString16()), u"\u00E9\u20AC\U0001F600");

    FAttributes* nested = tree->getAttributes("nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getIntValue("inner"), 42);
    EXPECT_STREQ(nested->getString8("word"), "hi");

    auto* subs = storedAs<FSubList>(*tree, "subs");
    ASSERT_NE(subs, nullptr);
    ASSERT_EQ(subs->count(), 2);
    EXPECT_EQ(FAttributes::castFrom(subs->at(0))->getIntValue("a"), 1);
    EXPECT_EQ(FAttributes::castFrom(subs->at(1))->countAttributes(), 0);

    auto* ints = storedAs<FIntList>(*tree, "ints");
    ASSERT_NE(ints, nullptr);
    ASSERT_EQ(ints->count(), 3);
    EXPECT_EQ(ints->at(0), 1);
    EXPECT_EQ(ints->at(1), -2);
    EXPECT_EQ(ints->at(2), int64(1) << 40);
    auto* floats = storedAs<FFloatList>(*tree, "floats");
    ASSERT_NE(floats, nullptr);
    ASSERT_EQ(floats->count(), 2);
    EXPECT_EQ(floats->at(0), 0.25);
    EXPECT_EQ(floats->at(1), -1e300);
    auto* strings = storedAs<FStringList>(*tree, "strings");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->count(), 3);
    EXPECT_EQ(wideOf(strings->at(0)), u"a");
    EXPECT_EQ(wideOf(strings->at(1)), u"");
    EXPECT_EQ(wideOf(strings->at(2)), u"\u00E9");

    ASSERT_EQ(tree->getBinarySize("bytes"), 5u);
    EXPECT_EQ(std::memcmp(tree->getBinaryPointer("bytes"), "\x00\x01\xFF\x7F\x80", 5), 0);
    EXPECT_NE(storedAs<FMemoryStream>(*tree, "bytes"), nullptr);

    // Objects are wrappers until asked for; references are resolved to the instance of their identity.
    auto* shared = storedAs<FXmlInstance>(*tree, "shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->getIdentity(), 0x1122334455667788u);
    EXPECT_STREQ(shared->getStoredClassName(), kPoint);
    auto* again = storedAs<FXmlReference>(*tree, "again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTarget(), shared);
    auto* objects = storedAs<FObjectList>(*tree, "objects");
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->count(), 3);
    auto* listed = FXmlObject::castFrom(objects->at(0));
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->isClass("Attributes"));
    auto* listedAgain = static_cast<FXmlReference*>(objects->at(1));
    EXPECT_EQ(listedAgain->getTarget(), listed);
    EXPECT_EQ(static_cast<FXmlReference*>(objects->at(2))->getTarget(), shared);

    // Written back before any object is made: the same bytes.
    bool ok = false;
    EXPECT_EQ(written(*tree, &ok), fixture);
    EXPECT_TRUE(ok);
}

TEST(IoBinaryAttributesFixture, ObjectsAreMadeOnceThroughTheClassRegistryAndCheckedForType) {
    Bytes fixture = readHexFixture("binary_attributes_roundtrip.hex");
    Source source(fixture);
    IPtr<FAttributes> tree(new FAttributes, false);
    ASSERT_TRUE(readBody(source.stream, *tree));
    HookRecorder hook;

    int before = IoBinaryAttributesPoint::made;
    IPtr<CmObject> point(tree->getObjectOfType("shared", kPoint), false);
    ASSERT_NE(point.get(), nullptr);
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(point.get())->x, 7);
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(point.get())->y, -8);
    IPtr<CmObject> same(tree->getObjectOfType("again", kPoint), false);
    EXPECT_EQ(same, point);
    EXPECT_EQ(IoBinaryAttributesPoint::made - before, 1);

    // A wrong type is refused; the object stays as it was made.
    EXPECT_EQ(tree->getObjectOfType("shared", FAttributes::staticClassName()), nullptr);
    // "Attributes" is the stored name of FAttributes.
    IPtr<CmObject> attributes(tree->unqueueObject("objects", FAttributes::staticClassName()), false);
    ASSERT_NE(attributes.get(), nullptr);
    EXPECT_EQ(wideOf(FAttributes::castFrom(attributes)->getString16("k")), u"v");
    // An unknown class makes nothing and is reported once.
    EXPECT_EQ(tree->getObjectOfType("state"), nullptr);
    EXPECT_EQ(tree->getObjectOfType("state"), nullptr);
    EXPECT_EQ(hook.reports, std::vector<std::string>{"-98 NoSuchClass"});

    // An instance that failed stands for no object and cannot be written.
    bool ok = true;
    written(*tree, &ok);
    EXPECT_FALSE(ok);
    tree->remove("state");

    // Once made, objects are written from their own state, under their wrappers' identities.
    IPtr<FAttributes> again(new FAttributes, false);
    Bytes rewritten = written(*tree, &ok);
    EXPECT_TRUE(ok);
    Source second(rewritten);
    ASSERT_TRUE(readBody(second.stream, *again));
    EXPECT_EQ(storedAs<FXmlInstance>(*again, "shared")->getIdentity(), 0x1122334455667788u);
    EXPECT_EQ(storedAs<FXmlReference>(*again, "again")->getTarget(), storedObject(*again, "shared"));
}

TEST(IoBinaryAttributesFixture, ReaderOnlyFormsReadToTheirTree) {
    Bytes fixture = readHexFixture("binary_attributes_readonly.hex");
    ASSERT_FALSE(fixture.empty());
    Source source(fixture);
    IPtr<FAttributes> tree(new FAttributes, false);
    HookRecorder hook;
    int before = IoBinaryAttributesPoint::made;
    ASSERT_TRUE(readBody(source.stream, *tree));
    EXPECT_EQ(source.stream.tell(), int64(fixture.size()));

    // Entries without a value (kinds 0, 0x100, 0x200, unknown), empty texts, empty number lists and
    // unknown sub-tags are dropped.
    const char8* names[] = {"noZero", "leadingMark", "worked", "utf8", "ansi", "made", "one", "last"};
    ASSERT_EQ(tree->countAttributes(), 8);
    for (int32 i = 0; i < 8; ++i)
        EXPECT_STREQ(tree->getAttributeName(i), names[i]);

    EXPECT_STREQ(tree->getString8("noZero"), "abc");
    EXPECT_TRUE(tree->getAttributeList().find("leadingMark")->isWideString());
    EXPECT_EQ(wideOf(tree->getString16("leadingMark")), u"hi");
    EXPECT_TRUE(tree->getAttributeList().find("worked")->isWideString());
    EXPECT_EQ(wideOf(tree->getString16("worked")), u"\u00E9");

    auto* utf8 = storedAs<FStringList>(*tree, "utf8");
    ASSERT_NE(utf8, nullptr);
    ASSERT_EQ(utf8->count(), 3);
    EXPECT_EQ(wideOf(utf8->at(0)), u"\u00E9");
    EXPECT_EQ(wideOf(utf8->at(1)), u"x");
    EXPECT_EQ(wideOf(utf8->at(2)), u"");
    auto* ansi = storedAs<FStringList>(*tree, "ansi");
    ASSERT_NE(ansi, nullptr);
    ASSERT_EQ(ansi->count(), 1);
    EXPECT_EQ(wideOf(ansi->at(0)), u"\u00E9");

    // Created at once through the class registry; the unknown class is reported and left out.
    auto* made = storedAs<FObjectList>(*tree, "made");
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->count(), 1);
    ASSERT_TRUE(made->at(0)->isTypeOf(kPoint, false));
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(made->at(0))->x, 3);
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(made->at(0))->y, 4);
    EXPECT_EQ(IoBinaryAttributesPoint::made - before, 1);
    EXPECT_EQ(hook.reports, std::vector<std::string>{"-98 NoSuchClass"});
    FAttributes* one = tree->getAttributes("one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getIntValue("k"), 9);
    EXPECT_EQ(tree->getIntValue("last"), 1);
}

//------------------------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------------------------

TEST(IoBinaryAttributesWrite, WorkedBytesInBothByteOrders) {
    IPtr<FAttributes> empty(new FAttributes, false);
    EXPECT_EQ(written(*empty), (Bytes{0, 0, 0, 0}));

    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setInt("a", 5);
    Bytes little{1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 1, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    Bytes big{0, 0, 0, 1, 0, 0, 0, 2, 'a', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5};
    EXPECT_EQ(written(*tree), little);
    EXPECT_EQ(written(*tree, nullptr, FStreamer::kBigEndian), big);

    for (const Bytes& bytes : {little, big}) {
        Source source(bytes);
        source.stream.byteOrder = bytes == big ? FStreamer::kBigEndian : FStreamer::kLittleEndian;
        IPtr<FAttributes> back(new FAttributes, false);
        ASSERT_TRUE(readBody(source.stream, *back));
        EXPECT_EQ(back->countAttributes(), 1);
        EXPECT_EQ(back->getIntValue("a"), 5);
    }

    // The wide é of the worked bytes.
    IPtr<FAttributes> wide(new FAttributes, false);
    wide->setString16("w", u"\u00E9");
    EXPECT_EQ(written(*wide),
              Builder().i32(1).text8("w").u16(8).raw({0x06, 0, 0, 0, 0xC3, 0xA9, 0x00, 0xEF, 0xBB, 0xBF}).bytes);
}

TEST(IoBinaryAttributesWrite, ValuelessEntriesEmptyTextsAndEmptyLists) {
    IPtr<FAttributes> tree(new FAttributes, false);
    int member = 0;
    IPtr<FAttributes> other(new FAttributes, false);
    tree->getAttributeList().setMember("member", &member);
    tree->getAttributeList().setInterface("interface", static_cast<IAttributes2*>(other.get()),
                                          FAttributes::EntryList::kAddReference);
    tree->setString8("empty", "");
    tree->setObject("ints", new FIntList, true);
    // An object entry whose object is null could not be read back: left out and not counted.
    tree->setInt("gone", 1);
    tree->getAttributeList().find("gone")->setObject(nullptr, 0);

    bool ok = false;
    Bytes bytes = written(*tree, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, Builder()
                         .i32(4)
                         .text8("member")
                         .u16(0x200)
                         .text8("interface")
                         .u16(0x100)
                         .text8("empty")
                         .u16(8)
                         .i32(0)
                         .text8("ints")
                         .u16(2)
                         .u16(2)
                         .i32(0)
                         .bytes);
    Source source(bytes);
    IPtr<FAttributes> back(new FAttributes, false);
    ASSERT_TRUE(readBody(source.stream, *back));
    EXPECT_EQ(back->countAttributes(), 0);
}

TEST(IoBinaryAttributesWrite, BuffersOfEveryClassWriteTheirBytes) {
    const uint8 data[] = {9, 8, 7};
    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setBinaryData("copied", data, 3, true);
    tree->setBinaryData("borrowed", data, 3, false);
    auto* memory = new FMemoryStream;
    memory->writeRaw(data, 3);
    tree->setObject("stream", memory, true);
    Builder expected;
    expected.i32(3);
    for (const char* name : {"copied", "borrowed", "stream"})
        expected.text8(name).u16(2).u16(7).i32(3).raw({9, 8, 7});
    EXPECT_EQ(written(*tree), expected.bytes);
}

TEST(IoBinaryAttributesWrite, ASharedObjectIsWrittenOnceThenByIdentity) {
    IPtr<IoBinaryAttributesPoint> point(new IoBinaryAttributesPoint(1, 2), false);
    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setObject("first", point, false);
    tree->setObject("second", point, false);
    tree->queueObject("list", point, false);
    tree->queueObject("list", point, false);
    auto identity = int64(reinterpret_cast<std::uintptr_t>(point.get()));
    Builder state;
    state.i32(2).text8("x").u16(1).i64(1).text8("y").u16(1).i64(2);
    Builder expected;
    expected.i32(3).text8("first").u16(2).u16(20).text8(kPoint).i64(identity).raw(state.bytes);
    expected.text8("second").u16(2).u16(21).i64(identity);
    expected.text8("list").u16(2).u16(201).i32(2).u16(21).i64(identity).u16(21).i64(identity);
    Bytes bytes = written(*tree);
    EXPECT_EQ(bytes, expected.bytes);

    // Read back: one instance, references to it, one object made for all of them.
    Source source(bytes);
    IPtr<FAttributes> back(new FAttributes, false);
    ASSERT_TRUE(readBody(source.stream, *back));
    int before = IoBinaryAttributesPoint::made;
    IPtr<CmObject> first(back->getObjectOfType("first", kPoint), false);
    IPtr<CmObject> second(back->getObjectOfType("second", kPoint), false);
    IPtr<CmObject> listed(back->unqueueObject("list", kPoint), false);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(listed, first);
    EXPECT_EQ(IoBinaryAttributesPoint::made - before, 1);
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(first.get())->y, 2);
}

TEST(IoBinaryAttributesWrite, AnObjectListWithOneObjectTwiceHoldsAnInstanceAndAReference) {
    IPtr<IoBinaryAttributesPoint> point(new IoBinaryAttributesPoint(5, 6), false);
    IPtr<FAttributes> tree(new FAttributes, false);
    tree->queueObject("list", point, false);
    tree->queueObject("list", point, false);
    Bytes bytes = written(*tree);
    Source source(bytes);
    IPtr<FAttributes> back(new FAttributes, false);
    ASSERT_TRUE(readBody(source.stream, *back));
    auto* list = storedAs<FObjectList>(*back, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    ASSERT_TRUE(list->at(0)->isTypeOf(FXmlInstance::staticClassName()));
    ASSERT_TRUE(list->at(1)->isTypeOf(FXmlReference::staticClassName()));
    EXPECT_EQ(static_cast<FXmlReference*>(list->at(1))->getTarget(), list->at(0));
    EXPECT_EQ(list->getReadPosition(), 0);
}

TEST(IoBinaryAttributesWrite, WrappersKeepTheirIdentity) {
    IPtr<FAttributes> tree(new FAttributes, false);
    // A made instance is written from its object's state, under the wrapper's identity.
    auto* state = new FAttributes;
    state->setInt("x", 11);
    auto* instance = new FXmlInstance(0x77, kPoint, state);
    tree->setObject("made", instance, true);
    ASSERT_NE(instance->getObject(), nullptr);
    static_cast<IoBinaryAttributesPoint*>(instance->getObject())->y = 12;
    tree->setObject("ref", new FXmlReference(instance), true);
    // A reference without target stands for no object: identity 0.
    tree->setObject("dangling", new FXmlReference(uint64(0x99)), true);

    Builder expected;
    expected.i32(3).text8("made").u16(2).u16(20).text8(kPoint).i64(0x77);
    expected.i32(2).text8("x").u16(1).i64(11).text8("y").u16(1).i64(12);
    expected.text8("ref").u16(2).u16(21).i64(0x77);
    expected.text8("dangling").u16(2).u16(21).i64(0);
    EXPECT_EQ(written(*tree), expected.bytes);
}

TEST(IoBinaryAttributesWrite, FailuresStopTheWrite) {
    struct Case {
        const char* what;
        void (*fill)(FAttributes& tree);
    };
    const Case cases[] = {
        {"an object refusing its state",
         [](FAttributes& tree) {
             auto* point = new IoBinaryAttributesPoint;
             point->refuse = true;
             tree.setObject("p", point, true);
         }},
        {"an object list element refusing its state",
         [](FAttributes& tree) {
             auto* point = new IoBinaryAttributesPoint;
             point->refuse = true;
             tree.queueObject("list", point, true);
         }},
        {"a nested body failing inside a sub-list",
         [](FAttributes& tree) {
             auto* nested = new FAttributes;
             auto* point = new IoBinaryAttributesPoint;
             point->refuse = true;
             nested->setObject("p", point, true);
             tree.queueAttributes("subs", nested);
         }},
        {"an instance whose class is unknown once its attributes are gone",
         [](FAttributes& tree) {
             auto* instance = new FXmlInstance(1, "NoSuchClass", new FAttributes);
             instance->getObject();
             tree.setObject("i", instance, true);
         }},
        {"a text the reader would refuse",
         [](FAttributes& tree) { tree.setString8("long", std::string(50000, 'x').c_str()); }},
        {"a tree that holds itself", [](FAttributes& tree) { tree.setObject("self", &tree, false); }},
    };
    HookRecorder hook;
    for (const Case& c : cases) {
        IPtr<FAttributes> tree(new FAttributes, false);
        c.fill(*tree);
        bool ok = true;
        written(*tree, &ok);
        EXPECT_FALSE(ok) << c.what;
        tree->removeAll(); // a tree holding itself lets go of itself
    }

    // A stream that takes no more bytes.
    uint8 block[10] = {};
    FMemoryStream small(block, sizeof(block));
    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setInt("a", 1);
    tree->setInt("b", 2);
    StreamAttributesArchive archive(&small, StreamAttributesArchive::kModeWrite);
    EXPECT_FALSE(archive.write(*tree));
}

TEST(IoBinaryAttributesWrite, TextLimits) {
    // 49999 characters and a zero: the longest text a reader takes.
    std::string longest(49999, 'x');
    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setString8("t", longest.c_str());
    bool ok = false;
    Bytes bytes = written(*tree, &ok);
    ASSERT_TRUE(ok);
    Source source(bytes);
    IPtr<FAttributes> back(new FAttributes, false);
    ASSERT_TRUE(readBody(source.stream, *back));
    EXPECT_EQ(std::string(back->getString8("t")), longest);

    // One announcing 50001 bytes is skipped and fails the read.
    Builder tooLong;
    tooLong.i32(2).text8("t").u16(8).i32(50001).raw(Bytes(50001, 'y')).text8("after").u16(1).i64(3);
    Source damaged(tooLong.bytes);
    IPtr<FAttributes> none(new FAttributes, false);
    EXPECT_FALSE(readBody(damaged.stream, *none));
    EXPECT_FALSE(none->contains("t"));
}

//------------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------------

TEST(IoBinaryAttributesRead, AppendsToTheTreeAndReadsOneBodyPerCall) {
    Builder stream;
    stream.i32(2).text8("n").u16(1).i64(1).text8("nested").u16(2).u16(6).i32(1).text8("k").u16(1).i64(2);
    stream.i32(1).text8("n").u16(1).i64(3);
    Source source(stream.bytes);

    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setInt("n", 0);
    tree->setInt("nested", 9);
    ASSERT_TRUE(readBody(source.stream, *tree));
    // Appended without looking names up, except nested attributes, which take the entry of their name.
    ASSERT_EQ(tree->countAttributes(), 3);
    EXPECT_STREQ(tree->getAttributeName(2), "n");
    EXPECT_EQ(tree->getAttributeList().at(2)->getInt(), 1);
    ASSERT_NE(tree->getAttributes("nested"), nullptr);
    EXPECT_EQ(tree->getAttributes("nested")->getIntValue("k"), 2);

    IPtr<FAttributes> second(new FAttributes, false);
    ASSERT_TRUE(readBody(source.stream, *second));
    EXPECT_EQ(second->getIntValue("n"), 3);
    EXPECT_EQ(source.stream.tell(), int64(stream.bytes.size()));
}

TEST(IoBinaryAttributesRead, AReferenceBeforeItsRecordIsResolved) {
    Builder stream;
    stream.i32(2).text8("early").u16(2).u16(21).i64(0x42);
    stream.text8("record").u16(2).u16(20).text8(kPoint).i64(0x42).i32(1).text8("x").u16(1).i64(5);
    Source source(stream.bytes);
    IPtr<FAttributes> tree(new FAttributes, false);
    ASSERT_TRUE(readBody(source.stream, *tree));
    IPtr<CmObject> early(tree->getObjectOfType("early", kPoint), false);
    ASSERT_NE(early.get(), nullptr);
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(early.get())->x, 5);
    IPtr<CmObject> record(tree->getObjectOfType("record"), false);
    EXPECT_EQ(record, early);

    // A reference whose identity was never read stays without target.
    Builder lonely;
    lonely.i32(1).text8("r").u16(2).u16(21).i64(0x43);
    Source other(lonely.bytes);
    IPtr<FAttributes> tree2(new FAttributes, false);
    ASSERT_TRUE(readBody(other.stream, *tree2));
    EXPECT_EQ(storedAs<FXmlReference>(*tree2, "r")->getTarget(), nullptr);
    EXPECT_EQ(tree2->getObjectOfType("r"), nullptr);
}

TEST(IoBinaryAttributesRead, FailedRecordsAndNestedBodiesAreDroppedAndReadingGoesOn) {
    // A record whose body holds a sub-tag that needs an owner, then a nested body doing the same.
    Builder stream;
    stream.i32(3);
    stream.text8("record").u16(2).u16(20).text8(kPoint).i64(1).i32(1).text8("o").u16(2).u16(8);
    stream.text8("nested").u16(2).u16(6).i32(1).text8("o").u16(2).u16(8);
    stream.text8("kept").u16(1).i64(4);
    Source source(stream.bytes);
    IPtr<FAttributes> tree(new FAttributes, false);
    EXPECT_TRUE(readBody(source.stream, *tree));
    EXPECT_EQ(tree->countAttributes(), 1);
    EXPECT_EQ(tree->getIntValue("kept"), 4);
}

TEST(IoBinaryAttributesRead, OwnerSubTagsNeedTheOwnerArchive) {
    for (uint16 tag : {uint16(1), uint16(8)}) {
        Builder stream;
        stream.i32(1).text8("o").u16(2).u16(tag).i32(0);
        Source source(stream.bytes);
        IPtr<FAttributes> tree(new FAttributes, false);
        EXPECT_FALSE(readBody(source.stream, *tree)) << tag;
    }
}

TEST(IoBinaryAttributesRead, ObjectsInTheOwnerArchivesForm) {
    // A tree inside an object archive: sub-tag 8 holds one object and sub-tag 1 a list, both written
    // by the archive itself.
    FMemoryStream stream;
    {
        BinaryObjectArchive writer(&stream, true);
        Builder head;
        head.i32(3).text8("one").u16(2).u16(8);
        stream.writeRaw(head.bytes.data(), int64(head.bytes.size()));
        IPtr<IoBinaryAttributesPoint> point(new IoBinaryAttributesPoint(3, 4), false);
        ASSERT_TRUE(writer.writeObject(point));
        Builder middle;
        middle.text8("many").u16(2).u16(1).i32(3);
        stream.writeRaw(middle.bytes.data(), int64(middle.bytes.size()));
        ASSERT_TRUE(writer.writeObject(point));
        ASSERT_TRUE(writer.writeObject(nullptr));
        IPtr<IoBinaryAttributesPoint> other(new IoBinaryAttributesPoint(5, 6), false);
        ASSERT_TRUE(writer.writeObject(other));
        Builder tail;
        tail.text8("end").u16(1).i64(7);
        stream.writeRaw(tail.bytes.data(), int64(tail.bytes.size()));
    }
    Bytes bytes = contentOf(stream);
    Source source(bytes);
    BinaryObjectArchive reader(&source.stream, false);
    IPtr<FAttributes> tree(new FAttributes, false);
    ASSERT_TRUE(tree->read(reader));
    IPtr<CmObject> one(tree->getObjectOfType("one", kPoint), false);
    ASSERT_NE(one.get(), nullptr);
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(one.get())->y, 4);
    auto* many = storedAs<FObjectList>(*tree, "many");
    ASSERT_NE(many, nullptr);
    ASSERT_EQ(many->count(), 2); // the null object is skipped
    EXPECT_EQ(many->at(0), one.get());
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(many->at(1))->x, 5);
    EXPECT_EQ(tree->getIntValue("end"), 7);

    // Cut inside the owner's object: the stream fails, and so does the body.
    Bytes cut(bytes.begin(), bytes.begin() + 30);
    Source shortSource(cut);
    BinaryObjectArchive shortReader(&shortSource.stream, false);
    IPtr<FAttributes> partial(new FAttributes, false);
    EXPECT_FALSE(partial->read(shortReader));
}

TEST(IoBinaryAttributesRead, FAttributesInAnObjectArchiveUseTheBinaryBody) {
    FMemoryStream stream;
    IPtr<FAttributes> tree(new FAttributes, false);
    tree->setInt("a", 5);
    tree->setString16("w", u"\u00E9");
    {
        BinaryObjectArchive writer(&stream, true);
        ASSERT_TRUE(tree->write(writer));
    }
    EXPECT_EQ(contentOf(stream), written(*tree));
    stream.reset();
    BinaryObjectArchive reader(&stream, false);
    IPtr<FAttributes> back(new FAttributes, false);
    ASSERT_TRUE(back->read(reader));
    EXPECT_EQ(back->getIntValue("a"), 5);
    EXPECT_EQ(wideOf(back->getString16("w")), u"\u00E9");
}

TEST(IoBinaryAttributesRoots, RootsAreFoundByNameAndWrappersGiveTheirObject) {
    FMemoryStream stream;
    StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeRead);
    IPtr<IoBinaryAttributesPoint> point(new IoBinaryAttributesPoint(1, 2), false);
    ASSERT_TRUE(archive.addReferenceRoot("point", point));
    IPtr<CmObject> found(archive.getReferenceRoot("point", kPoint), false);
    EXPECT_EQ(found.get(), point.get());
    EXPECT_EQ(archive.getReferenceRoot("point", FAttributes::staticClassName()), nullptr);
    EXPECT_EQ(archive.getReferenceRoot("missing"), nullptr);

    // As a reader leaves them: a wrapper that makes its object on first use, and attributes.
    auto* state = new FAttributes;
    state->setInt("x", 8);
    archive.getReferenceRoots().setObject("made", new FXmlInstance(1, kPoint, state),
                                          AttributesArchive::RootList::kTakeOver);
    IPtr<CmObject> made(archive.getReferenceRoot("made", kPoint), false);
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(static_cast<IoBinaryAttributesPoint*>(made.get())->x, 8);

    auto* content = new FAttributes;
    content->setInt("x", 9);
    archive.getContentRoots().setObject("content", content, AttributesArchive::RootList::kTakeOver);
    IoBinaryAttributesPoint restored;
    EXPECT_TRUE(archive.restoreFromContentRoot("content", &restored));
    EXPECT_EQ(restored.x, 9);
    EXPECT_FALSE(archive.restoreFromContentRoot("missing", &restored));
}

//------------------------------------------------------------------------------------------------
// Damaged input
//------------------------------------------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
// The largest single allocation made while watching.
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};
void onMalloc(const volatile void*, size_t size) {
    if (!watching.load(std::memory_order_relaxed)) return;
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
}
void onFree(const volatile void*) {}
#endif

// Watches the allocations of a scope (under AddressSanitizer; elsewhere it watches nothing).
class AllocationWatch {
public:
    AllocationWatch() {
#if defined(__SANITIZE_ADDRESS__)
        static bool installed = __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
        active = installed;
        largest = 0;
        watching = true;
#endif
    }
    ~AllocationWatch() {
#if defined(__SANITIZE_ADDRESS__)
        watching = false;
#endif
    }
    // The largest single allocation so far; 0 when nothing could be watched.
    size_t largestAllocation() const {
#if defined(__SANITIZE_ADDRESS__)
        return largest.load();
#else
        return 0;
#endif
    }
    bool active = false;
};

// Damaged bytes fail to read, on a stream that knows its end and on one that does not, without leaving
// the bytes or allocating more than a small fixed amount at once.
void expectCleanFailure(const Bytes& bytes, const std::string& what) {
    Source seekable(bytes);
    IPtr<IoBinaryAttributesOneWayStream> oneWay(new IoBinaryAttributesOneWayStream(bytes), false);
    IPtr<FAttributes> tree(new FAttributes, false);
    IPtr<FAttributes> tree2(new FAttributes, false);
    AllocationWatch watch;
    EXPECT_FALSE(readBody(seekable.stream, *tree)) << what;
    EXPECT_FALSE(readBody(*oneWay, *tree2)) << what << " (one-way stream)";
    EXPECT_LT(watch.largestAllocation(), size_t(64) << 10) << what;
}

TEST(IoBinaryAttributesDamage, EveryTruncationOfTheFixtureFailsCleanly) {
    Bytes fixture = readHexFixture("binary_attributes_roundtrip.hex");
    ASSERT_FALSE(fixture.empty());
    HookRecorder hook;
    for (size_t cut = 0; cut < fixture.size(); ++cut) {
        Bytes prefix(fixture.begin(), fixture.begin() + int64(cut));
        expectCleanFailure(prefix, "cut at " + std::to_string(cut));
    }
}

TEST(IoBinaryAttributesDamage, CorruptFieldsFailWithoutAbsurdAllocations) {
    auto entryHead = [](uint16 tag) {
        Builder b;
        b.i32(1).text8("e").u16(2).u16(tag);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const int32 huge = 0x7FFFFFFF;
    std::vector<Case> cases = {
        {"huge entry count", Builder().i32(huge).text8("a").u16(1).i64(1).bytes},
        {"name of 50001 bytes", Builder().i32(1).i32(50001).bytes},
        {"huge name", Builder().i32(1).i32(huge).bytes},
        {"text of huge length", Builder().i32(1).text8("t").u16(8).i32(huge).bytes},
        {"text promising more than is there", Builder().i32(1).text8("t").u16(8).i32(40).raw({'a', 0}).bytes},
        {"huge sub-list", entryHead(5).i32(huge).i32(0).bytes},
        {"huge int list", entryHead(2).i32(huge).i64(1).bytes},
        {"huge float list", entryHead(3).i32(huge).f64(1).bytes},
        {"huge string list", entryHead(4).i32(huge).i32(0).bytes},
        {"huge UTF-8 string list", entryHead(41).i32(huge).i32(0).bytes},
        {"huge object list", entryHead(201).i32(huge).u16(7).bytes},
        {"huge created-object list", entryHead(101).i32(huge).i32(0).i32(0).bytes},
        {"huge buffer", entryHead(7).i32(huge).raw({1, 2, 3}).bytes},
        {"negative buffer", entryHead(7).i32(-1).bytes},
        {"buffer promising one byte more", entryHead(7).i32(4).raw({1, 2, 3}).bytes},
        {"object list element cut", entryHead(201).i32(1).u16(20).text8(kPoint).bytes},
        {"object list with an element tag only", entryHead(201).i32(2).u16(21).i64(1).u16(20).bytes},
        {"record with a huge body", entryHead(20).text8(kPoint).i64(1).i32(huge).bytes},
        {"reference cut", entryHead(21).raw({1, 2, 3}).bytes},
        {"sub-tag cut", Builder().i32(1).text8("e").u16(2).raw({6}).bytes},
        {"kind cut", Builder().i32(1).text8("e").raw({1}).bytes},
        {"integer cut", Builder().i32(1).text8("e").u16(1).raw({1, 2, 3, 4}).bytes},
        {"double cut", Builder().i32(1).text8("e").u16(4).raw({1, 2, 3, 4}).bytes},
        {"invalid UTF-8 in a marked text",
         Builder().i32(1).text8("t").u16(8).i32(6).raw({0xC3, 0x28, 0, 0xEF, 0xBB, 0xBF}).bytes},
    };
    // Nesting far deeper than any tree: nested bodies, sub-lists and object records.
    for (uint16 tag : {uint16(6), uint16(5), uint16(20)}) {
        Builder deep;
        for (int i = 0; i < 100000; ++i) {
            deep.i32(1).text8("").u16(2).u16(tag);
            if (tag == 5) deep.i32(1);
            if (tag == 20) deep.text8("Attributes").i64(i);
        }
        deep.i32(0);
        cases.push_back({tag == 6 ? "deep nested bodies" : tag == 5 ? "deep sub-lists" : "deep records", deep.bytes});
    }

    {
        // The watch itself sees allocations (when it can watch at all).
        AllocationWatch watch;
        std::vector<uint8> block(100000);
        if (watch.active) {
            EXPECT_GE(watch.largestAllocation(), block.size());
        }
    }
    HookRecorder hook;
    for (const Case& c : cases)
        expectCleanFailure(c.bytes, c.what);
}

TEST(IoBinaryAttributesDamage, EntriesReadBeforeAFailureStay) {
    Builder stream;
    stream.i32(3).text8("a").u16(1).i64(1).text8("b").u16(8).text8("text").text8("c").u16(1).raw({1, 2});
    Source source(stream.bytes);
    IPtr<FAttributes> tree(new FAttributes, false);
    EXPECT_FALSE(readBody(source.stream, *tree));
    EXPECT_EQ(tree->countAttributes(), 2);
    EXPECT_EQ(tree->getIntValue("a"), 1);
    EXPECT_STREQ(tree->getString8("b"), "text");
}

} // namespace
} // namespace Korvane
