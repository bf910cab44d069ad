#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/mediaattributes/uhostlist.h"
#include "base/audiofiles/slices/paudioslices.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

using Slice = PAudioSlices::Slice;

std::vector<Slice> slicesOf(const PAudioSlices& list) {
    std::vector<Slice> out;
    for (int32 i = 0; i < list.countSlices(); ++i)
        out.push_back(list.getSlice(i));
    return out;
}

IPtr<PAudioSlices> sample() {
    IPtr<PAudioSlices> list(new PAudioSlices(2), false);
    list->setTempo(128.5);
    list->setPPQBase(15360);
    list->addSlice(0, 1200, 0.0);
    list->addSlice(1200, 800, 3840.25);
    list->addSlice(2000, -1, 7680.0);
    return list;
}

void expectSame(const PAudioSlices& a, const PAudioSlices& b) {
    EXPECT_EQ(a.getTempo(), b.getTempo());
    EXPECT_EQ(a.getPPQBase(), b.getPPQBase());
    EXPECT_EQ(slicesOf(a), slicesOf(b));
}

TEST(AudioSlices, ClassAndRecord) {
    PAudioSlices list;
    EXPECT_STREQ(list.className(), "PAudioSlices");
    EXPECT_TRUE(list.isTypeOf("CmObject", true));
    EXPECT_STREQ(list.getMetaClass()->getClassName(), "AiffRexData");
    EXPECT_EQ(list.getTempo(), 0);
    EXPECT_EQ(list.getPPQBase(), 0);
    IPtr<FObject> made(ClassFactory::instance()->createInstanceByName("AiffRexData"), false);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isTypeOf("PAudioSlices", false));
    IPtr<PAudioSlices> original = sample();
    IPtr<CmObject> copy(original->clone(), false);
    expectSame(*static_cast<PAudioSlices*>(copy.get()), *original);
}

TEST(AudioSlices, SlicesDifferingOnlyInPPQAreNotEqual) {
    PAudioSlices list;
    list.addSlice(10, 20, 1.0);
    Slice nearly{10, 20, 1.0 + 1e-12};
    EXPECT_FALSE(nearly == list.getSlice(0));
    EXPECT_EQ(list.indexOf(nearly), -1);
    EXPECT_EQ(list.indexOf(Slice{10, 20, 1.0}), 0);
}

TEST(AudioSlices, AudioFileWithoutSlicesGivesNone) {
    IPtr<AudioFile> file(new AudioFile(nullptr, true), false);
    EXPECT_EQ(PAudioSlices::fromAudioFile(file.get()), nullptr);
    IPtr<UHostList> empty(new UHostList, false);
    file->attributeSet().setObject("AudioREXSliceList", static_cast<FUnknown*>(static_cast<FObject*>(empty.get())), 0);
    EXPECT_EQ(PAudioSlices::fromAudioFile(file.get()), nullptr);
    EXPECT_EQ(PAudioSlices::fromAudioFile(nullptr), nullptr);
}

TEST(AudioSlices, AudioFileRoundTripAndTruncation) {
    IPtr<AudioFile> file(new AudioFile(nullptr, true), false);
    IPtr<PAudioSlices> original = sample();
    EXPECT_EQ(original->toAudioFile(file.get()), 3);
    int32 flags = -1;
    file->attributeSet().getAttributeFlags("MusicalPPQBase", flags);
    EXPECT_EQ(flags, 1);
    file->attributeSet().getAttributeFlags("MusicalTempo", flags);
    EXPECT_EQ(flags, 0);
    IPtr<PAudioSlices> back(PAudioSlices::fromAudioFile(file.get()), false);
    ASSERT_TRUE(back);
    expectSame(*back, *original);

    // Marker values are truncated; markers that are not attribute sets are passed over.
    IHostList* list = AudioFile::asObjectList(file->attributeSet().getObject("AudioREXSliceList"));
    ASSERT_NE(list, nullptr);
    auto* marker = static_cast<KrMedia::PAttributes*>(CmObject::fromUnknown(list->at(1)));
    marker->setFloat("AudioMarkerStart", 1000.9, 0);
    IPtr<UHostList> stranger(new UHostList, false);
    list->append(static_cast<FUnknown*>(static_cast<FObject*>(stranger.get())));
    list->release();
    file->attributeSet().remove("MusicalPPQBase");
    IPtr<PAudioSlices> changed(PAudioSlices::fromAudioFile(file.get()), false);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->countSlices(), 3);
    EXPECT_EQ(changed->getSlice(1).position, 1000);
    EXPECT_EQ(changed->getPPQBase(), 0);
}

TEST(AudioSlices, BinaryFormRoundTripAndAppend) {
    IPtr<PAudioSlices> original = sample();
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    {
        BinaryObjectArchive archive(stream.get(), true);
        ASSERT_TRUE(original->write(archive));
    }
    EXPECT_EQ(stream->getSize(), 8 + 4 + 4 + 3 * 16);
    stream->seek(0, FStreamer::kSeekSet);
    IPtr<PAudioSlices> read(new PAudioSlices, false);
    read->addSlice(7, 7, 7.0);
    {
        BinaryObjectArchive archive(stream.get(), false);
        ASSERT_TRUE(read->read(archive));
    }
    EXPECT_EQ(read->getTempo(), original->getTempo());
    ASSERT_EQ(read->countSlices(), 4);
    EXPECT_EQ(read->getSlice(0), (Slice{7, 7, 7.0}));
    std::vector<Slice> tail = slicesOf(*read);
    tail.erase(tail.begin());
    EXPECT_EQ(tail, slicesOf(*original));

    // Cut short, or with a count beyond the data: refused, with only the slices read kept.
    for (int64 size : {int64(0), int64(10), int64(16 + 16 + 5)}) {
        IPtr<FMemoryStream> cut(new FMemoryStream, false);
        cut->writeRaw(stream->getData(), size);
        cut->seek(0, FStreamer::kSeekSet);
        PAudioSlices partial;
        BinaryObjectArchive archive(cut.get(), false);
        EXPECT_FALSE(partial.read(archive)) << size;
        EXPECT_LE(partial.countSlices(), 1) << size;
    }
}

TEST(AudioSlices, ArchivedAsAnObject) {
    IPtr<PAudioSlices> original = sample();
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    {
        BinaryObjectArchive archive(stream.get(), true);
        ASSERT_TRUE(archive.writeObject(original.get()));
    }
    stream->seek(0, FStreamer::kSeekSet);
    BinaryObjectArchive archive(stream.get(), false);
    IPtr<CmObject> object(archive.readObject("PAudioSlices"), false);
    ASSERT_TRUE(object);
    expectSame(*static_cast<PAudioSlices*>(object.get()), *original);
}

TEST(AudioSlices, AttributeFormRoundTrip) {
    IPtr<PAudioSlices> original = sample();
    IPtr<FAttributes> attributes(new FAttributes, false);
    ASSERT_TRUE(original->storeAttributes(*attributes));
    double tempo = 0;
    int32 base = 0;
    EXPECT_TRUE(attributes->getDouble("Tempo", tempo));
    EXPECT_TRUE(attributes->getInt32("PPQBase", base));
    EXPECT_EQ(attributes->getQueueCount("AIFREXSlice"), 3);
    IPtr<PAudioSlices> restored(new PAudioSlices, false);
    ASSERT_TRUE(restored->restoreAttributes(*attributes));
    expectSame(*restored, *original);
}

} // namespace
} // namespace Korvane
