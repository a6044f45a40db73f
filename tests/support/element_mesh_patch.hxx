// A small triangulated patch for the element-mesh tests of the kernel and the faceter: a 3 x 3
// grid of nodes over [0, 2] x [0, 2] with z = 0.1 v^2 + 0.05 u v (flat along v = 0), in eight
// triangles, each square cut along its diagonal from (i, j) to (i + 1, j + 1). Node (i, j) has
// the index 3 j + i; the boundary runs 0, 1, 2, 5, 8, 7, 6, 3.
#pragma once

#include "solcore/element_mesh.hxx"

#include <array>
#include <vector>

struct grid_patch {
    std::vector<par_pos> uv;
    std::vector<position> coords;
    std::vector<std::array<int, 3>> triangles;
    std::vector<int> corners{0, 2, 8, 6};
    // Further curve nodes inside boundary sides (none: the mesh conforms).
    std::vector<element_side_node> side_nodes;

    grid_patch() {
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                uv.emplace_back(i, j);
                coords.emplace_back(i, j, 0.1 * j * j + 0.05 * i * j);
            }
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int a = 3 * j + i, b = a + 1, c = a + 4, d = a + 3;
                triangles.push_back({a, b, c});
                triangles.push_back({a, c, d});
            }
    }
    FACE* face() const { return make_element_mesh_face(uv, coords, triangles, corners, side_nodes); }
};
