// The two topological steps of a stitch join: moving the coedges of a coincident edge onto the
// surviving edge as partners (with their parameter curves re-mapped), and merging one vertex
// into another.
#include "setrix/coincident_vertex_attrib.hxx"
#include "setrix/stitching.hxx"
#include "stitch_state.hxx"

#include "crossor/edge_relations.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"

#include <vector>

namespace {

bool trace_on() { return stitch_module_header.on(30); }

void trace_text(const char* text) { vorn_fprintf(debug_file_ptr, "%s", text); }

// A coedge linked to itself counts as having no partner, just like one with a null link.
bool has_partner(COEDGE* c) { return c->partner() != nullptr && c->partner() != c; }

// A coedge without a loop, such as one in a wire, gives false.
bool single_sided_loop_coedge(COEDGE* c) {
    LOOP* loop = c->loop();
    return loop != nullptr && loop->face() != nullptr && loop->face()->sides() == 0;
}

// The range of the edge on its curve's own parameter: the edge range, negated (and swapped)
// for a reversed edge.
interval edge_curve_range(EDGE* e) {
    // A reversed edge with range 2 to 5 covers -5 to -2 on its curve.
    const interval r = e->param_range();
    return e->sense() == REVERSED ? interval(-r.end_pt(), -r.start_pt()) : r;
}

// Whether the two edges run the same way, tested at the middle of e1 (for closed edges, whose
// vertices cannot tell). Also gives the two coedge directions there.
bool closed_edges_same_dir(COEDGE* c1, COEDGE* c2, bool& coedges_agree) {
    EDGE* e1 = c1->edge();
    EDGE* e2 = c2->edge();
    const curve& k1 = e1->geometry()->equation();
    const double t = edge_curve_range(e1).mid_pt();
    const position p = k1.eval_position(t);
    vector d1 = k1.eval_direction(t);
    // Stays zero when e2 has no curve. Both dot products are then 0, so the edges count as running
    // opposite ways and the coedges as not agreeing.
    vector d2 = vector(0, 0, 0);
    if (e2->geometry() != nullptr && e2->geometry()->has_equation()) {
        position foot;
        unit_vector tangent;
        e2->geometry()->equation().point_perp(p, foot, tangent);
        d2 = tangent;
    }
    // The curve tangents are first turned into edge directions for same_dir, then below into
    // coedge directions. With parallel tangents, e1 forward and e2 reversed, same_dir is false; if
    // c2 is reversed as well and c1 forward, its second flip makes the coedges agree.
    if (e1->sense() == REVERSED) d1 = -d1;
    if (e2->sense() == REVERSED) d2 = -d2;
    const bool same_dir = (d1 % d2) > 0;
    if (c1->sense() == REVERSED) d1 = -d1;
    if (c2->sense() == REVERSED) d2 = -d2;
    coedges_agree = (d1 % d2) > 0;
    return same_dir;
}

// Deletes from v's list the first edge in c's group at v.
void drop_vertex_group_edge(VERTEX* v, COEDGE* c) {
    // The list ends at the first null. Returning right after the deletion also avoids walking on
    // through a list that has just changed.
    for (int i = 0; v->edge(i) != nullptr; ++i) {
        EDGE* listed = v->edge(i);
        if (same_edge_group(v, listed, c->edge())) {
            v->delete_edge(listed);
            return;
        }
    }
}

// Gives every coedge of c's ring whose parameter curve is taken from the edge's intcurve an
// explicit copy: the intcurve goes with the edge.
void explicit_intcurve_pcurves(COEDGE* c) {
    EDGE* e = c->edge();
    if (e == nullptr || !is_INTCURVE(e->geometry())) return;
    for (COEDGE* p : stitch_partner_ring(c)) {
        PCURVE* pc = p->geometry();
        // Index 0 marks a parameter curve that does not come from the intcurve, so it needs no
        // copy.
        if (pc == nullptr || pc->index() == 0 || !pc->has_equation()) continue;
        pc->set_def(pc->def_pcur());
    }
}

void record_used(VERTEX* v) {
    if (stitch_used_vertices != nullptr && v != nullptr) stitch_used_vertices->add(v);
}

void trace_partners(COEDGE* c1, COEDGE* c2) {
    trace_text("making coedge(edge) ");
    stitch_trace_pointer(c1);
    trace_text("(");
    stitch_trace_pointer(c1->edge());
    trace_text(") ");
    stitch_trace_pointer(c2);
    trace_text("(");
    stitch_trace_pointer(c2->edge());
    trace_text(") partners\n");
    for (COEDGE* c : {c1, c2}) {
        trace_text("   ");
        stitch_trace_position(c->start_pos());
        trace_text(" ... ");
        stitch_trace_position(c->end_pos());
        trace_text("\n");
    }
}

// One ring from the two: c1's and c2's partner links are exchanged (or set when missing).
void join_partner_rings(COEDGE* c1, COEDGE* c2, COEDGE* old_partner1, COEDGE* old_partner2) {
    // Example: with rings c1, a and c2, b, exchanging the links gives c1, b, c2, a and back to c1.
    // With a partner on one side only, the single coedge is put into the other's ring.
    if (old_partner1 != nullptr && old_partner2 != nullptr) {
        c1->set_partner(old_partner2);
        c2->set_partner(old_partner1);
    } else if (old_partner1 != nullptr) {
        c2->set_partner(old_partner1);
        c1->set_partner(c2);
    } else if (old_partner2 != nullptr) {
        c1->set_partner(old_partner2);
        c2->set_partner(c1);
    } else {
        c1->set_partner(c2);
        c2->set_partner(c1);
    }
}

}  // namespace

// On success e1 survives, e2 is deleted and the result is 1. Each return of 0 comes before the
// first change to the topology, though the vertices may already have been recorded as used.
int zq_make_partners(COEDGE* c1, COEDGE* c2, BODY* /*body*/, int no_record) {
    if (c1 == nullptr || c2 == nullptr || c1->edge() == nullptr || c2->edge() == nullptr) return 0;
    EDGE* e1 = c1->edge();
    EDGE* e2 = c2->edge();
    // Only e1 must have a curve, since it is the edge that stays.
    if (e1 == e2 || e1->geometry() == nullptr || !e1->geometry()->has_equation()) return 0;
    if (trace_on()) trace_partners(c1, c2);
    if (no_record == 0) {
        record_used(c1->start());
        record_used(c1->end());
        record_used(c2->start());
        record_used(c2->end());
    }
    // Two unpartnered coedges of single-sided faces may be joined only when they run in opposite
    // directions. Closed edges are judged by their tangents, open ones by whether c1 starts where
    // c2 ends. Other pairs skip this test.
    const bool free_pair = !has_partner(c1) && !has_partner(c2) && single_sided_loop_coedge(c1) &&
                           single_sided_loop_coedge(c2);
    const bool c2_closed = c2->start() == c2->end();
    bool same_dir = true;
    if (c2_closed) {
        bool coedges_agree = false;
        same_dir = closed_edges_same_dir(c1, c2, coedges_agree);
        if (free_pair && coedges_agree) {
            if (trace_on()) trace_text("   coedges were not compatible in orientation\n");
            return 0;
        }
    } else if (free_pair && !zq_same_point(c1->start_pos(), c2->end_pos())) {
        if (trace_on()) trace_text("   coedges were not compatible in orientation\n");
        return 0;
    }
    // The vertex lists are put right while c2 still lies on e2 and e2 still has its own vertices,
    // because the group tests read both. Where c1 and c2 share a group, e1 takes over e2's entry;
    // elsewhere the entry of c2's group goes.
    for (VERTEX* v : {e2->start(), e2->end()}) {
        if (v == nullptr) continue;
        if (same_edge_group(v, c2, c1)) {
            if (v->edge_linked(e2)) {
                v->delete_edge(e2);
                v->add_edge(e1);
            }
        } else {
            drop_vertex_group_edge(v, c2);
        }
    }
    // Both vertices are kept now because the first replacement already changes the ends of e2.
    VERTEX* s2 = e2->start();
    VERTEX* n2 = e2->end();
    // A closed edge has one vertex, so one replacement is enough and same_dir keeps the value
    // found from the tangents. For an open edge, the start points decide both the vertex pairing
    // and same_dir.
    if (c2_closed) {
        zq_replace_vertex(s2, e1->start(), e2);
    } else if (zq_same_point(e2->start_pos(), e1->start_pos())) {
        zq_replace_vertex(s2, e1->start(), e2);
        zq_replace_vertex(n2, e1->end(), e2);
        same_dir = true;
    } else {
        zq_replace_vertex(s2, e1->end(), e2);
        zq_replace_vertex(n2, e1->start(), e2);
        same_dir = false;
    }
    // Must come before the ring moves to e1 and e2 is lost, as the curves are read through e2's
    // intcurve.
    explicit_intcurve_pcurves(c2);
    for (COEDGE* c : stitch_partner_ring(c2)) {
        check_stitch_interrupt();
        // Reads the coedge's old edge and old sense, so it has to run before the two lines that
        // change them. Flipping the sense when the edges run opposite ways keeps the coedge's own
        // direction in space.
        if (c->geometry() != nullptr) reparametrize_pcurve(c->geometry(), c, c1, same_dir ? 1 : 0);
        if (!same_dir) c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
        c->set_edge(e1);
    }
    // The attributes are carried over before e2 is lost.
    merge_attrib(e1, e2);
    e2->lose();
    COEDGE* old_partner1 = has_partner(c1) ? c1->partner() : nullptr;
    COEDGE* old_partner2 = has_partner(c2) ? c2->partner() : nullptr;
    join_partner_rings(c1, c2, old_partner1, old_partner2);
    sort_coedges(e1);
    return 1;
}

void reparametrize_pcurve(PCURVE* pc, COEDGE* moved, COEDGE* survivor, int same_dir) {
    if (pc == nullptr || moved == nullptr || survivor == nullptr || !pc->has_equation()) return;
    EDGE* e = moved->edge();
    EDGE* e1 = survivor->edge();
    // A parameter curve with other users is copied first, so that the new range reaches this
    // coedge alone.
    if (pc->use_count() > 1) {
        PCURVE* own = new PCURVE(pc->def_pcur());
        moved->set_geometry(own);
        pc = own;
    }
    if (trace_on()) trace_text("reparametrize_pcurve: begin\n");
    double a0 = e->start_param(), a1 = e->end_param();
    double b0 = e1->start_param(), b1 = e1->end_param();
    const interval p = pc->equation().param_range();
    const double p0 = p.start_pt(), p1 = p.end_pt();
    // Ranges are taken in the coedge's direction: a reversed coedge on an edge from 2 to 5 runs
    // from -5 to -2.
    if (moved->sense() == REVERSED) {
        if (trace_on()) trace_text("   coedge is currently reversed\n");
        const double t = a0;
        a0 = -a1;
        a1 = -t;
    }
    // The sense the coedge will have on the surviving edge: it flips exactly when the edges run
    // opposite ways, so a forward coedge with same_dir 0 ends up reversed.
    const bool reversed_after = (moved->sense() == FORWARD) != (same_dir != 0);
    if (reversed_after) {
        if (trace_on()) trace_text("   coedge will be rev'd after stitch\n");
        const double t = b0;
        b0 = -b1;
        b1 = -t;
    }
    // A moved edge of no length gives no scale; its parameter curve is left as it is.
    if (a1 - a0 == 0.0) return;
    // A linear map from the old coedge range to the new one. With 0 to 2 going to 10 to 14, k is
    // 2, and a parameter curve over 0.5 to 2 gets 11 to 14.
    const double k = (b1 - b0) / (a1 - a0);
    const double q0 = b0 + k * (p0 - a0);
    const double q1 = b0 + k * (p1 - a0);
    if (trace_on()) vorn_fprintf(debug_file_ptr, "\treparam is %lf %lf to %lf %lf\n", p0, p1, q0, q1);
    // An empty or backward range cannot be used, so the parameter curve then keeps its old one.
    if (q1 <= q0) return;
    pcurve re_mapped = pc->def_pcur();
    re_mapped.reparam(q0, q1);
    pc->set_def(re_mapped);
}

void zq_replace_vertex(VERTEX* old_vertex, VERTEX* new_vertex, EDGE* extra) {
    if (trace_on()) {
        trace_text(" zq_replace_vertex  old ");
        stitch_trace_pointer(old_vertex);
        trace_text(" new ");
        stitch_trace_pointer(new_vertex);
        trace_text(" edge ");
        stitch_trace_pointer(extra);
        trace_text(" \n");
    }
    if (stitch_used_vertices != nullptr) {
        stitch_used_vertices->add(old_vertex);
        stitch_used_vertices->add(new_vertex);
    }
    if (old_vertex == new_vertex || old_vertex == nullptr || new_vertex == nullptr) return;
    // The coincidence mark leaves its ring before it is lost, while the old vertex still exists.
    if (ATTRIB_COINVERT* mark = find_coinvert(old_vertex); mark != nullptr) {
        mark->unhook();
        mark->lose();
    } else if (trace_on()) {
        trace_text("vertex does not have a coincident attribute!!!\n");
    }
    merge_attrib(new_vertex, old_vertex);
    ENTITY_LIST work;
    for (int i = 0; old_vertex->edge(i) != nullptr; ++i) {
        new_vertex->add_edge(old_vertex->edge(i));
        work.add(old_vertex->edge(i)->coedge());
    }
    // The extra edge may no longer be in the old vertex's list, as zq_make_partners takes e2 out
    // beforehand, so the walk would not be sure to reach it without this seed.
    if (extra != nullptr) work.add(extra->coedge());
    auto at_old = [&](COEDGE* c) { return c != nullptr && (c->start() == old_vertex || c->end() == old_vertex); };
    // The list grows during the walk, so count() is read afresh each time. Partner rings lead back
    // to coedges already met, so the walk relies on add not listing an entity twice.
    for (int k = 0; k < work.count(); ++k) {
        check_stitch_walk(k);
        auto* c = static_cast<COEDGE*>(work[k]);
        if (c == nullptr || c == LIST_ENTRY_DELETED) continue;
        if (EDGE* e = c->edge(); e != nullptr) {
            // Both ends are tested separately, so a closed edge has both moved to the new vertex.
            if (e->start() == old_vertex) e->set_start(new_vertex);
            if (e->end() == old_vertex) e->set_end(new_vertex);
        }
        work.add(c->partner());
        if (at_old(c->next())) work.add(c->next());
        if (at_old(c->previous())) work.add(c->previous());
    }
    // Neighbours already repointed no longer end at the old vertex; those met through their
    // partners are in the list all the same, so every coedge of the group is reached.
    old_vertex->lose();
    // The stitch's shared lists must not keep the lost vertex. The surviving vertex also leaves
    // the list of new vertices, but is not taken out of the join list.
    if (stitch_join_vertices != nullptr) stitch_join_vertices->remove(old_vertex);
    if (stitch_new_vertices != nullptr) {
        stitch_new_vertices->remove(old_vertex);
        stitch_new_vertices->remove(new_vertex);
    }
}
