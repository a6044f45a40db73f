// The pipe form of the rolling-ball surface (a tube about a spine with its seam on a zero
// curve) and the section derivatives of a rolling ball, on a straight spine where both have
// closed forms; the pipe form saves and restores with its zero curve.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "save_round_trip.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"

namespace {
// Checks a tube of radius 1 round a straight spine on the x axis, and a unit ball rolling along a
// corner, against values that can be worked out by hand. The zero curve runs beside the spine at y
// = 1, exactly one radius away, so it lies on the tube and fixes where u = 0 starts. Both lines
// are limited to 0 to 4, the range given to the pipe, and run at unit speed, so v equals x.
struct tube {
    straight spine{position(0, 0, 0), unit_vector(1, 0, 0)};
    straight zero{position(0, 1, 0), unit_vector(1, 0, 0)};
    tube() {
        spine.limit(interval(0, 4));
        zero.limit(interval(0, 4));
    }
};
}  // namespace

TEST(RollingBallPipe, TubeRunsOnceRoundFromTheZeroCurve) {
    tube t;
    rb_blend_spl_sur pipe(t.zero, t.spine, interval(0, 4), 1.0, 0);
    EXPECT_NE(pipe.zero_curve(), nullptr);
    // The pipe is a local object, so the spline is given a copy of it instead of its address.
    spline s(pipe.copy());
    for (double u : {0.0, 0.25, 0.6, 1.0})
        for (double v : {0.5, 2.0, 3.5}) {
            position p = s.eval_position(par_pos(u, v));
            // The spine is the x axis, so the distance from it is the hypotenuse of y and z and
            // must equal the radius.
            EXPECT_NEAR(std::hypot(p.y(), p.z()), 1.0, 1e-3) << u << " " << v;
            EXPECT_NEAR(p.x(), v, 1e-3);
        }
    EXPECT_NEAR(s.eval_position(par_pos(0.0, 2.0)).y(), 1.0, 1e-3);
    // A quarter turn from y = 1 reaches z = 1 or z = -1; the absolute value accepts either
    // direction round.
    EXPECT_NEAR(std::fabs(s.eval_position(par_pos(0.25, 2.0)).z()), 1.0, 1e-3);
    rb_section section;
    pipe.compute_section(2.0, 3, 2, 0, section, 0);
    // The centre at v is (v, 0, 0), so its first derivative is the unit x vector and the higher
    // ones vanish.
    EXPECT_NEAR(section.spine_deriv[0].x(), 1.0, 1e-12);
    EXPECT_NEAR(section.spine_deriv[1].len(), 0.0, 1e-12);
    EXPECT_NEAR(section.spine_deriv[2].len(), 0.0, 1e-9);
    EXPECT_NEAR(section.contact_deriv[0].x(), 1.0, 1e-12);
}

TEST(RollingBallPipe, SectionDerivativesOfACornerBall) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    // A ball of radius 1 touching z = 0 and y = 0 has its centre at y = 1, z = 1, so this spine is
    // the exact centre line.
    straight spine(position(0, 1, 1), unit_vector(1, 0, 0));
    rb_blend_spl_sur ball(floor, wall, nullptr, nullptr, spine, interval(0, 4), 1.0, 1.0, 0, 0);
    rb_section section;
    ball.compute_section(2.0, 3, 2, 0, section, 0);
    EXPECT_NEAR(section.spine_deriv[0].x(), 1.0, 1e-9);
    EXPECT_NEAR(section.spine_deriv[1].len(), 0.0, 1e-9);
    // The contact with the wall slides along x in step with the centre: unit first derivative,
    // zero second.
    EXPECT_NEAR(section.contact_deriv[1].x(), 1.0, 1e-6);
    EXPECT_NEAR(section.contact_deriv2[1].len(), 0.0, 1e-3);
}

TEST(RollingBallPipe, PipeFormRoundTrips) {
    tube t;
    spline s(new rb_blend_spl_sur(t.zero, t.spine, interval(0, 4), 1.0, 0));
    for (bool text : {true, false}) {
        ENTITY_LIST list;
        list.add(make_surface(s));
        std::string bytes = save_list(list, text);
        ENTITY_LIST back;
        outcome result = restore_list(bytes, text, back);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        const auto& kind = static_cast<const rb_blend_spl_sur&>(
            static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation()).get_spl_sur());
        ASSERT_NE(kind.zero_curve(), nullptr);
        // The restored zero curve must still pass through y = 1 halfway along, not merely exist.
        EXPECT_NEAR(kind.zero_curve()->eval_position(2.0).y(), 1.0, 1e-12);
        EXPECT_EQ(kind.radius(), 1.0);
        // Original and restored surfaces are both deleted in each pass, so the binary pass starts
        // without the text pass's entities.
        for (const ENTITY_LIST* l : {&list, &back})
            for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
        flush_lost_entities();
    }
}
