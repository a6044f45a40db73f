// Spline bodies: the face around a spline surface for each kind of closure and degeneracy,
// and the wiggle solid and sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "curvix/bs3_surface.hxx"
#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "topology_counts.hxx"
#include "constructors_fixture.hxx"

namespace {

class SplineBodies : public ConstructorsTest {};

// A degree-1 surface on a u_count x v_count net (u-major), with the given forms.
bs3_surface net_surface(int u_count, int v_count, const std::vector<position>& net, int u_form, int v_form) {
    std::vector<double> u_knots(u_count), v_knots(v_count);
    for (int i = 0; i < u_count; ++i) u_knots[i] = i;
    for (int j = 0; j < v_count; ++j) v_knots[j] = j;
    int u_pole = 0, v_pole = 0;
    return bs3_surface_from_ctrlpts(1, 0, u_form, u_pole, u_count, 1, 0, v_form, v_pole, v_count, net.data(), nullptr,
                                    resabs, u_count, u_knots.data(), v_count, v_knots.data(), resabs);
}

// The corners of a square of half-side r at height z, the first repeated at the end.
std::vector<position> square_ring(double r, double z) {
    return {position(r, r, z), position(-r, r, z), position(-r, -r, z), position(r, -r, z), position(r, r, z)};
}

bs3_surface open_patch() {
    return net_surface(2, 2, {position(0, 0, 0), position(0, 1, 0), position(1, 0, 0), position(1, 1, 0.5)}, 0, 0);
}

bs3_surface tube() {
    std::vector<position> net;
    std::vector<position> low = square_ring(1, 0), high = square_ring(1, 2);
    for (int i = 0; i < 5; ++i) {
        net.push_back(low[i]);
        net.push_back(high[i]);
    }
    return net_surface(5, 2, net, 1, 0);
}

bs3_surface closed_with_poles() {
    std::vector<position> net;
    std::vector<position> ring = square_ring(1, 0);
    for (int i = 0; i < 5; ++i) {
        net.push_back(position(0, 0, -1));
        net.push_back(ring[i]);
        net.push_back(position(0, 0, 1));
    }
    return net_surface(5, 3, net, 1, 0);
}

bs3_surface closed_both_ways() {
    std::vector<position> net;
    std::vector<position> centre = square_ring(3, 0);
    const double cross[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};  // (radial, z)
    for (int i = 0; i < 5; ++i) {
        vector out = normalise(centre[i] - position(0, 0, 0));
        for (int j = 0; j < 5; ++j) net.push_back(centre[i] + cross[j][0] * 0.5 * out + vector(0, 0, cross[j][1] * 0.5));
    }
    return net_surface(5, 5, net, 1, 1);
}

// A degree-2 Bézier patch over [−w/2, w/2] × [−d/2, d/2] at height z, u along x and v along
// y, whose middle control point is raised by `bump`: the surface rises by bump·B(u)·B(v) with
// B(t) = 2t(1 − t), so the volume under the rise is bump·w·d/9.
bs3_surface bumped_top(double w, double d, double z, double bump) {
    std::vector<position> net;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net.push_back(position((i - 1) * w / 2, (j - 1) * d / 2, z + (i == 1 && j == 1 ? bump : 0.0)));
    const double knots[4] = {0, 0, 1, 1};
    int u_pole = 0, v_pole = 0;
    return bs3_surface_from_ctrlpts(2, 0, 0, u_pole, 3, 2, 0, 0, v_pole, 3, net.data(), nullptr, resabs, 4, knots, 4,
                                    knots, resabs);
}

struct closure_case {
    const char* name;
    std::function<bs3_surface()> make;
    int vertices, edges, coedges;
};

void PrintTo(const closure_case& c, std::ostream* os) { *os << c.name; }

const closure_case closure_cases[] = {
    {"open", open_patch, 4, 4, 4},
    {"closed in u", tube, 2, 3, 4},
    // The seam runs from the pole at v0 to the pole at v1: two vertices.
    {"closed in u with poles", closed_with_poles, 2, 1, 2},
    {"closed both ways", closed_both_ways, 1, 2, 4},
};

class SplineClosure : public SplineBodies, public ::testing::WithParamInterface<closure_case> {};

TEST_P(SplineClosure, FaceAroundTheParameterRectangle) {
    const closure_case& c = GetParam();
    bs3_surface b = c.make();
    ASSERT_NE(b, nullptr);
    spline surface(b);
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_spline(surface, body).ok());
    ASSERT_NE(body, nullptr);
    topology_counts n = count_topology(body);
    EXPECT_EQ(n.faces, 1);
    EXPECT_EQ(n.loops, 1);
    EXPECT_EQ(n.vertices, c.vertices);
    EXPECT_EQ(n.edges, c.edges);
    EXPECT_EQ(n.coedges, c.coedges);
    FACE* face = body->lump()->shell()->first_face();
    std::vector<COEDGE*> ring = coedges_of(face->loop());
    // Every coedge carries a parameter curve, and the ring closes on itself.
    for (COEDGE* coedge : ring) {
        EXPECT_NE(coedge->geometry(), nullptr);
        EXPECT_EQ(coedge->next()->previous(), coedge);
    }
    // Each coedge ends where the next starts.
    for (COEDGE* coedge : ring) EXPECT_TRUE(same_point(coedge->end_pos(), coedge->next()->start_pos()));
    body->lose();
}

INSTANTIATE_TEST_SUITE_P(EveryClosure, SplineClosure, ::testing::ValuesIn(closure_cases));

TEST_F(SplineBodies, TubeHoldsItsSeamTwice) {
    spline surface(tube());
    BODY* body = make_spline(surface);
    std::vector<COEDGE*> ring = coedges_of(body->lump()->shell()->first_face()->loop());
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[1]->edge(), ring[3]->edge());
    EXPECT_EQ(ring[1]->sense(), FORWARD);
    EXPECT_EQ(ring[3]->sense(), REVERSED);
    body->lose();
}

TEST_F(SplineBodies, WiggleSolidKeepsTheBoxTopology) {
    BODY* body = nullptr;
    ASSERT_TRUE(api_wiggle(4, 6, 2, 1, -1, 2, -2, 1, body).ok());
    ASSERT_NE(body, nullptr);
    topology_counts n = count_topology(body);
    EXPECT_EQ(n.vertices, 8);
    EXPECT_EQ(n.edges, 12);
    EXPECT_EQ(n.faces, 6);
    FACE* top = body->lump()->shell()->first_face();
    EXPECT_EQ(top->geometry()->equation().type(), spline_type);
    // The rebuilt top edges run between the box's top corners and lie in the side planes.
    for (COEDGE* c : coedges_of(top->loop())) {
        EXPECT_EQ(c->edge()->geometry()->equation().type(), intcurve_type);
        EXPECT_NE(c->geometry(), nullptr);
        position a = c->start_pos(), b = c->end_pos();
        EXPECT_NEAR(std::fabs(a.x()), 2, 1e-9);
        EXPECT_NEAR(std::fabs(a.y()), 3, 1e-9);
        EXPECT_NEAR(a.z(), 1, 1e-9);
        const curve& edge_curve = c->edge()->geometry()->equation();
        position mid = edge_curve.eval_position(c->edge()->param_range().mid_pt());
        bool on_x_side = std::fabs(a.x() - b.x()) < 1e-9;
        if (on_x_side) EXPECT_NEAR(mid.x(), a.x(), 1e-9);
        else EXPECT_NEAR(mid.y(), a.y(), 1e-9);
    }
    body->lose();
}

TEST_F(SplineBodies, WiggleSolidIsClosedUnderItsOwnSurface) {
    // The spline library's wiggle top must meet the box's top corners: otherwise the solid is
    // not closed and its volume is wrong. Bumps of type 1 add amplitude * 2/pi per unit of
    // the top's area each (amplitude: a fifth of the height); types 2 and -1 cancel out.
    struct wiggle_case {
        int t[4];
        double expected;
    } cases[] = {{{1, -1, 2, -2}, 48.0}, {{1, 1, 0, 0}, 48.0 + 24.0 * 0.4 * 2.0 / M_PI}};
    for (const wiggle_case& c : cases) {
        BODY* body = nullptr;
        ASSERT_TRUE(api_wiggle(4, 6, 2, c.t[0], c.t[1], c.t[2], c.t[3], 1, body).ok());
        double volume = 0, accuracy = 0, moments[3];
        position centroid;
        tensor inertia;
        unit_vector axes[3];
        ASSERT_TRUE(api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 1, 1e-6, volume, centroid, inertia,
                                     moments, axes, accuracy)
                        .ok());
        EXPECT_NEAR(volume, c.expected, 1e-4 * c.expected) << c.t[0] << c.t[1];
        body->lose();
    }
}

TEST_F(SplineBodies, WiggleOfAGivenTopHasTheVolumeUnderIt) {
    struct top_case {
        double bump;
    } cases[] = {{0.0}, {0.9}, {-0.6}};
    for (const top_case& c : cases) {
        BODY* body = make_wiggle(bumped_top(4, 6, 1, c.bump), 4, 6, 2);
        ASSERT_NE(body, nullptr);
        double volume = 0, accuracy = 0, moments[3];
        position centroid;
        tensor inertia;
        unit_vector axes[3];
        ASSERT_TRUE(api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 1, 1e-10, volume, centroid, inertia,
                                     moments, axes, accuracy)
                        .ok());
        double expected = 4 * 6 * 2 + c.bump * 4 * 6 / 9;
        EXPECT_NEAR(volume, expected, 1e-9 * expected) << c.bump;
        EXPECT_NEAR(centroid.x(), 0.0, 1e-9);
        EXPECT_NEAR(centroid.y(), 0.0, 1e-9);
        double area = 0;
        ASSERT_TRUE(api_ent_area(body->lump()->shell()->first_face(), 1e-10, area, accuracy).ok());
        if (c.bump == 0.0) EXPECT_NEAR(area, 24.0, 1e-9);
        else EXPECT_GT(area, 24.0);
        body->lose();
    }
}

TEST_F(SplineBodies, AreaOfASmoothTubeIsItsGirthTimesItsHeight) {
    const position ring[4] = {position(1, 0, 0), position(0, 1.5, 0), position(-1, 0, 0), position(0, -1.5, 0)};
    bs3_curve girth = bs3_curve_interp_periodic(4, ring);
    bs3_curve rise = bs3_curve_make_line(position(0, 0, 0), position(0, 0, 2));
    bs3_surface swept = bs3_surface_sum_curves(girth, rise);
    ASSERT_NE(swept, nullptr);
    spline surface(swept);
    BODY* body = make_spline(surface);
    ASSERT_EQ(count_topology(body).edges, 3);  // closed in u: one seam
    EDGE* around = body->lump()->shell()->first_face()->loop()->start()->edge();
    double length = around->geometry()->equation().length(around->start_param(), around->end_param());
    double area = 0, accuracy = -1;
    ASSERT_TRUE(api_ent_area(body, 1e-10, area, accuracy).ok());
    EXPECT_NEAR(std::fabs(area), 2 * std::fabs(length), 1e-7 * area);
    body->lose();
    bs3_curve_delete(girth);
    bs3_curve_delete(rise);
}

TEST_F(SplineBodies, WiggleSheetAndItsChecks) {
    BODY* body = nullptr;
    ASSERT_TRUE(api_wiggle(4, 6, 0, 0, 1, 0, 1, 0, body).ok());   // a sheet may have height 0
    EXPECT_EQ(count_topology(body).faces, 1);
    body->lose();
    struct refusal {
        double height;
        int t1, solid;
        const char* argument;
    } cases[] = {{0, 0, 1, "height"}, {1, 3, 1, "wiggle type"}, {1, -3, 0, "wiggle type"}};
    for (const refusal& c : cases) {
        BODY* untouched = nullptr;
        outcome result = api_wiggle(4, 6, c.height, c.t1, 0, 0, 0, c.solid, untouched);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.detail().find(c.argument), std::string::npos) << result.detail();
        EXPECT_EQ(untouched, nullptr);
    }
}

}  // namespace
