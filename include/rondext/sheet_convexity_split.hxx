// Where an edge-face round's sheet goes from adding material to taking it away: the line along
// which it crosses the plane (the surface) of the edge's face it rises over, and what each side
// of that line does to the blank (docs/blending.md, "Blends resting on edges or vertices").
#pragma once

#include <memory>

class BODY;
class EDGE;

#include "rondext/entity_blend.hxx"
#include "rondext/export.hxx"
#include "solcore/curve.hxx"

struct RONDEXT_API sheet_convexity_split {
    // The blank's face whose surface the sheet crosses between its springs (no support).
    FACE* crossed = nullptr;
    // The crossing, in model space over `range`.
    std::unique_ptr<curve> crossing;
    interval range;
    // What the sheet does between the edge's spring and the crossing, and between the crossing
    // and the face's spring: concave adds material, convex takes it away.
    bl_convexity edge_side = bl_convexity_unknown;
    bl_convexity face_side = bl_convexity_unknown;
};

// For a round between an edge and a face whose geometry is made: true where the edge's side
// rule asks for the other convexity than the request (the face's), with the crossing found;
// false for every other blend (split then empty). Changes nothing.
RONDEXT_API bool find_sheet_convexity_split(ATT_BL_ENT_ENT* att, sheet_convexity_split& split);

// Divides the crossed face along the crossing, where it enters and leaves the face once each
// through the inside of two of its boundary edges (of a face of one loop): those edges are split
// there and the new edge, on the crossing, runs from the first meeting to the second. Null, and
// nothing changed, for any other crossing.
RONDEXT_API EDGE* imprint_sheet_convexity_split(const sheet_convexity_split& split);

// The next-stage hook (installed in the blending library when this library loads): where a fix
// of the blank split a round and its first piece is made, puts the second piece on the blank
// as a request and answers 1, so that the same fix makes it (likewise the whole round put off
// beside other blends, once they are made); 0 otherwise. BL_NOT_IMPLEM where the piece does not
// roll the round's ball, or the other blends changed what the round put off rests on.
RONDEXT_API int rondext_next_stage(BODY* blank);
// The next stage belongs to the fix that split (the blending driver's `current_blend_fix`): the
// functions below see only the stage of the fix under way, and a stage whose fix has ended unmade
// is dropped.
// Called by the cleanup hook with each request it removes from the blank: 1 where the request
// is the split round whose next stage waits, which is then confirmed for the end of the fix.
RONDEXT_API int confirm_split_stage(BODY* blank, const ENTITY* request);
// Drops the next stage the fix under way keeps for the blank (the cleanup hook found no request
// that made it: a fix that failed after the split left it behind), and every stage whose fix
// has ended.
RONDEXT_API void drop_split_stage(const BODY* blank);
// Drops the next stage waiting when `request` is the round that split (its split rolled back
// with a failed fix): the stage's radius objects are released with it.
RONDEXT_API void drop_split_stage_of(const ENTITY* request);
// Whether a next stage waits, of any fix (for tests: none after a fix that failed).
RONDEXT_API bool split_stage_waiting();
