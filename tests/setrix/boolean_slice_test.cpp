// Slicing two bodies into a section wire body: the closed section of two overlapping blocks,
// bodies that do not meet, the attributes left on the section, the ordering about a normal and
// the argument checks of the public function.
#include "setrix.hxx"

#include "imprint_checks.hxx"
#include "makrin.hxx"
#include "setrix_test_support.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The getter comes in as a function pointer, so one helper counts every kind of entity. The list
// is new on each call, so counts never add up across calls.
int count_of(BODY* body, void (*get)(ENTITY*, ENTITY_LIST&)) {
    ENTITY_LIST list;
    get(body, list);
    return list.iteration_count();
}
// These wrappers give each getter the exact two-argument signature that count_of takes.
void faces_of(ENTITY* e, ENTITY_LIST& l) { get_faces(e, l); }
void edges_of(ENTITY* e, ENTITY_LIST& l) { get_edges(e, l); }
void coedges_of(ENTITY* e, ENTITY_LIST& l) { get_coedges(e, l); }
void vertices_of(ENTITY* e, ENTITY_LIST& l) { get_vertices(e, l); }
void wires_of(ENTITY* e, ENTITY_LIST& l) { get_wires(e, l); }

// Each test starts with two cubes of side 2, the tool shifted by (1,1,1), so they overlap in a
// cube of side 1. The fixture owns all three bodies: a test that replaces one must delete the old
// one first.
class Slice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(initialize_booleans(), 1);
        blank = placed_cube(2, vector(0, 0, 0));
        tool = placed_cube(2, vector(1, 1, 1));
    }
    void TearDown() override {
        // Undoes the level a test may have raised, which would otherwise carry over into the next
        // test.
        boolean_module_header.set_level(0);
        find_option("api_checking")->reset();
        // The graph is still null after tests that make no section, so this relies on delete_body
        // accepting null.
        for (BODY* b : {graph, tool, blank}) delete_body(b);
        // This global outlives the test, so it is cleared along with the bodies.
        int_graph = nullptr;
        flush_lost_entities();
        terminate_booleans();
    }
    // Slicing must only read its arguments. An edge imprinted on a block would raise these counts;
    // a plain block has 6, 12 and 8.
    void expect_blocks_unchanged() {
        for (BODY* b : {tool, blank}) {
            EXPECT_EQ(count_of(b, faces_of), 6);
            EXPECT_EQ(count_of(b, edges_of), 12);
            EXPECT_EQ(count_of(b, vertices_of), 8);
        }
    }
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    BODY* graph = nullptr;
};

// Every coedge of the section: each edge has two coedges of opposite sense, and each coedge's
// next starts where it ends.
void expect_closed_section(BODY* section) {
    ENTITY_LIST coedges;
    get_coedges(section, coedges);
    for (int i = 0; i < coedges.count(); ++i) {
        COEDGE* c = static_cast<COEDGE*>(coedges[i]);
        // A failed ASSERT leaves only this helper, before the null pointer is used; the calling
        // test carries on.
        ASSERT_NE(c->partner(), nullptr);
        EXPECT_EQ(c->partner()->partner(), c);
        EXPECT_NE(c->partner()->sense(), c->sense());
        ASSERT_NE(c->next(), nullptr);
        EXPECT_EQ(c->next()->start(), c->end());
    }
}

// The overlap cube has 12 edges. Three meet at the corner that lies inside the blank and three at
// the corner inside the tool; the other 6 lie on both surfaces and form the closed section. Two
// coedges per edge make 12.
TEST_F(Slice, OverlappingBlocksGiveOneClosedWireOfSixEdges) {
    for (bool with_normal : {false, true}) {
        SCOPED_TRACE(with_normal ? "normal (1,1,1)" : "no normal");
        // The second pass would otherwise lose the first pass's section; on the first pass the
        // graph is null.
        delete_body(graph);
        const unit_vector normal(1, 1, 1);
        ASSERT_TRUE(api_slice(tool, blank, with_normal ? normal : NULL_REF, graph).ok());
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(count_of(graph, wires_of), 1);
        EXPECT_EQ(count_of(graph, edges_of), 6);
        EXPECT_EQ(count_of(graph, vertices_of), 6);
        EXPECT_EQ(count_of(graph, coedges_of), 12);
        expect_closed_section(graph);
        // The section keeps its coedge attributes and loses the others.
        EXPECT_EQ(find_sys_attrib<ATTRIB_INTGRAPH>(graph, ATTRIB_INTGRAPH_TYPE), nullptr);
        ENTITY_LIST edges, vertices, coedges;
        get_edges(graph, edges);
        get_vertices(graph, vertices);
        get_coedges(graph, coedges);
        for (int i = 0; i < edges.count(); ++i)
            EXPECT_EQ(find_sys_attrib<ATTRIB_INTEDGE>(edges[i], ATTRIB_INTEDGE_TYPE), nullptr);
        for (int i = 0; i < vertices.count(); ++i)
            EXPECT_EQ(find_sys_attrib<ATTRIB_INTVERT>(vertices[i], ATTRIB_INTVERT_TYPE), nullptr);
        for (int i = 0; i < coedges.count(); ++i)
            EXPECT_NE(find_sys_attrib<ATTRIB_INTCOED>(coedges[i], ATTRIB_INTCOED_TYPE), nullptr);
        expect_blocks_unchanged();
    }
}

TEST_F(Slice, BodiesThatDoNotMeetFailWithANullGraph) {
    delete_body(tool);
    // Side 2 and a shift of 5 along x leave a gap between the blocks.
    tool = placed_cube(2, vector(5, 0, 0));
    graph = blank;  // the public function must clear it
    const outcome result = api_slice(tool, blank, NULL_REF, graph);
    EXPECT_FALSE(result.ok());
    // Comparing the code keeps an unrelated failure from passing as this one.
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    // If it still pointed to the blank, TearDown would delete that body twice.
    EXPECT_EQ(graph, nullptr);
    expect_blocks_unchanged();
}

TEST_F(Slice, AtLevelThirtyTheGraphOfDisjointBodiesIsKeptWithItsAttributes) {
    delete_body(tool);
    tool = placed_cube(2, vector(5, 0, 0));
    boolean_module_header.set_level(30);
    // Calls slice directly, because api_slice reports bodies that do not meet as a failure and
    // hands back no graph to inspect.
    graph = slice(tool, blank, NULL_REF);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->wire(), nullptr);
    EXPECT_NE(find_sys_attrib<ATTRIB_INTGRAPH>(graph, ATTRIB_INTGRAPH_TYPE), nullptr);
}

TEST_F(Slice, EmptyBodiesGiveNoGraph) {
    BODY* empty = new BODY();
    EXPECT_EQ(slice(empty, blank, NULL_REF), nullptr);
    EXPECT_EQ(slice(tool, empty, NULL_REF), nullptr);
    EXPECT_EQ(slice(nullptr, blank, NULL_REF), nullptr);
    // The fixture does not know this body, so the test deletes it.
    delete_body(empty);
    expect_blocks_unchanged();
}

TEST_F(Slice, BadArgumentsAreRefusedBeforeAnythingChanges) {
    const unit_vector zero(0, 0, 0);
    struct bad_call {
        const char* name;
        BODY* tool;
        BODY* blank;
        // A pointer, so that a row can leave the normal out.
        const unit_vector* normal;  // null: NULL_REF
        const char* checked;
    };
    const bad_call calls[] = {
        {"zero normal", tool, blank, &zero, "NOT_POSITIVE"},
        {"null tool", nullptr, blank, nullptr, "NULL_ENTITY"},
        {"null blank", tool, nullptr, nullptr, "NULL_ENTITY"},
    };
    for (const bad_call& k : calls) {
        SCOPED_TRACE(k.name);
        BODY* out = nullptr;
        // The choice is made between whole calls so that a null normal is never dereferenced.
        const outcome result =
            k.normal != nullptr ? api_slice(k.tool, k.blank, *k.normal, out) : api_slice(k.tool, k.blank, NULL_REF, out);
        EXPECT_FALSE(result.ok());
        EXPECT_STREQ(result.error_ident(), k.checked);
        EXPECT_EQ(out, nullptr);
    }
    expect_blocks_unchanged();
}

}  // namespace
