// Shared by the stitching tests: a fixture that deletes the bodies a test made, and counts of
// the entities of one kind below an entity.
#pragma once

#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

#include <gtest/gtest.h>

#include <vector>

inline int count_of(ENTITY* owner, void (*collect)(ENTITY*, ENTITY_LIST&)) {
    ENTITY_LIST list;
    collect(owner, list);
    return list.iteration_count();
}

class stitch_fixture : public ::testing::Test {
protected:
    void TearDown() override {
        for (BODY* b : made_)
            if (b != nullptr && !b->is_lost()) api_del_entity(b);
    }
    BODY* keep(BODY* b) {
        made_.push_back(b);
        return b;
    }

private:
    std::vector<BODY*> made_;
};
