// The executors of document edits: each knows one document, the value to apply and the value that was
// there before, applies the change and reverses or repeats it on request.
#pragma once

#include "ombrix4/documents/actionprocessor.h"

#include <optional>

namespace Ombrix {

// Sets a document's name.
class ObjectSetNameExecutor : public DocExecutor<ObjectDoc, ObjectSetNameExecutor> {
public:
    KR_DECLARE_CLASS(ObjectSetNameExecutor, Executor)
    ObjectSetNameExecutor(ObjectDoc* document, const std::u16string& newName);
    bool doIt() override;
    void takeSaved() { value = saved; }
    bool mergeWith(ObjectSetNameExecutor*) { return false; }

private:
    std::u16string value;
    std::u16string saved;
};

// Sets one attribute; undo restores the value before, or removes the attribute when there was none.
class ObjectSetAttributeExecutor : public DocExecutor<ObjectDoc, ObjectSetAttributeExecutor> {
public:
    KR_DECLARE_CLASS(ObjectSetAttributeExecutor, Executor)
    ObjectSetAttributeExecutor(ObjectDoc* document, const char8* attributeName, const std::u16string& newValue);
    bool doIt() override;
    void takeSaved() { value = saved; }
    bool mergeWith(ObjectSetAttributeExecutor*) { return false; }

private:
    std::string name;
    std::optional<std::u16string> value;
    std::optional<std::u16string> saved;
};

// Removes one attribute (fails when it is missing).
class ObjectRemoveAttributeExecutor : public Executor {
public:
    KR_DECLARE_CLASS(ObjectRemoveAttributeExecutor, Executor)
    ObjectRemoveAttributeExecutor(ObjectDoc* document, const char8* attributeName);
    ~ObjectRemoveAttributeExecutor() override;
    bool doIt() override;
    bool undoIt() override;
    bool redoIt() override { return doIt(); }

private:
    ObjectDoc* doc;
    std::string name;
    std::u16string saved;
};

// Removes every attribute.
class ObjectRemoveAttributesExecutor : public Executor {
public:
    KR_DECLARE_CLASS(ObjectRemoveAttributesExecutor, Executor)
    explicit ObjectRemoveAttributesExecutor(ObjectDoc* document);
    ~ObjectRemoveAttributesExecutor() override;
    bool doIt() override;
    bool undoIt() override;
    bool redoIt() override { return doIt(); }

private:
    ObjectDoc* doc;
    ObjectDoc::AttributeMap saved;
};

// Inserts a child at an index through the document's direct insert and remove functions (the insert
// answers the index used or -1).
template <class Doc, class Child, int32 (Doc::*Insert)(int32, Child*), bool (Doc::*Remove)(int32)>
class insertExecuter : public Executor {
public:
    KR_DECLARE_CLASS(insertExecuter, Executor)
    insertExecuter(Doc* document, int32 at, Child* newChild, const std::u16string& text)
        : doc(document), index(at), child(newChild) {
        setContext(kUndoDocument);
        setTitle(text);
        doc->addRef();
        if (child) child->addRef();
    }
    ~insertExecuter() override {
        if (child) child->release();
        doc->release();
    }
    bool doIt() override {
        inserted = (doc->*Insert)(index, child);
        return inserted >= 0;
    }
    bool undoIt() override {
        if (inserted < 0) return false;
        const bool removed = (doc->*Remove)(inserted);
        inserted = -1;
        return removed;
    }
    bool redoIt() override { return doIt(); }

private:
    Doc* doc;
    int32 index;
    Child* child;
    int32 inserted = -1;
};

// Removes the child at an index, keeping it for the undo.
template <class Doc, class Child, Child* (Doc::*Get)(int32), int32 (Doc::*Insert)(int32, Child*),
          bool (Doc::*Remove)(int32)>
class removeExecuter : public Executor {
public:
    KR_DECLARE_CLASS(removeExecuter, Executor)
    removeExecuter(Doc* document, int32 at, const std::u16string& text) : doc(document), index(at) {
        setContext(kUndoDocument);
        setTitle(text);
        doc->addRef();
    }
    ~removeExecuter() override {
        if (child) child->release();
        doc->release();
    }
    bool doIt() override {
        Child* found = (doc->*Get)(index);
        if (!found) return false;
        found->addRef();
        if (child) child->release();
        child = found;
        return (doc->*Remove)(index);
    }
    bool undoIt() override {
        if (!child) return false;
        const int32 at = (doc->*Insert)(index, child);
        child->release();
        child = nullptr;
        return at >= 0;
    }
    bool redoIt() override { return doIt(); }

private:
    Doc* doc;
    int32 index;
    Child* child = nullptr;
};

// Moves a child from one index to another.
template <class Doc, bool (Doc::*Move)(int32, int32)> class moveExecuter : public Executor {
public:
    KR_DECLARE_CLASS(moveExecuter, Executor)
    moveExecuter(Doc* document, int32 fromIndex, int32 toIndex, const std::u16string& text)
        : doc(document), from(fromIndex), to(toIndex) {
        setContext(kUndoDocument);
        setTitle(text);
        doc->addRef();
    }
    ~moveExecuter() override { doc->release(); }
    bool doIt() override { return (doc->*Move)(from, to); }
    bool undoIt() override { return from < to ? (doc->*Move)(to - 1, from) : (doc->*Move)(to, from + 1); }
    bool redoIt() override { return doIt(); }

private:
    Doc* doc;
    int32 from;
    int32 to;
};

// Swaps two children.
template <class Doc, bool (Doc::*Swap)(int32, int32)> class swapExecuter : public Executor {
public:
    KR_DECLARE_CLASS(swapExecuter, Executor)
    swapExecuter(Doc* document, int32 first, int32 second, const std::u16string& text)
        : doc(document), i(first), j(second) {
        setContext(kUndoDocument);
        setTitle(text);
        doc->addRef();
    }
    ~swapExecuter() override { doc->release(); }
    bool doIt() override { return (doc->*Swap)(i, j); }
    bool undoIt() override { return (doc->*Swap)(j, i); }
    bool redoIt() override { return doIt(); }

private:
    Doc* doc;
    int32 i;
    int32 j;
};

} // namespace Ombrix
