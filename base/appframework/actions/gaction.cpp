#include "base/appframework/actions/gaction.h"

#include "base/os/realtime/osrealtime.h"

#include <atomic>

namespace Korvane {

tresult GActionTarget::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IActionTarget)
    return CmObject::queryInterface(queryIid, obj);
}

// --- GAction ---

GAction::GAction(const char8* actionCategory, const char8* actionName)
    : category(actionCategory ? actionCategory : ""), name(actionName ? actionName : "") {}

GAction::~GAction() {
    for (IActionTarget* target : targets)
        target->release();
}

bool GAction::addTarget(IActionTarget* target, bool takeReference) {
    if (!target) return false;
    if (takeReference) target->addRef();
    if (targets.empty()) state = target->getTargetState();
    targets.push_back(target);
    return true;
}

void GAction::takeTargets(GAction& other) {
    targets.insert(targets.end(), other.targets.begin(), other.targets.end());
    other.targets.clear();
    state = other.state;
}

IActionTarget* GAction::getTarget(int32 index) const {
    return index >= 0 && index < getTargetCount() ? targets[static_cast<size_t>(index)] : nullptr;
}

bool GAction::undo() {
    for (size_t i = targets.size(); i-- > 0;) {
        if (!targets[i]->executeAction(IActionTarget::kUndo)) {
            for (size_t j = i + 1; j < targets.size(); ++j)
                targets[j]->executeAction(IActionTarget::kRedo);
            return false;
        }
    }
    state = kUndone;
    return true;
}

bool GAction::redo() {
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!targets[i]->executeAction(IActionTarget::kRedo)) {
            for (size_t j = i; j-- > 0;)
                targets[j]->executeAction(IActionTarget::kUndo);
            return false;
        }
    }
    state = kDone;
    return true;
}

// --- GActionProcessor ---

namespace {
std::atomic<int32> globalStepLimit{-1};

bool accepted(CmObjectFilter* filter, GAction* action) {
    return !filter || filter->accept(action);
}
} // namespace

GActionProcessor::GActionProcessor() = default;

GActionProcessor::~GActionProcessor() {
    for (GAction* action : actions)
        action->release();
}

void GActionProcessor::setGlobalStepLimit(int32 limit) {
    globalStepLimit = limit;
}

int32 GActionProcessor::getGlobalStepLimit() {
    return globalStepLimit;
}

int64 GActionProcessor::now() const {
    return clockFunction ? clockFunction() : static_cast<int64>(Os::nanoseconds() / 1000000);
}

GAction* GActionProcessor::getAction(int32 index) const {
    return index >= 0 && index < getActionCount() ? actions[static_cast<size_t>(index)] : nullptr;
}

void GActionProcessor::dropUndone() {
    for (size_t i = actions.size(); i-- > 0;) {
        if (actions[i]->getState() != GAction::kDone) {
            actions[i]->release();
            actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void GActionProcessor::applyLimit() {
    const int32 limit = globalStepLimit;
    if (limit < 0) return;
    while (static_cast<int32>(actions.size()) > limit) {
        actions.front()->release();
        actions.erase(actions.begin());
    }
}

bool GActionProcessor::add(GAction* action) {
    if (!action || action->getState() != GAction::kDone) return false;
    const int64 time = now();
    dropUndone();
    GAction* previous = actions.empty() ? nullptr : actions.back();
    if (previous && mergeable && time - lastAddTime < kMergeIntervalMs &&
        previous->getTargetCount() == action->getTargetCount() && action->getTargetCount() > 0) {
        int32 merged = 0;
        for (; merged < action->getTargetCount(); ++merged)
            if (!previous->getTarget(merged)->mergeTarget(action->getTarget(merged))) break;
        if (merged == action->getTargetCount()) {
            lastAddTime = time;
            changed(kActionAdded);
            return true;
        }
        for (int32 i = 0; i < merged; ++i)
            previous->getTarget(i)->unmergeTarget(action->getTarget(i));
    }
    action->addRef();
    actions.push_back(action);
    lastAddTime = time;
    mergeable = true;
    applyLimit();
    changed(kActionAdded);
    return true;
}

GAction* GActionProcessor::getNextUndo(CmObjectFilter* filter) const {
    for (size_t i = actions.size(); i-- > 0;)
        if (actions[i]->getState() == GAction::kDone && accepted(filter, actions[i])) return actions[i];
    return nullptr;
}

GAction* GActionProcessor::getNextRedo(CmObjectFilter* filter) const {
    for (GAction* action : actions)
        if (action->getState() != GAction::kDone && accepted(filter, action)) return action;
    return nullptr;
}

bool GActionProcessor::undo(CmObjectFilter* filter) {
    GAction* action = getNextUndo(filter);
    if (!action || !action->undo()) return false;
    mergeable = false;
    changed(kActionUndone);
    return true;
}

bool GActionProcessor::redo(CmObjectFilter* filter) {
    GAction* action = getNextRedo(filter);
    if (!action || !action->redo()) return false;
    mergeable = false;
    changed(kActionRedone);
    return true;
}

void GActionProcessor::fillLists(std::vector<GAction*>& undoList, std::vector<GAction*>& redoList,
                                 CmObjectFilter* filter) const {
    for (size_t i = actions.size(); i-- > 0;)
        if (actions[i]->getState() == GAction::kDone && accepted(filter, actions[i])) undoList.push_back(actions[i]);
    for (GAction* action : actions)
        if (action->getState() != GAction::kDone && accepted(filter, action)) redoList.push_back(action);
}

void GActionProcessor::removeAll() {
    for (GAction* action : actions)
        action->release();
    actions.clear();
    mergeable = false;
    changed(kHistoryChanged);
}

} // namespace Korvane
