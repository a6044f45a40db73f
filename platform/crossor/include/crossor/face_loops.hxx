// Whether the loops of a finished face lie soundly against each other: no two loops meet and
// no loop meets itself away from the vertices their edges share, and every loop lies on the
// face's side of every other (nothing inside a hole, nothing outside the outer loop). The
// check of a result body's faces; see docs/booleans.md, "Checking the result".
#pragma once

#include "crossor/export.hxx"

#include <functional>

class FACE;
class LOOP;

// What is wrong with a face's loops, the first fault found.
enum face_loops_fault_kind {
    face_loops_sound = 0,
    face_loops_meet = 1,           // edges of two loops cross or touch
    face_loop_meets_itself = 2,    // two edges of one loop cross or touch away from their vertices
    face_loop_inside_hole = 3,     // a loop lies inside another loop that is a hole
    face_loop_outside_loop = 4,    // a loop lies off the face's side of an outer loop or a ring
};

struct CROSSOR_API face_loops_verdict {
    face_loops_fault_kind fault = face_loops_sound;
    LOOP* first = nullptr;   // the loop at fault (the nested one, or one of those that meet)
    LOOP* second = nullptr;  // the loop it meets or lies in
    // Pairs of loops whose nesting no sample point decided (every sample on the other loop,
    // or its side unknown, as at a pole): left untested, never counted as a fault.
    int undecided = 0;
};

// Tests the face's loops. Edges are met only where their boxes overlap, and a loop is tested
// against a hole only where their parameter boxes overlap (a period apart on a periodic
// surface), so that a plate's holes cost little. A face without a surface is sound.
// `settled`, when given, names the loops that are a sound face's loops as they were (an
// input's loops a Boolean kept, apart from the other input): two settled loops are not tested
// against each other, and of the settled loops of a plane face only the one whose box holds
// all the others' is classified (the others were holes of a face with one periphery).
CROSSOR_API face_loops_verdict face_loops_fault(FACE* face, const std::function<bool(LOOP*)>& settled = {});
// The fault in words, as the result checks give it ("a face whose loops meet", ...); empty for
// a sound face.
CROSSOR_API const char* face_loops_fault_text(face_loops_fault_kind fault);
