// The poles the kernel reports for each kind of surface: where a bounded parameter end
// collapses to a point, and nowhere else.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <solcore.hxx>
#include <vector>

namespace {

struct pole_case {
    const char* name;
    std::function<surface*()> make;
    std::vector<position> poles;
};

TEST(SurfacePoles, EachKindReportsItsCollapsedEnds) {
    const std::vector<pole_case> cases = {
        {"plane", [] { return new plane(); }, {}},
        {"cylinder", [] { return new cone(); }, {}},
        {"ring torus", [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0); }, {}},
        {"sphere", [] { return new sphere(position(1, 2, 3), 2.0); }, {position(1, 2, 1), position(1, 2, 5)}},
        // Widening cone of half-angle pair (0.6, 0.8) about z through the unit circle: apex at
        // u = -1/0.6, a height of 0.8 * (-1/0.6) below the base.
        {"cone",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.6, 0.8); },
         {position(0, 0, -0.8 / 0.6)}},
        // Apple torus (minor radius above the major one): both tube ends meet the axis at
        // heights +-sqrt(r^2 - R^2).
        {"apple torus", [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), 1.0, 2.0); },
         {position(0, 0, -std::sqrt(3.0)), position(0, 0, std::sqrt(3.0))}},
    };
    for (const pole_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<surface> s(c.make());
        position found[2];
        const int count = zq_surface_get_poles(*s, found);
        ASSERT_EQ(count, static_cast<int>(c.poles.size()));
        for (const position& expected : c.poles) {
            bool seen = false;
            for (int i = 0; i < count; ++i) seen = seen || (found[i] - expected).len() < 1e-9;
            EXPECT_TRUE(seen) << expected.x() << " " << expected.y() << " " << expected.z();
        }
    }
}

}  // namespace
