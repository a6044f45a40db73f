// The face error module, planar faces and conical faces: counts, corner order, senses, areas
// against closed forms and every refusal with its error.
#include <cmath>
#include <cstring>

#include "face_shape.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Builds planar and conical faces through the public api_ functions and the plain make_ functions,
// then measures the results with the helpers of face_shape.hxx. The fixture starts the
// constructors before each test; its teardown resets api_checking, so a test may switch checking
// off without restoring it. One table drives the parameterised cone test. Refusal tests start from
// a sentinel pointer and compare the outcome's error with the entries of the face error module,
// whose order the first test pins down. A face that was made is lost at the end of its test.
TEST_F(FaceMakers, ErrorModuleEntriesInOrder) {
    const char* idents[] = {"ZERO_TORUS", "ZERO_CONE", "INVALID_HALF_ANGLE", "ZERO_SPHERE", "ZERO_PLANE",
                            "PLANE_NORMAL_ZERO"};
    const char* messages[] = {"Cannot make zero area Torus", "Cannot make zero area Cone",
                              "Cannot make a Cone with the given half angle", "Cannot make zero area Sphere",
                              "Cannot make zero area Plane", "Cannot make Plane with zero length normal"};
    EXPECT_STREQ(makrin_face_errmod.path(), "makrin/zq_husk/face");
    // The index i is also what face_entry() returns, and the refusal tests compare that with
    // constants such as ZERO_CONE, so reordering the entries would break them too.
    for (int i = 0; i < 6; ++i) {
        err_mess_type code = makrin_face_errmod.message_code(i);
        EXPECT_TRUE(makrin_face_errmod.owns(code));
        EXPECT_STREQ(find_err_ident(code), idents[i]);
        EXPECT_STREQ(find_err_mess(code), messages[i]);
    }
}

// Collects the start vertex of each coedge, in loop order, from the first loop alone. That is the
// whole boundary for the planar faces used here.
std::vector<position> loop_positions(FACE* face) {
    std::vector<position> out;
    for (COEDGE* c : coedges_of(face->loop())) out.push_back(vertex_at(c->start()));
    return out;
}

TEST_F(FaceMakers, PlanarFaceRunsFromTheFirstPositionTowardsTheThird) {
    FACE* face = nullptr;
    ASSERT_TRUE(api_make_plface(position(0, 0, 0), position(0, 1, 0), position(1, 0, 0), face).ok());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(shape_of(face), (face_shape{{4}, 4, 4}));
    expect_well_linked(face);
    const plane& pl = static_cast<const plane&>(face->geometry()->equation());
    // The normal follows (p2 - p0) x (p1 - p0), here (1,0,0) x (0,1,0) = (0,0,1), so the third
    // position gives the first factor.
    EXPECT_NEAR((pl.normal() - vector(0, 0, 1)).len(), 0, 1e-12);
    std::vector<position> corners = loop_positions(face);
    // The loop visits p0, p2, p1 + p2 - p0, p1. The third corner (1,1,0) is not an argument; it
    // completes the parallelogram.
    const position expected[4] = {position(0, 0, 0), position(1, 0, 0), position(1, 1, 0), position(0, 1, 0)};
    ASSERT_EQ(corners.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((corners[i] - expected[i]).len(), 0, 1e-12) << i;
    for (COEDGE* c : coedges_of(face->loop())) {
        EXPECT_EQ(c->sense(), FORWARD);
        EXPECT_EQ(c->edge()->sense(), FORWARD);
        // Each side's straight is rooted at its start point.
        const straight& line = static_cast<const straight&>(c->edge()->geometry()->equation());
        EXPECT_NEAR((line.root_point() - vertex_at(c->edge()->start())).len(), 0, 1e-12);
    }
    EXPECT_NEAR(area_of(face), 1, 1e-9);
    // The predicate can ignore z because steps within a plane stay in it. At the middle of the
    // first side, (0.5,0,0), left is +y: (0.5,0.001,0) is covered and (0.5,-0.001,0) is not.
    expect_face_left_of_coedges(
        face, [](const position& p) { return p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1; }, 1e-3);
    face->lose();
}

TEST_F(FaceMakers, SwappedPlanarPositionsTurnTheNormalAndTheBoundary) {
    position p0(1, 2, 3), p1(4, 2, 3), p2(1, 2, 5);
    FACE* a = make_plface(p0, p1, p2);
    FACE* b = make_plface(p0, p2, p1);
    vector na = static_cast<const plane&>(a->geometry()->equation()).normal();
    vector nb = static_cast<const plane&>(b->geometry()->equation()).normal();
    EXPECT_NEAR((na + nb).len(), 0, 1e-12);
    // The index (4 - i) % 4 pairs corners 0, 1, 2, 3 of the first face with 0, 3, 2, 1 of the
    // second.
    std::vector<position> ca = loop_positions(a), cb = loop_positions(b);
    // The same corners, the second boundary running the other way from p0.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((ca[i] - cb[(4 - i) % 4]).len(), 0, 1e-12) << i;
    // The sides from p0 are perpendicular with lengths 3 and 2, so both areas are 3 * 2 = 6
    // whatever the direction of the normal.
    EXPECT_NEAR(area_of(a), 6, 1e-9);
    EXPECT_NEAR(area_of(b), 6, 1e-9);
    a->lose();
    b->lose();
}

struct plane_refusal {
    const char* name;
    position p0, p1, p2;
    // Expected index in the face error module, as face_entry() returns it.
    int entry;
};

TEST_F(FaceMakers, PlanarRefusals) {
    // ZERO_PLANE stands for a side from p0 that is shorter than resabs, PLANE_NORMAL_ZERO for two
    // long sides that are parallel. In the sliver the sides (1,0,0) and (-1, 0.1 resabs, 0) have a
    // cross product of length 0.1 resabs, too short for a normal.
    const plane_refusal cases[] = {
        {"p2 at p0", position(0, 0, 0), position(1, 0, 0), position(0, 0, 0), ZERO_PLANE},
        {"p2 at p0, p1 too", position(0, 0, 0), position(0, 0, 0), position(0, 0, 0), ZERO_PLANE},
        {"p1 within resabs of p0", position(0, 0, 0), position(0.5 * resabs, 0, 0), position(0, 1, 0), ZERO_PLANE},
        {"three on a line", position(0, 0, 0), position(1, 0, 0), position(2, 0, 0), PLANE_NORMAL_ZERO},
        {"sliver", position(0, 0, 0), position(1, 0, 0), position(-1, 0.1 * resabs, 0), PLANE_NORMAL_ZERO},
    };
    for (const plane_refusal& c : cases) {
        // The sentinel is set again for each case, so a write by one case cannot hide in the next.
        // It is only compared, never dereferenced.
        FACE* face = untouched_face;
        outcome result = api_make_plface(c.p0, c.p1, c.p2, face);
        EXPECT_EQ(face_entry(result), c.entry) << c.name;
        EXPECT_EQ(face, untouched_face) << c.name;
    }
}

// ---- conical faces ----

struct cone_case {
    const char* name;
    double ratio, sine, cosine, start, end, height;
    face_shape shape;
    // Zero means that no closed form is given and the area check is skipped.
    double area;
};

// Circular base of radius 1 about +z; the areas are those of the closed forms.
const double slant_widening = 2 / 0.8;  // a generator of the widening cone over height 2
// With sine -0.6 and cosine 0.8 the radius falls by 0.75 per unit of height, so it reaches zero at
// 4/3. A height of 5 is therefore cut there.
const double apex_distance = 0.8 / 0.6;  // R |c / s| for the narrowing cone
// Evaluates to sqrt(1 + 16/9) = 5/3, which makes the full area up to the apex 5 pi / 3.
const double apex_slant = std::sqrt(1 + apex_distance * apex_distance);

// A full turn gives two loops of one coedge each, even when one end is the apex. A partial turn
// gives one loop of four coedges, or three when the far side shrinks to the apex. The widening
// frustum grows from radius 1 to 1 + 2 * 0.75 = 2.5, hence the factor 1 + 2.5 = 3.5 times its
// slant length 2.5.
const cone_case cone_cases[] = {
    {"cylinder, full", 1, 0, 1, 0, 2 * M_PI, 2, {{1, 1}, 2, 2}, 4 * M_PI},
    {"cylinder, quarter", 1, 0, 1, 0, M_PI / 2, 2, {{4}, 4, 4}, M_PI},
    {"cylinder, quarter below", 1, 0, 1, 0, M_PI / 2, -2, {{4}, 4, 4}, M_PI},
    {"widening frustum, full", 1, 0.6, 0.8, 0, 2 * M_PI, 2, {{1, 1}, 2, 2}, M_PI * 3.5 * slant_widening},
    {"widening frustum, half", 1, 0.6, 0.8, 0, M_PI, 2, {{4}, 4, 4}, M_PI * 3.5 * slant_widening / 2},
    {"narrowing, cut at the apex, full", 1, -0.6, 0.8, 0, 2 * M_PI, 5, {{1, 1}, 2, 2}, M_PI * apex_slant},
    {"narrowing, cut at the apex, quarter", 1, -0.6, 0.8, 0, M_PI / 2, 5, {{3}, 3, 3}, M_PI * apex_slant / 4},
    {"narrowing frustum, half way", 1, -0.6, 0.8, 0, 2 * M_PI, apex_distance / 2, {{1, 1}, 2, 2},
     M_PI * 1.5 * apex_slant / 2},
    {"narrowing, widening below", 1, -0.6, 0.8, 0, 2 * M_PI, -2, {{1, 1}, 2, 2}, M_PI * 3.5 * slant_widening},
    {"narrowing, widening below, half", 1, -0.6, 0.8, M_PI / 2, 3 * M_PI / 2, -2, {{4}, 4, 4},
     M_PI * 3.5 * slant_widening / 2},
    {"widening below, beyond the apex", 1, 0.6, 0.8, 0, 2 * M_PI, -5, {{1, 1}, 2, 2}, M_PI * apex_slant},
    {"flat disc", 1, 1, 0, 0, 2 * M_PI, 1, {{1, 1}, 2, 2}, M_PI},
    {"flat sector", 1, 1, 0, 0, M_PI / 2, 1, {{3}, 3, 3}, M_PI / 4},
    // A negative sine turns a flat cone's normal to +axis; the loops still run about it.
    {"flat disc, negative sine", 1, -1, 0, 0, 2 * M_PI, 1, {{1, 1}, 2, 2}, M_PI},
    {"flat sector, negative sine", 1, -1, 0, 0, M_PI / 2, 1, {{3}, 3, 3}, M_PI / 4},
    {"elliptic cylinder, full", 0.5, 0, 1, 0, 2 * M_PI, 1, {{1, 1}, 2, 2}, 0},
};

class ConicalFaces : public FaceMakers, public ::testing::WithParamInterface<cone_case> {};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// cone_case. Failures then show the case's name instead of its raw bytes.
void PrintTo(const cone_case& c, std::ostream* os) { *os << c.name; }

TEST_P(ConicalFaces, CountsAreaAndSenses) {
    const cone_case& c = GetParam();
    FACE* face = nullptr;
    ASSERT_TRUE(api_make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), c.ratio, c.sine,
                                c.cosine, c.start, c.end, c.height, face)
                    .ok());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(shape_of(face), c.shape);
    expect_well_linked(face);
    EXPECT_EQ(face->sense(), FORWARD);
    EXPECT_GE(static_cast<const cone&>(face->geometry()->equation()).cosine_angle(), 0.0);
    if (c.area > 0) {
        EXPECT_NEAR(area_of(face), c.area, 1e-6 * c.area);
    }
    // Every vertex lies on the side of the base that the height's sign asks for.
    ENTITY_LIST vertices;
    // The list keeps one entry per vertex, so a vertex shared by two coedges is checked once.
    for (LOOP* l : loops_of(face))
        for (COEDGE* co : coedges_of(l)) vertices.add(co->start());
    for (int i = 0; i < vertices.iteration_count(); ++i) {
        double z = vertex_at(static_cast<VERTEX*>(vertices[i])).z();
        // Base vertices sit at z = 0 and satisfy either branch; the 1e-12 only absorbs rounding.
        if (c.height > 0) {
            EXPECT_GE(z, -1e-12);
        } else {
            EXPECT_LE(z, 1e-12);
        }
    }
    // Only on a circular base does atan2 agree with the angle along the ellipse for certain, so
    // elliptic cones are left out, as are full turns.
    if (c.ratio == 1 && c.end - c.start < 2 * M_PI - 1e-6) {
        // A negative height puts the far end below the base, so the bounds are sorted first.
        double low = std::min(0.0, c.height), high = std::max(0.0, c.height);
        auto covers = [&](const position& p) {
            // A flat cone lies wholly at z = 0, where height cannot tell inside from outside. The
            // rim of radius 1 has to bound it instead.
            bool within_rim = std::fabs(c.sine) != 1 || std::hypot(p.x(), p.y()) <= 1;
            return within_rim && p.z() >= low - 1e-9 && p.z() <= high + 1e-9 &&
                   in_angle_range(std::atan2(p.y(), p.x()), c.start, c.end);
        };
        // The step of 1e-4 is far larger than the 1e-9 margins in the predicate, so a point on the
        // wrong side cannot pass as rounding.
        expect_face_left_of_coedges(face, covers, 1e-4);
    }
    face->lose();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ConicalFaces, ::testing::ValuesIn(cone_cases));

TEST_F(FaceMakers, WideningConeFarEllipse) {
    FACE* face = make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1, 0.6, 0.8, 0, 2 * M_PI, 2);
    LOOP* far_loop = face->loop()->next();
    ASSERT_NE(far_loop, nullptr);
    // The far radius is 1 + 2 * 0.6 / 0.8 = 2.5, and the vertex lies on the ray of the start angle
    // 0.
    position q0 = vertex_at(far_loop->start()->start());
    EXPECT_NEAR((q0 - position(2.5, 0, 2)).len(), 0, 1e-12);
    // The two rims must run in opposite directions about the axis: the face lies above the base
    // rim and below the far one, and both need it on their left.
    EXPECT_EQ(far_loop->start()->sense(), REVERSED);
    EXPECT_EQ(face->loop()->start()->sense(), FORWARD);
    face->lose();
}

TEST_F(FaceMakers, PartialConeStartsAtTheStartAngle) {
    // On an ellipse of ratio 0.5 the vertices lie on the rays at the two angles.
    FACE* face = make_cnface(position(1, 1, 1), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0, 1, M_PI / 4,
                             M_PI / 2, 1);
    std::vector<COEDGE*> ring = coedges_of(face->loop());
    ASSERT_EQ(ring.size(), 4u);
    position p0 = vertex_at(ring[0]->start()), p1 = vertex_at(ring[1]->start());
    // Taking pi/4 as the ellipse's own parameter would give (sqrt 2, sqrt 0.5) from the centre, on
    // a ray of about 26.6 degrees. The check tells the two readings of the angle apart.
    EXPECT_NEAR(std::atan2(p0.y() - 1, p0.x() - 1), M_PI / 4, 1e-12);
    EXPECT_NEAR(std::atan2(p1.y() - 1, p1.x() - 1), M_PI / 2, 1e-12);
    EXPECT_NEAR(p0.z(), 1, 1e-12);
    // The base ellipse, the far ellipse (reversed) and two straight sides.
    EXPECT_EQ(ring[2]->sense(), REVERSED);
    EXPECT_NEAR(vertex_at(ring[2]->start()).z(), 2, 1e-12);
    face->lose();
}

TEST_F(FaceMakers, NegativeCosineIsTheSameConeReversedByThePublicFunction) {
    FACE* made = make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1, 0.6, -0.8, 0, M_PI, 2);
    FACE* opposite = make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1, -0.6, 0.8, 0, M_PI, 2);
    // The plain maker leaves the face forward; the reversal checked below belongs to the public
    // function.
    EXPECT_EQ(made->sense(), FORWARD);
    EXPECT_NEAR(area_of(made), area_of(opposite), 1e-9);
    FACE* reversed = nullptr;
    ASSERT_TRUE(api_make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1, 0.6, -0.8, 0, M_PI,
                                2, reversed)
                    .ok());
    EXPECT_EQ(reversed->sense(), REVERSED);
    EXPECT_EQ(coedges_of(reversed->loop()).front()->sense(), REVERSED);
    made->lose();
    opposite->lose();
    reversed->lose();
}

struct cone_refusal {
    const char* name;
    // Plain vectors, so that a case can hold a zero length.
    vector normal, major;
    double ratio, sine, cosine, start, end, height;
    int entry;
};

TEST_F(FaceMakers, ConicalRefusals) {
    const vector z(0, 0, 1), x(1, 0, 0);
    // Half of resabs counts as zero height and half of resnor as equal angles. The half angle is
    // refused when sine and cosine both vanish; one zero alone is a cylinder or a flat cone.
    const cone_refusal cases[] = {
        {"zero height", z, x, 1, 0, 1, 0, 1, 0.5 * resabs, ZERO_CONE},
        {"equal angles", z, x, 1, 0, 1, 1, 1 + 0.5 * resnor, 1, ZERO_CONE},
        {"ratio below resabs", z, x, 0.5 * resabs, 0, 1, 0, 1, 1, ZERO_CONE},
        {"negative ratio", z, x, -1, 0, 1, 0, 1, 1, ZERO_CONE},
        {"zero major axis", z, vector(0, 0, 0), 1, 0, 1, 0, 1, 1, ZERO_CONE},
        {"zero normal", vector(0, 0, 0), x, 1, 0, 1, 0, 1, 1, ZERO_CONE},
        {"no half angle", z, x, 1, 0, 0, 0, 1, 1, INVALID_HALF_ANGLE},
        {"tiny half angle", z, x, 1, 0.1 * resnor, 0.1 * resnor, 0, 1, 1, INVALID_HALF_ANGLE},
    };
    // With checking off the maker's own tests decide (the kernel's perpendicularity check
    // would refuse the zero axes first).
    find_option("api_checking")->set(0);
    for (const cone_refusal& c : cases) {
        FACE* face = untouched_face;
        outcome result = api_make_cnface(position(0, 0, 0), unit_vector::unit_vector_raw(c.normal.x(), c.normal.y(), c.normal.z()),
                                         c.major, c.ratio, c.sine, c.cosine, c.start, c.end, c.height, face);
        EXPECT_EQ(face_entry(result), c.entry) << c.name;
        EXPECT_EQ(face, untouched_face) << c.name;
    }
}

TEST_F(FaceMakers, ConeAxesNotPerpendicularAreRefusedOnlyWithCheckingOn) {
    FACE* face = untouched_face;
    // The major axis (1,0,1) has a component of 1 along the normal. The error is not one of the
    // face module's six, so it is compared by its identifier.
    outcome refused = api_make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 1), 1, 0, 1, 0, 1, 1, face);
    EXPECT_STREQ(find_err_ident(refused.error_number()), "NOT_PERPENDICULAR");
    EXPECT_EQ(face, untouched_face);
    find_option("api_checking")->set(0);
    EXPECT_TRUE(api_make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 1), 1, 0, 1, 0, 1, 1, face).ok());
    // Stops the test before lose() could be called on the sentinel address.
    ASSERT_NE(face, untouched_face);
    face->lose();
}

}  // namespace
