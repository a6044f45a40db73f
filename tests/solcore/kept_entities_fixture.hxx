// A test fixture that loses every entity a test hands to keep() when the test ends, flushes
// the lost entities, and (unless the derived fixture says otherwise) checks that no entity
// outlived the test.
#pragma once

#include "solcore/entity.hxx"

#include <gtest/gtest.h>

#include <vector>

class kept_entities_test : public ::testing::Test {
protected:
    // Fixtures whose tests run public functions pass false: the frame's history keeps
    // copies of the entities it changed, so the live count need not return to its start.
    explicit kept_entities_test(bool check_live_count = true)
        : check_live_count_(check_live_count) {}

    void TearDown() override {
        for (ENTITY* e : made_)
            if (!e->is_lost()) e->lose();
        flush_lost_entities();
        if (check_live_count_) {
            EXPECT_EQ(live_entity_count(), live_at_start_);
        }
    }

    template <class T>
    T* keep(T* e) {
        made_.push_back(e);
        return e;
    }

    bool check_live_count_;
    long live_at_start_ = live_entity_count();
    std::vector<ENTITY*> made_;
};
