// Clearance between near-tangent surfaces of similar curvature, where alternating closest-point
// projections gain only a factor near 1 a step: a sphere inside a slightly larger one, a
// cylinder inside a slightly larger one (axes parallel and tilted), a sphere inside a torus's
// tube. Each distance is checked against its closed form to 1e-9; a refinement that cannot
// settle within its bound says so with the geometry warning NO_CONVERGENCE.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "clearance_state.hxx"
#include "gapsor.hxx"
#include "makrin.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/topology.hxx"

namespace {

class NearTangentClearance : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(api_initialize_clearance().ok()); }
    void TearDown() override {
        for (BODY* b : made_) api_del_entity(b);
        EXPECT_TRUE(api_terminate_clearance().ok());
    }
    BODY* placed(BODY* b, const transf& t) {
        EXPECT_TRUE(api_apply_transf(b, t).ok());
        made_.push_back(b);
        return b;
    }
    BODY* sphere(const position& centre, double radius) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_sphere(radius, b).ok());
        return placed(b, translate_transf(centre - position(0, 0, 0)));
    }
    // A cylinder of the given radius and height along z, centred on the origin, then moved.
    BODY* cylinder(double radius, double height, const transf& t) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_frustum(height, radius, radius, radius, b).ok());
        return placed(b, t);
    }
    BODY* torus(double major, double minor) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_torus(major, minor, b).ok());
        made_.push_back(b);
        return b;
    }
    std::vector<BODY*> made_;
};

// The lateral face of a cylinder made by api_make_frustum (a cone of no taper).
FACE* side_face(BODY* b) {
    for (FACE* f = b->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
        if (f->geometry()->equation().type() == cone_type) return f;
    return nullptr;
}

struct near_tangent_case {
    const char* name;
    ENTITY* first;
    ENTITY* second;
    bool faces;
    double distance;  // the closed form
};

struct measured {
    outcome result;
    position p1, p2;
    double distance = -1.0;
    std::vector<err_mess_type> warnings;
};

measured measure(const near_tangent_case& c, double resolution) {
    measured m;
    if (c.faces)
        m.result = api_check_face_clearance(static_cast<FACE*>(c.first), static_cast<FACE*>(c.second), 0.0,
                                            resolution, m.p1, m.p2, m.distance);
    else
        m.result = api_check_solid_clearance(static_cast<BODY*>(c.first), static_cast<BODY*>(c.second), 0.0,
                                             resolution, m.p1, m.p2, m.distance);
    m.warnings = get_warnings();
    return m;
}

TEST_F(NearTangentClearance, DistancesMeetTheirClosedForms) {
    std::vector<near_tangent_case> cases;
    // Sphere in sphere: the gap is R - r - |offset| (triangle inequality, equal on the line of
    // centres).
    cases.push_back({"sphere 10 in 10.1, offset 0.05 along x", sphere(position(0.05, 0, 0), 10.0),
                     sphere(position(0, 0, 0), 10.1), false, 0.05});
    {
        const vector offset = 0.03 * normalise(vector(0.6, -0.5, 0.8));
        cases.push_back({"sphere 10 in 10.1, offset 0.03 askew", sphere(position(0, 0, 0) + offset, 10.0),
                         sphere(position(0, 0, 0), 10.1), false, 0.07});
    }
    cases.push_back({"sphere 10 in 10.01, offset 0.005", sphere(position(0, 0.005, 0), 10.0),
                     sphere(position(0, 0, 0), 10.01), false, 0.005});
    // Cylinder in cylinder, axes parallel: the gap is R - r - offset along a whole line.
    {
        BODY* inner = cylinder(5.0, 10.0, translate_transf(vector(0.05, 0, 0)));
        BODY* outer = cylinder(5.1, 40.0, transf());
        cases.push_back({"cylinder 5 in 5.1, axes 0.05 apart", side_face(inner), side_face(outer), true, 0.05});
    }
    // Cylinder in cylinder, the inner axis tilted by t about x through the centre: the inner
    // rims come nearest, at (0, h/2 sin t + r cos t) off the outer axis.
    {
        const double r = 5.0, R = 5.1, h = 10.0, t = 0.01;
        BODY* inner = cylinder(r, h, rotate_transf(t, vector(1, 0, 0)));
        BODY* outer = cylinder(R, 40.0, transf());
        cases.push_back({"cylinder 5 in 5.1, axis tilted 0.01", side_face(inner), side_face(outer), true,
                         R - (0.5 * h * std::sin(t) + r * std::cos(t))});
    }
    // A sphere inside a torus's tube, its centre d off the tube's centre circle: the gap is
    // minor - d - radius.
    {
        BODY* ring = torus(10.0, 2.0);
        cases.push_back({"sphere 1.95 in tube 2, 0.02 off the centre circle", ring,
                         sphere(position(10.02, 0, 0), 1.95), false, 0.03});
        const double a = 40.0 * M_PI / 180.0, psi = 1.1, d = 0.01;
        const position centre(std::cos(a) * (10.0 + d * std::cos(psi)), std::sin(a) * (10.0 + d * std::cos(psi)),
                              d * std::sin(psi));
        cases.push_back({"sphere 1.98 in tube 2, 0.01 off askew", ring, sphere(centre, 1.98), false, 0.01});
    }
    for (const near_tangent_case& c : cases) {
        for (double resolution : {0.0, 0.01}) {
            const measured m = measure(c, resolution);
            ASSERT_TRUE(m.result.ok()) << c.name << ": " << m.result.error_ident() << " " << m.result.detail();
            EXPECT_NEAR(m.distance, c.distance, 1e-9) << c.name << " at resolution " << resolution;
            EXPECT_NEAR(m.distance, std::sqrt(wvk_distance2(m.p1, m.p2)), 1e-12) << c.name;
            EXPECT_TRUE(m.warnings.empty()) << c.name << ": a settled refinement reports nothing";
        }
    }
}

TEST_F(NearTangentClearance, APairThatDoesNotSettleWithinItsBoundIsReported) {
    BODY* inner = sphere(position(0.05, 0, 0), 10.0);
    BODY* outer = sphere(position(0, 0, 0), 10.1);
    const near_tangent_case c{"sphere 10 in 10.1", inner, outer, false, 0.05};
    const int kept = wvk_final_refinement_step_budget();
    wvk_final_refinement_step_budget() = 4;
    const measured cut = measure(c, 0.01);
    wvk_final_refinement_step_budget() = kept;
    // The check still answers with the best pair it found, and says the pair did not settle.
    ASSERT_TRUE(cut.result.ok()) << cut.result.error_ident() << " " << cut.result.detail();
    ASSERT_EQ(cut.warnings.size(), 1u);
    EXPECT_EQ(cut.warnings.front(), geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE));
    EXPECT_GT(cut.distance, c.distance + 1e-9);
    const measured full = measure(c, 0.01);
    ASSERT_TRUE(full.result.ok());
    EXPECT_TRUE(full.warnings.empty());
    EXPECT_NEAR(full.distance, c.distance, 1e-9);
}

}  // namespace
