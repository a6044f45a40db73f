// Variable-radius blends that end against their faces' other edges: the intercept walk round a
// support face's loop, on bodies whose end faces are not square to the blended edge.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "rondix/blend_geometry.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

class var_blend_intercept : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// Whether the body has a vertex within tol of p.
bool has_vertex_at(BODY* body, const position& p, double tol) {
    ENTITY_LIST vs;
    get_vertices(body, vs);
    for (int i = 0; i < vs.count(); ++i)
        if ((static_cast<VERTEX*>(vs[i])->geometry()->coords() - p).len() < tol) return true;
    return false;
}

// A top edge of a hexagonal prism rounded with the radius 1 to 2 along it. Its neighbouring
// top edges turn away at 120 degrees, so the spring on the top face runs past each vertex
// before it meets the neighbouring edge: the blend ends there, by its intercept, not at the
// vertex. Without the intercepts the surface stopped short and the sheet could not be capped.
TEST_F(var_blend_intercept, a_round_on_a_hexagonal_prism_ends_where_its_top_spring_meets_the_next_edges) {
    owned_body prism;
    ASSERT_TRUE(api_make_prism(10, 5, 5, 6, prism.body).ok());
    const double x = 5.0 * std::sqrt(3.0) / 2.0;  // the edge at x, from y = -2.5 to 2.5, z = 5
    ENTITY_LIST all, edge;
    get_edges(prism.body, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if ((e->start_pos() - position(x, -2.5, 5)).len() < 1e-9 && (e->end_pos() - position(x, 2.5, 5)).len() < 1e-9)
            edge.add(e);
    }
    ASSERT_EQ(edge.iteration_count(), 1);
    ASSERT_TRUE(api_set_var_blends(edge, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    outcome fixed = api_fix_blends(edge);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    const body_counts after = count_body(prism.body);
    EXPECT_EQ(after.faces, 9);
    EXPECT_EQ(after.edges, 21);
    EXPECT_EQ(after.vertices, 14);
    // The radius r(v) = 1 + v / 5 runs on past the ends. The top spring at x - r meets the
    // neighbouring edge, which recedes by tan 30 degrees per unit in x, at v = -/+ r tan 30:
    // r = 1 / (1 + t / 5) at the start and 2 / (1 - t / 5) at the end.
    const double t = std::tan(M_PI / 6.0);
    const double r0 = 1.0 / (1.0 + t / 5.0), r1 = 2.0 / (1.0 - t / 5.0);
    EXPECT_TRUE(has_vertex_at(prism.body, position(x - r0, -2.5 - r0 * t, 5), 1e-4));
    EXPECT_TRUE(has_vertex_at(prism.body, position(x - r1, 2.5 + r1 * t, 5), 1e-4));
    // The side spring meets the vertical edges at the vertices themselves, radii 1 and 2 down.
    EXPECT_TRUE(has_vertex_at(prism.body, position(x, -2.5, 4), 1e-4));
    EXPECT_TRUE(has_vertex_at(prism.body, position(x, 2.5, 3), 1e-4));
}

}  // namespace

namespace {

// The intercept walk round the top face of a 10-cube from the rounded top edge (y from -5 to 5
// at x = z = 5, rounded 1 to 2): the end edges meet the spring at the ends; a candidate in the
// other half or off the blend's line is passed over.
TEST_F(var_blend_intercept, the_walk_takes_the_first_edge_in_the_asked_half_along_the_blend) {
    block_model block;
    EDGE* e = nullptr;
    const ENTITY_LIST top = block.top_edges();
    for (int i = 0; i < top.count(); ++i) {
        auto* x = static_cast<EDGE*>(top[i]);
        if (std::fabs(x->mid_pos().x() - 5) < 1e-9) e = x;
    }
    ASSERT_NE(e, nullptr);
    ENTITY_LIST edge;
    edge.add(e);
    ASSERT_TRUE(api_set_var_blends(edge, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr).ok());
    ATTRIB_VAR_BLEND* att = var_blend_of(e);
    ASSERT_NE(att, nullptr);
    ffblend_geom* g = nullptr;
    ASSERT_TRUE(api_frame("geometry", [&] { g = att->find_ffblend_geometry(0, 0, nullptr, nullptr, box::infinite()); }).ok());
    ASSERT_NE(g, nullptr);
    std::unique_ptr<ffblend_geom, void (*)(ffblend_geom*)> held(g, [](ffblend_geom* x) { x->remove(); });
    var_blend_spl_sur* surf = att->blend_splsur();
    ASSERT_NE(surf, nullptr);
    const interval V = att->base_v_range();
    COEDGE* left = e->coedge()->sense() == REVERSED ? e->coedge()->partner() : e->coedge();
    std::unique_ptr<v_bl_contacts> ref(surf->eval_springs(V.start_pt(), 1, nullptr));
    ASSERT_NE(ref, nullptr);
    struct row {
        int forward, far_half;
        double want_v;
    };
    const row rows[] = {{0, 0, V.start_pt()}, {1, 1, V.end_pt()}, {0, 1, V.end_pt()}};
    for (const row& r : rows) {
        std::unique_ptr<v_bl_contacts> got;
        ASSERT_TRUE(api_frame("walk", [&] {
                        got.reset(vbl_find_intercept(ref.get(), left, att->left_face(), r.forward, 1, r.far_half,
                                                     V.mid_pt(), surf, 1));
                    }).ok());
        ASSERT_NE(got, nullptr) << r.forward << r.far_half;
        EXPECT_NEAR(got->v, r.want_v, 1e-6) << r.forward << r.far_half;
    }
    // A reference whose defining curve runs across the blend accepts no candidate away from it
    // (the far end's), and the near end's lies in the other half.
    v_bl_contacts across(*ref);
    across.def_tan = vector(1, 0, 0);
    std::unique_ptr<v_bl_contacts> none;
    ASSERT_TRUE(api_frame("walk", [&] {
                    none.reset(vbl_find_intercept(&across, left, att->left_face(), 1, 1, 1, V.mid_pt(), surf, 1));
                }).ok());
    EXPECT_EQ(none, nullptr);
}

}  // namespace
