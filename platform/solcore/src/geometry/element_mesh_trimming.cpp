// Trimming an element-mesh surface to a face on it, as the Boolean's face trimming asks: the
// elements inside the face's loops move onto a new mesh, and the face's composite curves are
// linked to it (see solcore/element_mesh.hxx and docs/element_mesh.md, "Trimming to a face").
#include "solcore/element_mesh.hxx"

#include "solcore/topology.hxx"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// Walks round coedge rings and over element chains are bounded, so a damaged model cannot hang
// the trimming.
constexpr int walk_bound = 1 << 24;

// The curve elements of the face's edges with their link to the surface `surf`.
std::vector<std::pair<ELEM1D*, ATTRIB_CURSURF*>> boundary_links(FACE* face, const MESHSURF* surf) {
    std::vector<std::pair<ELEM1D*, ATTRIB_CURSURF*>> links;
    std::set<const com_cur*> seen;
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* c = loop->start();
        for (int guard = 0; c != nullptr && guard < walk_bound; ++guard) {
            const EDGE* edge = c->edge();
            const auto* curve = edge != nullptr ? dynamic_cast<const com_cur*>(edge->geometry()) : nullptr;
            if (curve != nullptr && seen.insert(curve).second)
                for_each_element(curve, [&](const ELEM1D* e) {
                    auto* element = const_cast<ELEM1D*>(e);
                    if (ATTRIB_CURSURF* link = find_cursurf(element, surf)) links.emplace_back(element, link);
                });
            c = c->next();
            if (c == loop->start()) break;
        }
    }
    return links;
}

// The elements of `surf` inside the face: from the elements its boundary links name, across
// every element side that no curve element of the face lies on. The face's boundary runs along
// element sides, so no element is partly inside.
std::vector<ELEM2D*> elements_inside(const MESHSURF* surf,
                                     const std::vector<std::pair<ELEM1D*, ATTRIB_CURSURF*>>& links) {
    std::map<std::pair<const NODE*, const NODE*>, ELEM2D*> side_owner;  // directed side -> element
    for (ELEM2D* e = surf->first_element(); e != nullptr; e = e->next())
        for (int i = 0; i < e->node_count(); ++i) side_owner[{e->node(i), e->node(i + 1)}] = e;
    std::set<std::pair<const ELEM2D*, int>> boundary_sides;
    std::vector<ELEM2D*> work;
    std::set<const ELEM2D*> inside;
    for (const auto& [curve_element, link] : links) {
        auto* owner = link->surf_attrib() != nullptr ? dynamic_cast<ELEM2D*>(link->surf_attrib()->owner()) : nullptr;
        if (owner == nullptr) continue;
        for (int side : {link->start_side(), link->end_side()})
            if (side >= 0) boundary_sides.insert({owner, side});
        if (inside.insert(owner).second) work.push_back(owner);
    }
    while (!work.empty()) {
        ELEM2D* e = work.back();
        work.pop_back();
        for (int i = 0; i < e->node_count(); ++i) {
            if (boundary_sides.count({e, i}) != 0) continue;
            const auto across = side_owner.find({e->node(i + 1), e->node(i)});
            if (across != side_owner.end() && inside.insert(across->second).second) work.push_back(across->second);
        }
    }
    // In the mesh's own order, so that the new mesh lists its elements as the old one did.
    std::vector<ELEM2D*> ordered;
    for (ELEM2D* e = surf->first_element(); e != nullptr; e = e->next())
        if (inside.count(e) != 0) ordered.push_back(e);
    return ordered;
}

}  // namespace

meshsurf* trim_mesh_to_face(meshsurf& mesh, FACE* face) {
    MESHSURF* surf = mesh.mesh();
    if (surf == nullptr || face == nullptr || face->geometry() != surf) return nullptr;
    const auto links = boundary_links(face, surf);
    if (links.empty()) return nullptr;
    const std::vector<ELEM2D*> inside = elements_inside(surf, links);
    int total = 0;
    for (ELEM2D* e = surf->first_element(); e != nullptr; e = e->next()) ++total;
    if (inside.empty() || static_cast<int>(inside.size()) == total) return nullptr;

    // The new mesh: copies of the elements inside and of their nodes, its equation placed and
    // turned as the old one.
    auto* made = new MESHSURF;
    meshsurf equation(mesh);
    equation.set_mesh(made);
    made->set_def(equation);
    std::map<const P2NODE*, P2NODE*> node_copy;
    std::map<const ELEM2D*, ELEM2D*> element_copy;
    for (ELEM2D* e : inside) {
        std::vector<P2NODE*> nodes;
        for (int i = 0; i < e->node_count(); ++i) {
            P2NODE*& copy = node_copy[e->node(i)];
            if (copy == nullptr) copy = new P2NODE(e->node(i)->uv(), e->node(i)->coords());
            nodes.push_back(copy);
        }
        element_copy[e] = made->add_element(nodes);
    }
    // Each curve element of the face gets a link to the new mesh beside its link to the old
    // one, which other faces on the old mesh may still use.
    auto copied_node = [&](const P2NODE* n) -> P2NODE* {
        const auto found = node_copy.find(n);
        return found != node_copy.end() ? found->second : nullptr;
    };
    for (const auto& [curve_element, link] : links) {
        const auto* owner = link->surf_attrib() != nullptr ? dynamic_cast<const ELEM2D*>(link->surf_attrib()->owner())
                                                           : nullptr;
        const auto found = owner != nullptr ? element_copy.find(owner) : element_copy.end();
        if (found == element_copy.end() || find_cursurf(curve_element, made) != nullptr) continue;
        auto* back = new ATTRIB_SURFBACK(found->second, curve_element);
        new ATTRIB_CURSURF(curve_element, made, copied_node(link->start()), copied_node(link->end()),
                           link->start_side(), link->end_side(), back);
    }
    // A mesh only this face uses goes when the face moves off it: its links go first, so that
    // no curve element keeps a link naming a lost mesh.
    if (surf->use_count() <= 1)
        for (const auto& [curve_element, link] : links) {
            if (link->surf_attrib() != nullptr) link->surf_attrib()->lose();
            link->lose();
        }
    return new meshsurf(made->mesh_equation());
}
