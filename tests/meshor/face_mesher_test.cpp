// The face mesher end to end: planar faces (with and without a hole) covered exactly by
// triangles, curved faces meshed within their surface and normal tolerances, boundary points
// kept as the edges gave them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "face_mesher_support.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/torus.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_sections.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

std::unique_ptr<surface> xy_plane() { return std::make_unique<plane>(position(0, 0, 0), unit_vector(0, 0, 1)); }

void mesh_all(test_mesh_face& face, double surface_tol, double normal_tol, int postcheck = 0) {
    meshface(&face, YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0.0, surface_tol, normal_tol, 0.0, postcheck);
}

// Inside the counterclockwise polygon (strictly, by the winding of the point).
bool inside_polygon(const std::vector<PAR_POS>& poly, const PAR_POS& p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const PAR_POS &a = poly[i], &b = poly[j];
        if ((a.v > p.v) != (b.v > p.v) && p.u < (b.u - a.u) * (p.v - a.v) / (b.v - a.v) + a.u) in = !in;
    }
    return in;
}

struct planar_case {
    const char* name;
    bool with_hole;
    int pieces;
};

class MeshPlanarFacesTest : public ::testing::TestWithParam<planar_case> {};

TEST_P(MeshPlanarFacesTest, triangles_cover_the_face_exactly_and_stay_inside_it) {
    const planar_case c = GetParam();
    test_mesh_face face(xy_plane(), true);
    const std::vector<PAR_POS> outer{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    const std::vector<PAR_POS> hole{{1, 1}, {1, 2}, {2.5, 2}, {2.5, 1}};  // clockwise
    face.add_loop(outer, c.pieces);
    double expected = 12.0;
    if (c.with_hole) {
        face.add_loop(hole, c.pieces);
        expected -= 1.5;
    }
    mesh_all(face, 0.01, 15.0);
    double total = 0.0;
    int triangles = 0;
    for (YF_VU_NODE* f : interior_faces(face.vu_set())) {
        ASSERT_EQ(yf_vu_face_loop_size(f), 3) << c.name;
        const double a = parametric_area(f);
        EXPECT_GT(a, 0.0) << c.name;
        total += a;
        ++triangles;
        const PAR_POS p0 = f->get_par_pos(), p1 = f->fsucc()->get_par_pos(), p2 = f->fsucc()->fsucc()->get_par_pos();
        const PAR_POS centroid((p0.u + p1.u + p2.u) / 3, (p0.v + p1.v + p2.v) / 3);
        EXPECT_TRUE(inside_polygon(outer, centroid)) << c.name;
        if (c.with_hole) {
            const std::vector<PAR_POS> hole_ccw(hole.rbegin(), hole.rend());
            EXPECT_FALSE(inside_polygon(hole_ccw, centroid)) << c.name;
        }
    }
    EXPECT_NEAR(total, expected, 1e-9) << c.name;
    // A triangulation of a polygon with h holes and n boundary points has n + 2h - 2 triangles.
    const int boundary_points = c.pieces * (c.with_hole ? 8 : 4);
    EXPECT_EQ(triangles, boundary_points + (c.with_hole ? 2 : 0) - 2) << c.name;
}

INSTANTIATE_TEST_SUITE_P(faces, MeshPlanarFacesTest,
                         ::testing::Values(planar_case{"square", false, 1}, planar_case{"fine square", false, 5},
                                           planar_case{"square with hole", true, 1},
                                           planar_case{"fine square with hole", true, 4}),
                         [](const ::testing::TestParamInfo<planar_case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

TEST(MeshFaceMesherTest, triangulating_a_square_all_gives_two_triangles) {
    test_mesh_face face(xy_plane(), true);
    face.add_loop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);
    mesh_all(face, 0.0, 0.0);
    const std::vector<YF_VU_NODE*> faces = interior_faces(face.vu_set());
    ASSERT_EQ(faces.size(), 2u);
    for (YF_VU_NODE* f : faces) EXPECT_NEAR(parametric_area(f), 0.5, 1e-12);
}

// Distance from a point to each test surface, in closed form.
struct curved_case {
    const char* name;
    std::unique_ptr<surface> (*make)();
    double (*distance)(const position&);
    PAR_POS low, high;
};

const double cone_sine = 0.5, cone_cosine = std::sqrt(0.75);

const curved_case curved_cases[] = {
    {"cylinder", [] { return std::unique_ptr<surface>(new cone()); },
     [](const position& p) { return std::fabs(std::hypot(p.x(), p.y()) - 1.0); }, {0, -1.5}, {2, 1.5}},
    {"cone",
     [] {
         return std::unique_ptr<surface>(
             new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, cone_sine, cone_cosine));
     },
     [](const position& p) {
         // The cone's generator in the (radius, z) half-plane: radius = 1 + z tan(angle).
         return std::fabs(std::hypot(p.x(), p.y()) - 1.0 - p.z() * cone_sine / cone_cosine) * cone_cosine;
     },
     {0, -1.5}, {1, 1.5}},
    {"sphere", [] { return std::unique_ptr<surface>(new sphere(position(0, 0, 0), 2.0)); },
     [](const position& p) { return std::fabs(std::sqrt(p.x() * p.x() + p.y() * p.y() + p.z() * p.z()) - 2.0); },
     {-1, -2}, {1, 2}},
    {"torus", [] { return std::unique_ptr<surface>(new torus(position(0, 0, 0), unit_vector(0, 0, 1), 2.0, 1.0)); },
     [](const position& p) { return std::fabs(std::hypot(std::hypot(p.x(), p.y()) - 2.0, p.z()) - 1.0); },
     {-1.2, -1.5}, {1.2, 1.5}},
};

// The total parameter area of the interior faces, how many of them do not turn left and how
// many are not triangles.
void summarise_faces(YF_VU_SET* set, double& total, int& folded, int& not_triangles) {
    for (YF_VU_NODE* f : interior_faces(set)) {
        total += area(f);
        folded += area(f) > 0.0 ? 0 : 1;
        not_triangles += yf_vu_face_loop_size(f) == 3 ? 0 : 1;
    }
}

double angle_between(const vector& a, const vector& b) {
    const double c = (a % b) / (a.len() * b.len());
    return std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / pi;
}

TEST(MeshFaceMesherTest, curved_faces_meet_their_surface_and_normal_tolerances) {
    const double surface_tol = 0.005, normal_tol = 10.0;
    for (const curved_case& c : curved_cases) {
        test_mesh_face face(c.make(), false);
        // Boundary edges discretised finely enough to meet both tolerances themselves.
        face.add_loop({c.low, {c.high.u, c.low.v}, c.high, {c.low.u, c.high.v}}, 32);
        mesh_all(face, surface_tol, normal_tol, /*postcheck=*/1);
        const std::vector<YF_VU_NODE*> faces = interior_faces(face.vu_set());
        EXPECT_GT(faces.size(), 50u) << c.name;
        double worst_deviation = 0.0, worst_angle = 0.0, area_sum = 0.0;
        for (YF_VU_NODE* f : faces) {
            ASSERT_EQ(yf_vu_face_loop_size(f), 3) << c.name;
            area_sum += parametric_area(f);
            YF_VU_NODE* n[3] = {f, f->fsucc(), f->fsucc()->fsucc()};
            position p[3];
            for (int i = 0; i < 3; ++i) p[i] = face.external_position(n[i]);
            const position centre = p[0] + ((p[1] - p[0]) + (p[2] - p[0])) / 3.0;
            worst_deviation = std::max(worst_deviation, c.distance(centre));
            for (int i = 0; i < 3; ++i) {
                worst_deviation = std::max(worst_deviation, c.distance(p[i] + (p[(i + 1) % 3] - p[i]) / 2.0));
                worst_angle = std::max(worst_angle,
                                       angle_between(face.external_normal(n[i]), face.external_normal(n[(i + 1) % 3])));
            }
        }
        EXPECT_LE(worst_deviation, surface_tol) << c.name;
        EXPECT_LE(worst_angle, normal_tol) << c.name;
        EXPECT_NEAR(area_sum, (c.high.u - c.low.u) * (c.high.v - c.low.v), 1e-9) << c.name;
    }
}

// The refinement never splits a boundary edge. A boundary three chords a side is far coarser than
// the tolerance asks on these surfaces, so the face is refused (YF_MESH_TOLERANCE_UNMET) once the
// refinement has ended rather than handed out over its tolerance; the boundary is still the one
// given.
TEST(MeshFaceMesherTest, boundary_points_stay_those_of_the_discretised_edges) {
    for (const curved_case& c : curved_cases) {
        test_mesh_face face(c.make(), false);
        face.add_loop({c.low, {c.high.u, c.low.v}, c.high, {c.low.u, c.high.v}}, 3);
        bool refused = false;
        try {
            mesh_all(face, 0.002, 5.0, /*postcheck=*/1);
        } catch (const error_exception& e) {
            refused = e.code() == yf_mesh_error(YF_MESH_TOLERANCE_UNMET);
        }
        EXPECT_TRUE(refused) << c.name;
        const std::vector<PAR_POS>& given = face.boundary()[0];
        const std::vector<PAR_POS> kept = exterior_loop_points(face.vu_set(), given[0]);
        ASSERT_EQ(kept.size(), given.size()) << c.name;
        for (std::size_t i = 0; i < given.size(); ++i) {
            EXPECT_EQ(kept[i].u, given[i].u) << c.name;
            EXPECT_EQ(kept[i].v, given[i].v) << c.name;
        }
    }
}

}  // namespace

namespace {

// Regression: a hole whose bottom edge holds several nodes level in the sweep, on a curved
// face, under every smoothing, grading and post-check mode: every facet turns the right way
// and together they cover the face exactly.
TEST(MeshFaceMesherTest, CurvedFaceWithAHoleStaysUnfoldedUnderEveryMode) {
    for (int adjust = YF_ADJUST_NONE; adjust <= YF_ADJUST_ALL; ++adjust)
        for (int grading = 0; grading < 2; ++grading)
            for (int postcheck = 0; postcheck < 2; ++postcheck) {
                test_mesh_face face(std::unique_ptr<surface>(new sphere(position(0, 0, 0), 2.0)), false);
                face.add_loop({{-1.3, -2.8}, {1.3, -2.8}, {1.3, 2.8}, {-1.3, 2.8}}, 40);
                face.add_loop({{-0.3, -0.3}, {-0.3, 0.4}, {0.5, 0.4}, {0.5, -0.3}}, 6);
                meshface(&face, YF_GRID_NONE, YF_TRIANG_ALL, static_cast<YF_ADJUST_MODE>(adjust), grading, 0.0, 0.01,
                         10.0, 0.0, postcheck);
                double total = 0.0;
                int folded = 0, not_triangles = 0;
                summarise_faces(face.vu_set(), total, folded, not_triangles);
                EXPECT_EQ(folded, 0) << adjust << grading << postcheck;
                EXPECT_EQ(not_triangles, 0) << adjust << grading << postcheck;
                EXPECT_NEAR(total, 2.6 * 5.6 - 0.8 * 0.7, 1e-9) << adjust << grading << postcheck;
            }
}

}  // namespace

namespace {

// Star-shaped faces (every other corner reflex), alone and around a notched hole, at several
// turns against the sweep: unfolded triangles covering exactly the star less the hole.
TEST(MeshFaceMesherTest, StarShapedFacesTriangulateUnfoldedAndExactly) {
    for (int points = 5; points < 20; points += 3)
        for (int with_hole = 0; with_hole < 2; ++with_hole)
            for (int turn = 0; turn < 3; ++turn) {
                test_mesh_face face(xy_plane(), true);
                std::vector<PAR_POS> star;
                for (int i = 0; i < 2 * points; ++i) {
                    const double a = pi * i / points + 0.1 * turn;
                    const double r = (i % 2) ? 3.0 : 5.0 + (i % 3);
                    star.push_back(PAR_POS(r * std::cos(a), r * std::sin(a)));
                }
                double expected = 0.0;
                for (std::size_t i = 0; i < star.size(); ++i) {
                    const PAR_POS &p = star[i], &q = star[(i + 1) % star.size()];
                    expected += 0.5 * (p.u * q.v - q.u * p.v);
                }
                face.add_loop(star, 1 + turn);
                if (with_hole) {
                    face.add_loop({{-1, -1}, {-1, 1}, {0, 0.3}, {1, 1}, {1, -1}}, 2);  // clockwise
                    expected -= 3.3;
                }
                meshface(&face, YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_ALL, 1, 0.0, 0.0, 0.0, 0.0, 0);
                double total = 0.0;
                int folded = 0, not_triangles = 0;
                summarise_faces(face.vu_set(), total, folded, not_triangles);
                EXPECT_EQ(folded, 0) << points << with_hole << turn;
                EXPECT_EQ(not_triangles, 0) << points << with_hole << turn;
                EXPECT_NEAR(total, expected, 1e-9) << points << with_hole << turn;
            }
}

}  // namespace

namespace {

// A whole sphere (seam and two poles, from the cylinder construction) and a whole torus (two
// seams): unfolded, covering the parameter box, and within the surface tolerance across the
// seams and at the poles.
TEST(MeshFaceMesherTest, ClosedSphereAndTorusMeshAcrossSeamsAndPoles) {
    const double surface_tol = 0.01;
    for (const int sphere_face : {1, 0}) {
        const curved_case& c = curved_cases[sphere_face ? 2 : 3];
        test_mesh_face face(c.make(), false);
        YF_VU_SET* set = face.vu_set();
        if (sphere_face)
            yf_vu_build_cylinder(set, PAR_BOX(PAR_POS(-pi / 2, -pi), PAR_POS(pi / 2, pi)), 4, 4, 1, 1);
        else
            yf_vu_build_torus(set, PAR_BOX(PAR_POS(-pi, -pi), PAR_POS(pi, pi)), 6, 6);
        mesh_all(face, surface_tol, 15.0, /*postcheck=*/1);
        double total = 0.0, worst = 0.0;
        int folded = 0, not_triangles = 0;
        summarise_faces(set, total, folded, not_triangles);
        for (YF_VU_NODE* f : interior_faces(set)) {
            YF_VU_NODE* n[3] = {f, f->fsucc(), f->fsucc()->fsucc()};
            position p[3];
            for (int i = 0; i < 3; ++i) p[i] = face.external_position(n[i]);
            worst = std::max(worst, c.distance(p[0] + ((p[1] - p[0]) + (p[2] - p[0])) / 3.0));
            for (int i = 0; i < 3; ++i) worst = std::max(worst, c.distance(p[i] + (p[(i + 1) % 3] - p[i]) / 2.0));
        }
        EXPECT_EQ(folded, 0) << c.name;
        EXPECT_EQ(not_triangles, 0) << c.name;
        EXPECT_NEAR(total, sphere_face ? 2 * pi * pi : 4 * pi * pi, 1e-9) << c.name;
        EXPECT_LE(worst, surface_tol) << c.name;
    }
}

}  // namespace

namespace {

// Every face the mesher hands out is guarded against every tolerance asked, whichever stages ran
// on it: a face left untriangulated (its boundary polygon) over the surface tolerance, a face
// whose boundary edges (which no refinement splits: the neighbours' meshes must still meet them)
// run longer than the maximum edge length, and one whose boundary turns the surface normal so
// far between its points (57 degrees) that the triangles at it cannot meet the normal tolerance,
// are refused with YF_MESH_TOLERANCE_UNMET rather than handed out as a success. The guard once
// measured the surface tolerance only, and only on faces the tolerance check had refined.
TEST(MeshFaceMesherTest, FacesOverAToleranceAskedAreRefusedWhateverStagesRan) {
    struct guard_case {
        const char* name;
        YF_TRIANG_MODE triang;
        double surface_tol, max_edge_length, normal_tol;
        bool refused;
    };
    // The unit cylinder, u along its axis over [0, 2], v round it over [-1.5, 1.5]: its boundary
    // cut into three chords a side, 0.67 long along the axis, turning by 57 degrees round it
    // (0.96 long).
    const guard_case cases[] = {
        {"untriangulated over the surface tolerance", YF_TRIANG_NONE, 0.01, 0.0, 0.0, true},
        {"untriangulated, nothing asked", YF_TRIANG_NONE, 0.0, 0.0, 0.0, false},
        {"boundary turning past the normal tolerance", YF_TRIANG_ALL, 0.0, 0.0, 20.0, true},
        {"boundary within a coarse normal tolerance", YF_TRIANG_ALL, 0.0, 0.0, 60.0, false},
        {"boundary longer than the maximum edge length", YF_TRIANG_ALL, 0.0, 0.5, 0.0, true},
        {"boundary within the maximum edge length", YF_TRIANG_ALL, 0.0, 1.0, 0.0, false},
    };
    for (const guard_case& c : cases) {
        SCOPED_TRACE(c.name);
        const curved_case& cylinder = curved_cases[0];
        test_mesh_face face(cylinder.make(), false);
        face.add_loop({cylinder.low, {cylinder.high.u, cylinder.low.v}, cylinder.high, {cylinder.low.u, cylinder.high.v}},
                      3);
        bool refused = false;
        try {
            meshface(&face, YF_GRID_NONE, c.triang, YF_ADJUST_NONE, 0, c.max_edge_length, c.surface_tol, c.normal_tol,
                     0.0, 0);
        } catch (const error_exception& e) {
            refused = e.code() == yf_mesh_error(YF_MESH_TOLERANCE_UNMET);
        }
        EXPECT_EQ(refused, c.refused);
        if (refused || c.max_edge_length <= 0.0) continue;
        // Handed out: every edge within the maximum length.
        double longest = 0.0;
        for (YF_VU_NODE* f : interior_faces(face.vu_set()))
            for (YF_VU_NODE* k : yf_vu_face_loop_nodes(f))
                longest = std::max(longest, (face.external_position(k->fsucc()) - face.external_position(k)).len());
        EXPECT_LE(longest, c.max_edge_length);
    }
}

// A grid face refused over its tolerance leaves nothing behind: the boundary sections the grid
// was laid from are freed as the error leaves the mesher (they leaked, found by the leak
// checker of a sanitiser build), and the mesher meshes the next face as before.
TEST(MeshFaceMesherTest, GridFaceRefusedOverItsToleranceFreesItsSections) {
    const curved_case& cylinder = curved_cases[0];
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        test_mesh_face face(cylinder.make(), false);
        // Three chords a side: the sides round the cylinder turn its normal by 57 degrees a chord.
        face.add_loop({cylinder.low, {cylinder.high.u, cylinder.low.v}, cylinder.high, {cylinder.low.u, cylinder.high.v}},
                      3);
        yf_make_rulings(face.vu_set(), &face, 0.01, 0.0, 20.0, 0.0, 0, face.par_box(), face.ladders(),
                        face.ladder_count());
        ASSERT_EQ(face.ladder_count(), 2);
        bool refused = false;
        try {
            meshface(&face, YF_GRID_TO_EDGES, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0.0, 0.01, 20.0, 0.0, 0);
        } catch (const error_exception& e) {
            refused = e.code() == yf_mesh_error(YF_MESH_TOLERANCE_UNMET);
        }
        EXPECT_TRUE(refused);
    }
    // A face within its tolerances is meshed whole after the refusals.
    test_mesh_face flat(xy_plane(), true);
    flat.add_loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 8);
    meshface(&flat, YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0.0, 0.01, 15.0, 0.0, 0);
    double total = 0.0;
    for (YF_VU_NODE* f : interior_faces(flat.vu_set())) total += parametric_area(f);
    EXPECT_NEAR(total, 16.0, 1e-9);
}

// A planar face triangulated without a grid is never refined for its surface, but its triangles'
// edges are held to the maximum edge length: the diagonals of a square's triangulation ran
// across the whole square (5.7 long against 0.6).
TEST(MeshFaceMesherTest, PlanarFaceEdgesAreHeldToTheMaximumEdgeLength) {
    test_mesh_face face(xy_plane(), true);
    face.add_loop({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 8);
    meshface(&face, YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0.6, 0.01, 15.0, 0.0, 0);
    double longest = 0.0, total = 0.0;
    for (YF_VU_NODE* f : interior_faces(face.vu_set())) {
        total += parametric_area(f);
        for (YF_VU_NODE* k : yf_vu_face_loop_nodes(f))
            longest = std::max(longest, (face.external_position(k->fsucc()) - face.external_position(k)).len());
    }
    EXPECT_LE(longest, 0.6);
    EXPECT_NEAR(total, 16.0, 1e-9);
}

}  // namespace
