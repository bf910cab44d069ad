// The document builder on outside bytes, read from a memory stream. Promises checked:
// - one builder reads every document it is given: the same bytes twice give the same tree, and a known
//   good document after them is read too;
// - a tree read is written by the document model and read back to a tree that writes the same bytes; its
//   deep copy writes them too.
// Seeds: run the program with KR_FUZZ_WRITE_SEEDS=<folder> to write them with the document model's writer.
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/document/attribute.h"
#include "base/io/xml/document/comment.h"
#include "base/io/xml/document/documentbuilder.h"
#include "base/io/xml/document/element.h"
#include "base/io/xml/document/elementdata.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 64 * 1024;

// The tree's XML, or "<null>" for no tree.
std::string written(Element* root) {
    if (!root) return "<null>";
    FMemoryStream out;
    if (!root->write(&out)) std::abort();
    return std::string(reinterpret_cast<const char*>(out.getData()), static_cast<size_t>(out.getSize()));
}

Element* parse(DocumentBuilder& builder, const void* data, size_t size) {
    FMemoryStream in(const_cast<void*>(data), static_cast<int64>(size));
    return builder.parse(&in);
}

// The written form of what the builder reads from the bytes (the tree released).
std::string readAndWrite(DocumentBuilder& builder, const void* data, size_t size) {
    Element* root = parse(builder, data, size);
    std::string text = written(root);
    if (root) root->release();
    return text;
}

void writeSeeds(const std::string& folder) {
    auto* root = new Element(u"doc");
    auto* attribute = new Attribute(u"name", u"a & b < \"c\" \u00e9");
    root->addAttribute(attribute);
    attribute->release();
    auto* child = new Element(u"child", root);
    auto* text = new ElementData;
    const std::string content = "one <two> & three \xc3\xbc";
    text->setText(content.data(), static_cast<int32>(content.size()));
    child->addChild(text);
    text->release();
    root->addChild(child);
    child->release();
    auto* note = new Comment(u" a note ");
    root->addChild(note);
    note->release();
    auto* empty = new Element(u"empty", root);
    root->addChild(empty);
    empty->release();
    root->reindent(0);
    std::ofstream(folder + "/document.xml", std::ios::binary) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                              << written(root);
    root->release();
    std::ofstream(folder + "/entities.xml", std::ios::binary)
        << "<!DOCTYPE r [<!ENTITY e \"v&#38;#38;w\">]><r a=\"&#9;x&#10;\">&e;<![CDATA[ <raw> ]]>\r\n<s/>&#13;</r>";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KR_FUZZ_WRITE_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    static const uint8_t kEmpty = 0;
    if (!data) data = &kEmpty;
    static const std::string good = "<g x=\"1\">y</g>";

    auto* builder = new DocumentBuilder;
    Element* root = parse(*builder, data, size);
    const std::string first = written(root);
    // The same bytes again, then a good document, on the same builder.
    if (readAndWrite(*builder, data, size) != first) std::abort();
    if (readAndWrite(*builder, good.data(), good.size()) != good) std::abort();
    if (root) {
        auto* copy = new Element(*root);
        if (written(copy) != first) std::abort();
        copy->release();
        // What the model writes reads back to the same tree.
        auto* fresh = new DocumentBuilder;
        if (readAndWrite(*fresh, first.data(), first.size()) != first) std::abort();
        fresh->release();
        root->release();
    }
    builder->release();
    return 0;
}
