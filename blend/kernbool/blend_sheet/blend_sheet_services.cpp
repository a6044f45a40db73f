// Services of the blend-one driver to the sheet builders: whether a blend ends openly or in a
// mitre at a vertex, its geometry between two ends, and the deferral of a blend to the end of
// the list.
#include <cmath>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/curve_interval.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "rondix/flat_sheet_ends.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

// A vertex carries a blend of its own: a vertex blend or a face-face blend.
bool vertex_blend(const ATTRIB_BLEND* att) {
    return att != nullptr && (att->identity(4) == ATTRIB_FFBLEND_TYPE || att->identity(4) == ATTRIB_VBLEND_TYPE);
}

// The coedge of e that starts at v: its first coedge, or that coedge's partner.
COEDGE* coedge_starting_at(EDGE* e, VERTEX* v) {
    COEDGE* c = e != nullptr ? e->coedge() : nullptr;
    if (c == nullptr) return nullptr;
    if (c->start() == v) return c;
    COEDGE* p = c->partner();
    return p != nullptr && p->start() == v ? p : nullptr;
}

// The edge parameter `distance` along u's edge from v, not beyond the edge's far end (u starts
// at v). The edge's speed at v turns the distance into a parameter step.
double param_along(COEDGE* u, double distance) {
    EDGE* e = u->edge();
    bool from_start = e->start() == u->start();
    double t0 = from_start ? e->start_param() : e->end_param();
    double t1 = from_start ? e->end_param() : e->start_param();
    const curve* c = e->geometry() != nullptr && e->geometry()->has_equation() ? &e->geometry()->equation() : nullptr;
    double on_curve = e->sense() == REVERSED ? -t0 : t0;
    double step = curve_param_step(c, on_curve, distance);
    double t = t1 > t0 ? t0 + step : t0 - step;
    return t1 > t0 ? std::min(t, t1) : std::max(t, t1);
}

} // namespace

int open_extrem(EDGE* e, double size, extremity which, const ENTITY_LIST& list) {
    VERTEX* v = which == start_extremity ? e->start() : e->end();
    ATTRIB_BLEND* att = find_blend_attrib(v);
    bool blended = vertex_blend(att);
    bool in_list = blended && list.lookup(att) >= 0;
    bool trace = tracing(30);
    if (trace) {
        vorn_fprintf(debug_file_ptr, "\nopen_extrem called for vertex ");
        debug_pointer(v, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " of edge ");
        debug_pointer(e, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\tvert_blended_in_list %s vert_blended %s blend_att ", tf(in_list),
                     tf(blended));
        debug_pointer(att, debug_file_ptr);
    }
    if (in_list) {
        if (sheet_v(v)) sys_error(blending_error_code(BL_ON_SH_BNDRY));
        if (trace) vorn_fprintf(debug_file_ptr, "\n\topen_extrem ending: FALSE (vertex blended)");
        return 0;
    }
    if (blended) return 1;
    COEDGE* c = coedge_starting_at(e, v);
    if (c != nullptr && coedge_start_mitred(c, const_cast<ENTITY_LIST&>(list), size)) {
        if (trace) vorn_fprintf(debug_file_ptr, "\n\topen_extrem ending: TRUE (mitred)");
        return 1;
    }
    // Without a coedge starting at v (a boundary edge whose one coedge ends there) the walk
    // starts from the coedge that ends there; there is no mitre to test.
    COEDGE* from = c != nullptr ? c : e->coedge();
    bool neighbour_blended = false;
    walk_round_vertex(from, v, walk_error(), [&](COEDGE* x) {
        if (x != from && x->edge() != e && blended_in_list(x->edge(), list) != nullptr) neighbour_blended = true;
        return !neighbour_blended;
    });
    // A closed edge meets itself at its one vertex, where the walk (which ends on coming back to
    // the first coedge's edge) does not look: its own blend runs on there.
    if (e->start() == e->end() && blended_in_list(e, list) != nullptr) neighbour_blended = true;
    // A round stepping to a round of another radius on the edge's tangent next piece ends
    // flat there, as at an unblended next piece (docs/blending.md, "Flat sheet ends").
    if (neighbour_blended && steps_to_other_round(e, v)) {
        if (trace) vorn_fprintf(debug_file_ptr, "\n\topen_extrem ending: TRUE (steps to another round)");
        return 1;
    }
    if (neighbour_blended) {
        if (trace) vorn_fprintf(debug_file_ptr, "\n\topen_extrem ending: FALSE ");
        return 0;
    }
    if (trace) vorn_fprintf(debug_file_ptr, "\n\topen_extrem ending: TRUE ");
    return 1;
}

int coedge_start_mitred(COEDGE* c, ENTITY_LIST& list, double size) {
    if (c == nullptr || c->partner() == nullptr) return 0;
    VERTEX* v = c->start();
    if (blended_in_list(v, list) != nullptr) return 0;
    COEDGE* b1 = nullptr;
    COEDGE* b2 = nullptr;
    COEDGE* u1 = nullptr;
    COEDGE* u2 = nullptr;
    int blended = 0;
    walk_round_vertex(c, v, walk_error(), [&](COEDGE* x) {
        if (x->partner() == nullptr) return false;
        if (blended_in_list(x->edge(), list) != nullptr) {
            ++blended;
            if (blended == 1)
                b1 = x->partner();
            else if (blended == 2)
                b2 = x;
            else
                sys_error(blending_error_code(BL_MITRE_TOO_CMPLX));
        } else if (u1 == nullptr) {
            u1 = x;
        } else if (u2 == nullptr) {
            u2 = x;
        }
        return true;
    });
    int result = 0;
    if (blended == 2 && b1 != nullptr && b2 != nullptr && u1 != nullptr) {
        if (!same_dir(b1, b2)) {
            result = 1;
        } else if (vertex_normals_parallel(v)) {
            result = 0;
        } else if (bl_edge_param_smooth(u1->edge(), param_along(u1, size))) {
            result = 0;
        } else {
            result = u2 == nullptr || !bl_edge_param_smooth(u2->edge(), param_along(u2, size));
        }
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ncoedge_start_mitred returning %s for coedge ", tf(result != 0));
        debug_pointer(c, debug_file_ptr);
    }
    return result;
}

int vertex_normals_parallel(VERTEX* v) {
    EDGE* e = v != nullptr ? v->edge(0) : nullptr;
    COEDGE* c = coedge_starting_at(e, v);
    if (c == nullptr || c->loop() == nullptr) return 1;
    unit_vector m = coedge_start_norm(c);
    bool parallel = true;
    // An open fan is compared over the coedges it has.
    walk_round_vertex(c, v, walk_error(), [&](COEDGE* x) {
        if (x->loop() == nullptr || x->start() != v) return true;
        if ((coedge_start_norm(x) * m).len() > resnor) parallel = false;
        return parallel;
    });
    return parallel ? 1 : 0;
}

void move_bl_attrib_to_list_end(ATTRIB_BLEND* att, ENTITY_LIST& list, ENTITY* new_owner) {
    // Outside a construction the list's own length stands for the count on entry.
    int initial = blend_one_open() ? blend_one_initial_count() : list.count();
    list.remove(att);
    int k = list.add(att);
    if (k > 3 * initial) sys_error(blending_error_code(BL_UNFIN_SHEET));
    if (new_owner != nullptr) att->move(new_owner);
    if (is_ATTRIB_FFBLEND(att)) static_cast<ATTRIB_FFBLEND*>(att)->set_def_plane(NULL_REF);
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\nmoving blend attribute ");
        debug_pointer(att, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " to end of list (%d)", k);
    }
}

ffblend_geom* get_ffblend_geometry(ATTRIB_FFBLEND* att) {
    return att->find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF);
}

ffblend_geom* make_ffblend_geometry(ATTRIB_FFBLEND* att, int open_at_start, int open_at_end, segend* start,
                                    segend* end) {
    auto chosen = [&](int left) {
        FACE* face = att->owner() == nullptr ? (left ? att->left_face() : att->right_face()) : nullptr;
        if (face == nullptr) face = face_from_segend(start, left);
        if (face == nullptr) face = face_from_segend(end, left);
        if (face == nullptr) face = left ? att->left_face() : att->right_face();
        return face;
    };
    FACE* left = chosen(1);
    FACE* right = chosen(0);
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\nmake_ffblend_geom:");
        vorn_fprintf(debug_file_ptr, "\n\tleft_face ");
        debug_pointer(left, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\tright_face ");
        debug_pointer(right, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\t%s %s segend given",
                     start != nullptr ? "start"
                     : end != nullptr ? ""
                                      : "no",
                     end != nullptr ? "end" : "");
    }
    // An edge blend taken off its edge to run round a bi-blend vertex carries its own faces.
    if (att->owner() != nullptr && !is_EDGE(att->owner())) return nullptr;
    ffblend_geom* geom = att->find_ffblend_geometry(open_at_start, open_at_end, start, end, NULL_REF);
    if (geom == nullptr) return nullptr;
    auto on_own_faces = [&](segend* s) {
        return s != nullptr && face_from_segend(s, 1) == left && face_from_segend(s, 0) == right;
    };
    if (on_own_faces(start)) make_cross_pcurve(start, geom, 0);
    if (on_own_faces(end)) make_cross_pcurve(end, geom, 1);
    return geom;
}

int ATTRIB_FFBLEND::make_sheet_faces(ENTITY_LIST& blends, int index, int count, BODY* sheet, ENTITY_LIST& deletions) {
    make_sheet_faces_for_ff(blends, index, count, sheet, deletions);
    return 1;
}
