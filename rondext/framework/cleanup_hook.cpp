// The cleanup hook the blending library calls with the blank body when blends are completed:
// the entity-entity blend requests on the body and the blend instructions on its faces, edges
// and vertices go.
#include "rondext/blend_instruction.hxx"
#include "rondext/sheet_convexity_split.hxx"
#include "rondext/startup.hxx"
#include "rondix/blend_attrib.hxx"
#include "solcore/topology.hxx"

namespace {
void lose_instructions(ENTITY* e) {
    while (ATTRIB* inst = find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATT_BL_INST_TYPE)) inst->lose();
}

// A loop's ring is walked at most this many steps: broken topology that never closes ends the
// walk instead of looping.
constexpr int loop_walk_bound = 1000000;

void lose_loop_instructions(LOOP* loop) {
    COEDGE* first = loop->start();
    int steps = 0;
    for (COEDGE* c = first; c && steps < loop_walk_bound; ++steps) {
        if (c->sense() == FORWARD && c->edge()) lose_instructions(c->edge());
        if (VERTEX* v = c->start()) lose_instructions(v);
        c = c->next();
        if (c == first) break;
    }
}
}  // namespace

void rondext_cleanup_blank_body(BODY* body) {
    if (body == nullptr) return;
    // The round split by this fix is among the requests removed: its next stage waits for the
    // end of the fix. A stage left by a fix that failed is dropped.
    bool split_here = false;
    while (ATTRIB* blend = find_attrib(body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE)) {
        split_here = confirm_split_stage(body, blend) != 0 || split_here;
        blend->lose();
    }
    if (!split_here) drop_split_stage(body);
    for (LUMP* lump = body->lump(); lump; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell; shell = shell->next())
            for (FACE* face = shell->first_face(); face; face = face->next_face()) {
                lose_instructions(face);
                for (LOOP* loop = face->loop(); loop; loop = loop->next()) lose_loop_instructions(loop);
            }
}
