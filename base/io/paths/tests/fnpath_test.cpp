// The native path: relative and absolute paths, stored forms, the disk-backed operations and the special
// folders.

#include "base/io/paths/fnpath.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"
#include "base/io/files/tests/nativefilestesthelpers.h"
#include "base/io/paths/tests/pathtesthelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using PathTest::full;
using TextTest::u16;

String wide(const std::u16string& s) {
    return String(s.c_str());
}

String fromPath(const std::filesystem::path& p) {
    String s;
    s.assignFromUtf8(p.string().c_str());
    return s;
}

// A fresh folder of the test's own (removed with everything in it at the end) and paths into it.
class TempFolder : public NativeFilesTest::TemporaryFolder {
public:
    void touch(const std::string& name) const { std::ofstream(root / name) << "x"; }
    FNPath folderPath() const { return FNPath(fromPath(root), FPath::kFolder); }
    FNPath file(const std::string& name) const { return FNPath(fromPath(root / name), FPath::kFile); }

    const std::filesystem::path& root = path();
};

// ---- Relative paths ----

struct RelativeCase {
    const char16* base;
    const char16* target;
    const char16* folder;
    const char16* name;
};

TEST(IoPathsRelative, TargetSeenFromTheBaseFolder) {
    const RelativeCase cases[] = {
        {u"/a/x", u"/a/b/c/f.txt", u"../b/c/", u"f.txt"},
        {u"/a/x", u"/a/f.txt", u"../../a/", u"f.txt"}, // the target's first folder is taken before the search
        {u"/a/x", u"/a/x/f.txt", u"", u"f.txt"},
        {u"/a/x", u"/a/x/y/f.txt", u"y/", u"f.txt"},
        {u"/a/x", u"/f.txt", u"../../", u"f.txt"},
        {u"/", u"/a/f.txt", u"a/", u"f.txt"},
        {u"/a/x", u"/a/x", u"", u"."}, // base equal to the target
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(std::string(c.target, c.target + std::char_traits<char16>::length(c.target)));
        FNPath base(ConstString(c.base), FPath::kFolder);
        FNPath target(ConstString(c.target), FPath::kFile);
        if (std::u16string(c.name) == u".") target.setType(FPath::kFolder);
        FNPath relative(FPath::kFile);
        ASSERT_TRUE(relative.makeRelative(&base, &target));
        EXPECT_EQ(u16(relative.folder()), c.folder);
        EXPECT_EQ(u16(relative.name()), c.name);
        EXPECT_FALSE(relative.isAbsolute());

        // And back: the relative path made absolute against the same base is the target again.
        ASSERT_TRUE(relative.makeAbsolute(&base));
        EXPECT_EQ(full(relative), std::u16string(c.target));
    }
}

TEST(IoPathsRelative, UnsuitableArgumentsAreRefused) {
    FNPath base(u"/a/x", FPath::kFolder);
    FNPath fileBase(u"/a/x", FPath::kFile);
    FNPath target(u"/a/b.txt", FPath::kFile);
    FNPath relativeTarget(u"b/c.txt", FPath::kFile);
    FNPath result(u"/keep", FPath::kFile);
    EXPECT_FALSE(result.makeRelative(nullptr, &target));
    EXPECT_FALSE(result.makeRelative(&base, nullptr));
    EXPECT_FALSE(result.makeRelative(&fileBase, &target));
    EXPECT_FALSE(result.makeRelative(&base, &relativeTarget));
    EXPECT_EQ(full(result), u"/keep");

    EXPECT_TRUE(target.makeRelativeTo(&base));
    EXPECT_EQ(full(target), u"../../a/b.txt");
    EXPECT_FALSE(target.makeRelativeTo(&base)); // it is relative now

    FNPath inside(u"/a/x/q", FPath::kFile);
    FNPath made(&base, &inside);
    EXPECT_EQ(full(made), u"q");
}

TEST(IoPathsRelative, KeepsTheTargetsKindAndFileType) {
    FNPath base(u"/a", FPath::kFolder);
    FNPath target(u"/a/b/c", FPath::kFolder);
    FNPath relative(FPath::kFile);
    ASSERT_TRUE(relative.makeRelative(&base, &target));
    EXPECT_TRUE(relative.isFolder());

    FNPath file(u"/a/b/song.wav", FPath::kFile);
    file.setFileType(FFileType("Wave", nullptr, "wav"));
    ASSERT_TRUE(relative.makeRelative(&base, &file));
    EXPECT_EQ(u16(relative.peekFileType().getDosType()), u"wav");
}

// ---- Absolute paths and normalisation ----

struct AbsoluteCase {
    const char16* relative;
    int16 type;
    const char16* base;
    const char16* expected;
};

TEST(IoPathsAbsolute, DotStepsResolveAndStopAtTheRoot) {
    const AbsoluteCase cases[] = {
        {u"../b/f.txt", FPath::kFile, u"/a/x", u"/a/b/f.txt"},
        {u"f.txt", FPath::kFile, u"/a/x", u"/a/x/f.txt"},
        {u"./f.txt", FPath::kFile, u"/a", u"/a/f.txt"},
        {u"a/./b/../c.txt", FPath::kFile, u"/r", u"/r/a/c.txt"},
        {u"a//b/c.txt", FPath::kFile, u"/r", u"/r/a/b/c.txt"},
        {u"../../../../x.txt", FPath::kFile, u"/a", u"/x.txt"}, // no climbing above the root
        {u"../../..", FPath::kFolder, u"/a/b", u"/"},
        {u"a/../../../../y", FPath::kFile, u"/r", u"/y"},
        {u".", FPath::kFolder, u"/a/b", u"/a/b"},
        {u"..", FPath::kFolder, u"/a/b", u"/a"},
        {u"c/.", FPath::kFolder, u"/a", u"/a/c"},
        {u"..foo/x", FPath::kFile, u"/a", u"/a/..foo/x"}, // a name that begins with two dots is a name
    };
    for (const AbsoluteCase& c : cases) {
        SCOPED_TRACE(std::string(c.relative, c.relative + std::char_traits<char16>::length(c.relative)));
        FNPath path(ConstString(c.relative), c.type);
        FNPath base(ConstString(c.base), FPath::kFolder);
        ASSERT_TRUE(path.makeAbsolute(&base));
        EXPECT_EQ(full(path), std::u16string(c.expected));
        EXPECT_TRUE(path.isAbsolute());
    }
}

TEST(IoPathsAbsolute, AbsolutePathsStayAndParentStepsAreCounted) {
    FNPath base(u"/a", FPath::kFolder);
    FNPath absolute(u"/x/y", FPath::kFile);
    EXPECT_FALSE(absolute.makeAbsolute(&base));
    EXPECT_EQ(full(absolute), u"/x/y");
    FNPath relative(u"y", FPath::kFile);
    EXPECT_FALSE(relative.makeAbsolute(nullptr));

    EXPECT_EQ(FNPath(u"../../a/f", FPath::kFile).countParentSteps(), 2);
    EXPECT_EQ(FNPath(u"../f", FPath::kFile).countParentSteps(), 1);
    EXPECT_EQ(FNPath(u"..foo/f", FPath::kFile).countParentSteps(), 0);
    EXPECT_EQ(FNPath(u"a/../f", FPath::kFile).countParentSteps(), 0);
}

TEST(IoPathsAbsolute, FileTypeTravelsAlong) {
    FNPath path(u"../s.wav", FPath::kFile);
    path.setFileType(FFileType("Wave", nullptr, "wav"));
    FNPath base(u"/a/b", FPath::kFolder);
    ASSERT_TRUE(path.makeAbsolute(&base));
    EXPECT_EQ(u16(path.peekFileType().getDosType()), u"wav");
    EXPECT_TRUE(path.isFile());
}

// ---- Paths stored in Windows form ----

TEST(IoPathsStored, WindowsTextsBecomeNative) {
    struct Case {
        const char16* input;
        const char16* expected;
    };
    const Case cases[] = {
        {u"C:\\a\\b.txt", u"/a/b.txt"},
        {u"c:\\Users\\x\\", u"/Users/x/"},
        {u"C:", u"/"},
        {u"C:\\", u"/"},
        {u"d:rel\\f.wav", u"rel/f.wav"},
        {u"\\\\server\\share\\x", u"//server/share/x"},
        {u"\\a\\b", u"/a/b"},
        {u"/already/native", u"/already/native"},
        {u"qevsound:\\\\ABCD\\Drums\\Kick.wav", u"qevsound://ABCD/Drums/Kick.wav"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        String s(c.input);
        FNPath::convertStoredText(s);
        EXPECT_EQ(u16(s), std::u16string(c.expected));
    }
    FNPath path(FPath::kFile);
    path.setStoredPath(u"C:\\Samples\\Kick.wav");
    EXPECT_EQ(u16(path.folder()), u"/Samples/");
    EXPECT_EQ(u16(path.name()), u"Kick.wav");
}

// Builds the bytes of a binary path record by hand.
class RecordBytes {
public:
    RecordBytes& int32le(int32 v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8>(static_cast<uint32>(v) >> (8 * i)));
        return *this;
    }
    RecordBytes& int16le(int16 v) {
        bytes.push_back(static_cast<uint8>(v & 0xFF));
        bytes.push_back(static_cast<uint8>((static_cast<uint16>(v) >> 8) & 0xFF));
        return *this;
    }
    // A text as the writer stores wide texts: count = bytes + 4, the UTF-8 bytes, a zero, the mark.
    RecordBytes& wideText(const std::string& utf8) {
        if (utf8.empty()) return int32le(0);
        int32le(static_cast<int32>(utf8.size()) + 4);
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
        bytes.insert(bytes.end(), {0x00, 0xEF, 0xBB, 0xBF});
        return *this;
    }
    // An 8-bit text: count = length + 1, the bytes, a zero.
    RecordBytes& text8(const std::string& s) {
        int32le(static_cast<int32>(s.size()) + 1);
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    RecordBytes& emptyFileType() { return int32le(0).int32le(0).int32le(0).int32le(0); }
    RecordBytes& raw(size_t n, uint8 value) {
        bytes.insert(bytes.end(), n, value);
        return *this;
    }
    std::vector<uint8> bytes;
};

FNPath readRecord(const std::vector<uint8>& bytes) {
    FMemoryStream stream;
    stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    stream.seek(0, 0);
    BinaryObjectArchive archive(&stream, false);
    FNPath path(u"/previous/p", FPath::kFolder);
    EXPECT_TRUE(path.read(archive));
    return path;
}

TEST(IoPathsStored, BinaryRecordIsWrittenByteExact) {
    FNPath path(u"/Users/x/take.wav", FPath::kFile);
    FMemoryStream stream;
    BinaryObjectArchive archive(&stream, true);
    ASSERT_TRUE(path.write(archive));
    const std::vector<uint8> expected =
        RecordBytes().wideText("take.wav").emptyFileType().int32le(1).int16le(0).wideText("/Users/x/").bytes;
    ASSERT_EQ(stream.getSize(), static_cast<int64>(expected.size()));
    EXPECT_EQ(std::memcmp(stream.getData(), expected.data(), expected.size()), 0);

    FNPath back = readRecord(expected);
    EXPECT_EQ(full(back), u"/Users/x/take.wav");
    EXPECT_TRUE(back.isFile());
}

TEST(IoPathsStored, BinaryRecordKinds) {
    // Kind 2: forward slashes, the native form here.
    FNPath kind2 =
        readRecord(RecordBytes().wideText("a.wav").emptyFileType().int32le(2).int16le(0).text8("/Users/x").bytes);
    EXPECT_EQ(u16(kind2.folder()), u"/Users/x/"); // the separator is added before a name
    EXPECT_EQ(u16(kind2.name()), u"a.wav");

    // Kind 1 written by the Windows version: backslashes and a drive.
    FNPath kind1 =
        readRecord(RecordBytes().wideText("b.wav").emptyFileType().int32le(1).int16le(1).text8("C:\\Users\\y\\").bytes);
    EXPECT_EQ(u16(kind1.folder()), u"/Users/y/");
    EXPECT_TRUE(kind1.isFolder());

    // Kind 0: an old trailer that is read and dropped; no folder text.
    FNPath kind0 = readRecord(RecordBytes()
                                  .wideText("c.wav")
                                  .emptyFileType()
                                  .int32le(0)
                                  .int16le(0)
                                  .int16le(7)
                                  .int32le(8)
                                  .int16le(9)
                                  .raw(32, 0xAA)
                                  .bytes);
    EXPECT_EQ(full(kind0), u"c.wav");

    // An unknown kind: no folder text.
    FNPath kind9 = readRecord(RecordBytes().wideText("d.wav").emptyFileType().int32le(9).int16le(0).bytes);
    EXPECT_EQ(full(kind9), u"d.wav");

    // A file type is read along.
    FNPath typed = readRecord(RecordBytes()
                                  .wideText("e.wav")
                                  .int32le(0x57415645)
                                  .text8("wav")
                                  .text8("wav")
                                  .text8("Wave")
                                  .int32le(1)
                                  .int16le(0)
                                  .text8("/s/")
                                  .bytes);
    EXPECT_EQ(typed.peekFileType().getMacType(), 0x57415645u);
    EXPECT_EQ(u16(typed.peekFileType().getDosType()), u"wav");
    EXPECT_EQ(full(typed), u"/s/e.wav");
}

TEST(IoPathsStored, TruncatedRecordsLeaveEmptyTexts) {
    const std::vector<uint8> whole =
        RecordBytes().wideText("take.wav").emptyFileType().int32le(1).int16le(1).wideText("/Users/x/").bytes;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        FNPath path = readRecord(part);
        // Never a half text: the folder is either complete or empty.
        EXPECT_TRUE(path.folder().isEmpty() || u16(path.folder()) == u"/Users/x/") << cut;
    }
    // A name count far beyond the bytes there is refused.
    FNPath wild = readRecord(RecordBytes().int32le(0x40000000).raw(8, 'z').bytes);
    EXPECT_TRUE(wild.name().isEmpty());
    EXPECT_TRUE(wild.folder().isEmpty());
}

TEST(IoPathsStored, AttributesRoundTripAndPathType) {
    FNPath path(u"/a/b/song.wav", FPath::kShortcut);
    path.setFileType(FFileType("Wave", nullptr, "wav", "wav"));
    FAttributes attributes;
    ASSERT_TRUE(path.storeAttributes(attributes));
    EXPECT_EQ(attributes.getAttributes("FileType") != nullptr, true);
    int32 pathType = 0;
    EXPECT_FALSE(attributes.getInt32("PathType", pathType)); // never written

    FNPath back(FPath::kFile);
    ASSERT_TRUE(back.restoreAttributes(attributes));
    EXPECT_EQ(full(back), u"/a/b/song.wav");
    EXPECT_TRUE(back.isShortcut());
    EXPECT_EQ(u16(back.peekFileType().getDosType()), u"wav");

    // Written by the Windows version: no "PathType", backslashes, a drive.
    FAttributes windows;
    windows.setString("Name", String(u"k.wav"));
    windows.setString("Path", String(u"D:\\Kits\\808"));
    FNPath converted(FPath::kFolder);
    ASSERT_TRUE(converted.restoreAttributes(windows));
    EXPECT_EQ(full(converted), u"/Kits/808/k.wav");
    EXPECT_TRUE(converted.isFile()); // a missing "Type" is a file

    // "PathType" 2: forward slashes as they stand.
    FAttributes forward;
    forward.setString("Name", String(u"x"));
    forward.setString("Path", String(u"/m/n"));
    forward.setInt("PathType", 2);
    FNPath kept(FPath::kFile);
    kept.restoreAttributes(forward);
    EXPECT_EQ(full(kept), u"/m/n/x");

    // A folder stores no file type.
    FNPath folder(u"/a/b", FPath::kFolder);
    folder.setFileType(FFileType("Wave", nullptr, "wav"));
    FAttributes folderAttributes;
    folder.storeAttributes(folderAttributes);
    EXPECT_EQ(folderAttributes.getAttributes("FileType"), nullptr);
    int64 type = 0;
    EXPECT_TRUE(folderAttributes.getInt64("Type", type));
    EXPECT_EQ(type, 1);

    FNPath empty(FPath::kFile);
    FAttributes none;
    empty.storeAttributes(none);
    EXPECT_EQ(none.countAttributes(), 0);
}

TEST(IoPathsStored, GenericPathIsNotStored) {
    FPath path(ConstString(u"/a"), FPath::kFile);
    FMemoryStream stream;
    BinaryObjectArchive archive(&stream, true);
    EXPECT_FALSE(path.write(archive));
    EXPECT_FALSE(path.read(archive));
}

// ---- Native buffers and names ----

TEST(IoPathsNative, CopyFullPathWithinTheLimit) {
    char16 buffer[FNPath::kMaxPathLength];
    FNPath path(u"/a/b.txt", FPath::kFile);
    const char16* name = path.copyFullPath(buffer);
    EXPECT_EQ(std::u16string(buffer), u"/a/b.txt");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"b.txt");

    FNPath longest(wide(u"/" + std::u16string(258, u'n')), FPath::kFile); // 259 characters
    EXPECT_NE(longest.copyFullPath(buffer), nullptr);
    FNPath tooLong(wide(u"/" + std::u16string(259, u'n')), FPath::kFile); // 260 characters
    EXPECT_EQ(tooLong.copyFullPath(buffer), nullptr);
    EXPECT_EQ(buffer[0], 0);
}

TEST(IoPathsNative, SizeHintAndCopies) {
    FNPath path(u"/a", FPath::kFile);
    EXPECT_EQ(path.sizeHint(), 0); // none seen yet
    path.setSizeHint(1234);
    EXPECT_EQ(path.sizeHint(), 1234);
    FNPath copy(path);
    EXPECT_EQ(copy.sizeHint(), 1234);
    CmObject* cloned = path.clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->isTypeOf("FNPath", false));
    EXPECT_EQ(static_cast<FNPath*>(cloned)->sizeHint(), 1234);
    EXPECT_TRUE(cloned->equals(&path));
    cloned->release();
}

TEST(IoPathsNative, MakeValidNameReplacesRefusedCharacters) {
    FNPath path(FPath::kFile);
    path.setFolder(u"/a?b/");
    path.setName(u"  x:y*z  ");
    EXPECT_TRUE(path.makeValidName(0));
    EXPECT_EQ(u16(path.name()), u"x_y_z");
    EXPECT_EQ(u16(path.folder()), u"/aSb/");
}

// ---- Operations that ask the disk ----

TEST(IoPathsDisk, UniqueNamesCountUp) {
    TempFolder temp;
    temp.touch("loop.wav");
    FNPath path = temp.file("loop.wav");
    ASSERT_TRUE(path.makeUniqueName());
    EXPECT_EQ(u16(path.name()), u"loop-01.wav");

    temp.touch("loop-01.wav");
    FNPath second = temp.file("loop.wav");
    ASSERT_TRUE(second.makeUniqueName());
    EXPECT_EQ(u16(second.name()), u"loop-02.wav");

    temp.touch("loop-07.wav");
    FNPath numbered = temp.file("loop-07.wav");
    ASSERT_TRUE(numbered.makeUniqueName());
    EXPECT_EQ(u16(numbered.name()), u"loop-08.wav");

    FNPath missing = temp.file("fresh.wav");
    ASSERT_TRUE(missing.makeUniqueName());
    EXPECT_EQ(u16(missing.name()), u"fresh.wav"); // free names stay
}

TEST(IoPathsDisk, UniqueNamesWithoutExtensionJumpPastTheHighestNumber) {
    TempFolder temp;
    for (const char* name : {"take", "take-01", "take-05"})
        temp.touch(name);
    FNPath path = temp.file("take");
    ASSERT_TRUE(path.makeUniqueName());
    EXPECT_EQ(u16(path.name()), u"take-06");
    EXPECT_FALSE(std::filesystem::exists(temp.root / "take-06"));
}

TEST(IoPathsDisk, UniqueNameOfAnEmptyNameAndOfFolders) {
    TempFolder temp;
    FNPath untitled(FPath::kFile);
    untitled.setFolder(fromPath(temp.root));
    ASSERT_TRUE(untitled.makeUniqueName());
    EXPECT_EQ(u16(untitled.name()), u"Untitled");

    std::filesystem::create_directory(temp.root / "Kit");
    FNPath folder = FNPath(fromPath(temp.root / "Kit"), FPath::kFolder);
    ASSERT_TRUE(folder.makeUniqueName());
    EXPECT_EQ(u16(folder.name()), u"Kit-01");

    FPath generic(u"x", u"/", FPath::kFile);
    EXPECT_FALSE(generic.makeUniqueName());
}

TEST(IoPathsDisk, InterfaceKindFromTheDisk) {
    TempFolder temp;
    temp.touch("file.txt");
    FNPath path(FPath::kFile);
    IPath* part = &path;
    String folderText = fromPath(temp.root);
    ASSERT_EQ(part->setPath(folderText.text16(), -1), kResultOk);
    EXPECT_EQ(path.getType(), FPath::kFolder);
    String missing = fromPath(temp.root / "nothing");
    part->setPath(missing.text16(), -1);
    EXPECT_EQ(path.getType(), FPath::kFile);
    String file = fromPath(temp.root / "file.txt");
    part->setPath(file.text16(), -1);
    EXPECT_EQ(path.getType(), FPath::kFile);

    // A generic path never asks the disk: a negative kind is a file.
    FPath generic;
    static_cast<IPath&>(generic).setPath(folderText.text16(), -1);
    EXPECT_TRUE(generic.isFile());
}

const FFileType* detectMagic(const uint8* bytes, int32 count) {
    static const FFileType magic("Magic", nullptr, "mgc");
    return count >= 5 && std::memcmp(bytes, "MAGIC", 5) == 0 ? &magic : nullptr;
}

TEST(IoPathsDisk, NativeFileTypeFromRegistryAndContent) {
    static const FFileType known("Known Sound", nullptr, "knwn");
    static bool registered = false;
    if (!registered) {
        FFileType::registerType(&known);
        FFileType::addDetector(&detectMagic);
        registered = true;
    }
    TempFolder temp;
    FNPath byExtension = temp.file("a.KNWN");
    EXPECT_EQ(u16(byExtension.getFileType().getName()), u"Known Sound");

    std::ofstream(temp.root / "content.bin") << "MAGIC and more";
    FNPath byContent = temp.file("content.bin");
    EXPECT_EQ(u16(byContent.getFileType().getName()), u"Magic");

    FNPath unknown = temp.file("other.bin"); // does not exist
    unknown.determineFileType(true);
    EXPECT_EQ(u16(unknown.peekFileType().getDosType()), u"bin");
    EXPECT_TRUE(unknown.peekFileType().getName().isEmpty());

    FNPath noExtension = temp.file("plain");
    noExtension.determineFileType(false);
    EXPECT_EQ(u16(noExtension.peekFileType().getUnixType()), u"???");

    FNPath folder = temp.folderPath();
    folder.setFileType(known);
    folder.determineFileType(true);
    EXPECT_FALSE(folder.peekFileType().isSet()); // a folder keeps it empty
}

// ---- Special folders ----

TEST(IoPathsSpecial, FoldersComeFromThePlatformOrTheApplication) {
    FNPath temporary = FNPath::getSpecialFolder(FNPath::SpecialFolder::Temporary);
    EXPECT_TRUE(temporary.isFolder());
    EXPECT_TRUE(temporary.isAbsolute());
    FNPath module = FNPath::getSpecialFolder(FNPath::SpecialFolder::Module);
    EXPECT_TRUE(module.isAbsolute());
    EXPECT_FALSE(module.getFullPathText().isEmpty());

    TempFolder temp;
    FNPath::setSpecialFolder(FNPath::SpecialFolder::ApplicationData, temp.folderPath());
    EXPECT_EQ(full(FNPath::getSpecialFolder(FNPath::SpecialFolder::ApplicationData)), u16(fromPath(temp.root)));

    // Created by identifier as a copy of the application's data folder.
    FObject* object = ClassFactory::instance()->createInstance(IPath::applicationFolderClassId.toTUID());
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->isTypeOf("FNPath", false));
    EXPECT_EQ(full(*static_cast<FNPath*>(object)), u16(fromPath(temp.root)));
    object->release();
}

TEST(IoPathsSpecial, PathInsideASpecialFolderCreatesWhenAsked) {
    TempFolder temp;
    FNPath::setSpecialFolder(FNPath::SpecialFolder::Temporary, FNPath(fromPath(temp.root / "app"), FPath::kFolder));

    // Without the flag a missing special folder keeps its text and the sub-folder is left out.
    FNPath notMade(u"n.txt", FNPath::SpecialFolder::Temporary, FPath::kFile, u"sub", false);
    EXPECT_EQ(full(notMade), u16(fromPath(temp.root / "app" / "n.txt")));
    EXPECT_FALSE(std::filesystem::exists(temp.root / "app"));

    FNPath made(u"n.txt", FNPath::SpecialFolder::Temporary, FPath::kFile, u"sub/deeper", true);
    EXPECT_EQ(full(made), u16(fromPath(temp.root / "app" / "sub" / "deeper" / "n.txt")));
    EXPECT_TRUE(std::filesystem::is_directory(temp.root / "app" / "sub" / "deeper"));

    // The special folder exists now: without the flag the sub-folder text is added but not made.
    FNPath textOnly(u"m", FNPath::SpecialFolder::Temporary, FPath::kFolder, u"later", false);
    EXPECT_EQ(full(textOnly), u16(fromPath(temp.root / "app" / "later" / "m")));
    EXPECT_FALSE(std::filesystem::exists(temp.root / "app" / "later"));

    FNPath::setSpecialFolder(FNPath::SpecialFolder::Temporary,
                             FNPath(fromPath(std::filesystem::temp_directory_path()), FPath::kFolder));
}

} // namespace
} // namespace Korvane
