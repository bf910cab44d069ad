#include "base/core/attributes/fattributevalue.h"

#include "base/core/attributes/tests/attributestesthelpers.h"
#include "base/core/object/ipersistent.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/tests/recordtesthelpers.h"
#include "base/platform/components/fcomponentregistry.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

//------------------------------------------------------------------------------------------------
// The interface kind's stored form (it needs the attribute list and a component to re-create)
//------------------------------------------------------------------------------------------------

// A foreign persistent component, made anew by class identifier when an interface value is read.
class Persistent : public IPersistent {
public:
    static constexpr FUID cid{0x0A1B2C3D, 0x4E5F6071, 0x8293A4B5, 0xC6D7E8F9};

    virtual ~Persistent() = default;

    tresult queryInterface(const TUID queryIid, void** obj) override {
        if (iidEqual(queryIid, IPersistent::iid.toTUID()) || iidEqual(queryIid, FUnknown::iid.toTUID())) {
            addRef();
            *obj = static_cast<IPersistent*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return static_cast<uint32>(++refs); }
    uint32 release() override {
        int left = --refs;
        if (left == 0) delete this;
        return static_cast<uint32>(left);
    }
    tresult getClassID(char8* classId) override {
        cid.copyBytesTo(classId);
        return kResultOk;
    }
    tresult saveAttributes(IAttributes*) override { return kResultOk; }
    tresult loadAttributes(IAttributes*) override { return kResultOk; }

    static FUnknown* create(FUnknown* /*context*/, FComponentDescription* /*description*/) { return new Persistent; }

    int refs = 1;
};

class IoAttributesInterfaceValue : public ::testing::Test {
protected:
    void SetUp() override {
        FComponentRegistry::instance().registerComponent(
            "AttributesTest", "Persistent", FComponentDescription::kAnyNumber, &Persistent::create, &Persistent::cid);
    }
    void TearDown() override { FComponentRegistry::instance().removeComponent(Persistent::cid); }
};

TEST_F(IoAttributesInterfaceValue, InterfaceValuesTravelAsTheirComponentsIdentifier) {
    using namespace AttributesTest;
    // Flags 0x0120 (interface, owned), then the wrapper's record: the identifier's 16 bytes in memory
    // order as a text record, then the component's attribute list (an empty body).
    Bytes bytes = {0x20, 0x01};
    putText8(bytes, "3D2C1B0A5F4E71608293A4B5C6D7E8F9");
    putU32(bytes, 0);
    RecordTest::ByteSource in(bytes);
    FAttributeValue value;
    ASSERT_TRUE(value.read(in.archive));
    EXPECT_EQ(in.stream.tell(), int64(bytes.size()));
    ASSERT_NE(value.getInterface(), nullptr);
    EXPECT_EQ(value.getFlags(), FAttributeValue::kInterface | FAttributeValue::kOwned);
    auto* component = static_cast<Persistent*>(value.getInterface());
    EXPECT_EQ(component->refs, 1); // the value holds the only reference

    FMemoryStream out;
    RecordTest::StreamOnlyArchive writer(&out, true);
    ASSERT_TRUE(value.write(writer));
    EXPECT_EQ(RecordTest::contentOf(out), bytes);
}

TEST_F(IoAttributesInterfaceValue, AnUnknownComponentFailsTheRead) {
    using namespace AttributesTest;
    Bytes bytes = {0x10, 0x01};
    putText8(bytes, "00000000000000000000000000000001");
    RecordTest::ByteSource in(bytes);
    FAttributeValue value;
    EXPECT_FALSE(value.read(in.archive));
    EXPECT_EQ(value.getInterface(), nullptr);
    EXPECT_LE(in.stream.tell(), int64(bytes.size()));
}

} // namespace
} // namespace Korvane
