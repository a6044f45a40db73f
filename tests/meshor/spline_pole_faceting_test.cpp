// Faceting of spline faces with a pole on a side of their parameter box: the sphere of radius 10
// as an exact rational spline and as a bicubic fitted within 1e-4 (u from pole to pole, closed
// round v). Each mesh is watertight with no repeated node at the poles, within the tolerance of
// the sphere itself (the spline's own inversion without a guess can end at a pole) and holds the
// sphere's volume. Both take the ring lattice, which meets the poles as a sphere's does, with
// fewer steps on the rings towards them: a pole at a side of the box once kept every spline face
// on the grid (the rational sphere took 1,418 and 8,234 triangles at 0.1 and 0.01, the bicubic
// 1,478 and 8,140), and the body's seam edge, a model edge reaching into every transition band,
// held the same steps on every ring (the bicubic took 7,784 at 0.01); now 716 and 6,278, and 652
// and 5,768. Elongated acute facets of the rational sphere once stood 3% over
// the tolerance at their circumcentres (0.1033 at 0.1), which the tolerance tests did not
// sample.
#include <gtest/gtest.h>

#include <cmath>

#include "closed_spline_bodies.hxx"
#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "solcore/sphere.hxx"

namespace {

class SplinePoleFaceting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_constructors(), 1);
        ASSERT_TRUE(api_initialize_faceter().ok());
    }
    void TearDown() override {
        EXPECT_TRUE(api_terminate_faceter().ok());
        terminate_constructors();
    }
};

struct pole_case {
    const char* name;
    bool exact;  // the rational spline; else the bicubic fit
    double surface_tol;
    bool lattice;  // every polygon a triangle (the ring lattice lays no grid faces)
    int most_triangles;
};

TEST_F(SplinePoleFaceting, SplineSpheresAreMeshedWatertightWithinTheTolerance) {
    constexpr double pi = 3.14159265358979323846;
    const sphere ball(position(0, 0, 0), 10.0);
    const pole_case cases[] = {
        {"rational sphere at 0.1", true, 0.1, true, 750},
        {"rational sphere at 0.01", true, 0.01, true, 6350},
        {"bicubic sphere at 0.1", false, 0.1, true, 700},
        {"bicubic sphere at 0.01", false, 0.01, true, 5850},
    };
    for (const pole_case& c : cases) {
        SCOPED_TRACE(c.name);
        double fit = 0.0;
        BODY* body = one_face_spline_body(closed_whole_surface(ball, c.exact, c.exact ? 0.0 : 1e-4, fit),
                                          [](const position& p) { return (p - position(0, 0, 0)).len() - 10.0; });
        ASSERT_NE(body, nullptr);
        ASSERT_LE(fit, 1e-4);
        global_mesh_collector mesh;
        ASSERT_TRUE(facet_with_refinement(body, c.surface_tol, 28.65, mesh).ok());
        int triangles = 0;
        for (const auto& p : mesh.polygons) triangles += static_cast<int>(p.nodes.size()) - 2;
        EXPECT_LE(triangles, c.most_triangles);
        EXPECT_GT(triangles, c.most_triangles / 2);
        if (c.lattice) {
            EXPECT_EQ(mesh.triangle_count(), static_cast<int>(mesh.polygons.size()));
        }
        EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
        EXPECT_EQ(mesh.nodes_at_one_place(), 0);
        EXPECT_LE(mesh.max_deviation_from(&ball), c.surface_tol + fit);
        double volume = 0.0, area = 0.0;
        mesh.enclosed_volume_and_area(volume, area);
        EXPECT_NEAR(volume, 4.0 / 3.0 * pi * 1000.0, (c.surface_tol + fit) * area);
        api_del_entity(body);
    }
}

}  // namespace
