// The result check's test that the loops of a plane face do not meet: the containment of points
// in finished plane faces (crossor's valid_plane_faces_scope) leaves out the loops whose boxes
// miss the point, which is right only while no two loops of the face cross in its plane.
#include "boolean_result_check.hxx"
#include "result_check_kept_faces.hxx"

#include <algorithm>
#include <memory>
#include <vector>

#include "crossor/bounded_intersections.hxx"
#include "setrix/boolean_errors.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// A box as plain bounds (an empty box overlaps nothing): the sweep below compares many.
struct extent {
    double low[3] = {0, 0, 0};
    double high[3] = {-1, -1, -1};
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

struct boxed_edge {
    EDGE* edge;
    extent bounds;
};

// The loop's edges with curves, with their boxes.
std::vector<boxed_edge> edges_of(LOOP* loop) {
    std::vector<boxed_edge> out;
    for (COEDGE* c : result_check::loop_coedges(loop))
        if (EDGE* e = c->edge(); e != nullptr && e->geometry() != nullptr && e->geometry()->has_equation())
            out.push_back({e, extent(get_edge_box(e))});
    return out;
}

// Whether the two edges meet anywhere but at points where both end (a vertex they share): an
// edge of one loop that crosses, touches or runs along an edge of another.
bool edges_meet(EDGE* a, EDGE* b) {
    const std::unique_ptr<bounded_curve> ca(get_bounded_curve(a, 0));
    const std::unique_ptr<bounded_curve> cb(get_bounded_curve(b, 0));
    if (ca == nullptr || cb == nullptr) return false;
    curve_curve_int* list = intersect_bcrv_bcrv(*ca, *cb, 1);
    const bool met = list != nullptr;
    delete_curve_curve_ints(list);
    return met;
}

// Whether two loops of the plane face meet away from their common vertices. Only loops whose
// boxes overlap, and of them only edges whose boxes overlap, are intersected (a plate's holes
// lie apart, and each lies clear of the periphery's edges); the pairs of boxes are found by a
// sweep along the loops' widest direction, and a loop's edges are gathered when first needed.
bool plane_face_loops_meet(FACE* face) {
    if (face->geometry() == nullptr || face->geometry()->equation().type() != plane_type) return false;
    if (face->loop() == nullptr || face->loop()->next() == nullptr) return false;
    std::vector<LOOP*> loops;
    std::vector<extent> boxes;
    box all;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        if (l->start() != nullptr) {
            const box b = get_loop_box(l);
            loops.push_back(l);
            boxes.emplace_back(b);
            all |= b;
        }
    if (all.empty()) return false;
    const vector span = all.high() - all.low();
    const int axis = span.x() >= span.y() && span.x() >= span.z() ? 0 : span.y() >= span.z() ? 1 : 2;
    std::vector<std::size_t> order(loops.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return boxes[a].low[axis] < boxes[b].low[axis]; });
    std::vector<std::vector<boxed_edge>> edges(loops.size());
    std::vector<bool> gathered(loops.size(), false);
    auto edges_of_loop = [&](std::size_t i) -> const std::vector<boxed_edge>& {
        if (!gathered[i]) edges[i] = edges_of(loops[i]), gathered[i] = true;
        return edges[i];
    };
    for (std::size_t m = 0; m < order.size(); ++m) {
        const std::size_t i = order[m];
        for (std::size_t n = m + 1; n < order.size() && boxes[order[n]].low[axis] <= boxes[i].high[axis]; ++n) {
            const std::size_t j = order[n];
            if (!boxes[i].overlaps(boxes[j])) continue;
            for (const boxed_edge& a : edges_of_loop(i))
                for (const boxed_edge& b : edges_of_loop(j))
                    if (a.edge != b.edge && a.bounds.overlaps(b.bounds) && edges_meet(a.edge, b.edge)) return true;
        }
    }
    return false;
}

}  // namespace

void check_plane_face_loops(BODY* result) {
    if (result == nullptr) return;
    for (FACE* face : result_check::faces_of(result))
        if (plane_face_loops_meet(face))
            sys_error(boolean_error_code(INTERNAL_INCONS), "result of the Boolean: a plane face whose loops meet in its plane");
}
