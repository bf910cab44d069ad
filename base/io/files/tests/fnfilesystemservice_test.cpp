#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/object/istring.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/ibstream.h"
#include "base/core/values/cmtime.h"
#include "base/io/files/ffileiteratorservice.h"
#include "base/io/files/ffilestream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/paths/furl.h"

#include <gtest/gtest.h>

#include <set>

namespace Korvane {
namespace {

using namespace NativeFilesTest;

// A path object as the service takes it.
FUnknown* unknown(FPath& path) {
    return static_cast<IPath*>(&path);
}

IFileSystemService* service() {
    return FNFileSystem::instance().getService();
}

TEST(IoFileSystemService, EveryIdentifierCreatesTheSameFileSystem) {
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);
    for (const FUID* iid : {&IFileSystemService::iid, &IFileSystemService::iid2, &IFileSystemService::iid3}) {
        FObject* object = factory->createInstance(iid->toTUID());
        ASSERT_EQ(object, static_cast<FObject*>(&FNFileSystem::instance()));
        void* answer = nullptr;
        ASSERT_EQ(object->queryInterface(iid->toTUID(), &answer), kResultOk);
        EXPECT_EQ(answer, static_cast<void*>(service()));
        EXPECT_EQ(static_cast<IFileSystemService*>(answer)->release(), 1u) << "never deleted";
        EXPECT_EQ(object->release(), 1u);
    }
}

TEST(IoFileSystemService, StreamsExistenceRenameAndRemove) {
    TemporaryFolder folder;
    FNPath file = nativePath(folder / "a.txt");
    IBStream* stream = reinterpret_cast<IBStream*>(1);
    // Mode 0x12 (write, make writable) reaches the file system as write only.
    ASSERT_EQ(service()->createStream(unknown(file), FFileSystem::kOpenWrite | FFileSystem::kMakeWritable, &stream),
              kResultOk);
    ASSERT_NE(stream, nullptr);
    int32 written = 0;
    EXPECT_EQ(stream->write(const_cast<char*>("hello"), 5, &written), kResultOk);
    auto* fileStream = dynamic_cast<FFileStream*>(stream);
    ASSERT_NE(fileStream, nullptr);
    EXPECT_EQ(fileStream->getMode(), FFileSystem::kOpenWrite);
    EXPECT_EQ(service()->closeStream(stream), kResultOk);
    EXPECT_EQ(readFile(folder / "a.txt"), "hello");

    uint8 found = 7;
    EXPECT_EQ(service()->exists(unknown(file), &found), kResultOk);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(service()->exists(unknown(file), nullptr), kResultOk);
    EXPECT_EQ(service()->rename(unknown(file), u"b.txt"), kResultOk);
    FNPath renamed = nativePath(folder / "b.txt");
    EXPECT_EQ(service()->openStream(unknown(renamed), FFileSystem::kOpenRead, &stream), kResultOk);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(service()->closeStream(stream), kResultOk);
    EXPECT_EQ(service()->remove(unknown(renamed)), kResultOk);
    EXPECT_EQ(service()->exists(unknown(renamed), &found), kResultFalse);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(service()->openStream(unknown(renamed), FFileSystem::kOpenRead, &stream), kResultFalse);
    EXPECT_EQ(stream, nullptr);

    // A folder is removed with its content.
    FNPath sub = nativePath(folder / "sub" / "deeper", FPath::kFolder);
    EXPECT_EQ(service()->createFolder(unknown(sub)), kResultOk);
    EXPECT_EQ(service()->folderExists(unknown(sub)), kResultOk);
    writeFile(folder / "sub" / "deeper" / "f", "x");
    FNPath top = nativePath(folder / "sub", FPath::kFolder);
    EXPECT_EQ(service()->remove(unknown(top)), kResultOk);
    EXPECT_EQ(service()->folderExists(unknown(top)), kResultFalse);
}

TEST(IoFileSystemService, ArgumentsThatAreNotNativePaths) {
    IPtr<CmTime> notAPath(new CmTime, false);
    IBStream* stream = reinterpret_cast<IBStream*>(1);
    EXPECT_EQ(service()->createStream(notAPath, FFileSystem::kOpenWrite, &stream), kInvalidArgument);
    EXPECT_EQ(stream, nullptr) << "createStream clears the out-value first";
    stream = reinterpret_cast<IBStream*>(1);
    EXPECT_EQ(service()->openStream(nullptr, FFileSystem::kOpenRead, &stream), kInvalidArgument);
    EXPECT_EQ(stream, reinterpret_cast<IBStream*>(1)) << "openStream leaves it until the path passed";
    EXPECT_EQ(service()->createStream(nullptr, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(service()->exists(notAPath, nullptr), kInvalidArgument);
    EXPECT_EQ(service()->remove(nullptr), kInvalidArgument);
    EXPECT_EQ(service()->closeStream(notAPath), kInvalidArgument);
    FNPath path = nativePath("/tmp");
    EXPECT_EQ(service()->getFileTime(unknown(path), 0, unknown(path)), kInvalidArgument) << "not a time object";
}

TEST(IoFileSystemService, NamesAndPathTexts) {
    char16 name[] = u"  a:b*c?.txt  ";
    EXPECT_EQ(service()->makeValidName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), u"a_b_c_.txt");

    struct Case {
        const char16* text;
        const char* expected;
    };
    const Case cases[] = {{u"/home/user/My Sample.wav", "/home/user/My Sample.wav"},
                          {u"file:///home/user/My%20Sample.wav", "/home/user/My Sample.wav"},
                          {u"relative/name", "relative/name"}};
    for (const Case& c : cases) {
        IPath* result = nullptr;
        ASSERT_EQ(service()->pathFromText(c.text, &result), kResultOk);
        ASSERT_NE(result, nullptr);
        auto* path = static_cast<FPath*>(result);
        EXPECT_TRUE(path->isTypeOf("FNPath", true));
        EXPECT_EQ(fullText(*path), c.expected);
        EXPECT_EQ(result->release(), 0u);
    }
}

TEST(IoFileSystemService, TimesAttributesAndTypes) {
    TemporaryFolder folder;
    writeFile(folder / ".hidden.wav", "data");
    FNPath file = nativePath(folder / ".hidden.wav");
    IPtr<CmTime> time(new CmTime, false);
    EXPECT_EQ(service()->getFileTime(unknown(file), 1, time), kResultOk);
    EXPECT_GT(time->getSeconds(), 0u);
    EXPECT_EQ(service()->getFileTime(unknown(file), 2, time), kInvalidArgument);

    uint32 attributes = 99;
    EXPECT_EQ(service()->getAttributes(unknown(file), &attributes), kResultOk);
    const bool writableVolume = FNFileSystem::instance().isWritable(&file);
    EXPECT_EQ(attributes, writableVolume ? 1u : 3u);
    fs::permissions(folder / ".hidden.wav", fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_EQ(service()->getAttributes(unknown(file), &attributes), kResultOk);
    EXPECT_EQ(attributes, 3u) << "hidden and read-only";
    fs::permissions(folder / ".hidden.wav", fs::perms::owner_all, fs::perm_options::add);
    FNPath missing = nativePath(folder / "missing");
    EXPECT_EQ(service()->getAttributes(unknown(missing), &attributes), kResultFalse);

    uint32 serial = 0;
    EXPECT_EQ(service()->getVolumeSerial(unknown(file), &serial), kResultOk);
    uint32 again = 1;
    FNPath folderPath = nativePath(folder.path(), FPath::kFolder);
    EXPECT_EQ(service()->getVolumeSerial(unknown(folderPath), &again), kResultOk);
    EXPECT_EQ(serial, again) << "one volume, one serial";

    IString* type = nullptr;
    FFileType typed("Wave File", nullptr, "wav", nullptr, "audio/wav", "com.example.wav");
    file.setFileType(typed);
    EXPECT_EQ(service()->getMimeType(unknown(file), &type), kResultOk);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->release(), 0u);
    EXPECT_EQ(service()->getUniformTypeId(unknown(file), &type), kResultOk);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->release(), 0u);
    FNPath plain = nativePath(folder / "plain");
    EXPECT_EQ(service()->getUniformTypeId(unknown(plain), &type), kResultFalse);
    EXPECT_EQ(type, nullptr);
}

TEST(IoFileSystemService, DialogsAnswerCancelled) {
    IPath* path = reinterpret_cast<IPath*>(1);
    FileTypeInfo info("wav", "Wave");
    EXPECT_EQ(service()->fileDialog(true, u"Save", &info, &path), kResultFalse);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(service()->chooseFolder(u"Folder", nullptr, &path), kResultFalse);
    FUnknown* result = nullptr;
    EXPECT_EQ(service()->fileDialogEx(u"Open", &info, 1, 0, nullptr, 0, &result), kResultFalse);
    EXPECT_EQ(service()->fileDialogEx(u"Open", nullptr, 1, 0, nullptr, 0, &result), kInvalidArgument);
    EXPECT_EQ(service()->fileDialogEx(u"Open", &info, 1, 0, nullptr, 0, nullptr), kInvalidArgument);
}

TEST(IoNativeUrlStreams, AUrlOpensThroughItsHandler) {
    TemporaryFolder folder;
    writeFile(folder / "a b.txt", "content");
    String text;
    text.assignFromUtf8(("file://" + (folder / "a b.txt").string()).c_str());
    IPtr<FUrl> url(new FUrl(text), false);
    FStream* stream = FNFileSystem::instance().openUrlStream(url);
    ASSERT_NE(stream, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(stream->readRaw(buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer), "content");
    EXPECT_GE(stream->release(), 1u) << "the handler keeps its own reference";

    IPtr<FUrl> unknown(new FUrl(String(u"nosuchscheme://host/x")), false);
    EXPECT_EQ(FNFileSystem::instance().openUrlStream(unknown), nullptr);
    FNPath plain = nativePath(folder / "a b.txt");
    EXPECT_EQ(FNFileSystem::instance().openUrlStream(&plain), nullptr) << "not a URL";
    EXPECT_EQ(FNFileSystem::instance().openUrlStream(nullptr), nullptr);
}

TEST(IoFileIteratorService, WalksAFolder) {
    FObject* object = ClassFactory::instance()->createInstance(IFileIteratorService::iid.toTUID());
    ASSERT_NE(object, nullptr);
    IFileIteratorService* iterator = nullptr;
    ASSERT_EQ(object->queryInterface(IFileIteratorService::iid.toTUID(), reinterpret_cast<void**>(&iterator)),
              kResultOk);
    object->release();
    EXPECT_EQ(iterator->reset(), IFileIteratorService::kNotInitialized);
    EXPECT_EQ(iterator->next(), nullptr);

    TemporaryFolder folder;
    writeFile(folder / "one", "1");
    writeFile(folder / "two", "2");
    FNPath path = nativePath(folder.path(), FPath::kFolder);
    IPtr<CmTime> notAPath(new CmTime, false);
    EXPECT_EQ(iterator->setFolder(notAPath, 0), kInvalidArgument);
    ASSERT_EQ(iterator->setFolder(unknown(path), 0), kResultOk);
    auto collect = [&] {
        std::set<std::string> names;
        while (IPath* entry = iterator->next())
            names.insert(fullText(*static_cast<FPath*>(entry)));
        return names;
    };
    const std::set<std::string> expected = {(folder / "one").string(), (folder / "two").string()};
    EXPECT_EQ(collect(), expected);
    EXPECT_EQ(iterator->reset(), kResultOk);
    EXPECT_EQ(collect(), expected);
    EXPECT_EQ(iterator->release(), 0u);
}

} // namespace
} // namespace Korvane
