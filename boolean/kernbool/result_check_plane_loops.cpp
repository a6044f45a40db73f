// The result check's test that the loops of a plane face do not meet: the containment of points
// in finished plane faces (crossor's valid_plane_faces_scope) leaves out the loops whose boxes
// miss the point, which is right only while no two loops of the face cross in its plane.
#include "boolean_result_check.hxx"

#include <algorithm>
#include <memory>
#include <vector>

#include "crossor/bounded_intersections.hxx"
#include "setrix/boolean_errors.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

namespace {

struct boxed_edge {
    EDGE* edge;
    box bounds;
};

struct boxed_loop {
    std::vector<boxed_edge> edges;  // the loop's edges with curves
    box bounds;
};

boxed_loop edges_of(LOOP* loop) {
    boxed_loop out;
    out.bounds = get_loop_box(loop);
    COEDGE* first = loop->start();
    COEDGE* c = first;
    for (int guard = 0; c != nullptr && guard < 1000000; ++guard) {
        EDGE* e = c->edge();
        if (e != nullptr && e->geometry() != nullptr && e->geometry()->has_equation()) out.edges.push_back({e, get_edge_box(e)});
        c = c->next();
        if (c == first) break;
    }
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

// Whether two loops of the face meet away from their common vertices. Only loops whose boxes
// overlap, and of them only edges whose boxes overlap, are intersected: a plate's holes lie
// apart, and each lies clear of the periphery's edges.
bool loops_meet(const boxed_loop& p, const boxed_loop& q) {
    for (const boxed_edge& a : p.edges)
        for (const boxed_edge& b : q.edges)
            if (a.edge != b.edge && (a.bounds && b.bounds) && edges_meet(a.edge, b.edge)) return true;
    return false;
}

bool plane_face_loops_meet(FACE* face) {
    if (face->geometry() == nullptr || face->geometry()->equation().type() != plane_type) return false;
    if (face->loop() == nullptr || face->loop()->next() == nullptr) return false;
    std::vector<boxed_loop> loops;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        if (l->start() != nullptr) loops.push_back(edges_of(l));
    // Pairs of overlapping boxes by a sweep along the face's widest direction.
    const vector extent = get_face_box(face).high() - get_face_box(face).low();
    const int axis = extent.x() >= extent.y() && extent.x() >= extent.z() ? 0 : extent.y() >= extent.z() ? 1 : 2;
    auto low = [axis](const boxed_loop& l) { return axis == 0 ? l.bounds.low().x() : axis == 1 ? l.bounds.low().y() : l.bounds.low().z(); };
    auto high = [axis](const boxed_loop& l) { return axis == 0 ? l.bounds.high().x() : axis == 1 ? l.bounds.high().y() : l.bounds.high().z(); };
    std::sort(loops.begin(), loops.end(), [&](const boxed_loop& a, const boxed_loop& b) { return low(a) < low(b); });
    for (std::size_t i = 0; i < loops.size(); ++i)
        for (std::size_t j = i + 1; j < loops.size() && low(loops[j]) <= high(loops[i]); ++j)
            if ((loops[i].bounds && loops[j].bounds) && loops_meet(loops[i], loops[j])) return true;
    return false;
}

}  // namespace

void check_plane_face_loops(BODY* result) {
    if (result == nullptr) return;
    ENTITY_LIST faces;
    get_faces(result, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (plane_face_loops_meet(static_cast<FACE*>(faces[i])))
            sys_error(boolean_error_code(INTERNAL_INCONS), "result of the Boolean: a plane face whose loops meet in its plane");
}
