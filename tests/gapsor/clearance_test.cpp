// Clearance between bodies and faces: distances and points against closed forms (near-tangent
// surfaces of similar curvature among them, to 1e-9), the early stop at a violated clearance,
// refused arguments, a final refinement that does not settle within its bound reported with
// the geometry warning NO_CONVERGENCE, and that the caller's mesh manager, refinements and
// bodies are as they were after a check.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "clearance_state.hxx"
#include "gapsor.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/topology.hxx"

namespace {

// Exact equality of two points.
bool exactly_equal(const position& a, const position& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

class Clearance : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(api_initialize_clearance().ok()); }
    void TearDown() override {
        for (BODY* b : made_) api_del_entity(b);
        EXPECT_TRUE(api_terminate_clearance().ok());
    }
    // A block of the given sizes with its low corner at `low`, placed by the body's transform.
    BODY* block(const position& low, double dx, double dy, double dz) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_cuboid(dx, dy, dz, b).ok());
        EXPECT_TRUE(api_apply_transf(b, translate_transf(low - position(-dx / 2, -dy / 2, -dz / 2))).ok());
        made_.push_back(b);
        return b;
    }
    BODY* sphere(const position& centre, double radius) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_sphere(radius, b).ok());
        EXPECT_TRUE(api_apply_transf(b, translate_transf(centre - position(0, 0, 0))).ok());
        made_.push_back(b);
        return b;
    }
    // A cylinder of the given radius and height along z, centred on the origin, then moved.
    BODY* cylinder(double radius, double height, const transf& t) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_frustum(height, radius, radius, radius, b).ok());
        EXPECT_TRUE(api_apply_transf(b, t).ok());
        made_.push_back(b);
        return b;
    }
    BODY* torus(double major, double minor) {
        BODY* b = nullptr;
        EXPECT_TRUE(api_make_torus(major, minor, b).ok());
        made_.push_back(b);
        return b;
    }
    std::vector<BODY*> made_;
};

struct measured {
    outcome result;
    position p1, p2;
    double distance = -1.0;
    std::vector<err_mess_type> warnings;  // those the check recorded
};

measured solid_clearance(BODY* a, BODY* b, double clearance, double resolution) {
    measured m;
    m.result = api_check_solid_clearance(a, b, clearance, resolution, m.p1, m.p2, m.distance);
    m.warnings = get_warnings();
    return m;
}

measured face_clearance(FACE* a, FACE* b, double clearance, double resolution) {
    measured m;
    m.result = api_check_face_clearance(a, b, clearance, resolution, m.p1, m.p2, m.distance);
    m.warnings = get_warnings();
    return m;
}

TEST_F(Clearance, SeparatedCubesMeetAcrossTheirFacingFaces) {
    BODY* a = block(position(0, 0, 0), 1, 1, 1);
    BODY* b = block(position(3, 0, 0), 1, 1, 1);
    for (double resolution : {0.0, 0.01}) {
        const measured m = solid_clearance(a, b, 0.0, resolution);
        ASSERT_TRUE(m.result.ok()) << m.result.error_ident() << " " << m.result.detail();
        EXPECT_NEAR(m.distance, 2.0, 1e-9);
        EXPECT_NEAR(m.p1.x(), 1.0, 1e-9);
        EXPECT_NEAR(m.p2.x(), 3.0, 1e-9);
        EXPECT_NEAR(m.distance, std::sqrt(wvk_distance2(m.p1, m.p2)), 1e-12);
        for (const position& p : {m.p1, m.p2}) {
            EXPECT_GE(p.y(), -1e-9);
            EXPECT_LE(p.y(), 1 + 1e-9);
            EXPECT_GE(p.z(), -1e-9);
            EXPECT_LE(p.z(), 1 + 1e-9);
        }
    }
}

TEST_F(Clearance, UnitSpheresFiveApartAreThreeApartOnTheLineOfCentres) {
    BODY* a = sphere(position(0, 0, 0), 1);
    BODY* b = sphere(position(5, 0, 0), 1);
    const measured m = solid_clearance(a, b, 0.0, 0.0);
    ASSERT_TRUE(m.result.ok()) << m.result.error_ident() << " " << m.result.detail();
    EXPECT_NEAR(m.distance, 3.0, 1e-6);
    EXPECT_NEAR(wvk_distance2(m.p1, position(1, 0, 0)), 0.0, 1e-10);
    EXPECT_NEAR(wvk_distance2(m.p2, position(4, 0, 0)), 0.0, 1e-10);
}

TEST_F(Clearance, BlockAndSphereAtAnOffset) {
    BODY* a = block(position(0, 0, 0), 2, 2, 2);
    BODY* b = sphere(position(1.3, 0.6, 4), 1);
    const measured m = solid_clearance(a, b, 0.0, 0.0);
    ASSERT_TRUE(m.result.ok()) << m.result.error_ident() << " " << m.result.detail();
    EXPECT_NEAR(m.distance, 1.0, 1e-6);
    EXPECT_NEAR(m.p1.z(), 2.0, 1e-9);
    EXPECT_NEAR(m.p1.x(), 1.3, 1e-5);
    EXPECT_NEAR(m.p1.y(), 0.6, 1e-5);
}

TEST_F(Clearance, SpheresAgainstATorus) {
    BODY* ring = nullptr;
    ASSERT_TRUE(api_make_torus(3, 1, ring).ok());
    made_.push_back(ring);
    struct sphere_case {
        position centre;
        double radius, distance;
    } cases[] = {{position(0, 0, 0), 0.5, 1.5},     // in the hole: every point of a circle is nearest
                 {position(3, 0, 3), 0.5, 1.5},     // above the tube
                 {position(0, -7, 0.5), 1.0, std::sqrt(16.25) - 2.0},  // off the outside
                 // The first estimate from the boxes' centres lands on the inner equator, 2.5
                 // away; only the triangle search finds the outer one.
                 {position(5, 0, 0), 0.5, 0.5}};
    for (const sphere_case& c : cases) {
        BODY* ball = sphere(c.centre, c.radius);
        const measured m = solid_clearance(ring, ball, 0.0, 0.0);
        ASSERT_TRUE(m.result.ok()) << m.result.error_ident() << " " << m.result.detail();
        EXPECT_NEAR(m.distance, c.distance, 1e-6) << c.centre.x() << " " << c.centre.y() << " " << c.centre.z();
        EXPECT_NEAR(std::sqrt(wvk_distance2(m.p2, c.centre)), c.radius, 1e-9);
    }
}

TEST_F(Clearance, PointsOfATransformedBodyComeOutWhereTheBodyIs) {
    // The unit cube turned a quarter about z lies in [-1, 0] x [0, 1] x [0, 1].
    BODY* a = block(position(0, 0, 0), 1, 1, 1);
    ASSERT_TRUE(api_apply_transf(a, rotate_transf(M_PI / 2, vector(0, 0, 1))).ok());
    BODY* b = sphere(position(-3, 0.5, 0.5), 1);
    const measured m = solid_clearance(a, b, 0.0, 0.0);
    ASSERT_TRUE(m.result.ok()) << m.result.error_ident() << " " << m.result.detail();
    EXPECT_NEAR(m.distance, 1.0, 1e-9);
    EXPECT_NEAR(wvk_distance2(m.p1, position(-1, 0.5, 0.5)), 0.0, 1e-12);
    EXPECT_NEAR(wvk_distance2(m.p2, position(-2, 0.5, 0.5)), 0.0, 1e-12);
    // The caller's body keeps its transform.
    EXPECT_NE(a->transform(), nullptr);
}

TEST_F(Clearance, OverlappingBlocksHaveNoClearance) {
    BODY* a = block(position(0, 0, 0), 2, 2, 2);
    BODY* b = block(position(1, 1, 1), 2, 2, 2);
    const measured m = solid_clearance(a, b, 0.0, 0.0);
    ASSERT_TRUE(m.result.ok()) << m.result.error_ident() << " " << m.result.detail();
    EXPECT_NEAR(m.distance, 0.0, 1e-6);
}

TEST_F(Clearance, ViolatedClearanceReturnsAtTheFirstViolatingPair) {
    BODY* a = block(position(0, 0, 0), 1, 1, 1);
    BODY* b = sphere(position(3.5, 0.5, 0.5), 1);
    const measured full = solid_clearance(a, b, 0.0, 0.0);
    const measured early = solid_clearance(a, b, 10.0, 0.0);
    ASSERT_TRUE(full.result.ok());
    ASSERT_TRUE(early.result.ok());
    EXPECT_NEAR(full.distance, 1.5, 1e-6);
    EXPECT_LT(early.distance, 10.0);
    EXPECT_GE(early.distance, full.distance - 1e-9);
}

TEST_F(Clearance, ViolatedClearanceKeepsTheFirstPairEvenWhenACloserOneExists) {
    BODY* ring = nullptr;
    ASSERT_TRUE(api_make_torus(3, 1, ring).ok());
    made_.push_back(ring);
    BODY* ball = sphere(position(5, 0, 0), 0.5);
    // The first pair, from the inner equator, is 2.5 apart: below 10, so the search ends there.
    const measured early = solid_clearance(ring, ball, 10.0, 0.0);
    ASSERT_TRUE(early.result.ok());
    EXPECT_NEAR(early.distance, 2.5, 1e-9);
    EXPECT_NEAR(early.p1.x(), 2.0, 1e-9);
    const measured full = solid_clearance(ring, ball, 0.0, 0.0);
    ASSERT_TRUE(full.result.ok());
    EXPECT_NEAR(full.distance, 0.5, 1e-9);
    EXPECT_NEAR(full.p1.x(), 4.0, 1e-9);
}

TEST_F(Clearance, RefusedArgumentsLeaveTheOutputsAlone) {
    BODY* a = block(position(0, 0, 0), 1, 1, 1);
    BODY* b = block(position(3, 0, 0), 1, 1, 1);
    struct refused {
        double clearance, resolution;
    } cases[] = {{-1.0, 0.0}, {0.0, -0.5}, {NAN, 0.0}};
    for (const refused& c : cases) {
        position p1(7, 7, 7), p2(8, 8, 8);
        double distance = 42.0;
        const outcome r = api_check_solid_clearance(a, b, c.clearance, c.resolution, p1, p2, distance);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(distance, 42.0);
        EXPECT_TRUE(exactly_equal(p1, position(7, 7, 7)));
    }
    position p1, p2;
    double distance = 0;
    const outcome r = api_check_solid_clearance(a, b, -1.0, 0.0, p1, p2, distance);
    EXPECT_STREQ(r.error_ident(), "BELOW_LIMIT");
    EXPECT_NE(r.detail().find("clearance"), std::string::npos);
    EXPECT_FALSE(api_check_solid_clearance(a, nullptr, 0.0, 0.0, p1, p2, distance).ok());
}

TEST_F(Clearance, BodyWithoutFacesIsAnErrorNotADistance) {
    BODY* a = block(position(0, 0, 0), 1, 1, 1);
    position points[2] = {position(5, 0, 0), position(6, 0, 0)};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_wire(nullptr, 2, points, wire).ok());
    made_.push_back(wire);
    const measured m = solid_clearance(a, wire, 0.0, 0.0);
    EXPECT_FALSE(m.result.ok());
    EXPECT_STREQ(m.result.error_ident(), "WRONG_ENTITY_TYPE");
    EXPECT_NE(m.result.detail().find("body2 has no faces"), std::string::npos);
    EXPECT_EQ(m.distance, -1.0);
    // The failed check left nothing behind: the next one works.
    BODY* b = block(position(3, 0, 0), 1, 1, 1);
    EXPECT_NEAR(solid_clearance(a, b, 0.0, 0.0).distance, 2.0, 1e-9);
}

TEST_F(Clearance, FacingFacesOfTwoCubes) {
    BODY* a = block(position(0, 0, 0), 1, 1, 1);
    BODY* b = block(position(3, 0, 0), 1, 1, 1);
    FACE* right = nullptr;
    FACE* left = nullptr;
    ASSERT_TRUE(api_find_face(a, unit_vector(1, 0, 0), right).ok());
    ASSERT_TRUE(api_find_face(b, unit_vector(-1, 0, 0), left).ok());
    position p1, p2;
    double distance = 0;
    const outcome r = api_check_face_clearance(right, left, 0.0, 0.0, p1, p2, distance);
    ASSERT_TRUE(r.ok()) << r.error_ident() << " " << r.detail();
    EXPECT_NEAR(distance, 2.0, 1e-9);
    EXPECT_NEAR(p1.x(), 1.0, 1e-9);
    EXPECT_NEAR(p2.x(), 3.0, 1e-9);
    // The top faces are as far apart as the blocks.
    FACE* top_a = nullptr;
    FACE* top_b = nullptr;
    ASSERT_TRUE(api_find_face(a, unit_vector(0, 0, 1), top_a).ok());
    ASSERT_TRUE(api_find_face(b, unit_vector(0, 0, 1), top_b).ok());
    ASSERT_TRUE(api_check_face_clearance(top_a, top_b, 0.0, 0.0, p1, p2, distance).ok());
    EXPECT_NEAR(distance, 2.0, 1e-9);
    EXPECT_NEAR(p1.z(), 1.0, 1e-9);
}

TEST_F(Clearance, TheCallersMeshManagerAndRefinementsAreTheCallers) {
    BODY* a = block(position(0, 0, 0), 1, 1, 1);
    BODY* b = sphere(position(3, 0.5, 0.5), 1);
    INDEXED_MESH_MANAGER mine;
    ASSERT_TRUE(api_set_mesh_manager(&mine).ok());
    REFINEMENT* refinement = nullptr;
    ASSERT_TRUE(api_create_refinement(refinement).ok());
    refinement->set_surface_tol(0.25);
    refinement->set_grid_aspect_ratio(2.0);
    refinement->set_triang_mode(YF_TRIANG_NONE);
    ASSERT_TRUE(api_set_body_refinement(a, refinement, /*propagate=*/1).ok());
    ASSERT_TRUE(api_set_body_refinement(b, refinement, /*propagate=*/1).ok());
    const int uses = refinement->use_count();
    const std::uint32_t mode = refinement->mode_word();

    const measured m = solid_clearance(a, b, 0.0, 0.01);
    ASSERT_TRUE(m.result.ok()) << m.result.error_ident() << " " << m.result.detail();
    EXPECT_NEAR(m.distance, 1.0, 1e-6);

    MESH_MANAGER* current = nullptr;
    ASSERT_TRUE(api_get_mesh_manager(current).ok());
    EXPECT_EQ(current, &mine);
    EXPECT_EQ(refinement->get_surface_tol(), 0.25);
    EXPECT_EQ(refinement->get_grid_aspect_ratio(), 2.0);
    EXPECT_EQ(refinement->mode_word(), mode);
    EXPECT_EQ(refinement->use_count(), uses);
    FACE* face = a->lump()->shell()->first_face();
    REFINEMENT* on_face = nullptr;
    ASSERT_TRUE(api_get_face_refinement(face, on_face).ok());
    EXPECT_EQ(on_face, refinement);
    int has_mesh = 1;
    ASSERT_TRUE(api_faceted_face(face, has_mesh).ok());
    EXPECT_EQ(has_mesh, 0);
    // A failed check gives the manager back too.
    EXPECT_FALSE(solid_clearance(a, b, -1.0, 0.0).result.ok());
    ASSERT_TRUE(api_get_mesh_manager(current).ok());
    EXPECT_EQ(current, &mine);
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    refinement->remove(1);
}

TEST_F(Clearance, ResultsRepeatExactly) {
    BODY* a = block(position(0, 0, 0), 1, 2, 1);
    BODY* b = sphere(position(2.2, 1.7, 2.9), 0.8);
    const measured first = solid_clearance(a, b, 0.0, 0.0);
    const measured second = solid_clearance(a, b, 0.0, 0.0);
    ASSERT_TRUE(first.result.ok());
    ASSERT_TRUE(second.result.ok());
    EXPECT_EQ(std::memcmp(&first.distance, &second.distance, sizeof(double)), 0);
    EXPECT_TRUE(exactly_equal(first.p1, second.p1));
    EXPECT_TRUE(exactly_equal(first.p2, second.p2));
    // The closed form: the sphere's centre lies off the block's edge x = 1, z = 1.
    const double to_edge = std::sqrt(1.2 * 1.2 + 1.9 * 1.9);
    EXPECT_NEAR(first.distance, to_edge - 0.8, 1e-6);
    EXPECT_NEAR(wvk_distance2(first.p1, position(1, 1.7, 1)), 0.0, 1e-10);
}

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

measured near_tangent_clearance(const near_tangent_case& c, double resolution) {
    return c.faces ? face_clearance(static_cast<FACE*>(c.first), static_cast<FACE*>(c.second), 0.0, resolution)
                   : solid_clearance(static_cast<BODY*>(c.first), static_cast<BODY*>(c.second), 0.0, resolution);
}

// Near-tangent surfaces of similar curvature, where alternating closest-point projections gain
// only a factor near 1 a step: a sphere inside a slightly larger one, a cylinder inside a
// slightly larger one (axes parallel and tilted), a sphere inside a torus's tube.
TEST_F(Clearance, NearTangentDistancesMeetTheirClosedForms) {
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
        for (double resolution : {0.0, 0.05}) {
            const measured m = near_tangent_clearance(c, resolution);
            ASSERT_TRUE(m.result.ok()) << c.name << ": " << m.result.error_ident() << " " << m.result.detail();
            EXPECT_NEAR(m.distance, c.distance, 1e-9) << c.name << " at resolution " << resolution;
            EXPECT_NEAR(m.distance, std::sqrt(wvk_distance2(m.p1, m.p2)), 1e-12) << c.name;
            EXPECT_TRUE(m.warnings.empty()) << c.name << ": a settled refinement reports nothing";
        }
    }
}

TEST_F(Clearance, NearTangentPairThatDoesNotSettleWithinItsBoundIsReported) {
    BODY* inner = sphere(position(0.05, 0, 0), 10.0);
    BODY* outer = sphere(position(0, 0, 0), 10.1);
    const near_tangent_case c{"sphere 10 in 10.1", inner, outer, false, 0.05};
    const int kept = wvk_final_refinement_step_budget();
    wvk_final_refinement_step_budget() = 4;
    const measured cut = near_tangent_clearance(c, 0.0);
    wvk_final_refinement_step_budget() = kept;
    // The check still answers with the best pair it found, and says the pair did not settle.
    ASSERT_TRUE(cut.result.ok()) << cut.result.error_ident() << " " << cut.result.detail();
    ASSERT_EQ(cut.warnings.size(), 1u);
    EXPECT_EQ(cut.warnings.front(), geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE));
    EXPECT_GT(cut.distance, c.distance + 1e-9);
    const measured full = near_tangent_clearance(c, 0.0);
    ASSERT_TRUE(full.result.ok());
    EXPECT_TRUE(full.warnings.empty());
    EXPECT_NEAR(full.distance, c.distance, 1e-9);
}

TEST(ClearanceStart, CountedStartAndStop) {
    EXPECT_EQ(terminate_clearance(), 0);
    EXPECT_EQ(initialize_clearance(), 1);
    EXPECT_EQ(initialize_clearance(), 1);
    EXPECT_EQ(terminate_clearance(), 1);
    EXPECT_EQ(terminate_clearance(), 1);
    EXPECT_EQ(terminate_clearance(), 0);
    EXPECT_TRUE(api_initialize_clearance().ok());
    EXPECT_TRUE(api_terminate_clearance().ok());
    EXPECT_FALSE(api_terminate_clearance().ok());
}

}  // namespace
