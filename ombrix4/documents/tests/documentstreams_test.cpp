#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "ombrix4/documents/documentstreams.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace Ombrix;
using namespace Ombrix::DocTest;
using Korvane::FAttributes;
using Korvane::FMemoryStream;
using Korvane::IPtr;

namespace {
// A context whose own restore can be made to fail, recording its hooks.
class RecordingContext : public ObjectContext {
public:
    bool restoreAttributes(FAttributes&) override {
        log += "R";
        return restoreResult;
    }
    bool afterLoad(IObjectDoc* root, bool resolve) override {
        log += resolve ? "A+" : "A-";
        return ObjectContext::afterLoad(root, resolve);
    }
    std::string log;
    bool restoreResult = true;
};

Korvane::int32 zonesIn(FAttributes& attributes) {
    return countZonesInAttributes(attributes);
}
} // namespace

TEST(DocumentStreams, SaveFileNameIsWrittenOnlyWhenSet) {
    ObjectDoc* layer = buildTree("L(Z L(Z Z))");
    auto* context = new ObjectContext;
    layer->setContext(context);
    for (const std::u16string& name : {std::u16string(), std::u16string(u"/presets/x.preset")}) {
        context->setSaveFileName(name);
        IPtr<FMemoryStream> memory(new FMemoryStream, false);
        ASSERT_TRUE(writeDocumentBinary(memory, layer));
        memory->seek(0, 0);
        IPtr<FAttributes> read(new FAttributes, false);
        ASSERT_TRUE(readAttributesBinary(memory, *read));
        const char16_t* stored = read->getString16("SaveFileName");
        EXPECT_EQ(stored != nullptr, !name.empty());
        EXPECT_EQ(zonesIn(*read), 3);
        // Reading it back sets the context's save file name only when the list holds one.
        context->setSaveFileName(u"kept");
        memory->seek(0, 0);
        ASSERT_TRUE(readDocumentBinary(memory, layer, 0x20000003));
        EXPECT_EQ(context->getSaveFileName(), name.empty() ? u"kept" : name);
        EXPECT_EQ(context->getLoadProgressInfo()->getItemCount(), 3);
        EXPECT_EQ(context->getLoadProgressInfo()->getPhase(), 1);
    }
    layer->setContext(nullptr);
    context->release();
    layer->release();
}

TEST(DocumentStreams, AFailedContextRestoreSkipsTheDocument) {
    ObjectDoc* source = buildTree("L(Z)");
    ObjectDoc* target = buildTree("L");
    target->_setName(u"untouched");
    auto* context = new RecordingContext;
    target->setContext(context);
    IPtr<FMemoryStream> memory(new FMemoryStream, false);
    ASSERT_TRUE(writeDocumentXml(memory, "layer", source));
    for (bool contextOk : {false, true}) {
        context->restoreResult = contextOk;
        context->log.clear();
        memory->seek(0, 0);
        EXPECT_EQ(readDocumentXml(memory, "layer", target, 0x20000003), contextOk);
        EXPECT_EQ(context->log, contextOk ? "RA+" : "RA-");
        EXPECT_EQ(target->getName(), contextOk ? u"L0" : u"untouched");
    }
    memory->seek(0, 0);
    EXPECT_FALSE(readDocumentXml(memory, "slot", target, 0x20000003)); // other root element
    target->setContext(nullptr);
    context->release();
    source->release();
    target->release();
}

TEST(DocumentStreams, PathsRoundTrip) {
    std::random_device random;
    const auto dir = std::filesystem::temp_directory_path() / ("docstreams-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    ObjectDoc* source = buildTree("L(Z L(Z))");
    source->_setAttribute("a", u"b");
    for (bool xml : {false, true}) {
        const std::string file = (dir / (xml ? "doc.xml" : "doc.bin")).string();
        const std::u16string path(file.begin(), file.end());
        ASSERT_TRUE(xml ? saveDocumentXmlToPath(path, "layer", source) : saveDocumentBinaryToPath(path, source));
        ObjectDoc* loaded = buildTree("L");
        ASSERT_TRUE(xml ? loadDocumentXmlFromPath(path, "layer", loaded, 0x20000003)
                        : loadDocumentBinaryFromPath(path, loaded, 0x20000003));
        EXPECT_TRUE(loaded->equals(source));
        EXPECT_TRUE(loaded->getUID() == source->getUID());
        EXPECT_EQ(countZonesInLayerTree(queryILayerDoc(loaded)), 2);
        loaded->release();
    }
    ObjectDoc* other = buildTree("L");
    EXPECT_FALSE(loadDocumentBinaryFromPath(u"/nonexistent/doc.bin", other, 0x20000003));
    other->release();
    source->release();
    std::filesystem::remove_all(dir);
}

TEST(LoadProgressInfo, CountsAndCancel) {
    auto* info = new LoadProgressInfo;
    info->setItemCount(10);
    EXPECT_EQ(info->getTotal(), 20);
    info->setExtra(1, 5, 2);
    info->setFirstPassCount(10);
    info->setSecondPassCount(3);
    EXPECT_EQ(info->getTotal(), 25);
    EXPECT_EQ(info->getDone(), 15);
    EXPECT_FALSE(info->takeCancel(true));
    EXPECT_EQ(info->translateLoadError(1), 1);
    info->setCancelRequested(true);
    EXPECT_FALSE(info->waitForCompletion());
    EXPECT_TRUE(info->takeCancel(false));
    EXPECT_TRUE(info->takeCancel(false));
    EXPECT_TRUE(info->takeCancel(true));
    EXPECT_FALSE(info->takeCancel(true));
    EXPECT_EQ(info->translateLoadError(1), LoadProgressInfo::kLoadCancelled);
    EXPECT_EQ(info->translateLoadError(0), 0);
    info->reset();
    EXPECT_EQ(info->getTotal(), 0);
    EXPECT_EQ(info->getPassWeight(), 1);
    EXPECT_EQ(info->translateLoadError(1), 1);
    info->release();
}

TEST(LoadProgressInfo, ScopeLendsAndFinishes) {
    auto* context = new ObjectContext;
    LoadProgressInfo* own = context->getLoadProgressInfo();
    auto* lent = new LoadProgressInfo;
    {
        ProgressInfoScope scope(lent, context, true);
        EXPECT_EQ(context->getLoadProgressInfo(), lent);
    }
    EXPECT_EQ(context->getLoadProgressInfo(), own);
    EXPECT_EQ(lent->getPhase(), 5);
    {
        ProgressInfoScope scope(lent, nullptr, true);
        lent->setPhase(2);
    }
    EXPECT_EQ(lent->getPhase(), 2);
    lent->release();
    context->release();
}
