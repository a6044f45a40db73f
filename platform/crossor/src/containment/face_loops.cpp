// The test of a finished face's loops against each other (see crossor/face_loops.hxx and
// docs/booleans.md, "Checking the result"). Two parts: the edges of the face are met
// pairwise where their boxes overlap (a crossing or a touch is a fault wherever it lies, on any
// surface), and each loop is placed against every other by points of its own edges: a sound
// face's edges all bound it, so none lies strictly on the far side of another loop (inside a
// hole, outside the outer loop, beyond a ring). The side is point_in_loop's, which works in the
// surface's parameters with seams and whole turns round a period taken as the face has them,
// found in closed form where the loop's boundary allows (exact_loop_side, and a ring on a
// cylinder by height: face_sections.hxx).
#include "crossor/face_loops.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "crossor/bounded_intersections.hxx"
#include "crossor/containment.hxx"
#include "crossor/topology_errors.hxx"
#include "face_sections.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// A box as plain bounds (an empty box overlaps nothing): the sweep below compares many.
struct extent {
    double low[3] = {0, 0, 0};
    double high[3] = {-1, -1, -1};
    extent() = default;
    explicit extent(const box& b) {
        if (b.empty()) return;
        const position l = b.low(), h = b.high();
        low[0] = l.x(), low[1] = l.y(), low[2] = l.z();
        high[0] = h.x(), high[1] = h.y(), high[2] = h.z();
    }
    bool overlaps(const extent& o) const {
        for (int k = 0; k < 3; ++k)
            if (!(low[k] <= o.high[k] && o.low[k] <= high[k])) return false;
        return true;
    }
};

struct face_edge {
    EDGE* edge;
    std::size_t loop;  // index of its loop
    extent bounds;
};

struct loop_info {
    LOOP* loop;
    std::vector<EDGE*> edges;  // the edges with curves, in loop order
    bool bounding = false;     // it has an edge with a curve (not a loop of point edges at a pole)
    bool settled = false;      // a loop of a sound face as it was (see face_loops_fault)
    bool classified = false;
    loop_class_data data;
    std::optional<containment_detail::exact_boundary> exact;  // its pieces, where closed forms read them
};

// classify_loop_box's class, in closed form where the loop allows (exact_loop_class: the type,
// the turns and a box that holds the polyline's, which is what the tests below read of it), or
// from the fitted splines of intersection curves on a round cylinder (fitted_loop_class).
const loop_class_data& class_of(loop_info& l) {
    if (!l.classified) {
        l.exact = containment_detail::exact_boundary_of(l.loop);
        const std::optional<loop_class_data> exact = l.exact ? containment_detail::exact_loop_class(*l.exact) : std::nullopt;
        if (!exact) l.exact.reset();
        std::optional<loop_class_data> fitted;
        if (!exact) fitted = containment_detail::fitted_loop_class(l.loop);
        l.data = exact ? *exact : fitted ? *fitted : classify_loop_box(l.loop);
        l.classified = true;
    }
    return l.data;
}

// Whether the two edges meet anywhere but at points where both end or next to a vertex they
// share (within 100 resabs: the meeting there is the vertex). An
// intersection that fails (a pair of fitted curves that runs out of its budget) decides
// nothing: `undecided` counts it.
bool edges_meet(EDGE* a, EDGE* b, int& undecided) {
    const std::unique_ptr<bounded_curve> ca(get_bounded_curve(a, 0));
    const std::unique_ptr<bounded_curve> cb(get_bounded_curve(b, 0));
    if (ca == nullptr || cb == nullptr) return false;
    // The vertices the edges share: a meeting found next to one is that vertex, where curves
    // that leave it nearly tangent are met a little way off.
    std::vector<position> common;
    for (VERTEX* va : {a->start(), a->end()})
        for (VERTEX* vb : {b->start(), b->end()})
            if (va == vb && va != nullptr && va->geometry() != nullptr) common.push_back(va->geometry()->coords());
    bool met = false;
    const err_mess_type failed = catch_error([&] {
        curve_curve_int* list = intersect_bcrv_bcrv(*ca, *cb, 1);
        for (const curve_curve_int* r = list; r != nullptr && !met; r = r->next) {
            met = true;
            for (const position& v : common)
                if ((r->int_point - v).len() <= 100.0 * resabs) met = false;
        }
        delete_curve_curve_ints(list);
    });
    if (failed != 0) ++undecided;
    return failed == 0 && met;
}

// Two straight edges with a vertex in common meet elsewhere only where they run back along each
// other from it (or join the same two vertices): found from their directions at the vertex,
// without the intersector. Empty when the pair is not such (curved, or no common vertex).
std::optional<bool> straights_at_a_vertex_meet(EDGE* a, EDGE* b) {
    for (EDGE* e : {a, b})
        if (e->geometry()->equation().type() != straight_type) return std::nullopt;
    VERTEX* common = nullptr;
    for (VERTEX* va : {a->start(), a->end()})
        for (VERTEX* vb : {b->start(), b->end()})
            if (va == vb && va != nullptr) {
                if (common != nullptr && common != va) return true;  // both ends in common
                common = va;
            }
    if (common == nullptr) return std::nullopt;
    const position at = common->geometry()->coords();
    const vector da = (a->start() == common ? a->end_pos() : a->start_pos()) - at;
    const vector db = (b->start() == common ? b->end_pos() : b->start_pos()) - at;
    const double la = da.len(), lb = db.len();
    if (la <= resabs || lb <= resabs) return std::nullopt;
    return (da * db).len() <= resabs * std::max(la, lb) && (da % db) > 0.0;
}

// The first pair of edges of the face that meet: edges of two loops anywhere, edges of one loop
// away from the vertices they share. Pairs are found by a sweep of the edges' boxes along the
// face's widest direction `axis` (that of all its bounding loops' boxes). The sort keeps the
// edges' order where their boxes start level, so that the pairs met, and the first that meets,
// are the same whether or not the edges of settled loops apart from the others are listed.
bool first_meeting(std::vector<face_edge>& edges, const std::vector<loop_info>& loops, int axis, face_loops_verdict& out) {
    if (edges.size() < 2) return false;
    std::stable_sort(edges.begin(), edges.end(),
                     [&](const face_edge& a, const face_edge& b) { return a.bounds.low[axis] < b.bounds.low[axis]; });
    for (std::size_t m = 0; m < edges.size(); ++m)
        for (std::size_t n = m + 1; n < edges.size() && edges[n].bounds.low[axis] <= edges[m].bounds.high[axis]; ++n) {
            const face_edge& a = edges[m];
            const face_edge& b = edges[n];
            // An edge the face uses twice (a seam, a slit) is one edge; two settled loops' edges
            // met before.
            if (a.edge == b.edge || !a.bounds.overlaps(b.bounds)) continue;
            if (loops[a.loop].settled && loops[b.loop].settled) continue;
            const std::optional<bool> straights = straights_at_a_vertex_meet(a.edge, b.edge);
            if (straights.has_value() ? !*straights : !edges_meet(a.edge, b.edge, out.undecided)) continue;
            // Neighbours in a loop meet at their common vertex, which the intersection drops
            // (both curves end there): any other point they share is a crossing or a touch.
            out.fault = a.loop == b.loop ? face_loop_meets_itself : face_loops_meet;
            out.first = loops[a.loop].loop;
            out.second = loops[b.loop].loop;
            return true;
        }
    return false;
}

// Whether the parameter boxes overlap, the second moved by whole periods of the surface.
bool par_boxes_meet(const par_box& a, const par_box& b, const surface& s) {
    if (a.empty() || b.empty()) return false;
    const double pu = s.param_period_u(), pv = s.param_period_v();
    const int ku = pu > 0.0 ? 1 : 0, kv = pv > 0.0 ? 1 : 0;
    for (int iu = -ku; iu <= ku; ++iu)
        for (int iv = -kv; iv <= kv; ++iv) {
            const interval u = a.u_range(), v = a.v_range();
            const interval bu = b.u_range(), bv = b.v_range();
            const double du = iu * pu, dv = iv * pv;
            if (u.start_pt() <= bu.end_pt() + du && bu.start_pt() + du <= u.end_pt() &&
                v.start_pt() <= bv.end_pt() + dv && bv.start_pt() + dv <= v.end_pt())
                return true;
        }
    return false;
}

// Whether the loop's parameter area is nothing beside its box's, or nothing at all (a sliver
// left where a cylinder grazes a face): its class (from the area's sign) says nothing.
bool flat(const loop_class_data& d) {
    if (d.loop_type == 3 || d.uv_box.empty()) return false;
    const double w = d.uv_box.u_range().length(), h = d.uv_box.v_range().length();
    return std::fabs(d.area) <= 1e-9 * w * h || std::fabs(d.area) <= 1e-12;
}

// Points of the loop's own edges (the middles of up to three of them) to place it by.
std::vector<position> sample_points(const loop_info& l) {
    std::vector<position> out;
    walk_loop(l.loop->start(), broken_ring_error(), [&](COEDGE* c) {
        EDGE* e = c->edge();
        if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) return true;
        out.push_back(edge_param_pos(e, 0.5 * (coedge_start_param(c) + coedge_end_param(c))));
        return out.size() < 3;
    });
    return out;
}

// Where the loop `a` lies against the loop `b`: point_outside when every sample of it that is
// decided lies off the face's side of `b`, point_inside when every one lies on it, unknown when
// none is decided or they differ (a crossing, which the edges' meeting finds).
point_containment place_loop(const std::vector<position>& samples, loop_info& b) {
    point_containment found = point_unknown;
    const loop_class_data& data = class_of(b);
    for (const position& p : samples) {
        // In closed form where the loop's boundary allows and the point lies clear of it.
        std::optional<point_containment> exact =
            b.exact ? containment_detail::exact_loop_side(p, *b.exact, data) : std::nullopt;
        if (!exact) exact = containment_detail::cylinder_ring_side_by_height(p, b.loop, data);
        const point_containment side = exact ? *exact : point_in_loop(p, b.loop, nullptr, &data);
        if (side != point_inside && side != point_outside) continue;
        if (found != point_unknown && found != side) return point_unknown;
        found = side;
    }
    return found;
}

}  // namespace

face_loops_verdict face_loops_fault(FACE* face, const std::function<bool(LOOP*)>& settled) {
    face_loops_verdict out;
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return out;
    const surface& surf = face->geometry()->equation();
    std::vector<loop_info> loops;
    std::vector<extent> boxes;  // each loop's box, the union of its edges' boxes
    std::size_t count = 0;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) ++count;
    loops.reserve(count);
    boxes.reserve(count);
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        if (l->start() == nullptr) continue;
        loop_info info{l, {}, false, false, false, {}, std::nullopt};
        info.settled = settled && settled(l);
        loops.push_back(std::move(info));
        boxes.emplace_back(containment_detail::loop_box_of(l));
    }
    // The edges of a loop with their boxes, and whether it bounds something.
    auto collect = [&](loop_info& info) {
        walk_loop(info.loop->start(), broken_ring_error(), [&](COEDGE* c) {
            EDGE* e = c->edge();
            if (e != nullptr && e->geometry() != nullptr && e->geometry()->has_equation()) {
                info.bounding = true;
                if (std::find(info.edges.begin(), info.edges.end(), e) == info.edges.end()) info.edges.push_back(e);
            }
            return true;
        });
    };
    // Edges are met where one of them is not a settled loop's (two settled loops met before),
    // so a settled loop's edges are listed only when its box overlaps the union of the other
    // loops' boxes: apart from it, none of its edges' boxes meets an edge box of theirs.
    extent unsettled_reach;
    bool any_unsettled = false;
    for (std::size_t j = 0; j < loops.size(); ++j) {
        if (loops[j].settled) continue;
        collect(loops[j]);
        if (boxes[j].high[0] < boxes[j].low[0]) continue;  // an empty box
        for (int k = 0; k < 3; ++k) {
            unsettled_reach.low[k] = any_unsettled ? std::min(unsettled_reach.low[k], boxes[j].low[k]) : boxes[j].low[k];
            unsettled_reach.high[k] = any_unsettled ? std::max(unsettled_reach.high[k], boxes[j].high[k]) : boxes[j].high[k];
        }
        any_unsettled = true;
    }
    for (std::size_t j = 0; j < loops.size(); ++j) {
        if (!loops[j].settled) continue;
        if (any_unsettled && boxes[j].overlaps(unsettled_reach)) collect(loops[j]);
        else loops[j].bounding = containment_detail::bounding_loop(loops[j].loop);
    }
    // The sweep's axis: the widest spread of the bounding loops' boxes, which is that of all
    // their edges' boxes (a loop's box is its edges').
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    std::vector<face_edge> edges;
    for (std::size_t j = 0; j < loops.size(); ++j) {
        if (!loops[j].bounding) continue;
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], boxes[j].low[k]), high[k] = std::max(high[k], boxes[j].high[k]);
        for (EDGE* e : loops[j].edges) edges.push_back({e, j, extent(get_edge_box(e))});
    }
    const double span[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
    const int axis = span[0] >= span[1] && span[0] >= span[2] ? 0 : span[1] >= span[2] ? 1 : 2;
    if (first_meeting(edges, loops, axis, out)) return out;
    if (loops.size() < 2) return out;

    // Each loop against every other that bounds something. Against a hole, only where their
    // parameter boxes overlap: the hole's far side lies within its own box.
    // On a plane, the settled loops were one periphery's and its holes': the periphery is the
    // one whose box holds all the others' boxes. The rest are known holes, classified only
    // where a loop's box meets theirs. Where no settled loop holds the others, each is classified.
    const bool plane = surf.type() == plane_type;
    std::size_t settled_count = 0, holder = loops.size();
    for (const loop_info& l : loops) settled_count += l.settled ? 1 : 0;
    if (plane && settled_count > 1) {
        // The one that holds the others has the lowest low end along x: try it alone.
        for (std::size_t j = 0; j < loops.size(); ++j)
            if (loops[j].settled && (holder == loops.size() || boxes[j].low[0] < boxes[holder].low[0])) holder = j;
        for (std::size_t k = 0; k < loops.size() && holder < loops.size(); ++k)
            if (k != holder && loops[k].settled)
                for (int d = 0; d < 3; ++d)
                    if (!(boxes[holder].low[d] <= boxes[k].low[d] && boxes[k].high[d] <= boxes[holder].high[d])) {
                        holder = loops.size();
                        break;
                    }
        if (holder < loops.size() && class_of(loops[holder]).loop_type != 1) holder = loops.size();
    }
    auto known_hole = [&](std::size_t j) { return holder < loops.size() && j != holder && loops[j].settled; };
    // The loops that are not settled: a settled loop is placed against these alone.
    std::vector<std::size_t> unsettled, all(loops.size());
    for (std::size_t j = 0; j < loops.size(); ++j) {
        all[j] = j;
        if (!loops[j].settled) unsettled.push_back(j);
    }
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (!loops[i].bounding) continue;
        std::vector<position> samples;
        bool sampled = false;
        for (const std::size_t j : loops[i].settled ? unsettled : all) {
            if (i == j || !loops[j].bounding) continue;
            // A known hole whose box misses the loop's cannot hold it.
            if (known_hole(j) && !boxes[i].overlaps(boxes[j])) continue;
            const loop_class_data& b = class_of(loops[j]);
            // A ring on a surface closed both ways (a torus) separates nothing by itself: the
            // face between two rings lies on one side of the pair, not of each.
            // A loop that bounds no area in the parameters (a slit's two sides, a loop collapsed
            // onto a curve) has no side to tell.
            if (b.loop_type == 0 || (b.loop_type == 3 && surf.periodic_u() && surf.periodic_v()) || flat(b)) {
                ++out.undecided;
                continue;
            }
            if (b.loop_type == 2) {
                // On a plane the hole's far side lies within its box in space too: the cheap test first.
                if (plane && !boxes[i].overlaps(boxes[j])) continue;
                if (!par_boxes_meet(class_of(loops[i]).uv_box, b.uv_box, surf)) continue;
            }
            if (!sampled) samples = sample_points(loops[i]), sampled = true;
            const point_containment side = place_loop(samples, loops[j]);
            if (side == point_unknown) {
                ++out.undecided;
                continue;
            }
            if (side == point_outside) {
                out.fault = b.loop_type == 2 ? face_loop_inside_hole : face_loop_outside_loop;
                out.first = loops[i].loop;
                out.second = loops[j].loop;
                return out;
            }
        }
    }
    return out;
}

const char* face_loops_fault_text(face_loops_fault_kind fault) {
    switch (fault) {
    case face_loops_meet:
        return "a face whose loops meet";
    case face_loop_meets_itself:
        return "a face with a loop that crosses itself";
    case face_loop_inside_hole:
        return "a face with a loop inside one of its holes";
    case face_loop_outside_loop:
        return "a face with a loop outside its outer loop";
    case face_loops_sound:
        break;
    }
    return "";
}
