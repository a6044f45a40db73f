// Cutting faces along parameter lines of their surfaces: the splitting tool for a parameter
// line (its plane, where the fraction puts it, and its failures), spline faces cut along a
// parameter line, tori cut at both seams, and the tidying of the edges a cut made.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mass_checks.hxx"
#include "crossor/mass_props.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "setrix_test_support.hxx"
#include "solcore.hxx"
#include "split_model_checks.hxx"
#include "spline_conversion.hxx"

namespace {

using ParameterLineSplitting = split_fixture;

// The plane of the tool's one face.
const plane& tool_plane(BODY* tool) {
    return static_cast<const plane&>(tool->lump()->shell()->face()->geometry()->equation());
}

TEST_F(ParameterLineSplitting, FractionPlacesTheCutWithinTheRange) {
    const sphere ball(position(0, 0, 0), 2.0);
    const box region(position(-2, -2, -2), position(2, 2, 2));
    // Latitude lines (direction nonzero: constant u) are circles in planes normal to the pole:
    // the fraction f puts the cut at f * (-pi/2) + (1 - f) * (pi/2).
    struct placed {
        double fraction, height;
    };
    for (const placed& p : {placed{0.5, 0.0}, placed{0.25, 2.0 * std::sin(M_PI / 4)}, placed{0.75, -2.0 * std::sin(M_PI / 4)}}) {
        SCOPED_TRACE(p.fraction);
        BODY* tool = keep(make_splitting_tool(1, p.fraction, &ball, region));
        ASSERT_NE(tool, nullptr);
        const plane& pl = tool_plane(tool);
        EXPECT_NEAR(std::fabs(pl.normal() % unit_vector(0, 0, 1)), 1.0, 1e-12);
        EXPECT_NEAR(pl.root_point().z(), p.height, 1e-9);
        // The disc covers the region: ten box diagonals across.
        const body_counts counts = count_body(tool);
        EXPECT_EQ(counts.faces, 1);
        EXPECT_EQ(counts.edges, 1);
        ENTITY_LIST edges;
        get_edges(tool, edges);
        EXPECT_NEAR((static_cast<EDGE*>(edges[0])->start_pos() - position(0, 0, p.height)).len(),
                    10.0 * (region.high() - region.low()).len(), 1e-9);
    }
    // Fractions outside 0 to 1 are clamped to the range's ends, where the latitude line is a
    // pole: no splitting surface.
    EXPECT_EQ(raised([&] { make_splitting_tool(1, 2.0, &ball, region); }), split_error_code(NO_SPLITTING_SURF));
    EXPECT_EQ(raised([&] { make_splitting_tool(1, -1.0, &ball, region); }), split_error_code(NO_SPLITTING_SURF));
    EXPECT_EQ(make_splitting_tool(1, 0.5, nullptr, region), nullptr);
}

TEST_F(ParameterLineSplitting, CurvedParameterLineCannotCutAnAnalyticWay) {
    // A wavy spline's parameter lines are not planar: the splitting surface made through one is
    // a ruled spline, which the tool cannot be made from.
    bs3_surface wavy = bs3_surface_wiggle(4.0, 4.0, 0.0, 1, 2, -1, -2);
    ASSERT_NE(wavy, nullptr);
    const spline s(wavy);
    const box region(position(-2, -2, -2), position(2, 2, 2));
    EXPECT_EQ(raised([&] { make_splitting_tool(1, 0.3, &s, region); }), split_error_code(ILLEGAL_SPLIT_SURF));
}

TEST_F(ParameterLineSplitting, SplineFaceIsCutAlongItsParameterLine) {
    BODY* block = keep(make_parallelepiped(2.0, 2.0, 2.0));
    ASSERT_EQ(convert_to_spline(block), 1);
    ENTITY_LIST faces;
    get_faces(block, faces);
    FACE* face = static_cast<FACE*>(faces[0]);
    const double whole = entity_area(face);
    zq_split_spline_face_at_p(1, 0.5, face);
    const body_counts counts = count_body(block);
    EXPECT_EQ(counts.faces, 7);
    EXPECT_EQ(counts.edges, 15);
    EXPECT_EQ(counts.vertices, 10);
    EXPECT_EQ(closure_fault(block), "");
    // The halves of the square share it equally.
    EXPECT_NEAR(entity_area(face), whole / 2.0, 1e-6);
    EXPECT_NEAR(spline_body_volume(block), 8.0, 1e-6);
    // Cutting the half again along the same line runs along its boundary: nothing changes.
    zq_split_spline_face_at_p(1, 0.5, face);
    EXPECT_EQ(count_body(block).faces, 7);
    EXPECT_EQ(count_body(block).edges, 15);
}

// A whole torus is cut by the plane through its axis along both tube circles (the second one
// found inside the band that the first leaves), the torus repair pairs the four rings into two
// sleeves, and the equators cut each sleeve into two quarters, which containment separates.
TEST_F(ParameterLineSplitting, WholeTorusIsCutIntoFourQuarters) {
    BODY* ring = keep(make_torus(3.0, 1.0));
    ASSERT_TRUE(api_split_periodic_faces(ring).ok());
    const body_counts counts = count_body(ring);
    EXPECT_EQ(counts.faces, 4);
    EXPECT_EQ(counts.edges, 8);
    EXPECT_EQ(counts.vertices, 4);
    EXPECT_EQ(closure_fault(ring), "");
    ENTITY_LIST faces;
    get_faces(ring, faces);
    for (int i = 0; i < faces.count(); ++i) {
        double accuracy = -1;
        EXPECT_NEAR(ent_area(faces[i], 1e-10, accuracy), M_PI * M_PI * 3.0 * 1.0, 1e-6);
    }
}

TEST_F(ParameterLineSplitting, BodiesWithoutPeriodicFacesAndOtherEntitiesAreLeftAlone) {
    BODY* block = keep(make_parallelepiped(1.0, 2.0, 3.0));
    ASSERT_TRUE(api_split_periodic_faces(block).ok());
    EXPECT_EQ(count_body(block).faces, 6);
    BODY* drum = keep(make_cylinder(2.0, 1.0, 1.0));
    ENTITY_LIST edges;
    get_edges(drum, edges);
    zq_split_periodic_faces(edges[0]);
    EXPECT_EQ(count_body(drum).faces, 3);
    EXPECT_EQ(count_body(drum).edges, 2);
    EXPECT_FALSE(api_split_periodic_faces(nullptr).ok());
}

TEST_F(ParameterLineSplitting, TidiedEdgesOwnTheirPointsAndCurves) {
    EDGE* a = make_edge_line(position(0, 0, 0), position(1, 0, 0));
    EDGE* b = new EDGE(a->end(), new VERTEX(new APOINT(position(2, 0, 0))), a->geometry(), FORWARD);
    b->start()->set_geometry(a->end()->geometry());
    ENTITY_LIST* list = new ENTITY_LIST;
    list->add(a);
    list->add(b);
    ASSERT_EQ(a->geometry()->use_count(), 2);
    tidy_split_edges(list);
    EXPECT_NE(a->geometry(), b->geometry());
    EXPECT_EQ(a->geometry()->use_count(), 1);
    EXPECT_NEAR((b->end_pos() - position(2, 0, 0)).len(), 0.0, 1e-12);
    new COEDGE(a, FORWARD, nullptr, nullptr);
    new COEDGE(b, FORWARD, nullptr, nullptr);
    keep(new BODY(new WIRE(a->coedge(), nullptr)));
    keep(new BODY(new WIRE(b->coedge(), nullptr)));
}

}  // namespace
