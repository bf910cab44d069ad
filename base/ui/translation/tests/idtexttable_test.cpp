#include "base/ui/translation/idtexttable.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

std::u16string textOf(const char16* text) {
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

TEST(IdTextTable, NamesAndIdentifiersBothWays) {
    static TranslatableText equal{u"equals"};
    static TranslatableText less{u"less than"};
    static TranslatableText again{u"equals"};
    static TranslatableText more{u"more than"};
    static const IdTextEntry entries[] = {{10, &equal}, {3, &less}, {7, &again}, {3, &more}};
    StaticIdTextTable table(entries, 4);
    EXPECT_EQ(table.count(), 4);
    struct Case {
        int32 id;
        const char16* name;
    };
    // Identifiers need not be consecutive; the first entry with an identifier wins.
    const Case names[] = {{10, u"equals"}, {3, u"less than"}, {7, u"equals"}, {4, nullptr}, {-1, nullptr}};
    for (const Case& c : names) {
        EXPECT_EQ(textOf(table.nameOf(c.id)), textOf(c.name)) << c.id;
        EXPECT_EQ(textOf(table.thirdTextOf(c.id)), textOf(c.name)) << c.id;
        EXPECT_EQ(table.secondTextOf(c.id), nullptr) << c.id;
    }
    // The first entry of a name wins; the comparison is case-sensitive.
    const Case ids[] = {{10, u"equals"}, {3, u"more than"}, {-1, u"Equals"}, {-1, u"nothing"}, {-1, nullptr}};
    for (const Case& c : ids)
        EXPECT_EQ(table.idOf(c.name), c.id) << textOf(c.name).size();
    String name("kept");
    EXPECT_FALSE(table.getNameInto(99, name));
    EXPECT_TRUE(name.equals8("kept"));
    EXPECT_TRUE(table.getNameInto(3, name));
    EXPECT_TRUE(name.equalsWide(u"less than"));
    EXPECT_EQ(table.idAt(4), -1);
    EXPECT_EQ(table.nameAt(4), nullptr);
}

TEST(IdTextTable, LooksUpByTranslatedNames) {
    // A text whose translation was already looked up answers that translation: the key no longer finds it.
    static TranslatableText translated{u"equals", u"gleich"};
    static const IdTextEntry entries[] = {{1, &translated}};
    StaticIdTextTable table(entries, 1);
    EXPECT_EQ(table.idOf(u"equals"), -1);
    EXPECT_EQ(table.idOf(u"gleich"), 1);
    EXPECT_EQ(textOf(table.nameOf(1)), u"gleich");
}

// A subclass that changes idAt changes every look-up.
class ShiftedTable : public StaticIdTextTable {
public:
    using StaticIdTextTable::StaticIdTextTable;
    int32 idAt(int32 index) override { return StaticIdTextTable::idAt(index) + 100; }
};

TEST(IdTextTable, LookUpsGoThroughTheVirtualOperations) {
    static TranslatableText one{u"one"};
    static const IdTextEntry entries[] = {{1, &one}};
    ShiftedTable table(entries, 1);
    EXPECT_EQ(table.idOf(u"one"), 101);
    EXPECT_EQ(textOf(table.nameOf(101)), u"one");
    EXPECT_EQ(table.nameOf(1), nullptr);
}

} // namespace
} // namespace Korvane
