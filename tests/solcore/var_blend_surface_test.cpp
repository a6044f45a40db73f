// The variable-radius blend surface family: slices of a ball of radius r(v) touching two
// supports in the plane normal to the defining curve, their derivatives, the ordered contact
// list, the circular sections and the Hermite fit, the legal range, the registries, and a
// fitted surface that saves and restores as itself.
#include <gtest/gtest.h>

#include "var_block_edge.hxx"

#include <cmath>
#include <memory>

#include "geometry_test_support.hxx"
#include "save_round_trip.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

using geometry_test::distance;

// The edge of a 10-cube at x = z = 5 along y, rounded convex with the radius 1 at y = -5 to 2 at
// y = 5.
struct block_edge : var_block_edge_supports {
    std::unique_ptr<srf_srf_v_bl_spl_sur> surf;
    block_edge() {
        surf = std::make_unique<srf_srf_v_bl_spl_sur>(top, side, /*convex=*/1, edge, interval(-5.0, 5.0),
                                                      radius_one_to_two());
    }
};

// A plate z = 0 with a boss of radius 2 about z: a concave circular edge rounded with 0.5.
struct boss_edge {
    plane floor{position(0, 0, 0), unit_vector(0, 0, 1)};
    cone boss{position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0};
    ellipse circle{position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0};
    std::unique_ptr<srf_srf_v_bl_spl_sur> surf;
    boss_edge() {
        surf = std::make_unique<srf_srf_v_bl_spl_sur>(floor, boss, /*convex=*/0, circle, interval(0.0, 2 * M_PI),
                                                      new var_rad_two_ends(0.5, 0.5));
    }
};

TEST(VarBlendSurface, SlicesTouchBothSupportsAtTheRadiusInTheNormalPlane) {
    block_edge b;
    for (double v : {-5.0, 0.0, 2.5, 5.0}) {
        std::unique_ptr<v_bl_contacts> s(b.surf->eval_springs(v, 1, nullptr));
        ASSERT_NE(s, nullptr) << v;
        const double r = 1.5 + v / 10.0;
        EXPECT_EQ(s->level, 1);
        EXPECT_NEAR(distance(s->centre, position(5 - r, v, 5 - r)), 0.0, 1e-9);
        EXPECT_NEAR(distance(s->left_pt, position(5 - r, v, 5)), 0.0, 1e-9);
        EXPECT_NEAR(distance(s->right_pt, position(5, v, 5 - r)), 0.0, 1e-9);
        EXPECT_NEAR(s->left_rad, r, 1e-12);
        // Derivatives against the closed form: d/dv of (5 - r, v, 5) is (-0.1, 1, 0).
        EXPECT_NEAR(distance(s->left_tan, vector(-0.1, 1, 0)), 0.0, 1e-6);
        EXPECT_NEAR(distance(s->right_tan, vector(0, 1, -0.1)), 0.0, 1e-6);
        EXPECT_NEAR(distance(s->centre_deriv, vector(-0.1, 1, -0.1)), 0.0, 1e-6);
        EXPECT_NEAR(s->left_rad_deriv, 0.1, 1e-12);
        // Flat supports have no normal curvature along the springs.
        EXPECT_NEAR(s->left_svec.kn(s->left_tan), 0.0, 1e-12);
    }
}

TEST(VarBlendSurface, AConcaveRoundOnABossSitsOutsideTheBossAboveTheFloor) {
    boss_edge b;
    for (double v : {0.0, 1.0, 4.0}) {
        std::unique_ptr<v_bl_contacts> s(b.surf->eval_springs(v, 1, nullptr));
        ASSERT_NE(s, nullptr) << v;
        const vector radial(std::cos(v), std::sin(v), 0);
        EXPECT_NEAR(distance(s->centre, position(0, 0, 0.5) + 2.5 * radial), 0.0, 1e-9);
        EXPECT_NEAR(distance(s->left_pt, position(0, 0, 0) + 2.5 * radial), 0.0, 1e-9);
        EXPECT_NEAR(distance(s->right_pt, position(0, 0, 0.5) + 2.0 * radial), 0.0, 1e-9);
        // The boss curves across the spring: its normal curvature there is 1/2.
        EXPECT_NEAR(std::fabs(s->right_svec.kn(s->right_tan)), 0.5, 1e-6);
        // The spring on the floor runs round at radius 2.5: speed 2.5 per radian.
        EXPECT_NEAR(s->left_tan.len(), 2.5, 1e-6);
    }
}

// On a periodic defining curve the surface is periodic in v only when its v range goes all
// round: a round on a quarter of the boss's circle has two ends (its radius need not come back).
TEST(VarBlendSurface, APeriodicDefiningCurveMakesThePeriodOnlyWhenTheRangeGoesAllRound) {
    boss_edge b;
    EXPECT_TRUE(b.surf->periodic_v());
    srf_srf_v_bl_spl_sur quarter(b.floor, b.boss, /*convex=*/0, b.circle, interval(0.0, M_PI / 2),
                                 new var_rad_two_ends(0.5, 1.5));
    EXPECT_FALSE(quarter.periodic_v());
    EXPECT_FALSE(quarter.closed_v());
    std::unique_ptr<v_bl_contacts> s(quarter.eval_springs(M_PI / 4, 0, nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(distance(s->right_pt, position(0, 0, s->left_rad) + 2.0 * vector(M_SQRT1_2, M_SQRT1_2, 0)), 0.0, 1e-9);
}

TEST(VarBlendSurface, NoSliceOutsideTheLegalRangeOrWhereTheBallCannotTouch) {
    block_edge b;
    b.surf->update_legal_range(-4.0, 0);
    b.surf->update_legal_range(4.0, 1);
    EXPECT_FALSE(b.surf->legal_v_param(-4.5));
    EXPECT_TRUE(b.surf->legal_v_param(0.0));
    EXPECT_FALSE(b.surf->legal_v_param(std::nan("")));
    EXPECT_EQ(b.surf->eval_springs(4.5, 0, nullptr), nullptr);
    EXPECT_EQ(b.surf->legal_range(), interval(-4.0, 4.0));
    // Parallel supports: the normals never meet in the normal plane.
    plane p1(position(0, 0, 0), unit_vector(0, 0, 1)), p2(position(0, 0, 5), unit_vector(0, 0, 1));
    straight line(position(0, 0, 2), unit_vector(1, 0, 0));
    srf_srf_v_bl_spl_sur flat(p1, p2, 1, line, interval(0, 1), new var_rad_two_ends(1, 1));
    EXPECT_EQ(flat.eval_springs(0.5, 0, nullptr), nullptr);
}

TEST(VarBlendSurface, ContactListsKeepOrderAndCopyTheirMarks) {
    list_of_contacts list;
    for (double v : {0.5, -1.0, 2.0, 0.5}) {
        auto* s = new v_bl_contacts();
        s->v = v;
        s->level = 0;
        list.add(s);
    }
    EXPECT_EQ(list.n_contacts(), 4);
    double last = -HUGE_VAL;
    for (v_bl_contacts* s = list.beginning(); s; s = s->next) {
        EXPECT_GE(s->v, last);
        last = s->v;
    }
    EXPECT_EQ(list.beginning()->v, -1.0);
    EXPECT_EQ(list.end()->v, 2.0);
    EXPECT_NE(list.locate(2.0 + resnor / 2, resnor), nullptr);
    EXPECT_EQ(list.locate(1.0, resnor), nullptr);
    list.set_first(list.beginning());
    list.set_last(list.end());
    list_of_contacts copy(list);
    ASSERT_NE(copy.first_slice(), nullptr);
    EXPECT_NE(copy.first_slice(), list.first_slice());
    EXPECT_EQ(copy.first_slice(), copy.beginning());
    EXPECT_EQ(copy.last_slice(), copy.end());
    EXPECT_EQ(copy.n_contacts(), 4);
    list.remove_all();
    EXPECT_EQ(list.n_contacts(), 0);
    EXPECT_EQ(list.first_slice(), nullptr);
}

TEST(VarBlendSurface, SectionsAreTheBallsArcAndContinuePastTheContacts) {
    block_edge b;
    std::unique_ptr<v_bl_contacts> s(b.surf->eval_springs(0.0, 1, nullptr));
    std::unique_ptr<ratBez_section> sec(b.surf->get_section(s.get(), 1));
    ASSERT_NE(sec, nullptr);
    EXPECT_EQ(sec->n_spans, 3);
    EXPECT_EQ(sec->n_ctrlpts(), 7);
    EXPECT_EQ(sec->level, 1);
    const int l = ratBez_section::left_contact_index;
    EXPECT_NEAR(distance(sec->ctrlpts[l], s->left_pt), 0.0, 1e-12);
    EXPECT_NEAR(distance(sec->ctrlpts[l + 2], s->right_pt), 0.0, 1e-12);
    // A quarter circle between the contacts: the middle weight is cos 45 degrees.
    EXPECT_NEAR(sec->weights[l + 1], std::sqrt(0.5), 1e-12);
    bs3_curve arc = var_blend_spl_sur::make_cross_curve(*sec);
    ASSERT_NE(arc, nullptr);
    for (double t : {0.0, 0.3, 0.5, 1.0})
        EXPECT_NEAR(distance(bs3_curve_position(t, arc), s->centre), 1.5, 1e-9) << t;
    bs3_curve_delete(arc);
    EXPECT_EQ(b.surf->get_section(nullptr, 1), nullptr);
}

TEST(VarBlendSurface, HermiteFitsInterpolateValuesAndSlopes) {
    // Through (0, 0), (1, 1), (3, 0) with slopes 1, 0, -1 at t = 0, 1, 3.
    const position pts[3] = {position(0, 0, 0), position(1, 1, 0), position(3, 0, 0)};
    const vector d[3] = {vector(1, 1, 0), vector(1, 0, 0), vector(1, -1, 0)};
    const double t[3] = {0.0, 1.0, 3.0};
    int n = 0, nk = 0;
    position* cp = nullptr;
    double* knots = nullptr;
    ASSERT_TRUE(cubic_bspline_crv(3, pts, d, t, n, cp, nk, knots));
    EXPECT_EQ(n, 6);
    EXPECT_EQ(nk, 8);
    bs3_curve c = bs3_curve_from_ctrlpts(3, 0, 0, 0, n, cp, nullptr, resabs, nk, knots, resnor);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 3; ++i) {
        position p;
        vector d1;
        bs3_curve_eval(t[i], c, p, &d1);
        EXPECT_NEAR(distance(p, pts[i]), 0.0, 1e-12) << i;
        EXPECT_NEAR(distance(d1, d[i]), 0.0, 1e-9) << i;
    }
    bs3_curve_delete(c);
    delete[] cp;
    delete[] knots;
    const double bad[3] = {0.0, 0.0, 1.0};
    EXPECT_FALSE(cubic_bspline_crv(3, pts, d, bad, n, cp, nk, knots));
    EXPECT_FALSE(cubic_bspline_crv(1, pts, d, t, n, cp, nk, knots));
}

TEST(VarBlendSurface, PoleFlagsMarkCollapsedRows) {
    // A 2 x 3 net whose first row collapses to a point.
    const position net[6] = {position(0, 0, 0), position(0, 0, 0), position(0, 0, 0),
                             position(1, 0, 0), position(1, 1, 0), position(1, 2, 0)};
    int up = -1, vp = -1;
    set_poles(net, 2, 3, resabs, up, vp);
    EXPECT_EQ(up, 1);
    EXPECT_EQ(vp, 0);
}

TEST(VarBlendSurface, RegistriesLinkAndUnlinkTheirEntries) {
    static polyadic_function_header* registry = nullptr;
    int f1 = 1, f2 = 2;
    {
        monadic_function_entry a(registry, 7, &f1);
        monadic_function_entry b(registry, 9, &f2);
        ASSERT_NE(registry, nullptr);
        EXPECT_EQ(registry->count(), 2);
        EXPECT_EQ(registry->find(7), &f1);
        EXPECT_EQ(registry->find(9), &f2);
        EXPECT_EQ(registry->find(8), nullptr);
    }
    EXPECT_EQ(registry, nullptr);
    // Every kind has an identifier of its own.
    EXPECT_NE(srf_srf_v_bl_spl_sur::id(), crv_srf_v_bl_spl_sur::id());
    EXPECT_NE(crv_srf_v_bl_spl_sur::id(), crv_crv_v_bl_spl_sur::id());
    EXPECT_NE(blend_support_surface::id(), blend_support_curve_on_surface::id());
    EXPECT_NE(spring_int_cur::id(), srf_srf_v_bl_spl_sur::id());
}

TEST(VarBlendSurface, TheFitTracksTrueSlicesAndSharesByReference) {
    block_edge b;
    ASSERT_TRUE(b.surf->make_approximating_surface(-5.0, 5.0, 5));
    ASSERT_NE(b.surf->sur(), nullptr);
    for (double v : {-4.3, -1.0, 0.7, 3.9}) {
        std::unique_ptr<v_bl_contacts> s(b.surf->eval_springs(v, 0, nullptr));
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(distance(bs3_surface_position(par_pos(0.0, v), b.surf->sur()), s->left_pt), 0.0, 1e-9) << v;
        EXPECT_NEAR(distance(bs3_surface_position(par_pos(1.0, v), b.surf->sur()), s->right_pt), 0.0, 1e-9) << v;
        EXPECT_NEAR(distance(bs3_surface_position(par_pos(0.5, v), b.surf->sur()), s->centre), s->left_rad, 1e-6)
            << v;
    }
    auto* shared = static_cast<srf_srf_v_bl_spl_sur*>(b.surf->copy());
    shared->add_ref();
    shared->add_ref();
    EXPECT_EQ(shared->use_count(), 2);
    shared->remove_ref();
    EXPECT_EQ(shared->use_count(), 1);
    shared->remove_ref();  // the last reference deletes it (checked by the sanitiser build)
}

class VarBlendSurfaceSave : public ::testing::TestWithParam<bool> {};

TEST_P(VarBlendSurfaceSave, AFittedSurfaceRestoresAsItselfWithItsSlices) {
    block_edge b;
    ASSERT_TRUE(b.surf->make_approximating_surface(-5.0, 5.0, 4));
    b.surf->update_legal_range(-5.2, 0);
    spline s(b.surf->copy());
    ENTITY_LIST list;
    list.add(make_surface(s));
    ENTITY_LIST back;
    outcome result = restore_list(save_list(list, GetParam()), GetParam(), back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(back.count(), 1);
    const auto& def = static_cast<const var_blend_spl_sur&>(
        static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation()).get_spl_sur());
    EXPECT_STREQ(def.type_name(), "srfsrfvblsur");
    EXPECT_EQ(def.convex(), 1);
    EXPECT_FALSE(def.legal_v_param(-5.3));
    EXPECT_TRUE(def.legal_bounded(0));
    EXPECT_FALSE(def.legal_bounded(1));
    std::unique_ptr<v_bl_contacts> a(def.eval_springs(1.0, 1, nullptr)), c(b.surf->eval_springs(1.0, 1, nullptr));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_LT(distance(a->centre, c->centre), 1e-12);
    EXPECT_LT(distance(a->left_pt, c->left_pt), 1e-12);
    EXPECT_NEAR(a->left_rad, 1.6, 1e-12);
    EXPECT_LT(distance(bs3_surface_position(par_pos(0.3, 1.0), def.sur()), bs3_surface_position(par_pos(0.3, 1.0), b.surf->sur())),
              1e-12);
    for (const ENTITY_LIST* l : {&list, &back})
        for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
    flush_lost_entities();
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, VarBlendSurfaceSave, ::testing::Bool());

}  // namespace
