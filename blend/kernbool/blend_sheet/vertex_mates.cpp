// Mates at blended vertices: the segend where an evaluated neighbouring blend ends at a vertex
// (read back from its sheet face's cross edge and corner markers), the walk on along further
// blended edges, smoothness of vertices and edges, and bi-blend chains.
#include "rondix/vertex_mates.hxx"

#include <memory>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_one.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/flat_sheet_ends.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/spring_points.hxx"
#include "rondix/ffint_processing.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vertex_edge_geometry.hxx"
#include "solcore/attrib.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "toplix/euler_ops.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
position start_point(const COEDGE* c) { return c->start()->geometry()->coords(); }

ATTRIB_FFBLEND* edge_ffblend(EDGE* e) { return find_ffblend(e); }

// A blend is evaluated once its first sheet face exists.
bool evaluated(const ATTRIB_BLEND* b) { return b != nullptr && b->nfaces() > 0 && b->sheet_face(0) != nullptr; }

// The coedge of e's first edge round v that starts at v.
COEDGE* coedge_starting_at(VERTEX* v) {
    EDGE* e = v->edge();
    if (e == nullptr || e->coedge() == nullptr) return nullptr;
    COEDGE* c = e->coedge();
    if (c->start() == v) return c;
    COEDGE* p = c->partner();
    return p != nullptr && p->start() == v ? p : nullptr;
}

// The coedge of e that starts at v.
COEDGE* edge_coedge_at(EDGE* e, VERTEX* v) {
    COEDGE* c = e->coedge();
    if (c == nullptr) return nullptr;
    if (c->start() == v) return c;
    COEDGE* p = c->partner();
    return p != nullptr && p->start() == v ? p : nullptr;
}

// Tells a seam: both of its coedges lie in one loop, so a walk of that loop meets the edge twice
// and has to tell the two passes apart by sense.
bool prop_edge(const COEDGE* s) { return s->partner() != nullptr && s->partner()->loop() == s->loop(); }

// The cast is unchecked: T has to be the class that belongs to the given type number.
template <class T> T* leaf(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, type));
}

// Completes a side intercept of a mate from the markers on the sheet vertex at the start of
// its sheet coedge; the side's face comes from the spring marker of its spring coedge.
void complete_side(intercept& side, COEDGE* spring_coedge) {
    // No sheet coedge means there is nothing to read back, and the intercept stays as constructed.
    if (side.sheet_vtx == nullptr) return;
    VERTEX* v = side.sheet_vtx->start();
    FACE* side_face = nullptr;
    if (spring_coedge != nullptr) {
        if (auto* s = leaf<ATTRIB_SPRING>(spring_coedge->edge(), ATTRIB_SPRING_TYPE)) side_face = s->lateral_face();
    }
    auto* adjface = leaf<ATTRIB_ADJFACE>(v, ATTRIB_ADJFACE_TYPE);
    if (side_face == nullptr && adjface != nullptr) side_face = adjface->face();
    side.pos = v->geometry()->coords();
    // A face marker takes precedence over an edge marker. Parameters on the face are copied only
    // if its surface is parametric; otherwise face_pars keeps its former value.
    if (adjface != nullptr) {
        side.si_rel = si_in_face;
        side.si_ent = adjface->face();
        const SURFACE* sf = adjface->face()->geometry();
        if (sf != nullptr && sf->equation().parametric()) side.face_pars = adjface->face_param();
        return;
    }
    if (auto* adjedge = leaf<ATTRIB_ADJEDGE>(v, ATTRIB_ADJEDGE_TYPE)) {
        EDGE* e = adjedge->edge();
        COEDGE* c = e != nullptr ? e->coedge() : nullptr;
        // Takes the coedge on the far side of the edge: if the edge's first coedge lies in the
        // side's own face, its partner is used. If the vertex carries neither marker, only the
        // position has been set.
        if (c != nullptr && face_of(c) == side_face && c->partner() != nullptr) c = c->partner();
        side.si_rel = si_on_edge;
        side.si_ent = c;
        side.edge_par = adjedge->edge_param();
    }
}

} // namespace

// Compares the face normals on both sides at the coedge's start. The partner runs the other way,
// so its end is the same point. A free edge and a start at an apex count as not smooth.
int coedge_start_smooth(COEDGE* x) {
    if (x == nullptr || x->partner() == nullptr) return 0;
    if (coedge_start_at_apex(x)) return 0;
    return same_dir(coedge_start_norm(x), coedge_end_norm(x->partner()), coedge_start_cross(x).len());
}

// Tests at the middle of the edge, unlike coedge_start_smooth, so one edge can be smooth by one
// test and not by the other. An edge without a partner gives 0.
int smooth(COEDGE* x) {
    if (x == nullptr || x->partner() == nullptr) return 0;
    unit_vector a = coedge_mid_norm(x);
    unit_vector b = coedge_mid_norm(x->partner());
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\nsmooth called for coedge ");
        debug_pointer(x, debug_file_ptr);
    }
    return same_dir(a, b, coedge_mid_cross(x).len());
}

int vertex_smooth(VERTEX* v) {
    COEDGE* first = v != nullptr ? coedge_starting_at(v) : nullptr;
    if (first == nullptr) return 0;
    // Starts as true and is cleared by the first edge that is not smooth, which also ends the
    // walk. A vertex with no coedge to start from has already given 0.
    bool all = true;
    walk_round_vertex(first, v, walk_error(), [&](COEDGE* x) {
        if (!coedge_start_smooth(x)) all = false;
        return all;
    });
    if (all && tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\nsmooth_vertex returning true for vertex ");
        debug_pointer(v, debug_file_ptr);
    }
    return all ? 1 : 0;
}

int count_smooth_edges(VERTEX* v, EDGE*& first) {
    first = nullptr;
    // More than one edge recorded on the vertex means separate groups of edges meet there. A walk
    // round one group would miss the others, so this is an error rather than a partial count.
    if (v->count_edges() > 1) sys_error(walk_error());
    COEDGE* start = coedge_starting_at(v);
    if (start == nullptr) return 0;
    int n = 0;
    auto count = [&](COEDGE* x) {
        // A free edge has a face on one side only and is not counted. first keeps the earliest
        // smooth edge met and stays null if there is none.
        if (x->partner() != nullptr && smooth(x)) {
            if (first == nullptr) first = x->edge();
            ++n;
        }
    };
    vertex_walk walk = walk_round_vertex(start, v, walk_error(), [&](COEDGE* x) {
        count(x);
        return true;
    });
    // An open fan stops the first walk at a free edge, with the edges on the other side of start
    // still unseen. They are reached by going round the opposite way; start itself has been
    // counted and is not visited again.
    if (walk.end == walk_end::open && start->partner() != nullptr) {
        // The other way round an open fan: each time the next of the partner.
        coedge_walk_bound_counter bound(start, walk_error());
        for (COEDGE* x = start->partner()->next(); x != nullptr && x != start; ) {
            bound.step();
            count(x);
            if (x->partner() == nullptr) break;
            x = x->partner()->next();
        }
    }
    return n;
}

// Reads an evaluated blend's end back from its sheet. The loop is searched for a cross edge marked
// with c, for a sheet vertex marked with the body vertex, or for one marked with c's edge; the
// first match in loop order decides. The caller owns the segend, and null means that no marker
// matched.
segend* ext_segend_of_eval_bl_edgevert(FACE* sheet_face, COEDGE* c, int same_sense) {
    if (sheet_face == nullptr || c == nullptr || sheet_face->loop() == nullptr) return nullptr;
    EDGE* e = c->edge();
    VERTEX* v = c->start();
    bool at_start = c->sense() == FORWARD;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\next_segend_of_eval_bl_edgevert called");
        vorn_fprintf(debug_file_ptr, "\n\tsame_sense %s", tf(same_sense != 0));
        vorn_fprintf(debug_file_ptr, "\tat_start %s", tf(at_start));
    }
    COEDGE* first = sheet_face->loop()->start();
    COEDGE* found = nullptr;
    ATTRIB_XEDGE* xedge = nullptr;
    segend* result = nullptr;
    walk_loop(first, walk_error(), [&](COEDGE* s) {
        ATTRIB_XEDGE* x = leaf<ATTRIB_XEDGE>(s->edge(), ATTRIB_XEDGE_TYPE);
        if (x != nullptr) {
            bool prop = prop_edge(s);
            // On an ordinary cross edge the marker must name c itself. A seam is met twice with
            // the same marker, so its coedge's sense must also agree with the end wanted: the
            // forward pass for a forward c. Either coedge of the body edge is then accepted.
            bool match = !prop ? x->coedge() == c
                               : ((s->sense() == FORWARD) == at_start && (x->coedge() == c || x->coedge() == c->partner()));
            if (match) {
                found = s;
                xedge = x;
                return false;
            }
        }
        VERTEX* sv = s->start();
        auto* xv = leaf<ATTRIB_XVERT>(sv, ATTRIB_XVERT_TYPE);
        // The sheet closes to a point at the body vertex, so there is no cross edge and both
        // intercepts are the vertex itself.
        if (xv != nullptr && xv->vertex() == v) {
            result = new segend();
            result->blend_edge = e;
            result->blend_vertex = v;
            // The previous coedge ends at this sheet vertex, so its partner starts there.
            // Intercepts store a sheet vertex in this way, as a coedge starting at it.
            result->cross_sh_coed = s->previous() != nullptr ? s->previous()->partner() : nullptr;
            for (intercept* side : {&result->left_intercept, &result->right_intercept}) {
                side->si_rel = si_at_vertex;
                side->si_ent = c;
                side->sheet_vtx = result->cross_sh_coed;
            }
            return false;
        }
        auto* xd = leaf<ATTRIB_XVERTED>(sv, ATTRIB_XVERTED_TYPE);
        // The sheet comes to a point on the body edge. Both intercepts get the same edge
        // parameter, position and direction, so the distance between the sides is zero.
        if (xd != nullptr && xd->edge() == e) {
            result = new segend();
            result->blend_edge = e;
            result->blend_vertex = v;
            COEDGE* cross = s->previous() != nullptr ? s->previous()->partner() : nullptr;
            result->cross_sh_coed = cross;
            parameter t = xd->edge_param();
            position p = cross != nullptr ? start_point(cross) : sv->geometry()->coords();
            result->spine_pos = p;
            result->spine_dir = edge_param_dir(e, t);
            for (intercept* side : {&result->left_intercept, &result->right_intercept}) {
                side->si_rel = si_on_edge;
                side->si_ent = c;
                side->edge_par = t;
                side->face_pars = xd->face_param();
                side->pos = p;
                side->dir = result->spine_dir;
                side->sheet_vtx = cross;
            }
            return false;
        }
        return true;
    });
    if (result != nullptr || found == nullptr) return result;
    bool prop = prop_edge(found);
    result = new segend();
    result->blend_edge = e;
    result->blend_vertex = v;
    // The partner of the marked coedge lies outside the sheet face or, for a seam, elsewhere in
    // its loop. It is the coedge along which a neighbouring sheet would be joined.
    result->cross_sh_coed = found->partner();
    // a starts at the sheet vertex where found starts, and b at the one where found ends, so
    // together they mark both ends of the cross edge.
    COEDGE* a = prop ? (found->previous() != nullptr ? found->previous()->partner() : nullptr)
                     : result->cross_sh_coed->next();
    COEDGE* b = result->cross_sh_coed;
    // Left is a when same_sense and the coedge's direction agree: both true or both false. A
    // forward c with same_sense 1 has a on its left, and with same_sense 0 it has b there.
    bool same = (same_sense != 0) == at_start;
    result->left_intercept.sheet_vtx = same ? a : b;
    result->right_intercept.sheet_vtx = same ? b : a;
    result->rem_cross_cur = xedge->rem_xcur();
    auto spring_of = [&](intercept& side, bool use_previous) {
        if (side.sheet_vtx == nullptr) return static_cast<COEDGE*>(nullptr);
        return use_previous ? side.sheet_vtx->previous() : side.sheet_vtx;
    };
    // For an ordinary edge, a is already the spring coedge next to the cross edge, while b is the
    // cross edge itself and its spring is the coedge before it. For a seam the previous coedge is
    // used on both sides. The sheet coedges must be set before this, as all else is read through
    // them.
    complete_side(result->left_intercept, spring_of(result->left_intercept, !same || prop));
    complete_side(result->right_intercept, spring_of(result->right_intercept, same || prop));
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\next_segend_of_eval_bl_edgevert ending ");
        vorn_fprintf(debug_file_ptr, "result mate:");
        result->debug(debug_file_ptr);
    }
    return result;
}

segend* ext_segend_of_eval_bl_edge(ATTRIB_FFBLEND* blend, COEDGE* c, int same_sense) {
    if (blend == nullptr) return nullptr;
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\next_segend_of_eval_bl_edge: sheet face is ");
        debug_pointer(blend->sheet_face(0), debug_file_ptr);
    }
    return ext_segend_of_eval_bl_edgevert(blend->sheet_face(0), c, same_sense);
}

// Reads the mate from the vertex blend's last sheet face: with one face that is number 0, with
// four it is number 3. Without sheet faces there is no mate.
segend* ext_segend_for_eval_bl_vertex(ATTRIB_BLEND* vb, COEDGE* c) {
    if (vb == nullptr || c == nullptr) return nullptr;
    int count = vb->nfaces();
    FACE* face = count == 1 ? vb->sheet_face(0) : count > 1 ? vb->sheet_face(count - 1) : nullptr;
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\next_segend_for_eval_bl_vertex called for v (nf %d) ", count);
        debug_pointer(vb->entity(), debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " at %s of edge ", c->sense() == FORWARD ? "start" : "end");
        debug_pointer(c->edge(), debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\twith related sheet face ");
        debug_pointer(face, debug_file_ptr);
    }
    segend* mate = face != nullptr ? ext_segend_of_eval_bl_edgevert(face, c, 0) : nullptr;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\next_segend_for_eval_bl_vertex ending ");
        vorn_fprintf(debug_file_ptr, mate != nullptr ? "\nresult mate:" : "\nno mate found");
        if (mate != nullptr) mate->debug(debug_file_ptr);
    }
    return mate;
}

// Finds what the blend at the start of c has to join. An ordinary listed vertex blend answers for
// itself, a vertex outside the list is searched across for an evaluated edge blend, and a bi-blend
// or roll-on vertex is read from its sheet. The caller owns the mate.
segend* find_edge_mate(COEDGE* c, const ENTITY_LIST& blends, int ignore_bi_blend) {
    if (c == nullptr) return nullptr;
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\n\nfind_edge_mate called for start of bb coedge ");
        debug_pointer(c, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\tdo %signore vertex biblend", ignore_bi_blend ? "" : "not ");
    }
    VERTEX* v = c->start();
    ATTRIB_VBLEND* vb = find_vblend_attrib(v);
    bool in_list = vb != nullptr && blends.lookup(vb) >= 0;
    bool special = vb != nullptr && (vb->is_bi_blend() || vb->bl_v_prop() == bl_v_roll_on);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nfind_edge_mate: testing vertex ");
        debug_pointer(v, debug_file_ptr);
        if (in_list) {
            vorn_fprintf(debug_file_ptr, "\n\tblended_in_list and a %s", enum_table_name(bl_v_property_table, vb->bl_v_prop()));
            vorn_fprintf(debug_file_ptr, "\n\twith %d sheet faces", vb->nfaces());
        } else {
            vorn_fprintf(debug_file_ptr, "\n\tnot blended in list");
        }
    }
    segend* mate = nullptr;
    if (in_list && !special) {
        // A blended vertex gives the mate from its own sheet, or from the geometry its edge
        // blend will have there.
        if (evaluated(vb))
            mate = ext_segend_for_eval_bl_vertex(vb, c);
        else
            mate = segend_for_uneval_bl_edgevert(vb, blends, c, /*from_edge=*/1);
    } else if (vb == nullptr || !in_list || (vb->nfaces() <= 0 && ignore_bi_blend)) {
        bool bi_blend = vb != nullptr && vb->is_bi_blend();
        COEDGE* x = c->previous() != nullptr ? c->previous()->partner() : nullptr;
        if (x != nullptr) {
            walk_round_vertex(x, v, walk_error(), [&](COEDGE* y) {
                // The walk starts at the coedge next to c and ends when it has come round to c, so
                // c's own blend is not taken as its mate.
                if (y == c) return false;
                if (tracing(30)) {
                    vorn_fprintf(debug_file_ptr, "\nfind_edge_mate: testing coedge ");
                    debug_pointer(y, debug_file_ptr);
                }
                ATTRIB_FFBLEND* b = edge_ffblend(y->edge());
                // Across a bi-blend vertex only an edge that carries on in the direction of c
                // qualifies. The blend is looked up on the edge and not in the list, so one that
                // has been evaluated can still be met here.
                if (b != nullptr && (!bi_blend || same_dir(c->partner(), y)) && evaluated(b)) {
                    // Two edges run the same way through the vertex when one coedge leaving it is
                    // forward and the other reversed, so differing senses are passed as same_sense
                    // 1.
                    mate = ext_segend_of_eval_bl_edge(b, y, y->sense() != c->sense());
                    if (mate != nullptr) return false;
                }
                return true;
            });
        }
    } else if (vb->nfaces() > 0) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nfind_edge_mate: vertex has evald bi-blend or rollon");
        mate = ext_segend_for_eval_bl_vertex(vb, c);
    }
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\nfind_edge_mate: %smate found", mate != nullptr ? "" : "no ");
    if (mate != nullptr && tracing(30)) mate->debug(debug_file_ptr);
    return mate;
}

// The counterpart of find_edge_mate for a vertex blend: the mate is the end of the edge blend on
// c. It is read from the edge's sheet if there is one and computed otherwise, with the cross curve
// turned round for use from the vertex's side.
segend* find_vertex_mate(ATTRIB_VBLEND* vb, const ENTITY_LIST& blends, COEDGE* c) {
    if (vb == nullptr || c == nullptr) return nullptr;
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\n\nfind_vertex_mate called");
        vorn_fprintf(debug_file_ptr, "\n\tfor blended vertex ");
        debug_pointer(vb->entity(), debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " and coedge ");
        debug_pointer(c, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " of edge ");
        debug_pointer(c->edge(), debug_file_ptr);
    }
    ATTRIB_FFBLEND* b = edge_ffblend(c->edge());
    segend* mate = b != nullptr && evaluated(b) ? ext_segend_of_eval_bl_edge(b, c, 1)
                                                : segend_for_uneval_bl_edgevert(vb, blends, c, /*from_edge=*/0);
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\nfind_vertex_mate: %smate found", mate != nullptr ? "" : "no ");
    if (mate != nullptr && tracing(30)) mate->debug(debug_file_ptr);
    return mate;
}

namespace {

// The curve of c's edge, copied to run along c. At a reflex corner the neighbour's spring meets
// the curve behind the vertex (in the face that wraps round), so the copy runs on past the
// vertex: unlimited for a curve that is bounded only by its edge, the whole period of a closed
// one.
curve* cuspate_search_curve(const COEDGE* c, bool reflex_corner) {
    curve* along = c->edge()->geometry()->equation().make_copy();
    // The curve runs with the coedge if edge and coedge are both forward or both reversed, as two
    // reversals cancel. Only differing senses call for turning it.
    if ((c->sense() == FORWARD) != (c->edge()->sense() == FORWARD)) along->negate();
    if (reflex_corner) along->unlimit();
    return along;
}

// Which crossing of the spring's auxiliary surface the search takes (1 entering, 0 leaving,
// by the surface's inside). The cusp intercept is where the curve comes into the vertex's side
// of the surface (behind the vertex, at a reflex corner) or leaves it (ahead of the vertex,
// otherwise). The rounds here orient the auxiliary surface towards their own edge, so the
// vertex's side is read from the vertex itself rather than taken to be the inside; a vertex on
// the surface leaves the inside as the vertex's side.
int cuspate_crossing_sense(const surface& aux, const position& vertex_pos, bool reflex_corner) {
    position foot;
    unit_vector normal;
    aux.point_perp(vertex_pos, foot, normal);
    const bool vertex_outside = (vertex_pos - foot) % normal > resabs;
    const bool into_vertex_side = reflex_corner;
    // For a reflex corner with the vertex inside, or a plain corner with the vertex outside, the
    // curve enters the surface's inside and the result is 1. The other two combinations give 0.
    return into_vertex_side != vertex_outside ? 1 : 0;
}

}  // namespace

// Finds where the spring of the blended edge next to c meets the curve of c's own unblended edge,
// on the cw or cc side. The only return value is 1; whatever prevents a result is raised as an
// error, so callers do not test it.
int find_cuspate_incpt(ATTRIB_VBLEND* vb, const ENTITY_LIST& blends, COEDGE* c, int cw, intercept& out,
                       FACE*& other_face) {
    other_face = nullptr;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nfind_cuspate_incpt called for c%s side of this_coedge ", cw ? "w" : "c");
        debug_pointer(c, debug_file_ptr);
    }
    err_mess_type too_complex = blending_error_code(BL_CUSP_GEOM_TOO_CMPLX);
    if (vb == nullptr || c == nullptr || c->partner() == nullptr || c->previous() == nullptr) sys_error(too_complex);
    // n starts at the same vertex and is the next edge round it on the side asked for. It must
    // carry a listed face-face blend and c's edge must carry none, since the search uses c's plain
    // curve.
    COEDGE* n = cw ? c->partner()->next() : c->previous()->partner();
    if (n == nullptr || blended_in_list(c->edge(), blends) != nullptr) sys_error(too_complex);
    ATTRIB_BLEND* nb = blended_in_list(n->edge(), blends);
    if (nb == nullptr || !is_ATTRIB_FFBLEND(nb)) sys_error(too_complex);
    auto* blend = static_cast<ATTRIB_FFBLEND*>(nb);
    double size = blend->blend_size(1);
    EDGE* ne = n->edge();
    ffblend_geom* geom = make_ffblend_geometry(blend, open_extrem(ne, size, start_extremity, blends),
                                               open_extrem(ne, size, end_extremity, blends), nullptr, nullptr);
    struct release {
        ffblend_geom* g;
        ~release() {
            if (g != nullptr) g->remove();
        }
    } held{geom};
    if (geom == nullptr) sys_error(too_complex);
    // Both forms pass the coedge that ends at the vertex and then the one that starts there,
    // within the face between c and n. On the cc side n's partner is c's previous.
    int reflex_corner = cw ? reflex(c->partner(), n, 1) : reflex(n->partner(), c, 1);
    // The spring wanted lies on the face between c and n. On the cw side n is itself in that face,
    // which gives the left spring if n is forward; on the cc side its partner is, which gives the
    // right spring.
    const point_cur& spring = ((n->sense() == FORWARD) == (cw != 0)) ? geom->left_spring : geom->right_spring;
    const surface* aux = spring.aux_surf();
    if (!spring.is_curve() || aux == nullptr || c->edge()->geometry() == nullptr) sys_error(too_complex);
    const position vertex_pos = c->start()->geometry()->coords();
    std::unique_ptr<curve> along(cuspate_search_curve(c, reflex_corner != 0));
    parameter t = 0.0;
    position hit;
    int entering = cuspate_crossing_sense(*aux, vertex_pos, reflex_corner != 0);
    int found = pos_from_cur_sur(along.get(), aux, NULL_REF, vertex_pos, entering, t, hit);
    along.reset();
    FACE* f0 = cw ? face_of(c->partner()) : face_of(c);
    COEDGE* in_f0 = cw ? c->partner() : c;
    // f0 is the face between the two edges. At a reflex corner the intercept stays in it;
    // otherwise the edge is reached and the face beyond c's edge is reported.
    other_face = reflex_corner ? f0 : face_of(in_f0->partner());
    if (!found) sys_error(too_complex);
    unit_vector dir = normalise(spring.cur()->eval_deriv(spring.cur()->param(hit)));
    // At a reflex corner the hit lies past the end of the edge, so it is recorded as a point in
    // the face without an edge parameter. Otherwise it is a point on the edge.
    if (reflex_corner) {
        out = intercept(hit, f0, dir, NULL_REF);
    } else {
        double edge_t = c->edge()->geometry()->equation().param(hit);
        // A reversed edge measures its parameter against its curve, so 2.5 on the curve is -2.5 on
        // the edge.
        if (c->edge()->sense() == REVERSED) edge_t = -edge_t;
        out = intercept(in_f0, hit, edge_t, dir);
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nfind_cuspate_incpt ending with result T");
        vorn_fprintf(debug_file_ptr, "\n\tother face ");
        debug_pointer(other_face, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n\tintercept is ");
        out.debug(debug_file_ptr);
    }
    return 1;
}

segend* find_cuspate_vertex_mate(ATTRIB_VBLEND* vb, const ENTITY_LIST& blends, COEDGE* c, COEDGE* c2) {
    // Handles the case of a single coedge at the cusp: if a second one is given, the result is
    // null.
    if (vb == nullptr || c == nullptr || c2 != nullptr || c->previous() == nullptr) return nullptr;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nfind_cuspate_vertex_mate called for vertex att. ");
        debug_pointer(vb, debug_file_ptr);
    }
    int reflex_corner = reflex(c->previous(), c, 1);
    intercept cw_incpt, cc_incpt;
    FACE* cw_face = nullptr;
    FACE* cc_face = nullptr;
    // The cw side becomes the right intercept and the cc side the left. A side that cannot be
    // found raises an error inside the call, before the segend is allocated.
    find_cuspate_incpt(vb, blends, c, 1, cw_incpt, cw_face);
    find_cuspate_incpt(vb, blends, c, 0, cc_incpt, cc_face);
    auto* mate = new segend();
    mate->right_intercept = cw_incpt;
    mate->left_intercept = cc_incpt;
    mate->blend_vertex = is_VERTEX(vb->entity()) ? static_cast<VERTEX*>(vb->entity()) : nullptr;
    mate->blend_edge = c->edge();
    if (const CURVE* cc = c->edge()->geometry()) {
        std::unique_ptr<curve> cross(cc->equation().make_copy());
        // After this the curve runs along c at a corner that is not reflex, and against c at a
        // reflex one. With agreeing senses it is turned only for a reflex corner, and with
        // differing senses only for the other kind.
        if (((c->sense() == c->edge()->sense()) ? 1 : 0) == reflex_corner) cross->negate();
        // At a reflex corner an intercept lies on the curve behind the vertex, past the edge's
        // end: the curve's own limits would take its parameter to that end, and the side cut
        // short there left the patch's side and the sheet's cross edge apart.
        cross->unlimit();
        double a = cross->param(cw_incpt.pos);
        double b = cross->param(cc_incpt.pos);
        // The curve runs from the right intercept to the left one. If the seam of a closed curve
        // lies between them, the start is moved back a turn: with a = 5, b = 1 and period 6.28, a
        // becomes -1.28. Limits are set only for an ascending range.
        if (cross->periodic() && a > b) a -= cross->param_period();
        if (a < b) cross->limit(interval(a, b));
        mate->cross_curve = cross.release();
    }
    if (cw_face != nullptr && cw_face->geometry() != nullptr) {
        std::unique_ptr<surface> surf(cw_face->geometry()->equation().make_copy());
        if (cw_face->sense() == REVERSED) surf->negate();
        // The geometry attached here carries only the surface of the face reported for the cw
        // side, turned to that face's sense. Spine and springs are left empty, so readers of the
        // mate must not expect curves in it.
        ffblend_geom* g = new ffblend_geom(point_cur(), point_cur(), point_cur(), surf.get());
        mate->cross_ffbl_geom = g;
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nfind_cuspate_vertex_mate returning segend");
        mate->debug(debug_file_ptr);
    }
    return mate;
}

// Starts from a known blend end and goes from one blended edge to the next, looking for an
// evaluated end whose two corners coincide with it. On success the blends passed on the way are
// taken out of the list and the caller owns the mate. Every other outcome returns null and leaves
// the list unchanged.
segend* look_ahead_for_mate(ENTITY* a, ENTITY* b, segend* seg_end, ATTRIB_FFBLEND* blend, ENTITY_LIST& blends,
                            const int& ok_if_e_rev) {
    // An end whose sides coincide and which has no sheet coedge has no width to compare, so the
    // search cannot start from it.
    if (a == nullptr || b == nullptr || seg_end == nullptr ||
        (seg_end->cross_sh_coed == nullptr && (seg_end->left_intercept.pos - seg_end->right_intercept.pos).len() < resabs)) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tlook_ahead returning null (cannot start)");
        return nullptr;
    }
    // Edge and vertex may come in either order. Which one is a still matters below, where a itself
    // is kept from being added to the blends passed.
    EDGE* e0 = is_EDGE(a) ? static_cast<EDGE*>(a) : is_EDGE(b) ? static_cast<EDGE*>(b) : nullptr;
    VERTEX* v0 = is_VERTEX(a) ? static_cast<VERTEX*>(a) : is_VERTEX(b) ? static_cast<VERTEX*>(b) : nullptr;
    if (e0 == nullptr || v0 == nullptr) return nullptr;
    COEDGE* g = edge_coedge_at(e0, v0);
    if (g == nullptr) return nullptr;
    bool given_fwd = g->sense() == FORWARD;
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\nlook_ahead_for_mate called for given_edge ");
        debug_pointer(e0, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " and given_vertex ");
        debug_pointer(v0, debug_file_ptr);
    }
    EDGE* e = e0;
    VERTEX* v = v0;
    ENTITY_LIST passed;
    ATTRIB_BLEND* next_blend = nullptr;
    double size = blend != nullptr ? blend->blend_size(1) : 0.0;
    // Each step moves to another blended edge of the body: the body's coedges bound the walk.
    walk_bound bound(coedge_walk_bound(g) + 2, walk_error());
    for (;;) {
        bound.step();
        // Blends passed are only collected here; they leave the list when a match is confirmed. On
        // the first round there is no next_blend, so the blend of the starting edge is not among
        // them.
        if (next_blend != nullptr && e != a) passed.add(next_blend);
        // A bi-blend vertex passed on the way is joined by the mate found beyond it: it goes
        // with the blends passed (left in the list, it would run a blend round a vertex whose
        // two sheets already meet).
        ATTRIB_BLEND* at_vertex = blended_in_list(v, blends);
        const bool bi_blend_vertex =
            at_vertex != nullptr && is_ATTRIB_VBLEND(at_vertex) && static_cast<ATTRIB_VBLEND*>(at_vertex)->is_bi_blend();
        if (bi_blend_vertex && v != a) passed.add(at_vertex);
        COEDGE* x = edge_coedge_at(e, v);
        if (x == nullptr) return nullptr;
        segend* mate = find_edge_mate(x, blends, 1);
        if (mate != nullptr) {
            // Left and right belong to the direction of each edge, so sides are exchanged when the
            // two coedges differ in sense. ok_if_e_rev may be a null reference; if it is given and
            // agrees with the direction of the starting coedge, the exchange is reversed.
            bool reverse = g->sense() != x->sense();
            if (!is_null_ref(ok_if_e_rev) && (ok_if_e_rev != 0) == given_fwd) reverse = !reverse;
            if (reverse) std::swap(mate->left_intercept, mate->right_intercept);
            // Both corners must coincide within resabs with the sheet vertices of the mate, which
            // requires a mate with a cross edge and two sheet coedges.
            bool match = mate->cross_sh_coed != nullptr && mate->right_intercept.sheet_vtx != nullptr &&
                         mate->left_intercept.sheet_vtx != nullptr &&
                         (seg_end->right_intercept.pos - start_point(mate->right_intercept.sheet_vtx)).len() < resabs &&
                         (seg_end->left_intercept.pos - start_point(mate->left_intercept.sheet_vtx)).len() < resabs;
            if (match) {
                if (tracing(10)) {
                    vorn_fprintf(debug_file_ptr, "\n\tmatching mate found for edge ");
                    debug_pointer(e, debug_file_ptr);
                }
                for (ENTITY* p = (passed.init(), passed.next()); p != nullptr; p = passed.next()) {
                    if (tracing(10)) vorn_fprintf(debug_file_ptr, "\nlook_ahead: removing bl att %d", blends.lookup(p));
                    blends.remove(p);
                }
                return mate;
            }
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tlook_ahead: mate found doesn't match");
            // A mate that does not fit ends the search, since the way on is already taken by an
            // evaluated blend. The segend belongs to this method until it is returned, so it is
            // deleted here.
            delete mate;
            return nullptr;
        }
        // An ordinary vertex blend ends the run of edges, while a bi-blend vertex lets it go on.
        // The test comes after the search for a mate, so such a vertex can still provide one.
        if (at_vertex != nullptr && !bi_blend_vertex) break;
        if (open_extrem(e, size, e->start() == v ? start_extremity : end_extremity, blends)) break;
        COEDGE* y_found = nullptr;
        COEDGE* from = x->previous() != nullptr ? x->previous()->partner() : nullptr;
        if (from != nullptr) {
            walk_round_vertex(from, v, walk_error(), [&](COEDGE* y) {
                if (y == x) return false;
                // A closed edge comes back to the same vertex through its other coedge, so the
                // edge is compared as well as the coedge; otherwise the walk could step onto the
                // edge it is leaving.
                if (y->edge() != e && blended_in_list(y->edge(), blends) != nullptr) {
                    y_found = y;
                    return false;
                }
                return true;
            });
        }
        if (y_found == nullptr) {
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nlook_ahead returning null (no next blended edge)");
            return nullptr;
        }
        next_blend = blended_in_list(y_found->edge(), blends);
        e = y_found->edge();
        // The coedge found starts at the present vertex, so its end is the next vertex to test.
        // Coming back to the starting edge means that the whole ring has been looked at.
        v = y_found->end();
        if (e == e0) break;
    }
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nlook_ahead returning null (looked all round)");
    return nullptr;
}

// Finds the one blended edge that carries on from c across the vertex. All other edges there have
// to be smooth, or the blend could not run on undisturbed. On failure both the result and
// exit_blend are null.
COEDGE* bi_blend_vertex_exit(COEDGE* c, const ENTITY_LIST& blends, ATTRIB_BLEND*& exit_blend) {
    exit_blend = nullptr;
    if (c == nullptr || c->partner() == nullptr || c->previous() == nullptr || c->previous()->partner() == nullptr)
        return nullptr;
    VERTEX* v = c->start();
    COEDGE* exit = nullptr;
    bool failed = false;
    walk_round_vertex(c->previous()->partner(), v, walk_error(), [&](COEDGE* x) {
        if (x == c) return false;
        if (tracing(40)) {
            vorn_fprintf(debug_file_ptr, "\n\t\tbi_blend_vertex_exit: testing coedge ");
            debug_pointer(x, debug_file_ptr);
        }
        ATTRIB_BLEND* b = blended_in_list(x->edge(), blends);
        // The direction is compared with c's partner because the partner's direction belongs to
        // the blend arriving at the vertex, while x leaves it.
        if (b != nullptr && same_dir(c->partner(), x)) {
            if (exit != nullptr) {
                sys_warning(blending_error_code(BL_TOO_MANY_SM_EDS));
                failed = true;
                return false;
            }
            exit = x;
            exit_blend = b;
        } else if (x->partner() == nullptr || !smooth(x)) {
            failed = true;
            return false;
        }
        return true;
    });
    // exit_blend may have been set before a later edge failed, so it is cleared to keep it in step
    // with the null result.
    if (failed) {
        exit_blend = nullptr;
        return nullptr;
    }
    if (exit != nullptr && tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\tbi_blend_vertex_exit: coedge found ");
        debug_pointer(exit, debug_file_ptr);
    }
    return exit;
}

// Decides whether the blend on c runs over its start vertex into the next blend along the same
// faces. If so, the vertex gets a bi-blend attribute, the blends of the chain beyond are
// suspended, and the result is the coedge starting at the chain's far end. Null means no bi-blend
// here. n_smooth and smooth_edge are counted only once the first checks have passed.
COEDGE* find_bi_blend(COEDGE* c, ENTITY_LIST& blends, int& n_smooth, EDGE*& smooth_edge, ENTITY_LIST& suspended) {
    n_smooth = 0;
    smooth_edge = nullptr;
    if (c == nullptr) return nullptr;
    ATTRIB_BLEND* own = blended_in_list(c->edge(), blends);
    // A start that is already smooth needs no bi-blend, and a suspended blend belongs to a chain
    // handled from another edge.
    if (own == nullptr || coedge_start_smooth(c) || suspended.lookup(own) >= 0) return nullptr;
    VERTEX* v = c->start();
    n_smooth = count_smooth_edges(v, smooth_edge);
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\t%d smooth edges at vertex ", n_smooth);
    // A vertex already in the list is not given a second attribute: an existing bi-blend returns c
    // at once, and another kind of vertex blend excludes one.
    if (ATTRIB_BLEND* at_vertex = blended_in_list(v, blends)) {
        auto* vb = is_ATTRIB_VBLEND(at_vertex) ? static_cast<ATTRIB_VBLEND*>(at_vertex) : nullptr;
        return vb != nullptr && vb->is_bi_blend() ? c : nullptr;
    }
    ATTRIB_BLEND* exit_blend = nullptr;
    COEDGE* exit = bi_blend_vertex_exit(c, blends, exit_blend);
    // At least one smooth edge is needed for the blend to cross. With exactly one, the blend
    // beyond must also have no sheet yet.
    if (n_smooth == 0 || exit == nullptr || (n_smooth == 1 && exit_blend->nfaces() != 0)) return nullptr;
    // Rounds of other radii across a tangent edge step there: each ends flat on its own
    // (docs/blending.md, "Flat sheet ends").
    if (steps_to_other_round(c->edge(), v)) return nullptr;
    // Follow the chain of blended edges that carries on along the same two faces; each step
    // moves to another edge of the body, so the body's coedges bound the walk.
    COEDGE* last_exit = nullptr;
    walk_bound bound(coedge_walk_bound(c) + 2, walk_error());
    for (COEDGE* x = exit; x != nullptr;) {
        bound.step();
        // x leaves the vertex the other way from c, so its partner is the coedge that runs on in
        // c's loop. The chain ends when either side passes into another loop, or on return to c's
        // own edge.
        if (x->edge() == c->edge() || x->partner() == nullptr || c->partner() == nullptr ||
            c->loop() != x->partner()->loop() || c->partner()->loop() != x->loop())
            break;
        ATTRIB_BLEND* other = blended_in_list(x->edge(), blends);
        if (tracing(30)) {
            vorn_fprintf(debug_file_ptr, "\nexit coedge when prop bi-blend suspended is ");
            debug_pointer(x, debug_file_ptr);
            vorn_fprintf(debug_file_ptr, " with other_att ");
            debug_pointer(other, debug_file_ptr);
        }
        last_exit = x;
        // Each blend goes into the suspended list once, so a later call for one of its edges
        // returns early.
        if (other != nullptr && suspended.lookup(other) < 0) suspended.add(other);
        // The chain has come round to the far end of c's edge, so the blends form a ring and there
        // is nothing further to follow.
        if (x->end() == c->end()) break;
        ATTRIB_BLEND* ignored = nullptr;
        // x's partner starts at the far end of x, so the same exit search can be made at the next
        // vertex. The blend it reports is not needed, as it is looked up at the top of the loop.
        x = bi_blend_vertex_exit(x->partner(), blends, ignored);
    }
    auto* vb = new ATTRIB_VBLEND(v, 1.0, slope_continuous, bl_v_unset);
    vb->set_bi_blend(bl_v_bi_blend);
    // Once in the list, the vertex is found by later look-ups: a second call here takes the
    // existing bi-blend branch, and look_ahead_for_mate passes over it.
    blends.add(vb);
    if (tracing(10)) {
        vorn_fprintf(debug_file_ptr, "\neval. list given bi-blend vertex ");
        debug_pointer(v, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " att (%d in list is ) ", blends.lookup(vb));
        debug_pointer(vb, debug_file_ptr);
    }
    // last_exit runs away from the vertex, so its partner starts at the far end of the chain. If
    // the first exit already left the two loops, nothing was followed and c itself is returned.
    COEDGE* result = last_exit != nullptr ? last_exit->partner() : c;
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\nfind_bi_blend returning coedge ");
        debug_pointer(result, debug_file_ptr);
    }
    return result;
}
