#include "base/core/notify/updatehandler.h"
#include "base/core/object/iptr.h"
#include "base/platform/values/uintvalue.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane {
namespace {

class Watcher : public FObject {
public:
    void update(FUnknown* changedObject, int32 message) override {
        messages.push_back(message);
        last = changedObject;
    }
    std::vector<int32> messages;
    FUnknown* last = nullptr;
};

class ValueBits : public UIntValue {
public:
    using UIntValue::UIntValue;
    void setBits(uint32 bits) { flags |= bits; }
    void clearBits(uint32 bits) { flags &= ~bits; }
};

TEST(TimeValueFamily, EditsReachTheOwner) {
    IPtr<UIntValue> value(new UIntValue(0, 10), false);
    IPtr<Watcher> owner(new Watcher, false);
    EXPECT_EQ(value->notifyEdit(), 1); // no owner: nothing to tell
    value->setOwner(owner.get(), 4025);
    EXPECT_EQ(value->getTag(), 4025);
    EXPECT_EQ(value->getOwner(), owner.get());
    EXPECT_EQ(value->notifyEdit(), 1);
    ASSERT_EQ(owner->messages, std::vector<int32>{1});
    EXPECT_EQ(owner->last, static_cast<FUnknown*>(static_cast<FObject*>(value.get())));

    IPtr<ValueBits> silent(new ValueBits(0, 1), false);
    silent->setOwner(owner.get(), 1);
    silent->setBits(UValue::kSilentEdit);
    EXPECT_EQ(silent->notifyEdit(), 0);
    EXPECT_EQ(owner->messages.size(), 1u);
    silent->setOwner(nullptr, 0);
    value->setOwner(nullptr, 0);
}

TEST(TimeValueFamily, OwnedOwnerIsReleasedWhenReplaced) {
    auto* owner = new Watcher;
    owner->addRef(); // one for the value, one kept here
    {
        IPtr<UIntValue> value(new UIntValue(0, 1), false);
        value->setOwner(owner, 1, true);
        value->setOwner(owner, 2, true); // the same owner: kept, not released
        IPtr<UIntValue> copy(static_cast<UIntValue*>(value->clone()), false);
        EXPECT_EQ(copy->getOwner(), owner); // a copy never owns it
        value->setOwner(nullptr, 0);
    }
    EXPECT_EQ(owner->release(), 0u);
}

TEST(TimeValueFamily, ChangeMessagesHeldOrImmediate) {
    UpdateHandler* handler = UpdateHandler::instance(true);
    ASSERT_NE(handler, nullptr);
    IPtr<ValueBits> value(new ValueBits(0, 10), false);
    IPtr<Watcher> watcher(new Watcher, false);
    value->addDependent(watcher.get());

    value->setBits(0x10);
    value->setValue(3);
    value->clearBits(0x10);
    value->setBits(0x800);
    value->setValue(4);
    handler->triggerDeferedUpdates(nullptr);
    EXPECT_TRUE(watcher->messages.empty()); // held back
    value->clearBits(0x800);

    value->setBits(UValue::kImmediateChanges);
    value->setValue(5);
    EXPECT_EQ(watcher->messages, std::vector<int32>{1}); // at once
    value->clearBits(UValue::kImmediateChanges);

    value->beginEdit();
    value->beginEdit(); // already editing: nothing
    EXPECT_TRUE(value->isEditing());
    handler->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(watcher->messages, (std::vector<int32>{1, 4}));
    value->endEdit();
    EXPECT_FALSE(value->isEditing());
    value->setMark(true);
    EXPECT_TRUE(value->hasMark());
    EXPECT_EQ(value->getFlags() & UValue::kMark, UValue::kMark);
    value->removeDependent(watcher.get());
}

} // namespace
} // namespace Korvane
