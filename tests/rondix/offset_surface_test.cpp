// Offsets of support surfaces: every surface result holds the offset points of its source with
// the same normal, the degenerate offsets give the axis, centre or spine circle, offsets past
// them are unset, and the traces come at their levels.
#include "blend_test_support.hxx"

#include <cstdio>
#include <memory>

#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

const unit_vector z_axis(0, 0, 1);

// The sign of the cosine decides which way the normal points: with -1 it points at the axis, so a
// negative offset distance makes a hollow cylinder wider. A hollow radius 2 moved by -1 ends at
// radius 3, the same as a solid one moved by +1.
cone cylinder(double radius, bool hollow = false) {
    return cone(position(0, 0, 0), z_axis, vector(radius, 0, 0), 1.0, 0.0, hollow ? -1.0 : 1.0);
}

// A cone of base radius 2 opening along +z at 30 degrees.
cone sloped_cone(bool hollow) {
    // Sine and cosine of 30 degrees. The hollow form negates both, which keeps their ratio and so
    // the slope of the cone, and turns just the normal round; negating one of them would make the
    // cone open the other way.
    const double s = 0.5, c = std::sqrt(0.75);
    return hollow ? cone(position(0, 0, 1), z_axis, vector(2, 0, 0), 1.0, -s, -c)
                  : cone(position(0, 0, 1), z_axis, vector(2, 0, 0), 1.0, s, c);
}

// The distance is measured along the source's own normal, so its sign has to be read together with
// whether the source is hollow. The name labels a failure through SCOPED_TRACE.
struct surface_case {
    const char* name;
    std::shared_ptr<surface> source;
    double dist;
};

// Checks the offset by geometry instead of by formula: a point of the source is moved by the
// distance along its normal, and the result must contain the moved point. Since the result is
// asked by position and not by parameter, it is free to be parametrised differently from its
// source.
TEST(OffsetSurface, SurfaceResultsHoldTheOffsetPointsWithTheSameNormal) {
    // The distances here stop short of the degenerate offsets, which have tests of their own:
    // cylinder 2 by -1 still has radius 1, and torus minor radius 1 by -0.5 still has 0.5. A new
    // case must keep to that, or the result is a curve, a point or unset and the is_surface
    // assertion ends the test.
    const surface_case cases[] = {
        {"plane by 0", std::make_shared<plane>(position(1, 2, 3), unit_vector(0, 1, 1)), 0.0},
        {"plane by 3", std::make_shared<plane>(position(1, 2, 3), unit_vector(0, 1, 1)), 3.0},
        {"cylinder 2 by +1", std::make_shared<cone>(cylinder(2)), 1.0},
        {"cylinder 2 by -1", std::make_shared<cone>(cylinder(2)), -1.0},
        {"hollow cylinder 2 by -1", std::make_shared<cone>(cylinder(2, true)), -1.0},
        {"cone widened", std::make_shared<cone>(sloped_cone(false)), 0.5},
        {"cone narrowed", std::make_shared<cone>(sloped_cone(false)), -0.5},
        {"hollow cone widened", std::make_shared<cone>(sloped_cone(true)), -0.5},
        {"hollow cone narrowed", std::make_shared<cone>(sloped_cone(true)), 0.5},
        {"sphere 5 by +1", std::make_shared<sphere>(position(1, 1, 1), 5.0), 1.0},
        {"hollow sphere 5 by +1", std::make_shared<sphere>(position(1, 1, 1), -5.0), 1.0},
        {"torus 4, 1 by +0.5", std::make_shared<torus>(position(0, 0, 2), z_axis, 4.0, 1.0), 0.5},
        {"torus 4, 1 by -0.5", std::make_shared<torus>(position(0, 0, 2), z_axis, 4.0, 1.0), -0.5},
        {"flat cone up", std::make_shared<cone>(position(0, 0, 1), z_axis, vector(2, 0, 0), 1.0, 1.0, 0.0), 0.5},
        {"flat cone down", std::make_shared<cone>(position(0, 0, 1), z_axis, vector(2, 0, 0), 1.0, 1.0, 0.0), -0.5},
        {"hollow torus by +0.5", std::make_shared<torus>(position(0, 0, 2), z_axis, 4.0, -1.0), 0.5},
    };
    // Parameters away from zero and of both signs, so that an error which vanishes at the origin
    // of the parameters still shows.
    const par_pos samples[] = {{0.3, 0.2}, {-0.4, 1.9}, {0.7, -2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        point_cur_surf result = offset_surface(*c.source, c.dist, NULL_REF);
        ASSERT_TRUE(result.is_surface());
        const surface& offset = *result.surf();
        EXPECT_EQ(offset.type(), c.source->type());
        for (const par_pos& uv : samples) {
            const position on = c.source->eval_position(uv);
            const unit_vector normal = c.source->eval_normal(uv);
            const position moved = on + c.dist * normal;
            EXPECT_TRUE(offset.test_point_tol(moved, 1e-9)) << moved.x() << " " << moved.y() << " " << moved.z();
            // The dot product of two unit vectors is 1 when they agree and -1 when they are
            // opposed. A result with the right shape but reversed sense passes the point test
            // above and fails here.
            EXPECT_GT(offset.point_normal(moved) % normal, 1.0 - 1e-9);
        }
    }
}

// Pins the numbers themselves. Solid and hollow cylinders both grow from 2 to 3, the hollow one
// keeping its cosine of -1, and a torus changes its minor radius from 1 to 2 while the major
// radius stays 4.
TEST(OffsetSurface, RadiiOfTheOffsetKinds) {
    point_cur_surf cyl = offset_surface(cylinder(2), 1.0, NULL_REF);
    const auto& grown = static_cast<const cone&>(*cyl.surf());
    EXPECT_NEAR(grown.major_axis().len(), 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(grown.cosine_angle(), 1.0);
    EXPECT_DOUBLE_EQ(grown.sine_angle(), 0.0);
    point_cur_surf hollow = offset_surface(cylinder(2, true), -1.0, NULL_REF);
    EXPECT_NEAR(static_cast<const cone&>(*hollow.surf()).major_axis().len(), 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(static_cast<const cone&>(*hollow.surf()).cosine_angle(), -1.0);
    point_cur_surf ball = offset_surface(sphere(position(0, 0, 0), 5.0), 1.0, NULL_REF);
    EXPECT_DOUBLE_EQ(static_cast<const sphere&>(*ball.surf()).radius(), 6.0);
    point_cur_surf tube = offset_surface(torus(position(0, 0, 0), z_axis, 4.0, 1.0), 1.0, NULL_REF);
    EXPECT_DOUBLE_EQ(static_cast<const torus&>(*tube.surf()).minor_radius(), 2.0);
    EXPECT_DOUBLE_EQ(static_cast<const torus&>(*tube.surf()).major_radius(), 4.0);
}

// An offset equal to the radius shrinks the cylinder to radius 0, which leaves its axis. The solid
// case needs -2 and the hollow one +2, because their normals are opposed; both must give the same
// line.
TEST(OffsetSurface, CylinderOntoItsAxisGivesTheLineBoundedByTheBox) {
    const box region(position(-5, -5, -1), position(5, 5, 4));
    for (auto [hollow, dist] : {std::pair{false, -2.0}, std::pair{true, 2.0}}) {
        point_cur_surf axis = offset_surface(cylinder(2, hollow), dist, region);
        ASSERT_TRUE(axis.is_curve());
        ASSERT_TRUE(axis.pc().is_straight());
        const curve& line = *axis.pc().cur();
        // Parameter 0 lies at the cylinder's base centre and the line runs along +z in both cases,
        // so a parameter on it can be compared directly with a height in the box.
        EXPECT_NEAR((line.eval_position(0.0) - position(0, 0, 0)).len(), 0.0, 1e-12);
        EXPECT_GT(line.eval_direction(0.0) % z_axis, 1.0 - 1e-12);
        const interval range = axis.pc().range();
        ASSERT_TRUE(range.finite());
        // The range must cover the box's heights from -1 to 4 but may reach beyond them, hence
        // inequalities and not equalities.
        EXPECT_LE(range.start_pt(), -1.0 + 1e-9);
        EXPECT_GE(range.end_pt(), 4.0 - 1e-9);
    }
    // Without a box there is nothing to cut the axis to, so its range stays infinite.
    point_cur_surf unbounded = offset_surface(cylinder(2), -2.0, NULL_REF);
    ASSERT_TRUE(unbounded.is_curve());
    EXPECT_TRUE(unbounded.pc().range().infinite_interval());
}

TEST(OffsetSurface, SphereOntoItsCentreGivesThePoint) {
    // Offsetting by minus the signed radius reaches the centre from either sense: 5 by -5 and -5
    // by +5.
    for (double radius : {5.0, -5.0}) {
        point_cur_surf centre = offset_surface(sphere(position(1, 2, 3), radius), -radius, NULL_REF);
        ASSERT_TRUE(centre.is_point());
        EXPECT_NEAR((centre.pc().pos() - position(1, 2, 3)).len(), 0.0, 1e-12);
        // All points of the sphere arrive at the centre, so no single surface parameter belongs to
        // it and the point carries none.
        EXPECT_TRUE(is_null_ref(centre.pc().pos_uv()));
    }
}

TEST(OffsetSurface, TorusOntoItsSpineGivesTheCircle) {
    // A tilted axis and a centre away from the origin, so that a result built on the default axes
    // or at the origin fails.
    const unit_vector axis(1, 0, 1);
    point_cur_surf spine = offset_surface(torus(position(1, 0, 0), axis, 4.0, 1.0), -1.0, NULL_REF);
    ASSERT_TRUE(spine.is_curve());
    ASSERT_TRUE(spine.pc().is_circle());
    const auto& circle = static_cast<const ellipse&>(*spine.pc().cur());
    EXPECT_NEAR(circle.major_axis().len(), 4.0, 1e-12);
    EXPECT_NEAR((circle.centre() - position(1, 0, 0)).len(), 0.0, 1e-12);
    EXPECT_GT(circle.normal() % axis, 1.0 - 1e-12);
    // The major axis also fixes where the circle starts. Divided by its length of 4 it must equal
    // perp(axis), so the start direction is part of what is checked.
    EXPECT_NEAR((circle.major_axis() / 4.0 - perp(axis)).len(), 0.0, 1e-12);
}

// Past the degenerate distance the radius would change sign, as with cylinder 2 by -3, which would
// end at -1; the result is then unset and not a surface turned inside out. An elliptic cylinder is
// unset even at distance 0, whereas a plane by 0 gives a surface.
TEST(OffsetSurface, OffsetsPastACentreOrAxisAndEllipticConesAreUnset) {
    const cone elliptic(position(0, 0, 0), z_axis, vector(2, 0, 0), 0.5, 0.0, 1.0);
    const surface_case cases[] = {
        {"cylinder 2 by -3", std::make_shared<cone>(cylinder(2)), -3.0},
        {"hollow cylinder 2 by +3", std::make_shared<cone>(cylinder(2, true)), 3.0},
        {"sphere 5 by -6", std::make_shared<sphere>(position(0, 0, 0), 5.0), -6.0},
        {"hollow sphere 5 by +6", std::make_shared<sphere>(position(0, 0, 0), -5.0), 6.0},
        {"torus minor 1 by -2", std::make_shared<torus>(position(0, 0, 0), z_axis, 4.0, 1.0), -2.0},
        {"hollow torus minor 1 by +2", std::make_shared<torus>(position(0, 0, 0), z_axis, 4.0, -1.0), 2.0},
        {"elliptic cylinder by 0", std::make_shared<cone>(elliptic), 0.0},
        {"elliptic cylinder by -1", std::make_shared<cone>(elliptic), -1.0},
        {"undefined plane", std::make_shared<plane>(plane::undefined_plane()), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(offset_surface(*c.source, c.dist, NULL_REF).type(), pcs_unset);
    }
}

// Uses the offset onto the axis, where the box affects the result. The result itself is dropped,
// as just the text written at the given level matters.
std::string traced(int level, const box& region) {
    return traced_at("blend1", level, [&] { (void)offset_surface(cylinder(2), -2.0, region); });
}

// Level 30 shows the inputs and the result, level 20 the result alone and level 10 nothing. The
// searches include the leading line breaks and tabs, so the layout of the trace is fixed here too.
TEST(OffsetSurface, TracesComeAtTheirLevels) {
    const box region(position(-5, -5, -1), position(5, 5, 4));
    const std::string full = traced(30, region);
    EXPECT_NE(full.find("\n\nfinding offset by -2 "), std::string::npos);
    EXPECT_NE(full.find("\n\tin box "), std::string::npos);
    EXPECT_NE(full.find("\n\tof surface "), std::string::npos);
    EXPECT_NE(full.find("\noffset result is "), std::string::npos);
    // With no region given, the box line is left out even at the full level.
    EXPECT_EQ(traced(30, NULL_REF).find("in box"), std::string::npos);
    const std::string result_only = traced(20, region);
    EXPECT_EQ(result_only.find("finding offset"), std::string::npos);
    EXPECT_NE(result_only.find("\noffset result is "), std::string::npos);
    EXPECT_EQ(traced(10, region), "");
}

}  // namespace
