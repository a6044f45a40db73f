// The part manager's public functions: start and stop, counted history states (only the
// outermost level opens and closes a delta state; an inner failure makes the outer close roll
// the whole state back), rolling and forgetting states, and text and binary part files.
#pragma once

#include "scenor/export.hxx"

#include <cstdio>

#include "scenor/part.hxx"

SCENOR_API outcome api_initialize_part_manager();
SCENOR_API outcome api_terminate_part_manager();

// Opens a state level; `level` receives the level opened (1 for the outermost).
SCENOR_API outcome api_pm_start_state(int& level);
// Closes the level opened by the matching start: the outermost closes the delta state with
// `result`, or with the first failure of an inner level when there was one. A level that is
// not the innermost open one is refused (STATE_LEVEL) and changes nothing. Returns `result`.
SCENOR_API outcome api_pm_note_state(const outcome& result, int& level);
// How many state levels are open.
SCENOR_API int pm_state_depth();
// Rolls the stream (the active part's, or the default, when null) back or forward.
SCENOR_API outcome api_pm_roll_n_states(HISTORY_STREAM* stream, int n, int& rolled);
SCENOR_API outcome api_pm_delete_all_states(HISTORY_STREAM* stream);

// Part files through a C stream the caller owns: `text_mode` 1 for the text form.
SCENOR_API outcome api_pm_save_part(std::FILE* stream, int text_mode, PART* part, int flag);
SCENOR_API outcome api_pm_load_part(std::FILE* stream, int text_mode, PART* part, int flag,
                                    ENTITY_LIST& list);
