// Removing edges that separate nothing: isolated point loops, slits dangling into a face and
// edges between two faces (or two loops of one face) on one oriented surface
// (docs/booleans.md, "Merging").
#include <cmath>

#include "bounded_walks.hxx"
#include "merge_helpers.hxx"
#include "setrix/same_geometry.hxx"
#include "solcore/attrib.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix/euler_ops.hxx"

// Takes edges out of a body when the two sides they separate can become one, and gathers or
// deletes the vertices they leave behind. merge_edge_list hands each live edge to merge_one_edge,
// which rejects what it cannot treat, fills an edge_merge record and stops at seams. Control then
// goes to merge_in_one_loop when both coedges share a loop, or to loops_may_join followed by
// join_sides when they do not. Both routes relink the neighbouring coedges first and end in
// settle_vertices, which loses the coedges and the edge. The refusals come before the first change
// to the topology, so a refused edge stays as it was.
module_debug merge_module_header("merge");
// Consulted only when the caller passes no keep_face predicate; off by default, so the face of the
// edge's first coedge survives.
option_header keep_second_face("keep_second_face", 0);

using namespace merge_detail;

namespace merge_detail {

bool starts_at_singularity(COEDGE* coedge) {
    if (coedge == nullptr || coedge->loop() == nullptr) return false;
    if (coedge_start_at_apex(coedge)) return true;
    // A surface normal of zero length marks a singular point, where the surface has no tangent
    // plane.
    return coedge_start_norm(coedge).len() == 0;
}

bool ends_at_singularity(COEDGE* coedge) {
    if (coedge == nullptr || coedge->loop() == nullptr || coedge->end() == nullptr) return false;
    FACE* face = coedge->loop()->face();
    // Without a surface equation no normal can be evaluated, so the answer is false and the end
    // counts as regular.
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return false;
    const surface& s = face->geometry()->equation();
    const position end = coedge->end_pos();
    return s.eval_normal(s.param(end)).len() == 0;
}

}  // namespace merge_detail

namespace {

// A point loop at v on the face: a curve-less edge from v to v with one coedge, put first.
void make_isolated_loop(FACE* face, VERTEX* v) {
    // The new edge has no curve, and joining the coedge to itself makes it a ring of one, so walks
    // over next and previous still close. The loop goes in front of the face's loop chain.
    note("make isolated loop\n");
    EDGE* edge = new EDGE(v, v, nullptr, FORWARD);
    if (!v->edge_linked(edge)) v->add_edge(edge);
    COEDGE* coedge = new COEDGE(edge, FORWARD, nullptr, nullptr);
    join(coedge, coedge);
    LOOP* loop = new LOOP(coedge, face->loop());
    coedge->set_loop(loop);
    loop->set_face(face);
    face->set_loop(loop);
}

par_pos pcurve_point(COEDGE* coedge, double t) { return coedge->geometry()->equation().eval_position(t); }

// Moves the second face's parameter curves by whole periods so that they meet the first face's
// across the joining edge.
void shift_face_pcurves(COEDGE* c1, COEDGE* c2, FACE* f2) {
    // This must run while the second face still owns its loops, because the shift at the end walks
    // f2's loop chain; join_sides empties that chain right afterwards.
    if (f2->geometry() == nullptr || !f2->geometry()->has_equation()) return;
    const surface& s = f2->geometry()->equation();
    if (!s.parametric() || c1->geometry() == nullptr || c2->geometry() == nullptr) return;
    if (!s.periodic_u() && !s.periodic_v()) return;
    interval range = c1->edge()->param_range();
    if (c1->sense() == REVERSED) range = -range;
    const par_pos a = pcurve_point(c1, range.start_pt());
    // The coedges run in opposite directions, so their parameter curves take parameters of
    // opposite sign. For a forward c1 on an edge with range 2 to 5, c1 is evaluated at 2 and c2 at
    // -2, which is the same point of the edge.
    const par_pos b = pcurve_point(c2, -range.start_pt());
    double du = a.u - b.u, dv = a.v - b.v;
    // A gap of less than half a period means both faces already use the same period. With a period
    // of 6, a gap of 0.1 is dropped and a gap of 6 is kept as the shift.
    if (!s.periodic_u() || std::fabs(du) < 0.5 * s.param_period_u()) du = 0;
    if (!s.periodic_v() || std::fabs(dv) < 0.5 * s.param_period_v()) dv = 0;
    if (du == 0 && dv == 0) return;
    for (LOOP* loop = f2->loop(); loop != nullptr; loop = loop->next())
        for (COEDGE* c : next_chain(loop->start()))
            if (c->geometry() != nullptr) c->geometry()->shift(par_vec{du, dv});
}

// The seam of a closed spline face: an edge whose parameter curve runs along one end of the
// closed direction.
bool on_seam(COEDGE* c1, COEDGE* c2, FACE* f1, FACE* f2, bool start_free, bool end_free) {
    SURFACE* g1 = f1->geometry();
    SURFACE* g2 = f2->geometry();
    if (g1 == nullptr || g2 == nullptr || !g1->has_equation() || !g2->has_equation()) return false;
    const surface& s = g1->equation();
    // Two surface objects with equal equations count as one surface here; edges between different
    // surfaces cannot be seams.
    if (g1 != g2 && !(s == g2->equation())) return false;
    if (s.type() != spline_type || (!s.closed_u() && !s.closed_v())) return false;
    // The forward coedge's parameter curve follows the edge's own direction, so the edge's range
    // can be used without negating it.
    COEDGE* forward = c1->sense() == FORWARD ? c1 : c2;
    if (forward->geometry() != nullptr) {
        const interval range = forward->edge()->param_range();
        const par_pos mid = pcurve_point(forward, range.mid_pt());
        const par_pos start = pcurve_point(forward, range.start_pt());
        const par_pos end = pcurve_point(forward, range.end_pt());
        // Start, middle and end must all lie on the same limit of the range. For a range of 0 to
        // 1, the values 1, 1, 1 are on the seam, while 1, 0.5, 1 only touch it and are not.
        auto along_end = [](double m, double a, double b, const interval& r) {
            for (double side : {r.low(), r.high()})
                if (std::fabs(m - side) <= resabs && std::fabs(a - side) <= resabs &&
                    std::fabs(b - side) <= resabs)
                    return true;
            return false;
        };
        if (s.closed_u() && along_end(mid.u, start.u, end.u, s.param_range_u())) {
            note("\ton u prop edge\n");
            return true;
        }
        if (s.closed_v() && along_end(mid.v, start.v, end.v, s.param_range_v())) {
            note("\ton v prop edge\n");
            return true;
        }
    }
    // An edge met twice by one loop on a periodic surface may be what cuts the face open along the
    // period, so it is kept without looking at its position. A free end rules this out, since the
    // edge then only dangles into the face.
    if (c1->loop() == c2->loop() && (s.periodic_u() || s.periodic_v()) && !start_free && !end_free) {
        note("\ton potential prop edge\n");
        return true;
    }
    return false;
}

// The loop is closed over the gap left by the coedges before `next`: `previous` links to
// `next`, `v` relinked from the going edge, and the loop's start moved off the going coedges.
void close_over(COEDGE* previous, COEDGE* next, VERTEX* v, EDGE* going, LOOP* loop, COEDGE* c1, COEDGE* c2) {
    join(previous, next);
    relink_vertex(v, going, next->edge());
    // The stored bound described the loop with the going edge in it, so it is discarded.
    loop->set_bound(nullptr);
    if (loop->start() == c1 || loop->start() == c2) loop->set_start(next);
}

// A new loop starting at `start`, first in the face's loop chain, its attributes split from
// `from`.
void new_loop_at(COEDGE* start, FACE* face, LOOP* from) {
    LOOP* loop = new LOOP(start, face->loop());
    loop->set_face(face);
    face->set_loop(loop);
    // The walk relies on the ring being closed already: the caller must join the coedges around
    // `start` before calling.
    for (COEDGE* c : next_chain(start)) c->set_loop(loop);
    split_attrib(from, loop);
}

// Removes a loop whose coedges were moved elsewhere or lost already.
void drop_loop(LOOP* loop) {
    // The start is cleared first so that the loop no longer refers to coedges that are lost or
    // belong to another loop.
    loop->set_start(nullptr);
    remove_loop(loop);
}

// Working state of one merge. Side 1 is the one that survives and side 2 the one absorbed; vs and
// ve are the start and end as c1 runs, which is why loops_may_join has to swap them along with the
// sides. An end is free when the loop turns straight back there from one coedge to the other.
struct edge_merge {
    EDGE* edge;
    COEDGE *c1, *c2;
    LOOP *l1, *l2;
    FACE *f1, *f2;
    VERTEX *vs, *ve;
    bool start_free, end_free, start_singular, end_singular;
};

// Step 9: the fates of the end vertices, then the edge and its coedges go.
void settle_vertices(edge_merge& m, ENTITY_LIST& vertices) {
    auto settle = [&](VERTEX* v, bool free_end, bool singular, const char* label, const char* add_label) {
        // An end that is not free still has neighbours in the loop, so the vertex stays and is
        // handed to the caller through the list.
        if (!free_end) {
            note_pointer(add_label, v, " to vertex list\n");
            list_add(vertices, v);
            return;
        }
        note_pointer(label, v, " free: ");
        v->delete_edge(m.edge);
        // The count is taken after the going edge was unlinked. A vertex that other edges still
        // use, or that marks a surface singularity, must stay on the face, so it gets a point
        // loop; otherwise it is deleted.
        if (singular || v->count_edges() > 0) {
            make_isolated_loop(m.f1, v);
        } else {
            note("delete\n");
            list_remove(vertices, v);
            v->lose();
        }
    };
    settle(m.vs, m.start_free, m.start_singular, "\tstart vertex ", "\tadd start vertex ");
    // A closed edge has one vertex for both ends; settling it twice could delete it twice or give
    // it two point loops.
    if (m.ve == m.vs) note("\tend vertex same as start\n");
    else settle(m.ve, m.end_free, m.end_singular, "\tend vertex ", "\tadd end vertex ");
    // The ends were settled above: the edge must not pass its links on as it goes.
    if (m.vs->edge_linked(m.edge)) m.vs->delete_edge(m.edge);
    if (m.ve->edge_linked(m.edge)) m.ve->delete_edge(m.edge);
    m.c1->lose();
    m.c2->lose();
    m.edge->lose();
}

bool remove_isolated_vertex(EDGE* edge, COEDGE* c1, ENTITY_LIST& vertices) {
    if (edge->geometry() != nullptr || edge->start() != edge->end()) {
        note("\tfree edge\n");
        return false;
    }
    VERTEX* v = edge->start();
    // The point edge itself counts as one, so two or more means that something else also hangs on
    // this vertex.
    if (v->count_edges() >= 2) {
        note("\tnon-manifold isolated vertex\n");
        return false;
    }
    if (starts_at_singularity(c1)) {
        note("\tisolated vertex at surface singularity\n");
        return false;
    }
    note("\tisolated vertex removed\n");
    list_remove(vertices, v);
    v->delete_edge(edge);
    // The loop is read before the coedge is lost, as it is needed afterwards for the removal.
    LOOP* loop = c1->loop();
    v->lose();
    c1->lose();
    edge->lose();
    if (loop != nullptr) drop_loop(loop);
    return true;
}

// Step 6: both coedges in one loop.
bool merge_in_one_loop(edge_merge& m, ENTITY_LIST& vertices) {
    note("\tsame loop\n");
    // A face lying on both sides of the edge in one loop must pass it once in each direction;
    // equal senses would not leave consistently directed rings after the cut.
    if (m.c1->sense() == m.c2->sense()) {
        note("\tcoedges same sense\n");
        return false;
    }
    LOOP* to_drop = nullptr;
    if (m.start_free && m.end_free) {
        note("\tslit loop removed\n");
        to_drop = m.l1;
    } else if (m.start_free) {
        note("\tattached at end - disconnect\n");
        // With only the start free, the coedge before c2 ends at ve and the one after c1 starts
        // there, so linking these two cuts the slit off at its attached end.
        close_over(m.c2->previous(), m.c1->next(), m.ve, m.edge, m.l1, m.c1, m.c2);
    } else if (m.end_free) {
        note("\tattached at start - disconnect\n");
        close_over(m.c1->previous(), m.c2->next(), m.vs, m.edge, m.l1, m.c1, m.c2);
    } else {
        note("\tattached at both ends\n");
        if (m.vs == m.ve) {
            note("\tdisconnect closed edge\n");
            COEDGE* p = m.c1->previous();
            COEDGE* q = m.c2->next();
            join(p, q);
            if (m.c1->next() == m.c2) {
                note("\tremove isolated loop\n");
                to_drop = m.l1;
                m.start_free = m.end_free = true;
            } else {
                COEDGE* r = m.c1->next();
                close_over(m.c2->previous(), r, m.ve, m.edge, m.l1, m.c1, m.c2);
                new_loop_at(q, m.f1, m.l1);
            }
        } else {
            note("\tdisconnect and create loop\n");
            // Removing a bridge splits the ring in two. From the ring c1, a, c2, b, joining b to
            // itself leaves b on the old loop, and joining a to itself gives a a new loop. A
            // bridge between an outer boundary and a hole splits in this way.
            COEDGE* after_c2 = m.c2->next();
            COEDGE* after_c1 = m.c1->next();
            join(m.c1->previous(), after_c2);
            relink_vertex(m.vs, m.edge, after_c2->edge());
            join(m.c2->previous(), after_c1);
            relink_vertex(m.ve, m.edge, after_c1->edge());
            m.l1->set_bound(nullptr);
            m.l1->set_start(after_c2);
            for (COEDGE* c : next_chain(after_c2)) c->set_loop(m.l1);
            new_loop_at(after_c1, m.f1, m.l1);
        }
    }
    settle_vertices(m, vertices);
    // The loop goes only after settle_vertices has lost the coedges it held.
    if (to_drop != nullptr) drop_loop(to_drop);
    return true;
}

// Step 7's checks of two loops, returning whether the sides may be joined.
bool loops_may_join(edge_merge& m, face_keep_predicate keep_face) {
    note("\tdifferent loops\n");
    // A free end means the coedges follow each other in one ring, which contradicts their having
    // different loops, so the edge is left alone.
    if (m.start_free || m.end_free) {
        note("\tfree end\n");
        return false;
    }
    const bool same_sense = m.c1->sense() == m.c2->sense();
    if (m.f1 == m.f2) {
        if (same_sense) {
            note("\tcoedges same sense\n");
            return false;
        }
        SURFACE* g = m.f1->geometry();
        // A face without an equation gets kind 0, which matches none of the accepted types and is
        // refused.
        const int kind = g != nullptr && g->has_equation() ? g->equation().type() : 0;
        if (kind != plane_type && kind != cone_type && kind != sphere_type && kind != torus_type) {
            note("\tface needs props\n");
            return false;
        }
        note("\tincrease face genus\n");
        return true;
    }
    // For double-sided faces equal coedge senses are acceptable, since the second face can be
    // reversed; both must be double-sided and agree in containment. Single-sided faces must have
    // opposite coedges.
    if (m.f1->sides() == DOUBLE_SIDED) {
        if (m.f2->sides() != DOUBLE_SIDED) {
            note("\tone face single-sided, one double\n");
            return false;
        }
        if (m.f1->cont() != m.f2->cont()) {
            note("\tdifferent double-sided sense\n");
            return false;
        }
    } else if (m.f2->sides() == DOUBLE_SIDED) {
        note("\tone face single-sided, one double\n");
        return false;
    } else if (same_sense) {
        note("\tcoedges same sense\n");
        return false;
    }
    if (m.f1->geometry() == nullptr || m.f2->geometry() == nullptr) {
        note("\tnull surface\n");
        return false;
    }
    // With equal coedge senses the second face is going to be reversed, so the surfaces are
    // compared with the sense it will have then.
    const int second_sense = same_sense ? !m.f2->sense() : m.f2->sense();
    if (!same_surfaces(m.f1->geometry(), m.f1->sense(), m.f2->geometry(), second_sense)) {
        note("\tsurfaces mot mergeable\n");
        return false;
    }
    note("\tsame surfaces - combine faces\n");
    // The predicate takes precedence over the option, and its answer 0 means that the first face
    // is not to be kept.
    const bool second_survives = keep_face != nullptr ? keep_face(m.f1, m.f2) == 0 : keep_second_face.on();
    if (second_survives) {
        std::swap(m.f1, m.f2);
        std::swap(m.l1, m.l2);
        std::swap(m.c1, m.c2);
        // Opposite coedges start at opposite ends, so the ends must be swapped to stay those of
        // the new c1. Coedges of equal sense start at the same vertex and need no swap.
        if (!same_sense) {
            std::swap(m.vs, m.ve);
            std::swap(m.start_free, m.end_free);
            std::swap(m.start_singular, m.end_singular);
        }
    }
    // After any swap f2 is the face that goes, so the surviving face keeps its direction and c2
    // comes to run against c1.
    if (same_sense) reverse_face(m.f2);
    return true;
}

// Step 8: the second loop (and face) joins the first across the edge.
void join_sides(edge_merge& m, ENTITY_LIST& vertices) {
    merge_attrib(m.l1, m.l2);
    if (m.f1 != m.f2) {
        shift_face_pcurves(m.c1, m.c2, m.f2);
        merge_attrib(m.f1, m.f2);
        LOOP* last = nullptr;
        for (LOOP* l = m.f2->loop(); l != nullptr; l = l->next()) {
            l->set_face(m.f1);
            last = l;
        }
        if (last != nullptr) {
            // The second face's whole chain is put in front of the first's, and f2 is then emptied
            // so that its later removal finds no loops.
            last->set_next(m.f1->loop());
            m.f1->set_loop(m.f2->loop());
            m.f2->set_loop(nullptr);
        }
        m.f1->set_bound(nullptr);
    }
    // c2 itself is left out because it is about to be lost; the loop labels change before the
    // rings are joined, while this walk still returns to c2.
    for (COEDGE* c = m.c2->next(); c != nullptr && c != m.c2; c = c->next()) c->set_loop(m.l1);
    COEDGE* after_c2 = m.c2->next();
    join(m.c1->previous(), after_c2);
    relink_vertex(m.vs, m.edge, after_c2->edge());
    // This must be read after the join above, which may have changed it. When c1 is alone in its
    // loop, c1 is its own predecessor, so the join makes c1's next the coedge after c2.
    COEDGE* after_c1 = m.c1->next();
    LOOP* l1_to_drop = nullptr;
    // Both loops consisted of the closed edge alone: the join above linked c1 to c2, so no
    // boundary remains. The vertex then counts as free, and the first loop is dropped too. A
    // circle between two pieces of one sphere ends this way.
    if (m.vs == m.ve && after_c1 == m.c2) {
        m.start_free = m.end_free = true;
        m.start_singular = m.end_singular = coedge_start_norm(m.c1).len() == 0;
        l1_to_drop = m.l1;
    } else {
        join(m.c2->previous(), after_c1);
        relink_vertex(m.ve, m.edge, after_c1->edge());
        m.l1->set_bound(nullptr);
        if (m.l1->start() == m.c1 || m.l1->start() == m.c2) m.l1->set_start(after_c1);
    }
    FACE* face_to_drop = m.f1 != m.f2 ? m.f2 : nullptr;
    LOOP* l2 = m.l2;
    if (l2 != m.l1) {
        // The second loop is unlinked from whichever place it has in the chain, by now the
        // surviving face's, before settle_vertices can put point loops in front.
        if (l2->face() != nullptr && l2->face()->loop() == l2) l2->face()->set_loop(l2->next());
        else
            for (LOOP* l = m.f1->loop(); l != nullptr; l = l->next())
                if (l->next() == l2) l->set_next(l2->next());
        l2->set_next(nullptr);
        l2->set_face(nullptr);
    }
    settle_vertices(m, vertices);
    if (l2 != m.l1) {
        l2->set_start(nullptr);
        l2->lose();
    }
    if (l1_to_drop != nullptr) drop_loop(l1_to_drop);
    if (face_to_drop != nullptr) remove_face(face_to_drop);
}

int merge_one_edge(EDGE* edge, ENTITY_LIST& vertices, face_keep_predicate keep_face) {
    note_pointer("Merge edge ", edge, "\n");
    COEDGE* c1 = edge->coedge();
    if (c1 == nullptr) {
        note("\tno coedges\n");
        return 0;
    }
    COEDGE* c2 = c1->partner();
    // A missing partner, or a coedge that is its own partner, means the edge has one side only;
    // such an edge can go only as an isolated point.
    if (c2 == nullptr || c2 == c1) return remove_isolated_vertex(edge, c1, vertices) ? 1 : 0;
    // Partners form a ring, so only a ring of exactly two leads back to c1 here.
    if (c2->partner() != c1) {
        note("\tmore than two coedges\n");
        return 0;
    }
    edge_merge m{edge, c1, c2, c1->loop(), c2->loop(), nullptr, nullptr, c1->start(), c1->end(),
                 false, false, false, false};
    if (m.l1 == nullptr || m.l2 == nullptr) {
        note("\tnull loop\n");
        return 0;
    }
    m.f1 = m.l1->face();
    m.f2 = m.l2->face();
    if (m.f1 == nullptr || m.f2 == nullptr) {
        note("\tnull face\n");
        return 0;
    }
    if (m.vs == nullptr || m.ve == nullptr) {
        note("\tunbounded edge\n");
        return 0;
    }
    m.start_free = c1->previous() == c2;
    m.end_free = c1->next() == c2;
    m.start_singular = m.start_free && starts_at_singularity(c1);
    // On a closed edge both ends are the same vertex, so the start's answer serves for both.
    m.end_singular = m.ve != m.vs ? m.end_free && ends_at_singularity(c1) : m.start_singular;
    if (on_seam(c1, c2, m.f1, m.f2, m.start_free, m.end_free)) return 0;
    if (m.l1 == m.l2) return merge_in_one_loop(m, vertices) ? 1 : 0;
    if (!loops_may_join(m, keep_face)) return 0;
    join_sides(m, vertices);
    return 1;
}

}  // namespace

void merge_edge_list(ENTITY_LIST& edges, ENTITY_LIST& vertices, face_keep_predicate keep_face) {
    // The walk runs over a copy because merged edges are removed from the caller's list on the
    // way. Edges that were refused stay in that list.
    ENTITY_LIST candidates = edges;
    candidates.init();
    for (ENTITY* e = candidates.next(); e != nullptr; e = candidates.next()) {
        if (e->is_lost() || !is_EDGE(e)) continue;
        if (merge_one_edge(static_cast<EDGE*>(e), vertices, keep_face)) edges.remove(e);
    }
}
