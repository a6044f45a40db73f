// Shared by the faceting tests: a mesh manager that collects the global mesh of a run (one node
// per model point, every polygon with its face), and the checks made on it: watertightness,
// deviation of every triangle from the true surface, and the turn of the surface normal across
// every triangle.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "meshor.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

class global_mesh_collector : public MESH_MANAGER {
public:
    struct polygon {
        FACE* face;
        std::vector<int> nodes;
    };

    int need_global_indexed_polygons() override { return 1; }
    int need_precount_of_global_indexed_polygons() override { return 1; }
    void announce_counts(int polygons, int nodes, int) override {
        counted_polygons = polygons;
        counted_nodes = nodes;
    }
    void* null_node_id() override { return yf_number_handle(-1); }
    void* announce_global_node(int node, VERTEX*, const position& p) override { return store(node, p); }
    void* announce_global_node(int node, EDGE*, const position& p, double) override { return store(node, p); }
    void* announce_global_node(int node, FACE*, const position& p, const par_pos& uv) override {
        face_params[node] = uv;
        return store(node, p);
    }
    void announce_polygon_model_face(ENTITY* face) override { face_ = static_cast<FACE*>(face); }
    void start_indexed_polygon(int, int) override { polygons.push_back({face_, {}}); }
    using MESH_MANAGER::announce_indexed_polynode;
    void announce_indexed_polynode(int, int, void* node) override {
        polygons.back().nodes.push_back(static_cast<int>(yf_handle_number(node)));
    }

    int triangle_count() const {
        return static_cast<int>(std::count_if(polygons.begin(), polygons.end(),
                                              [](const polygon& p) { return p.nodes.size() == 3; }));
    }

    // Number of undirected mesh edges not shared by exactly two polygons, or shared by two
    // polygons running the same way along it (inconsistent orientation).
    int open_or_misoriented_edges() const {
        return unmatched_loop_edges(polygons, [](const polygon& p) -> const std::vector<int>& { return p.nodes; });
    }

    // The same count over any loops of node numbers, nodes_of(loop) giving a loop's nodes.
    template <class Loops, class NodesOf>
    static int unmatched_loop_edges(const Loops& loops, NodesOf nodes_of) {
        std::map<std::pair<int, int>, std::pair<int, int>> uses;  // (a < b) -> (forward, backward)
        for (const auto& loop : loops) {
            const std::vector<int>& nodes = nodes_of(loop);
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                const int a = nodes[i], b = nodes[(i + 1) % nodes.size()];
                if (a < b) ++uses[{a, b}].first;
                else ++uses[{b, a}].second;
            }
        }
        int bad = 0;
        for (const auto& [edge, count] : uses)
            if (count.first != 1 || count.second != 1) ++bad;
        return bad;
    }

    // Distinct nodes of the polygons at one place (within 1e-7, well under resabs): a node not
    // shared where two facets meet.
    int nodes_at_one_place() const {
        std::map<std::tuple<long long, long long, long long>, int> places;
        std::map<int, bool> used;
        for (const polygon& p : polygons)
            for (int n : p.nodes) used[n] = true;
        const double grain = 1e-7;
        int repeated = 0;
        for (const auto& entry : used) {
            const position& q = nodes[static_cast<std::size_t>(entry.first)];
            const auto key = std::make_tuple(std::llround(q.x() / grain), std::llround(q.y() / grain),
                                             std::llround(q.z() / grain));
            if (++places[key] == 2) ++repeated;
        }
        return repeated;
    }

    // The largest distance from the true surface of the face, over sample points of every
    // triangle (its centroid, edge midpoints and the points at a quarter of each median). A
    // quadrilateral (a grid face) is measured split along either diagonal, since a consumer may
    // split it either way; a larger polygon as a fan from its first node.
    double max_surface_deviation() const { return max_deviation_from(nullptr); }
    // The same measure against the one surface given (null: each polygon's face's own), for a
    // face on a spline fitted to a surface whose distances are exact (a sphere).
    double max_deviation_from(const surface* measure) const {
        double worst = 0.0;
        for (const polygon& p : polygons) {
            const surface& s = measure != nullptr ? *measure : p.face->geometry()->equation();
            const std::size_t n = p.nodes.size();
            auto node = [&](std::size_t i) { return nodes[p.nodes[i % n]]; };
            if (n == 4) {
                for (std::size_t k = 0; k < 4; ++k)
                    worst = std::max(worst, triangle_deviation(s, node(k), node(k + 1), node(k + 2)));
                continue;
            }
            for (std::size_t k = 1; k + 1 < n; ++k) worst = std::max(worst, triangle_deviation(s, node(0), node(k), node(k + 1)));
        }
        return worst;
    }

    // The circumcentre too where the triangle is acute: where the surface bends alike every way a
    // facet strays most there.
    static double triangle_deviation(const surface& s, const position& a, const position& b, const position& c) {
        double worst = 0.0;
        double weights[][3] = {{1. / 3, 1. / 3, 1. / 3}, {.5, .5, 0}, {0, .5, .5}, {.5, 0, .5},
                               {.5, .25, .25},       {.25, .5, .25}, {.25, .25, .5}, {1. / 3, 1. / 3, 1. / 3}};
        const double la = (c - b).len_sq(), lb = (a - c).len_sq(), lc = (b - a).len_sq();
        const double wa = la * (lb + lc - la), wb = lb * (lc + la - lb), wc = lc * (la + lb - lc);
        if (wa > 0.0 && wb > 0.0 && wc > 0.0) {
            weights[7][0] = wa / (wa + wb + wc);
            weights[7][1] = wb / (wa + wb + wc);
            weights[7][2] = wc / (wa + wb + wc);
        }
        for (const auto& w : weights) {
            const position q(w[0] * a.x() + w[1] * b.x() + w[2] * c.x(), w[0] * a.y() + w[1] * b.y() + w[2] * c.y(),
                             w[0] * a.z() + w[1] * b.z() + w[2] * c.z());
            position foot;
            unit_vector normal;
            s.point_perp(q, foot, normal);
            worst = std::max(worst, (q - foot).len());
        }
        return worst;
    }

    // The volume the mesh encloses (by the divergence theorem over its polygons, each a fan from
    // its first node) and its area.
    void enclosed_volume_and_area(double& volume, double& area) const {
        volume = area = 0.0;
        const position origin(0, 0, 0);
        for (const polygon& p : polygons)
            for (std::size_t k = 1; k + 1 < p.nodes.size(); ++k) {
                const position& a = nodes[p.nodes[0]];
                const position& b = nodes[p.nodes[k]];
                const position& c = nodes[p.nodes[k + 1]];
                volume += ((a - origin) % ((b - origin) * (c - origin))) / 6.0;
                area += 0.5 * ((b - a) * (c - a)).len();
            }
    }

    // The triangles (of each polygon's fan from its first node) whose height over their longest
    // side is below `height`: facets of no area, such as a fan from a pole to nodes on an edge
    // running into it, which the edge and deviation checks do not see where they lie on the
    // surface and their edges are matched.
    int flat_triangles(double height) const {
        int flat = 0;
        for (const polygon& p : polygons)
            for (std::size_t k = 1; k + 1 < p.nodes.size(); ++k) {
                const position& a = nodes[p.nodes[0]];
                const position& b = nodes[p.nodes[k]];
                const position& c = nodes[p.nodes[k + 1]];
                const double longest = std::max({(b - a).len(), (c - b).len(), (a - c).len()});
                if (!(((b - a) * (c - a)).len() >= height * longest)) ++flat;
            }
        return flat;
    }

    // The volume the mesh encloses with each facet moved onto its face's surface: the enclosed
    // volume plus, over each triangle of each polygon's fan, its area times the mean signed offset
    // of the surface beyond it (along the facet's outward normal) at its edges' midpoints, a rule
    // exact for an offset quadratic over the facet. What is left is of the order of the squared
    // offset times the curvature, so at a surface tolerance t the volume is the body's to about
    // t^2 times its area over its smallest radius, independently of how the faces are integrated.
    // A midpoint's foot is sought from the parameters of an end inside the face, where one is.
    double volume_on_surfaces() const {
        double volume = 0.0, area = 0.0, moved = 0.0;
        enclosed_volume_and_area(volume, area);
        for (const polygon& p : polygons) {
            const surface& s = p.face->geometry()->equation();
            const position& a = nodes[p.nodes[0]];
            for (std::size_t k = 1; k + 1 < p.nodes.size(); ++k) {
                const position& b = nodes[p.nodes[k]];
                const position& c = nodes[p.nodes[k + 1]];
                const vector twice_area = (b - a) * (c - a);
                const double length = twice_area.len();
                if (!(length > 0.0)) continue;
                const vector outward = twice_area / length;
                double offsets = 0.0;
                const int corner[3] = {p.nodes[0], p.nodes[k], p.nodes[k + 1]};
                for (int e = 0; e < 3; ++e) {
                    const int from = corner[e], to = corner[(e + 1) % 3];
                    const position q = nodes[from] + (nodes[to] - nodes[from]) / 2.0;
                    auto known = face_params.find(from);
                    if (known == face_params.end()) known = face_params.find(to);
                    position foot;
                    if (known != face_params.end()) {
                        s.point_perp(q, foot, &known->second);
                    } else {
                        unit_vector normal;
                        s.point_perp(q, foot, normal);
                    }
                    offsets += (foot - q) % outward;
                }
                moved += 0.5 * length * offsets / 3.0;
            }
        }
        return volume + moved;
    }

    // Whether p lies at a point where the surface has no normal: the foot's parameters give none
    // (a cone's apex, an apple or lemon torus's axis point), or a side of the parameter box
    // collapsed to a point (a spline's pole, where the sheets meet at any angle).
    static bool at_singular_point(const surface& s, const position& foot) {
        const unit_vector at_foot = s.eval_normal(s.param(foot));
        if (!(at_foot % at_foot > 0.5)) return true;
        const par_box range = s.param_range();
        const interval u = range.u_range(), v = range.v_range();
        if (!u.finite() || !v.finite()) return false;
        for (const double end : {u.start_pt(), u.end_pt()})
            if (s.singular_u(end) && (s.eval_position(par_pos(end, v.mid_pt())) - foot).len() < 1e-6) return true;
        for (const double end : {v.start_pt(), v.end_pt()})
            if (s.singular_v(end) && (s.eval_position(par_pos(u.mid_pt(), end)) - foot).len() < 1e-6) return true;
        return false;
    }

    // The largest angle (degrees) between the true surface normals at two nodes of a triangle.
    // A node where the surface has no normal (`at_singular_point`) takes no part.
    double max_normal_turn() const {
        double worst = 0.0;
        for (const polygon& p : polygons) {
            if (p.nodes.size() != 3) continue;
            const surface& s = p.face->geometry()->equation();
            unit_vector n[3];
            bool defined[3];
            for (int i = 0; i < 3; ++i) {
                position foot;
                s.point_perp(nodes[p.nodes[i]], foot, n[i]);
                defined[i] = n[i] % n[i] > 0.5 && !at_singular_point(s, foot);
            }
            for (int i = 0; i < 3; ++i) {
                if (!defined[i] || !defined[(i + 1) % 3]) continue;
                const double c = std::clamp(n[i] % n[(i + 1) % 3], -1.0, 1.0);
                worst = std::max(worst, std::acos(c) * 180.0 / 3.14159265358979323846);
            }
        }
        return worst;
    }

    std::vector<position> nodes;
    // The surface parameters of the nodes inside faces.
    std::map<int, par_pos> face_params;
    std::vector<polygon> polygons;
    int counted_polygons = -1;
    int counted_nodes = -1;

private:
    void* store(int node, const position& p) {
        if (node >= static_cast<int>(nodes.size())) nodes.resize(static_cast<std::size_t>(node) + 1);
        nodes[static_cast<std::size_t>(node)] = p;
        return yf_number_handle(node);
    }
    FACE* face_ = nullptr;
};

// Puts the one face of a body closed both ways (a torus) on a doubly periodic B-spline fitted
// exactly to its surface; false when the body has another face count or the fit fails.
inline bool put_face_on_periodic_spline(BODY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    if (faces.count() != 1) return false;
    FACE* face = static_cast<FACE*>(faces[0]);
    const surface& ring = face->geometry()->equation();
    bs3_surface bs = bs3_surface_make_exact(ring, ring.param_range());
    if (bs == nullptr) return false;
    bs3_surface_set_periodic_u(bs);
    bs3_surface_set_periodic_v(bs);
    face->set_geometry(new SPLINE(spline(bs)));
    return true;
}

// Facets the body into the mesh with a default refinement of the tolerances given (the normal
// tolerance in degrees), taken away again afterwards; the outcome of the first call that
// failed, setting up and taking down included, or the faceting's.
inline outcome facet_with_refinement(BODY* body, double surface_tol, double normal_tol, global_mesh_collector& mesh) {
    REFINEMENT* r = nullptr;
    const outcome made = api_create_refinement(r);
    if (!made.ok()) return made;
    r->set_surface_tol(surface_tol);
    r->set_normal_tol(normal_tol);
    outcome result = api_set_default_refinement(r);
    if (result.ok()) result = api_set_mesh_manager(&mesh);
    if (result.ok()) result = api_facet_entity(body);
    const outcome manager_taken_away = api_set_mesh_manager(nullptr);
    const outcome refinement_taken_away = api_set_default_refinement(nullptr);
    r->remove(1);
    if (result.ok()) result = manager_taken_away.ok() ? refinement_taken_away : manager_taken_away;
    return result;
}

// Facets the body at the surface tolerance (normal tolerance 30 degrees) and checks the mesh:
// every edge used once each way, no two nodes at one place, and the volume it encloses with its
// facets moved onto their faces' surfaces (volume_on_surfaces) within `slack` of `volume`.
// Empty when all hold; otherwise the first fault.
inline std::string watertight_mesh_fault(BODY* body, double surface_tol, double volume, double slack) {
    global_mesh_collector mesh;
    const outcome faceted = facet_with_refinement(body, surface_tol, 30, mesh);
    if (!faceted.ok()) return std::string("faceting failed: ") + faceted.error_ident();
    const int open = mesh.open_or_misoriented_edges(), doubled = mesh.nodes_at_one_place();
    if (open != 0 || doubled != 0)
        return "mesh not watertight: " + std::to_string(open) + " edges not used once each way, " + std::to_string(doubled) +
               " nodes at one place";
    const double enclosed = mesh.volume_on_surfaces();
    if (!(std::fabs(enclosed - volume) <= slack))
        return "mesh volume " + std::to_string(enclosed) + " against " + std::to_string(volume);
    return "";
}
