// The module state of the staged Boolean, shared by its start, its selective intersection and
// its completions: one staged Boolean at a time, and where in its protocol it stands.
#pragma once

class BODY;

namespace staged_boolean {

enum class stage {
    idle,       // nothing open (at load and after a completion)
    open,       // started: pairs may be intersected, one completion may follow
    imprinted,  // the Boolean completion's first half has run; its second half must follow
    imprinted_for_stitch,  // the imprint-and-stitch completion's first half has run
};

struct staged_state {
    stage step = stage::idle;
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    BODY* graph = nullptr;  // the graph opened by the start, until stage one is closed
};

extern staged_state state;

// Raise NO_STAGED_BOOLEAN unless the staged Boolean stands at `wanted`; the second also
// STAGED_BODY_MISMATCH when the bodies are not the staged ones.
void require(stage wanted);
void require_bodies(BODY* tool, BODY* blank);
// Back to idle with no bodies: a completion never leaves its tool or blank behind.
void close();
// At level 10 of "zq_boolean": with `timed`, the debug timer's reading, then the text.
void zq_banner(const char* text, bool timed = true);

}  // namespace staged_boolean
