// A face on an element-mesh surface built from a triangulated patch: the mesh surface with one
// element per triangle, and one composite-curve edge per stretch of boundary between corners,
// each curve element linked to the triangle it bounds. See docs/element_mesh.md.
#include "solcore/element_mesh.hxx"

#include "solcore/errors.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/tolerance.hxx"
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

// The fractions of the further curve nodes on each boundary side, by the side's start node,
// in increasing order.
using side_fractions = std::map<int, std::vector<double>>;

// One composite curve through boundary nodes nodes[i0..i1] (indices into the loop, i1 may pass
// the end and wrap) and the further nodes inside their sides, each element linked to the
// triangle whose side it lies on.
com_cur* make_boundary_curve(MESHSURF* surf, const std::vector<ELEM2D*>& elements, const std::vector<P2NODE*>& p2,
                             const std::vector<int>& loop, const std::vector<int>& owners, std::size_t i0,
                             std::size_t i1, const side_fractions& inner) {
    static const std::vector<double> none;
    auto* curve = new com_cur;
    const std::size_t n = loop.size();
    double t = 0.0;
    P1NODE* previous = new P1NODE(0.0, p2[static_cast<std::size_t>(loop[i0 % n])]->coords());
    for (std::size_t i = i0; i < i1; ++i) {
        P2NODE* a = p2[static_cast<std::size_t>(loop[i % n])];
        P2NODE* b = p2[static_cast<std::size_t>(loop[(i + 1) % n])];
        ELEM2D* face_element = elements[static_cast<std::size_t>(owners[i % n])];
        const int side = face_element->node_index(a);
        const auto found = inner.find(loop[i % n]);
        const std::vector<double>& fractions = found != inner.end() ? found->second : none;
        const vector along = b->coords() - a->coords();
        for (std::size_t k = 0; k <= fractions.size(); ++k) {
            const bool last = k == fractions.size();
            const position at = last ? b->coords() : a->coords() + fractions[k] * along;
            t += (at - previous->coords()).len();
            auto* end = new P1NODE(t, at);
            ELEM1D* e = curve->add_element(previous, end);
            auto* back = new ATTRIB_SURFBACK(face_element, e);
            new ATTRIB_CURSURF(e, surf, k == 0 ? a : nullptr, last ? b : nullptr, side, side, back);
            previous = end;
        }
    }
    return curve;
}

}  // namespace

FACE* make_element_mesh_face(const std::vector<par_pos>& uv, const std::vector<position>& coords,
                             const std::vector<std::array<int, 3>>& triangles, const std::vector<int>& corners) {
    return make_element_mesh_face(uv, coords, triangles, corners, {});
}

FACE* make_element_mesh_face(const std::vector<par_pos>& uv, const std::vector<position>& coords,
                             const std::vector<std::array<int, 3>>& triangles, const std::vector<int>& corners,
                             const std::vector<element_side_node>& side_nodes) {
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
    side_fractions inner;
    for (const element_side_node& s : side_nodes) {
        if (boundary.next.count(s.from) == 0)
            bad_mesh("side node after node " + std::to_string(s.from) + " is not on the boundary");
        if (!(s.fraction > 0.0 && s.fraction < 1.0)) bad_mesh("side node fraction is not inside its side");
        inner[s.from].push_back(s.fraction);
    }
    for (auto& [from, fractions] : inner) {
        // Every curve element of the side must be longer than resabs.
        std::sort(fractions.begin(), fractions.end());
        const int to = boundary.next.at(from).first;
        const double length = (coords[static_cast<std::size_t>(to)] - coords[static_cast<std::size_t>(from)]).len();
        double before = 0.0;
        for (std::size_t k = 0; k <= fractions.size(); ++k) {
            const double f = k < fractions.size() ? fractions[k] : 1.0;
            if (!((f - before) * length > resabs))
                bad_mesh("side nodes after node " + std::to_string(from) + " closer than resabs");
            before = f;
        }
    }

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
        com_cur* curve = make_boundary_curve(surf, elements, p2, loop, owners, i0, i1, inner);
        auto* edge = new EDGE(vertices[k], vertices[(k + 1) % at.size()], curve);
        previous = new COEDGE(edge, FORWARD, previous);
        if (first == nullptr) first = previous;
    }
    // Close the ring: the last coedge runs into the first (itself for a one-edge loop).
    previous->set_next(first);
    first->set_previous(previous);
    return new FACE(new LOOP(first), nullptr, surf, FORWARD);
}
