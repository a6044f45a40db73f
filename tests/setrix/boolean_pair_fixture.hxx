// A test fixture for Booleans of one tool and one blank: the Boolean library started for each
// test, the bodies lost after it, and the Boolean run with the tool forgotten once it is gone.
#pragma once

#include "setrix.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

class boolean_pair_fixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        for (BODY* b : {tool, blank})
            if (b != nullptr) delete_body(b);
        tool = blank = nullptr;
        flush_lost_entities();
        terminate_booleans();
    }
    // Runs the Boolean; on success the tool is gone and is forgotten here.
    outcome run(BOOL_TYPE type) {
        outcome result = api_boolean(tool, blank, type);
        if (result.ok()) tool = nullptr;
        return result;
    }
    BODY* tool = nullptr;
    BODY* blank = nullptr;
};
