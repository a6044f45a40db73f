// Faceting of closed bodies of one spline face with poles: a doubly periodic spline whose seam
// line collapses to a point (a torus whose tube narrows to a pole at one meridian), and spheres
// whose box sides are poles. Each mesh is watertight (no two nodes at a pole), within the
// tolerance and holds the body's volume.
#include <gtest/gtest.h>

#include <cmath>

#include "body_volume.hxx"
#include "closed_spline_bodies.hxx"
#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "solcore/sphere.hxx"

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

// Facets the pinched torus at the surface and normal tolerances given and checks the mesh:
// watertight, within both tolerances, holding the body's volume, with no triangle of no area.
void expect_sound_mesh(double surface_tolerance, double normal_tolerance) {
    SCOPED_TRACE(testing::Message() << "normal tolerance " << normal_tolerance);
    BODY* body = pinched_torus_body();
    ASSERT_NE(body, nullptr);
    const surface& s = body->lump()->shell()->first_face()->geometry()->equation();
    ASSERT_TRUE(s.closed_u() && s.closed_v());
    ASSERT_TRUE(s.singular_v(s.param_range_v().start_pt()));
    double accuracy = 0.0;
    const double volume = body_volume_to(body, 1e-6, accuracy);
    global_mesh_collector mesh;
    const outcome faceted = facet_with_refinement(body, surface_tolerance, normal_tolerance, mesh);
    ASSERT_TRUE(faceted.ok()) << faceted.error_ident();
    EXPECT_EQ(mesh.open_or_misoriented_edges(), 0);
    EXPECT_EQ(mesh.nodes_at_one_place(), 0);
    EXPECT_LE(mesh.max_surface_deviation(), surface_tolerance);
    EXPECT_LE(mesh.max_normal_turn(), normal_tolerance + 1e-6);
    EXPECT_EQ(mesh.flat_triangles(1e-6), 0);
    double mesh_volume = 0.0, area = 0.0;
    mesh.enclosed_volume_and_area(mesh_volume, area);
    EXPECT_GT(volume, 0.0);
    EXPECT_NEAR(mesh_volume, volume, surface_tolerance * area + accuracy);
    api_del_entity(body);
}

// At 10 degrees and below the levels once halved the edges from the pole's nodes (one on each
// grid line, all at the pole) towards it without end: judged by each node's own normal, the
// limit along its grid line, an edge from the pole's node of one line to a node beside another
// line turned the normal by the lines' angle however short, and the whole torus held 130
// triangles of no area at 10 degrees, 602 and 14 nodes at one place at 5 (1,844 and 9,614
// triangles; now 1,508 and 7,492). A pole's node now takes the limit along the edge, as a cone's
// apex does.
TEST_F(PoleOnSeam, TorusPinchedToAPoleOnItsSeamIsMeshedWatertight) {
    for (const double normal_tolerance : {28.65, 10.0, 5.0}) expect_sound_mesh(surface_tolerance, normal_tolerance);
}

// Faceting of spline faces with a pole on a side of their parameter box: the sphere of radius 10 as
// an exact rational spline and as a bicubic fitted within 1e-4 (u from pole to pole, closed round
// v). Each mesh is watertight with no repeated node at the poles, within the tolerance of the
// spline itself and of the sphere (the two measures agree within the fit), and holds the sphere's
// volume. The spline's inversion without a guess once ended at a pole for points beside it (the
// measure on the spline read 4.05), so the mesh was measured on the sphere alone. Both take the
// ring lattice, which meets the poles as a sphere's does, with fewer steps on the rings towards
// them: a pole at a side of the box once kept every spline face on the grid (the rational sphere
// took 1,418 and 8,234 triangles at 0.1 and 0.01, the bicubic 1,478 and 8,140), and the body's seam
// edge, a model edge reaching into every transition band, held the same steps on every ring (the
// bicubic took 7,784 at 0.01); now 716 and 6,278, and 652 and 5,768. Elongated acute facets of the
// rational sphere once stood 3% over the tolerance at their circumcentres (0.1033 at 0.1), which
// the tolerance tests did not sample.
struct pole_case {
    const char* name;
    bool exact;  // the rational spline; else the bicubic fit
    double surface_tol;
    bool lattice;  // every polygon a triangle (the ring lattice lays no grid faces)
    int most_triangles;
};

TEST_F(PoleOnSeam, SplineSpheresWithPolesAtTheirBoxSidesAreMeshedWatertight) {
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
        // On the spline itself (its inversion beside the poles finds the nearest point) and on
        // the sphere: the two agree within the fit.
        const double on_spline = mesh.max_deviation_from(nullptr), on_sphere = mesh.max_deviation_from(&ball);
        EXPECT_LE(on_spline, c.surface_tol);
        EXPECT_LE(on_sphere, c.surface_tol + fit);
        EXPECT_NEAR(on_spline, on_sphere, fit + 1e-9);
        double volume = 0.0, area = 0.0;
        mesh.enclosed_volume_and_area(volume, area);
        EXPECT_NEAR(volume, 4.0 / 3.0 * pi * 1000.0, (c.surface_tol + fit) * area);
        api_del_entity(body);
    }
}


}  // namespace
