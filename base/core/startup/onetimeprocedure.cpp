#include "base/core/startup/onetimeprocedure.h"

#include "base/core/containers/torderedarray.h"

#include <new>

namespace Korvane {

namespace {

using ProcedureList = TOrderedArray<OneTimeProcedureSorter>;

constexpr int32 kListCapacity = 64;
constexpr int32 kListGrowth = 64;

// Constant-initialised, so registrations from any static initialiser find them ready.
ProcedureList* startList = nullptr;
ProcedureList* stopList = nullptr;
bool startupStarted = false;

void deleteList(ProcedureList*& list) {
    delete list;
    list = nullptr;
}

} // namespace

OneTimeProcedure::OneTimeProcedure(bool start, Procedure procedure, const char8* name, uint32 priority)
    : name(name), priority(priority), procedure(procedure) {
    ProcedureList*& list = start ? startList : stopList;
    if (!list) list = new (std::nothrow) ProcedureList(kListCapacity, kListGrowth);
    if (list) list->add(OneTimeProcedureSorter{this});
}

bool OneTimeProcedure::runStartProcedures(uint32 priorityLimit) {
    startupStarted = true;
    if (!startList) return true;

    const int32 total = startList->count();
    for (int32 index = 0; index < total; ++index) {
        OneTimeProcedure* record = startList->at(index).procedure;
        if (record->priority > priorityLimit) {
            // The records run so far leave the list; the rest wait for a call with a higher limit.
            for (int32 done = 0; done < index; ++done)
                startList->removeAt(0);
            return true;
        }
        if (record->procedure && !record->procedure()) {
            deleteList(startList);
            return false;
        }
    }
    deleteList(startList);
    return true;
}

bool OneTimeProcedure::runStopProcedures() {
    if (!stopList) return true;
    if (startupStarted) {
        const int32 total = stopList->count();
        for (int32 index = 0; index < total; ++index) {
            OneTimeProcedure* record = stopList->at(index).procedure;
            if (record->procedure) record->procedure();
        }
    }
    deleteList(stopList);
    return true;
}

void OneTimeProcedure::discardAll() {
    deleteList(startList);
    deleteList(stopList);
}

} // namespace Korvane
