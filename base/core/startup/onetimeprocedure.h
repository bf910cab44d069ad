// Named procedures that run once when the module starts and once when it shuts down.
//
// Each registration is a static OneTimeProcedure made while the module loads. Start procedures run in
// stages (runStartProcedures with rising priority limits); stop procedures run at shut-down, and only when
// start-up has begun. Lower priorities run first; equal priorities run in registration order.
// Registration and the runs happen on one thread (module loading, application start and stop); nothing
// here locks.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class OneTimeProcedure {
public:
    // The work. A start procedure returns false to report failure; a stop procedure's result is ignored.
    using Procedure = bool (*)();

    // Fills the record and adds it to the start list (start true) or the stop list. The name is kept, not
    // copied. The record must outlive both lists (a static object).
    OneTimeProcedure(bool start, Procedure procedure, const char8* name, uint32 priority);
    OneTimeProcedure(const OneTimeProcedure&) = delete;
    OneTimeProcedure& operator=(const OneTimeProcedure&) = delete;

    // Runs the start procedures whose priority is not above the limit; the others wait for a later call.
    // A procedure that fails ends the run: the start list is dropped with it and false is returned.
    static bool runStartProcedures(uint32 priorityLimit);
    // Runs every stop procedure if start-up has begun, then drops the stop list. Returns true.
    static bool runStopProcedures();
    // Drops both lists without running anything (start-up failed or was abandoned).
    static void discardAll();

    const char8* getName() const { return name; }
    uint32 getPriority() const { return priority; }

private:
    const char8* name;
    uint32 priority;
    Procedure procedure;
};

// Element of the procedure lists: orders the records by priority (unsigned).
struct OneTimeProcedureSorter {
    OneTimeProcedure* procedure = nullptr;

    uint32 getKey() const { return procedure ? procedure->getPriority() : 0; }
    bool operator==(const OneTimeProcedureSorter& other) const { return getKey() == other.getKey(); }
};

} // namespace Korvane
