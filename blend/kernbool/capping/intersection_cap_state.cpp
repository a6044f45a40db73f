// The intersection capping state: the expansion that cuts a state's two faces with each other,
// follows the curve from the state's point to the nearest crossing ahead on its eight boundary
// lists, builds that piece as a capping edge with its capping information and edge-face
// records, and offers the face pairs met there (docs/blending.md, "Intersection capping").
#include "rondix/capping_int_state.hxx"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "capping_detail.hxx"
#include "crossor/intersections.hxx"
#include "crossor/ssi_boundary.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/capping_edges.hxx"
#include "rondix/capping_extension.hxx"
#include "rondix/capping_faceints.hxx"
#include "rondix/capping_imprints.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_markers.hxx"
#include "rondix/capping_utilities.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/edge_intersections.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// The partner and loop walks below stop after this many steps, so a ring that never comes back to
// its first coedge still ends.
constexpr int ring_walk_bound = 1024;
// Lists are numbered 1 to 8 in the code and stored at index n - 1. Lists 1, 2, 3 and 5 belong to
// the first face (capping body, existing cap sheet, sheet, own boundary). Lists 6, 7 and 8 belong
// to the other face (capping body, existing cap sheet, own boundary).
constexpr int list_count = 8;

using capping_detail::body_of;
using capping_detail::face_of;
using capping_detail::near;
using capping_detail::oriented_copy;
using capping_detail::strictly_inside;

bool at_vertex(const face_face_int* r) { return cap_ff_int_at_vertex(r) != 0; }

// The coedges met round a crossing: from its first coedge by partners, stepping along the loop
// first at a vertex; bounded.
template <class F> void around_record(const face_face_int* r, F&& visit) {
    // A record without a first coedge visits nothing, so the callers need no null test of their
    // own.
    if (r == nullptr || r->coedge1 == nullptr) return;
    bool v = at_vertex(r);
    COEDGE* start = r->coedge1;
    COEDGE* c = start;
    for (int n = 0; c != nullptr && n < ring_walk_bound; ++n) {
        visit(c);
        // At a vertex both the coedge and its successor in the loop meet the crossing. The step
        // then goes to the successor's partner, which is the next coedge round the vertex. Away
        // from a vertex the step is just the partner, so an ordinary edge gives its two coedges
        // and stops.
        if (v && c->next() != nullptr) visit(c->next());
        COEDGE* step = v ? c->next() : c;
        c = step != nullptr ? step->partner() : nullptr;
        if (c == start) break;
    }
}

// The face of a coedge as a capping coedge sees it: its capping information's, else its loop's.
FACE* recorded_face(COEDGE* c) {
    // The capping information wins because a coedge on a capping sheet can stand for a face other
    // than the one its own loop bounds.
    ATT_CAP_INFO* a = find_cap_att(c);
    return a != nullptr && a->face() != nullptr ? a->face() : face_of(c);
}

// The crossing lists of one expansion, freed together.
struct trace_lists {
    std::array<ff_header*, list_count> lists{};
    std::array<face_face_int*, list_count> at{};
    std::array<face_face_int*, list_count> ahead{};
    std::array<face_face_int**, list_count> at_slots{};
    std::array<face_face_int**, list_count> ahead_slots{};
    trace_lists() {
        // The slots hold the addresses of this object's own at and ahead entries, which is the
        // form cap_find_ffis fills. A copied object would have slots pointing into the original,
        // and both destructors would free the same lists, so copying is deleted.
        for (int i = 0; i < list_count; ++i) {
            at_slots[i] = &at[i];
            ahead_slots[i] = &ahead[i];
        }
    }
    trace_lists(const trace_lists&) = delete;
    trace_lists& operator=(const trace_lists&) = delete;
    ~trace_lists() {
        for (ff_header* h : lists) cap_delete_ff_header(h);
    }
    // List n counts from 1.
    ff_header*& list(int n) { return lists[n - 1]; }
    face_face_int* at_of(int n) const { return at[n - 1]; }
    face_face_int* ahead_of(int n) const { return ahead[n - 1]; }
};

// A face of the blank gets its own surface extended about p towards the region, once per
// region it has not yet been extended to; its ATT_CAP_EXT keeps the original.
void prepare_surface(FACE* face, BODY* blank, const position& p, const box& region) {
    // Faces of the sheet or of a capping sheet are left as they are; only a blank face has its
    // geometry replaced.
    if (face == nullptr || face->geometry() == nullptr || body_of(face) != blank) return;
    ATT_CAP_EXT* ext = find_cap_ext(face);
    if (ext != nullptr && ext->region() >> region) return;
    // The attribute is made from the equation before set_geometry replaces it, so this order must
    // stay. The region is noted before the extension is tried, so a surface that could not be
    // extended is not tried again for the same region.
    ext = get_cap_ext(face, face->geometry()->equation(), box());
    ext->add_box(region);
    std::unique_ptr<surface> grown(face->geometry()->equation().make_copy());
    // The extension works on a copy, so when it fails the face keeps its present geometry.
    if (cap_extend_surface(*grown, p, region)) face->set_geometry(make_surface(*grown));
}

// A record of l for m, or of m for l, whose box does not cover q is lost; q grows to cover it.
ATTRIB_FACEINT* usable_faceint(FACE* on, FACE* other, box& q) {
    // Finds the record of one face for the other and decides whether it can serve the box q. A
    // record without a box is accepted as it stands. When the box falls short, q becomes the union
    // of both boxes, so the curves computed next also cover what the lost record covered. The
    // caller must therefore go on with the changed q.
    ATTRIB_FACEINT* found = find_faceint(on, other);
    if (found == nullptr) return nullptr;
    ATTRIB_BOX* b = find_box_att(found);
    if (b == nullptr || b->region() >> q) return found;
    q = q | b->region();
    found->lose();
    return nullptr;
}

void limit_periodic_curves(surf_surf_int* list) {
    for (surf_surf_int* r = list; r != nullptr; r = r->next)
        if (r->cur != nullptr && r->cur->periodic() && r->start_term != nullptr && r->end_term != nullptr &&
            r->end_param > r->start_param)
            r->cur->limit(interval(r->start_param, r->end_param));
}

// The curves where l and m meet, reused from an ATTRIB_FACEINT when one covers the box, else
// computed and recorded (on m for l when h is 1, else on l for m).
surf_surf_int* face_curves(FACE* f, FACE* g, FACE* l, FACE* m, const surface& fsurf, const surface& gsurf, int h,
                           box& q, BODY* blank, surf_surf_int*& owned) {
    // The returned list has two possible owners. Normally it belongs to the attribute. When the
    // curves were computed beside a bare record it goes out through owned as well, and the state
    // frees it.
    ATTRIB_FACEINT* used = nullptr;
    bool made = false;
    // The curves computed afresh, h naming which face's surface comes first.
    auto intersect = [&] {
        // q is captured by reference, so a call made after usable_faceint has grown the box
        // intersects over the grown box. The surface named first here decides which of pcurve1 and
        // pcurve2 belongs to which face, and h carries that choice to the later steps.
        surf_surf_int* curves = h ? int_surf_surf(gsurf, g, nullptr, fsurf, f, nullptr, q)
                                  : int_surf_surf(fsurf, f, nullptr, gsurf, g, nullptr, q);
        limit_periodic_curves(curves);
        return curves;
    };
    // A record without curves tells the Booleans the faces need no intersecting; the trace
    // still needs the curves, which it keeps for itself.
    ATTRIB_FACEINT* bare = h ? find_faceint(m, l) : find_faceint(l, m);
    // The bare record is left in place and gets no curves. This test must come before
    // usable_faceint, which could return that record with its empty list or lose it.
    if (bare != nullptr && bare->int_list == nullptr) {
        owned = intersect();
        return owned;
    }
    if (h) {
        // With h set the curves must have the surface of m first. A record on m for l fits
        // directly, while one on l for m has the opposite order and goes through
        // cap_copy_faceint_exchanged. The intersector runs only when neither will do.
        used = usable_faceint(m, l, q);
        if (used == nullptr) {
            if (ATTRIB_FACEINT* on_l = usable_faceint(l, m, q)) {
                used = cap_copy_faceint_exchanged(on_l, m, l);
                made = true;
            }
        }
        if (used == nullptr) {
            used = new ATTRIB_FACEINT(m, l, intersect());
            made = true;
        }
    } else {
        used = usable_faceint(l, m, q);
        if (used == nullptr) {
            used = new ATTRIB_FACEINT(l, m, intersect());
            made = true;
        }
    }
    // A record made on a face of the blank is the search's to hand over or lose.
    if (made && body_of(static_cast<FACE*>(used->owner())) == blank) capping_faceint_list().add(used);
    set_box_att(used, q);
    return used->int_list;
}

// The parameter curve of the traced curve on one side (1 first surface, 2 second), copied, and
// the index the capping information takes for it (docs/blending.md, "Intersection capping").
pcurve* side_pcurve(const surf_surf_int* cv, int first, const surface& side_surf, int default_index, int& index) {
    // The index starts at 0 when a parameter curve was copied or the surface is not parametric,
    // and at the default otherwise. An intcurve lying on the same parametric surface then
    // overrides it: with default 2 and a match on surf1 the result is 1. The caller receives the
    // copied pcurve and passes it on to the capping information.
    const pcurve* pc = first ? cv->pcurve1 : cv->pcurve2;
    pcurve* copy = pc != nullptr ? cap_copy_pcurve(pc) : nullptr;
    index = copy != nullptr || !side_surf.parametric() ? 0 : default_index;
    if (cv->cur != nullptr && cv->cur->type() == intcurve_type && side_surf.parametric()) {
        const auto* ic = static_cast<const intcurve*>(cv->cur);
        if (ic->surf1() != nullptr && *ic->surf1() == side_surf) index = 1;
        else if (ic->surf2() != nullptr && *ic->surf2() == side_surf) index = 2;
    }
    return copy;
}

// Records, with unknown relations, the end of the new edge against every face round the
// crossing whose coedge carries no capping information.
void mark_neighbour_efints(EDGE* edge, int at_start, const face_face_int* r) {
    // Coedges that carry capping information are passed over, so only faces met through plain
    // coedges get a record.
    around_record(r, [&](COEDGE* c) {
        if (find_cap_att(c) == nullptr && face_of(c) != nullptr)
            cap_add_efint(edge, at_start, face_of(c), curve_unknown, curve_unknown);
    });
}

// Looks at every coedge reached round the crossing, whereas univex_on_coedges below looks only at
// the two coedges the record itself names.
bool univex_capping_around(const face_face_int* r) {
    bool found = false;
    around_record(r, [&](COEDGE* c) {
        ATT_CAP_INFO* a = find_cap_att(c);
        found = found || (a != nullptr && a->univex());
    });
    return found;
}

bool univex_on_coedges(const face_face_int* r) {
    if (r == nullptr) return false;
    for (COEDGE* c : {r->coedge1, r->coedge2}) {
        ATT_CAP_INFO* a = c != nullptr ? find_cap_att(c) : nullptr;
        if (a != nullptr && a->univex()) return true;
    }
    return false;
}

}  // namespace

// The capping body must have a lump, a shell and a first face before a state can build an edge,
// since get_children places the new edge on that face.
int_cap_info::int_cap_info(BODY* blank_body, BODY* sheet_body, FACE* start, FACE* sheet_f, int acw, int cvx,
                           const box& reg, BODY* existing, BODY* capping)
    : cap_info(blank_body, sheet_body, start, sheet_f, acw, cvx, reg, nullptr),
      existing_cap_sheet(existing),
      capping_body(capping) {}

int_state::int_state(const position& p, FACE* face, FACE* other_face, int_cap_info* info, cap_state* parent)
    : cap_state(p, face, other_face, info, parent) {}

// Frees only the curves face_curves computed beside a bare record. Curves taken from an attribute
// stay with it. The chosen curve record may point into either list, so it must not be used after
// its owner has gone.
int_state::~int_state() { zq_delete_ss_list(own_curves_); }

// The children are asked for first because the expansion is what sets the coedge. A state is a
// solution when its edge was built and no face pair was left to go on to; a state refused before
// the edge was built has no coedge and gives 0.
int int_state::solution() {
    cap_state* first = children();
    return coedge() != nullptr && first == nullptr ? 1 : 0;
}

// The start face is tested first: a state whose other face is not the start face is univex
// whatever body its first face is in. Only then does the body of the first face choose between
// blank, sheet and existing capping sheet. The null tests keep a face without a body from matching
// a body that is not set.
int_state_type int_state::type() const {
    FACE* start = info()->start_face;
    if (start == nullptr || other_face() != start) return int_state_univex;
    BODY* b = body_of(face());
    if (b != nullptr && b == info()->blank) return int_state_on_blank;
    if (b != nullptr && b == info()->sheet) return int_state_on_sheet;
    if (b != nullptr && b == int_info()->existing_cap_sheet) return int_state_on_cap_sheet;
    return int_state_elsewhere;
}

// The header itself stays, so cap_select_int_curve can fill the same header again for the next
// curve it tries.
void cap_empty_ff_header(ff_header* header) {
    if (header == nullptr) return;
    delete_face_face_ints(header->ff_list);
    header->ff_list = nullptr;
}

void cap_delete_ff_header(ff_header* header) { zq_delete_ff_header(header); }

// Gives the containment on one side of a crossing as seen by the direction of travel: back 0 asks
// for the side beyond it, back 1 for the side before it. With dir 1, back 0 reads high_cont and
// back 1 reads low_cont; with dir -1 the two change places. A missing record gives unknown, not
// out.
int cap_ff_containment(const face_face_int* r, int back, int dir) {
    if (r == nullptr) return cont_unknown;
    bool before = (back && dir == 1) || (!back && dir == -1);
    return before ? r->low_cont : r->high_cont;
}

namespace {

// The rank of a containment for choosing a direction at a crossing: out 1, on or unknown 2,
// in 3.
int containment_rank(int c) { return c == cont_out ? 1 : c == cont_in ? 3 : 2; }

// Where the curve, from t0 along d, first meets the surface away from P and strictly inside the
// region: false when it does not (or the curve is closed, where "first" has no meaning).
bool first_meeting_ahead(const curve& C, const position& P, double t0, int d, const surface& s, const box& R,
                         position& hit) {
    // The caller may use hit only when the result is true, as it can be written before the region
    // test fails.
    if (C.closed()) return false;
    interval within = C.param_range(&R);
    // The search runs from t0 to the end of the curve's range in the box on the side of travel.
    // With range [0, 5], t0 = 2 and d = -1 the far end is 0, and the bounds are put in rising
    // order as [0, 2].
    double far = d == 1 ? within.end_pt() : within.start_pt();
    if ((far - t0) * d <= 0.0) return false;
    double a = std::min(t0, far), b = std::max(t0, far);
    curve_bounds bounds(false, C.eval_position(a), a, false, C.eval_position(b), b);
    curve_surf_int* hits = int_cur_sur(C, s, bounds, R);
    bool found = false;
    double nearest = 0.0;
    for (curve_surf_int* h = hits; h != nullptr; h = h->next) {
        // Distance is measured in parameter along the travel, so it is positive ahead for both
        // directions. With t0 = 2 and d = -1, hits at 0.5 and 1.5 lie 1.5 and 0.5 ahead, and the
        // one at 1.5 is kept.
        double along = (h->param - t0) * d;
        if (along <= 0.0 || near(h->int_point, P)) continue;
        if (!found || along < nearest) {
            found = true;
            nearest = along;
            hit = h->int_point;
        }
    }
    delete_curve_surf_ints(hits);
    // Only the nearest meeting is tested against the region; when it falls outside, no later one
    // is taken in its place.
    return found && strictly_inside(R, hit);
}

}  // namespace

// Tries the curves in list order and returns the first that passes through the state's point and
// can be followed from there, with the direction in dir. The crossings of that curve with the
// state's face stay in list5, and first points at the one that settled the choice, or is null when
// none did. On failure the result is null, dir is 0 and list5 holds no records.
surf_surf_int* cap_select_int_curve(int_state* S, surf_surf_int* curves, int h, ff_header* list5,
                                    face_face_int** first, int& dir) {
    dir = 0;
    if (first != nullptr) *first = nullptr;
    if (S == nullptr || list5 == nullptr) return nullptr;
    int t = S->type();
    // The sign says which way the cap must run relative to the curve's own sides. It starts at 1
    // for univex and blank states, at -1 on the sheet and at 0 elsewhere, and is turned once for
    // not acwise and once for convex. A convex blank state that is not acwise is turned twice and
    // ends at 1 again.
    int s = t == int_state_univex || t == int_state_on_blank ? 1 : t == int_state_on_sheet ? -1 : 0;
    if (!S->acwise()) s = -s;
    if (S->convex()) s = -s;
    const position& P = S->P();
    const box& R = S->region();
    for (surf_surf_int* r = curves; r != nullptr; r = r->next) {
        if (r->cur == nullptr || (t == int_state_on_sheet && r->kind != 0) || !r->cur->test_point(P)) continue;
        const curve& C = *r->cur;
        bool periodic = C.periodic();
        bool closed = C.closed();
        position e0, e1;
        // The end points are set only for a curve that is not periodic. Each use below stands
        // behind a test for closed or periodic, and a new use needs the same guard.
        if (!periodic) {
            interval within = C.param_range(&R);
            e0 = C.eval_position(within.start_pt());
            e1 = C.eval_position(within.end_pt());
        }
        int d = 0;
        if (s != 0 && r->kind == 0) {
            // The relation stored on the curve is stated for the order in which the surfaces were
            // intersected, so it is turned when h is 0. With s = 1 and the relation outside, h = 1
            // gives d = 1 and h = 0 gives d = -1.
            int own = r->left_rel[0] == ssi_rel_outside ? 1 : -1;
            if (!h) own = -own;
            d = own == s ? 1 : -1;
            // The required direction would run straight off the end of an open curve at P, so
            // another curve has to serve.
            if (!closed && ((d == 1 && near(P, e1)) || (d == -1 && near(P, e0)))) continue;
        }
        // Without a direction from the relations, an open curve that starts or ends at P can only
        // be followed inwards. In the middle of a curve d stays 0 and the crossings have to
        // decide.
        if (d == 0 && !closed) {
            if (near(P, e0)) d = 1;
            else if (near(P, e1)) d = -1;
        }
        cap_empty_ff_header(list5);
        cap_make_ff_int_list(S->face(), transf(), S->other_face(), r, list5, static_cast<unsigned>(h), R);
        face_face_int* head = list5->ff_list;
        face_face_int* last = head;
        while (last != nullptr && last->next != nullptr) last = last->next;
        face_face_int* p = head;
        // On a periodic curve the crossing at the seam is listed both first and last. The walk
        // skips the first one and meets the point again at the last, where p2 is set to the head.
        // The last record then supplies the side before the seam and the head the side after it.
        if (periodic && p != nullptr && last != p && near(last->int_point, p->int_point)) p = p->next;
        interval range = C.param_range();
        face_face_int* stopped = nullptr;
        for (int n = 0; p != nullptr && n < 100000; ++n) {
            if (!near(p->int_point, P)) {
                p = p->next;
                continue;
            }
            face_face_int* p2 = p;
            // Two neighbouring records at one point form a pair: p holds the containment before
            // the point and p2 the containment after it. The half-range test keeps records at
            // opposite ends of a closed curve from being paired, since they share a point but not
            // a parameter.
            if (p->next != nullptr && std::fabs(p->next->param - p->param) < 0.5 * range.length() &&
                near(p->next->int_point, p->int_point))
                p2 = p->next;
            else if (p->next == nullptr && periodic && head != p && near(head->int_point, p->int_point))
                p2 = head;
            // With the direction fixed, the walk stops at the first crossing at P whose side ahead
            // is not outside the face.
            if (d == 1) {
                if (p2->high_cont != cont_out) {
                    stopped = p;
                    break;
                }
            } else if (d == -1) {
                if (p->low_cont != cont_out) {
                    stopped = p;
                    break;
                }
            } else {
                // With no direction yet, the curve is followed towards the side that lies better
                // in the face. Out before and in after rank 1 and 3 and give d = 1; in before and
                // on after rank 3 and 2 and give d = -1. Equal ranks decide nothing, and the walk
                // goes on.
                int before = containment_rank(p->low_cont);
                int after = containment_rank(p2->high_cont);
                if (before != after) {
                    d = before < after ? 1 : -1;
                    stopped = p;
                    break;
                }
            }
            p = p2 == p->next ? p2->next : p->next;
        }
        bool chosen = false;
        if (stopped == nullptr) {
            // A curve with no deciding crossing is still taken when its direction is known. The
            // caller tests the containment at P itself before it builds an edge.
            chosen = d != 0;
        } else {
            chosen = true;
            if (!periodic) {
                // At an end of an open curve the crossing may be the one where the curve stops. A
                // crossing past the middle, followed forwards from the last point, leaves no curve
                // ahead, and the same holds backwards at the first point.
                double mid = range.mid_pt();
                if ((d == 1 && stopped->param > mid && near(P, e1)) || (d == -1 && stopped->param < mid && near(P, e0)))
                    chosen = false;
            }
        }
        if (chosen) {
            dir = d;
            if (first != nullptr) *first = stopped;
            return r;
        }
        // The records belong to the curve just refused and must not be left in the header for the
        // next curve or the caller.
        cap_empty_ff_header(list5);
    }
    return nullptr;
}

// Returns 1 when the edge must not run along the boundary at this crossing, and 0 when it may or
// when the test does not apply. It compares the face next to the boundary edge with the surface of
// g, by the angle between their normals first and by their curvatures when they are nearly
// tangent.
int cap_crossing_rejected(const face_face_int* r, int at_P, int d, int acwise, int x, FACE* g,
                          const surf_surf_int* cv, int h) {
    if (r == nullptr || g == nullptr || g->geometry() == nullptr) return 0;
    // Only a stretch lying on the boundary is judged. At P that is the side beyond the crossing;
    // at the crossing ahead it is the side before it, so both calls look at the piece the edge
    // would cover.
    if (cap_ff_containment(r, at_P ? 0 : 1, d) != cont_on) return 0;
    // Picks the coedge on the travelled side of the crossing. With coedge_order 0 and d = 1 that
    // is coedge2 at P and coedge1 at the crossing ahead, because the piece leaves P but arrives at
    // the other. The edge parameter below must come from the same choice.
    bool second = (r->coedge_order == 0) == (d == 1);
    if (!at_P) second = !second;
    COEDGE* body_coedge = second ? r->coedge2 : r->coedge1;
    COEDGE* pc = body_coedge != nullptr ? body_coedge->partner() : nullptr;
    if (pc == nullptr || pc->edge() == nullptr || pc->edge()->geometry() == nullptr) return 0;
    int bits = cap_edge_convexity(pc->edge());
    // A smooth edge, or one whose convexity differs from the one asked for, is not refused here.
    if ((bits & cap_cvx_smooth) != 0 || (bits & cap_cvx_convex ? 1 : 0) != x) return 0;
    double tp = second ? r->edge_param2 : r->edge_param;
    // The record holds the parameter along the edge; a reversed coedge runs with the opposite
    // sign.
    if (pc->sense() == REVERSED) tp = -tp;
    unit_vector n = coedge_param_norm(pc, tp);
    double kc = coedge_param_cross(pc, tp) % n;
    unit_vector t = coedge_param_dir(pc, tp);
    const surface& gs = g->geometry()->equation();
    par_pos guess = gs.param(r->int_point);
    const pcurve* side = h ? (cv != nullptr ? cv->pcurve1 : nullptr) : (cv != nullptr ? cv->pcurve2 : nullptr);
    // The traced curve's own parameter curve on g gives the surface parameters of this very
    // crossing, which replaces the projected point. With h set g was intersected first, hence
    // pcurve1.
    if (side != nullptr) guess = side->eval_position(r->param);
    vector N = gs.eval_normal(guess);
    double kg = gs.eval_curvature(guess, -t);
    double sign = g->sense() == REVERSED ? -1.0 : 1.0;
    // The normal and the curvature of g are turned together so that they refer to one side. With
    // acwise 0 and d = 1 the sign is turned unless coedge_order is 2.
    if (((acwise == 0) != (d == -1)) != (r->coedge_order == 2)) sign = -sign;
    N = N * sign;
    kg *= sign;
    // The more curved the two faces are, the wider the band in which they count as tangent.
    // Curvatures summing to 0.02 give sqrt(0.01) = 0.1, while two flat faces fall back to resnor.
    double tol = std::max(resnor, std::sqrt((std::fabs(kc) + std::fabs(kg)) / 2.0));
    double s = (n * N) % t;
    double tol2 = resnor / resabs;
    double m = (kc + kg) / 2.0;
    auto by_mean = [&]() { return m > tol2 ? 1 : m < -tol2 ? -1 : 0; };
    // Outside the tangent band the sign of s decides. Inside it, opposed normals use the mean
    // curvature with its sign turned, and agreeing normals use the curvatures where neither
    // contradicts the other, else their mean. With s = 0.3 and tol = 0.1 the code is 1.
    int side_code = 0;
    if (s < -tol) side_code = -1;
    else if (s > tol) side_code = 1;
    else if ((n % N) <= 0.0) side_code = m > tol2 ? -1 : m < -tol2 ? 1 : 0;
    else if ((kc > tol2 && kg > -tol2) || (kc > -tol2 && kg > tol2)) side_code = 1;
    else if ((kg < -tol2 && kc < tol2) || (kg < tol2 && kc < -tol2)) side_code = -1;
    else side_code = by_mean();
    // A convex case accepts only code 1 and a concave case only code -1. An undecided 0 is refused
    // for both.
    if ((x == 1 && side_code == 1) || (x == 0 && side_code == -1)) return 0;
    return 1;
}

// Returns 1 when the edge leaves the parameter range of the sheet's surface. It applies when one
// of the two faces belongs to the sheet, f being asked first, and the surface is not parametric;
// all other cases give 0.
int cap_edge_leaves_surface(EDGE* edge, FACE* f, FACE* g, BODY* sheet) {
    FACE* on = body_of(f) == sheet ? f : body_of(g) == sheet ? g : nullptr;
    if (on == nullptr || on->geometry() == nullptr || edge == nullptr || edge->geometry() == nullptr) return 0;
    const surface& s = on->geometry()->equation();
    if (s.parametric()) return 0;
    interval ur = s.param_range_u();
    interval vr = s.param_range_v();
    // The periods are read from a copy with its limits removed, so that a surface limited to part
    // of a turn still shows its full period.
    std::unique_ptr<surface> whole(s.make_copy());
    whole->unlimit();
    double pu = whole->param_period_u();
    double pv = whole->param_period_v();
    const curve& c = edge->geometry()->equation();
    double a = edge->start_param(), b = edge->end_param();
    // A reversed edge runs against its curve with negated parameters: edge range [-3, -1] is curve
    // range [1, 3].
    if (edge->sense() == REVERSED) {
        a = -edge->end_param();
        b = -edge->start_param();
    }
    // Moves a parameter by whole periods to the turn nearest the middle of the range, since the
    // surface may report the same point one turn away. With period 6.28 and range [5, 8] the
    // middle is 6.5, so 0.5 becomes 6.78 and counts as inside.
    auto towards = [](double v, const interval& r, double period) {
        if (period <= 0.0 || !r.finite()) return v;
        double mid = r.mid_pt();
        for (int n = 0; v < mid - 0.5 * period && n < 64; ++n) v += period;
        for (int n = 0; v > mid + 0.5 * period && n < 64; ++n) v -= period;
        return v;
    };
    for (int i = 0; i <= 4; ++i) {
        // Five points are tested: both ends and the three quarter points.
        position p = c.eval_position(a + (b - a) * i / 4.0);
        par_pos uv = s.param(p);
        double u = towards(uv.u, ur, pu);
        double v = towards(uv.v, vr, pv);
        auto outside = [](double w, const interval& r) {
            return (r.bounded_below() && w < r.start_pt() - resnor) || (r.bounded_above() && w > r.end_pt() + resnor);
        };
        if (!outside(u, ur) && !outside(v, vr)) continue;
        // At a bounded range end on the surface itself the point is accepted.
        par_pos clamped(std::clamp(u, ur.bounded_below() ? ur.start_pt() : u, ur.bounded_above() ? ur.end_pt() : u),
                        std::clamp(v, vr.bounded_below() ? vr.start_pt() : v, vr.bounded_above() ? vr.end_pt() : v));
        // This catches points where the parameter is outside but the position is not, as where
        // many parameters share one point.
        if ((s.eval_position(clamped) - p).len() < resabs) continue;
        return 1;
    }
    return 0;
}

// Expands the state in a fixed order: intersect the two faces, choose a curve through P, find the
// crossings at P and ahead, decide on edge and children, build the edge, then pair the faces met
// at its end. A null result before set_coedge means the state failed; a null result after it means
// the cap ends here, which solution() counts as success.
cap_state* int_state::get_children() {
    int_cap_info* I = int_info();
    FACE* f = face();
    FACE* g = other_face();
    if (f == nullptr || g == nullptr) return nullptr;
    int t = type();
    int u = t == int_state_univex ? 1 : 0;
    int a = acwise();
    int x = convex();
    const position& P = this->P();
    const box& R = region();
    const dfs_state* top = this;
    while (top->parent() != nullptr) top = top->parent();
    // The cast holds only while every ancestor is an int_state, as the children made below are.
    const auto* root = static_cast<const int_state*>(top);

    // The extension must come before the surface copies below, which otherwise would be of the
    // unextended surfaces.
    if (root->type() != int_state_univex) {
        prepare_surface(f, I->blank, P, R);
        prepare_surface(g, I->blank, P, R);
    }
    if (f->geometry() == nullptr || g->geometry() == nullptr) return nullptr;
    std::unique_ptr<surface> fsurf(oriented_copy(f));
    std::unique_ptr<surface> gsurf(oriented_copy(g));
    bool f_in_blank = body_of(f) == I->blank;
    bool g_in_blank = body_of(g) == I->blank;
    // From here on h says whose surface comes first in the intersection: 1 for g, 0 for f. The
    // side relations, the parameter curves and the default indices below all depend on it.
    int h = t == int_state_on_sheet || (t == int_state_univex && !f_in_blank) ? 0 : 1;
    BODY* C3 = I->existing_cap_sheet;
    BODY* C4 = I->capping_body;
    // l and m are the faces under which intersections are recorded. For a face of the existing
    // capping sheet this is the face named in its capping information, while the geometry still
    // comes from f and g.
    FACE* l = f;
    FACE* m = g;
    if (C3 != nullptr && body_of(f) == C3)
        if (ATT_CAP_INFO* ci = find_cap_att(f); ci != nullptr && ci->face() != nullptr) l = ci->face();
    if (C3 != nullptr && body_of(g) == C3)
        if (ATT_CAP_INFO* ci = find_cap_att(g); ci != nullptr && ci->face() != nullptr) m = ci->face();
    // Q bounds the intersections. Under a univex root it is the box of the blank face instead of
    // the region, and face_curves may grow it further, so the later calls must use Q after that
    // call.
    box Q = R;
    if (root->type() == int_state_univex) {
        if (f_in_blank) Q = get_face_box(f);
        else if (g_in_blank) Q = get_face_box(g);
    }
    surf_surf_int* curves = face_curves(f, g, l, m, *fsurf, *gsurf, h, Q, I->blank, own_curves_);

    trace_lists L;
    int_edges_surf(f, transf(), *gsurf, m, transf(), Q);
    L.list(5) = new ff_header();
    face_face_int* first = nullptr;
    int d = 0;
    surf_surf_int* cv = cap_select_int_curve(this, curves, h, L.list(5), &first, d);
    if (cv == nullptr) return nullptr;
    dir_ = d;
    curve_rec_ = cv;
    // The edges of g are cut only once a curve has been chosen, so a state without one returns
    // before this work.
    int_edges_surf(g, transf(), *fsurf, l, transf(), Q);
    L.list(8) = new ff_header();
    cap_make_ff_int_list(g, transf(), l, cv, L.list(8), h ? 0u : 1u, Q);
    if (t == int_state_on_blank) L.list(3) = cap_compute_extra_imprints(f, I->sheet, m, cv, h, 1, Q);
    if (t == int_state_on_blank || t == int_state_on_sheet || (t == int_state_univex && body_of(f) != C3))
        L.list(2) = cap_compute_extra_imprints(f, C3, m, cv, h, 0, Q);
    if (t == int_state_univex && body_of(g) != C3) L.list(7) = cap_compute_extra_imprints(g, C3, l, cv, !h, 0, Q);
    L.list(6) = cap_compute_extra_imprints(g, C4, l, cv, !h, u, Q);
    if (t == int_state_univex) L.list(1) = cap_compute_extra_imprints(f, C4, m, cv, h, u, Q);
    // List 4 (the face a capping-sheet face was cut from) stays empty: that face's edges were
    // just intersected and its two tests never fire without a list.

    curve* C = cv->cur;
    // On a closed curve that starts at P the point has two parameters. The one with the whole
    // range ahead is taken: for range [0, 6.28], d = 1 starts at 0 and d = -1 at 6.28.
    double t0 = 0.0;
    interval crange = C->param_range();
    if (C->closed() && near(P, C->eval_position(crange.start_pt()))) t0 = d == 1 ? crange.start_pt() : crange.end_pt();
    else t0 = C->param(P);
    int double_at_P = 0;
    // Fills at with the records at P and ahead with those at the next crossing. They point into
    // the lists of L, so they must not be kept past this call.
    cap_find_ffis(P, t0, C, d, L.lists.data(), L.at_slots.data(), L.ahead_slots.data(), list_count, double_at_P);

    // Among the results, F, A, Cr, X3 and X4 are records at P; H, B, D and the names ending in p
    // are records ahead. The capping body is looked up on g first, and on f only when g gave
    // nothing.
    face_face_int* F = L.at_of(6) != nullptr ? L.at_of(6) : L.at_of(1);
    face_face_int* H = L.ahead_of(6) != nullptr ? L.ahead_of(6) : L.ahead_of(1);
    face_face_int* A = L.at_of(5);
    face_face_int* B = L.ahead_of(5);
    face_face_int* Cr = L.at_of(8);
    face_face_int* D = L.ahead_of(8);
    face_face_int* X3 = L.at_of(3);
    face_face_int* X3p = L.ahead_of(3);
    face_face_int* X4 = L.at_of(4);
    face_face_int* X4p = L.ahead_of(4);
    face_face_int* X2p = L.ahead_of(2);
    face_face_int* X7p = L.ahead_of(7);

    position E;
    bool from_record = false;
    for (int i = 1; i <= list_count && !from_record; ++i)
        if (L.ahead_of(i) != nullptr) {
            // The records ahead are taken to stand at one point, so the first one found supplies
            // the end.
            E = L.ahead_of(i)->int_point;
            from_record = true;
        }
    if (!from_record) {
        // With no crossing ahead, a periodic curve is followed all the way round back to P, and an
        // open one to the end of its range in the box.
        if (C->periodic()) E = P;
        else {
            interval within = C->param_range(&Q);
            E = C->eval_position(d == 1 ? within.end_pt() : within.start_pt());
        }
    }

    auto in_at = [&](const face_face_int* r) { return cap_ff_containment(r, 0, d); };
    auto in_ahead = [&](const face_face_int* r) { return cap_ff_containment(r, 1, d); };
    // e says whether the edge may be built and k whether the search goes on from its end. Clearing
    // e ends the state without an edge; clearing k alone still builds the edge.
    int e = 1, k = 1;
    // The way ahead already runs along an edge of the capping body, and a second edge there would
    // double it.
    if (F != nullptr && in_at(F) == cont_on) e = 0;
    if (double_at_P) e = 0;
    if (A != nullptr && in_at(A) == cont_out) e = 0;
    // What the boundary of g forbids depends on the state: a univex edge must not lie outside g,
    // an edge on the blank must not lie inside it, and in the remaining states only outside is
    // plainly allowed. On the sheet, a crossing outside the intcurve's safe range is not held
    // against the edge when it reads as on.
    auto other_boundary_refuses = [&](const face_face_int* r, int in) {
        if (t == int_state_univex) return in == cont_out;
        if (t == int_state_on_blank) return in == cont_in;
        if (in == cont_out) return false;
        if (t == int_state_on_sheet && C->type() == intcurve_type && in == cont_on) {
            interval safe = static_cast<const intcurve*>(C)->safe_range();
            if (r->param < safe.start_pt() - resnor || r->param > safe.end_pt() + resnor) return false;
        }
        return true;
    };
    if (Cr != nullptr && other_boundary_refuses(Cr, in_at(Cr))) e = 0;
    // B is asked for the side before it, which is the stretch the edge would cover. Depending on
    // the state, a stretch outside f either refuses the edge or only stops the search at its end.
    if (B != nullptr && in_ahead(B) == cont_out) {
        if (t == int_state_on_blank || (t == int_state_univex && h)) e = 0;
        else k = 0;
    }
    if (D != nullptr) {
        if (t != int_state_univex) {
            if (other_boundary_refuses(D, in_ahead(D))) e = 0;
        } else if (in_ahead(D) == cont_out) {
            if (h) k = 0;
            else e = 0;
        }
    }
    // An edge on the blank must run inside the sheet's imprint. An unknown containment at P is let
    // through for a curve of kind 0, but the record ahead must say in.
    if (X3 != nullptr && in_at(X3) != cont_in && !(in_at(X3) == cont_unknown && cv->kind == 0)) e = 0;
    if (X3p != nullptr && in_ahead(X3p) != cont_in) k = 0;
    if (X4 != nullptr && in_at(X4) != cont_out) e = 0;
    if (X4p != nullptr && in_ahead(X4p) != cont_out) k = 0;
    // When the edge would run along the boundary of g, it is refused if that boundary edge is not
    // smooth and has the same convexity as the cap.
    if (t == int_state_on_blank && Cr != nullptr && in_at(Cr) == cont_on) {
        COEDGE* bc = (Cr->coedge_order == 0) != (d == 1) ? Cr->coedge1 : Cr->coedge2;
        if (bc != nullptr && bc->edge() != nullptr) {
            int bits = cap_edge_convexity(bc->edge());
            if ((bits & cap_cvx_smooth) == 0 && ((bits & cap_cvx_convex) ? 1 : 0) == x) e = 0;
        }
    }
    if (t == int_state_on_blank &&
        (cap_crossing_rejected(A, 1, d, a, x, g, cv, h) || cap_crossing_rejected(B, 0, d, a, x, g, cv, h)))
        e = 0;
    // Any state but the root continues an earlier edge, so the capping body must already have a
    // crossing at P; without it the new edge would not join on.
    if (parent() != nullptr && F == nullptr) e = 0;

    // Beyond both faces: a state on a blank face under a blank start face whose edge would run
    // along both faces' boundaries out to the region's boundary, with no crossing ahead, turns
    // back along the curve when that way leaves both faces at P (their boundary records there
    // out on its side) and runs clear of every list to where the curve meets the sheet face's
    // surface inside the region. The edge ends there without children: the step's trace the
    // other way from its start, along the sheet face, meets it (docs/blending.md, "Capping an
    // open coedge"). Two blank surfaces that a cap spans meet so beyond both faces, where the
    // blend's end lies past a corner of the blank (a notch's upright edge under a round).
    if (e && t == int_state_on_blank && f_in_blank && g_in_blank && I->sheet_face != nullptr &&
        I->sheet_face->geometry() != nullptr && (!from_record || !strictly_inside(R, E)) && A != nullptr &&
        Cr != nullptr && in_at(A) == cont_on && in_at(Cr) == cont_on && cap_ff_containment(A, 0, -d) == cont_out &&
        cap_ff_containment(Cr, 0, -d) == cont_out && (F == nullptr || cap_ff_containment(F, 0, -d) != cont_on)) {
        std::unique_ptr<surface> ssurf(oriented_copy(I->sheet_face));
        position hit;
        if (first_meeting_ahead(*C, P, t0, -d, *ssurf, R, hit)) {
            std::array<face_face_int*, list_count> at2{}, ahead2{};
            std::array<face_face_int**, list_count> at2_slots{}, ahead2_slots{};
            for (int i = 0; i < list_count; ++i) {
                at2_slots[i] = &at2[i];
                ahead2_slots[i] = &ahead2[i];
            }
            int double2 = 0;
            // The search is repeated the other way into separate slots, so the results for the
            // first direction survive if the turn is refused.
            cap_find_ffis(P, t0, C, -d, L.lists.data(), at2_slots.data(), ahead2_slots.data(), list_count, double2);
            double reach = (hit - P).len();
            bool clear = double2 == 0;
            // A crossing nearer than the sheet face blocks the way back. With the hit 5 away, a
            // record 4 away refuses the turn, while one at the hit itself is within resabs and
            // does not.
            for (face_face_int* r : ahead2)
                clear = clear && (r == nullptr || (r->int_point - P).len() > reach - resabs);
            if (clear) {
                // The records ahead belong to the old direction and must all be dropped, or the
                // edge would be built to a crossing it no longer reaches. The records at P stay
                // valid.
                d = -d;
                dir_ = d;
                E = hit;
                from_record = false;
                k = 0;
                B = nullptr;
                D = nullptr;
                H = nullptr;
                X3p = nullptr;
                X4p = nullptr;
                X2p = nullptr;
                X7p = nullptr;
                if (blend1_module_header.on(30))
                    vorn_fprintf(debug_file_ptr,
                                 "\nint_state: the edge turns back beyond both faces to the sheet face at (%g, %g, %g)",
                                 E.x(), E.y(), E.z());
            }
        }
    }
    if (blend1_module_header.on(40))
        vorn_fprintf(debug_file_ptr, "int_state type %d at (%g, %g, %g): edge %d, children %d\n", t, P.x(), P.y(),
                     P.z(), e, k);
    if (!e) return nullptr;

    // An edge that reaches the region's boundary or the stop point is still built, but nothing
    // follows it.
    if (!strictly_inside(R, E) || (I->stop_point != nullptr && near(E, *I->stop_point))) k = 0;
    ENTITY_LIST faces, other_faces;
    if (k) {
        if (t == int_state_on_blank && B != nullptr && cap_ff_containment(B, 0, d) == cont_in) faces.add(f);
        face_face_int* no_record = nullptr;
        // A copy of the slots is changed, not the slots of L, so D still holds its record for the
        // steps below. Outside the univex state the boundary of g, list 8 at index 7, makes no
        // suggestion.
        std::array<face_face_int**, list_count> suggest = L.ahead_slots;
        if (t != int_state_univex) suggest[7] = &no_record;
        cap_suggest_next_faces(suggest.data(), list_count, 5, a, x, faces, other_faces);
        // At a true crossing the present pair is offered too, so the cap can go on along the same
        // two faces under other pairings.
        if (from_record) {
            faces.add(f);
            other_faces.add(g);
        }
        if (cap_check_complete(B, D, H, u, a, x, faces, other_faces)) k = 0;
    }
    // w is cleared when univex capping already meets the end of the edge, and cap_build_edge takes
    // it from there.
    int w = 1;
    if (t == int_state_univex && H != nullptr && univex_capping_around(H)) w = 0;
    // Outside the univex state, a stretch lying outside at H is seen from the other side of its
    // edges, so both coedges become their partners and change places, and their parameters are
    // exchanged with them. This alters the list's own record and must stay after the suggestions
    // and before cap_build_edge.
    if (t != int_state_univex && H != nullptr && in_ahead(H) == cont_out) {
        COEDGE* old1 = H->coedge1;
        COEDGE* old2 = H->coedge2;
        H->coedge1 = old2 != nullptr ? old2->partner() : nullptr;
        H->coedge2 = old1 != nullptr ? old1->partner() : nullptr;
        std::swap(H->edge_param, H->edge_param2);
    }
    FACE* cap_face = C4 != nullptr && C4->lump() != nullptr && C4->lump()->shell() != nullptr
                         ? C4->lump()->shell()->first_face()
                         : nullptr;
    if (cap_face == nullptr) return nullptr;
    COEDGE* Lc = cap_build_edge(P, E, F, H, cap_face, cv, d, a, w);
    if (Lc == nullptr) return nullptr;
    // Set at once, because solution() reads the coedge to tell a built edge from a refused state.
    set_coedge(Lc);
    COEDGE* q = Lc->partner();
    EDGE* edge = Lc->edge();

    // Each side's capping information: the face it lies on, the traced curve's parameter curve
    // there (reversed with its index when the coedge runs against the trace), and the crossings
    // at its start and end.
    auto add_cap_info = [&](COEDGE* side, FACE* on, int which, int first, const surface& side_surf, int default_index,
                            const face_face_int* back, const face_face_int* front) {
        int index = 0;
        pcurve* pcur = side_pcurve(cv, first, side_surf, default_index, index);
        bool forward = side->sense() == FORWARD;
        // The flag is 1 when the coedge runs with the trace: d = -1 on a reversed coedge gives 1,
        // on a forward one 0. When it is 0, the parameter curve and its index are turned together,
        // so index 2 becomes -2.
        int fwd = (d == 1) == forward ? 1 : 0;
        if (!fwd) {
            if (pcur != nullptr) pcur->negate();
            index = -index;
        }
        // A reversed coedge starts where the edge ends, so its two crossings change places. They
        // go through cap_copy_ff_int because the lists of L are freed when this call returns.
        new ATT_CAP_INFO(side, on, u, which, pcur, index, cap_copy_ff_int(forward ? back : front),
                         cap_copy_ff_int(forward ? front : back), fwd);
    };
    // The partner coedge lies on f and the edge's first coedge on g. The default index follows the
    // order of intersection: with h set g was first, so f gets 2 and g gets 1.
    add_cap_info(q, f, 1, !h, *fsurf, h ? 2 : 1, A, B);
    add_cap_info(Lc, g, 0, h, *gsurf, h ? 1 : 2, Cr, D);

    if (find_copy_att(edge) == nullptr) new ATT_COPY_MARKER(edge);
    for (FACE* cf : {face_of(Lc), face_of(q)})
        if (cf != nullptr && find_copy_att(cf) == nullptr) new ATT_COPY_MARKER(cf);

    // Both ends of the edge are recorded as lying on l and m, the faces behind any capping-sheet
    // faces, and not on f and g.
    for (FACE* rf : {l, m})
        for (int end : {1, 0}) cap_add_efint(edge, end, rf, curve_coincident, curve_coincident);
    for (COEDGE* side : {Lc, q}) {
        ATT_CAP_INFO* ci = find_cap_att(side);
        COEDGE* cc = ci != nullptr ? ci->coi_coedge() : nullptr;
        COEDGE* across = cc != nullptr ? cc->partner() : nullptr;
        if (across == nullptr) continue;
        // The face across a coincident coedge gets the same records, but only when no coedge of
        // that loop carries capping information.
        bool capped = false;
        COEDGE* c0 = across;
        COEDGE* c = c0;
        for (int n = 0; c != nullptr && n < ring_walk_bound; ++n) {
            capped = capped || find_cap_att(c) != nullptr;
            c = c->next();
            if (c == c0) break;
        }
        if (capped) continue;
        FACE* lf = recorded_face(across);
        for (int end : {1, 0}) cap_add_efint(edge, end, lf, curve_coincident, curve_coincident);
    }
    if (t == int_state_on_blank) {
        mark_neighbour_efints(edge, 1, X3);
        mark_neighbour_efints(edge, 0, X3p);
    }
    // This test needs the geometry of the finished edge, so it cannot be made with the other tests
    // above.
    if (k && cap_edge_leaves_surface(edge, f, g, I->sheet)) k = 0;
    if (t == int_state_univex && k && (univex_on_coedges(X2p) || univex_on_coedges(X7p))) k = 0;
    if (!k) return nullptr;

    cap_state* head = nullptr;
    cap_state* last = nullptr;
    for (int i = 0; i < faces.count(); ++i) {
        auto* fv = static_cast<FACE*>(faces[i]);
        if (fv == nullptr || fv->geometry() == nullptr) continue;
        for (int j = 0; j < other_faces.count(); ++j) {
            auto* gv = static_cast<FACE*>(other_faces[j]);
            if (gv == nullptr || gv->geometry() == nullptr) continue;
            bool fv_blank = body_of(fv) == I->blank;
            bool gv_blank = body_of(gv) == I->blank;
            // A pair is dropped when a face would change roles with the present pair, when both
            // share one geometry, or when neither is on the blank. Two blank faces are kept only
            // if the second is the start face. When every pair is dropped the result is null and
            // the state counts as a solution.
            if (fv == g || gv == f || fv->geometry() == gv->geometry() || (!fv_blank && !gv_blank) ||
                (fv_blank && gv_blank && gv != I->start_face))
                continue;
            // The child starts where this edge ends and shares the same information object, so the
            // next edge joins this one at E.
            auto* child = new int_state(E, fv, gv, I, this);
            if (head == nullptr) head = child;
            else last->set_next(child);
            last = child;
        }
    }
    return head;
}
