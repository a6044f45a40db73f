// A sketch drawn the way the framework's tools draw it: picks are rays down the working z axis
// of a turned and tilted working coordinate system. Four lines are trimmed into a rectangle,
// one corner is filleted, and the sketch gives a closed wire, a face and a solid, each checked
// by its counts and its mass properties.
#include <algorithm>
#include <cmath>

#include "constructors_fixture.hxx"
#include "construction_support.hxx"
#include "solcore/topology_queries.hxx"
#include "topology_counts.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

class SketchSession : public ConstructorsTest {
protected:
    void TearDown() override {
        api_wcs_set_active(nullptr);
        ConstructorsTest::TearDown();
    }
};

}  // namespace

TEST_F(SketchSession, ATrimmedFilletedRectangleGivesAWireAFaceAndASolid) {
    // The working system: origin (2, -1, 0.5), x turned 35 degrees about z, plane tilted 25
    // degrees about that x axis; made and activated as the working-system tool does.
    const position origin(2, -1, 0.5);
    const double turn = 35.0 * pi / 180.0, tilt = 25.0 * pi / 180.0;
    const vector x(std::cos(turn), std::sin(turn), 0);
    const vector y = std::cos(tilt) * vector(-std::sin(turn), std::cos(turn), 0) + std::sin(tilt) * vector(0, 0, 1);
    WCS* working = nullptr;
    ASSERT_TRUE(api_wcs_create(origin, origin + x, origin + y, working).ok());
    ASSERT_TRUE(api_wcs_set_active(working).ok());

    // Sketch: four lines overrunning the corners of a 4 x 3 rectangle.
    const overrunning_rectangle sketch;
    EDGE* bottom = sketch.bottom;
    EDGE* right = sketch.right;
    EDGE* top = sketch.top;
    EDGE* left = sketch.left;

    // Trim: the chain tool picks each line inside the rectangle.
    ENTITY_LIST chain;
    ASSERT_TRUE(api_trim_chain(4, sketch.picks, 1, chain).ok());
    ASSERT_EQ(chain.count(), 4);
    expect_ends(bottom, position(0, 0, 0), position(4, 0, 0));
    expect_ends(top, position(4, 3, 0), position(0, 3, 0));

    // Fillet the corner between the bottom and the right line, trimming both.
    const double r = 1.0;
    EDGE* fillet = nullptr;
    ASSERT_TRUE(api_curve_fillet(pick_at(bottom, 3, 0), pick_at(right, 4, 1), r, 1, 1, fillet).ok());
    expect_ends(bottom, position(0, 0, 0), position(3, 0, 0));
    expect_ends(right, position(4, 1, 0), position(4, 3, 0));
    EXPECT_NEAR(edge_length(fillet), pi / 2 * r, 1e-9);

    // The wire: five edges, closed, of the perimeter with one rounded corner.
    ENTITY_LIST outline;
    for (EDGE* e : {bottom, fillet, right, top, left}) outline.add(e);
    BODY* wire = nullptr;
    ASSERT_TRUE(create_wire_from_edge_list(outline, wire).ok());
    ENTITY_LIST wire_edges, wire_vertices;
    get_edges(wire, wire_edges);
    get_vertices(wire, wire_vertices);
    EXPECT_EQ(wire_edges.count(), 5);
    EXPECT_EQ(wire_vertices.count(), 5);
    EXPECT_TRUE(api_closed_wire(wire).ok());
    double length = 0.0;
    ASSERT_TRUE(api_wire_len(wire, length).ok());
    EXPECT_NEAR(length, 2 * (4 + 3) - 2 * r + pi / 2 * r, 1e-6);

    // The face: the rectangle spanned from the sketch's first corner in the working axes.
    const position corner = bottom->start_pos();
    FACE* face = nullptr;
    ASSERT_TRUE(api_face_plane(corner, 4, 3, nullptr, face).ok());
    ENTITY_LIST face_edges;
    get_edges(face, face_edges);
    EXPECT_EQ(face_edges.count(), 4);
    double area = 0.0, area_accuracy = 0.0;
    ASSERT_TRUE(api_ent_area(face, 1e-6, area, area_accuracy).ok());
    EXPECT_NEAR(area, 12.0, 1e-9);
    ENTITY_LIST face_vertices;
    get_vertices(face, face_vertices);
    for (int i = 0; i < face_vertices.count(); ++i)
        EXPECT_NEAR(to_wcs(static_cast<VERTEX*>(face_vertices[i])->geometry()->coords()).z(), 0.0, 1e-9);

    // The solid: a block on the sketch, from its first corner to the opposite corner raised
    // two units along the working z axis, and placed in the working system.
    const position opposite = to_model(position(4, 3, 2));
    BODY* solid = nullptr;
    ASSERT_TRUE(api_solid_block(corner, opposite, solid).ok());
    const topology_counts n = count_topology(solid);
    EXPECT_EQ(n.faces, 6);
    EXPECT_EQ(n.edges, 12);
    EXPECT_EQ(n.vertices, 8);
    position root;
    unit_vector normal = wcs_z_axis();
    double volume = 0.0, achieved = 0.0, moments[3];
    unit_vector axes[3];
    position centroid;
    tensor inertia;
    ASSERT_TRUE(calculate_solid_mass_properties(solid, 0, 1e-6, root, 0, normal, volume, centroid, moments, axes,
                                                inertia, achieved)
                    .ok());
    EXPECT_NEAR(volume, 24.0, 1e-9);
    expect_at(centroid, to_model(position(2, 1.5, 1)), 1e-9);
    // Principal moments of a 4 x 3 x 2 block about its centroid: m (b^2 + c^2) / 12.
    const double mass = 24.0;
    double expected[3] = {mass * (9 + 4) / 12, mass * (16 + 4) / 12, mass * (16 + 9) / 12};
    std::sort(moments, moments + 3);
    std::sort(expected, expected + 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(moments[i], expected[i], 1e-6);
}
