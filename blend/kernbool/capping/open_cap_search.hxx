// What the nodes of one open-coedge capping search share, and the helpers of its steps and its
// merge into the blend sheet (docs/blending.md, "Capping an open coedge").
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "capping_detail.hxx"
#include "crossor/containment.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/capping_states.hxx"
#include "rondix/capping_utilities.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/edge_intersections.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix/euler_ops.hxx"

namespace capping_detail {

inline bool tracing(int level) { return blend1_module_header.on(level); }

inline void free_curve_list(surf_surf_int* list) {
    while (list != nullptr) {
        surf_surf_int* next = list->next;
        delete list;
        list = next;
    }
}

// The piece over [ta, tb] of an intersection curve's parameter curve on the sheet face, negated
// first for a piece taken backwards along the curve (its parameters then negated too).
inline std::unique_ptr<pcurve> sheet_pcurve_piece(const pcurve& whole, int dir, double ta, double tb) {
    pcurve pc(whole);
    if (dir < 0) pc.negate();
    interval r = pc.param_range();
    if (ta > r.start_pt() + resnor && ta < r.end_pt()) pc = pc.split(ta);
    interval r2 = pc.param_range();
    if (tb < r2.end_pt() - resnor && tb > r2.start_pt()) pc.split(tb);
    return std::make_unique<pcurve>(pc);
}

// Where the cap starts or ends on a blank edge, the edge's record for the sheet face made at the
// known point (see external_cap_state.cpp).
void seed_edge_record(EDGE* edge, FACE* sheet_face, const position& p);
// The merge (open_coedge_capping.cpp) and the capping face on a blank face
// (capping_boundary_walk.cpp).
bool chain_fits_open_coedge(COEDGE* open, const ENTITY_LIST& chain, int acwise);
std::vector<COEDGE*> chain_in_order(COEDGE* open, const ENTITY_LIST& chain, int acwise);
void merge_chain_into_sheet(COEDGE* open, const ENTITY_LIST& chain, int acwise, ENTITY_LIST& out);
void add_capping_face(COEDGE* outer, FACE* g, std::vector<std::unique_ptr<curve>>& walk,
                      const std::vector<position>& ends, int acwise);
// One stretch of a cap over faces of one surface: the face whose surface its capping face
// takes, where its walk starts, the walk's pieces in the cap's order with their far ends, and
// (but on the last stretch) the divider from the walk's end to the sheet's surface.
struct cap_stretch {
    FACE* face = nullptr;
    position start;
    std::vector<std::unique_ptr<curve>> walk;
    std::vector<position> ends;
    std::unique_ptr<curve> divider;
    position divider_end;
};
void add_capping_faces(const ENTITY_LIST& sheet_side, std::vector<cap_stretch>& stretches, int acwise);
// The step body of a node over a blank face (capping_blank_step_bodies.cpp).
BODY* cap_make_step_body_on_blank(external_cap_state* n);
// The step below the root onto the next blank surface: where n's traced coedge `divider` (on its
// capping face over n's other face) comes to the sheet short of the open coedge's far end, the
// capping face on the surface of n's face beyond the divider, traced from the far end, is laid
// into n's capping sheet S along the divider. Gives the coedge the node then stands on for its
// chain (its partner next to the sheet-side run's far end), or null: S is unchanged when the face
// cannot be traced or does not meet the divider; when it was laid in but no sheet-side run ends
// at the far end, S (the node's own copy, which goes with the node) keeps it.
COEDGE* cap_lay_next_surface_face(BODY* S, COEDGE* divider, FACE* beyond, FACE* divided, cap_info* info,
                                  const position& far);
// The general step below the root over blank faces: n's other face is not the face across its
// parent's coedge (a turn round the vertex at n's P), so n's capping face on its other face is
// traced as a step body of its own (with n's capping sheet as the existing one) and laid into
// n's capping sheet: the step body's coedge beside a capping face of the sheet (the divider
// from P) takes the place of the run of that capping face beyond it, which goes. False, with
// the capping sheet unchanged, when the face cannot be traced or laid in so.
bool cap_lay_turned_face(external_cap_state* n);
// The face across k's edge when it lies on the same surface as k's face, facing the same way
// at `at` (the edge between them is no boundary of a cap on that surface); else null.
FACE* same_surface_beyond(COEDGE* k, const position& at);

}  // namespace capping_detail

// What every node of one open-coedge search shares: the open coedge and the point where the
// cap must come back to the sheet, and the curves of the sheet face with each blank face met
// (owned here until a merge hands them to the sheet face's ATTRIB_FACEINT; the step along the
// sheet face records its own on the sheet face as it traces).
struct open_cap_search {
    COEDGE* open = nullptr;
    FACE* sheet_face = nullptr;
    position start_point;
    position far_point;
    // The blank edge the cap starts from.
    EDGE* start_edge = nullptr;
    int expanded = 0;
    // The curves of the sheet face with each blank face met, and the box they were sought in.
    struct face_curves {
        FACE* face;
        box where;
        surf_surf_int* curves;
    };
    std::vector<face_curves> owned_curves;

    open_cap_search() = default;
    open_cap_search(const open_cap_search&) = delete;
    open_cap_search& operator=(const open_cap_search&) = delete;
    ~open_cap_search() {
        for (face_curves& known : owned_curves) capping_detail::free_curve_list(known.curves);
    }

    // The curves where the sheet face meets f over at least `region`: those already found when
    // their box covers it, else sought again over both boxes.
    surf_surf_int* curves_with(FACE* f, const surface& sheet_surf, const surface& face_surf, const box& region) {
        // A record without curves says the Booleans need not intersect the faces; the cap still
        // needs the curves themselves.
        if (ATTRIB_FACEINT* known = find_faceint(sheet_face, f); known != nullptr && known->int_list != nullptr)
            return known->int_list;
        for (face_curves& known : owned_curves)
            if (known.face == f) {
                if (known.where >> region) return known.curves;
                known.where = known.where | region;
                capping_detail::free_curve_list(known.curves);
                known.curves = int_surf_surf(sheet_surf, sheet_face, nullptr, face_surf, f, nullptr, known.where);
                return known.curves;
            }
        surf_surf_int* curves = int_surf_surf(sheet_surf, sheet_face, nullptr, face_surf, f, nullptr, region);
        owned_curves.push_back({f, region, curves});
        return curves;
    }

    // Hands the curves with f to the sheet face's record (made once).
    void record_curves(FACE* f) {
        if (find_faceint(sheet_face, f) != nullptr) return;
        for (face_curves& known : owned_curves)
            if (known.face == f) {
                new ATTRIB_FACEINT(sheet_face, f, known.curves);
                known.curves = nullptr;
                return;
            }
    }
};

