// Blend graphs and smooth edge sequences, grown breadth-first over the edges and vertices round
// a starting entity (include/rondix/blend_graphs.hxx).
#include "rondix/blend_graphs.hxx"

#include <cmath>

#include "crossor/edge_convexity.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/old_blend_attribs.hxx"
#include "rondix/vertex_mates.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "toplix/euler_ops.hxx"

namespace {

bool trace(int level) { return blend1_module_header.on(level); }

err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

ATTRIB_FFBLEND* ffblend_of(ENTITY* e) {
    return static_cast<ATTRIB_FFBLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1));
}

// A coedge of the edge at v that leaves v, else one that arrives there; null without coedge.
COEDGE* coedge_at(EDGE* e, VERTEX* v) {
    COEDGE* c = e->coedge();
    if (c == nullptr) return nullptr;
    if (c->start() == v) return c;
    if (c->partner() != nullptr && c->partner()->start() == v) return c->partner();
    return c;
}

// The coedges round v from `first`; at an open fan a second walk the other way from first's
// partner. The first edge is visited once.
template <class Visit>
walk_end visit_round_vertex(COEDGE* first, VERTEX* v, Visit&& visit) {
    vertex_walk w = walk_round_vertex(first, v, walk_error(), [&](COEDGE* c) { return visit(c); });
    if (w.end != walk_end::open || first->partner() == nullptr) return w.end;
    EDGE* first_edge = first->edge();
    walk_round_vertex(first->partner(), v, walk_error(), [&](COEDGE* c) {
        if (c->edge() == first_edge) return true;
        return visit(c);
    });
    // The answer tells how the first walk ended, so it is open here even where `visit` cut the
    // second walk short. Callers that stop early must keep their own result.
    return walk_end::open;
}

// The size of a face-face blend at its ends: a constant round's radius; -1 for the kinds
// without one (variable-radius blends, which would answer their end radii, are not built yet).
double blend_size(ATTRIB_FFBLEND* att) {
    if (is_ATTRIB_CONST_ROUND(att)) return static_cast<ATTRIB_CONST_ROUND*>(att)->radius();
    return -1.0;
}

// At a closed edge, whose start and end are the same vertex, only the start parameter is tested.
bool edge_sharp_at(EDGE* e, VERTEX* v) {
    const double t = v == e->start() ? e->start_param() : e->end_param();
    return !bl_edge_param_smooth(e, t);
}

}  // namespace

int is_blended(ENTITY* e) { return e != nullptr && find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1) != nullptr; }

// Judged at the middle of the edge, not at a vertex: an edge smooth here can still be sharp at one
// end, which is why the vertex tests use bl_edge_param_smooth instead.
int bl_edge_smooth(EDGE* e) {
    const bl_ed_convexity c = bl_edge_mid_convex(e);
    return c == bl_ed_convex_smooth || c == bl_ed_concave_smooth || c == bl_ed_smooth;
}

int same_ffblend(COEDGE* in, COEDGE* out) {
    ATTRIB_FFBLEND* a = ffblend_of(in->edge());
    ATTRIB_FFBLEND* b = ffblend_of(out->edge());
    if (a == nullptr || b == nullptr) return 0;
    const bool rev_a = in->sense() != FORWARD, rev_b = out->sense() != FORWARD;
    // Each attribute is turned to run along its coedge before the two are compared, and turned
    // back below. Nothing may return between the two pairs of calls, or the model keeps a reversed
    // blend.
    if (rev_a) a->reverse();
    if (rev_b) b->reverse();
    const double ri = blend_size(a), ro = blend_size(b);
    // Radii must match exactly, without the resabs that same_pre16_blend allows. The test for ri
    // >= 0 keeps two blends without a size, both -1, from passing as equal; those match only
    // through operator==.
    const int result = (*a == *b) || (ri >= 0.0 && ri == ro);
    if (rev_a) a->reverse();
    if (rev_b) b->reverse();
    if (trace(40)) vorn_printf("\nsame_ffblend: testing coedges  and \n\tresult %s", result ? "T" : "F");
    return result;
}

// Compares one blend attribute from each entity: both must be of one kind, and a kind other than
// round or chamfer never matches.
int same_pre16_blend(ENTITY* a, ENTITY* b) {
    if (trace(40)) vorn_printf("\nsame_pre16_blend: testing entities %s  and %s ", a->type_name(), b->type_name());
    ATTRIB* x = find_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1);
    ATTRIB* y = find_attrib(b, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1);
    if (x == nullptr || y == nullptr || x->identity(4) != y->identity(4)) return 0;
    if (is_ATTRIB_ROUND(x)) {
        // A round on an edge does not match a round on a vertex, even at equal radius.
        if (a->identity() != b->identity()) return 0;
        if (std::fabs(static_cast<ATTRIB_ROUND*>(x)->radius() - static_cast<ATTRIB_ROUND*>(y)->radius()) > resabs) return 0;
    } else if (is_ATTRIB_CHAMFER(x)) {
        auto* cx = static_cast<ATTRIB_CHAMFER*>(x);
        auto* cy = static_cast<ATTRIB_CHAMFER*>(y);
        const bool same = std::fabs(cx->left_range() - cy->left_range()) <= resabs &&
                          std::fabs(cx->right_range() - cy->right_range()) <= resabs;
        // The two edges may run opposite ways, which exchanges left and right: ranges 2 and 3
        // match 3 and 2, but not 2 and 2.
        const bool swapped = std::fabs(cx->left_range() - cy->right_range()) <= resabs &&
                             std::fabs(cx->right_range() - cy->left_range()) <= resabs;
        if (!same && !swapped) return 0;
    } else {
        return 0;
    }
    // Equal sizes are not enough for two edges: a convex round does not carry on into a concave
    // one.
    if (is_EDGE(a) && is_EDGE(b) && bl_edge_mid_cvx(static_cast<EDGE*>(a)) != bl_edge_mid_cvx(static_cast<EDGE*>(b))) return 0;
    if (trace(40)) vorn_printf("\nsame_pre16_blend returning true");
    return 1;
}

// Either test suffices. The first takes the coedges' directions into account, the second looks at
// the edges alone and also serves edges without a face-face blend.
int bl_same_blend(COEDGE* in, COEDGE* out) { return same_ffblend(in, out) || same_pre16_blend(in->edge(), out->edge()); }

int add_blended_vertex(VERTEX* v, ENTITY_LIST& list) {
    if (!is_blended(v)) return 0;
    // Only a blended vertex gets this far, so a plain vertex on a sheet's boundary is passed over
    // without an error.
    if (sheet_v(v)) sys_error(blending_error_code(BL_ON_SH_BNDRY));
    list.add(v);
    return 1;
}

// No tangency or matching of blends is asked for: each blended edge found round v is added. The
// result is 1 even if the list held them already.
int add_bl_eds_of_vertex(VERTEX* v, ENTITY_LIST& list) {
    EDGE* e0 = v->edge();
    if (e0 == nullptr || e0->coedge() == nullptr) return 0;
    int added = 0;
    visit_round_vertex(coedge_at(e0, v), v, [&](COEDGE* c) {
        if (is_blended(c->edge())) {
            if (trace(30)) vorn_printf("\nadd_bl_eds_of_vertex: adding edge ");
            list.add(c->edge());
            added = 1;
        }
        return true;
    });
    return added;
}

// Looks for the one edge that carries e on smoothly through v. It gives 0 if there is none, if
// there are two, or if another edge is sharp at v.
int add_bl_ed_of_smooth_v(VERTEX* v, EDGE* e, int same_blend_required, ENTITY_LIST& list) {
    if (trace(40)) vorn_printf("\nadd_bl_ed_of_smooth_v  and edge ");
    if (sheet_v(v)) return 0;
    COEDGE* c = e->coedge();
    if (c == nullptr) return 0;
    if (c->start() != v) c = c->partner();
    if (c == nullptr || c->start() != v) return 0;
    COEDGE* found = nullptr;
    bool refused = false;
    walk_round_vertex(c, v, walk_error(), [&](COEDGE* p) {
        // This also passes over the other end of a closed edge, so e is never taken as its own
        // continuation.
        if (p->edge() == e) return true;
        COEDGE* pp = p->partner();
        bool continues = false;
        if (pp != nullptr && same_dir(pp, c)) {
            // At an apex the blends must match even when the caller did not ask for it, as
            // direction alone does not settle the continuation there.
            const bool apex = coedge_start_at_apex(p) || (pp->next() != nullptr && coedge_start_at_apex(pp->next()));
            continues = (same_blend_required || apex) ? bl_same_blend(pp, c) != 0 : true;
        }
        if (!continues) {
            EDGE* pe = p->edge();
            // An edge that does not continue e is harmless only if it is smooth at v. One sharp
            // edge, say a tangent one with a different blend, refuses the whole vertex.
            if (!bl_edge_param_smooth(pe, v == pe->start() ? pe->start_param() : pe->end_param())) {
                refused = true;
                return false;
            }
            return true;
        }
        // A second continuation makes the choice ambiguous, so neither is taken.
        if (found != nullptr) {
            refused = true;
            return false;
        }
        found = p;
        return true;
    });
    if (refused || found == nullptr) return 0;
    // Without required blends a smooth continuation is not added, yet the result is still 1. To
    // find_sequence that means the vertex is dealt with, and it does not try
    // add_eds_at_smooth_bl_v.
    if (same_blend_required || !bl_edge_smooth(found->edge())) {
        if (trace(40)) vorn_printf("\nadd_bl_ed_of_smooth_v  adding edge ");
        list.add(found->edge());
    }
    return 1;
}

// Takes the first other blended edge at v if one or two unblended edges are sharp there. At a
// corner of three sharp edges with e and one other blended, the count is 1 and that other is
// added; with all three blended it is 0 and nothing is added.
int add_bl_ed_at_sharp_v(VERTEX* v, EDGE* e, ENTITY_LIST& list) {
    COEDGE* c = coedge_at(e, v);
    if (c == nullptr) return 0;
    EDGE* noted = nullptr;
    int sharp = 0;
    visit_round_vertex(c, v, [&](COEDGE* x) {
        EDGE* xe = x->edge();
        if (xe == e) return true;
        if (is_blended(xe)) {
            if (noted == nullptr) noted = xe;
        } else if (edge_sharp_at(xe, v)) {
            ++sharp;
        }
        return true;
    });
    if (noted != nullptr && (sharp == 1 || sharp == 2)) {
        list.add(noted);
        return 1;
    }
    return 0;
}

// Joins e to a blended edge of the other convexity that runs straight on from it. Besides e, v
// must have exactly one blended edge and one smooth unblended edge.
int add_bl_ed_at_cuspate_v(VERTEX* v, EDGE* e, ENTITY_LIST& list) {
    if (sheet_v(v)) return 0;
    COEDGE* c = e->coedge();
    if (c != nullptr && c->start() != v) c = c->partner();
    if (c == nullptr || c->start() != v) return 0;
    const unit_vector d = coedge_start_dir(c);
    const bl_ed_convexity x = bl_edge_mid_cvx(e);
    int blended = 0, smooth = 0;
    EDGE* candidate = nullptr;
    vertex_walk w = walk_round_vertex(c, v, walk_error(), [&](COEDGE* p) {
        EDGE* pe = p->edge();
        if (pe == e) return true;
        if (is_blended(pe)) {
            ++blended;
            // The direction is taken leaving v, as d is, so edges that line up through v have
            // opposite directions: a negative dot product and a cross product near zero.
            const unit_vector pd = coedge_start_dir(p->start() == v ? p : p->partner() ? p->partner() : p);
            if (candidate == nullptr && bl_edge_mid_cvx(pe) != x && (pd % d) < 0.0 && (pd * d).len() < resnor) candidate = pe;
        } else if (bl_edge_smooth(pe)) {
            ++smooth;
        }
        return true;
    });
    // The counts hold only for a full turn round v, so an open fan is refused.
    if (w.end == walk_end::open) return 0;
    if (candidate != nullptr && smooth == 1 && blended == 1) {
        if (trace(40)) vorn_printf("\nedge added at cuspate vertex is ");
        list.add(candidate);
        return 1;
    }
    return 0;
}

// Adds a pair of edges that line up through v. The first edge that counts gives the arriving
// coedge, and only edges after it are tried as the leaving one.
int add_eds_at_smooth_bl_v(VERTEX* v, int blends_required, ENTITY_LIST& list) {
    if (trace(40)) vorn_printf("\nadd_eds_at_smooth_bl_v ");
    if (sheet_v(v)) return 0;
    EDGE* e0 = v->edge();
    if (e0 == nullptr || e0->coedge() == nullptr) return 0;
    COEDGE* in = nullptr;
    COEDGE* out = nullptr;
    walk_round_vertex(coedge_at(e0, v), v, walk_error(), [&](COEDGE* o) {
        EDGE* oe = o->edge();
        // When blends are not required, an unblended edge counts too, provided it is not smooth.
        const bool counts = is_blended(oe) || (!blends_required && !bl_edge_smooth(oe));
        if (!counts) return true;
        if (in == nullptr) {
            in = o->partner();
            return in != nullptr;
        }
        if (same_dir(in, o) && (!blends_required || bl_same_blend(in, o))) {
            out = o;
            return false;
        }
        return true;
    });
    if (in == nullptr || out == nullptr) return 0;
    list.add(in->edge());
    list.add(out->edge());
    return 1;
}

// An unblended start vertex is not added itself, only its blended edges; an unblended start edge
// adds nothing.
void find_blend_graph(ENTITY* start, ENTITY_LIST& graph) {
    if (trace(20)) vorn_printf("\nfind_blend_graph starting (n_ents begins = %d) at %s ", graph.count(), start->type_name());
    if (is_blended(start)) graph.add(start);
    else if (is_VERTEX(start)) add_bl_eds_of_vertex(static_cast<VERTEX*>(start), graph);
    // The list is also the queue: entries added at the end are examined in their turn, so count()
    // must be read afresh each time. The loop ends only if add passes over entities already held,
    // since two neighbouring edges find each other.
    for (int i = 0; i < graph.count(); ++i) {
        ENTITY* e = graph[i];
        if (e == nullptr || e == LIST_ENTRY_DELETED) continue;
        if (trace(30)) vorn_printf("\nexamining i = %d i.e. entity ", i);
        if (is_EDGE(e)) {
            auto* edge = static_cast<EDGE*>(e);
            for (VERTEX* v : {edge->start(), edge->end()}) {
                // The order matters, as the first test to succeed ends the chain. A blended vertex
                // comes first and is added alone; its edges follow when the loop reaches it.
                const bool added = add_blended_vertex(v, graph) || add_bl_ed_of_smooth_v(v, edge, 1, graph) ||
                                   add_bl_ed_at_sharp_v(v, edge, graph) || add_bl_ed_at_cuspate_v(v, edge, graph);
                if (added && trace(30)) vorn_printf(v == edge->start() ? "\nedge or vertex added at start_v " : "\nedge or vertex added at end_v ");
            }
        } else if (is_VERTEX(e)) {
            if (add_bl_eds_of_vertex(static_cast<VERTEX*>(e), graph) && trace(30)) vorn_printf("\nedge(s) added at bl_v ");
        }
    }
    if (trace(20)) vorn_printf("\nfind_blend_graph ending with %d ents in graph ", graph.iteration_count());
}

void find_sequence(ENTITY* start, int smooth_only, int blends_required, ENTITY_LIST& seq) {
    if (trace(20)) vorn_printf("\nfind_blend_seq: (%ssmooth blends %sset) from %s ", smooth_only ? "" : "not ",
                               blends_required ? "" : "not ", start->type_name());
    if (blends_required) {
        if (is_EDGE(start) && is_blended(start)) seq.add(start);
        else if (is_VERTEX(start)) add_eds_at_smooth_bl_v(static_cast<VERTEX*>(start), 1, seq);
    } else {
        if (is_EDGE(start) && !bl_edge_smooth(static_cast<EDGE*>(start))) seq.add(start);
        else if (is_VERTEX(start) && !vertex_smooth(static_cast<VERTEX*>(start))) seq.add(start);
    }
    if (seq.iteration_count() == 0) {
        if (trace(20)) vorn_printf("\n\tno ents in blend seq.");
        return;
    }
    for (int i = 0; i < seq.count(); ++i) {
        ENTITY* e = seq[i];
        if (e == nullptr || e == LIST_ENTRY_DELETED) continue;
        if (is_VERTEX(e)) {
            add_eds_at_smooth_bl_v(static_cast<VERTEX*>(e), blends_required, seq);
            continue;
        }
        if (!is_EDGE(e)) continue;
        auto* edge = static_cast<EDGE*>(e);
        COEDGE* c = coedge_at(edge, edge->start());
        if (c == nullptr) continue;
        if (c->start() != edge->start() && c->partner() == nullptr) return;
        struct end_case { VERTEX* v; COEDGE* c; };
        // Each end is paired with the coedge that leaves it: c at the start, its partner at the
        // end.
        const end_case ends[2] = {{edge->start(), c}, {edge->end(), c->partner()}};
        for (const end_case& k : ends) {
            if (k.c == nullptr) continue;
            // The sequence does not cross an end where the coedge before this one is missing or
            // has no partner, nor one at an apex.
            COEDGE* pred = k.c->previous();
            if (pred == nullptr || pred->partner() == nullptr) continue;
            if (coedge_start_at_apex(k.c) || coedge_start_at_apex(pred->partner())) continue;
            // The fallback looks at the vertex alone, so the pair it adds need not include this
            // edge.
            if (!add_bl_ed_of_smooth_v(k.v, edge, blends_required, seq) && !smooth_only)
                add_eds_at_smooth_bl_v(k.v, blends_required, seq);
        }
    }
}

void find_blend_seq(EDGE* start, int smooth_only, ENTITY_LIST& seq) { find_sequence(start, smooth_only, 1, seq); }

// Smooth refers to how the edges follow each other: a start edge that bl_edge_smooth accepts is
// not seeded.
void find_smooth_edge_seq(EDGE* start, ENTITY_LIST& seq) { find_sequence(start, 1, 0, seq); }
