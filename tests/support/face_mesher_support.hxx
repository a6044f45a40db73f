// A face for the mesher's tests: a patch of a surface equation bounded by loops of parameter
// points, standing in for the pipeline's working face. Boundary uses carry the exact surface
// positions (as the edge discretisation gives them) and a model pointer on their exterior side.
#pragma once


#include <memory>
#include <utility>
#include <vector>

#include "meshor.hxx"
#include "solcore/surface.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/element_mesh_faces.hxx"
#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/surface_prop.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_ladders.hxx"
#include "mesh_engine/vu_refine.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"
#include "pipeline/working_face.hxx"

inline int boundary_point_stand_in = 0;

class test_mesh_face : public YF_MESH_ENGINE_FACE {
public:
    test_mesh_face(std::unique_ptr<::surface> surf, bool planar) : surf_(std::move(surf)), planar_(planar) {
        set_.set_app_ptr(static_cast<YF_MESH_ENGINE_FACE*>(this));
        set_.set_edge_splitter(&test_mesh_face::split_through_face);
    }
    ~test_mesh_face() override {
        for (YF_LADDER*& l : ladders_) delete l;
    }

    // Adds a boundary loop through the corners, each side cut into `pieces` equal parameter steps.
    // Counterclockwise corners bound the face from outside, clockwise ones a hole.
    void add_loop(const std::vector<PAR_POS>& corners, int pieces) {
        std::vector<PAR_POS> points;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const PAR_POS& a = corners[i];
            const PAR_POS& b = corners[(i + 1) % corners.size()];
            for (int k = 0; k < pieces; ++k) points.push_back(interpolate(a, b, double(k) / pieces));
        }
        vu_polygon polygon = make_vu_polygon(set_, points, true, false);
        for (std::size_t i = 0; i < points.size(); ++i) {
            polygon.outside[i]->set_model_ptr(reinterpret_cast<unsigned long>(&boundary_point_stand_in));
            const position p = external_position(points[i]);
            const unit_vector n = external_normal(points[i]);
            polygon.inside[i]->set_pos_and_normal(p, n);
            polygon.outside[i]->set_pos_and_normal(p, n);
        }
        boundary_.push_back(points);
        for (const PAR_POS& p : points) box_ |= p;
    }

    FACE* face() const override { return nullptr; }
    SURFACE* surface() const override { return nullptr; }
    YF_VU_SET* vu_set() const override { return const_cast<YF_VU_SET*>(&set_); }
    REFINEMENT* refinement() const override { return refinement_; }
    void set_refinement(REFINEMENT* r) { refinement_ = r; }
    PAR_BOX& par_box() override { return box_; }
    YF_LADDER** ladders() override { return ladders_; }
    int& ladder_count() override { return ladder_count_; }
    int nonplanar() const override { return planar_ ? 0 : 1; }
    int delete_edges_within_tol(double, double, double) override { return 0; }
    void get_max_curvature(PAR_BOX&, SURFACE_PROP& prop, double& u_step, double& v_step, double, double) override {
        prop.u_scale = u_scale;
        prop.v_scale = v_scale;
        prop.u_speed = prop.v_speed = prop.u_max_speed = prop.v_max_speed = 1.0;
        u_step = v_step = 0.0;
    }
    position external_position(const PAR_POS& p) override { return surf_->eval_position(par_pos(p.u, p.v)); }
    // A node's position and normal are evaluated once and cached on it, as the coordinate
    // resolution of the pipeline does.
    position external_position(YF_VU_NODE* n) override {
        if (n->get_pos_nor_from_vertex_loop()) return n->get_pos();
        if (n->get_pos_from_vertex_loop()) return n->get_pos();
        n->set_pos_and_normal(external_position(n->get_par_pos()), external_normal(n->get_par_pos()));
        return n->get_pos();
    }
    unit_vector external_normal(const PAR_POS& p) override { return surf_->eval_outdir(par_pos(p.u, p.v)); }
    unit_vector external_normal(YF_VU_NODE* n) override {
        if (n->get_nor_from_vertex_loop()) return n->get_normal();
        external_position(n);
        return n->get_normal();
    }
    void apply_modeling_transform(const position& in, position& out) override { out = in; }
    int split_edge(YF_VU_NODE* node, PAR_POS at, double, PAR_VEC, YF_VU_NODE*& first, YF_VU_NODE*& second, int,
                   int) override {
        YF_VU_NODE* n = node;
        set_.split_edge(n, first, second, at, at);
        second->set_model_ptr(reinterpret_cast<unsigned long>(&boundary_point_stand_in));
        return 1;
    }
    int reversed() const override { return 0; }

    // The model length per unit of u and of v that get_max_curvature reports.
    double u_scale = 1.0, v_scale = 1.0;

    const std::vector<std::vector<PAR_POS>>& boundary() const { return boundary_; }
    const ::surface& equation() const { return *surf_; }

private:
    static int split_through_face(void* owner, YF_VU_NODE* node, PAR_POS at, double t, PAR_VEC d, YF_VU_NODE*& a,
                                  YF_VU_NODE*& b, int x, int y) {
        return static_cast<YF_MESH_ENGINE_FACE*>(owner)->split_edge(node, at, t, d, a, b, x, y);
    }

    std::unique_ptr<::surface> surf_;
    bool planar_;
    YF_VU_SET set_;
    PAR_BOX box_;
    YF_LADDER* ladders_[4] = {nullptr, nullptr, nullptr, nullptr};
    int ladder_count_ = 0;
    REFINEMENT* refinement_ = nullptr;
    std::vector<std::vector<PAR_POS>> boundary_;
};

// The interior face loops of the set, one node each.
inline std::vector<YF_VU_NODE*> interior_faces(YF_VU_SET* set) {
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(set, &loops, 1, 1, 1);
    std::vector<YF_VU_NODE*> out;
    YF_VU_NODE* n = nullptr;
    loops.reset_traversal();
    while (loops.read(n))
        if (n != nullptr) out.push_back(n);
    return out;
}

inline double parametric_area(YF_VU_NODE* n) {
    return 0.5 * cross(n->get_par_pos(), n->fsucc()->get_par_pos(), n->fsucc()->fsucc()->get_par_pos());
}

// The (u, v) along the exterior loop through the boundary's first point, in the boundary's order.
inline std::vector<PAR_POS> exterior_loop_points(YF_VU_SET* set, const PAR_POS& first) {
    std::vector<PAR_POS> out;
    YF_VU_NODE* start = nullptr;
    set->for_each_live([&](YF_VU_NODE* n) {
        if (start == nullptr && n->get_exterior() && n->u() == first.u && n->v() == first.v) start = n;
    });
    if (start == nullptr) return out;
    // The exterior loop runs against the face-side loop; read it backwards.
    YF_VU_NODE* n = start;
    do {
        out.push_back(n->get_par_pos());
        n = n->fpred();
    } while (n != start && out.size() < 100000);
    return out;
}
