// Small models built directly from kernel entities for the intersector and Boolean tests: planar
// polygon faces with holes, a closed cylinder, spherical caps and whole spheres and tori.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "owned_bodies.hxx"
#include "polygon_loop.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

namespace test_models {

inline COEDGE* self_linked(EDGE* e, REVBIT sense) {
    COEDGE* c = new COEDGE(e, sense, nullptr, nullptr);
    c->set_next(c);
    c->set_previous(c);
    return c;
}

inline EDGE* circle_edge(const position& centre, const unit_vector& normal, double radius,
                         const vector& start_dir = vector(1, 0, 0)) {
    VERTEX* v = new VERTEX(new APOINT(centre + radius * start_dir));
    return new EDGE(v, v, new ELLIPSE(centre, normal, radius * start_dir, 1.0), FORWARD);
}

// The square [0, 4]^2 in z = 0 with the square hole [1, 3]^2, normal +z.
inline FACE* square_with_hole(FACE* next = nullptr) {
    LOOP* hole = polygon_loop({{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}});
    LOOP* outer = polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, hole);
    return new FACE(outer, next, new PLANE(position(), unit_vector(0, 0, 1)), FORWARD);
}

// A cylinder of radius r from z = -h/2 to z = h/2: side, bottom and top faces.
inline FACE* cylinder_faces(double r, double h) {
    EDGE* bottom = circle_edge(position(0, 0, -h / 2), unit_vector(0, 0, -1), r);
    EDGE* top = circle_edge(position(0, 0, h / 2), unit_vector(0, 0, 1), r);
    FACE* top_face = new FACE(new LOOP(self_linked(top, FORWARD), nullptr), nullptr,
                              new PLANE(position(0, 0, h / 2), unit_vector(0, 0, 1)), FORWARD);
    FACE* bottom_face =
        new FACE(new LOOP(self_linked(bottom, FORWARD), nullptr), top_face,
                 new PLANE(position(0, 0, -h / 2), unit_vector(0, 0, -1)), FORWARD);
    LOOP* loops = new LOOP(self_linked(bottom, REVERSED),
                           new LOOP(self_linked(top, REVERSED), nullptr));
    CONE* side = new CONE(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(r, 0, 0), 1.0, 0.0, 1.0));
    return new FACE(loops, bottom_face, side, FORWARD);
}

// The part of the unit sphere above z = height, bounded by one circle.
inline FACE* sphere_cap(double height) {
    const double r = std::sqrt(1.0 - height * height);
    EDGE* rim = circle_edge(position(0, 0, height), unit_vector(0, 0, 1), r);
    return new FACE(new LOOP(self_linked(rim, FORWARD), nullptr), nullptr,
                    new SPHERE(sphere(position(), 1.0)), FORWARD);
}

inline BODY* body_of(FACE* faces) { return new BODY(new LUMP(new SHELL(faces, nullptr, nullptr), nullptr)); }

}  // namespace test_models

namespace test_models {

// Planar faces from vertex indices (each face's loop counterclockwise about its outward
// normal); an edge used by two faces is shared, its coedges partners.
inline FACE* polyhedron_faces(const std::vector<position>& points,
                              const std::vector<std::vector<int>>& faces) {
    std::vector<VERTEX*> vertices;
    for (const position& p : points) vertices.push_back(new VERTEX(new APOINT(p)));
    std::vector<std::pair<std::pair<int, int>, EDGE*>> edges;
    auto edge_for = [&](int i, int j, REVBIT& sense) {
        for (auto& [key, e] : edges) {
            if (key == std::make_pair(i, j)) { sense = FORWARD; return e; }
            if (key == std::make_pair(j, i)) { sense = REVERSED; return e; }
        }
        EDGE* e = new EDGE(vertices[i], vertices[j],
                           new STRAIGHT(points[i], normalise(points[j] - points[i])), FORWARD);
        edges.push_back({{i, j}, e});
        sense = FORWARD;
        return e;
    };
    FACE* first_face = nullptr;
    FACE* last_face = nullptr;
    for (const std::vector<int>& f : faces) {
        COEDGE* first = nullptr;
        COEDGE* previous = nullptr;
        for (std::size_t k = 0; k < f.size(); ++k) {
            REVBIT sense;
            EDGE* e = edge_for(f[k], f[(k + 1) % f.size()], sense);
            COEDGE* c = new COEDGE(e, sense, previous, nullptr);
            if (first == nullptr) first = c;
            previous = c;
        }
        previous->set_next(first);
        first->set_previous(previous);
        const vector n = (points[f[1]] - points[f[0]]) * (points[f[2]] - points[f[1]]);
        FACE* face = new FACE(new LOOP(first, nullptr), nullptr,
                              new PLANE(points[f[0]], normalise(n)), FORWARD);
        if (last_face == nullptr) first_face = face;
        else last_face->set_next(face);
        last_face = face;
    }
    return first_face;
}

// The unit cube [0, 1]^3.
inline FACE* cube_faces() {
    return polyhedron_faces({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                             {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                            {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

// Two unit squares hinged along the x axis: the first in z = 0 on the side y < 0, the second
// turned up by `angle` from the plane (negative turns it down).
inline FACE* hinged_squares(double angle) {
    const vector w(0, std::cos(angle), std::sin(angle));
    return polyhedron_faces({{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {0, -1, 0},
                             position(1, 0, 0) + w, position(0, 0, 0) + w},
                            {{3, 2, 1, 0}, {0, 1, 4, 5}});
}

// A test that starts the kernel, keeps the bodies it makes from faces, and loses and frees
// them all at the end.
class kept_bodies_test : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override {
        made_.clear();
        terminate_kernel();
    }
    BODY* keep(FACE* faces) { return made_.keep(body_of(faces)); }
    owned_bodies made_;
};

}  // namespace test_models
