// A box built by hand from the topology constructors: 8 vertices, 12 edges, 24 coedges,
// 6 faces with one loop each, one shell, one lump. With `with_geometry` the edges lie on
// straight lines and the faces on planes with outward normals; otherwise the tests are about
// links only.
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

#include <array>
#include <map>
#include <utility>

// Corner i of the box sits at (x, y, z) with x = bit 0, y = bit 1, z = bit 2 of i, scaled.
// Each face's corners run counterclockwise seen from outside.
inline constexpr int box_face_corners[6][4] = {
    {0, 2, 3, 1},   // z = 0, normal -z
    {4, 5, 7, 6},   // z = 1, normal +z
    {0, 1, 5, 4},   // y = 0, normal -y
    {2, 6, 7, 3},   // y = 1, normal +y
    {0, 4, 6, 2},   // x = 0, normal -x
    {1, 3, 7, 5},   // x = 1, normal +x
};

struct hand_made_box {
    BODY* body = nullptr;
    std::array<VERTEX*, 8> vertices{};
    std::map<std::pair<int, int>, EDGE*> edges;   // by (lower corner, higher corner)
    std::array<FACE*, 6> faces{};

    explicit hand_made_box(double width = 1.0, double depth = 1.0, double height = 1.0,
                           bool with_geometry = false) {
        for (int i = 0; i < 8; ++i)
            vertices[i] = new VERTEX(new APOINT((i & 1) * width, ((i >> 1) & 1) * depth,
                                                ((i >> 2) & 1) * height));
        FACE* first_face = nullptr;
        FACE* last_face = nullptr;
        for (int f = 0; f < 6; ++f) {
            COEDGE* first = nullptr;
            COEDGE* last = nullptr;
            for (int k = 0; k < 4; ++k) {
                int from = box_face_corners[f][k];
                int to = box_face_corners[f][(k + 1) % 4];
                std::pair<int, int> key(std::min(from, to), std::max(from, to));
                EDGE*& edge = edges[key];
                if (edge == nullptr) {
                    CURVE* line = nullptr;
                    if (with_geometry) {
                        position a = vertices[key.first]->geometry()->coords();
                        position b = vertices[key.second]->geometry()->coords();
                        line = new STRAIGHT(a, unit_vector(b - a));
                    }
                    edge = new EDGE(vertices[key.first], vertices[key.second], line);
                }
                last = new COEDGE(edge, from == key.first ? FORWARD : REVERSED, last, nullptr);
                if (first == nullptr) first = last;
            }
            last->set_next(first);
            first->set_previous(last);
            SURFACE* flat = nullptr;
            if (with_geometry) {
                static constexpr double outward[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0},
                                                         {0, 1, 0},  {-1, 0, 0}, {1, 0, 0}};
                flat = new PLANE(vertices[box_face_corners[f][0]]->geometry()->coords(),
                                 unit_vector(outward[f][0], outward[f][1], outward[f][2]));
            }
            FACE* face = new FACE(new LOOP(first), nullptr, flat);
            faces[f] = face;
            if (last_face != nullptr) last_face->set_next(face);
            else first_face = face;
            last_face = face;
        }
        body = new BODY(new LUMP(new SHELL(first_face)));
    }

    EDGE* edge(int a, int b) const { return edges.at({std::min(a, b), std::max(a, b)}); }
};
