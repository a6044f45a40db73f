// A test fixture holding a tool, a blank and their intersection graph: the constructors and
// the edge-face list are started for each test, and whatever the test left is lost after it.
#pragma once

#include "setrix_test_support.hxx"

#include "makrin.hxx"
#include "solcore/topology.hxx"

#include <gtest/gtest.h>

class tool_blank_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_constructors(), 1);
        init_attrib_efint_list(1);
    }
    void TearDown() override {
        for (BODY* b : {graph, tool, blank})
            if (b != nullptr && !b->is_lost()) b->lose();
        int_graph = nullptr;
        init_attrib_efint_list(0);
        flush_lost_entities();
        terminate_constructors();
    }
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    BODY* graph = nullptr;
};
