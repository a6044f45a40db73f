// Surface evaluation through a working face: a point and its normal line from one evaluation
// against the separate ones, and a vertex's evaluation shared by its uses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "pipeline/edge_discretise.hxx"
#include "pipeline/face_boundary.hxx"
#include "pipeline/working_face.hxx"

namespace {

class WorkingFace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api_initialize_faceter().ok());
        ASSERT_TRUE(api_create_refinement(refinement_).ok());
    }
    void TearDown() override {
        working_.reset();
        api_del_entity(body_);
        refinement_->remove(1);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }

    // The body's first face with its boundary built as the driver builds it.
    void build(double surface_tol) {
        FACE* face = body_->lump()->shell()->first_face();
        int id = 0;
        yf_for_each_face_coedge(face, [&](COEDGE* c) { yf_mark_edge_to_tol(c->edge(), id, surface_tol, 0.0, 0.0); });
        working_ = std::make_unique<YF_WORKING_FACE>(face, refinement_, nullptr);
        working_->set_box(working_->mesh_param_range());
        yf_build_face_boundary(working_.get(), &working_->box(), nullptr, 0);
    }

    // Over a lattice of the box: the point from one evaluation is the point evaluated alone, bit
    // for bit, and the normal the surface's, in the same sense all over the face.
    void expect_point_and_normal_line_match() {
        const PAR_BOX& box = working_->box();
        int sense = 0;
        constexpr int steps = 12;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; j <= steps; ++j) {
                const PAR_POS uv(box.low().u + (box.high().u - box.low().u) * i / steps,
                                 box.low().v + (box.high().v - box.low().v) * j / steps);
                position point;
                unit_vector normal;
                const bool line = working_->external_position_and_normal_line(uv, point, normal);
                const position alone = working_->external_position(uv);
                EXPECT_EQ(point.x(), alone.x());
                EXPECT_EQ(point.y(), alone.y());
                EXPECT_EQ(point.z(), alone.z());
                const double along = normal % working_->external_normal(uv);
                EXPECT_NEAR(std::fabs(along), 1.0, 1e-12) << "at " << uv.u << ", " << uv.v;
                if (!line) continue;
                const int here = along > 0.0 ? 1 : -1;
                if (sense == 0) sense = here;
                EXPECT_EQ(here, sense) << "at " << uv.u << ", " << uv.v;
            }
        EXPECT_NE(sense, 0);
    }

    REFINEMENT* refinement_ = nullptr;
    BODY* body_ = nullptr;
    std::unique_ptr<YF_WORKING_FACE> working_;
};

TEST_F(WorkingFace, PointAndNormalLineOfASplineTorusMatchTheSeparateEvaluations) {
    ASSERT_TRUE(api_make_torus(10, 2, body_).ok());
    ASSERT_TRUE(put_face_on_periodic_spline(body_));
    build(0.1);
    expect_point_and_normal_line_match();
}

TEST_F(WorkingFace, PointAndNormalLineOfASphereMatchTheSeparateEvaluations) {
    ASSERT_TRUE(api_make_sphere(10, body_).ok());
    build(0.1);
    expect_point_and_normal_line_match();
}

// A vertex's point and normal, evaluated for one use, are left on its other uses at the same
// parameters, and every use then holds the value of its own parameters (a use across a seam, at
// other parameters, keeps its own).
TEST_F(WorkingFace, AVertexsEvaluationIsLeftOnItsUsesAtTheSameParameters) {
    ASSERT_TRUE(api_make_torus(10, 2, body_).ok());
    ASSERT_TRUE(put_face_on_periodic_spline(body_));
    build(0.1);
    YF_VU_SET* set = working_->get_vu_set();
    // An edge across the face from an interior use gives its vertex a second use there.
    YF_VU_NODE* from = nullptr;
    set->for_each_live([&](YF_VU_NODE* n) {
        if (from == nullptr && !n->get_delete_mark() && !n->get_exterior()) from = n;
    });
    ASSERT_NE(from, nullptr);
    YF_VU_NODE* to = from->fsucc()->fsucc()->fsucc();
    ASSERT_NE(to, from);
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set->join(from, to, p, q);
    YF_VU_NODE* partner = nullptr;
    for (YF_VU_NODE* m = from->vsucc(); m != from; m = m->vsucc()) {
        const PAR_POS a = m->get_par_pos(), b = from->get_par_pos();
        if (a.u == b.u && a.v == b.v) partner = m;
    }
    ASSERT_NE(partner, nullptr);
    const std::uint32_t stamp = set->transform_generation();
    position cached;
    unit_vector cached_normal;
    ASSERT_FALSE(partner->cached_surface_pos(stamp, cached));
    const position point = working_->external_position(from);
    const unit_vector normal = working_->external_normal(from);
    ASSERT_TRUE(partner->cached_surface_pos(stamp, cached));
    ASSERT_TRUE(partner->cached_surface_normal(stamp, cached_normal));
    EXPECT_EQ((cached - point).len(), 0.0);
    EXPECT_EQ((cached_normal - normal).len(), 0.0);
    set->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_delete_mark() || n->get_pos_from_vertex_loop()) return;
        EXPECT_EQ((working_->external_position(n) - working_->external_position(n->get_par_pos())).len(), 0.0);
        EXPECT_EQ((working_->external_normal(n) - working_->external_normal(n->get_par_pos())).len(), 0.0);
    });
}

}  // namespace
