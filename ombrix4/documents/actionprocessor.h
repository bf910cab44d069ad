// Where document edits become undoable steps: executors run into the innermost open executor group or
// become a step of their own in the undo history; groups nest and are committed or rolled back as one;
// undo and redo are filtered by edit category.
#pragma once

#include "base/appframework/actions/gaction.h"
#include "ombrix4/documents/objectdoc.h"

#include <deque>
#include <typeinfo>
#include <vector>

namespace Ombrix {

using Korvane::GAction;
using Korvane::GActionProcessor;
using Korvane::IActionTarget;
using Korvane::String;

// Edit categories, used as a bit mask: document structure and properties, parameter values, a third one
// no executor records; the user's undo and redo filter with all of them.
enum tUndoContext : int32 { kUndoDocument = 1, kUndoParameter = 2, kUndoThird = 4, kUndoAll = 7 };

// The category tag shared by executors, actions and groups.
template <typename T> class SelectiveExecutorContext {
public:
    virtual ~SelectiveExecutorContext() = default;
    void setContext(int32 value) {
        context = value;
        valid = true;
    }
    int32 getContext() const { return context; }
    bool isValid() const { return valid; }
    bool matches(int32 mask) const { return valid && (context & mask) != 0; }

    int32 context = 0;
    bool valid = false;
};

// One undoable step carrying its category.
template <typename T> class SelectiveActionBase : public GAction, public SelectiveExecutorContext<T> {
public:
    KR_DECLARE_CLASS(SelectiveActionBase, GAction)
    explicit SelectiveActionBase(int32 context) : GAction("Edit", "Command") { this->setContext(context); }
};

// Accepts the objects whose category shares a bit with the mask.
template <typename T> class SelectiveActionFilter : public Korvane::CmObjectFilter {
public:
    explicit SelectiveActionFilter(int32 categoryMask) : mask(categoryMask) {}
    bool accept(Korvane::FObject* object) override {
        auto* tagged = dynamic_cast<SelectiveExecutorContext<T>*>(object);
        return tagged && tagged->matches(mask);
    }

private:
    int32 mask;
};

// An action target with a category: the base of every executor.
template <typename T> class SelectiveExecutor : public Korvane::GActionTarget, public SelectiveExecutorContext<T> {
public:
    KR_DECLARE_CLASS(SelectiveExecutor, GActionTarget)

    SelectiveExecutor() = default;
    SelectiveExecutor(const SelectiveExecutor& other)
        : GActionTarget(), SelectiveExecutorContext<T>(other), title(other.title), hasTitle(other.hasTitle) {}

    virtual bool performDo() { return doIt(); }
    virtual bool performUndo() { return undoIt(); }
    virtual bool performRedo() { return redoIt(); }
    virtual void setTargetState(int32 newState) { state = newState; }
    // Whether the document no longer belongs to an instrument.
    virtual bool isDetached() { return false; }
    virtual bool doIt() = 0;
    virtual bool undoIt() = 0;
    virtual bool redoIt() = 0;

    // IActionTarget
    bool executeAction(int32 kind) override {
        bool done = false;
        switch (kind) {
        case kDo:
            done = performDo();
            if (done && state != kDoneNotRecorded) state = kDone;
            break;
        case kUndo:
            done = performUndo();
            if (done) state = kUndone;
            break;
        case kRedo:
            done = performRedo();
            if (done) state = kDone;
            break;
        default:
            break;
        }
        if (!done) state = kFailed;
        return done;
    }
    int32 getTargetState() override { return state; }
    bool getActionTitle(String& text) override {
        if (!hasTitle) return false;
        text = title;
        return true;
    }
    bool mergeTarget(IActionTarget*) override { return false; }
    void unmergeTarget(IActionTarget*) override {}
    void acceptVisitor(Korvane::IActionTargetVisitor* visitor) override {
        if (visitor) visitor->visitTarget(static_cast<IActionTarget*>(this));
    }

    void setTitle(const std::u16string& text) {
        title = String(text.c_str());
        hasTitle = true;
    }

protected:
    int32 state = kBuilt;
    String title;
    bool hasTitle = false;
};

using Executor = SelectiveExecutor<tUndoContext>;

// Undo and redo by applying the saved value again: X provides takeSaved (value record := saved record).
template <class X> class ExecutorBase : public Executor {
public:
    bool undoIt() override {
        static_cast<X*>(this)->takeSaved();
        return doIt();
    }
    bool redoIt() override { return undoIt(); }
};

// True when the document has no parent or its root is no instance document.
bool isDocumentDetached(IObjectDoc* doc);

// An executor over one document (held with a reference), merging with later executors of its own class on
// the same document when X's mergeWith agrees.
template <class Doc, class X> class DocExecutor : public ExecutorBase<X> {
public:
    explicit DocExecutor(Doc* document) : doc(document) {
        if (doc) doc->addRef();
    }
    DocExecutor(const DocExecutor& other) : ExecutorBase<X>(other), doc(other.doc) {
        if (doc) doc->addRef();
    }
    ~DocExecutor() override {
        if (doc) doc->release();
    }
    bool isDetached() override { return isDocumentDetached(doc); }
    bool mergeTarget(IActionTarget* other) override {
        auto* later = dynamic_cast<X*>(other);
        if (!later || typeid(*later) != typeid(X) || later->getDocument() != doc) return false;
        return static_cast<X*>(this)->mergeWith(later);
    }
    Doc* getDocument() const { return doc; }

protected:
    Doc* doc;
};

class ActionProcessor : public Korvane::CmObject {
public:
    KR_DECLARE_CLASS(ActionProcessor, CmObject)
    static constexpr FUID classIID{0x2D6A91C4, 0x5F0B4E37, 0x8C21A9D6, 0x13E47B58};

    ActionProcessor();
    ~ActionProcessor() override;

    tresult queryInterface(const Korvane::TUID queryIid, void** obj) override;
    Korvane::CmObject* clone() const override { return nullptr; }
    void update(Korvane::CmObject* changed, int32 message) override;
    using CmObject::update;

    // Runs the executor (taking over the caller's reference) into the innermost open group or as a new
    // step; false (executor released) when it fails.
    bool perform(Executor* executor);
    bool openGroup(int32 context, const std::u16string& title);
    // Closes the innermost group; a null title keeps the group's own.
    bool closeGroup(const std::u16string* title);
    bool cancelGroup();
    int32 getOpenGroupCount() const { return static_cast<int32>(openGroups.size()); }
    bool undo(int32 mask);
    bool redo(int32 mask);
    bool undoRedoTo(GAction* action, int32 mask);
    const std::vector<GAction*>& getUndoList();
    const std::vector<GAction*>& getRedoList();
    int32 getUndoCount() { return static_cast<int32>(getUndoList().size()); }
    int32 getRedoCount() { return static_cast<int32>(getRedoList().size()); }
    GActionProcessor* getHistory() const { return history; }

    // The step limit of every processor of the module: n for 1 <= n <= 100, else no limit.
    static void setMaxUndoSteps(int32 steps);

private:
    void refillLists();
    void historyChanged(int32 message);

    std::deque<SelectiveActionBase<tUndoContext>*> openGroups;
    GActionProcessor* history;
    std::vector<GAction*> undoList;
    std::vector<GAction*> redoList;
    bool listsStale = true;
};

// Brackets several edits into one named step: open at construction, committed by close, rolled back when
// destroyed open.
class ExecuterGroup : public SelectiveExecutorContext<tUndoContext> {
public:
    ExecuterGroup(ActionProcessor* actionProcessor, int32 context, const std::u16string& groupTitle);
    ~ExecuterGroup() override;
    ExecuterGroup(const ExecuterGroup&) = delete;
    ExecuterGroup& operator=(const ExecuterGroup&) = delete;

    // Commits under the group's title (or its last executor's when empty).
    bool close();
    // Commits under the given title.
    bool close(const std::u16string& name);
    ActionProcessor* getProcessor() const { return processor; }

private:
    ActionProcessor* processor;
    std::u16string title;
};

} // namespace Ombrix
