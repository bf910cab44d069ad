// The path text model: splitting, joining, names and extensions, parents, comparison, IPath.

#include "base/io/paths/fnpath.h"

#include "base/core/object/classfactory.h"
#include "base/io/paths/tests/pathtesthelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using PathTest::full;
using TextTest::u16;

// ---- Splitting ----

struct SplitCase {
    const char16* input;
    const char16* folder;
    const char16* name;
    int16 type; // kind after parsing a text given as a file
};

TEST(IoPathsSplit, NativeParserSplitsAtTheLastSeparator) {
    const SplitCase cases[] = {
        {u"/x/y/", u"/x/", u"y", FPath::kFile}, // one trailing separator dropped
        {u"/", u"/", u"", FPath::kFolder},      // the root: folder text, no name, a folder
        {u"./a/b", u"a/", u"b", FPath::kFile},  // a leading "./" dropped once
        {u"././a", u"./", u"a", FPath::kFile},
        {u"/a", u"/", u"a", FPath::kFile},
        {u"abc", u"", u"abc", FPath::kFile},
        {u"a", u"", u"a", FPath::kFile}, // a one-character name is a name, not a root
        {u"", u"", u"", FPath::kFolder},
        {u"a\\b.txt", u"", u"a\\b.txt", FPath::kFile}, // a backslash is an ordinary character here
        {u"/a/B.WAV", u"/a/", u"B.WAV", FPath::kFile},
        // The archive layer's URL texts keep their exact text.
        {u"qevsound://ABCD/Drums/Kick.wav", u"qevsound://ABCD/Drums/", u"Kick.wav", FPath::kFile},
        {u"archive://1234/a b/c.krf", u"archive://1234/a b/", u"c.krf", FPath::kFile},
        {u"vfs://home/x.zip//inner/y.wav", u"vfs://home/x.zip//inner/", u"y.wav", FPath::kFile},
        {u"file:///tmp/z.txt", u"file:///tmp/", u"z.txt", FPath::kFile},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string(c.input, c.input + std::char_traits<char16>::length(c.input)));
        FNPath path(ConstString(c.input), FPath::kFile);
        EXPECT_EQ(u16(path.folder()), c.folder);
        EXPECT_EQ(u16(path.name()), c.name);
        EXPECT_EQ(path.getType(), c.type);
    }
}

TEST(IoPathsSplit, NativeParserKeepsTheKindAndIgnoresNull) {
    FNPath path(u"/a/b", FPath::kFolder);
    EXPECT_TRUE(path.isFolder());
    path.setPath(ConstString(static_cast<const char16*>(nullptr)));
    EXPECT_EQ(full(path), u"/a/b");
    path.setPath(u"/c/d.txt");
    EXPECT_EQ(path.getType(), FPath::kFolder); // setPath leaves the kind
    EXPECT_TRUE(path.setPathAndType(u"/c/d.txt", FPath::kFile));
    EXPECT_TRUE(path.isFile());
}

TEST(IoPathsSplit, GenericSplitKeepsTextWithoutSeparatorAsFolder) {
    FPath path(u"old", u"", FPath::kFile);
    path.setPathAndType(u"abc", FPath::kFile);
    EXPECT_EQ(u16(path.folder()), u"abc");
    EXPECT_EQ(u16(path.name()), u"old"); // the name is left as it was

    path.setPathAndType(u"/", FPath::kFile);
    EXPECT_EQ(path.getType(), FPath::kFolder);
    EXPECT_EQ(u16(path.folder()), u"/");

    FPath split(ConstString(u"/a/b/"), FPath::kFolder);
    EXPECT_EQ(u16(split.folder()), u"/a/");
    EXPECT_EQ(u16(split.name()), u"b");
}

TEST(IoPathsSplit, ConstructorsJoinFolderAndName) {
    FNPath folder(u"/a/b", FPath::kFolder);
    FNPath inside(u"c.txt", folder, FPath::kFile);
    EXPECT_EQ(full(inside), u"/a/b/c.txt");
    FPath generic(u"c.txt", folder, FPath::kFile);
    EXPECT_EQ(full(generic), u"/a/b/c.txt");

    // Inside the root: no doubled separator.
    FNPath root(u"/", FPath::kFolder);
    EXPECT_EQ(full(FNPath(u"x", root, FPath::kFile)), u"/x");
    EXPECT_EQ(full(FPath(u"x", root, FPath::kFile)), u"/x");

    // A file as parent contributes only its folder text.
    FNPath file(u"/a/f.txt", FPath::kFile);
    EXPECT_EQ(full(FPath(u"g.txt", file, FPath::kFile)), u"/a/g.txt");

    FPath plain(u"n", nullptr, FPath::kShortcut);
    EXPECT_EQ(full(plain), u"n");
    EXPECT_TRUE(plain.isShortcut());
}

TEST(IoPathsSplit, SetFolderAddsTheSeparator) {
    FPath path(u"n", u"", FPath::kFile);
    path.setFolder(u"/a/b");
    EXPECT_EQ(u16(path.folder()), u"/a/b/");
    path.setFolder(u"/c/");
    EXPECT_EQ(u16(path.folder()), u"/c/");
    path.setFolder(u"");
    EXPECT_EQ(u16(path.folder()), u"");
}

// ---- Going down and up ----

TEST(IoPathsParents, DescendJoinsTheNameToTheFolder) {
    FPath path(u"a", u"", FPath::kFile);
    path.descendTo(u"b", FPath::kFolder);
    EXPECT_EQ(u16(path.folder()), u"/a/");
    EXPECT_EQ(u16(path.name()), u"b");
    EXPECT_TRUE(path.isFolder());

    FNPath root(u"/", FPath::kFolder);
    root.descendTo(u"x", FPath::kFile);
    EXPECT_EQ(full(root), u"/x");
}

TEST(IoPathsParents, MakeFolderPathWalksUpToTheRootAndStops) {
    FNPath path(u"/a/b/c.txt", FPath::kFile);
    const std::u16string expected[] = {u"/a/b", u"/a", u"/"};
    for (const std::u16string& step : expected) {
        ASSERT_TRUE(path.makeFolderPath());
        EXPECT_EQ(full(path), step);
        EXPECT_TRUE(path.isFolder());
    }
    EXPECT_TRUE(path.isRoot());
    EXPECT_FALSE(path.makeFolderPath()); // ".." never climbs above the root
    EXPECT_EQ(full(path), u"/");
}

TEST(IoPathsParents, MakeFolderPathWithoutSeparatorLeavesThePath) {
    FNPath relative(u"a/b", FPath::kFile);
    EXPECT_FALSE(relative.makeFolderPath());
    EXPECT_EQ(full(relative), u"a/b");

    // A bare native name goes up to the empty (current) folder once.
    FNPath name(u"a", FPath::kFile);
    EXPECT_TRUE(name.makeFolderPath());
    EXPECT_EQ(full(name), u"");
    EXPECT_FALSE(name.makeFolderPath());

    FPath generic(u"a", u"", FPath::kFile);
    EXPECT_FALSE(generic.makeFolderPath());
}

TEST(IoPathsParents, InterfaceDescendAndAscend) {
    FNPath path(u"/a", FPath::kFolder);
    IPath* part = &path;
    EXPECT_EQ(part->descend(u"b.txt", 9), kResultOk); // an unknown kind is a file
    EXPECT_EQ(full(path), u"/a/b.txt");
    EXPECT_TRUE(path.isFile());
    EXPECT_EQ(part->ascend(), kResultOk);
    EXPECT_EQ(full(path), u"/a");
}

// ---- Names and extensions ----

struct ExtensionCase {
    const char16* name;
    bool has;
    const char16* extension;
    const char16* stem;
};

TEST(IoPathsExtensions, BlankRuleWithoutFileType) {
    const ExtensionCase cases[] = {
        {u"my song.wav", true, u"wav", u"my song"},
        {u"take 1.final mix", false, u"", u"take 1.final mix"}, // a blank follows the dot
        {u".wav", false, u"", u".wav"},                         // the only dot comes first
        {u"a.b.WAV", true, u"WAV", u"a.b"},
        {u"noext", false, u"", u"noext"},
        {u"end.", true, u"", u"end"},
    };
    for (const ExtensionCase& c : cases) {
        FNPath path(ConstString(c.name), FPath::kFile);
        String extension(u"untouched");
        EXPECT_EQ(path.getExtension(extension), c.has);
        EXPECT_EQ(u16(extension), c.has ? std::u16string(c.extension) : u"untouched");
        String stem;
        EXPECT_TRUE(path.getNameWithoutExtension(stem));
        EXPECT_EQ(u16(stem), c.stem);
    }
}

TEST(IoPathsExtensions, FileTypeMatchingUsesBothExtensionsIgnoringCase) {
    FFileType wave("Wave", nullptr, "wav", "wave");
    FNPath other(u"/a.aiff", FPath::kFile);
    other.setFileType(wave);
    String extension;
    EXPECT_FALSE(other.getExtension(extension));
    String stem;
    other.getNameWithoutExtension(stem, true);
    EXPECT_EQ(u16(stem), u"a.aiff");
    other.getNameWithoutExtension(stem, false);
    EXPECT_EQ(u16(stem), u"a");

    FNPath unix(u"/b.WAVE", FPath::kFile);
    unix.setFileType(wave);
    EXPECT_TRUE(unix.getExtension(extension));
    EXPECT_EQ(u16(extension), u"WAVE");
}

TEST(IoPathsExtensions, GenericDetermineFileTypeTakesTheExtension) {
    FPath path(u"Loop.WAV", u"/x/", FPath::kFile);
    const FFileType& type = path.getFileType();
    EXPECT_EQ(u16(type.getDosType()), u"wav");
    EXPECT_EQ(u16(type.getUnixType()), u"wav");

    FPath bare(u"README", u"/x/", FPath::kFile);
    EXPECT_EQ(u16(bare.getFileType().getDosType()), u"???");

    FPath folder(u"f", u"/x/", FPath::kFolder);
    EXPECT_EQ(u16(folder.getFileType().getName()), u"Directory");
    EXPECT_FALSE(folder.peekFileType().isSet());
}

TEST(IoPathsExtensions, ApplyFileTypeExtension) {
    FFileType wave("Wave", nullptr, "wav");
    FNPath beat(u"/s/beat.aif", FPath::kFile);
    beat.setFileType(wave);
    beat.applyFileTypeExtension(true);
    EXPECT_EQ(u16(beat.name()), u"beat.wav");
    beat.applyFileTypeExtension(true); // already there: unchanged
    EXPECT_EQ(u16(beat.name()), u"beat.wav");

    FNPath keep(u"/s/beat.aif", FPath::kFile);
    keep.setFileType(wave);
    keep.applyFileTypeExtension(false);
    EXPECT_EQ(u16(keep.name()), u"beat.aif.wav");

    FNPath longName(FPath::kFile);
    longName.setName(String(std::u16string(300, u'n').c_str()));
    longName.setFileType(wave);
    longName.applyFileTypeExtension(false);
    EXPECT_EQ(u16(longName.name()), std::u16string(256, u'n') + u".wav");

    // A type without a Windows extension adds no lone dot.
    FNPath plain(u"/s/beat", FPath::kFile);
    plain.setFileType(FFileType("Mime only", nullptr, nullptr, nullptr, "audio/x-test"));
    plain.applyFileTypeExtension(false);
    EXPECT_EQ(u16(plain.name()), u"beat");
}

// ---- Comparison and hashing ----

TEST(IoPathsCompare, GenericOrderPutsTheSeparatorFirst) {
    struct Case {
        const char16* a;
        const char16* b;
        int32 expected;
    };
    const Case cases[] = {
        {u"/a/b", u"/ab", -1}, {u"/ab", u"/a/b", 1}, {u"ab", u"abc", -1},  {u"abc", u"ab", 1},
        {u"/a/b", u"/a/b", 0}, {u"/A", u"/a", -1},   {u"/a", u"/a/x", -1},
    };
    for (const Case& c : cases) {
        FPath a(ConstString(c.a), FPath::kFile);
        FPath b(ConstString(c.b), FPath::kFile);
        EXPECT_EQ(a.compare(&b), c.expected) << std::string(c.a, c.a + 3);
        EXPECT_EQ(comparePaths(&a, &b, true), c.expected);
    }
    FPath a(ConstString(u"/a/b"), FPath::kFile);
    EXPECT_EQ(a.compare(nullptr), -1);
    CmObject plain;
    EXPECT_EQ(a.compare(&plain), -1);
}

TEST(IoPathsCompare, ComparePathsHandlesNullAndCase) {
    FPath a(ConstString(u"/A/B"), FPath::kFile);
    FPath b(ConstString(u"/a/b"), FPath::kFile);
    EXPECT_EQ(comparePaths(nullptr, nullptr, true), 0);
    EXPECT_EQ(comparePaths(nullptr, &a, true), -1);
    EXPECT_EQ(comparePaths(&a, nullptr, true), 1);
    EXPECT_NE(comparePaths(&a, &b, true), 0);
    EXPECT_EQ(comparePaths(&a, &b, false), 0);
}

TEST(IoPathsCompare, ComparePathTextsOverACount) {
    EXPECT_EQ(comparePathTexts(u"/a/b", u"/ab", -1), -1);
    EXPECT_EQ(comparePathTexts(u"/ab", u"/a/b", -1), 1);
    EXPECT_EQ(comparePathTexts(u"/abc", u"/abd", 3), 0);
    EXPECT_EQ(comparePathTexts(u"/abc", u"/abd", 4), -1);
    EXPECT_EQ(comparePathTexts(u"ab", u"abc", 5), -1); // a text shorter than count: the longer is greater
    EXPECT_EQ(comparePathTexts(u"abc", u"abc", 5), 0);
    EXPECT_EQ(comparePathTexts(u"abc", u"ab", -1), 1);
    EXPECT_EQ(comparePathTexts(nullptr, u"", -1), 0);
}

TEST(IoPathsCompare, NativeComparisonIsCaseSensitive) {
    FNPath upper(u"/A/B.WAV", FPath::kFile);
    FNPath lower(u"/a/b.wav", FPath::kFile);
    FNPath same(u"/a/b.wav", FPath::kFile);
    EXPECT_NE(upper.compare(&lower), 0);
    EXPECT_FALSE(upper.equals(&lower));
    EXPECT_EQ(lower.compare(&same), 0);
    EXPECT_TRUE(lower.equals(&same));
    EXPECT_TRUE(lower.isEqual(&same));
    EXPECT_TRUE(lower.equals(&lower));

    // Folder texts first, then names.
    FNPath folderFirst(u"/a/z", FPath::kFile);
    FNPath later(u"/b/a", FPath::kFile);
    EXPECT_EQ(folderFirst.compare(&later), -1);
    EXPECT_EQ(later.compare(&folderFirst), 1);

    // A generic path is never equal to a native one from the native side; the generic side compares text.
    FPath generic(ConstString(u"/a/b.wav"), FPath::kFile);
    EXPECT_EQ(lower.compare(&generic), -1);
    EXPECT_FALSE(lower.equals(&generic));
    EXPECT_TRUE(generic.equals(&lower));
}

TEST(IoPathsCompare, HashFollowsTheTextRecurrence) {
    FPath path(u"b", u"/a/", FPath::kFile);
    uint32 h = 0;
    for (char16 c : std::u16string(u"/a/b"))
        h = (h * 64 + c) % 1009;
    EXPECT_EQ(path.hash(1009), h);
    EXPECT_EQ(path.hash(0), 0u);
    FPath other(u"b", u"/a/", FPath::kFolder);
    EXPECT_EQ(other.hash(97), path.hash(97)); // the kind plays no part
}

// ---- Inside ----

TEST(IoPathsInside, ContainedPathsNeedASeparatorBoundary) {
    FNPath folder(u"/a", FPath::kFolder);
    EXPECT_TRUE(FNPath(u"/a/b", FPath::kFile).isInside(folder));
    EXPECT_TRUE(FNPath(u"/a/b/c", FPath::kFile).isInside(folder));
    EXPECT_FALSE(FNPath(u"/ab", FPath::kFile).isInside(folder));
    EXPECT_FALSE(FNPath(u"/A/b", FPath::kFile).isInside(folder)); // case counts
    EXPECT_FALSE(folder.isInside(folder));                        // not inside itself
    EXPECT_TRUE(FNPath(u"/x", FPath::kFile).isInside(FNPath(u"/", FPath::kFolder)));

    FNPath file(u"/a", FPath::kFile);
    EXPECT_FALSE(FNPath(u"/a/b", FPath::kFile).isInside(file)); // the container must be a folder
}

// ---- Kinds, flags, identity ----

TEST(IoPathsKinds, KindsAndVisibility) {
    FPath path(u"n", u"/", FPath::kAlternateFolder);
    EXPECT_TRUE(path.isFolder());
    EXPECT_TRUE(path.isAlternateFolder());
    EXPECT_FALSE(path.isFile());
    int32 kind = -5;
    EXPECT_EQ(static_cast<IPath&>(path).getType(&kind), kResultOk);
    EXPECT_EQ(kind, 1);

    path.setType(FPath::kUndetermined);
    kind = 42;
    static_cast<IPath&>(path).getType(&kind);
    EXPECT_EQ(kind, 42); // an unknown kind leaves the value

    EXPECT_TRUE(path.isVisible());
    path.setHidden(true);
    EXPECT_FALSE(path.isVisible());
    FPath copy(path);
    EXPECT_FALSE(copy.isVisible()); // copies take the flags
    FNPath native(FPath::kFile);
    native.assign(path);
    EXPECT_TRUE(native.isVisible()); // the native assign leaves them
}

TEST(IoPathsKinds, AbsolutePaths) {
    EXPECT_TRUE(FNPath(u"/a/b", FPath::kFile).isAbsolute());
    EXPECT_TRUE(FNPath(u"/", FPath::kFolder).isAbsolute());
    EXPECT_FALSE(FNPath(u"a/b", FPath::kFile).isAbsolute());
    EXPECT_FALSE(FNPath(u"../a", FPath::kFile).isAbsolute());
    EXPECT_TRUE(FPath(u"x", u"", FPath::kFile).isAbsolute()); // the generic rule: empty folder
    EXPECT_TRUE(FPath(u"x", u"/y/", FPath::kFile).isAbsolute());
    EXPECT_FALSE(FPath(u"x", u"y/", FPath::kFile).isAbsolute());
}

TEST(IoPathsKinds, InterfaceIdentifiersMakeFilePaths) {
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);
    for (const FUID& id : {IPath::iid, IPath::iid2}) {
        FObject* object = factory->createInstance(id.toTUID());
        ASSERT_NE(object, nullptr);
        void* part = nullptr;
        EXPECT_EQ(object->queryInterface(id.toTUID(), &part), kResultOk);
        ASSERT_NE(part, nullptr);
        int32 kind = -1;
        static_cast<IPath*>(part)->getType(&kind);
        EXPECT_EQ(kind, 0);
        static_cast<IPath*>(part)->release();
        object->release();
    }
}

// ---- IPath ----

TEST(IoPathsInterface, TextsAndKinds) {
    FNPath path(FPath::kFile);
    IPath* part = &path;
    EXPECT_EQ(part->setPath(u"/a/b.txt", 7), kResultOk);
    EXPECT_TRUE(path.isFile()); // kind 7 stores a file
    char16 buffer[64];
    part->getPath(buffer);
    EXPECT_EQ(std::u16string(buffer), u"/a/b.txt");
    part->getName(buffer);
    EXPECT_EQ(std::u16string(buffer), u"b.txt");
    part->getFolder(buffer);
    EXPECT_EQ(std::u16string(buffer), u"/a/");
    part->getNameWithoutExtension(buffer);
    EXPECT_EQ(std::u16string(buffer), u"b");
    EXPECT_EQ(part->setName(u"c.wav"), kResultOk);
    EXPECT_EQ(full(path), u"/a/c.wav");
    EXPECT_EQ(part->setPath(u"/d", 3), kResultOk);
    EXPECT_TRUE(path.isAlternateFolder());
    EXPECT_EQ(part->getPath(nullptr), kInvalidArgument);
}

TEST(IoPathsInterface, ExtensionBufferLimit) {
    FNPath path(FPath::kFile);
    IPath* part = &path;
    char16 buffer[64] = u"untouched";
    path.setName(String((u"n." + std::u16string(34, u'e')).c_str()));
    EXPECT_EQ(part->getExtension(buffer), kResultFalse);
    EXPECT_EQ(std::u16string(buffer), u"untouched");
    path.setName(String((u"n." + std::u16string(31, u'e')).c_str()));
    EXPECT_EQ(part->getExtension(buffer), kResultOk);
    EXPECT_EQ(std::u16string(buffer), std::u16string(31, u'e'));
    path.setName(u"none");
    EXPECT_EQ(part->getExtension(buffer), kResultFalse);
}

TEST(IoPathsInterface, CloneIsIndependent) {
    FNPath path(u"/a/b.txt", FPath::kFile);
    IPath* copy = nullptr;
    ASSERT_EQ(static_cast<IPath&>(path).clone(&copy), kResultOk);
    ASSERT_NE(copy, nullptr);
    copy->setName(u"changed");
    char16 buffer[64];
    copy->getPath(buffer);
    EXPECT_EQ(std::u16string(buffer), u"/a/changed");
    EXPECT_EQ(full(path), u"/a/b.txt");
    copy->release();
}

TEST(IoPathsInterface, FileTypeRecordRoundTrip) {
    FNPath path(u"/a/b.xyz", FPath::kFile);
    FileTypeInfo in;
    in.macType = 0x54455854;
    std::snprintf(in.dosType, sizeof in.dosType, "XyZ");
    std::snprintf(in.name, sizeof in.name, "Some Type");
    IPath* part = &path;
    EXPECT_EQ(part->setFileType(&in), kResultOk);
    EXPECT_EQ(path.peekFileType().getMacType(), 0x54455854u);
    EXPECT_EQ(u16(path.peekFileType().getDosType()), u"xyz");
    EXPECT_EQ(u16(path.peekFileType().getName()), u"Some Type");

    FileTypeInfo out;
    EXPECT_EQ(part->getFileType(&out), kResultOk);
    EXPECT_EQ(out.macType, 0x54455854u);
    EXPECT_STREQ(out.dosType, "xyz");
    EXPECT_STREQ(out.name, "Some Type");

    // Unterminated record fields are read within their size.
    FileTypeInfo raw;
    std::memset(raw.dosType, 'q', sizeof raw.dosType);
    std::memset(raw.name, 'N', sizeof raw.name);
    part->setFileType(&raw);
    EXPECT_EQ(u16(path.peekFileType().getDosType()), std::u16string(8, u'q'));
    EXPECT_EQ(path.peekFileType().getName().length(), 64u);
}

TEST(IoPathsInterface, ConstructFromAnotherComponentsPath) {
    FNPath source(u"/a/b/c.txt", FPath::kFile);
    source.setFileType(FFileType("Text", "TEXT", "txt"));
    FPath generic(static_cast<IPath*>(&source));
    EXPECT_EQ(full(generic), u"/a/b/c.txt");
    EXPECT_EQ(u16(generic.name()), u"c.txt");
    EXPECT_EQ(u16(generic.peekFileType().getDosType()), u"txt");

    FNPath folder(u"/a/b", FPath::kAlternateFolder);
    FNPath native(static_cast<IPath*>(&folder));
    EXPECT_EQ(full(native), u"/a/b");
    EXPECT_TRUE(native.isFolder()); // reported through IPath as a folder
}

TEST(IoPathsInterface, QueryAnswersBothIdentifiers) {
    FPath path(ConstString(u"/a"), FPath::kFile);
    for (const FUID& id : {IPath::iid, IPath::iid2}) {
        void* part = nullptr;
        ASSERT_EQ(path.queryInterface(id.toTUID(), &part), kResultOk);
        EXPECT_EQ(part, static_cast<IPath*>(&path));
        static_cast<IPath*>(part)->release();
    }
    void* none = nullptr;
    EXPECT_NE(path.queryInterface(FUID(1, 2, 3, 4).toTUID(), &none), kResultOk);
}

} // namespace
} // namespace Korvane
