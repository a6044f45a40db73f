// The four bracket patterns of the command functions, written once.
#pragma once

#include "deskvu/commands.hxx"
#include "scenor/part_manager.hxx"

namespace deskvu_detail {

// Create: the output is nulled, the operation runs in a creation bracket, and a success is
// recorded. A failure ends the bracket too (with the failure, which rolls it back), so that an
// open bracket never swallows the commands that follow into its step.
template <class Entity, class Operation>
outcome create_command(Entity*& made, Operation&& operation) {
    made = nullptr;
    StartEntityCreation();
    outcome result = operation();
    EndEntityCreation2(result.ok() ? static_cast<ENTITY*>(made) : nullptr, result);
    return result;
}

// Modify: the operation runs in a modification bracket, always ended (the entity is updated
// only on success).
template <class Operation>
outcome modify_command(ENTITY* entity, Operation&& operation) {
    StartEntityModification();
    outcome result = operation();
    EndEntityModification2(entity, result);
    return result;
}

// Step: the operation (and what it redraws or records on success) runs in one counted state.
template <class Operation>
outcome step_command(Operation&& operation) {
    int level = 0;
    api_pm_start_state(level);
    outcome result = operation();
    api_pm_note_state(result, level);
    return result;
}

} // namespace deskvu_detail
