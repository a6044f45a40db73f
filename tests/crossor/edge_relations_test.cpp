// Edges against faces and edges, points on a face's boundary, entities at edge intersections
// and the checks of an edge's curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crossor/edge_relations.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/kernel_init.hxx"
#include "test_models.hxx"

using namespace test_models;

namespace {

// Starts the kernel for each test and owns what the test creates: faces wrapped in bodies go into
// made_, single edges and vertices into loose_. Relations and result lists belong to neither, so
// the tests release those themselves.
class EdgeRelations : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    // Everything is released while the kernel still runs: bodies, then loose entities, then the
    // flush of what was lost, and the shutdown last. A test left early by a failed ASSERT still
    // passes through here.
    void TearDown() override {
        made_.clear();
        for (ENTITY* e : loose_) e->lose();
        flush_lost_entities();
        terminate_kernel();
    }
    BODY* keep(FACE* faces) { return made_.keep(body_of(faces)); }
    // The points must differ, since b - a is normalised. The line is rooted at a with a unit
    // direction, so its parameter is the distance from a.
    EDGE* line_edge(position a, position b) {
        EDGE* e = new EDGE(new VERTEX(new APOINT(a)), new VERTEX(new APOINT(b)),
                           new STRAIGHT(a, normalise(b - a)), FORWARD);
        loose_.push_back(e);
        return e;
    }
    owned_bodies made_;
    std::vector<ENTITY*> loose_;
};

// Where the first code is 0, the second tells the cases apart: 0 for an edge on the face
// throughout, boundary included, 2 for one partly on it, 3 for one in its plane but wholly in the
// hole. An edge clear of the plane gives 1 and 1.
TEST_F(EdgeRelations, EdgeAgainstFace) {
    FACE* f = keep(square_with_hole())->lump()->shell()->first_face();
    struct rel_case {
        const char* name;
        position a, b;
        int first, second;
    } cases[] = {
        {"inside_the_face", {0.5, 0.5, 0}, {3.5, 0.5, 0}, 0, 0},
        {"along_the_boundary", {0, 0, 0}, {4, 0, 0}, 0, 0},
        {"across_the_hole", {0.5, 2, 0}, {3.5, 2, 0}, 0, 2},
        {"within_the_hole", {1.5, 2, 0}, {2.5, 2, 0}, 0, 3},
        {"through_the_plane", {0.5, 0.5, -1}, {0.5, 0.5, 1}, 0, 2},
        {"above_the_plane", {0.5, 0.5, 1}, {3.5, 0.5, 1}, 1, 1},
    };
    for (const rel_case& c : cases) {
        edge_entity_rel* rel = nullptr;
        ASSERT_TRUE(api_edent_rel(line_edge(c.a, c.b), f, rel).ok()) << c.name;
        EXPECT_EQ(rel->first_code, c.first) << c.name;
        EXPECT_EQ(rel->second_code, c.second) << c.name;
        rel->lose();
    }
}

TEST_F(EdgeRelations, EdgeAgainstEdge) {
    EDGE* base = line_edge({0, 0, 0}, {4, 0, 0});
    auto* same = new edge_entity_rel(line_edge({0, 0, 0}, {4, 0, 0}), base);
    EXPECT_EQ(same->first_code, 0);
    EXPECT_EQ(same->second_code, 0);
    same->lose();
    // The edges share x = 2 to x = 4. param1 is measured on the edge passed first, which starts at
    // x = 2, so the ends of the overlap are at 0 and 2, not at base's 2 and 4.
    auto* overlap = new edge_entity_rel(line_edge({2, 0, 0}, {6, 0, 0}), base);
    EXPECT_EQ(overlap->first_code, 0);
    EXPECT_EQ(overlap->second_code, 2);
    ASSERT_NE(overlap->cci_list, nullptr);
    ASSERT_NE(overlap->cci_list->next, nullptr);
    EXPECT_NEAR(overlap->cci_list->param1, 0.0, 1e-6);
    EXPECT_NEAR(overlap->cci_list->next->param1, 2.0, 1e-6);
    overlap->lose();
    // The edges meet in the single point (1, 0, 0) without overlapping: that gives first code 1
    // and no list.
    auto* crossing = new edge_entity_rel(line_edge({1, -1, 0}, {1, 1, 0}), base);
    EXPECT_EQ(crossing->first_code, 1);
    EXPECT_EQ(crossing->cci_list, nullptr);
    crossing->lose();
}

TEST_F(EdgeRelations, PointsOnTheBoundary) {
    FACE* f = keep(square_with_hole())->lump()->shell()->first_face();
    ENTITY* where = nullptr;
    // Two sides of the hole meet at this corner, and the vertex is reported rather than either
    // coedge.
    EXPECT_TRUE(zq_point_on_boundary(position(1, 1, 0), f, where));
    EXPECT_NE(dynamic_cast<VERTEX*>(where), nullptr);
    EXPECT_TRUE(zq_point_on_boundary(position(2, 3, 0), f, where));
    ASSERT_NE(dynamic_cast<COEDGE*>(where), nullptr);
    // The height of its start shows that the coedge is the hole's side along y = 3.
    EXPECT_NEAR(static_cast<COEDGE*>(where)->start_pos().y(), 3.0, 1e-12);
    EXPECT_FALSE(zq_point_on_boundary(position(2, 2, 0), f, where));
    // The pointer still held the coedge from the call before, so a miss has to clear it.
    EXPECT_EQ(where, nullptr);
    EXPECT_TRUE(zq_same_point(position(0, 0, 0), position(0, 0, 5e-7)));
    EXPECT_FALSE(zq_same_point(position(0, 0, 0), position(0, 0, 2e-6)));
}

TEST_F(EdgeRelations, EntitiesAtIntersections) {
    EDGE* a = line_edge({0, 0, 0}, {4, 0, 0});
    ENTITY_LIST ents;
    ASSERT_TRUE(api_ed_inters_to_ents(a, line_edge({1, -1, 0}, {1, 1, 0}), ents).ok());
    ASSERT_EQ(ents.iteration_count(), 1);
    auto* v = dynamic_cast<VERTEX*>(ents[0]);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v, a->start());
    EXPECT_LT((v->geometry()->coords() - position(1, 0, 0)).len(), 1e-9);
    // This vertex was made for the meeting and is no part of edge a, so the fixture has to release
    // it.
    loose_.push_back(v);
    // A meeting at the edge's end is its end vertex.
    ENTITY_LIST at_end;
    ASSERT_TRUE(api_ed_inters_to_ents(a, line_edge({4, -1, 0}, {4, 1, 0}), at_end).ok());
    ASSERT_EQ(at_end.iteration_count(), 1);
    // Compared by identity, not by position. It belongs to a and so is not added to loose_.
    EXPECT_EQ(at_end[0], a->end());
}

TEST_F(EdgeRelations, LoopedSplineCrossesItself) {
    // Through these points the curve runs out along y = 0, turns back over itself and comes
    // down across its first stretch near x = 1.75.
    const position pts[] = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {2, 2, 0}, {1.5, 1, 0}, {2, -1, 0}};
    intcurve looped(bs3_curve_interp(6, pts, nullptr, nullptr));
    EDGE* e = new EDGE(new VERTEX(new APOINT(pts[0])), new VERTEX(new APOINT(pts[5])), new INTCURVE(looped), FORWARD);
    loose_.push_back(e);
    curve_curve_int* self = nullptr;
    ASSERT_TRUE(api_ed_self_inters(e, self).ok());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->next, nullptr);
    EXPECT_LT(self->param1, self->param2);
    EXPECT_LT((looped.eval_position(self->param1) - looped.eval_position(self->param2)).len(), 1e-5);
    // The spline only interpolates its points, so its first stretch may bow slightly off y = 0;
    // hence the wide tolerance.
    EXPECT_NEAR(self->int_point.y(), 0.0, 0.2);
    delete_curve_curve_ints(self);
    check_status_list* list = nullptr;
    // The call succeeds even for a faulty edge; the faults come back in the list, which is
    // searched whole because other entries may stand beside the one wanted.
    ASSERT_TRUE(api_check_edge(e, list).ok());
    bool flagged = false;
    for (check_status_list* s = list; s != nullptr; s = s->next) flagged |= s->status == check_self_intersects;
    EXPECT_TRUE(flagged);
    delete_check_status_list(list);
}

TEST_F(EdgeRelations, EdgeChecks) {
    // A sound circle and a sound segment have no faults and no self-intersections.
    EDGE* circle = circle_edge(position(), unit_vector(0, 0, 1), 2.0);
    loose_.push_back(circle);
    check_status_list* list = nullptr;
    ASSERT_TRUE(api_check_edge(circle, list).ok());
    EXPECT_EQ(list, nullptr);
    curve_curve_int* self = nullptr;
    // The point where the circle closes on itself does not count as a self-intersection.
    ASSERT_TRUE(api_ed_self_inters(circle, self).ok());
    EXPECT_EQ(self, nullptr);
    // A circle edge between two different vertices on the same point is wrongly closed.
    EDGE* open_circle = new EDGE(new VERTEX(new APOINT(position(2, 0, 0))), new VERTEX(new APOINT(position(2, 0, 0))),
                                 new ELLIPSE(position(), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0), FORWARD);
    loose_.push_back(open_circle);
    ASSERT_TRUE(api_check_edge(open_circle, list).ok());
    ASSERT_NE(list, nullptr);
    bool bad_closure = false;
    for (check_status_list* s = list; s != nullptr; s = s->next) bad_closure |= s->status == check_bad_closure;
    EXPECT_TRUE(bad_closure);
    delete_check_status_list(list);
    // An edge without curve is refused by the argument check.
    EDGE* bare = new EDGE(new VERTEX(new APOINT(position())), new VERTEX(new APOINT(position(1, 0, 0))), nullptr, FORWARD);
    loose_.push_back(bare);
    EXPECT_FALSE(api_check_edge(bare, list).ok());
}

}  // namespace
