#include "ombrix4/documents/actionprocessor.h"

#include "ombrix4/documents/docinterfaces.h"

namespace Ombrix {

using namespace Korvane;

bool isDocumentDetached(IObjectDoc* doc) {
    if (!doc || !doc->getParent()) return true;
    return queryIInstanceDoc(doc->getRoot()) == nullptr;
}

ActionProcessor::ActionProcessor() : history(new GActionProcessor) {
    history->addDependent(this);
}

ActionProcessor::~ActionProcessor() {
    history->removeDependent(this);
    history->release();
    changed(2);
    for (auto* group : openGroups)
        group->release();
}

tresult ActionProcessor::queryInterface(const TUID queryIid, void** obj) {
    if (obj && iidEqual(queryIid, classIID.toTUID())) {
        addRef();
        *obj = this;
        return kResultOk;
    }
    return CmObject::queryInterface(queryIid, obj);
}

void ActionProcessor::historyChanged(int32 message) {
    if (listsStale) return;
    listsStale = true;
    deferUpdate(message);
}

void ActionProcessor::update(CmObject* changedObject, int32 message) {
    if (changedObject == history && message >= GActionProcessor::kActionAdded &&
        message <= GActionProcessor::kHistoryChanged)
        historyChanged(message);
}

bool ActionProcessor::perform(Executor* executor) {
    if (!executor) return false;
    if (!openGroups.empty()) {
        SelectiveActionBase<tUndoContext>* group = openGroups.back();
        if (!executor->executeAction(IActionTarget::kDo)) {
            executor->release();
            return false;
        }
        executor->setContext(group->getContext());
        group->addTarget(executor, false);
        return true;
    }
    if (!executor->executeAction(IActionTarget::kDo)) {
        executor->release();
        return false;
    }
    auto* action = new SelectiveActionBase<tUndoContext>(executor->getContext());
    String text;
    if (executor->getActionTitle(text)) action->appendTitle(text);
    executor->setContext(action->getContext());
    action->addTarget(executor, false);
    history->add(action);
    action->release();
    historyChanged(GActionProcessor::kActionAdded);
    return true;
}

bool ActionProcessor::openGroup(int32 context, const std::u16string& title) {
    auto* group = new SelectiveActionBase<tUndoContext>(context);
    group->setTitle(String(title.c_str()));
    openGroups.push_back(group);
    return true;
}

bool ActionProcessor::closeGroup(const std::u16string* title) {
    if (openGroups.empty()) return false;
    SelectiveActionBase<tUndoContext>* group = openGroups.back();
    openGroups.pop_back();
    if (group->getTargetCount() == 0) {
        group->release();
        return true;
    }
    if (openGroups.empty()) {
        if (title) {
            group->setTitle(String(title->c_str()));
        } else if (group->getTitle().isEmpty()) {
            String text;
            IActionTarget* last = group->getTarget(group->getTargetCount() - 1);
            if (last->getActionTitle(text) && !text.isEmpty()) group->setTitle(text);
        }
        history->add(group);
        historyChanged(GActionProcessor::kActionAdded);
        deferUpdate(1);
    } else {
        openGroups.back()->takeTargets(*group);
    }
    group->release();
    return true;
}

bool ActionProcessor::cancelGroup() {
    if (openGroups.empty()) return false;
    SelectiveActionBase<tUndoContext>* group = openGroups.back();
    openGroups.pop_back();
    if (group->getTargetCount() > 0) group->undo();
    group->release();
    return true;
}

bool ActionProcessor::undo(int32 mask) {
    if (!openGroups.empty()) return false;
    SelectiveActionFilter<tUndoContext> filter(mask);
    const bool done = history->undo(&filter);
    if (done) historyChanged(GActionProcessor::kActionUndone);
    return done;
}

bool ActionProcessor::redo(int32 mask) {
    if (!openGroups.empty()) return false;
    SelectiveActionFilter<tUndoContext> filter(mask);
    const bool done = history->redo(&filter);
    if (done) historyChanged(GActionProcessor::kActionRedone);
    return done;
}

bool ActionProcessor::undoRedoTo(GAction* action, int32 mask) {
    auto* tagged = dynamic_cast<SelectiveExecutorContext<tUndoContext>*>(action);
    if (!tagged || !tagged->matches(mask)) return false;
    refillLists();
    int32 u = -1;
    int32 r = -1;
    for (size_t i = 0; i < undoList.size(); ++i)
        if (undoList[i] == action) u = static_cast<int32>(i);
    if (u < 0)
        for (size_t i = 0; i < redoList.size(); ++i)
            if (redoList[i] == action) r = static_cast<int32>(i);
    if (u < 0 && r < 0) return false;
    SelectiveActionFilter<tUndoContext> filter(mask);
    if (r >= 0) {
        for (int32 i = 0; i <= r; ++i) {
            GAction* next = history->getNextRedo(&filter);
            if (!redo(mask)) return false;
            if (next == action) break;
        }
    } else {
        for (int32 i = 0; i <= u; ++i) {
            GAction* next = history->getNextUndo(&filter);
            if (!undo(mask)) return false;
            if (next == action) break;
        }
    }
    return true;
}

void ActionProcessor::refillLists() {
    if (!listsStale) return;
    undoList.clear();
    redoList.clear();
    history->fillLists(undoList, redoList);
    listsStale = false;
}

const std::vector<GAction*>& ActionProcessor::getUndoList() {
    refillLists();
    return undoList;
}

const std::vector<GAction*>& ActionProcessor::getRedoList() {
    refillLists();
    return redoList;
}

void ActionProcessor::setMaxUndoSteps(int32 steps) {
    GActionProcessor::setGlobalStepLimit(steps >= 1 && steps <= 100 ? steps : -1);
}

// --- ExecuterGroup ---

ExecuterGroup::ExecuterGroup(ActionProcessor* actionProcessor, int32 context, const std::u16string& groupTitle)
    : processor(actionProcessor), title(groupTitle) {
    setContext(context);
    if (processor) processor->openGroup(context, title);
}

ExecuterGroup::~ExecuterGroup() {
    if (processor) processor->cancelGroup();
}

bool ExecuterGroup::close() {
    if (!processor) return true;
    ActionProcessor* p = processor;
    processor = nullptr;
    return p->closeGroup(nullptr);
}

bool ExecuterGroup::close(const std::u16string& name) {
    title = name;
    if (!processor) return true;
    ActionProcessor* p = processor;
    processor = nullptr;
    return p->closeGroup(&title);
}

} // namespace Ombrix
