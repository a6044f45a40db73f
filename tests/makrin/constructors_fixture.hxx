// The fixture of the constructor tests: starts the constructors before each test, and after
// it flushes the entities it lost and stops them again.
#pragma once

#include <gtest/gtest.h>

#include "mass_checks.hxx"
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

