// Primitive solids: topology counts and first faces of every maker with "props" off and on,
// and the corner positions and orders that callers rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "topology_counts.hxx"
#include "constructors_fixture.hxx"

namespace {

// Each maker builds a body here, and the tests then walk that body from its lump to its shell,
// faces, loops and coedges. One table-driven test sets the "props" option, builds the body and
// compares its counts with the row. The remaining tests check exact positions, senses and shared
// edges of chosen shapes. The option is shared state read through makrin_props_option, so a test
// that wants it on must set it before calling the maker. Bodies passed through keep() are released
// in TearDown, even when an ASSERT ends a test early.
class Primitives : public ConstructorsTest {
protected:
    void TearDown() override {
        // The option outlives a test, so it is put back here. Otherwise a test that never touches
        // it, such as the cone test in its first half, would build with the setting left by the
        // one before.
        makrin_props_option.reset();
        // The bodies go before the base class tears down, while whatever its own set-up provides
        // is still in place.
        for (BODY* b : made_) b->lose();
        ConstructorsTest::TearDown();
    }
    // Hands the pointer straight back, so a maker call can be wrapped in place. A null result is
    // passed on but not stored, because TearDown calls lose() on each stored pointer; the caller
    // still has to test for null.
    BODY* keep(BODY* b) {
        if (b) made_.push_back(b);
        return b;
    }
    std::vector<BODY*> made_;
};

// One row of the table: a maker call and the topology it must give under one setting of "props".
// The maker is held as a function so that it runs inside the test, after the option is set, and
// not while the table is built.
struct count_case {
    const char* name;
    std::function<BODY*()> make;
    bool props;
    int vertices, edges, faces;
    int first_face_loops;        // loops of the shell's first face
    int first_loop_coedges;      // coedges of its first loop (0 when it has none)
    int first_surface_type;      // surface kind of the first face
};

// Rows share names such as "box" with the option off and on, so the suffix is what tells the two
// apart in a failure message.
void PrintTo(const count_case& c, std::ostream* os) { *os << c.name << (c.props ? " props" : ""); }

// With "props" on, a seam joins loops that are otherwise separate. The frustum's side goes from
// two loops of one coedge to one loop of four (rim, seam, rim, seam), which adds one edge: 2
// vertices, 3 edges, 3 faces. The cone's side has only one rim, so its loop has three. The
// flat-faced solids are the same either way, and a height of 0 leaves a single face.
const count_case count_cases[] = {
    {"box", [] { return make_parallelepiped(2, 4, 6); }, false, 8, 12, 6, 1, 4, plane_type},
    {"box", [] { return make_parallelepiped(2, 4, 6); }, true, 8, 12, 6, 1, 4, plane_type},
    {"flat box", [] { return make_parallelepiped(2, 4, 0); }, false, 4, 4, 1, 1, 4, plane_type},
    {"prism", [] { return make_prism(1, 1, 1, 3); }, false, 6, 9, 5, 1, 3, plane_type},
    {"prism", [] { return make_prism(1, 1, 1, 3); }, true, 6, 9, 5, 1, 3, plane_type},
    {"pyramid frustum", [] { return make_pyramid(2, 1, 1, 0.5, 5); }, false, 10, 15, 7, 1, 5, plane_type},
    {"pyramid", [] { return make_pyramid(2, 1, 1, 0, 4); }, false, 5, 8, 5, 1, 4, plane_type},
    {"pyramid", [] { return make_pyramid(2, 1, 1, 0, 4); }, true, 5, 8, 5, 1, 4, plane_type},
    {"flat pyramid", [] { return make_pyramid(0, 1, 1, 0.5, 4); }, false, 4, 4, 1, 1, 4, plane_type},
    {"frustum", [] { return make_frustum(2, 1, 1, 0.5); }, false, 2, 2, 3, 2, 1, cone_type},
    {"frustum", [] { return make_frustum(2, 1, 1, 0.5); }, true, 2, 3, 3, 1, 4, cone_type},
    {"cone", [] { return make_frustum(2, 1, 1, 0); }, false, 2, 2, 2, 2, 1, cone_type},
    {"cone", [] { return make_frustum(2, 1, 1, 0); }, true, 2, 2, 2, 1, 3, cone_type},
    {"cylinder", [] { return make_cylinder(2, 1, 1); }, false, 2, 2, 3, 2, 1, cone_type},
    {"sphere", [] { return make_sphere(1); }, false, 0, 0, 1, 0, 0, sphere_type},
    {"sphere", [] { return make_sphere(1); }, true, 1, 1, 2, 1, 1, sphere_type},
    {"ring torus", [] { return make_torus(3, 1); }, false, 0, 0, 1, 0, 0, torus_type},
    {"ring torus", [] { return make_torus(3, 1); }, true, 1, 2, 1, 1, 4, torus_type},
    {"apple torus", [] { return make_torus(1, 2); }, false, 2, 2, 1, 2, 1, torus_type},
    {"apple torus", [] { return make_torus(1, 2); }, true, 2, 1, 1, 1, 2, torus_type},
    {"lemon torus", [] { return make_torus(-1, 2); }, false, 2, 2, 1, 2, 1, torus_type},
    {"lemon torus", [] { return make_torus(-1, 2); }, true, 2, 1, 1, 1, 2, torus_type},
    {"vortex torus", [] { return make_torus(1, 1); }, false, 2, 2, 1, 2, 1, torus_type},
    {"vortex torus", [] { return make_torus(1, 1); }, true, 2, 1, 1, 1, 2, torus_type},
    {"cylinder", [] { return make_cylinder(2, 1, 1); }, true, 2, 3, 3, 1, 4, cone_type},
};

class PrimitiveCounts : public Primitives, public ::testing::WithParamInterface<count_case> {};

TEST_P(PrimitiveCounts, CountsAndFirstFace) {
    const count_case& c = GetParam();
    // This must come before c.make(), since the maker runs under whatever the option says at that
    // moment.
    makrin_props_option.set(c.props ? 1 : 0);
    BODY* body = keep(c.make());
    // An ASSERT and not an EXPECT, because the lines below follow pointers from the body.
    ASSERT_NE(body, nullptr);
    topology_counts n = count_topology(body);
    EXPECT_EQ(n.vertices, c.vertices);
    EXPECT_EQ(n.edges, c.edges);
    EXPECT_EQ(n.faces, c.faces);
    FACE* first = body->lump()->shell()->first_face();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(static_cast<int>(loops_of(first).size()), c.first_face_loops);
    // A whole sphere or ring torus without "props" is one face with no boundary, so its loop
    // pointer is null and counts as 0 coedges.
    int first_loop = first->loop() ? static_cast<int>(coedges_of(first->loop()).size()) : 0;
    EXPECT_EQ(first_loop, c.first_loop_coedges);
    EXPECT_EQ(first->geometry()->equation().type(), c.first_surface_type);
}

INSTANTIATE_TEST_SUITE_P(EveryMaker, PrimitiveCounts, ::testing::ValuesIn(count_cases));

// The sizes 2, 4 and 6 are full lengths and the box is centred on the origin, so the corners lie
// at ±1, ±2, ±3. The three sizes differ so that swapped axes would show up.
TEST_F(Primitives, BoxCornersAndTopFaceLoopStart) {
    BODY* body = keep(make_parallelepiped(2, 4, 6));
    FACE* top = body->lump()->shell()->first_face();
    const plane& top_plane = static_cast<const plane&>(top->geometry()->equation());
    EXPECT_NEAR(top_plane.root_point().z(), 3.0, 1e-15);
    EXPECT_EQ(top->sense(), FORWARD);
    COEDGE* start = top->loop()->start();
    EXPECT_TRUE(same_point(start->start_pos(), position(1, -2, 3)));
    EXPECT_TRUE(same_point(start->end_pos(), position(1, 2, 3)));
    ENTITY_LIST vertices;
    // Six faces of four coedges offer 24 start vertices, but each corner is shared by three faces.
    // The count of 8 therefore holds only if neighbouring faces share vertex objects and the list
    // keeps a repeated vertex once.
    for (FACE* f : faces_of(body))
        for (COEDGE* c : coedges_of(f->loop())) vertices.add(c->start());
    ASSERT_EQ(vertices.iteration_count(), 8);
    for (int i = 0; i < vertices.count(); ++i) {
        position p = vertex_at(static_cast<VERTEX*>(vertices[i]));
        EXPECT_DOUBLE_EQ(std::fabs(p.x()), 1.0);
        EXPECT_DOUBLE_EQ(std::fabs(p.y()), 2.0);
        EXPECT_DOUBLE_EQ(std::fabs(p.z()), 3.0);
    }
    // The list reads top, bottom, then the side faces from the last corner to the first.
    FACE* bottom = top->next_face();
    EXPECT_EQ(bottom->sense(), REVERSED);
    EXPECT_NEAR(static_cast<const plane&>(bottom->geometry()->equation()).root_point().z(), -3.0, 1e-15);
    FACE* last_side = bottom->next_face();
    // Side face 3 runs from corner 3 (−1, −2) down and along to corner 0 (1, −2): y = −2.
    COEDGE* side_start = last_side->loop()->start();
    EXPECT_TRUE(same_point(side_start->start_pos(), position(-1, -2, 3)));
    EXPECT_TRUE(same_point(side_start->end_pos(), position(-1, -2, -3)));
}

// With height 0 the top and bottom fall together, so one face has to bound empty space on both
// sides. Its corners lie at z = 0.
TEST_F(Primitives, FlatPolygonIsOneDoubleSidedFace) {
    BODY* body = keep(make_parallelepiped(2, 4, 0));
    std::vector<FACE*> faces = faces_of(body);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0]->sides(), DOUBLE_SIDED);
    EXPECT_EQ(faces[0]->cont(), BOTH_OUTSIDE);
    for (COEDGE* c : coedges_of(faces[0]->loop())) {
        position p = c->start_pos();
        EXPECT_DOUBLE_EQ(std::fabs(p.x()), 1.0);
        EXPECT_DOUBLE_EQ(std::fabs(p.y()), 2.0);
        EXPECT_DOUBLE_EQ(p.z(), 0.0);
    }
}

TEST_F(Primitives, PrismCornersUseTheFixedPolygonAngle) {
    BODY* body = keep(make_prism(1, 1, 1, 3));
    // The bottom loop runs B0, B2, B1; B_i at angle (i − 0.5)·120° with π = 3.1415926535898.
    FACE* bottom = body->lump()->shell()->first_face()->next_face();
    std::vector<COEDGE*> ring = coedges_of(bottom->loop());
    ASSERT_EQ(ring.size(), 3u);
    // The loop takes edge 0 (B1 to B0), then edge 2 (B0 to B2), then edge 1 (B2 to B1), which
    // gives the starts 1, 0, 2.
    const int corner_of_start[3] = {1, 0, 2};  // bottom edge k runs from B_(k+1) to B_k
    for (int k = 0; k < 3; ++k) {
        // For k = 0 the corner is 1 and the angle is 0.5 / 3 · 2 = 1/3 of a half turn, or 60°, so
        // x is about 0.5. Corner 0 lies at −60° and corner 2 at 180°. EXPECT_DOUBLE_EQ allows only
        // 4 units in the last place, so the expected angle needs the same rounded constant as the
        // maker.
        double a = (corner_of_start[k] - 0.5) / 3 * 2 * rounded_half_turn;
        position p = ring[k]->start_pos();
        EXPECT_DOUBLE_EQ(p.x(), std::cos(a));
        EXPECT_DOUBLE_EQ(p.y(), std::sin(a));
        EXPECT_DOUBLE_EQ(p.z(), -0.5);
    }
}

// A top radius of 0 leaves no top face: one bottom and four sides make five. Height 2 about the
// origin puts the apex at z = 1, and each side's loop starts there.
TEST_F(Primitives, PyramidApexAndTriangularSides) {
    BODY* body = keep(make_pyramid(2, 1, 1, 0, 4));
    std::vector<FACE*> faces = faces_of(body);
    ASSERT_EQ(faces.size(), 5u);
    EXPECT_EQ(coedges_of(faces[0]->loop()).size(), 4u);  // the bottom comes first
    for (std::size_t i = 1; i < faces.size(); ++i) {
        std::vector<COEDGE*> ring = coedges_of(faces[i]->loop());
        ASSERT_EQ(ring.size(), 3u);
        EXPECT_TRUE(same_point(ring[0]->start_pos(), position(0, 0, 1)));
    }
}

TEST_F(Primitives, ConeApexIsADegenerateEdgeOrASeam) {
    BODY* off = keep(make_frustum(2, 1, 1, 0));
    FACE* cone_face = off->lump()->shell()->first_face();
    LOOP* apex_loop = cone_face->loop()->next();
    ASSERT_NE(apex_loop, nullptr);
    EDGE* apex = apex_loop->start()->edge();
    // With the option off, the apex has a loop of its own whose edge has a vertex but no curve.
    // Code that walks the edges must allow for null geometry here.
    EXPECT_EQ(apex->geometry(), nullptr);
    EXPECT_TRUE(same_point(vertex_at(apex->start()), position(0, 0, 1)));

    makrin_props_option.set(1);
    BODY* on = keep(make_frustum(2, 1, 1, 0));
    std::vector<COEDGE*> ring = coedges_of(on->lump()->shell()->first_face()->loop());
    ASSERT_EQ(ring.size(), 3u);
    // Coedges 1 and 2 are the same seam edge, walked up from the rim at (1, 0, −1) to the apex and
    // back down. The apex is then just the seam's end vertex, so no edge without a curve is
    // needed.
    EXPECT_EQ(ring[1]->edge(), ring[2]->edge());
    EXPECT_TRUE(same_point(ring[1]->start_pos(), position(1, 0, -1)));
    EXPECT_TRUE(same_point(ring[1]->end_pos(), position(0, 0, 1)));
    for (COEDGE* c : ring) EXPECT_NE(c->edge()->geometry(), nullptr);
}

// The radii at the bottom are 1 along x and 2 along y, and the last argument, 0.5, is the x radius
// at the top. The ratio stays 1 : 2, so the top's y radius is 1. The cone's base ellipse is taken
// at mid-height, where the y radius is (2 + 1) / 2 = 1.5.
TEST_F(Primitives, EllipticFrustumAlongY) {
    BODY* body = keep(make_frustum(2, 1, 2, 0.5));
    FACE* cone_face = body->lump()->shell()->first_face();
    const cone& side = static_cast<const cone&>(cone_face->geometry()->equation());
    EXPECT_NEAR(side.base().major_axis().len(), 1.5, 1e-12);
    EXPECT_NEAR(std::fabs(side.base().major_axis().y()), 1.5, 1e-12);
    EXPECT_NEAR(side.base().radius_ratio(), 0.5, 1e-15);
    FACE* top = cone_face->next_face()->next_face();
    ASSERT_NE(top, nullptr);
    const ellipse& rim = static_cast<const ellipse&>(top->loop()->start()->edge()->geometry()->equation());
    EXPECT_NEAR(rim.major_axis().len(), 1.0, 1e-12);   // along y
    EXPECT_NEAR(rim.minor_radius(), 0.5, 1e-12);       // along x
    // The major axis is along y, yet the rim's vertex still sits on the x axis, here at the end of
    // the minor axis.
    EXPECT_TRUE(same_point(vertex_at(top->loop()->start()->edge()->start()), position(0.5, 0, 1)));
}

TEST_F(Primitives, CylinderConeHasZeroSine) {
    BODY* body = keep(make_cylinder(2, 1, 1));
    const cone& side = static_cast<const cone&>(body->lump()->shell()->first_face()->geometry()->equation());
    // Compared exactly: a tiny non-zero sine would describe a very slender cone instead of a
    // cylinder.
    EXPECT_EQ(side.sine_angle(), 0.0);
    EXPECT_TRUE(side.cylinder());
}

TEST_F(Primitives, SphereWithPropsSharesOneSurface) {
    makrin_props_option.set(1);
    BODY* body = keep(make_sphere(1));
    std::vector<FACE*> faces = faces_of(body);
    ASSERT_EQ(faces.size(), 2u);
    // Both faces point to one surface object, not to two equal ones. Their single common edge is
    // used once in each direction, as two neighbouring faces require.
    EXPECT_EQ(faces[0]->geometry(), faces[1]->geometry());
    COEDGE* lower = faces[0]->loop()->start();
    COEDGE* upper = faces[1]->loop()->start();
    EXPECT_EQ(lower->sense(), REVERSED);
    EXPECT_EQ(upper->sense(), FORWARD);
    EXPECT_EQ(lower->edge(), upper->edge());
    EXPECT_TRUE(same_point(vertex_at(upper->edge()->start()), position(1, 0, 0)));
}

// z0 is the height at which the surface crosses its own axis, the root of minor² − major². For
// radii 1 and 2 that is √(4 − 1) = √3, and the sign of the major radius makes no difference.
struct torus_apex_case {
    double major, minor, z0;
};

TEST_F(Primitives, TorusVerticesWhereItMeetsItsAxis) {
    // With equal radii the formula gives 0 and the two crossings would fall together. The expected
    // height is √(0.5 · resabs) instead, which keeps the upper and lower vertices apart.
    const torus_apex_case cases[] = {
        {1, 2, std::sqrt(3.0)},
        {1, 1, std::sqrt(0.5 * resabs)},
        {-1, 2, std::sqrt(3.0)},
    };
    for (const torus_apex_case& c : cases) {
        BODY* body = keep(make_torus(c.major, c.minor));
        FACE* face = body->lump()->shell()->first_face();
        std::vector<LOOP*> loops = loops_of(face);
        ASSERT_EQ(loops.size(), 2u);
        EXPECT_NEAR(vertex_at(loops[0]->start()->edge()->start()).z(), c.z0, 1e-15) << c.major << " " << c.minor;
        EXPECT_NEAR(vertex_at(loops[1]->start()->edge()->start()).z(), -c.z0, 1e-15) << c.major << " " << c.minor;
    }
}

// One loop covers the whole torus: two edges, each used once in each direction, meet at a single
// vertex. The outermost point on x is 3 + 1 = 4, and 1 vertex − 2 edges + 1 face gives 0, as a
// torus must.
TEST_F(Primitives, RingTorusWithPropsHasOneVertexOnTheOutside) {
    makrin_props_option.set(1);
    BODY* body = keep(make_torus(3, 1));
    std::vector<COEDGE*> ring = coedges_of(body->lump()->shell()->first_face()->loop());
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_TRUE(same_point(vertex_at(ring[0]->edge()->start()), position(4, 0, 0)));
    const REVBIT senses[4] = {FORWARD, REVERSED, REVERSED, FORWARD};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ring[i]->sense(), senses[i]);
    EXPECT_EQ(ring[0]->edge(), ring[2]->edge());
    EXPECT_EQ(ring[1]->edge(), ring[3]->edge());
}

}  // namespace
