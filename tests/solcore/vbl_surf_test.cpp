// The n-sided vertex-blend surface: its polygon, the patch meeting its boundaries and their
// cross tangents, the check, the B-spline approximation, transforms, and save and restore of a
// spline on it; and the hollowness of cones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
#include "save_round_trip.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/vbl_surf.hxx"

namespace {

// The octant of the unit sphere about the origin: three quarter circles in the coordinate
// planes, each running from one axis point to the next, their cross tangents along the
// circles' plane normals.
std::unique_ptr<VBL_SURF> octant(double fullness = 1.0) {
    auto s = std::make_unique<VBL_SURF>(3);
    const unit_vector axes[3] = {unit_vector(1, 0, 0), unit_vector(0, 1, 0), unit_vector(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        const unit_vector a = axes[i], b = axes[(i + 1) % 3];
        ellipse arc(position(0, 0, 0), normalise(a * b), vector(a), 1.0);
        s->set_geometry(i, arc, 0.0, M_PI / 2, fullness, 1, 1, 1, nullptr);
    }
    return s;
}

}  // namespace

TEST(vbl_surf, the_polygon_corners_lie_on_the_circle_that_touches_the_sides) {
    VBL_SURF four(4);
    for (int i = 0; i < 4; ++i) {
        for (int k : {2 * i - 1, 2 * i + 1}) {
            const par_pos c = four.corner(k);
            EXPECT_NEAR(std::hypot(c.u, c.v), std::sqrt(2.0), 1e-12);
            EXPECT_NEAR(std::atan2(c.v, c.u), std::remainder(k * M_PI / 4, 2 * M_PI), 1e-12);
        }
    }
    VBL_SURF three(3);
    EXPECT_NEAR(std::hypot(three.corner(1).u, three.corner(1).v), 2.0, 1e-12);
    EXPECT_THROW(VBL_SURF(1), error_exception);
}

TEST(vbl_surf, the_patch_runs_along_its_boundaries_and_leaves_them_along_their_cross_tangents) {
    std::unique_ptr<VBL_SURF> s = octant();
    ASSERT_EQ(s->check(), 1);
    const position expected[3] = {position(1, 0, 0), position(0, 1, 0), position(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        // Side i from corner 2i - 1 to corner 2i + 1: its ends are the arc's ends.
        const par_pos q0 = s->corner(2 * i - 1), q1 = s->corner(2 * i + 1);
        EXPECT_LT((s->exact_point(q0) - expected[i]).len(), 1e-9);
        EXPECT_LT((s->exact_point(q1) - expected[(i + 1) % 3]).len(), 1e-9);
        for (double f : {0.25, 0.5, 0.75}) {
            const par_pos on(q0.u + f * (q1.u - q0.u), q0.v + f * (q1.v - q0.v));
            const position p = s->exact_point(on);
            EXPECT_NEAR((p - position(0, 0, 0)).len(), 1.0, 1e-9);  // on the arc
            // Just inside the side the patch leaves the arc's plane squarely: the step off
            // the side is along the plane normal (no component within the plane beyond the
            // second order).
            const double a = M_PI / 3;
            const par_pos inside(on.u - 1e-4 * std::cos(2 * i * a), on.v - 1e-4 * std::sin(2 * i * a));
            const vector step = s->exact_point(inside) - p;
            const unit_vector axes[3] = {unit_vector(1, 0, 0), unit_vector(0, 1, 0), unit_vector(0, 0, 1)};
            const unit_vector normal = normalise(axes[i] * axes[(i + 1) % 3]);
            EXPECT_LT((step - (step % normal) * normal).len(), 1e-3 * step.len()) << i << " " << f;
        }
    }
    // A gap between two sides fails the check.
    ellipse short_arc(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
    s->set_geometry(0, short_arc, 0.0, M_PI / 3, 1.0, 1, 1, 1, nullptr);
    EXPECT_EQ(s->check(), 0);
    VBL_SURF unset(3);
    EXPECT_EQ(unset.check(), 0);
}

TEST(vbl_surf, the_approximation_follows_the_patch_and_a_spline_on_it_saves_and_restores) {
    std::unique_ptr<VBL_SURF> s = octant();
    int evaluations = 0;
    ASSERT_NE(s->make_sur(1e-4, evaluations, 0, -1.0), nullptr);
    EXPECT_GT(evaluations, 0);
    const VBL_SURF* kind = s.get();
    const position patch_mid = kind->exact_point(par_pos(0.1, -0.05));
    spline surf(s.release());
    EXPECT_LT((surf.eval_position(par_pos(0.1, -0.05)) - patch_mid).len(), 1e-3);
    EXPECT_NEAR(surf.param_range_u().start_pt(), -2.0, 1e-12);

    for (bool text : {true, false}) {
        ENTITY_LIST list;
        list.add(make_surface(surf));
        const std::string bytes = save_list(list, text);
        ENTITY_LIST back;
        outcome result = restore_list(bytes, text, back);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        const auto& got = static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation());
        ASSERT_STREQ(got.get_spl_sur().type_name(), "vblsur");
        const auto& got_kind = static_cast<const VBL_SURF&>(got.get_spl_sur());
        EXPECT_EQ(got_kind.n(), 3);
        EXPECT_EQ(got_kind.check(), 1);
        EXPECT_LT((got_kind.exact_point(par_pos(0.1, -0.05)) - patch_mid).len(), 1e-12);
        EXPECT_LT((got.eval_position(par_pos(0.3, 0.2)) - surf.eval_position(par_pos(0.3, 0.2))).len(), 1e-12);
        EXPECT_EQ(save_list(back, text), bytes);
        for (const ENTITY_LIST* l : {&list, &back})
            for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
        flush_lost_entities();
    }

    // A moved surface is the moved patch.
    const transf shift = translate_transf(vector(1, 2, 3));
    spline moved(surf);
    moved *= shift;
    const auto& moved_kind = static_cast<const VBL_SURF&>(moved.get_spl_sur());
    EXPECT_LT((moved_kind.exact_point(par_pos(0.1, -0.05)) - (patch_mid + vector(1, 2, 3))).len(), 1e-9);
}

TEST(vbl_surf, sides_given_by_a_normal_a_point_or_a_parameter_curve) {
    // A four-sided patch on a square: straight sides with the plane's normal; one side
    // replaced by a point makes a three-cornered patch that still meets the others.
    VBL_SURF flat(4);
    const position p[4] = {position(0, 0, 0), position(1, 0, 0), position(1, 1, 0), position(0, 1, 0)};
    const unit_vector up(0, 0, 1);
    for (int i = 0; i < 4; ++i) {
        straight side(p[i], normalise(p[(i + 1) % 4] - p[i]));
        flat.set_geometry(i, side, up, 0.0, 1.0, 1.0, 1, 1, 1, nullptr);
    }
    ASSERT_EQ(flat.check(), 1);
    for (double u : {-0.3, 0.0, 0.4})
        for (double v : {-0.2, 0.5}) EXPECT_NEAR(flat.exact_point(par_pos(u, v)).z(), 0.0, 1e-12);
    flat.set_geometry(3, position(0, 0, 0), up, up, 1.0, 1, 1, 1, nullptr);
    EXPECT_EQ(flat.check(), 0);  // side 2 ends at (0, 1, 0), not at the point
    // A side on a parameter curve of a plane: the patch runs along the curve's model points.
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    pcurve line(straight(position(0, 0, 0), unit_vector(1, 0, 0)), interval(0.0, 1.0), floor);
    VBL_SURF with_pcurve(4);
    with_pcurve.set_geometry(0, line, 1, nullptr, 1.0, 1, 1, nullptr);
    for (int i = 1; i < 4; ++i) {
        straight side(p[i], normalise(p[(i + 1) % 4] - p[i]));
        with_pcurve.set_geometry(i, side, up, 0.0, 1.0, 1.0, 1, 1, 1, nullptr);
    }
    EXPECT_EQ(with_pcurve.check(), 1);
    const par_pos q0 = with_pcurve.corner(-1), q1 = with_pcurve.corner(1);
    const position mid = with_pcurve.exact_point(par_pos(0.5 * (q0.u + q1.u), 0.5 * (q0.v + q1.v)));
    EXPECT_LT((mid - position(0.5, 0, 0)).len(), 1e-9);
}

TEST(cone_hollowness, a_negative_cosine_is_hollow) {
    cone solid(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    cone hollow(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, -1.0);
    cone hollow_opening(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, -0.5, -0.8);
    EXPECT_FALSE(solid.hollow());
    EXPECT_TRUE(hollow.hollow());
    EXPECT_TRUE(hollow_opening.hollow());
    cone negated(solid);
    negated.negate();
    EXPECT_TRUE(negated.hollow());
}

TEST(vbl_surf, the_approximation_is_measured_over_the_polygon_only_and_needs_fewer_points) {
    std::unique_ptr<VBL_SURF> s = octant();
    int evaluations = 0;
    ASSERT_NE(s->make_sur(1e-3, evaluations, 0, -1.0), nullptr);
    const double fit = s->fitol();
    EXPECT_LE(fit, 1e-3 * (1 + 1e-9));
    // Within the fit everywhere on the triangle, up to its sides and corners.
    const par_pos corners[3] = {s->corner(-1), s->corner(1), s->corner(3)};
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; i + j <= 20; ++j) {
            const double a = i / 20.0, b = j / 20.0, c = 1.0 - a - b;
            const par_pos uv(a * corners[0].u + b * corners[1].u + c * corners[2].u,
                             a * corners[0].v + b * corners[1].v + c * corners[2].v);
            worst = std::max(worst, (bs3_surface_position(uv, s->sur()) - s->exact_point(uv)).len());
        }
    EXPECT_LT(worst, 2.0 * fit);
    // The same fit over the whole parameter box (the polygon's corners of the box included).
    struct whole {
        static position at(double u, double v, const void* c) {
            return static_cast<const VBL_SURF*>(c)->exact_point(par_pos(u, v));
        }
    };
    bs3_surface everywhere = bs3_surface_approximate(whole::at, s.get(), par_box(interval(-2, 2), interval(-2, 2)), 1e-3);
    ASSERT_NE(everywhere, nullptr);
    auto controls = [](bs3_surface b) {
        const bs_surface_arrays net = bs3_surface_arrays(b);
        return net.num_u * net.num_v;
    };
    EXPECT_LT(controls(s->sur()), controls(everywhere));
    bs3_surface_delete(everywhere);
}

TEST(vbl_surf, a_smooth_corner_turns_the_cross_tangent_along_the_neighbouring_boundary) {
    // A unit square of straight sides without a cross-tangent rule: each side leaves along the
    // chord to the patch centre, about 45 degrees off its neighbours at the corners. Where the
    // side's flag says its neighbour meets it smoothly, the patch leaves the side near that
    // corner along the neighbour, so that the corner's tangent plane is the two boundaries';
    // the middle of the side keeps its rule.
    const position p[4] = {position(0, 0, 0), position(1, 0, 0), position(1, 1, 0), position(0, 1, 0)};
    auto square = [&](int smooth) {
        auto s = std::make_unique<VBL_SURF>(4);
        for (int i = 0; i < 4; ++i) {
            straight side(p[i], normalise(p[(i + 1) % 4] - p[i]));
            s->set_geometry(i, side, 0.0, 1.0, 1.0, 0, smooth, smooth, nullptr);
        }
        return s;
    };
    // The angle between the patch's step off side 0 at the fraction f along it and the
    // direction d.
    auto leaving_angle = [](const VBL_SURF& s, double f, const vector& d) {
        const par_pos q0 = s.corner(-1), q1 = s.corner(1);
        const par_pos on(q0.u + f * (q1.u - q0.u), q0.v + f * (q1.v - q0.v));
        const par_pos inside(on.u - 1e-5, on.v);  // side 0 touches the circle at (1, 0)
        const vector step = s.exact_point(inside) - s.exact_point(on);
        return std::acos(std::clamp(normalise(step) % normalise(d), -1.0, 1.0));
    };
    std::unique_ptr<VBL_SURF> sharp = square(0), smooth = square(1);
    ASSERT_EQ(smooth->check(), 1);
    // Side 0 runs from (0, 0, 0) to (1, 0, 0); side 3 runs away from its start along +y, side
    // 1 away from its end along +y too.
    const vector up_the_neighbour(0, 1, 0);
    for (double f : {0.02, 0.98}) {
        EXPECT_LT(leaving_angle(*smooth, f, up_the_neighbour), 0.1) << f;
        EXPECT_GT(leaving_angle(*sharp, f, up_the_neighbour), 0.6) << f;
    }
    // The middle of the side follows its rule either way, and the corners stay the corners.
    const par_pos middle(1.0 - 1e-5, 0.0);
    EXPECT_LT((smooth->exact_point(middle) - sharp->exact_point(middle)).len(), 1e-9);  // the other sides weigh in only to d^2
    for (int k = -1; k <= 5; k += 2)
        EXPECT_LT((smooth->exact_point(smooth->corner(k)) - sharp->exact_point(sharp->corner(k))).len(), 1e-12);
}
