// Model slices refuse values that give no plane: a NaN or infinite root, normal, hither or yon
// is refused with the kernel's NOT_A_NUMBER naming the argument, nothing is made, and the model
// saves the same bytes.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "save_bytes.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "solcore.hxx"

namespace {

TEST(SliceArguments, NonFiniteValuesAreRefusedNamingTheArgument) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    BODY* cube = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, cube).ok());
    ENTITY_LIST entities;
    entities.add(cube);
    const std::string before = save_bytes(entities, /*text=*/true);
    struct bad {
        position root;
        vector normal;
        double hither, yon;
        const char* argument;
    };
    const bad cases[] = {
        {position(0, 0, 0), vector(nan, 0, 1), 0.25, 0.75, "normal"},
        {position(0, 0, 0), vector(0, inf, 1), 0.25, 0.75, "normal"},
        {position(nan, 0, 0), vector(0, 0, 1), 0.25, 0.75, "root"},
        {position(0, 0, 0), vector(0, 0, 1), -inf, 0.75, "hither"},
        {position(0, 0, 0), vector(0, 0, 1), 0.25, nan, "yon"},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.argument);
        ENTITY_LIST slices;
        int done = 3;
        const outcome result = api_slice_of_model(entities, slices, c.root, c.normal, c.hither, c.yon, done);
        EXPECT_STREQ(result.error_ident(), "NOT_A_NUMBER");
        EXPECT_NE(result.detail().find(c.argument), std::string::npos) << result.detail();
        EXPECT_EQ(done, 0);
        EXPECT_EQ(slices.iteration_count(), 0);
        EXPECT_EQ(save_bytes(entities, /*text=*/true), before);
    }
    api_del_entity(cube);
}

}  // namespace
