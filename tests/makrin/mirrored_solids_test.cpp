// Mirrored and point-reflected primitives stay solids: their volumes keep their sign and
// size, and points inside and outside keep their containment, whether the reflection is
// applied as a placement or to the geometry.
#include "constructors_fixture.hxx"

#include "crossor.hxx"
#include "solcore.hxx"

#include <functional>
#include <numbers>

namespace {

// Measures each solid unmoved, then carries it through each reflection and asks for the same
// volume and containment again. The unmoved run comes first and sets the reference, so a later
// failure points to the reflection and not to the solid or the chosen points. Each combination
// gets a fresh body, so transforms don't pile up.
struct solid_case {
    const char* name;
    std::function<BODY*()> make;
    position inside;    // a point inside the unmoved solid
    position outside;   // a point outside it
};

// Runs a maker that fills `body` and returns the body.
BODY* made(const std::function<outcome(BODY*&)>& maker) {
    // Stays null if the maker fails without setting it. The check is an EXPECT because a fatal
    // assertion can't be used in a function that returns a value.
    BODY* body = nullptr;
    outcome result = maker(body);
    EXPECT_TRUE(result.ok()) << result.error_message();
    return body;
}

double volume_of(BODY* body) {
    int count = 0;
    // Selector 2, the volume alone, with its sign kept.
    return body_mass_pr(body, plane(position(0, 0, 0), unit_vector(0, 0, 1)), 2, 1e-6, count)
        .zeroth_moment();
}

class MirroredSolids : public ConstructorsTest {};

TEST_F(MirroredSolids, KeepTheirVolumeAndContainment) {
    // Most outside points lie within the solid's bounding box, so a box test alone would not pass:
    // the torus uses its hole, and the cone's x = 1.4 is beyond the radius 1.025 at z = 1.9 though
    // within the base radius 2.
    const solid_case solids[] = {
        {"cuboid", [] { return made([](BODY*& b) { return api_make_cuboid(2, 3, 4, b); }); },
         position(0.5, 1.0, 1.5), position(1.5, 0, 0)},
        {"cylinder", [] { return made([](BODY*& b) { return api_make_frustum(4, 1, 1, 1, b); }); },
         position(0.5, 0.3, 1.0), position(0.9, 0.9, 0.0)},
        {"cone", [] { return made([](BODY*& b) { return api_make_frustum(4, 2, 1, 1, b); }); },
         position(0.2, 0.3, -1.0), position(1.4, 0.0, 1.9)},
        {"sphere", [] { return made([](BODY*& b) { return api_make_sphere(2, b); }); },
         position(0.5, 1.0, 1.2), position(1.5, 1.5, 0.5)},
        {"torus", [] { return made([](BODY*& b) { return api_make_torus(3, 1, b); }); },
         position(3.2, 0.4, 0.5), position(0.0, 0.0, 0.0)},
    };
    // Each of these reverses handedness, −1 scaling included, since its determinant in three
    // dimensions is −1.
    const std::pair<const char*, transf> mirrors[] = {
        {"mirror x", reflect_transf(vector(1, 0, 0))},
        {"mirror oblique", reflect_transf(vector(1, 2, 3))},
        {"point reflection", scale_transf(-1.0)},
        {"mirror and move", reflect_transf(vector(0, 0, 1)) * translate_transf(vector(5, 0, 0))},
    };
    for (const solid_case& s : solids) {
        BODY* reference = s.make();
        ASSERT_NE(reference, nullptr);
        double volume = volume_of(reference);
        ASSERT_GT(volume, 0.0);
        ASSERT_EQ(point_in_body(s.inside, reference), point_inside) << s.name;
        ASSERT_EQ(point_in_body(s.outside, reference), point_outside) << s.name;
        api_del_entity(reference);
        for (const auto& [mirror_name, mirror] : mirrors) {
            for (int as_geometry = 0; as_geometry < 2; ++as_geometry) {
                SCOPED_TRACE(std::string(s.name) + ", " + mirror_name + (as_geometry ? ", geometry" : ", placement"));
                BODY* body = s.make();
                outcome moved = as_geometry ? api_transform_entity(body, mirror) : api_apply_transf(body, mirror);
                ASSERT_TRUE(moved.ok()) << moved.error_message();
                // A body turned inside out would give −V, off by twice the volume.
                EXPECT_NEAR(volume_of(body), volume, 1e-5 * volume);
                EXPECT_EQ(point_in_body(s.inside * mirror, body), point_inside);
                EXPECT_EQ(point_in_body(s.outside * mirror, body), point_outside);
                api_del_entity(body);
            }
        }
    }
}

}  // namespace
