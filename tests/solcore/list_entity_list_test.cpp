// ENTITY_LIST: ordered-set semantics, tombstones, walks that skip removed entries, and the
// switch to indexed lookup on long lists.
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Points made for a test and lost with it.
struct point_set {
    std::vector<APOINT*> points;
    explicit point_set(int n) {
        for (int i = 0; i < n; ++i) points.push_back(new APOINT(i, 0, 0));
    }
    ~point_set() {
        for (APOINT* p : points) p->lose();
        flush_lost_entities();
    }
};

TEST(EntityList, AddReturnsIndexAndIgnoresNullAndDuplicates) {
    point_set ps(3);
    ENTITY_LIST list;
    EXPECT_EQ(list.add(ps.points[0]), 0);
    EXPECT_EQ(list.add(ps.points[1]), 1);
    EXPECT_EQ(list.add(nullptr), -1);
    EXPECT_EQ(list.add(ps.points[0]), 0);
    EXPECT_EQ(list.add(ps.points[2]), 2);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list[1], ps.points[1]);
    EXPECT_EQ(list[3], nullptr);
    EXPECT_EQ(list[-1], nullptr);
    EXPECT_EQ(list.lookup(ps.points[2]), 2);
    EXPECT_EQ(list.lookup(nullptr), -1);
}

TEST(EntityList, RemoveLeavesTombstoneAndKeepsOtherIndices) {
    point_set ps(4);
    ENTITY_LIST list;
    for (APOINT* p : ps.points) list.add(p);
    EXPECT_EQ(list.remove(ps.points[1]), 1);
    EXPECT_EQ(list.remove(ps.points[1]), -1);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.iteration_count(), 3);
    EXPECT_EQ(list[1], LIST_ENTRY_DELETED);
    EXPECT_EQ(list.lookup(ps.points[1]), -1);
    EXPECT_EQ(list.lookup(ps.points[3]), 3);

    std::vector<ENTITY*> walked;
    list.init();
    for (ENTITY* e = list.next(); e != nullptr; e = list.next()) walked.push_back(e);
    EXPECT_EQ(walked, (std::vector<ENTITY*>{ps.points[0], ps.points[2], ps.points[3]}));

    // A removed entity added again goes to the end.
    EXPECT_EQ(list.add(ps.points[1]), 4);
    list.compact();
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.lookup(ps.points[1]), 3);
}

TEST(EntityList, WalkSeesEntriesAddedDuringTheWalk) {
    point_set ps(5);
    ENTITY_LIST list;
    list.add(ps.points[0]);
    int visited = 0;
    list.init();
    for (ENTITY* e = list.next(); e != nullptr; e = list.next()) {
        ++visited;
        int i = static_cast<int>(static_cast<APOINT*>(e)->coords().x());
        if (i + 1 < 5) list.add(ps.points[i + 1]);
        list.add(ps.points[0]);   // already held: no new entry
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(list.count(), 5);
}

// Long lists switch to the hash index; results must not change across the threshold, with
// removals and re-additions in between.
TEST(EntityList, LongListLookupAgreesWithOrder) {
    point_set ps(200);
    ENTITY_LIST list;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 200; ++i) EXPECT_EQ(list.add(ps.points[i]), i);
    for (int i = 0; i < 200; i += 3) list.remove(i);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(list.lookup(ps.points[i]), i % 3 == 0 ? -1 : i);
    EXPECT_EQ(list.add(ps.points[0]), 200);
    EXPECT_EQ(list.lookup(ps.points[0]), 200);
    ENTITY_LIST copy(list);
    EXPECT_EQ(copy.lookup(ps.points[0]), 200);
    EXPECT_EQ(copy.iteration_count(), list.iteration_count());
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.lookup(ps.points[5]), -1);
}

}  // namespace
