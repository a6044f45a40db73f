// A given surface that the boundary does not lie on, or whose geometry is not finite, is refused
// before anything is built: the body keeps its wire and saves the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "save_bytes.hxx"
#include "covering_fixture.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"

namespace {

struct bad_surface {
    const char* what;
    const surface& surf;
    const char* error;
};

std::string body_bytes(BODY* body) {
    ENTITY_LIST list;
    list.add(body);
    return save_bytes(list, /*text=*/true);
}

TEST_F(CoveringTest, SurfacesTheBoundaryIsNotOnAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const plane five_away(position(0, 0, 5), unit_vector(0, 0, 1));
    const sphere unit_sphere(position(0, 0, 0), 1.0);  // the square's corners lie 3.2 from it
    const plane nan_root(position(nan, 0, 0), unit_vector(0, 0, 1));
    const plane just_off(position(0, 0, 2 * resabs), unit_vector(0, 0, 1));
    const bad_surface cases[] = {
        {"a plane 5 away", five_away, "OUT_OF_RANGE"},
        {"a unit sphere far from the corners", unit_sphere, "OUT_OF_RANGE"},
        {"a plane with a NaN root", nan_root, "NOT_A_NUMBER"},
        {"a plane 2 resabs away", just_off, "OUT_OF_RANGE"},
    };
    BODY* body = square_wire(nullptr, -3.0, 6.0);
    const std::string before = body_bytes(body);
    for (const bad_surface& c : cases) {
        SCOPED_TRACE(c.what);
        FACE* face = nullptr;
        outcome result = api_cover_wire(wire_of(body), c.surf, face);
        EXPECT_STREQ(result.error_ident(), c.error) << result.detail();
        EXPECT_EQ(face, nullptr);
        EXPECT_EQ(body_bytes(body), before);
        ENTITY_LIST faces;
        result = api_cover_wires(body, c.surf, faces);
        EXPECT_STREQ(result.error_ident(), c.error) << result.detail();
        EXPECT_EQ(faces.count(), 0);
        EXPECT_EQ(body_bytes(body), before);
        ENTITY_LIST circuit;
        get_edges(body, circuit);
        ENTITY_LIST* circuits[1] = {&circuit};
        result = api_cover_circuits(1, circuits, c.surf, faces);
        EXPECT_STREQ(result.error_ident(), c.error) << result.detail();
        EXPECT_EQ(body_bytes(body), before);
    }
    // The plane the wire lies on, within resabs, is taken.
    const plane on(position(0, 0, resabs / 2), unit_vector(0, 0, 1));
    FACE* face = nullptr;
    ASSERT_TRUE(api_cover_wire(wire_of(body), on, face).ok());
    EXPECT_NE(face, nullptr);
    api_del_entity(body);
}

}  // namespace
