// A loop of straight edges through points, built directly from kernel entities: the polygon
// faces of the intersector and Boolean tests and of the intersector benchmarks (it asserts
// nothing, so a benchmark can use it too).
#pragma once

#include <vector>

#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"

namespace test_models {

// A loop of straight edges through the points in order.
inline LOOP* polygon_loop(const std::vector<position>& points, LOOP* next = nullptr) {
    std::vector<VERTEX*> vertices;
    for (const position& p : points) vertices.push_back(new VERTEX(new APOINT(p)));
    COEDGE* first = nullptr;
    COEDGE* previous = nullptr;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t j = (i + 1) % points.size();
        EDGE* e = new EDGE(vertices[i], vertices[j],
                           new STRAIGHT(points[i], normalise(points[j] - points[i])), FORWARD);
        COEDGE* c = new COEDGE(e, FORWARD, previous, nullptr);
        if (first == nullptr) first = c;
        previous = c;
    }
    previous->set_next(first);
    first->set_previous(previous);
    return new LOOP(first, next);
}

}  // namespace test_models
