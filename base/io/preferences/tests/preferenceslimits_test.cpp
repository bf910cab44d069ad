// Settings whose texts or names reach the XML reader's attribute limit: saved and loaded back equal, or the
// save is refused and the file saved before stays as it was.
#include "base/io/files/fnfilesystem.h"
#include "base/io/preferences/fdefaultpool.h"
#include "base/io/preferences/preferencesfile.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"
#include "base/os/tests/temporaryfolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

constexpr size_t kLimit = XmlAttributesArchive::kMaxAttributeString;

std::string repeat8(const std::string& piece, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

std::u16string repeat16(const std::u16string& piece, size_t count) {
    std::u16string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// ASCII and Latin-1 letters only: the ANSI code page gives them the same code points.
std::u16string widened(const std::string& text) {
    std::u16string out;
    for (char c : text)
        out.push_back(static_cast<char16>(static_cast<unsigned char>(c)));
    return out;
}

class IoPreferencesLimits : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!GetParam()) PreferencesFile::setFormat(&PreferencesFile::writeBinary, &PreferencesFile::readBinary);
        String text;
        text.assignFromUtf8(temporary.file("prefs").c_str());
        folder = FNPath(text, FPath::kFolder);
        ASSERT_TRUE(FNFileSystem::instance().createFolder(&folder));
        FDefaultPool::setFolder(&folder);
    }
    void TearDown() override {
        PreferencesFile::setFormat(nullptr, nullptr);
        FDefaultPool::setFolder(nullptr);
    }
    std::string fileContents() { return TestSupport::readFile(temporary / "prefs" / "Defaults.xml"); }

    TestSupport::TemporaryFolder temporary;
    FNPath folder;
};

TEST_P(IoPreferencesLimits, LongTextsSaveAndLoadBackEqual) {
    struct Text {
        const char* key;
        std::string text8;
        std::u16string text16;
    };
    const Text texts[] = {
        {"ascii2047", std::string(kLimit, 'a'), {}}, {"ascii2048", std::string(kLimit + 1, 'b'), {}},
        {"ampersands", std::string(410, '&'), {}},   {"lessThans", std::string(512, '<'), {}},
        {"latin1024", repeat8("\xe9", 1024), {}},    {"latin342", repeat8("\xfc", 342), {}},
        {"wide1024", {}, repeat16(u"\u00e9", 1024)}, {"wideCjk683", {}, repeat16(u"\u4e2d", 683)},
    };
    FDefaultPool pool;
    FDefaults* group = pool.findDefaults("Main");
    ASSERT_NE(group, nullptr);
    for (const Text& t : texts) {
        if (t.text16.empty())
            group->setString8(t.key, t.text8.c_str());
        else
            group->setString16(t.key, t.text16.c_str());
    }
    group->setInt("after", 9);
    ASSERT_TRUE(pool.save(FDefaultPool::kFileName, FDefaultPool::kRootName));

    FDefaultPool back;
    ASSERT_TRUE(back.load(FDefaultPool::kFileName, FDefaultPool::kRootName));
    FDefaults* loaded = back.findDefaults("Main", 0, false);
    ASSERT_NE(loaded, nullptr);
    for (const Text& t : texts) {
        SCOPED_TRACE(t.key);
        const char16* text = loaded->getString16(t.key);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), t.text16.empty() ? widened(t.text8) : t.text16);
    }
    EXPECT_EQ(loaded->getInt("after"), 9);
}

TEST_P(IoPreferencesLimits, ListsWithLongItemsSaveAndLoadBackEqual) {
    // A recent-files list: items around the reader's attribute limit (counted as written), with
    // characters beyond ASCII, and one long path among short ones.
    const std::vector<std::u16string> items = {
        u"/short/path.wav",
        std::u16string(kLimit - 1, u'a'),
        std::u16string(kLimit, u'b'),
        std::u16string(kLimit + 1, u'c'),
        repeat16(u"\u00e9", 1023),        // 2046 bytes
        repeat16(u"\u00e9", 1023) + u"x", // 2047 bytes
        repeat16(u"\u00e9", 1024),        // 2048 bytes
        repeat16(u"&", 410),              // 2050 bytes escaped
        u"/home/\u00e9l\u00e8ve/" + repeat16(u"\u4e2d\u20ac/", 400) + u"take 1.wav",
        u"",
    };
    FDefaultPool pool;
    FDefaults* group = pool.findDefaults("Main");
    ASSERT_NE(group, nullptr);
    for (const std::u16string& item : items)
        ASSERT_TRUE(group->getValues().queueString16("recent", item.c_str()));
    group->setInt("after", 9);
    ASSERT_TRUE(pool.save(FDefaultPool::kFileName, FDefaultPool::kRootName));

    FDefaultPool back;
    ASSERT_TRUE(back.load(FDefaultPool::kFileName, FDefaultPool::kRootName));
    FDefaults* loaded = back.findDefaults("Main", 0, false);
    ASSERT_NE(loaded, nullptr);
    std::vector<std::u16string> got;
    String item;
    while (loaded->getValues().unqueueString("recent", item))
        got.emplace_back(item.text16() ? item.text16() : u"");
    EXPECT_EQ(got, items);
    EXPECT_EQ(loaded->getInt("after"), 9);
}

TEST_P(IoPreferencesLimits, KeyTooLongForTheReaderIsRefusedAndTheOldFileStays) {
    FDefaultPool pool;
    pool.setInt("Main", "Value", 1);
    const std::string fitting = repeat8("\xe9", 341); // 2046 bytes escaped
    pool.setString8("Main", fitting.c_str(), "kept");
    ASSERT_TRUE(pool.save(FDefaultPool::kFileName, FDefaultPool::kRootName));
    const std::string before = fileContents();

    const std::string tooLong = repeat8("\xe9", 342); // 2052 bytes escaped
    pool.setInt("Main", "Value", 2);
    pool.setString8("Main", tooLong.c_str(), "lost");
    const bool saved = pool.save(FDefaultPool::kFileName, FDefaultPool::kRootName);

    FDefaultPool back;
    ASSERT_TRUE(back.load(FDefaultPool::kFileName, FDefaultPool::kRootName));
    int32 value = 0;
    EXPECT_TRUE(back.getInt("Main", "Value", value));
    if (GetParam()) {
        // The XML form cannot hold the key: the save fails and the file saved before is untouched.
        EXPECT_FALSE(saved);
        EXPECT_EQ(fileContents(), before);
        EXPECT_EQ(value, 1);
        EXPECT_STREQ(back.getString8("Main", fitting.c_str()), "kept");
    } else {
        // The binary form has no such limit.
        EXPECT_TRUE(saved);
        EXPECT_EQ(value, 2);
        EXPECT_STREQ(back.getString8("Main", tooLong.c_str()), "lost");
    }
}

INSTANTIATE_TEST_SUITE_P(IoPreferences, IoPreferencesLimits, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Xml" : "Binary"; });

} // namespace
} // namespace Korvane
