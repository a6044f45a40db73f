// The public functions' argument checks: each refusal gives its kernel error naming the
// argument, assigns no output, and with checking off the maker gets what the caller passed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/checks.hxx"
#include "solcore/debug.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/sphere.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "topology_counts.hxx"
#include "constructors_fixture.hxx"

namespace {

// A table of calls with one bad argument each is run against the public functions, and the error's
// owner, its identifier, its detail text and the outputs are compared. Further tests cover the
// limits that must still pass, the behaviour with the "api_checking" option off, and the trace
// lines written at different levels. The option is global, so TearDown puts it back for the next
// test. The trace test likewise restores the level and the debug file itself.
class PublicChecks : public ConstructorsTest {
protected:
    void TearDown() override {
        if (option_header* checking = find_option("api_checking")) checking->reset();
        ConstructorsTest::TearDown();
    }
};

// An output the function must not touch when it refuses.
BODY* const untouched_body = reinterpret_cast<BODY*>(0x10);
// The value is neither null nor a real object, so even a function that only clears its output is
// caught. It may be compared but never dereferenced.
EDGE* const untouched_edge = reinterpret_cast<EDGE*>(0x10);

// run receives both a body and an edge output, so one table can hold makers of either kind. Each
// call uses the one it needs and leaves the other alone.
struct refusal_case {
    const char* call;
    std::function<outcome(BODY*&, EDGE*&)> run;
    const char* ident;     // the kernel error
    const char* argument;  // named in the detail
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.call; }

// The two length errors mark different limits. NOT_POSITIVE refuses zero as well, as for a width
// of 0, while a height that gives NEGATIVE_LENGTH below zero may be 0 for cuboids, prisms and
// pyramids, where it makes a flat body. A torus may have a negative major radius as long as the
// sum stays positive: −3 + 2 = −1 is refused, −2 + 3 = 1 is not.
const refusal_case refusals[] = {
    {"cuboid width 0", [](BODY*& b, EDGE*&) { return api_make_cuboid(0, 1, 1, b); }, "NOT_POSITIVE", "width"},
    {"cuboid depth -1", [](BODY*& b, EDGE*&) { return api_make_cuboid(1, -1, 1, b); }, "NOT_POSITIVE", "depth"},
    {"cuboid height -1", [](BODY*& b, EDGE*&) { return api_make_cuboid(1, 1, -1, b); }, "NEGATIVE_LENGTH", "height"},
    {"frustum height 0", [](BODY*& b, EDGE*&) { return api_make_frustum(0, 1, 1, 1, b); }, "NOT_POSITIVE", "height"},
    {"frustum rad1 0", [](BODY*& b, EDGE*&) { return api_make_frustum(1, 0, 1, 1, b); }, "NOT_POSITIVE", "rad1"},
    {"frustum rad2 0", [](BODY*& b, EDGE*&) { return api_make_frustum(1, 1, 0, 1, b); }, "NOT_POSITIVE", "rad2"},
    {"frustum top -1", [](BODY*& b, EDGE*&) { return api_make_frustum(1, 1, 1, -1, b); }, "NEGATIVE_LENGTH", "top"},
    {"prism height -1", [](BODY*& b, EDGE*&) { return api_make_prism(-1, 1, 1, 3, b); }, "NEGATIVE_LENGTH", "height"},
    {"prism rad1 0", [](BODY*& b, EDGE*&) { return api_make_prism(1, 0, 1, 3, b); }, "NOT_POSITIVE", "rad1"},
    {"prism 2 sides", [](BODY*& b, EDGE*&) { return api_make_prism(1, 1, 1, 2, b); }, "TOO_FEW_SIDES", ""},
    {"pyramid rad2 0", [](BODY*& b, EDGE*&) { return api_make_pyramid(1, 1, 0, 0, 4, b); }, "NOT_POSITIVE", "rad2"},
    {"pyramid top -1", [](BODY*& b, EDGE*&) { return api_make_pyramid(1, 1, 1, -1, 4, b); }, "NEGATIVE_LENGTH", "top"},
    {"pyramid 2 sides", [](BODY*& b, EDGE*&) { return api_make_pyramid(1, 1, 1, 0, 2, b); }, "TOO_FEW_SIDES", ""},
    {"sphere radius -1", [](BODY*& b, EDGE*&) { return api_make_sphere(-1, b); }, "NOT_POSITIVE", "radius"},
    {"torus minor 0", [](BODY*& b, EDGE*&) { return api_make_torus(2, 0, b); }, "NOT_POSITIVE", "minor radius"},
    {"torus major 0", [](BODY*& b, EDGE*&) { return api_make_torus(0, 1, b); }, "ZERO_LENGTH", "major_radius"},
    {"torus width", [](BODY*& b, EDGE*&) { return api_make_torus(-3, 2, b); }, "NOT_POSITIVE", "width"},
    {"line length 0",
     [](BODY*&, EDGE*& e) { return api_mk_ed_line(position(1, 1, 1), position(1, 1, 1), e); }, "NOT_POSITIVE", "length"},
    {"ellipse major 0",
     [](BODY*&, EDGE*& e) {
         // The major radius is not passed as a number but is the length of the major axis vector,
         // so a zero vector is reported as a radius that is not positive.
         return api_mk_ed_ellipse(position(), unit_vector(0, 0, 1), vector(0, 0, 0), 0.5, 0, 1, e);
     },
     "NOT_POSITIVE", "rad1"},
    {"ellipse not perpendicular",
     [](BODY*&, EDGE*& e) {
         // The axis (1, 0, 1) has a dot product of 1 with the normal (0, 0, 1), so it does not lie
         // in the ellipse's plane.
         return api_mk_ed_ellipse(position(), unit_vector(0, 0, 1), vector(1, 0, 1), 0.5, 0, 1, e);
     },
     "NOT_PERPENDICULAR", ""},
    {"ellipse ratio below resabs",
     [](BODY*&, EDGE*& e) {
         // Half of resabs is positive but still too small, so the lower limit is the tolerance and
         // not zero.
         return api_mk_ed_ellipse(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 0.5 * resabs, 0, 1, e);
     },
     "OUT_OF_RANGE", "ratio"},
    {"ellipse ratio above 1",
     [](BODY*&, EDGE*& e) {
         return api_mk_ed_ellipse(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.5, 0, 1, e);
     },
     "OUT_OF_RANGE", "ratio"},
    {"ewire without array", [](BODY*& b, EDGE*&) { return api_make_ewire(1, nullptr, b); }, "NULL_ARRAY", "edges"},
    {"ewire null edge",
     [](BODY*& b, EDGE*&) {
         // The array itself exists and only its entry is null. This is a different error from
         // passing no array, as in the row above.
         EDGE* edges[1] = {nullptr};
         return api_make_ewire(1, edges, b);
     },
     "NULL_ENTITY", ""},
};

class Refusals : public PublicChecks, public ::testing::WithParamInterface<refusal_case> {};

TEST_P(Refusals, NamedErrorAndNoOutput) {
    const refusal_case& c = GetParam();
    BODY* body = untouched_body;
    EDGE* edge = untouched_edge;
    outcome result = c.run(body, edge);
    EXPECT_FALSE(result.ok());
    // Asks first whether the number belongs to the kernel's own error table, so that a failure
    // raised elsewhere is not taken for an argument check.
    EXPECT_TRUE(kernel_api_errmod.owns(result.error_number()));
    EXPECT_STREQ(find_err_ident(result.error_number()), c.ident);
    EXPECT_NE(result.detail().find(c.argument), std::string::npos) << result.detail();
    // Both outputs are compared, whichever one the call uses, so a refusal must come before the
    // function assigns anything.
    EXPECT_EQ(body, untouched_body);
    EXPECT_EQ(edge, untouched_edge);
}

INSTANTIATE_TEST_SUITE_P(EveryCheck, Refusals, ::testing::ValuesIn(refusals));

// These arguments sit on or just inside the limits and must pass. The single body variable is
// overwritten by each call, so the old body is lost before the next one is made.
TEST_F(PublicChecks, LimitsThatAreAccepted) {
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_prism(0, 1, 1, 3, body).ok());      // a flat polygon
    EXPECT_EQ(count_topology(body).faces, 1);
    body->lose();
    EXPECT_TRUE(api_make_pyramid(0, 1, 1, 0.5, 4, body).ok());
    body->lose();
    EXPECT_TRUE(api_make_cuboid(2, 4, 0, body).ok());
    body->lose();
    EXPECT_TRUE(api_make_torus(-2, 3, body).ok());            // the sum is positive
    body->lose();
    EDGE* edge = nullptr;
    // A ratio of exactly 1 is the upper limit and belongs to the range: the ellipse is then a
    // circle.
    EXPECT_TRUE(api_mk_ed_ellipse(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0, 1, edge).ok());
    edge->lose();
}

TEST_F(PublicChecks, WithCheckingOffTheMakerGetsTheArgument) {
    // From here the public function passes its argument on unchecked, which is why a radius of −1,
    // refused in the table above, now gives a sphere whose stored radius is exactly −1.
    find_option("api_checking")->set(0);
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_sphere(-1, body).ok());
    ASSERT_NE(body, nullptr);
    const surface& ball = body->lump()->shell()->first_face()->geometry()->equation();
    ASSERT_EQ(ball.type(), sphere_type);
    EXPECT_EQ(static_cast<const sphere&>(ball).radius(), -1.0);
    body->lose();
    // Zero sizes reach the makers, which build degenerate bodies without dividing by zero.
    const std::function<outcome(BODY*&)> degenerate[] = {
        [](BODY*& b) { return api_make_frustum(1, 0, 0, 0, b); },
        [](BODY*& b) { return api_make_frustum(1, 0, 2, 1, b); },
        [](BODY*& b) { return api_make_pyramid(1, 0, 1, 0, 4, b); },
        [](BODY*& b) { return api_make_prism(1, 0, 0, 5, b); },
        [](BODY*& b) { return api_make_cuboid(0, 0, 1, b); },
        [](BODY*& b) { return api_make_sphere(0, b); },
        [](BODY*& b) { return api_make_torus(0, 1, b); },
    };
    for (const auto& make : degenerate) {
        // Cleared on each round, so a non-null body must come from this call and not from the one
        // before, which has already been lost.
        body = nullptr;
        ASSERT_TRUE(make(body).ok());
        ASSERT_NE(body, nullptr);
        double volume = -1, accuracy, moments[3];
        position centroid;
        tensor inertia;
        unit_vector axes[3];
        EXPECT_TRUE(api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 0, 0, volume, centroid, inertia, moments,
                                     axes, accuracy)
                        .ok());
        // Mass properties work through the whole degenerate body, and a division by zero there
        // would leave an infinity or a NaN, both of which fail this test.
        EXPECT_TRUE(std::isfinite(volume));
        body->lose();
    }
}

// With the argument check off, the failure arises further in and carries message 0 in place of
// NOT_PERPENDICULAR. The output also differs: it is set to null here, whereas a checked refusal
// leaves the caller's pointer alone.
TEST_F(PublicChecks, NonPerpendicularEllipseIsAGenericFailureWithCheckingOff) {
    find_option("api_checking")->set(0);
    EDGE* edge = untouched_edge;
    outcome result = api_mk_ed_ellipse(position(), unit_vector(0, 0, 1), vector(1, 0, 1), 0.5, 0, 1, edge);
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(edge, nullptr);
}

// The "calling" line must appear at levels 15 and 20 and the "leaving" line only at 20, so the
// first threshold lies above 9 and the second above 15.
TEST_F(PublicChecks, TraceLinesFollowTheApiLevel) {
    struct level_case {
        int level;
        bool calling, leaving;
    } cases[] = {{9, false, false}, {15, true, false}, {20, true, true}};
    for (const level_case& c : cases) {
        char buffer[512] = {};
        // The stream gets one byte less than the buffer, and the buffer starts as zeros, so the
        // text is terminated even if the trace fills it.
        FILE* trace = fmemopen(buffer, sizeof buffer - 1, "w");
        set_debug_file(trace);
        api_module_header.set_level(c.level);
        BODY* body = nullptr;
        outcome result = api_make_cuboid(1, 1, 1, body);
        // The level and the debug file are restored before the stream is closed, so nothing can
        // write to a closed file. Closing also flushes the text into the buffer, so it is read
        // only after that.
        api_module_header.set_level(0);
        set_debug_file(nullptr);
        std::fclose(trace);
        EXPECT_TRUE(result.ok());
        std::string text(buffer);
        EXPECT_EQ(text.find("calling api_make_cuboid\n") != std::string::npos, c.calling) << text;
        EXPECT_EQ(text.find("leaving api_make_cuboid: ") != std::string::npos, c.leaving) << text;
        if (body) body->lose();
    }
}

}  // namespace
