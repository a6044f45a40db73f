// Faceting of a closed body of one face on a doubly periodic spline whose seam line collapses to
// a point (a torus whose tube narrows to a pole at one meridian): watertight (no two nodes at
// the pole), within the tolerance and holding the body's volume.
#include <gtest/gtest.h>

#include <cmath>

#include "body_volume.hxx"
#include "closed_spline_bodies.hxx"
#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"

namespace {

BODY* pinched_torus_body() {
    return one_face_spline_body(pinched_torus_spline(), [](const position& p) {
        return std::hypot(std::hypot(p.x(), p.y()) - 3.0, p.z()) - 0.5;
    });
}

class PoleOnSeam : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_constructors(), 1);
        ASSERT_TRUE(api_initialize_faceter().ok());
    }
    void TearDown() override {
        EXPECT_TRUE(api_terminate_faceter().ok());
        terminate_constructors();
    }
    static constexpr double surface_tolerance = 0.01;
};

// Facets the pinched torus at the surface tolerance given (the normal tolerance 28.65 degrees)
// and checks the mesh: watertight, within the tolerance, holding the body's volume.
void expect_sound_mesh(double surface_tolerance) {
    BODY* body = pinched_torus_body();
    ASSERT_NE(body, nullptr);
    const surface& s = body->lump()->shell()->first_face()->geometry()->equation();
    ASSERT_TRUE(s.closed_u() && s.closed_v());
    ASSERT_TRUE(s.singular_v(s.param_range_v().start_pt()));
    double accuracy = 0.0;
    const double volume = body_volume_to(body, 1e-6, accuracy);
    global_mesh_collector mesh;
    const outcome faceted = facet_with_refinement(body, surface_tolerance, 28.65, mesh);
    ASSERT_TRUE(faceted.ok()) << faceted.error_ident();
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
    EXPECT_EQ(mesh.nodes_at_one_place(), 0);
    EXPECT_LE(mesh.max_surface_deviation(), surface_tolerance);
    double mesh_volume = 0.0, area = 0.0;
    mesh.enclosed_volume_and_area(mesh_volume, area);
    EXPECT_GT(volume, 0.0);
    EXPECT_NEAR(mesh_volume, volume, surface_tolerance * area + accuracy);
    api_del_entity(body);
}

TEST_F(PoleOnSeam, TorusPinchedToAPoleOnItsSeamIsMeshedWatertight) { expect_sound_mesh(surface_tolerance); }

}  // namespace
