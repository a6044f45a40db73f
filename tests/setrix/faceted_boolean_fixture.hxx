// A test fixture for Booleans whose results are faceted: the Boolean library and the faceter
// started for each test, and both stopped after it, with the lost entities freed.
#pragma once

#include "meshor.hxx"
#include "setrix.hxx"
#include "solcore/entity.hxx"

#include <gtest/gtest.h>

class faceted_boolean_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_booleans(), 1);
        api_initialize_faceter();
    }
    void TearDown() override {
        api_terminate_faceter();
        flush_lost_entities();
        terminate_booleans();
    }
};
