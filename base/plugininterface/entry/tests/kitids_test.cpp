// Identifiers of the kit's interfaces: layout, text forms, the table, result codes, query conventions.
#include "base/core/object/iptr.h"
#include "base/core/streams/ibstream.h"
#include "base/io/vfs/ipluginbase.h"
#include "base/plugininterface/entry/cpluginfactory.h"
#include "base/plugininterface/entry/qevhostcontext.h"
#include "base/plugininterface/entry/qevmessage.h"
#include "base/plugininterface/interfaces/kitids.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace Korvane;
using namespace Korvane::Qev;

namespace {

struct FixtureRow {
    std::string name, plain, braced, bytes;
};

std::vector<FixtureRow> readFixture() {
    std::vector<FixtureRow> rows;
    std::ifstream in(std::string(KR_TEST_DATA_DIR) + "/entry/tests/data/kitids.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        FixtureRow row;
        fields >> row.name >> row.plain >> row.braced >> row.bytes;
        rows.push_back(row);
    }
    return rows;
}

std::string hexBytes(const FUID& id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (char8 c : id.toTUID()) {
        auto b = static_cast<uint8>(c);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace

TEST(KitIds, TextFormsAndStoredBytesMatchIndependentFixture) {
    auto rows = readFixture();
    ASSERT_EQ(rows.size(), std::size(kKitInterfaceIds));
    for (const FixtureRow& row : rows) {
        const FUID* id = findKitInterfaceId(row.name.c_str());
        ASSERT_NE(id, nullptr) << row.name;
        char8 text[FUID::kBracedStringSize] = {};
        id->toString(text);
        EXPECT_EQ(row.plain, text) << row.name;
        id->toBracedString(text);
        EXPECT_EQ(row.braced, text) << row.name;
        EXPECT_EQ(row.bytes, hexBytes(*id)) << row.name;

        FUID parsed;
        ASSERT_TRUE(parsed.fromString(row.plain.c_str())) << row.name;
        EXPECT_EQ(parsed, *id) << row.name;
        FUID parsedBraced;
        ASSERT_TRUE(parsedBraced.fromBracedString(row.braced.c_str())) << row.name;
        EXPECT_EQ(parsedBraced, *id) << row.name;
    }
}

TEST(KitIds, IComponentPrintsAndParsesAsDocumented) {
    const FUID* component = findKitInterfaceId("IComponent");
    ASSERT_NE(component, nullptr);
    char8 text[FUID::kStringSize];
    component->toString(text);
    EXPECT_STREQ(text, "E831FF31F2D54301928EBBEE25697802");
    FUID parsed;
    ASSERT_TRUE(parsed.fromString("E831FF31F2D54301928EBBEE25697802"));
    const unsigned char expected[16] = {0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43,
                                        0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    EXPECT_EQ(std::memcmp(parsed.toTUID(), expected, 16), 0);
    // A text of the wrong length is refused and leaves the identifier as it was.
    EXPECT_FALSE(parsed.fromString("E831FF31F2D54301928EBBEE2569780"));
    EXPECT_EQ(parsed, *component);
}

TEST(KitIds, TableNamesAndIdentifiersAreUniqueAndSet) {
    std::set<std::string> names;
    std::set<std::string> ids;
    for (const KitInterfaceId& entry : kKitInterfaceIds) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_TRUE(ids.insert(hexBytes(entry.iid)).second) << entry.name;
        // FUnknown's identifier has zero leading groups but is set all the same.
        EXPECT_TRUE(entry.iid.isValid()) << entry.name;
        EXPECT_STREQ(findKitInterfaceName(entry.iid), entry.name);
    }
    EXPECT_EQ(findKitInterfaceId("IDoesNotExist"), nullptr);
    EXPECT_EQ(findKitInterfaceId(nullptr), nullptr);
    EXPECT_EQ(findKitInterfaceName(FUID{}), nullptr);
}

TEST(KitIds, InterfaceClassesCarryTheTableIdentifiers) {
    struct Case {
        const char8* name;
        const FUID& iid;
    } cases[] = {
        {"FUnknown", FUnknown::iid},
        {"IPluginBase", IPluginBase::iid},
        {"IBStream", IBStream::iid},
        {"IMessage", IMessage::iid},
        {"IAttributeList", IAttributeList::iid},
        {"IHostApplication", IHostApplication::iid},
        {"IHostVersionPrivate", IHostVersionPrivate::iid},
        {"IPluginFactory", IPluginFactory::iid},
        {"IPluginFactory2", IPluginFactory2::iid},
        {"IPluginFactory3", IPluginFactory3::iid},
    };
    for (const Case& c : cases) {
        const FUID* fromTable = findKitInterfaceId(c.name);
        ASSERT_NE(fromTable, nullptr) << c.name;
        EXPECT_EQ(*fromTable, c.iid) << c.name;
    }
    EXPECT_EQ(FUID(0x3D464F90, 0x47974F3B, 0xB98D3FC1, 0x5F00BC95), IHostVersionPrivate::iid);
}

TEST(KitIds, ResultCodesHaveTheirContractValues) {
    EXPECT_EQ(kResultOk, 0);
    EXPECT_EQ(kResultFalse, 1);
    EXPECT_EQ(static_cast<uint32>(E_NOTIMPL), 0x80004001u);
    EXPECT_EQ(static_cast<uint32>(E_NOINTERFACE), 0x80004002u);
    EXPECT_EQ(static_cast<uint32>(E_INVALIDARG), 0x80070057u);
    EXPECT_EQ(static_cast<uint32>(E_UNEXPECTED), 0x8000FFFFu);
    EXPECT_EQ(E_NOINTERFACE, kNoInterface);
}

// An identifier that differs from a known one only in its last byte.
static FUID lastByteChanged(const FUID& id) {
    TUID bytes;
    std::memcpy(bytes, id.toTUID(), 16);
    bytes[15] = static_cast<char8>(bytes[15] ^ 1);
    return FUID(bytes);
}

TEST(KitQuery, NearMissIdentifiersFailWithNullOutput) {
    IPtr<QevMessage> message(new QevMessage("m"), false);
    IPtr<QevAttributeList> list(new QevAttributeList, false);
    PluginFactoryInfo info{};
    IPtr<CPluginFactory> factory(new CPluginFactory(info), false);
    struct Case {
        const char8* what;
        FUnknown* object;
        const FUID& known;
    } cases[] = {
        {"message", static_cast<IMessage*>(message.get()), IMessage::iid},
        {"list", static_cast<IAttributeList*>(list.get()), IAttributeList::iid},
        {"host context", static_cast<IHostApplication*>(&QevHostContext::instance()), IHostApplication::iid},
        {"factory", factory.get(), IPluginFactory3::iid},
    };
    for (const Case& c : cases) {
        void* out = &info;
        EXPECT_EQ(c.object->queryInterface(c.known.toTUID(), &out), kResultOk) << c.what;
        ASSERT_NE(out, nullptr) << c.what;
        static_cast<FUnknown*>(out)->release();
        out = &info;
        EXPECT_EQ(c.object->queryInterface(lastByteChanged(c.known).toTUID(), &out), E_NOINTERFACE) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
    }
}

TEST(KitQuery, EveryInterfacePartAnswersLikeTheObject) {
    IPtr<QevMessage> message(new QevMessage("m"), false);
    FUnknown* parts[] = {static_cast<IMessage*>(message.get()), static_cast<IDependent*>(message.get())};
    const FUID* ids[] = {&IMessage::iid, &FUnknown::iid, &IDependent::iid, &FObject::iid, &IAttributeList::iid};
    for (const FUID* id : ids) {
        void* first = nullptr;
        tresult firstResult = parts[0]->queryInterface(id->toTUID(), &first);
        void* second = nullptr;
        tresult secondResult = parts[1]->queryInterface(id->toTUID(), &second);
        EXPECT_EQ(firstResult, secondResult);
        EXPECT_EQ(first, second);
        if (first) static_cast<FUnknown*>(first)->release();
        if (second) static_cast<FUnknown*>(second)->release();
    }
    // The message is not an attribute list; the list inside it is reached through getAttributes only.
    void* out = nullptr;
    EXPECT_EQ(message->queryInterface(IAttributeList::iid.toTUID(), &out), E_NOINTERFACE);
}
