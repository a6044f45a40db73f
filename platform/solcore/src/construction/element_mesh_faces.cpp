// A face on an element-mesh surface built from a triangulated patch: the mesh surface with one
// element per triangle, and one composite-curve edge per stretch of boundary between corners,
// each curve element linked to the triangle it bounds. See docs/element_mesh.md.
#include "solcore/element_mesh.hxx"

#include "solcore/errors.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace {

[[noreturn]] void bad_mesh(const std::string& why) {
    sys_error(geometry_errmod.message_code(GEOMETRY_BAD_ELEMENT_MESH), why);
}

double par_area2(const par_pos& a, const par_pos& b, const par_pos& c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// The boundary of the patch: for every boundary node, the next boundary node going
// counterclockwise (interior on the left) and the triangle that owns that side.
struct patch_boundary {
    std::map<int, std::pair<int, int>> next;  // node -> (next node, triangle)
};

patch_boundary find_boundary(const std::vector<std::array<int, 3>>& triangles) {
    std::map<std::pair<int, int>, int> sides;  // directed side -> triangle
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const std::pair<int, int> side(triangles[t][k], triangles[t][(k + 1) % 3]);
            if (!sides.emplace(side, static_cast<int>(t)).second)
                bad_mesh("side " + std::to_string(side.first) + "-" + std::to_string(side.second) + " used twice");
        }
    patch_boundary b;
    for (const auto& [side, t] : sides) {
        if (sides.count({side.second, side.first}) != 0) continue;
        if (!b.next.emplace(side.first, std::make_pair(side.second, t)).second)
            bad_mesh("boundary touches itself at node " + std::to_string(side.first));
    }
    return b;
}

// The boundary nodes in loop order from `from`, and the triangle of each side after them.
void walk_boundary(const patch_boundary& b, int from, std::vector<int>& nodes, std::vector<int>& owners) {
    int n = from;
    do {
        const auto it = b.next.find(n);
        if (it == b.next.end() || nodes.size() > b.next.size()) bad_mesh("boundary is not closed");
        nodes.push_back(n);
        owners.push_back(it->second.second);
        n = it->second.first;
    } while (n != from);
    if (nodes.size() != b.next.size()) bad_mesh("boundary is not one loop");
}

// One composite curve through boundary nodes nodes[i0..i1] (indices into the loop, i1 may pass
// the end and wrap), its elements linked to their triangles.
com_cur* make_boundary_curve(MESHSURF* surf, const std::vector<ELEM2D*>& elements, const std::vector<P2NODE*>& p2,
                             const std::vector<int>& loop, const std::vector<int>& owners, std::size_t i0,
                             std::size_t i1) {
    auto* curve = new com_cur;
    const std::size_t n = loop.size();
    double t = 0.0;
    P1NODE* previous = new P1NODE(0.0, p2[static_cast<std::size_t>(loop[i0 % n])]->coords());
    for (std::size_t i = i0; i < i1; ++i) {
        P2NODE* a = p2[static_cast<std::size_t>(loop[i % n])];
        P2NODE* b = p2[static_cast<std::size_t>(loop[(i + 1) % n])];
        t += (b->coords() - a->coords()).len();
        auto* end = new P1NODE(t, b->coords());
        ELEM1D* e = curve->add_element(previous, end);
        ELEM2D* face_element = elements[static_cast<std::size_t>(owners[i % n])];
        const int side = face_element->node_index(a);
        auto* back = new ATTRIB_SURFBACK(face_element, e);
        new ATTRIB_CURSURF(e, surf, a, b, side, side, back);
        previous = end;
    }
    return curve;
}

}  // namespace

FACE* make_element_mesh_face(const std::vector<par_pos>& uv, const std::vector<position>& coords,
                             const std::vector<std::array<int, 3>>& triangles, const std::vector<int>& corners) {
    if (uv.size() != coords.size()) bad_mesh("parameter and coordinate counts differ");
    if (triangles.empty()) bad_mesh("no triangles");
    if (corners.empty()) bad_mesh("no corners");
    const int count = static_cast<int>(uv.size());
    for (const auto& t : triangles) {
        for (int k : t)
            if (k < 0 || k >= count) bad_mesh("node index " + std::to_string(k) + " out of range");
        if (!(par_area2(uv[static_cast<std::size_t>(t[0])], uv[static_cast<std::size_t>(t[1])],
                        uv[static_cast<std::size_t>(t[2])]) > 0.0))
            bad_mesh("triangle not counterclockwise in the parameter plane");
    }
    const patch_boundary boundary = find_boundary(triangles);
    for (int c : corners)
        if (boundary.next.count(c) == 0) bad_mesh("corner " + std::to_string(c) + " is not on the boundary");
    std::vector<int> loop, owners;
    walk_boundary(boundary, corners.front(), loop, owners);

    // Everything is checked: build.
    auto* surf = new MESHSURF;
    std::vector<P2NODE*> p2;
    for (int i = 0; i < count; ++i)
        p2.push_back(new P2NODE(uv[static_cast<std::size_t>(i)], coords[static_cast<std::size_t>(i)]));
    std::vector<ELEM2D*> elements;
    for (const auto& t : triangles)
        elements.push_back(surf->add_element({p2[static_cast<std::size_t>(t[0])], p2[static_cast<std::size_t>(t[1])],
                                              p2[static_cast<std::size_t>(t[2])]}));

    std::vector<std::size_t> at;  // loop positions of the corners, in loop order
    for (std::size_t i = 0; i < loop.size(); ++i)
        if (std::find(corners.begin(), corners.end(), loop[i]) != corners.end()) at.push_back(i);
    std::vector<VERTEX*> vertices;
    for (std::size_t i : at) vertices.push_back(new VERTEX(new APOINT(p2[static_cast<std::size_t>(loop[i])]->coords())));
    COEDGE* first = nullptr;
    COEDGE* previous = nullptr;
    for (std::size_t k = 0; k < at.size(); ++k) {
        const std::size_t i0 = at[k], i1 = k + 1 < at.size() ? at[k + 1] : at[0] + loop.size();
        com_cur* curve = make_boundary_curve(surf, elements, p2, loop, owners, i0, i1);
        auto* edge = new EDGE(vertices[k], vertices[(k + 1) % at.size()], curve);
        previous = new COEDGE(edge, FORWARD, previous);
        if (first == nullptr) first = previous;
    }
    // Close the ring: the last coedge runs into the first (itself for a one-edge loop).
    previous->set_next(first);
    first->set_previous(previous);
    return new FACE(new LOOP(first), nullptr, surf, FORWARD);
}
