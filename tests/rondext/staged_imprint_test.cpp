// The staged slice and imprint: the graph of two overlapping cubes and the imprint of its
// edges on both, and the refusals that leave the bodies and the Boolean state untouched.
#include "rondext_models.hxx"
#include "makrin/construction.hxx"
#include "makrin/edges.hxx"
#include "setrix/staged_booleans.hxx"

namespace {

int face_count(BODY* b) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    return faces.count();
}

int edge_count(BODY* b) {
    ENTITY_LIST edges;
    get_edges(b, edges);
    return edges.count();
}

}  // namespace

TEST(StagedImprint, OverlappingCubesSliceIntoSixEdgesAndImprintNineFacesEach) {
    block blank(position(0, 0, 0), position(10, 10, 10));
    block tool(position(5, 5, 5), position(15, 15, 15));
    BODY* graph = nullptr;
    ASSERT_TRUE(api_qel_slice(blank.body, tool.body, graph).ok());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(edge_count(graph), 6);
    ENTITY_LIST edges;
    get_edges(graph, edges);
    outcome made = api_qel_imprint(graph, edges);
    EXPECT_TRUE(made.ok()) << made.error_ident();
    EXPECT_EQ(face_count(blank.body), 9);
    EXPECT_EQ(face_count(tool.body), 9);
    graph->lose();
}

TEST(StagedImprint, SlicingWithAWireBodyGivesNothing) {
    block blank;
    EDGE* line = nullptr;
    ASSERT_TRUE(api_curve_line(position(-1, 5, 5), position(11, 5, 5), line).ok());
    // A wire hanging under the body itself: no lump.
    auto* wire = new BODY(new WIRE(new COEDGE(line)));
    ASSERT_EQ(wire->lump(), nullptr);
    const int wire_edges = edge_count(wire);
    BODY* graph = reinterpret_cast<BODY*>(1);
    outcome sliced = api_qel_slice(blank.body, wire, graph);
    EXPECT_FALSE(sliced.ok());
    EXPECT_EQ(sliced.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(graph, nullptr);
    EXPECT_EQ(edge_count(wire), wire_edges);
    EXPECT_EQ(face_count(blank.body), 6);
    wire->lose();
}

TEST(StagedImprint, AnEdgeWithoutItsRecordRefusesBeforeTheBooleanOpens) {
    block blank(position(0, 0, 0), position(10, 10, 10));
    block tool(position(5, 5, 5), position(15, 15, 15));
    BODY* graph = nullptr;
    ASSERT_TRUE(api_qel_slice(blank.body, tool.body, graph).ok());
    ENTITY_LIST edges;
    get_edges(graph, edges);
    // An edge of the blank itself carries no graph record.
    ENTITY_LIST blank_edges;
    get_edges(blank.body, blank_edges);
    edges.add(blank_edges[0]);
    EXPECT_EQ(qel_imprint(graph, edges), 0);
    EXPECT_EQ(face_count(blank.body), 6);
    EXPECT_EQ(face_count(tool.body), 6);
    EXPECT_FALSE(staged_boolean_open());
    // A body that is no graph imprints nothing.
    ENTITY_LIST none;
    EXPECT_EQ(qel_imprint(blank.body, none), 0);
    graph->lose();
}
