#include "base/audiofiles/opening/paudioclip.h"
#include "base/audiofiles/opening/pmediadescriptor.h"
#include "base/audiofiles/tests/audiofiletesthelpers.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

std::u16string wide(const String& text) {
    String copy(text);
    copy.toWideString();
    const char16* w = copy.text16();
    return w ? std::u16string(w) : std::u16string();
}

std::vector<std::string> chain(const MetaClass* record) {
    std::vector<std::string> names;
    for (; record; record = record->getParent())
        names.push_back(record->getClassName() ? record->getClassName() : "?");
    return names;
}

TEST(MediaDescriptor, RecordIsRegisteredByNameAndCreatesAnEmptyDescriptor) {
    const MetaClass* record = ClassFactory::instance()->findClass("PMediaDescriptor");
    ASSERT_EQ(record, &PMediaDescriptor::metaClassRecord);
    EXPECT_EQ(record->getVersion(), 1);
    EXPECT_FALSE(record->getClassId().isValid());
    EXPECT_EQ(chain(record), std::vector<std::string>({"PMediaDescriptor", "MListNode", "MDataNode", "CmObject"}));
    IPtr<FObject> made(ClassFactory::instance()->createInstanceByName("PMediaDescriptor"), false);
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->isTypeOf("PMediaDescriptor", false));
    auto* descriptor = static_cast<PMediaDescriptor*>(made.get());
    EXPECT_TRUE(descriptor->getName().isEmpty());
    EXPECT_EQ(descriptor->getPath(), nullptr);
    EXPECT_EQ(descriptor->getMetaClass(), record);
    // The data-node records are there to be found, not created.
    EXPECT_EQ(ClassFactory::instance()->createInstanceByName("MListNode"), nullptr);
}

TEST(MediaDescriptor, AudioClipRecordChain) {
    const MetaClass* record = ClassFactory::instance()->findClass("PAudioClip");
    ASSERT_EQ(record, &PAudioClip::metaClassRecord);
    EXPECT_EQ(record->getVersion(), 4);
    EXPECT_EQ(chain(record),
              std::vector<std::string>({"PAudioClip", "PMediaDescriptor", "MListNode", "MDataNode", "CmObject"}));
    PAudioClip clip;
    EXPECT_TRUE(clip.isTypeOf("PMediaDescriptor", true));
    EXPECT_TRUE(clip.isTypeOf("MDataNode", true));
    EXPECT_TRUE(record->isTypeOf("MListNode"));
}

TEST(MediaDescriptor, NameComesFromThePathWhichIsHeld) {
    FNPath* path = AudioFileTestSupport::nativePath("/tmp/some folder/take 3.wav");
    {
        PMediaDescriptor descriptor(path);
        EXPECT_EQ(descriptor.getPath(), path);
        EXPECT_EQ(wide(descriptor.getName()), wide(path->name()));
        EXPECT_EQ(wide(descriptor.getName()), u"take 3.wav");
        EXPECT_FALSE(descriptor.getName().isEmpty());
        IPtr<CmObject> copy(descriptor.clone(), false);
        auto* other = static_cast<PMediaDescriptor*>(copy.get());
        EXPECT_EQ(other->getPath(), path);
        EXPECT_EQ(wide(other->getName()), u"take 3.wav");
        path->addRef();
        EXPECT_GE(path->release(), 3u); // held by the descriptor and its copy
    }
    EXPECT_EQ(path->release(), 0u);
}

} // namespace
} // namespace Korvane
