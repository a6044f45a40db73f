// What each kind of interference tells the Boolean about the sheet edges and faces around it:
// where a sheet edge ends on the body (touching), where a spring edge meets body faces, where
// body edges of the support meet the sheet face, and which face pairs meet nowhere else.
// Edge, face (and through-face) and vertex interferences; `end` is 1 for the sheet coedge's
// start, -1 for its end, 0 for an interference inside it.
#include <cmath>

#include "rondext/blend_segments.hxx"
#include "rondext/boolean_records.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/supports.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

FACE* face_of(const COEDGE* c) { return c && c->loop() ? c->loop()->face() : nullptr; }
// The vertex must have a point; callers pass vertices that carry geometry.
position vertex_pos(const VERTEX* v) { return v->geometry()->coords(); }
FACE* sheet_face_of(COEDGE* sc) { return face_of(sc); }

// The edge parameter at the coedge's start.
double start_param_of(const COEDGE* x) {
    // On an edge running from 0 to 4, a forward coedge starts at 0 and a reversed one at 4.
    return x->sense() == FORWARD ? x->edge()->start_param() : x->edge()->end_param();
}

// Which vertex of the sheet edge a call concerns, and its parameter and position there.
struct sheet_end {
    EDGE* e;
    bool at_start;
    double t;
    position p;
    sheet_end(COEDGE* sc, int end) : e(sc->edge()) {
        // The start of a forward coedge and the end of a reversed coedge are both the edge's
        // start. An `end` of 0 is treated like -1.
        at_start = (end == 1) == (sc->sense() == FORWARD);
        t = at_start ? e->start_param() : e->end_param();
        p = vertex_pos(at_start ? e->start() : e->end());
    }
};

bl_convexity convexity_at(COEDGE* sc, int end, support_entity* s) {
    // A marker on the sheet coedge wins over one on its vertex for the given support. With
    // neither, callers must cope with an unknown convexity.
    if (ATT_BL_SEG* m = find_seg_attrib(sc)) return m->convexity();
    if (ATT_BL_SEG* m = find_seg_attrib(end == 1 ? sc->start() : sc->end(), s)) return m->convexity();
    return bl_convexity_unknown;
}

// The relations of a crossing at the sheet edge's end, before and after along the edge.
void crossing_relations(bl_convexity conv, bool at_start, curve_surf_rel& before, curve_surf_rel& after) {
    // On a convex blend the sheet edge goes from out to in at its start and from in to out at its
    // end; a concave blend gives the opposite. Without a convexity no side is claimed.
    if (conv == bl_convexity_unknown) {
        before = after = curve_unknown;
        return;
    }
    const bool convex = conv == bl_convexity_convex;
    before = at_start ? (convex ? curve_out : curve_in) : (convex ? curve_in : curve_out);
    after = before == curve_in ? curve_out : curve_in;
}

// The neighbour of the sheet coedge at the end concerned has no curve (or there is none).
bool neighbour_geometry_less(COEDGE* sc, int end) {
    // With an `end` of 0 there is no neighbour to ask, so the answer is true and callers skip
    // their walk round the vertex.
    COEDGE* nb = end == 1 ? sc->previous() : end == -1 ? sc->next() : nullptr;
    return nb == nullptr || nb->edge()->geometry() == nullptr;
}

// Visits r, then r's previous' partner and so on round r's start vertex until back at r.
template <class Visit>
void round_vertex(COEDGE* r, Visit&& visit) {
    COEDGE* x = r;
    // A null partner ends the walk early, so round an open vertex the faces beyond the gap are not
    // visited. The bound covers a ring that does not lead back to r.
    for (int steps = 0; x != nullptr && steps < ring_walk_bound; ++steps) {
        visit(x);
        x = x->previous() ? x->previous()->partner() : nullptr;
        if (x == r) return;
    }
}

// A coedge of the edge that starts at v.
COEDGE* leaving(EDGE* e, const VERTEX* v) {
    // The vertex must be an end of the edge, because the partner is taken without a second test.
    // The result is null if the edge has no coedge or the partner is missing.
    COEDGE* r = e ? e->coedge() : nullptr;
    if (r && r->start() != v) r = r->partner();
    return r;
}

bool has_marker(COEDGE* sc) { return find_seg_attrib(sc) != nullptr; }

}  // namespace

// ---- edge interferences ----------------------------------------------------------------------

void blend_int_edge::attach_touching_ints(COEDGE* sc, int end) {
    // Records the end of the sheet edge against both faces beside the support edge. Just the face
    // of the interior coedge can get a definite in or out; the face across the edge is left
    // unknown.
    auto* s = static_cast<support_edge*>(support_);
    const sheet_end at(sc, end);
    const double tb = after_info_.param;
    // When the blend runs across the edge neither side is the interior one, so the edge's own
    // coedge serves and the relations stay unknown.
    COEDGE* c = s->edge_dir() == bl_ed_across ? s->edge()->coedge() : interior_coed();
    if (c == nullptr) return;
    curve_surf_rel before = curve_unknown, after = curve_unknown;
    if (s->edge_dir() != bl_ed_across) crossing_relations(convexity_at(sc, end, s), at.at_start, before, after);
    record_edge_face_int(at.p, face_of(c), at.e, at.t, coedge_surface_param(c, tb, &point_), before, after);
    if (COEDGE* other = c->partner(); other && other != c)
        record_edge_face_int(at.p, face_of(other), at.e, at.t, coedge_surface_param(other, tb, &point_), curve_unknown,
                             curve_unknown);
    // The faces further round a vertex matter only if the crossing lies on that vertex, the sheet
    // coedge is marked and its neighbour has a curve.
    if (!has_marker(sc) || neighbour_geometry_less(sc, end) || bdry_ent_ == nullptr || !is_VERTEX(bdry_ent_)) return;
    auto* v = static_cast<VERTEX*>(bdry_ent_);
    round_vertex(leaving(s->edge(), v), [&](COEDGE* x) {
        // Faces already recorded with this sheet edge, such as the two above, are passed over so
        // that no second record is made.
        if (find_efint(at.e, face_of(x)) == nullptr)
            record_edge_face_int(at.p, face_of(x), at.e, at.t, coedge_surface_param(x, start_param_of(x), &point_),
                                 curve_unknown, curve_unknown);
    });
}

// Applies at the ends of the spring edge. The comparison is exact, so t must be the edge's own end
// value and not one computed again.
void blend_int_edge::attach_spring_ints(COEDGE* sc, double t, int capping) {
    EDGE* e = sc->edge();
    if (t != e->start_param() && t != e->end_param()) return;
    COEDGE* interior = interior_coed();
    if (interior == nullptr) return;
    const double ts = support_->param(point_, param_).t();
    FACE* f1 = face_of(interior);
    FACE* f2 = face_of(interior->partner());
    position p = point_;
    // At an end the vertex's position replaces the interference point, so that the record agrees
    // with the sheet's topology.
    if (t == e->start_param()) p = vertex_pos(e->start());
    if (t == e->end_param()) p = vertex_pos(e->end());
    // The spring runs along the support edge, which lies in both neighbouring faces, so it is
    // coincident with each of them before and after.
    record_edge_face_int(p, f1, e, t, coedge_surface_param(interior, ts, &point_), curve_coincident, curve_coincident);
    if (COEDGE* other = interior->partner(); other && other != interior)
        record_edge_face_int(p, f2, e, t, coedge_surface_param(other, ts, &point_), curve_coincident, curve_coincident);
    if (capping || bdry_ent_ == nullptr || !is_VERTEX(bdry_ent_)) return;
    auto* v = static_cast<VERTEX*>(bdry_ent_);
    // round_vertex needs a coedge that starts at the vertex, and one of the two sides of the edge
    // does.
    COEDGE* r = interior->start() == v ? interior : interior->partner();
    round_vertex(r, [&](COEDGE* x) {
        FACE* g = face_of(x);
        // The two faces beside the edge were recorded as coincident; visiting them again would add
        // an unknown relation for the same place.
        if (g != f1 && g != f2)
            record_edge_face_int(p, g, e, t, coedge_surface_param(x, start_param_of(x), &p), curve_unknown,
                                 curve_unknown);
    });
}

// Records the support edge, and at a vertex the other edges that meet there, against the sheet
// face.
void blend_int_edge::attach_body_ints(COEDGE* sc, int end) {
    auto* s = static_cast<support_edge*>(support_);
    EDGE* edge = s->edge();
    const double tb = before_info_.param, ta = after_info_.param;
    // Inside a sheet edge, equal parameters before and after mean that nothing changes along the
    // support edge, so there is nothing to record.
    if (end == 0 && tb == ta) return;
    // A closed sheet edge on a periodic support curve has no real end here unless the two
    // parameters differ noticeably.
    if (end != 0 && sc->start() == sc->end() && s->crv() && s->crv()->periodic() && std::fabs(tb - ta) < spring_respar())
        return;
    FACE* S = sheet_face_of(sc);
    const par_pos uv = blend_uv();
    record_edge_face_int(point_, S, edge, ta, uv, curve_coincident, curve_coincident);
    // Where the parameter jumps, for example from 6.28 to 0 at the ends of a closed edge, the same
    // point is recorded at both values.
    if (tb != ta) record_edge_face_int(point_, S, edge, tb, uv, curve_coincident, curve_coincident);
    if (bdry_ent_ == nullptr || !is_VERTEX(bdry_ent_)) return;
    auto* v = static_cast<VERTEX*>(bdry_ent_);
    COEDGE* r = leaving(edge, v);
    if (r == nullptr) return;
    const unit_vector d0 = coedge_start_dir(r);
    bool have_curvature = false;
    vector k0;
    // Partner then next gives another coedge leaving the same vertex, so directions and curvatures
    // taken at the coedge starts can be compared directly.
    COEDGE* x = r->partner() ? r->partner()->next() : nullptr;
    for (int steps = 0; x != nullptr && x != r && steps < ring_walk_bound; ++steps) {
        // The support edge itself was recorded above as coincident.
        if (x->edge() != r->edge()) {
            curve_surf_rel rel = curve_unknown;
            const box b = get_edge_box(x->edge());
            const double diagonal = (b.high() - b.low()).len();
            // The cross product is the sine of the angle between the directions. Scaling by the
            // edge's box keeps the drift along the edge below resabs: with a diagonal of 10 and a
            // resabs of 1e-6 the sine must be below 1e-7. An empty or point-sized box is not
            // tested.
            if (diagonal > 0.0 && (coedge_start_dir(x) * d0).len() < resabs / diagonal) {
                if (!have_curvature) {
                    k0 = coedge_start_curv(r);
                    have_curvature = true;
                }
                // Equal tangents alone are not enough; the curvature has to agree before the edge
                // counts as lying in the sheet face. The support edge's curvature is worked out
                // once, when first needed.
                if ((coedge_start_curv(x) - k0).len() < resnor) rel = curve_coincident;
            }
            record_edge_face_int(point_, S, x->edge(), start_param_of(x), uv, rel, rel);
        }
        x = x->partner() ? x->partner()->next() : nullptr;
    }
}

// A face pair recorded with no intersection edge tells the Boolean that the sheet face and that
// body face do not need intersecting. Only a crossing at a vertex brings in such faces.
void blend_int_edge::attach_non_ints(COEDGE* sc, int) {
    if (bdry_ent_ == nullptr || !is_VERTEX(bdry_ent_)) return;
    COEDGE* interior = interior_coed();
    if (interior == nullptr) return;
    auto* v = static_cast<VERTEX*>(bdry_ent_);
    FACE* S = sheet_face_of(sc);
    round_vertex(interior->start() == v ? interior : interior->partner(),
                 [&](COEDGE* x) { record_face_face_int(S, face_of(x), nullptr); });
}

// ---- face interferences ----------------------------------------------------------------------

namespace {

// Two coedges, or one coedge with two parameters, mean a vertex. The second case is the one
// make_int sets up on a closed edge, for example with 6.28 and 0.
bool through_vertex(const face_face_int* r) { return r->coedge1 != r->coedge2 || r->edge_param != r->edge_param2; }

// The next coedge round the crossing: round the vertex, or across the one edge.
COEDGE* round_crossing(const face_face_int* r, COEDGE* x) {
    // At a vertex the walk goes through the faces round it. In the middle of an edge it just
    // alternates between the two sides.
    if (through_vertex(r)) return x->previous() ? x->previous()->partner() : nullptr;
    return x->partner();
}

}  // namespace

// Records the sheet edge's end against the support face, then against the face of a boundary edge
// the spring runs along, and finally against the remaining faces round the crossing.
void blend_int_face::attach_touching_ints(COEDGE* sc, int end) {
    auto* s = static_cast<support_face*>(support_);
    const sheet_end at(sc, end);
    const bl_convexity conv = convexity_at(sc, end, s);
    curve_surf_rel before = curve_unknown, after = curve_unknown;
    // A tangent support is touched and not crossed, so the relation is the same before and after
    // and depends on convexity alone.
    if (conv != bl_convexity_unknown && s->tangent())
        before = after = conv == bl_convexity_convex ? curve_in_tangent : curve_out_tangent;
    else
        crossing_relations(conv, at.at_start, before, after);
    record_edge_face_int(at.p, s->face(), at.e, at.t, s->param(point(), param()).uv(), before, after);
    face_face_int* r = ff_int_;
    const bool reversed = s->reversed() != 0;
    // Picks the side of the crossing that the sheet coedge does not cover: before at its start and
    // after at its end, exchanged when the support is reversed.
    const bl_containment k = (end == -1) == reversed ? this->before() : this->after();
    if (k.on() && r->coedge1 != nullptr) {
        bool side = (end == 1) == reversed;
        // For the start of a coedge on a support that is not reversed, side begins as false; a
        // coedge_order of 0 turns it to true, so coedge2 and edge_param2 are used.
        if (r->coedge_order == 0) side = !side;
        COEDGE* c = side ? r->coedge2 : r->coedge1;
        const double tc = side ? r->edge_param2 : r->edge_param;
        if (c != nullptr)
            record_edge_face_int(at.p, face_of(c), at.e, at.t, coedge_surface_param(c, tc, &point()), curve_unknown,
                                 curve_unknown);
    }
    if (!has_marker(sc) || neighbour_geometry_less(sc, end) || r->coedge1 == nullptr || r->coedge2 == nullptr) return;
    COEDGE* x = r->coedge2;
    for (int steps = 0; x != nullptr && steps < ring_walk_bound; ++steps) {
        if (find_efint(at.e, face_of(x)) == nullptr) {
            // At a vertex each coedge has the parameter of its own start; within a single edge the
            // crossing's parameter serves both sides.
            const double tx = through_vertex(r) ? start_param_of(x) : r->edge_param2;
            record_edge_face_int(at.p, face_of(x), at.e, at.t, coedge_surface_param(x, tx, &point()), curve_unknown,
                                 curve_unknown);
        }
        x = round_crossing(r, x);
        if (x == r->coedge2) break;
    }
}

// Records the spring edge as coincident with the support face at its ends, and against the faces
// across the boundary where it crosses.
void blend_int_face::attach_spring_ints(COEDGE* sc, double t, int capping) {
    auto* s = static_cast<support_face*>(support_);
    face_face_int* r = ff_int_;
    EDGE* e = sc->edge();
    const bool at_end = t == e->start_param() || t == e->end_param();
    bool cross = r->coedge1 != nullptr && !(before().on() && after().on());
    // A spring that runs along the boundary on both sides still counts as crossing at the end of
    // its sheet edge, or where the face on the far side changes.
    if (!cross && r->coedge1 != nullptr)
        cross = at_end || (r->coedge2 && face_of(r->coedge1->partner()) != face_of(r->coedge2->partner()));
    // If the support face is also on the other side of the edge, as at a seam, the spring does not
    // leave the face and no other face is involved.
    if (r->coedge1 != nullptr && r->coedge1 == r->coedge2 && face_of(r->coedge1->partner()) == s->face()) cross = false;
    if (!at_end && !cross) return;
    position p = point();
    if (t == e->start_param()) p = vertex_pos(e->start());
    else if (t == e->end_param()) p = vertex_pos(e->end());
    if (at_end) record_edge_face_int(p, s->face(), e, t, s->param(p, param()).uv(), curve_coincident, curve_coincident);
    if (!cross || r->coedge2 == nullptr) return;
    // The order decides which coedge belongs to the side before the crossing; the parameters must
    // be exchanged together with the coedges.
    const bool first_side = r->coedge_order == 0;
    COEDGE* c1 = (first_side ? r->coedge1 : r->coedge2)->partner();
    const double t1 = first_side ? r->edge_param : r->edge_param2;
    COEDGE* c2 = (first_side ? r->coedge2 : r->coedge1)->partner();
    const double t2 = first_side ? r->edge_param2 : r->edge_param;
    const curve_surf_rel rel1 = before().on() ? curve_coincident : curve_unknown;
    const curve_surf_rel rel2 = after().on() ? curve_coincident : curve_unknown;
    // When capping, only a face whose edge the spring runs along is recorded; otherwise both far
    // faces are. Running along the edge also makes the relation coincident.
    if (c1 && (before().on() || capping == 0))
        record_edge_face_int(p, face_of(c1), e, t, coedge_surface_param(c1, t1, &p), rel1, rel1);
    if (c2 && (after().on() || capping == 0))
        record_edge_face_int(p, face_of(c2), e, t, coedge_surface_param(c2, t2, &p), rel2, rel2);
}

// Records the body edges at the crossing against the sheet face, with the side each edge is on
// before and after the crossing.
void blend_int_face::attach_body_ints(COEDGE* sc, int end) {
    auto* s = static_cast<support_face*>(support_);
    face_face_int* r = ff_int_;
    if (r->coedge1 == nullptr && r->coedge2 == nullptr) return;
    FACE* S = sheet_face_of(sc);
    const par_pos uv = blend_uv();
    if (through_vertex(r) && r->coedge2 != nullptr) {
        COEDGE* x = r->coedge2;
        for (int steps = 0; x != nullptr && steps < ring_walk_bound; ++steps) {
            // The edges the crossing itself names are left for the end of the method, where their
            // relations are known; the others at the vertex get unknown ones.
            const bool on_crossing = (r->coedge1 && x->edge() == r->coedge1->edge()) || x->edge() == r->coedge2->edge();
            if (!on_crossing) record_edge_face_int(point(), S, x->edge(), start_param_of(x), uv, curve_unknown, curve_unknown);
            x = x->previous() ? x->previous()->partner() : nullptr;
            if (x == r->coedge2) break;
        }
    }
    int code1 = 3, code2 = 3;
    // The codes pair each coedge with the containment on its own side of the crossing, so an order
    // of 2 exchanges low and high.
    if (r->coedge_order == 0) {
        code1 = r->low_cont;
        code2 = r->high_cont;
    } else if (r->coedge_order == 2) {
        code1 = r->high_cont;
        code2 = r->low_cont;
    }
    // The spring is running along this one edge in the middle of the sheet edge, so there is no
    // separate meeting to record.
    if (r->coedge1 == r->coedge2 && (code1 == cont_on || code2 == cont_on) && end == 0 &&
        std::fabs(r->edge_param - r->edge_param2) < resnor)
        return;
    const bl_convexity conv = convexity_at(sc, end, s);
    curve_surf_rel r1, r2;
    if (conv != bl_convexity_unknown && s->tangent()) {
        r1 = r2 = conv == bl_convexity_convex ? curve_out_tangent : curve_in_tangent;
    } else {
        r1 = r->low_cont == cont_in || r->low_cont == cont_on ? curve_in : curve_out;
        r2 = r->high_cont == cont_in || r->high_cont == cont_on ? curve_in : curve_out;
        // Reversal and concavity each turn the sides over, so both together cancel. Low in and
        // high out give in and out on a plain convex support, and out and in if just one of the
        // two applies.
        if ((s->reversed() != 0) != (conv == bl_convexity_concave)) {
            r1 = r1 == curve_in ? curve_out : curve_in;
            r2 = r2 == curve_in ? curve_out : curve_in;
        }
    }
    auto record_coedge = [&](COEDGE* c, double t, int code) {
        // Relations are stored along the edge, so a reversed coedge exchanges them. An edge the
        // spring runs along lies in the sheet face and is coincident on both sides.
        const bool forward = c->sense() == FORWARD;
        const curve_surf_rel low = code == cont_on ? curve_coincident : forward ? r1 : r2;
        const curve_surf_rel high = code == cont_on ? curve_coincident : forward ? r2 : r1;
        record_edge_face_int(point(), S, c->edge(), t, uv, low, high);
    };
    if (r->coedge1 != nullptr) record_coedge(r->coedge1, r->edge_param, code1);
    // When both entries name the same coedge at one parameter, the first record already covers the
    // meeting.
    if (r->coedge2 != nullptr && (r->coedge1 != r->coedge2 || std::fabs(r->edge_param - r->edge_param2) > resnor))
        record_coedge(r->coedge2, r->edge_param2, code2);
}

// Pairs the sheet face, with no intersection edge, with the faces round the crossing: those at the
// vertex, or the two beside a single edge.
void blend_int_face::attach_non_ints(COEDGE* sc, int) {
    face_face_int* r = ff_int_;
    if (r->coedge2 == nullptr) return;
    FACE* S = sheet_face_of(sc);
    COEDGE* x = r->coedge2;
    for (int steps = 0; x != nullptr && steps < ring_walk_bound; ++steps) {
        record_face_face_int(S, face_of(x), nullptr);
        x = round_crossing(r, x);
        if (x == r->coedge2) break;
    }
}

// ---- vertex interferences --------------------------------------------------------------------

void blend_int_vertex::attach_touching_ints(COEDGE* sc, int end) {
    // A vertex support has no relation of its own to give. A marked sheet edge is recorded with
    // unknown relations against the faces round the vertex that have no record with it yet.
    if (!has_marker(sc) || ent_ == nullptr || !is_VERTEX(ent_)) return;
    auto* v = static_cast<VERTEX*>(ent_);
    const sheet_end at(sc, end);
    const position p = point();
    round_vertex(leaving(v->edge(), v), [&](COEDGE* x) {
        if (find_efint(at.e, face_of(x)) == nullptr)
            record_edge_face_int(p, face_of(x), at.e, at.t, coedge_surface_param(x, start_param_of(x), &p),
                                 curve_unknown, curve_unknown);
    });
}
