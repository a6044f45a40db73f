// Transformed copies of edges and edge intersection records turned into entities.
#include <gtest/gtest.h>

#include <cmath>

#include "crossor/intersections.hxx"
#include "makrin.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "constructors_fixture.hxx"

namespace {

// Copies edges under a transform and turns edge intersection records into vertices. The copy tests
// compare original and copy by position, parameter range and sense, and require separate vertices
// and curves. The record test expects the edge's own vertices at its ends and a new vertex between
// them. The remaining tests cover refused input, with argument checking on and off, and an
// interrupt in mid-copy, where no new entity may survive.
class UtilityEdges : public ConstructorsTest {};

// Stands for an output that was never assigned. It is compared as an address and must not be
// dereferenced.
EDGE* const untouched_edge = reinterpret_cast<EDGE*>(0x10);

}  // namespace

TEST_F(UtilityEdges, CopiesAreMovedPointForPoint) {
    // The expected points below are the original's points times this same transform, so no moved
    // coordinates have to be worked out by hand.
    const transf move = rotate_transf(M_PI / 3, vector(1, 1, 1)) * translate_transf(vector(1, -2, 0.5));
    // The last column is the number of distinct vertices. The circle runs over a full 2 pi, so its
    // start and end are one vertex, and its copy must share one as well.
    struct { const char* name; EDGE* edge; int vertices; } cases[] = {
        {"line", make_edge_line(position(0, 0, 0), position(3, 1, 0)), 2},
        {"half ellipse", make_edge_ellipse(position(1, 1, 1), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0, M_PI), 2},
        {"closed circle", make_edge_ellipse(position(0, 0, 0), unit_vector(0, 1, 0), vector(0, 0, 1), 1, 0, 2 * M_PI), 1},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.edge, nullptr) << c.name;
        EDGE* copy = untouched_edge;
        ASSERT_TRUE(api_trans_edge(c.edge, move, copy).ok()) << c.name;
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, c.edge);
        EXPECT_EQ(copy->owner(), nullptr);
        EXPECT_EQ((copy->start() == copy->end()) ? 1 : 2, c.vertices) << c.name;
        // Vertices and curve must be new objects, since original and copy are lost separately at
        // the end of the loop.
        EXPECT_NE(copy->start(), c.edge->start());
        EXPECT_NE(copy->geometry(), c.edge->geometry());
        EXPECT_EQ(copy->sense(), c.edge->sense());
        EXPECT_LT(distance(copy->start_pos(), c.edge->start_pos() * move), 1e-9) << c.name;
        EXPECT_LT(distance(copy->end_pos(), c.edge->end_pos() * move), 1e-9) << c.name;
        const curve& given = c.edge->geometry()->equation();
        const curve& moved = copy->geometry()->equation();
        // The length of the parameter range has to be kept, but the copy's range may start at
        // another value, so the samples below use fractions of each range.
        EXPECT_NEAR(copy->end_param() - copy->start_param(), c.edge->end_param() - c.edge->start_param(), 1e-9);
        // Twenty-one samples with both ends included. At i = 10, s is 0.5 and the middle of one
        // range is compared with the middle of the other.
        for (int i = 0; i <= 20; ++i) {
            const double s = i / 20.0;
            const double t = c.edge->start_param() + s * (c.edge->end_param() - c.edge->start_param());
            const double u = copy->start_param() + s * (copy->end_param() - copy->start_param());
            EXPECT_LT(distance(moved.eval_position(u), given.eval_position(t) * move), 1e-9) << c.name << " " << i;
        }
        c.edge->lose();
        copy->lose();
    }
}

TEST_F(UtilityEdges, CopyWithoutTransformOrCurveAndOfAReversedEdge) {
    EDGE* line = make_edge_line(position(1, 2, 3), position(4, 5, 6));
    // Reversing the sense does not swap the vertices, so the copy is expected to start at (1, 2,
    // 3) still and to carry the reversed sense.
    line->set_sense(REVERSED);
    EDGE* copy = nullptr;
    // NULL_REF means no transform: the copy stands in the same place but still gets a curve of its
    // own.
    ASSERT_TRUE(api_trans_edge(line, NULL_REF, copy).ok());
    EXPECT_EQ(copy->sense(), REVERSED);
    EXPECT_LT(distance(copy->start_pos(), position(1, 2, 3)), 1e-15);
    EXPECT_LT(distance(copy->end_pos(), position(4, 5, 6)), 1e-15);
    EXPECT_NEAR(copy->start_param(), line->start_param(), 1e-12);
    EXPECT_NEAR(copy->end_param(), line->end_param(), 1e-12);
    EXPECT_NE(copy->geometry(), line->geometry());

    // An edge without a curve still has two vertices to move: its end goes from (1, 0, 0) to (1,
    // 0, 2), and the copy has no curve either.
    EDGE* bare = new EDGE(new VERTEX(new APOINT(position(0, 0, 0))), new VERTEX(new APOINT(position(1, 0, 0))), nullptr);
    EDGE* bare_copy = nullptr;
    ASSERT_TRUE(api_trans_edge(bare, translate_transf(vector(0, 0, 2)), bare_copy).ok());
    EXPECT_EQ(bare_copy->geometry(), nullptr);
    EXPECT_LT(distance(bare_copy->end_pos(), position(1, 0, 2)), 1e-15);
    for (EDGE* e : {line, copy, bare, bare_copy}) e->lose();
}

TEST_F(UtilityEdges, RefusedEdgesNameTheirErrorAndAssignNothing) {
    BODY* body = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, body).ok());
    struct { const char* name; EDGE* edge; const char* ident; } cases[] = {
        {"null", nullptr, "NULL_ENTITY"},
        {"a body", reinterpret_cast<EDGE*>(body), "NOT_AN_EDGE"},
    };
    for (const auto& c : cases) {
        EDGE* copy = untouched_edge;
        outcome result = api_trans_edge(c.edge, transf(), copy);
        EXPECT_STREQ(find_err_ident(result.error_number()), c.ident) << c.name;
        EXPECT_EQ(copy, untouched_edge) << c.name;
        ENTITY_LIST entities;
        // Null records are accepted for a valid edge, as a later test shows, so the error here can
        // come from the edge alone.
        result = api_ed_inters_to_ents(c.edge, nullptr, entities);
        EXPECT_STREQ(find_err_ident(result.error_number()), c.ident) << c.name;
        EXPECT_EQ(entities.count(), 0) << c.name;
    }
    body->lose();
}

TEST_F(UtilityEdges, IntersectionRecordsBecomeEndVerticesOrNewVertices) {
    EDGE* edge = make_edge_line(position(0, 0, 0), position(2, 0, 0));
    const curve& line = edge->geometry()->equation();
    const double t0 = edge->start_param(), t1 = edge->end_param(), middle = 0.5 * (t0 + t1);
    // The first constructor argument is the following record, so the list is built back to front.
    // It then runs t0, middle, t1, the order in which the entities are expected.
    auto* records = new curve_curve_int(nullptr, line.eval_position(t1), t1, 0.0);
    records = new curve_curve_int(records, line.eval_position(middle), middle, 0.0);
    records = new curve_curve_int(records, line.eval_position(t0), t0, 0.0);
    ENTITY_LIST entities;
    ASSERT_TRUE(api_ed_inters_to_ents(edge, records, entities).ok());
    ASSERT_EQ(entities.count(), 3);
    EXPECT_EQ(entities[0], edge->start());
    EXPECT_EQ(entities[2], edge->end());
    ASSERT_TRUE(is_VERTEX(entities[1]));
    VERTEX* inner = static_cast<VERTEX*>(entities[1]);
    EXPECT_NE(inner, edge->start());
    EXPECT_NE(inner, edge->end());
    EXPECT_LT(distance(inner->geometry()->coords(), position(1, 0, 0)), 1e-12);
    // The new vertex is not attached to any edge, so losing the edge would not take it along and
    // it is lost on its own below.
    EXPECT_EQ(inner->count_edges(), 0);

    ENTITY_LIST none;
    EXPECT_TRUE(api_ed_inters_to_ents(edge, nullptr, none).ok());  // no records: nothing to add
    EXPECT_EQ(none.count(), 0);
    // The call leaves the records with the caller. The link is read before the delete because it
    // lives in the record being freed.
    while (records != nullptr) {
        curve_curve_int* next = records->next;
        delete records;
        records = next;
    }
    inner->lose();
    edge->lose();
}

TEST_F(UtilityEdges, WithCheckingOffANullEdgeIsStillRefused) {
    // The option is shared by the whole process, so both calls run and their results are kept
    // before it is reset; the checks come after that.
    find_option("api_checking")->set(0);
    EDGE* copy = untouched_edge;
    outcome copied = api_trans_edge(nullptr, transf(), copy);
    ENTITY_LIST entities;
    outcome listed = api_ed_inters_to_ents(nullptr, nullptr, entities);
    find_option("api_checking")->reset();
    EXPECT_STREQ(find_err_ident(copied.error_number()), "NULL_ENTITY");
    EXPECT_EQ(copy, nullptr);  // the copy is cleared before the copying starts
    EXPECT_STREQ(find_err_ident(listed.error_number()), "NULL_ENTITY");
    EXPECT_EQ(entities.count(), 0);
}

TEST_F(UtilityEdges, AnInterruptDuringTheCopyLosesEveryNewPiece) {
    EDGE* edge = make_edge_line(position(0, 0, 0), position(1, 1, 1));
    // Entities lost earlier are cleared out first, so that the final flush cannot lower the count
    // for reasons unrelated to this copy. The count is taken after the edge is made and therefore
    // includes it.
    flush_lost_entities();
    const long alive = live_entity_count();
    // The request is made before the copy starts and stays pending until zq_trans_edge notices it
    // and throws.
    vorn_request_interrupt();
    err_mess_type code = 0;
    EDGE* copy = untouched_edge;
    try {
        copy = zq_trans_edge(edge, translate_transf(vector(1, 0, 0)));
    } catch (const error_exception& error) {
        code = error.code();
    }
    EXPECT_EQ(code, kernel_errors_errmod.message_code(0));
    // The exception leaves the call before its result is assigned, so the marker is still there.
    EXPECT_EQ(copy, untouched_edge);
    // Lost entities may still be counted until they are flushed, so the count is compared only
    // after this call.
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), alive);
    edge->lose();
}
