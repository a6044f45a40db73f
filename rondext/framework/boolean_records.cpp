// The Boolean's records of an entity-entity blend's sheet faces: the shared record makers and
// the face driver, whose passes walk a sheet face's coedges and hand each marked coedge, and
// each run of capping coedges between the blend's vertices, to its interferences and supports.
#include "rondext/boolean_records.hxx"

#include <cmath>

#include "crossor/surf_surf.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/startup.hxx"
#include "rondext/supports.hxx"
#include "rondix/blend_info_markers.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// Turns the blend's segment markers on a sheet face into intersection records for the Boolean.
// attach_sheet_face_ints drives the work: it first attaches spring, cross and cap intersections,
// and then, outside cap mode, global intersections, non-intersections and empty face pairs. Each
// pass reads the markers from coedges and vertices and calls the interferences they name. The
// record makers look for an existing attribute before creating one, so repeated calls extend or
// keep what is there. Ring walks are bounded, so a damaged ring cannot loop for ever.
FACE* face_of(const COEDGE* c) { return c && c->loop() ? c->loop()->face() : nullptr; }

// Goes up from the edge's own coedge, so an edge without a face, or whose face is in no shell or
// lump, gives null.
BODY* body_of_edge(EDGE* e) {
    COEDGE* c = e->coedge();
    FACE* f = face_of(c);
    if (f == nullptr || f->shell() == nullptr || f->shell()->lump() == nullptr) return nullptr;
    return f->shell()->lump()->body();
}

template <class Visit>
void for_each_coedge(FACE* face, Visit&& visit) {
    // Visits the coedges of each loop in turn, ending at the first coedge again or at null for an
    // open loop. An edge with two coedges on the face is visited twice, so visitors that create
    // records must check for existing ones.
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        COEDGE* first = l->start();
        COEDGE* c = first;
        for (int steps = 0; c != nullptr && steps < ring_walk_bound; ++steps) {
            visit(c);
            c = c->next();
            if (c == first) break;
        }
    }
}

template <class Visit>
void for_each_face_of(BODY* body, Visit&& visit) {
    // A null body simply visits nothing.
    for (LUMP* lu = body ? body->lump() : nullptr; lu != nullptr; lu = lu->next())
        for (SHELL* sh = lu->shell(); sh != nullptr; sh = sh->next())
            for (FACE* f = sh->face(); f != nullptr; f = f->next()) visit(f);
}

ATT_BL_SEG* spring_marker(const COEDGE* c) {
    ATT_BL_SEG* m = c ? find_seg_attrib(c) : nullptr;
    return m && m->spring() ? m : nullptr;
}
ATT_BL_SEG* cross_marker(const COEDGE* c) {
    ATT_BL_SEG* m = c ? find_seg_attrib(c) : nullptr;
    return m && m->cross() ? m : nullptr;
}

// The marker of the first of the blend's supports (in list order) found at the vertex.
ATT_BL_SEG* blend_vertex_marker(const VERTEX* v, ATT_BL_ENT* att) {
    int steps = 0;
    for (support_entity* s = att->support(); s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps)
        if (ATT_BL_SEG* m = find_seg_attrib(v, s); m != nullptr && m->start() && m->start()->support() == s) return m;
    return nullptr;
}

// The interferences of a segment from its start to its end along its support, with their
// place: 1 the first, -1 the end one, 0 between (the first keeps 1 when it is also the end).
template <class Visit>
void walk_segment(const ATT_BL_SEG* s, Visit&& visit) {
    blend_int* from = s->start();
    blend_int* to = s->end();
    if (from == nullptr) return;
    const bool backward = from->support()->reversed() != 0;
    visit(from, 1);
    if (to == nullptr || from == to) return;
    // The support's list runs in parameter order, so a segment on a reversed support is followed
    // through prev_int.
    blend_int* x = backward ? from->prev_int() : from->next_int();
    for (int steps = 0; x != nullptr && steps < ring_walk_bound; ++steps) {
        if (*x == *to) {
            visit(x, -1);
            return;
        }
        visit(x, 0);
        x = backward ? x->prev_int() : x->next_int();
    }
}

// The parameter of the interference on the sheet edge of c: the spring parameter, negated when
// the support and the coedge run opposite ways, brought nearest the middle of a closed edge.
double edge_param_of(const blend_int* i, const COEDGE* c) {
    double p = i->param();
    const bool support_reversed = i->support()->reversed() != 0;
    const bool forward = c->sense() == FORWARD;
    // Example: a forward coedge on a reversed support turns parameter 2 into -2, while two
    // reversed ones leave it at 2.
    if (support_reversed == forward) p = -p;
    const EDGE* e = c->edge();
    if (c->start() == c->end() && e->geometry() && e->geometry()->equation().periodic()) {
        const double period = e->geometry()->equation().param_period();
        const double mid = 0.5 * (e->start_param() + e->end_param());
        // Shifts by whole periods. With period 6, middle 3 and p = -1, the ratio -4/6 rounds to -1
        // and p becomes 5, inside the edge's range 0 to 6.
        if (period > 0.0) p -= period * std::round((p - mid) / period);
    }
    return p;
}

// Attaches spring intersections on the primary side of the edge, then body intersections on c
// itself. The coedge must carry a marker that has a start.
void spring_pass_1(COEDGE* c, int cap_mode) {
    ATT_BL_SEG* s = find_seg_attrib(c);
    support_entity* s1 = s->start()->support();
    COEDGE* c2 = c;
    ATT_BL_SEG* s2 = s;
    // Works from the partner when this marker is not the primary one, falling back to c if the
    // partner has no usable marker.
    if (!s->primary() && c->partner() != nullptr) {
        c2 = c->partner();
        s2 = find_seg_attrib(c2);
        if (s2 == nullptr || s2->start() == nullptr) {
            c2 = c;
            s2 = s;
        }
    }
    EDGE* e = c2->edge();
    const bool forward = c2->sense() == FORWARD;
    walk_segment(s2, [&](blend_int* i, int place) {
        // The segment ends take the exact edge end parameters rather than computed ones, so they
        // match the vertices. On a reversed coedge of an edge from 0 to 10, the first gets 10 and
        // the last 0.
        const double t = place == 1    ? (forward ? e->start_param() : e->end_param())
                         : place == -1 ? (forward ? e->end_param() : e->start_param())
                                       : edge_param_of(i, c2);
        i->attach_spring_ints(c2, t, cap_mode);
    });
    walk_segment(s, [&](blend_int* i, int place) { i->attach_body_ints(c, place); });
    // The edge may be reached again from its other coedge, so the spring attribute is added only
    // if it has none.
    if (find_attrib(c->edge(), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_SPRING_TYPE) == nullptr)
        new ATTRIB_SPRING(c->edge(), s1->lateral_face(), nullptr);
}

void spring_pass_2(COEDGE* c) {
    walk_segment(find_seg_attrib(c), [&](blend_int* i, int place) { i->attach_non_ints(c, place); });
}

// Handles each end of the cross coedge on its own, and only where the marker's interference lies
// within resabs of that end. The place is 1 for a coedge's start and -1 for its end.
void cross_pass(COEDGE* c, ATT_BL_SEG* s) {
    if (s->start() == nullptr || s->end() == nullptr) return;
    const bool at_start = (s->start()->point() - c->start_pos()).len() < resabs;
    const bool at_end = (s->end()->point() - c->end_pos()).len() < resabs;
    if (at_start) s->start()->attach_touching_ints(c, 1);
    if (at_end) s->end()->attach_touching_ints(c, -1);
    // An unmarked neighbour belongs to a cap, and it meets this interference at its start going
    // forward and at its end going back.
    if (at_end && find_seg_attrib(c->next()) == nullptr) s->end()->attach_body_ints(c->next(), 1);
    if (at_start && find_seg_attrib(c->previous()) == nullptr) s->start()->attach_body_ints(c->previous(), -1);
}

// The run of coedges without markers ending at b, from the nearest coedge back whose start
// vertex belongs to the blend; null when the loop has none (the walk is bounded by the loop).
COEDGE* cap_run_start(COEDGE* b, ATT_BL_ENT* att) {
    COEDGE* a = b;
    for (int steps = 0; a != nullptr && steps < ring_walk_bound; ++steps) {
        if (blend_vertex_marker(a->start(), att) != nullptr) return a;
        a = a->previous();
        // Back at b means the whole loop was searched without a blend vertex.
        if (a == b) return nullptr;
    }
    return nullptr;
}

// Both ends of the run must have a marker, or nothing is attached. Touching intersections need an
// edge with a curve, so an edge without geometry is skipped.
void cap_pass_1(COEDGE* a, COEDGE* b, ATT_BL_ENT* att) {
    ATT_BL_SEG* sa = blend_vertex_marker(a->start(), att);
    ATT_BL_SEG* sb = blend_vertex_marker(b->end(), att);
    if (sa == nullptr || sb == nullptr) return;
    if (a->edge()->geometry()) sa->start()->attach_touching_ints(a, 1);
    if (b->edge()->geometry()) sb->start()->attach_touching_ints(b, -1);
    // Body intersections are attached here only when the neighbour beyond the run is unmarked.
    // Beside a cross coedge, cross_pass attaches them from its own side.
    if (find_seg_attrib(b->next()) == nullptr) sb->start()->attach_body_ints(b, -1);
    if (find_seg_attrib(a->previous()) == nullptr) sa->start()->attach_body_ints(a, 1);
}

void cap_pass_2(COEDGE* a, COEDGE* b, ATT_BL_ENT* att) {
    ATT_BL_SEG* sa = blend_vertex_marker(a->start(), att);
    ATT_BL_SEG* sb = blend_vertex_marker(b->end(), att);
    if (sa == nullptr || sb == nullptr) return;
    // Non-intersections are recorded only when the run leaves and returns to the same support.
    if (sa->start()->support() != sb->start()->support()) return;
    sa->start()->attach_non_ints(a, 1);
    sb->start()->attach_non_ints(b, -1);
}

// Runs the cap pass on every run of unmarked coedges between the blend's vertices.
template <class Pass>
void for_each_cap_run(FACE* face, ATT_BL_ENT* att, Pass&& pass) {
    for_each_coedge(face, [&](COEDGE* c) {
        // A run is found from its last coedge, which must be unmarked and end at a blend vertex;
        // cap_run_start then looks back for its beginning.
        if (find_seg_attrib(c) != nullptr || blend_vertex_marker(c->end(), att) == nullptr) return;
        if (COEDGE* a = cap_run_start(c, att)) pass(a, c);
    });
}

// A new intersection of edge e at parameter t standing for [t - d, t + d], linked before next.
edge_face_int* new_edge_face_record(edge_face_int* next, const position& p, EDGE* e, double t, double d,
                                    const par_pos& uv, curve_surf_rel low, curve_surf_rel high) {
    auto* cs = new curve_surf_int(nullptr, p, t, low, high);
    cs->surf_uv = uv;
    // This interval is how a later call recognises the same intersection: t = 2 with d = 0.001
    // covers 1.999 to 2.001.
    cs->low_param = t - d;
    cs->high_param = t + d;
    return new edge_face_int(next, e, cs);
}

}  // namespace

// Keeps the edge's records for the face in increasing parameter order and merges one that overlaps
// a known interval. An intersection at an end of the edge is snapped to the vertex and recorded
// there too.
void record_edge_face_int(const position& p, FACE* f, EDGE* e, double t, const par_pos& uv, curve_surf_rel low,
                          curve_surf_rel high) {
    double d = resabs;
    if (e->geometry() != nullptr) {
        // Turns the distance tolerance into a parameter tolerance: where the curve moves 10 units
        // per unit of parameter, d is a tenth of resabs. The edge parameter is negated to reach
        // the curve when the edge is reversed. With zero speed or no curve, d stays at resabs.
        const double speed = e->geometry()->equation().eval_deriv(e->sense() == REVERSED ? -t : t).len();
        if (speed > 0.0) d = resabs / speed;
    }
    VERTEX* v = nullptr;
    // Snapping t to the exact end parameter keeps the record consistent with the vertex stored in
    // it.
    if (std::fabs(t - e->start_param()) < d) {
        v = e->start();
        t = e->start_param();
    } else if (std::fabs(t - e->end_param()) < d) {
        v = e->end();
        t = e->end_param();
    }
    edge_face_int* kept = nullptr;
    ATTRIB_EFINT* known = find_efint(e, f);
    if (known != nullptr) {
        edge_face_int* before = nullptr;
        edge_face_int* x = known->int_list();
        // Passes over records that lie wholly below the new interval. For t = 3 among records at 2
        // and 5, before stops at 2 and x at 5, so the new one is linked between them.
        for (int steps = 0; x != nullptr && x->cs_int && x->cs_int->high_param < t - d && steps < ring_walk_bound;
             ++steps) {
            before = x;
            x = x->next;
        }
        if (x != nullptr && x->cs_int && x->cs_int->low_param < t + d) {
            // The same intersection: only the relations not yet known are filled.
            if (x->cs_int->low_rel == curve_unknown) x->cs_int->low_rel = low;
            if (x->cs_int->high_rel == curve_unknown) x->cs_int->high_rel = high;
            kept = x;
        } else {
            kept = new_edge_face_record(x, p, e, t, d, uv, low, high);
            // With no record before it, the new one becomes the head, so the attribute's list
            // pointer must change.
            if (before) before->next = kept;
            else known->set_int_list(kept);
        }
    } else {
        kept = new_edge_face_record(nullptr, p, e, t, d, uv, low, high);
        new ATTRIB_EFINT(e, f, kept, e->start_param(), e->end_param());
    }
    // Applies to a reused record as well as a new one, so both end with the same body and
    // relation.
    kept->body = body_of_edge(e);
    kept->rel = ef_inside;
    if (v != nullptr) {
        kept->vertex = v;
        // The vertex attribute refers to the same record as the edge's, and is added only if the
        // vertex has none for this face.
        if (find_vfint(v, f) == nullptr) new ATTRIB_EFINT(v, f, kept, 0, 0);
    }
}

// A null curve makes an empty record when the pair has none and changes nothing when it has one. A
// curve is added at the tail; if the record was empty, the tail is the list head itself, so the
// curve becomes the first.
void record_face_face_int(FACE* f, FACE* g, surf_surf_int* curve) {
    ATTRIB_FACEINT* known = find_faceint(f, g);
    if (known == nullptr) {
        new ATTRIB_FACEINT(f, g, curve);
        return;
    }
    if (curve == nullptr) return;
    surf_surf_int** tail = &known->int_list;
    for (int steps = 0; *tail != nullptr && steps < ring_walk_bound; ++steps) tail = &(*tail)->next;
    *tail = curve;
}

// Marks two faces as not meeting, with an empty record for every edge of each against the other
// and for the pair itself. Existing edge records are kept, so known intersections are not
// overwritten.
void record_no_face_ints(FACE* f, FACE* g) {
    auto empty_records = [](FACE* of, FACE* against) {
        for_each_coedge(of, [&](COEDGE* c) {
            EDGE* e = c->edge();
            if (find_efint(e, against) == nullptr) new ATTRIB_EFINT(e, against, nullptr, e->start_param(), e->end_param());
        });
    };
    empty_records(f, g);
    empty_records(g, f);
    record_face_face_int(f, g, nullptr);
}

// Takes t in the edge's direction and negates it for a reversed coedge. The coedge must lie on a
// face that has a surface.
par_pos coedge_surface_param(COEDGE* c, double t, const position* p) {
    const double tc = c->sense() == REVERSED ? -t : t;
    const bool has_pcurve = c->geometry() != nullptr && c->geometry()->has_equation();
    // The pcurve value serves only as a starting guess, which helps pick the right parameter where
    // the surface has several for one point, as at a periodic seam.
    const par_pos guess = has_pcurve ? c->geometry()->equation().eval_position(tc) : par_pos();
    const position at = p ? *p : coedge_param_pos(c, tc);
    const surface& s = face_of(c)->geometry()->equation();
    return s.param(at, has_pcurve ? &guess : nullptr);
}

// Spring and cross coedges come first and cap runs second; cap mode stops there.
void attach_sheet_face_ints(FACE* face, ATT_BL_ENT* att, BODY* blank, int cap_mode) {
    for_each_coedge(face, [&](COEDGE* c) {
        if (spring_marker(c)) spring_pass_1(c, cap_mode);
        else if (ATT_BL_SEG* s = cross_marker(c)) cross_pass(c, s);
    });
    for_each_cap_run(face, att, [&](COEDGE* a, COEDGE* b) { cap_pass_1(a, b, att); });
    if (cap_mode) return;
    int steps = 0;
    for (support_entity* s = att->support(); s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps)
        for_each_coedge(face, [&](COEDGE* c) {
            // Tells whether a coedge is a spring of support s. A spring coedge is handed over as a
            // coedge; a vertex is handed over only if neither the coedge ending there nor the next
            // one is a spring of s, so a spring's own end is not attached a second time.
            auto on_s = [&](const COEDGE* x) {
                ATT_BL_SEG* m = spring_marker(x);
                return m && m->start() && m->start()->support() == s;
            };
            if (on_s(c)) s->attach_global_ints(c, nullptr, face);
            else if (!on_s(c->next()) && find_seg_attrib(c->end(), s) && find_seg_attrib(c->end(), s)->start() &&
                     find_seg_attrib(c->end(), s)->start()->support() == s)
                s->attach_global_ints(nullptr, c->end(), face);
        });
    for_each_coedge(face, [&](COEDGE* c) {
        if (spring_marker(c)) spring_pass_2(c);
    });
    for_each_cap_run(face, att, [&](COEDGE* a, COEDGE* b) { cap_pass_2(a, b, att); });
    // Without a blank body there is nothing for the supports to be recorded against, so this step
    // is left out.
    if (blank != nullptr) {
        steps = 0;
        for (support_entity* s = att->support(); s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps)
            s->attach_non_ints(face);
    }
    // Face pairs that already have a record keep their curves, because a null curve adds nothing
    // to them.
    if (!abl_remote_ints_option.on())
        for_each_face_of(blank, [&](FACE* g) { record_face_face_int(face, g, nullptr); });
}
