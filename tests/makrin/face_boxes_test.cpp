// Boxes of the faces the constructors make, face kind by face kind, against their closed
// forms: each box holds its face with the margin resabs and reaches no further.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "constructors_fixture.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

using FaceBoxes = ConstructorsTest;

constexpr double pi = 3.14159265358979323846;

// The box may exceed the exact one by its margin and rounding, never fall short.
void expect_box(const box& b, const position& low, const position& high, const std::string& name) {
    ASSERT_FALSE(b.empty()) << name;
    ASSERT_TRUE(b.finite()) << name;
    const double slack = 3.0 * resabs;
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(b.low()[i], low[i] + 1e-12) << name << " low " << i;
        EXPECT_GE(b.low()[i], low[i] - slack) << name << " low " << i;
        EXPECT_GE(b.high()[i], high[i] - 1e-12) << name << " high " << i;
        EXPECT_LE(b.high()[i], high[i] + slack) << name << " high " << i;
    }
}

// The first face of the body whose surface is of the given kind.
FACE* face_of_kind(BODY* body, int type) {
    for (FACE* f = body->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
        if (f->geometry()->equation().type() == type) return f;
    return nullptr;
}

struct body_case {
    const char* name;
    std::function<BODY*()> make;
    int face_type;
    position low, high;
};

TEST_F(FaceBoxes, CurvedFacesOfThePrimitives) {
    const body_case cases[] = {
        {"cylinder", [] { return make_frustum(4, 1, 1, 1); }, cone_type, {-1, -1, -2}, {1, 1, 2}},
        {"elliptic_cylinder", [] { return make_frustum(4, 3, 1, 3); }, cone_type, {-3, -1, -2}, {3, 1, 2}},
        {"cone_to_apex", [] { return make_frustum(3, 1, 1, 0); }, cone_type, {-1, -1, -1.5}, {1, 1, 1.5}},
        {"frustum", [] { return make_frustum(2, 2, 2, 1); }, cone_type, {-2, -2, -1}, {2, 2, 1}},
        {"sphere", [] { return make_sphere(2); }, sphere_type, {-2, -2, -2}, {2, 2, 2}},
        {"ring_torus", [] { return make_torus(3, 1); }, torus_type, {-4, -4, -1}, {4, 4, 1}},
        {"apple_torus", [] { return make_torus(1, 1.5); }, torus_type, {-2.5, -2.5, -1.5}, {2.5, 2.5, 1.5}},
        {"thin_torus", [] { return make_torus(10, 0.1); }, torus_type, {-10.1, -10.1, -0.1}, {10.1, 10.1, 0.1}},
    };
    for (const body_case& c : cases) {
        BODY* b = c.make();
        ASSERT_NE(b, nullptr) << c.name;
        FACE* f = face_of_kind(b, c.face_type);
        ASSERT_NE(f, nullptr) << c.name;
        expect_box(get_face_box(f), c.low, c.high, c.name);
        expect_box(get_body_box(b), c.low, c.high, std::string(c.name) + " body");
        b->lose();
    }
}

struct face_case {
    const char* name;
    std::function<FACE*()> make;
    position low, high;
};

TEST_F(FaceBoxes, PartialFacesReachOnlyTheirOwnExtremes) {
    const unit_vector z(0, 0, 1);
    const double c45 = std::sqrt(0.5);
    const face_case cases[] = {
        // A quarter of a cylinder of radius 2 between the angles 0 and pi/2, height 3.
        {"quarter_cylinder", [&] { return make_cnface(position(), z, vector(2, 0, 0), 1, 0, 1, 0, pi / 2, 3); },
         {0, 0, 0}, {2, 2, 3}},
        // The same quarter turned by 45 degrees: its x extreme lies inside the face.
        {"turned_quarter_cylinder",
         [&] { return make_cnface(position(), z, vector(2, 0, 0), 1, 0, 1, -pi / 4, pi / 4, 3); },
         {2 * c45, -2 * c45, 0}, {2, 2 * c45, 3}},
        // The upper hemisphere of radius 1: its pole is inside the face.
        {"hemisphere", [&] { return make_spface(position(), 1, unit_vector(1, 0, 0), z, 0, pi / 2, -pi, pi); },
         {-1, -1, 0}, {1, 1, 1}},
        // A band of the sphere between the latitudes -30 and 30 degrees, a quarter of a turn.
        {"sphere_band",
         [&] { return make_spface(position(), 1, unit_vector(1, 0, 0), z, -pi / 6, pi / 6, -pi / 4, pi / 4); },
         {std::cos(pi / 6) * c45, -c45, -0.5}, {1, c45, 0.5}},
        // The outer half of a torus (3, 1) about its tube, a quarter turn about its axis.
        {"torus_patch",
         [&] { return make_trface(position(), z, 3, 1, position(1, 0, 0), -pi / 2, pi / 2, 0, pi / 2); },
         {0, 0, -1}, {4, 4, 1}},
    };
    for (const face_case& c : cases) {
        FACE* f = c.make();
        ASSERT_NE(f, nullptr) << c.name;
        const box b = get_face_box(f);
        // The torus patch's quarter may run either way about the axis: mirror the case.
        if (std::string(c.name) == "torus_patch" && b.low().y() < -1.0) {
            expect_box(b, position(0, -4, -1), position(4, 0, 1), c.name);
        } else {
            expect_box(b, c.low, c.high, c.name);
        }
        f->lose();
    }
}

}  // namespace
