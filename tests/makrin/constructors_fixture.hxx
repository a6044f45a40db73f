// The fixture of the constructor tests: starts the constructors before each test, and after
// it flushes the entities it lost and stops them again.
#pragma once

#include <gtest/gtest.h>

#include "makrin.hxx"
#include "solcore/entity.hxx"

class ConstructorsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_constructors(), 1); }
    void TearDown() override {
        flush_lost_entities();
        terminate_constructors();
    }
};

// The distance between two points.
inline double distance(const position& a, const position& b) { return (a - b).len(); }

// The volume of a body (its own for a closed solid; measured against z = 0 for a sheet).
inline double body_volume(BODY* body) {
    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    EXPECT_TRUE(api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, 0.0, volume, centroid, inertia,
                                 nullptr, nullptr, accuracy)
                    .ok());
    return volume;
}

// The area of a body, face or other entity with faces.
inline double entity_area(ENTITY* entity) {
    double area = 0, accuracy = 0;
    EXPECT_TRUE(api_ent_area(entity, 0.0, area, accuracy).ok());
    return area;
}
