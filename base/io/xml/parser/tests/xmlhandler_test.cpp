// The handler base: interface answer, the object stack and cloning.
#include "base/io/xml/parser/xmlhandler.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

TEST(IoXmlReaderHandler, AnswersTheHandlerInterface) {
    auto* handler = new XmlHandler;
    void* answer = nullptr;
    ASSERT_EQ(handler->queryInterface(INewXmlHandler::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<INewXmlHandler*>(handler));
    static_cast<INewXmlHandler*>(answer)->release();
    answer = nullptr;
    ASSERT_EQ(handler->queryInterface(FObject::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<FObject*>(handler));
    static_cast<FObject*>(answer)->release();
    EXPECT_EQ(handler->release(), 0u);
}

// Exposes the stack for the test.
class StackHandler : public XmlHandler {
public:
    int32 depth() const { return stack.count(); }
    const CmArray& items() const { return stack; }
};

TEST(IoXmlReaderHandler, StackTopIsTheLastPushedAndCloneCopiesIt) {
    StackHandler handler;
    EXPECT_EQ(handler.top(), nullptr);
    handler.pop(); // popping an empty stack is harmless
    auto* first = new CmObject;
    auto* second = new CmObject;
    handler.push(first);
    handler.push(second);
    EXPECT_EQ(handler.top(), second);
    EXPECT_EQ(handler.depth(), 2);

    CmObject* copy = handler.clone();
    ASSERT_NE(copy, nullptr);
    auto* copied = static_cast<XmlHandler*>(copy);
    ASSERT_NE(copied->top(), nullptr);
    EXPECT_NE(copied->top(), second); // the copy owns clones of its own
    copied->pop();
    EXPECT_NE(copied->top(), nullptr);
    copied->pop();
    EXPECT_EQ(copied->top(), nullptr);
    copy->release();

    handler.pop();
    EXPECT_EQ(handler.top(), first); // the original is untouched by the copy's pops
    handler.pop();
    EXPECT_EQ(handler.depth(), 0);
}

} // namespace
} // namespace Korvane
