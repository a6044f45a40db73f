// Steps shared by the covering operations inside the library: bounded ring walks, the coedge
// tests of the covering topology and the surface steps called by apply_surface.
#pragma once

#include <string>
#include <unordered_set>

#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"

class COEDGE;
class ENTITY_LIST;
class EDGE;
class FACE;
class LOOP;
class plane;

// A walk round a coedge ring (a partner ring, a loop, the coedges at a wire vertex) that
// cannot run forever: meeting a coedge a second time before the walk has closed raises the
// kernel's generic failure naming the ring, instead of going round again.
class ring_walk {
public:
    explicit ring_walk(const char* ring) : ring_(ring) {}
    void visit(const COEDGE* coedge) {
        if (!seen_.insert(coedge).second)
            sys_error(kernel_api_errmod.message_code(0), std::string(ring_) + " does not close into a ring");
    }

private:
    const char* ring_;
    std::unordered_set<const COEDGE*> seen_;
};

// Topology tests.
bool is_wire_like(const COEDGE* coedge);
bool is_external_coedge(const COEDGE* coedge);
bool coedge_is_inside(const COEDGE* coedge);
int edge_coedge_count(EDGE* edge);

// Surface steps (cover_surface_choice.cpp, cover_planes.cpp, spline_cover.cpp).
int plane_from_face(FACE* face, plane& result);
int check_planar_loop(LOOP* loop, const plane& pl);
void orient_free_loops(FACE* face, const plane& pl);
int surface_from_face(FACE* face);
void fix_sense_by_area(FACE* face);
int surfaces_from_face(FACE* face, ENTITY_LIST& faces);
// 1 when the face's single loop got a spline patch (docs/covering.md).
int spline_from_face(FACE* face);

// Trace lines of the "cover" switch at a level (10, 20, 30, 40).
bool cover_trace_on(int level);
