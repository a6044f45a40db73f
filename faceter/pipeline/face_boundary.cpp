// Face boundary construction: a working face's boundary loops in its mesh frame, made of the
// points its edges were discretised into; seam snapping, seam and pole cuts, and the junction
// check that refines edge chains meeting at a fold. Choices: docs/faceting.md, "Face boundaries".
#include "pipeline/face_boundary.hxx"
#include "solcore/element_mesh.hxx"

#include <algorithm>
#include <utility>

#include <cmath>
#include <vector>

#include "mesh_engine/control_sampler.hxx"
#include "pipeline/edge_discretise.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/refinement.hxx"
#include "pipeline/surface_curvature.hxx"
#include "mesh_engine/view_environment.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "mesh_engine/vu_seam_corrections.hxx"
#include "mesh_engine/vu_sections.hxx"
#include "mesh_engine/vu_seams.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/sphere.hxx"
#include "solcore/torus.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Point chains are walked with a bound, so a damaged ring cannot hang a run.
constexpr int ring_bound = 1 << 24;

// The points of the coedge's edge chain in the coedge's direction, first to last inclusive.
template <class Fn>
int for_each_chain_point(COEDGE* coedge, Fn fn) {
    YF_POINT* first = nullptr;
    YF_POINT* last = nullptr;
    const int backward = coedge->sense() == REVERSED ? 1 : 0;
    if (!YF_POINT::find(coedge->edge(), backward, first, last)) return 0;
    YF_POINT* p = first;
    for (int guard = 0; p != nullptr; ++guard) {
        if (guard == ring_bound) {
            yf_report_walk_limit();
            break;
        }
        const bool at_last = (p == last);
        fn(p, p == first, at_last);
        if (at_last) break;
        p = p->next(backward);
    }
    return 1;
}

// Seam data of one seam coedge: which coordinate is on the seam, and the value its points snap
// to when they lie on either end of the face box in that coordinate.
struct seam_snap {
    bool active = false;
    bool along_u = false;  // the seam coordinate is u
    double low = 0.0, high = 0.0, target = 0.0;

    void apply(PAR_POS& p) const {
        if (!active) return;
        double& x = along_u ? p.u : p.v;
        if (std::fabs(x - low) < resabs || std::fabs(x - high) < resabs) x = target;
    }
};

seam_snap make_seam_snap(YF_WORKING_FACE* face, COEDGE* coedge, const pcurve* pc, bool against) {
    seam_snap snap;
    const surface& eq = face->get_surface()->equation();
    const bool cu = eq.closed_u(), cv = eq.closed_v();
    if (!cu && !cv) return snap;
    EDGE* edge = coedge->edge();
    PAR_POS s, e;
    if (pc != nullptr) {
        const double t0 = edge->start_param(), t1 = edge->end_param();
        const par_pos ps = pc->eval_position(against ? -t0 : t0);
        const par_pos pe = pc->eval_position(against ? -t1 : t1);
        s = face->get_vu_set()->mesh_par_pos(PAR_POS(ps.u, ps.v));
        e = face->get_vu_set()->mesh_par_pos(PAR_POS(pe.u, pe.v));
    } else {
        // Without a parameter curve the ends are inverted on the surface.
        s = face->mesh_par_pos(edge->start_pos());
        e = face->mesh_par_pos(edge->end_pos());
    }
    const PAR_POS first = coedge->sense() == REVERSED ? e : s;
    const PAR_POS second = coedge->sense() == REVERSED ? s : e;
    if (cu && cv) snap.along_u = std::fabs(s.v - e.v) > std::fabs(s.u - e.u);
    else snap.along_u = cu;
    const PAR_BOX& box = face->box();
    if (box.empty()) return snap;
    if (snap.along_u) {
        snap.low = box.low().u;
        snap.high = box.high().u;
        snap.target = first.v < second.v ? snap.high : snap.low;
    } else {
        snap.low = box.low().v;
        snap.high = box.high().v;
        snap.target = first.u < second.u ? snap.low : snap.high;
    }
    snap.active = true;
    return snap;
}

// One boundary node pair after the insertion point; the insertion point becomes the interior
// node.
void split_at(YF_VU_SET* set, YF_VU_NODE*& insertion, YF_VU_NODE*& interior, YF_VU_NODE*& exterior) {
    YF_VU_NODE* p = insertion;
    set->split_edge(p, interior, exterior);
    insertion = interior;
}

void add_degenerate_edge(YF_WORKING_FACE* face, COEDGE* coedge, YF_VU_NODE*& insertion) {
    VERTEX* v = coedge->start();
    if (v == nullptr || v->geometry() == nullptr) return;
    YF_VU_NODE* in = nullptr;
    YF_VU_NODE* out = nullptr;
    split_at(face->get_vu_set(), insertion, in, out);
    const PAR_POS uv = face->mesh_par_pos(v->geometry()->coords());
    in->set_par_pos(uv);
    out->set_par_pos(uv);
    in->set_null(1);
    out->set_null(1);
    out->set_vert(1);
}

// The parameters of a curve node that lies inside a side of a surface element (a mesh that
// does not conform there): its place along the side, between the parameters of the side's end
// nodes. False when the node has no such link.
bool side_node_par_pos(const P1NODE* node, const MESHSURF* mesh, par_pos& uv) {
    for (int i = 0; i < node->element_count(); ++i) {
        int side = -1;
        const ELEM2D* element = linked_element_side(dynamic_cast<const ELEM1D*>(node->element(i)), node, mesh, side);
        if (element == nullptr) continue;
        const P2NODE* a = element->node(side);
        const P2NODE* b = element->node(side + 1);
        const vector along = b->coords() - a->coords();
        const double length_sq = along % along;
        if (!(length_sq > 0.0)) continue;
        const double f = std::clamp(((node->coords() - a->coords()) % along) / length_sq, 0.0, 1.0);
        uv = par_pos(a->uv().u + f * (b->uv().u - a->uv().u), a->uv().v + f * (b->uv().v - a->uv().v));
        return true;
    }
    return false;
}

// On an element-mesh face: the entity a boundary point stands for (the coedge's start vertex
// at its first point, else the curve node at the point's parameter) and the parameters of the
// surface node it is linked to. False when the face is not on a mesh or the point has no
// linked node.
bool element_mesh_point(YF_WORKING_FACE* face, COEDGE* coedge, YF_POINT* x, bool is_first, ENTITY*& entity,
                        PAR_POS& uv) {
    const SURFACE* surf = face->get_surface();
    if (!is_MESHSURF(surf)) return false;
    const auto* mesh = static_cast<const MESHSURF*>(surf);
    const curve& eq = coedge->edge()->geometry()->equation();
    if (eq.type() != compcurv_type) return false;
    P1NODE* node = static_cast<const compcurv&>(eq).node_at(x->get_parameter());
    if (node == nullptr) return false;
    par_pos at;
    if (P2NODE* surface_node = linked_surface_node(node, mesh))
        at = surface_node->uv();
    else if (!side_node_par_pos(node, mesh, at))
        return false;
    entity = is_first && coedge->start() != nullptr ? static_cast<ENTITY*>(coedge->start()) : node;
    uv = face->get_vu_set()->mesh_par_pos(PAR_POS(at.u, at.v));
    return true;
}

void add_coedge_points(YF_WORKING_FACE* face, COEDGE* coedge, YF_ENVIRONMENT* culling, YF_VU_NODE*& insertion) {
    EDGE* edge = coedge->edge();
    const pcurve* pc = coedge->geometry() != nullptr ? &coedge->geometry()->equation() : nullptr;
    const bool against = (coedge->sense() == REVERSED) != (edge->sense() == REVERSED);
    seam_snap snap;
    if (yf_coedge_is_seam(coedge)) snap = make_seam_snap(face, coedge, pc, against);
    YF_VU_SET* set = face->get_vu_set();
    for_each_chain_point(coedge, [&](YF_POINT* x, bool is_first, bool is_last) {
        if (is_last) return;
        YF_VU_NODE* in = nullptr;
        YF_VU_NODE* out = nullptr;
        split_at(set, insertion, in, out);
        yf_install_model_ptr(out, x);
        yf_install_model_ptr(in, coedge);
        const position& p = x->get_position();
        if (culling != nullptr) culling->boxtest_point(p);
        PAR_POS uv;
        ENTITY* mesh_entity = nullptr;
        if (element_mesh_point(face, coedge, x, is_first, mesh_entity, uv)) {
            in->set_mesh_ent(mesh_entity);
            out->set_mesh_ent(mesh_entity);
        } else if (pc != nullptr) {
            const double t = x->get_parameter();
            uv = face->mesh_par_pos_bounded(p, pc->eval_position(against ? -t : t));
        } else {
            uv = face->mesh_par_pos(p);
        }
        snap.apply(uv);
        in->set_par_pos(uv);
        out->set_par_pos(PAR_POS(0.0, x->get_parameter()));
        if (is_first) out->set_vert(1);
        in->set_null(0);
        out->set_null(0);
    });
}

void build_loops(YF_WORKING_FACE* face, YF_ENVIRONMENT* culling) {
    for (LOOP* loop = face->get_face()->loop(); loop != nullptr; loop = loop->next()) {
        YF_VU_NODE* insertion = nullptr;
        yf_for_each_loop_coedge(loop, [&](COEDGE* c) {
            if (c->edge() == nullptr) return;
            if (c->edge()->geometry() == nullptr) add_degenerate_edge(face, c, insertion);
            else add_coedge_points(face, c, culling, insertion);
        });
    }
}

bool singular_v_at(const surface& eq, double v) { return eq.singular_v(v); }


// Boundary edges that no model edge bounds (the seams and box sides of closed surfaces, cut by
// the seam stage or built for faces without edges) are discretised here to the refinement's
// tolerances, as model edges are by the edge stage, and their exterior uses are pinned to
// points of the face, so that the mesher keeps them as boundary.
constexpr int seam_depth_limit = 10;

bool span_needs_split(YF_WORKING_FACE* face, const PAR_POS& a, const PAR_POS& b, double stol, double hmax,
                      double normal_cos) {
    const position pa = face->external_position(a), pb = face->external_position(b);
    const PAR_POS mid(0.5 * (a.u + b.u), 0.5 * (a.v + b.v));
    const position pm = face->external_position(mid);
    const position chord_mid = pa + 0.5 * (pb - pa);
    if (stol > 0.0 && (pm - chord_mid).len() > stol) return true;
    if (hmax > 0.0 && (pb - pa).len() > hmax) return true;
    if (normal_cos > 0.0 && (face->external_normal(a) % face->external_normal(b)) < normal_cos) return true;
    return false;
}

// Which free spans the grid lines will divide (`grid_lines_divide_free_seams`), so that they are
// not bisected here: none, those of constant v (crossed by every line of constant u), all, or
// all when no span asks for more lines than the limit allows (splines: a span's bisection,
// counted without splitting, over its share of the box gives the lines it needs).
enum class divided_spans { none, constant_v, all, all_within_line_limit };

// A ladder's most lines under the refinement (`yf_make_rulings` caps every ladder at them), and
// the margin the lines a direction needs for the whole tolerance must leave under them: a
// capped ladder would leave the chords of the spans it crosses over the tolerance.
constexpr double line_limit_margin = 1.1;
int grid_line_limit(const REFINEMENT* r) {
    return r->get_max_grid_lines() > 0 ? std::min(r->get_max_grid_lines(), refinement_grid_line_limit)
                                       : refinement_grid_line_limit;
}

// The pieces the bisection below cuts the span from a to b into.
int bisection_pieces(YF_WORKING_FACE* face, const PAR_POS& a, const PAR_POS& b, double stol, double hmax,
                     double normal_cos, int depth) {
    if (depth >= seam_depth_limit || !span_needs_split(face, a, b, stol, hmax, normal_cos)) return 1;
    const PAR_POS mid(0.5 * (a.u + b.u), 0.5 * (a.v + b.v));
    return bisection_pieces(face, a, mid, stol, hmax, normal_cos, depth + 1) +
           bisection_pieces(face, mid, b, stol, hmax, normal_cos, depth + 1);
}

// Whether the lines every span asks for (its bisection's pieces over its share of the box in
// the direction it runs) stay under the line limit with the margin.
bool spans_within_line_limit(YF_WORKING_FACE* face, const std::vector<YF_VU_NODE*>& spans, const PAR_BOX& box,
                             double stol, double hmax, double normal_cos) {
    const double allowed = grid_line_limit(face->get_refinement()) / line_limit_margin;
    const double r_u = box.high().u - box.low().u, r_v = box.high().v - box.low().v;
    for (YF_VU_NODE* p : spans) {
        const PAR_POS a = p->get_par_pos(), b = p->fsucc()->get_par_pos();
        const double du = std::fabs(b.u - a.u), dv = std::fabs(b.v - a.v);
        const double share = du > dv ? (r_u > 0.0 ? du / r_u : 1.0) : (r_v > 0.0 ? dv / r_v : 1.0);
        if (!(share > 0.0)) continue;
        if (bisection_pieces(face, a, b, stol, hmax, normal_cos, 0) / share >= allowed) return false;
    }
    return true;
}

void discretise_free_boundary(YF_WORKING_FACE* face, divided_spans divided, const PAR_BOX& box) {
    YF_VU_SET* set = face->get_vu_set();
    const REFINEMENT* r = face->get_refinement();
    const double stol = r != nullptr ? r->get_surface_tol() : 0.0;
    const double hmax = r != nullptr ? r->get_max_edge_length() : 0.0;
    const double ntol = r != nullptr ? r->get_normal_tol() : 0.0;
    const double normal_cos = ntol > 0.0 ? std::cos(std::max(ntol, 1.0) * rounded_half_turn / 180.0) : 0.0;
    // One face-side use per free edge: the interior side of an exterior edge, or one side of a
    // seam edge (both of whose sides lie in the face).
    std::vector<YF_VU_NODE*> starts;
    std::vector<YF_VU_NODE*> to_pin;  // exterior uses on free edges
    set->clear_pmark();
    set->for_each_live([&](YF_VU_NODE* e) {
        if (e->get_null() || e->get_pmark() || e->get_model_ptr() != 0 || e->fsucc()->get_model_ptr() != 0) return;
        YF_VU_NODE* other = e->edge_mate();
        if (e->get_exterior()) {
            // A piece of a model edge (its face side carries the coedge) between two nodes the
            // seam cut added, where one chord crossed both seams, is not free.
            if (other->get_exterior() || other->get_model_ptr() != 0) return;
            starts.push_back(other);
            to_pin.push_back(e);
            to_pin.push_back(e->fsucc());
        } else if (e->get_seam() && !other->get_exterior()) {
            starts.push_back(e);
        } else {
            return;
        }
        e->set_pmark(1);
        other->set_pmark(1);
    });
    set->clear_pmark();
    if (divided == divided_spans::all_within_line_limit)
        divided = spans_within_line_limit(face, starts, box, stol, hmax, normal_cos) ? divided_spans::all
                                                                                       : divided_spans::none;
    bool depth_reached = false;
    for (YF_VU_NODE* start : starts) {
        // Spans are split at their middle on both sides of the edge; each split pushes both
        // halves, to a bounded depth.
        std::vector<std::pair<YF_VU_NODE*, int>> work{{start, 0}};
        while (!work.empty()) {
            auto [p, depth] = work.back();
            work.pop_back();
            const PAR_POS from = p->get_par_pos(), to = p->fsucc()->get_par_pos();
            if (divided == divided_spans::all ||
                (divided == divided_spans::constant_v && std::fabs(from.v - to.v) <= resabs))
                continue;
            if (!span_needs_split(face, from, to, stol, hmax, normal_cos)) continue;
            if (depth >= seam_depth_limit) {
                depth_reached = true;
                continue;
            }
            YF_VU_NODE* at = p;
            YF_VU_NODE* q = nullptr;
            YF_VU_NODE* x = nullptr;
            set->split_edge(at, q, x, 0.5);
            if (x->get_exterior()) to_pin.push_back(x);
            work.push_back({q, depth + 1});
            work.push_back({p, depth + 1});
        }
    }
    if (depth_reached) sys_warning(yf_edge_error(YF_EDGE_DEPTH_LIMIT));
    for (YF_VU_NODE* e : to_pin) {
        if (e->get_model_ptr() != 0 || e->vsucc()->get_null()) continue;
        YF_VU_NODE* inside = e->vsucc();
        if (inside->get_exterior()) continue;
        yf_install_model_ptr(e, face->make_boundary_point(face->external_position(inside->get_par_pos())));
    }
}

// Whether the grid lines of a sphere, ring torus or spline face will divide its free spans
// finely enough that their own bisection would only add nodes. Every line of constant u (each
// ring of a lattice) crosses the spans of constant v (the seam round the axis, pole to pole or
// between model edges); every line of constant v crosses those of constant u (the seam along a
// torus's inner equator), and where a whole torus takes the ring lattice instead, its end rings
// lie on that seam and `yf_split_ring_lines` gives it their nodes; a spline's grid has lines of
// both families. The lines are laid for the surface and normal tolerances (each family of
// rulings for half the surface tolerance), so the chords between them meet them; the
// bisection's nodes lay between the lines and each added triangles the tolerance did not ask
// for (30 of the 638 of a sphere of radius 10 at 0.1). Only where the lines are sure to be
// laid: a grid inside the face asked, no aspect ratio or adaptive deletion to change them, and
// the lines each direction needs for the whole tolerance within the grid-line limit with a
// margin. A torus face bounded by model edges keeps the bisection of its spans of constant u:
// on the grid, its lines are cut by the model edges before they reach them.
divided_spans grid_lines_divide_free_seams(YF_WORKING_FACE* face, const PAR_BOX& box) {
    const REFINEMENT* r = face->get_refinement();
    SURFACE* surf = face->get_surface();
    if (r == nullptr || surf == nullptr) return divided_spans::none;
    // Grids carried to the edges merge their lines' boundary points with the model's: the
    // spans' chords are no longer the lines' own there (already over the tolerance on splines
    // and torus faces cut by model edges with the bisection, further without it).
    if (r->get_grid_mode() != YF_GRID_INTERIOR || r->get_grid_aspect_ratio() > 0.0 || yf_adaptive_grid_option())
        return divided_spans::none;
    const double tol = r->get_surface_tol();
    if (!(tol > 0.0)) return divided_spans::none;
    if (is_SPLINE(surf)) return divided_spans::all_within_line_limit;
    if (surf->equation().limited()) return divided_spans::none;
    // The radii of the circles along u (a meridian) and round the axis (the widest).
    double meridian_radius = 0.0, round_radius = 0.0;
    if (is_SPHERE(surf)) {
        meridian_radius = round_radius = std::fabs(static_cast<const sphere&>(surf->equation()).radius());
    } else if (is_TORUS(surf)) {
        const auto& ring = static_cast<const torus&>(surf->equation());
        if (ring.shape() != torus_ring) return divided_spans::none;
        meridian_radius = std::fabs(ring.minor_radius());
        round_radius = std::fabs(ring.major_radius()) + meridian_radius;
    } else {
        return divided_spans::none;
    }
    if (!(tol < meridian_radius)) return divided_spans::none;
    // A direction's lines for the sagitta of its circle (a chord of angle t leaves
    // radius (1 - cos(t / 2))) and for the normal tolerance, against the line limit.
    const double ntol = r->get_normal_tol();
    const int limit = grid_line_limit(r);
    const auto within_limit = [&](double span, double radius) {
        double lines = span / (4.0 * std::asin(std::sqrt(tol / (2.0 * radius))));
        if (ntol > 0.0) lines = std::max(lines, span / (std::max(ntol, 1.0) * rounded_half_turn / 180.0));
        return line_limit_margin * lines < limit;
    };
    if (!within_limit(box.high().u - box.low().u, meridian_radius)) return divided_spans::none;
    bool model_edge = false;
    face->get_vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (!model_edge && !n->get_delete_mark() && yf_model_coedge(n) != nullptr) model_edge = true;
    });
    if (is_TORUS(surf) && !model_edge && within_limit(box.high().v - box.low().v, round_radius))
        return divided_spans::all;
    return divided_spans::constant_v;
}

// The seam and pole cuts of closed surfaces, and the boxes of faces bounded by seams alone.
void correct_seams_and_poles(YF_WORKING_FACE* face) {
    YF_VU_SET* set = face->get_vu_set();
    SURFACE* surf = face->get_surface();
    const surface& eq = surf->equation();
    const bool cu = eq.closed_u(), cv = eq.closed_v();
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(set, &loops, /*interior=*/1, /*clear_first=*/1, /*skip_back=*/0);
    PAR_BOX box = face->mesh_param_range();
    if (is_CONE(surf)) box |= yf_uv_bounds(&loops);
    face->set_box(box);
    auto collect_again = [&] { yf_vu_collect_faces(set, &loops, 1, 1, 0); };
    auto singular_u_ends = [&](int& lo, int& hi) {
        yf_check_singular_u(surf, box.u_range(), lo, hi, face->get_orientation());
    };
    // The ends of the box in surface parameters decide the poles of the v direction.
    const PAR_POS lo_s = set->external_par_pos(box.low()), hi_s = set->external_par_pos(box.high());
    const int sing_v_lo = singular_v_at(eq, std::fmin(lo_s.v, hi_s.v)) ? 1 : 0;
    const int sing_v_hi = singular_v_at(eq, std::fmax(lo_s.v, hi_s.v)) ? 1 : 0;
    int sing_u_lo = 0, sing_u_hi = 0;
    singular_u_ends(sing_u_lo, sing_u_hi);
    if (loops.count() == 0 || yf_vu_singular_loops_only(&loops)) {
        if (cv && !cu) {
            yf_vu_build_cylinder(set, box, 2, 4, sing_u_lo, sing_u_hi);
            collect_again();
        } else if (cu && cv) {
            yf_vu_build_torus(set, box, 6, 6);
            collect_again();
        }
    } else if (cu && cv) {
        YF_SEAM seam_a(surf, box, 1e-6, 0, sing_v_lo, sing_v_hi);
        int lo = 0, hi = 0;
        singular_u_ends(lo, hi);
        YF_SEAM seam_b(surf, box, 1e-6, 1, lo, hi);
        split_double_seam(set, &loops, seam_a, seam_b);
        collect_again();
    } else if (cu) {
        YF_SEAM seam(surf, box, 1e-6, 0, sing_v_lo, sing_v_hi);
        split_single_seam(set, &loops, seam);
        collect_again();
    } else if (cv) {
        int lo = 0, hi = 0;
        singular_u_ends(lo, hi);
        if (lo && hi) yf_correct_pinched_torus_poles(face);
        YF_SEAM seam(surf, box, 1e-6, 1, lo, hi);
        split_single_seam(set, &loops, seam);
        collect_again();
    } else {
        yf_split_at_singular_u(face);
        collect_again();
        if (area(&loops) < 0.0) face->flip_orientation();
    }
    if (area(&loops) < resabs && (is_SPHERE(surf) || is_TORUS(surf))) {
        if (cv && !cu) yf_vu_build_cylinder_edge(set, box, 2, 4, sing_u_lo, sing_u_hi);
        else if (cu && cv) yf_vu_build_torus(set, box, 6, 6);
        collect_again();
    }
    if (cu || cv) discretise_free_boundary(face, grid_lines_divide_free_seams(face, box), box);
    face->set_box(yf_uv_bounds(&loops) | face->box());
}

}  // namespace

void yf_check_vertex_junctions(YF_WORKING_FACE_SET* faces) {
    faces->scan_coedges([](YF_WORKING_FACE*, COEDGE* c, void*) { yf_check_vertex_junction(c, yf_junction_cosine_limit); },
                        nullptr);
}

void yf_check_vertex_junction(COEDGE* c1, double cosine_limit) {
    COEDGE* c2 = c1 != nullptr ? c1->next() : nullptr;
    if (c2 == nullptr || c1->edge() == nullptr || c2->edge() == nullptr) return;
    CURVE* curve1 = c1->edge()->geometry();
    CURVE* curve2 = c2->edge()->geometry();
    if (curve1 == nullptr || curve2 == nullptr) return;
    const int b1 = c1->sense() == REVERSED ? 1 : 0, b2 = c2->sense() == REVERSED ? 1 : 0;
    YF_POINT *f1 = nullptr, *l1 = nullptr, *f2 = nullptr, *l2 = nullptr;
    if (!YF_POINT::find(c1->edge(), b1, f1, l1) || !YF_POINT::find(c2->edge(), b2, f2, l2)) return;
    if (f1 == l1 || f2 == l2) return;
    YF_POINT* p = l1;
    YF_POINT* p1 = p->next(1 - b1);
    YF_POINT* q = f2;
    YF_POINT* q1 = q->next(b2);
    vector a = p1->get_position() - p->get_position();
    vector b = q1->get_position() - q->get_position();
    const double la = a.len(), lb = b.len();
    const double cosine = (la > 0.0 && lb > 0.0) ? (a % b) / (la * lb) : 0.0;
    if (!(cosine > cosine_limit || cosine < -cosine_limit)) return;
    vector chord_normal;
    cross(a, b, chord_normal);
    vector ta = curve1->equation().eval_deriv(p->get_parameter());
    if (p->get_parameter() > p1->get_parameter()) ta = -ta;
    vector tb = curve2->equation().eval_deriv(q->get_parameter());
    if (q->get_parameter() > q1->get_parameter()) tb = -tb;
    vector tangent_normal;
    cross(ta, tb, tangent_normal);
    if (!different_directions(chord_normal, tangent_normal)) return;
    if (la > lb) yf_refine_edge_near_vertex(curve1, lb * 1.1, p, 1 - b1);
    else yf_refine_edge_near_vertex(curve2, la * 1.1, q, b2);
}

YF_POINT* yf_refine_edge_near_vertex(CURVE* edge_curve, double h, YF_POINT* point, int direction) {
    YF_POINT* a = point;
    YF_POINT* b = a->next(direction);
    const double gap = (b->get_position() - a->get_position()).len();
    double r = gap > 0.0 ? h / gap : 1.0;
    const curve& eq = edge_curve->equation();
    for (int i = 0; i < 4; ++i) {
        const double ta = a->get_parameter(), tb = b->get_parameter();
        if (r > 1.0) r = 0.8;
        const double t = ta + (tb - ta) * r;
        // Inserted between a and b: after a along the chain, before it against the chain.
        auto* n = new YF_POINT(0, a, direction);
        n->set_position(eq.eval_position(t));
        n->set_parameter(t);
        if (direction == 1) a = n;
        r = 0.5;
        b = a->next(direction);
    }
    return b;
}

void yf_build_face_boundary(YF_WORKING_FACE* face, PAR_BOX* box, YF_ENVIRONMENT* culling, int) {
    if (face == nullptr || face->get_face() == nullptr || face->get_surface() == nullptr) return;
    build_loops(face, culling);
    correct_seams_and_poles(face);
    if (box != nullptr) *box = face->box();
}

void yf_split_at_singular_u(YF_WORKING_FACE* face) {
    int lo = 0, hi = 0;
    const INTERVAL ur = face->box().u_range();
    yf_check_singular_u(face->get_surface(), ur, lo, hi, face->get_orientation());
    if (!lo && !hi) return;
    YF_VU_SET* set = face->get_vu_set();
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(set, &loops, 1, 1, 0);
    loops.reset_traversal();
    YF_VU_NODE* start = nullptr;
    while (loops.read(start)) {
        // The loop's nodes are listed first: splitting inserts nodes into the loop.
        std::vector<YF_VU_NODE*> nodes;
        YF_VU_NODE* n = start;
        for (int guard = 0; guard < set->node_count(); ++guard) {
            nodes.push_back(n);
            n = n->fsucc();
            if (n == start) break;
        }
        for (YF_VU_NODE* node : nodes) {
            if (!node->vpred()->get_vert()) continue;
            const bool at_lo = lo && std::fabs(node->u() - ur.start_pt()) < resabs;
            const bool at_hi = hi && std::fabs(node->u() - ur.end_pt()) < resabs;
            if (!at_lo && !at_hi) continue;
            YF_VU_NODE* m = node->fpred();
            YF_VU_NODE* q = nullptr;
            YF_VU_NODE* r = nullptr;
            YF_VU_NODE* p = m;
            set->split_edge(p, q, r);
            q->set_par_pos(node->u(), m->v());
            q->set_null(1);
            r->set_par_pos(m->vpred()->get_par_pos());
            r->set_null(0);
        }
    }
}

void yf_correct_pinched_torus_poles(YF_WORKING_FACE* face) {
    if (!is_TORUS(face->get_surface())) return;
    yf_vu_correct_pinched_torus_poles(face->get_vu_set(), face->get_surface()->equation());
}

par_box yf_face_boundary_param_box(FACE* face) {
    par_box result;
    if (face == nullptr || face->geometry() == nullptr) return result;
    const surface& eq = face->geometry()->equation();
    interval ur, vr;
    auto include = [&](const position& p) {
        const par_pos uv = eq.param(p);
        ur |= interval(uv.u);
        vr |= interval(uv.v);
    };
    {
        yf_for_each_face_coedge(face, [&](COEDGE* c) {
            if (c->edge() == nullptr) return;
            const int has_chain = for_each_chain_point(c, [&](YF_POINT* x, bool, bool) { include(x->get_position()); });
            if (!has_chain) {
                if (c->start() != nullptr && c->start()->geometry() != nullptr) include(c->start()->geometry()->coords());
                if (c->edge()->geometry() != nullptr) include(c->edge()->mid_pos());
            }
        });
    }
    return par_box(ur, vr);
}

int yf_vu_correct_closed_surface_parameters(YF_WORKING_FACE* face) {
    if (face == nullptr || face->get_surface() == nullptr) return 0;
    return yf_vu_correct_closed_surface_parameters(face->get_vu_set(), face->get_surface()->equation(),
                                                   face->mesh_param_range());
}
