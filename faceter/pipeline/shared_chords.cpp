// Mesh edges that two faces of a run would both hold between the same two boundary points. Where
// two faces meet at a thin wedge (a sharp edge between nearly tangent faces, or a lens between
// two edges of one pair of faces), each can cut the same triangle of boundary points, or join
// the same two boundary points across its domain: the shell's mesh then holds that edge twice
// each way, a fin of no volume. The later face of the two in the run halves its copy of such
// an edge with a node of its own. See docs/faceting.md, "Shared chords".
#include "pipeline/shared_chords.hxx"

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "meshor/faceter_attribs.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "pipeline/working_edges.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/topology.hxx"

namespace {

using point_key = const void*;
using chord_key = std::pair<point_key, point_key>;

chord_key make_key(point_key a, point_key b) { return a < b ? chord_key(a, b) : chord_key(b, a); }

// Every point of the run's edge chains, the chain ends taken as their vertex: the faces at a
// vertex reach it through the chains of different edges.
class shared_points {
public:
    explicit shared_points(YF_WORKING_EDGE_SET* edges) {
        edges->reset_traversal();
        YF_WORKING_EDGE* w = nullptr;
        while (edges->read(w)) {
            EDGE* e = w->get_modeler_edge();
            YF_POINT* first = nullptr;
            YF_POINT* last = nullptr;
            if (e == nullptr || !YF_POINT::find(e, 0, first, last)) continue;
            if (e->start() != nullptr) vertex_of_[first] = e->start();
            if (e->end() != nullptr) vertex_of_[last] = e->end();
        }
    }

    // The shared point at the vertex of the use n, or null (a point of the face alone).
    point_key at(YF_WORKING_FACE* face, YF_VU_NODE* n) const {
        YF_VU_NODE* exterior = nullptr;
        YF_VU_NODE* interior = nullptr;
        if (!yf_search_vertex_loop_pointers(n, exterior, interior) || exterior == nullptr) return nullptr;
        return of(face, yf_model_point(exterior));
    }

    point_key of(YF_WORKING_FACE* face, YF_POINT* p) const {
        if (p == nullptr || face->owns_boundary_point(p)) return nullptr;
        const auto it = vertex_of_.find(p);
        return it != vertex_of_.end() ? static_cast<point_key>(it->second) : static_cast<point_key>(p);
    }

private:
    std::unordered_map<const YF_POINT*, const VERTEX*> vertex_of_;
};

// The interior edges of the face between two shared points, each once (from the use made first),
// in set order.
std::vector<std::pair<YF_VU_NODE*, chord_key>> face_chords(YF_WORKING_FACE* face, const shared_points& points) {
    std::vector<std::pair<YF_VU_NODE*, chord_key>> chords;
    face->get_vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_exterior() || n->get_null()) return;
        YF_VU_NODE* mate = n->edge_mate();
        if (mate->get_exterior() || mate->serial() < n->serial()) return;
        const point_key a = points.at(face, n);
        const point_key b = a != nullptr ? points.at(face, n->fsucc()) : nullptr;
        if (b != nullptr && a != b) chords.emplace_back(n, make_key(a, b));
    });
    return chords;
}

// The boundary steps of the face between two shared points.
void add_boundary_steps(YF_WORKING_FACE* face, const shared_points& points, std::set<chord_key>& steps) {
    face->get_vu_set()->for_each_live([&](YF_VU_NODE* n) {
        if (!n->get_exterior()) return;
        const point_key a = points.of(face, yf_model_point(n));
        const point_key b = a != nullptr ? points.of(face, yf_model_point(n->fsucc())) : nullptr;
        if (b != nullptr && a != b) steps.insert(make_key(a, b));
    });
}

// After a node was put on one side of a triangle, the quadrilateral from it is cut back into two
// triangles when both turn left in the parameter plane.
void cut_from_new_node(YF_VU_SET* set, YF_VU_NODE* q) {
    YF_VU_NODE* b = q->fsucc();
    YF_VU_NODE* c = b->fsucc();
    YF_VU_NODE* d = c->fsucc();
    if (d->fsucc() != q) return;
    if (!(cross(q->get_par_pos(), b->get_par_pos(), c->get_par_pos()) > 0.0) ||
        !(cross(c->get_par_pos(), d->get_par_pos(), q->get_par_pos()) > 0.0))
        return;
    YF_VU_NODE* s = nullptr;
    YF_VU_NODE* t = nullptr;
    set->join(q, c, s, t);
}

// Halves the interior edge from n with a node of the face and cuts the two triangles it bounded.
void halve_chord(YF_VU_SET* set, YF_VU_NODE* n) {
    YF_VU_NODE* at = n;
    YF_VU_NODE* q = nullptr;
    YF_VU_NODE* r = nullptr;
    set->split_edge(at, q, r, 0.5);
    cut_from_new_node(set, q);
    cut_from_new_node(set, r);
}

}  // namespace

void yf_split_shared_chords(YF_WORKING_FACE_SET* faces, YF_WORKING_EDGE_SET* edges) {
    if (faces == nullptr || edges == nullptr) return;
    const shared_points points(edges);
    std::set<chord_key> steps;
    faces->for_each([&](YF_WORKING_FACE* f) {
        if (f->get_vu_set() != nullptr) add_boundary_steps(f, points, steps);
    });
    std::map<chord_key, YF_WORKING_FACE*> held;
    faces->for_each([&](YF_WORKING_FACE* f) {
        if (f->get_vu_set() == nullptr || f->get_culled()) return;
        for (const auto& [n, key] : face_chords(f, points)) {
            const auto it = held.find(key);
            if (steps.count(key) != 0 || (it != held.end() && it->second != f)) halve_chord(f->get_vu_set(), n);
            else held.emplace(key, f);
        }
    });
}
