// The action model of the application framework: targets that do, undo and redo one change, actions that
// group targets into one titled step, and the history of actions with undo, redo, merging and a step limit.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/object/objectfilter.h"
#include "base/core/text/fstring.h"

#include <string>
#include <vector>

namespace Korvane {

class IActionTarget;

// Visits action targets (the target's acceptVisitor calls visitTarget with its object).
class IActionTargetVisitor {
public:
    virtual void visitTarget(FUnknown* target) = 0;

protected:
    ~IActionTargetVisitor() = default;
};

// One change that can be done, undone and redone.
class IActionTarget : public FUnknown {
public:
    static constexpr FUID iid{0x3E1C5A27, 0x90B44F61, 0xA7D3C2E8, 0x5B09F14D};

    // Target states.
    enum State : int32 { kBuilt = 0, kDone = 1, kUndone = 2, kDoneNotRecorded = 3, kFailed = 4 };
    // Kinds of executeAction.
    enum Kind : int32 { kDo = 0, kUndo = 1, kRedo = 2 };

    virtual bool executeAction(int32 kind) = 0;
    virtual int32 getTargetState() = 0;
    // Copies the target's title into the string; false (string untouched) when it has none.
    virtual bool getActionTitle(String& title) = 0;
    // Whether the later target may be folded into this one.
    virtual bool mergeTarget(IActionTarget* other) = 0;
    // Takes back a merge that failed part way.
    virtual void unmergeTarget(IActionTarget* other) = 0;
    virtual void acceptVisitor(IActionTargetVisitor* visitor) = 0;

protected:
    ~IActionTarget() = default;
};

// Base of the framework's action targets: a CmObject answering IActionTarget.
class GActionTarget : public CmObject, public IActionTarget {
public:
    KR_DECLARE_CLASS(GActionTarget, CmObject)

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)
};

// One undoable step: a title and an ordered list of targets (each holding one reference).
class GAction : public CmObject {
public:
    KR_DECLARE_CLASS(GAction, CmObject)

    // Action states (as the targets').
    enum State : int32 { kNone = 0, kDone = 1, kUndone = 2 };

    GAction(const char8* category, const char8* name);
    ~GAction() override;

    const std::string& getCategory() const { return category; }
    const std::string& getName() const { return name; }
    const String& getTitle() const { return title; }
    void setTitle(const String& text) { title = text; }
    void appendTitle(const String& text) { title.append(text); }

    // Appends the target; takeReference: the action adds a reference of its own, else it takes over the
    // caller's. The first target added gives the action its state.
    bool addTarget(IActionTarget* target, bool takeReference);
    // Moves all targets of the other action to the end of this one, taking over its state.
    void takeTargets(GAction& other);
    int32 getTargetCount() const { return static_cast<int32>(targets.size()); }
    IActionTarget* getTarget(int32 index) const;

    int32 getState() const { return state; }
    void setState(int32 newState) { state = newState; }

    // Undoes the targets from the last to the first; when one fails, redoes those already undone and
    // answers false (the state stays as it was).
    virtual bool undo();
    // Redoes the targets from the first to the last; when one fails, undoes those already redone again.
    virtual bool redo();

private:
    std::string category;
    std::string name;
    String title;
    std::vector<IActionTarget*> targets;
    int32 state = kNone;
};

// The history of actions. Undone actions stay until a new action arrives, which drops them.
class GActionProcessor : public CmObject {
public:
    KR_DECLARE_CLASS(GActionProcessor, CmObject)

    // Change messages sent to the dependents.
    enum Message : int32 { kActionAdded = 1000, kActionUndone = 1001, kActionRedone = 1002, kHistoryChanged = 1003 };
    // An action arriving sooner than this after the previous one may be merged into it.
    static constexpr int64 kMergeIntervalMs = 800;

    GActionProcessor();
    ~GActionProcessor() override;

    // The step limit of every history of the module (-1: no limit).
    static void setGlobalStepLimit(int32 limit);
    static int32 getGlobalStepLimit();

    // The millisecond clock the merge interval is measured with (the monotonic clock when null).
    using Clock = int64 (*)();
    void setClock(Clock clock) { clockFunction = clock; }

    // Takes an action in the done state (adding a reference of its own); refuses any other. May merge it
    // into the previous action, and drops the oldest steps beyond the limit. True when taken or merged.
    bool add(GAction* action);

    // Undoes the newest done action the filter accepts (any when null); redoes the oldest undone one.
    bool undo(CmObjectFilter* filter = nullptr);
    bool redo(CmObjectFilter* filter = nullptr);
    // The action the next undo or redo would take; null when none.
    GAction* getNextUndo(CmObjectFilter* filter = nullptr) const;
    GAction* getNextRedo(CmObjectFilter* filter = nullptr) const;
    // Fills the lists (no references added): the undo list newest first, the redo list next redo first.
    void fillLists(std::vector<GAction*>& undoList, std::vector<GAction*>& redoList,
                   CmObjectFilter* filter = nullptr) const;

    int32 getActionCount() const { return static_cast<int32>(actions.size()); }
    GAction* getAction(int32 index) const;
    void removeAll();

private:
    void dropUndone();
    void applyLimit();
    int64 now() const;

    std::vector<GAction*> actions; // oldest first
    Clock clockFunction = nullptr;
    int64 lastAddTime = 0;
    bool mergeable = false;
};

} // namespace Korvane
