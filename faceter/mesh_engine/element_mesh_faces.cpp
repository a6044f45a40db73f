// Faces on element-mesh surfaces: their mesh is the element mesh itself. Every element edge
// inside the face becomes an edge of the face's vertex-use set, first from the boundary nodes
// the pipeline put in the set, then breadth first from the surface nodes reached. See
// docs/element_mesh.md.
#include "mesh_engine/element_mesh_faces.hxx"

#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/vu_array.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

int yf_same_point(const position* a, const position* b) {
    return a != nullptr && b != nullptr && same_point(*a, *b, resabs) ? 1 : 0;
}

namespace {

double pcross(const PAR_VEC& a, const PAR_VEC& b) { return a.du * b.dv - a.dv * b.du; }
double pdot(const PAR_VEC& a, const PAR_VEC& b) { return a.du * b.du + a.dv * b.dv; }
PAR_VEC unit(const PAR_VEC& d) {
    const double len = std::hypot(d.du, d.dv);
    return len > 0.0 ? PAR_VEC(d.du / len, d.dv / len) : PAR_VEC(0.0, 0.0);
}
PAR_VEC between(const YF_VU_NODE* from, const YF_VU_NODE* to) { return to->get_par_pos() - from->get_par_pos(); }

// Bounds the walks round a vertex's uses, so that a damaged graph cannot hang a face.
constexpr int vertex_walk_bound = 1 << 20;

// The boundary wedge at a node: directions a (to the next boundary node) and b (to the
// previous one) with their bend signs p and q, negative where the boundary turns into the face.
// The boundary is straight between nodes, so the signs are 0.
struct wedge {
    PAR_VEC a, b;
    double p = 0.0, q = 0.0;
};

bool inside_wedge(const wedge& w, const PAR_VEC& d) {
    if (std::fabs(pcross(w.a, w.b)) < resnor && pdot(w.a, w.b) > 0.0) return w.p < -resnor && w.q < -resnor;
    if (std::fabs(pcross(d, w.a)) < resnor && pdot(d, w.a) > 0.0) return w.p < -resnor;
    if (std::fabs(pcross(d, w.b)) < resnor && pdot(d, w.b) > 0.0) return w.q < -resnor;
    if (pdot(w.b, d) < pdot(w.a, d)) return pcross(w.a, d) > 0.0;
    return pcross(d, w.b) > 0.0;
}

class element_mesh_builder {
public:
    element_mesh_builder(YF_MESH_ENGINE_FACE* face, const MESHSURF* mesh)
        : set_(face->vu_set()), mesh_(mesh), eq_(mesh->mesh_equation()) {
        FACE* model = face->face();
        model_face_ = model;
        const bool face_reversed = model != nullptr && model->sense() == REVERSED;
        reversed_ = face_reversed != eq_.reversed();
    }

    void run() {
        for (ELEM2D* e = mesh_->first_element(); e != nullptr; e = e->next()) e->set_unmark(1);
        YF_VU_ARRAY loops;
        yf_vu_collect_faces(set_, &loops, 1, 1, 1);
        std::vector<YF_VU_NODE*> boundary;
        for (int i = 0; i < loops.count(); ++i) {
            void* item = nullptr;
            loops.read(i, item);
            auto* start = static_cast<YF_VU_NODE*>(item);
            if (start == nullptr) continue;
            YF_VU_NODE* n = start;
            for (int guard = 0; guard < set_->node_count(); ++guard) {
                if (n->mesh_ent() != nullptr && boundary_node_.emplace(n->mesh_ent(), n).second) {
                    boundary.push_back(n);
                    if (is_VERTEX(n->mesh_ent())) vertices_.push_back(static_cast<VERTEX*>(n->mesh_ent()));
                }
                n = n->fsucc();
                if (n == start) break;
            }
        }
        for (YF_VU_NODE* v : boundary) connect(v);
        first_ring_.insert(interior_.begin(), interior_.end());
        for (std::size_t k = 0; k < interior_.size(); ++k) connect(interior_node_[interior_[k]]);
    }

private:
    PAR_POS node_par_pos(const P2NODE* n) const { return set_->mesh_par_pos(PAR_POS(n->uv().u, n->uv().v)); }

    // The curve node standing for a model vertex: the end node, at the vertex, of the composite
    // curve of an edge of the face's loops meeting there.
    const P1NODE* vertex_curve_node(const VERTEX* vertex) const {
        const P1NODE* found = nullptr;
        if (model_face_ == nullptr) return found;
        const position at = vertex->geometry()->coords();
        yf_for_each_face_coedge(model_face_, [&](COEDGE* c) {
            if (found != nullptr || c->edge() == nullptr || (c->start() != vertex && c->end() != vertex)) return;
            const auto* curve = dynamic_cast<const com_cur*>(c->edge()->geometry());
            for_each_element(curve, [&](const ELEM1D* e) {
                for (const P1NODE* n : {e->start(), e->end()}) {
                    const position p = curve->curve_equation().node_position(n);
                    if (found == nullptr && yf_same_point(&p, &at)) found = n;
                }
            });
        });
        return found;
    }

    static void add_surface_neighbours(const P2NODE* node, std::vector<const P2NODE*>& out) {
        for (int i = 0; i < node->element_count(); ++i) {
            const auto* e = dynamic_cast<const ELEM2D*>(node->element(i));
            if (e == nullptr) continue;
            for (int k = 0; k < e->node_count(); ++k)
                if (e->node(k) != node) out.push_back(e->node(k));
        }
    }

    // The surface neighbours of a curve node through the links of its elements.
    void add_curve_neighbours(const P1NODE* node, std::vector<const P2NODE*>& out) const {
        for (int i = 0; i < node->element_count(); ++i) {
            const auto* e = dynamic_cast<const ELEM1D*>(node->element(i));
            const ATTRIB_CURSURF* link = e != nullptr ? find_cursurf(e, mesh_) : nullptr;
            if (link == nullptr) continue;
            const bool at_end = e->end() == node;
            const P2NODE* linked = at_end ? link->end() : link->start();
            const int side = at_end ? link->end_side() : link->start_side();
            if (linked != nullptr) {
                add_surface_neighbours(linked, out);
            } else if (side != -1 && link->surf_attrib() != nullptr) {
                const auto* element = dynamic_cast<const ELEM2D*>(link->surf_attrib()->owner());
                if (element == nullptr) continue;
                out.push_back(element->node(side));
                out.push_back(element->node(side + 1));
            }
        }
    }

    // Whether x is the mesh entity at the far end of an edge at v's vertex.
    static bool joined(YF_VU_NODE* v, const ENTITY* x) {
        if (x == nullptr) return false;
        YF_VU_NODE* u = v;
        for (int guard = 0; guard < vertex_walk_bound; ++guard) {
            if (u->fsucc()->mesh_ent() == x || u->fpred()->mesh_ent() == x) return true;
            u = u->vsucc();
            if (u == v) break;
        }
        return false;
    }

    // The use at v's vertex whose face corner holds the direction delta.
    static YF_VU_NODE* sector(YF_VU_NODE* v, const PAR_VEC& delta) {
        YF_VU_NODE* u = v;
        for (int guard = 0; guard < vertex_walk_bound; ++guard) {
            if (!u->get_exterior()) {
                const PAR_VEC f = unit(between(u, u->fsucc())), g = unit(between(u, u->fpred()));
                const bool found = pdot(g, delta) >= pdot(f, delta) ? pcross(delta, g) > 0.0 : pcross(f, delta) > 0.0;
                if (found) return u;
            }
            if (u->vsucc() == v) return u;
            u = u->vsucc();
        }
        return u;
    }

    // The model vertex at a curve node's position, or the node itself.
    ENTITY* vertex_or_node(P1NODE* node) const {
        const position p = eq_.node_position(node);
        for (VERTEX* vertex : vertices_) {
            const position q = vertex->geometry()->coords();
            if (yf_same_point(&p, &q)) return vertex;
        }
        return node;
    }

    // The curve node standing for a boundary entity (itself, or a vertex's node).
    const P1NODE* curve_node_of(const ENTITY* e) const {
        if (is_P1NODE(e)) return static_cast<const P1NODE*>(e);
        if (is_VERTEX(e)) return vertex_curve_node(static_cast<const VERTEX*>(e));
        return nullptr;
    }

    // The other 2-D element with the side from a to b, or null.
    static const ELEM2D* element_across(const ELEM2D* element, const P2NODE* a, const P2NODE* b) {
        for (int i = 0; i < a->element_count(); ++i) {
            const auto* other = dynamic_cast<const ELEM2D*>(a->element(i));
            if (other != nullptr && other != element && other->node_index(b) >= 0) return other;
        }
        return nullptr;
    }

    // From the boundary node e towards its neighbour w at an end of the element side that e's
    // curve node lies on: the nearest curve node on that side in the direction of w and not at
    // e, found among the curve elements linked to the side's element and to the element across
    // it. Null when e is no curve node, w ends no such side or no node lies that way.
    ENTITY* nearest_side_node(const ENTITY* e, const P2NODE* w) const {
        const P1NODE* from = curve_node_of(e);
        if (from == nullptr) return nullptr;
        const position at = from->coords();
        const vector towards = w->coords() - at;
        P1NODE* best = nullptr;
        double best_sq = 0.0;
        for (int i = 0; i < from->element_count(); ++i) {
            int side = -1;
            const ELEM2D* element =
                linked_element_side(dynamic_cast<const ELEM1D*>(from->element(i)), from, mesh_, side);
            if (element == nullptr) continue;
            const P2NODE* a = element->node(side);
            const P2NODE* b = element->node(side + 1);
            // Only a neighbour at an end of that side has curve nodes between it and e.
            if (w != a && w != b) continue;
            for (const ELEM2D* linked : {element, element_across(element, a, b)}) {
                if (linked == nullptr) continue;
                for (ATTRIB* attrib = find_leaf_attrib(linked, ATTRIB_SURFBACK_TYPE); attrib != nullptr;
                     attrib = find_next_leaf_attrib(attrib, ATTRIB_SURFBACK_TYPE)) {
                    const ELEM1D* user = static_cast<ATTRIB_SURFBACK*>(attrib)->user();
                    if (user == nullptr) continue;
                    for (P1NODE* candidate : {user->start(), user->end()}) {
                        if (!on_side(candidate->coords(), a->coords(), b->coords())) continue;
                        const vector d = candidate->coords() - at;
                        const double d_sq = d % d;
                        if (!(d_sq > resabs * resabs) || !(d % towards > 0.0)) continue;
                        if (best == nullptr || d_sq < best_sq) {
                            best = candidate;
                            best_sq = d_sq;
                        }
                    }
                }
            }
        }
        return best != nullptr ? vertex_or_node(best) : nullptr;
    }

    // Whether p lies on the segment from a to b, within resabs.
    static bool on_side(const position& p, const position& a, const position& b) {
        const vector along = b - a;
        const double length_sq = along % along;
        if (!(length_sq > 0.0)) return false;
        const double f = std::clamp(((p - a) % along) / length_sq, 0.0, 1.0);
        return ((a + f * along) - p).len() <= resabs;
    }

    // The boundary node standing for e's neighbour w: from a boundary node, the nearest curve
    // node along its element side towards w; otherwise, or when there is none, the node of
    // the boundary at w.
    ENTITY* boundary_substitute(const ENTITY* e, const P2NODE* w) const {
        if (!is_P2NODE(e))
            if (ENTITY* nearest = nearest_side_node(e, w)) return nearest;
        return boundary_node_at(w);
    }

    // The node of the boundary standing for the surface node w, when w lies on the boundary:
    // the curve node linked to it (or the model vertex at its position); null otherwise.
    ENTITY* boundary_node_at(const P2NODE* w) const {
        for (int i = 0; i < w->element_count(); ++i) {
            const ENTITY* element = w->element(i);
            for (ATTRIB* a = find_leaf_attrib(element, ATTRIB_SURFBACK_TYPE); a != nullptr;
                 a = find_next_leaf_attrib(a, ATTRIB_SURFBACK_TYPE)) {
                const ELEM1D* user = static_cast<ATTRIB_SURFBACK*>(a)->user();
                const ATTRIB_CURSURF* link = user != nullptr ? find_cursurf(user, mesh_) : nullptr;
                if (link == nullptr) continue;
                P1NODE* node = link->start() == w ? user->start() : link->end() == w ? user->end() : nullptr;
                if (node == nullptr) continue;
                return vertex_or_node(node);
            }
        }
        return nullptr;
    }

    wedge boundary_wedge(YF_VU_NODE* v) const {
        wedge w;
        w.a = unit(between(v, v->fsucc()));
        w.b = unit(between(v, v->fpred()));
        if (reversed_) {
            w.a = PAR_VEC(-w.a.du, -w.a.dv);
            w.b = PAR_VEC(-w.b.du, -w.b.dv);
        }
        return w;
    }

    void connect(YF_VU_NODE* v) {
        ENTITY* e = v->mesh_ent();
        const bool is_vertex = is_VERTEX(e);
        const bool is_surface = is_P2NODE(e);
        std::vector<const P2NODE*> neighbours;
        if (is_surface) {
            add_surface_neighbours(static_cast<const P2NODE*>(e), neighbours);
        } else {
            const P1NODE* node = is_vertex ? vertex_curve_node(static_cast<VERTEX*>(e))
                                           : (is_P1NODE(e) ? static_cast<const P1NODE*>(e) : nullptr);
            if (node == nullptr || node->element() == nullptr) return;
            add_curve_neighbours(node, neighbours);
        }
        if (neighbours.empty()) return;
        const bool far = is_surface && first_ring_.count(e) == 0;
        const wedge w = is_surface ? wedge() : boundary_wedge(v);
        for (const P2NODE* n : neighbours) {
            ENTITY* target = const_cast<P2NODE*>(n);
            if (joined(v, target)) continue;
            PAR_VEC d = unit(node_par_pos(n) - v->get_par_pos());
            if (reversed_) d = PAR_VEC(-d.du, -d.dv);
            if (!is_surface && !inside_wedge(w, d)) continue;
            if (!far) {
                if (ENTITY* substitute = boundary_substitute(e, n)) {
                    if (joined(v, substitute)) continue;
                    target = substitute;
                }
            }
            YF_VU_NODE* partner = nullptr;
            if (auto it = interior_node_.find(target); it != interior_node_.end()) partner = it->second;
            else if (auto jt = boundary_node_.find(target); jt != boundary_node_.end()) partner = jt->second;
            // A boundary entity not in the set (outside the face) gets no edge.
            if (partner == nullptr && !is_P2NODE(target)) continue;
            insert_edge(v, partner, static_cast<P2NODE*>(partner == nullptr ? target : nullptr));
        }
    }

    void insert_edge(YF_VU_NODE* v, YF_VU_NODE* partner, P2NODE* new_node) {
        YF_VU_NODE* a = nullptr;
        YF_VU_NODE* b = nullptr;
        set_->make_edge(a, b);
        a->copy_data(v);
        a->set_mesh_ent(v->mesh_ent());
        const PAR_POS far_end = partner != nullptr ? partner->get_par_pos() : node_par_pos(new_node);
        vtwist(sector(v, far_end - v->get_par_pos()), a);
        if (partner == nullptr) {
            b->set_par_pos(far_end);
            b->set_mesh_ent(new_node);
            interior_.push_back(new_node);
            interior_node_.emplace(new_node, b);
            return;
        }
        b->copy_data(partner);
        b->set_mesh_ent(partner->mesh_ent());
        vtwist(sector(partner, v->get_par_pos() - partner->get_par_pos()), b);
    }

    YF_VU_SET* set_;
    FACE* model_face_ = nullptr;
    const MESHSURF* mesh_;
    const meshsurf& eq_;
    bool reversed_ = false;
    std::vector<VERTEX*> vertices_;
    // B: the boundary entities with their nodes; I: the surface nodes reached, in order, with the
    // nodes made for them; F: the surface nodes reached from the boundary.
    std::unordered_map<const ENTITY*, YF_VU_NODE*> boundary_node_;
    std::vector<const ENTITY*> interior_;
    std::unordered_map<const ENTITY*, YF_VU_NODE*> interior_node_;
    std::unordered_set<const ENTITY*> first_ring_;
};

}  // namespace

int yf_is_element_mesh_face(const YF_MESH_ENGINE_FACE* face) {
    return face != nullptr && is_MESHSURF(face->surface()) ? 1 : 0;
}

void yf_mesh_element_face(YF_MESH_ENGINE_FACE* face) {
    if (!yf_is_element_mesh_face(face) || face->vu_set() == nullptr) return;
    element_mesh_builder(face, static_cast<const MESHSURF*>(face->surface())).run();
}
