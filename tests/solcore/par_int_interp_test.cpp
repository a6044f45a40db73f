// par_int_interp: the image of a parameter-space line on a cylinder (a helix) fitted to the
// tolerance asked, its parameter curve kept, and the refusals of an empty pcurve or range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "curvix/bs2_curve.hxx"
#include "solcore/cone.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/par_int_interp.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"

namespace {

TEST(ParIntInterp, HelixOnACylinderLiesOnTheSurfaceWithinTheFitTolerance) {
    cone cylinder(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    par_pos start = cylinder.param(position(2, 0, 0));
    par_pos end = cylinder.param(position(0, 2, 3));
    pcurve line(bs2_curve_make_line(start, end), 0.0, cylinder);
    for (double tol : {1e-3, 1e-6}) {
        std::unique_ptr<intcurve> c(par_int_interp(line, 5, interval(0.0, 1.0), tol));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::string(c->get_int_cur().type_name()), "parcur");
        for (int i = 0; i <= 40; ++i) {
            double t = i / 40.0;
            position on_curve = c->eval_position(t);
            position on_surface = line.eval_model(t);
            EXPECT_LT((on_curve - on_surface).len(), 10 * tol) << t;
            // The true curve is the image of the parameter curve.
            double radius = std::hypot(on_curve.x(), on_curve.y());
            EXPECT_NEAR(radius, 2.0, 10 * tol);
        }
        EXPECT_NE(c->pcur1(), nullptr);
    }
}

TEST(ParIntInterp, EmptyPcurveOrRangeGivesNull) {
    cone cylinder;
    pcurve empty;
    EXPECT_EQ(par_int_interp(empty, 5, interval(0.0, 1.0), resfit), nullptr);
    pcurve line(bs2_curve_make_line(par_pos(0, 0), par_pos(1, 1)), 0.0, cylinder);
    EXPECT_EQ(par_int_interp(line, 5, interval(), resfit), nullptr);
    EXPECT_EQ(par_int_interp(line, 5, interval(0.5, 0.5), resfit), nullptr);
}

}  // namespace
