// Shell classification on real bodies (disjoint, nested, moved by a transform, coincident,
// open, met by the graph) and the pairing of graph coedges along coincident faces.
#include "setrix_test_support.hxx"

#include "body_models.hxx"

#include "makrin.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <cmath>
#include <vector>
#include "shell_classification.hxx"

namespace {

// Starts and stops the modeller around each test and owns what the test makes: the bodies in made_
// and the latest classification in result.
class ShellClassification : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_constructors(), 1); }
    // The classification has no owner, so deleting the bodies would not remove it and it is lost
    // separately. The flush comes after both, and the constructors are terminated last because the
    // deletions still need the modeller.
    void TearDown() override {
        if (result != nullptr) result->lose();
        for (BODY* b : made_) api_del_entity(b);
        flush_lost_entities();
        terminate_constructors();
    }
    // The block is centred on the offset, so size 1 spans -0.5 to 0.5 by default. It is registered
    // for deletion, and a test that loses it itself must take it out of made_.
    BODY* cuboid(double size, const vector& offset = vector(0, 0, 0)) {
        made_.push_back(cuboid_at(size, offset));
        return made_.back();
    }
    // Takes the first shell of the first lump, which is enough for these single-shell blocks; the
    // body must have a lump.
    static SHELL* shell_of(BODY* b) { return b->lump()->shell(); }
    // Copies the chain in its own order, newest record first: the blank is recorded before the
    // tool, so the tool's shell is at index 0 and the blank's at index 1. Needs a non-null result.
    std::vector<shell_lump*> records() const {
        std::vector<shell_lump*> list;
        for (shell_lump* s = result->sl_list(); s != nullptr; s = s->next()) list.push_back(s);
        return list;
    }
    static FACE* face_at_z(BODY* body, double z) { return face_flat_at(body, 2, z); }

    // TearDown loses only the last value, so a test that classifies again has to lose the earlier
    // result first.
    ATTRIB_INTGRAPH* result = nullptr;
    std::vector<BODY*> made_;
};

TEST_F(ShellClassification, DisjointBoxesAreBothOutsideBlankRecordedFirst) {
    BODY* blank = cuboid(1);
    BODY* tool = cuboid(1, vector(5, 5, 5));
    // The arguments are the tool, its transform into the blank's space, the blank, the
    // intersection graph, the coincident face pairs and the flag that turns on the containment
    // test.
    result = classify_shells(tool, NULL_REF, blank, nullptr, nullptr, 1);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->owner(), nullptr);
    std::vector<shell_lump*> list = records();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->entity(), shell_of(tool));
    EXPECT_EQ(list[0]->blank_entity(), 0);
    EXPECT_EQ(list[1]->entity(), shell_of(blank));
    EXPECT_EQ(list[1]->blank_entity(), 1);
    for (shell_lump* s : list) {
        EXPECT_EQ(s->rel(), face_outside);
        EXPECT_EQ(s->other_entity(), nullptr);
    }
}

struct nesting_case {
    vector tool_offset;  // through the tool's transform
    // With 0 the containment test is skipped and both shells are expected as face_retain.
    int test;
    face_body_rel tool_rel;
    face_body_rel blank_rel;
};

TEST_F(ShellClassification, ToolBoxInsideBlankBoxThroughItsTransform) {
    // The blank spans -2 to 2 and the tool is a unit block. Offset (1, 0.5, 0) puts the tool at x
    // 0.5 to 1.5 and y 0 to 1, still inside; offset 10 puts it at x 9.5 to 10.5, outside. The
    // blank is never inside the smaller tool.
    const nesting_case cases[] = {
        {vector(0, 0, 0), 1, face_inside, face_outside},
        {vector(1, 0.5, 0), 1, face_inside, face_outside},
        {vector(10, 0, 0), 1, face_outside, face_outside},
        {vector(10, 0, 0), 0, face_retain, face_retain},
    };
    for (const nesting_case& c : cases) {
        BODY* blank = cuboid(4);
        BODY* tool = cuboid(1);
        ASSERT_TRUE(api_apply_transf(tool, translate_transf(c.tool_offset)).ok());
        // A body may have no transform, in which case the identity is used. The blank is not
        // moved, so the tool's own transform already leads into the blank's space.
        transf to_blank = tool->transform() != nullptr ? tool->transform()->transform() : transf();
        // Drops the previous case's classification; its bodies stay in made_ until TearDown.
        if (result != nullptr) result->lose();
        result = classify_shells(tool, to_blank, blank, nullptr, nullptr, c.test);
        std::vector<shell_lump*> list = records();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0]->entity(), shell_of(tool));
        EXPECT_EQ(list[0]->rel(), c.tool_rel) << c.tool_offset.x();
        // An outside shell names no partner, while an inside or retained one names the other
        // body's shell.
        EXPECT_EQ(list[0]->other_entity(), c.tool_rel == face_outside ? nullptr : shell_of(blank));
        EXPECT_EQ(list[1]->entity(), shell_of(blank));
        EXPECT_EQ(list[1]->rel(), c.blank_rel);
        EXPECT_EQ(list[1]->other_entity(), c.blank_rel == face_retain ? shell_of(tool) : nullptr);
    }
}

TEST_F(ShellClassification, BlankShellWhoseFacesAllCoincideTakesTheToolShell) {
    BODY* blank = cuboid(1);
    BODY* tool = cuboid(1);
    std::vector<face_face_coincidence*> pairs;
    face_face_coincidence* list = nullptr;
    ENTITY_LIST blank_faces;
    get_faces(blank, blank_faces);
    FACE* tool_face = shell_of(tool)->first_face();
    // Each node is put in front of the list, so the pair for the first blank face ends up at the
    // tail. One tool face serves for all pairs, since the match is decided by every blank face
    // having a pair.
    for (int i = 0; i < blank_faces.count(); ++i)
        list = new face_face_coincidence{list, tool_face, static_cast<FACE*>(blank_faces[i]), face_antisymmetric};
    result = classify_shells(tool, NULL_REF, blank, nullptr, list, 1);
    std::vector<shell_lump*> records_made = records();
    ASSERT_EQ(records_made.size(), 2u);
    EXPECT_EQ(records_made[0]->entity(), shell_of(tool));
    EXPECT_EQ(records_made[0]->other_entity(), shell_of(blank));
    EXPECT_EQ(records_made[0]->rel(), face_antisymmetric);
    EXPECT_EQ(records_made[1]->entity(), shell_of(blank));
    EXPECT_EQ(records_made[1]->other_entity(), shell_of(tool));
    EXPECT_EQ(records_made[1]->rel(), face_antisymmetric);

    // Without a pair for the first face the shell is tested by its point, which lies on the
    // tool's boundary: not inside.
    face_face_coincidence* last = list;
    while (last->next->next != nullptr) last = last->next;
    delete last->next;
    // Cutting the link keeps the deleted node from being read by the next classification and freed
    // again with the list.
    last->next = nullptr;
    result->lose();
    result = classify_shells(tool, NULL_REF, blank, nullptr, list, 1);
    records_made = records();
    ASSERT_EQ(records_made.size(), 2u);
    EXPECT_EQ(records_made[1]->entity(), shell_of(blank));
    EXPECT_EQ(records_made[1]->rel(), face_outside);
    EXPECT_EQ(records_made[0]->rel(), face_outside);
    delete_face_face_coincidences(list);
}

// The blank lies wholly within the larger tool and would be inside if the tool were closed.
// Removing a face leaves free edges, so the tool bounds no volume and the blank is reported
// outside.
TEST_F(ShellClassification, OpenToolLumpIsNotTestedAgainst) {
    BODY* blank = cuboid(1);
    BODY* tool = cuboid(4);
    // Checked before the removal too, so that the free edges found afterwards are known to come
    // from it.
    EXPECT_FALSE(shell_has_free_edges(shell_of(tool), 1));
    remove_face(shell_of(tool)->first_face());
    EXPECT_TRUE(shell_has_free_edges(shell_of(tool), 1));
    EXPECT_TRUE(lump_has_free_edges(tool->lump()));
    result = classify_shells(tool, NULL_REF, blank, nullptr, nullptr, 1);
    std::vector<shell_lump*> list = records();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->entity(), shell_of(blank));
    EXPECT_EQ(list[1]->rel(), face_outside);
}

// Builds the smallest graph by hand: one edge with a coedge for each body, each coedge carrying an
// attribute that names a face of its body. The blocks overlap from 0 to 0.5 on each axis.
TEST_F(ShellClassification, ShellsMetByTheGraphIntersectTheOtherBody) {
    BODY* blank = cuboid(1);
    BODY* tool = cuboid(1, vector(0.5, 0.5, 0.5));
    attrib_models m;
    EDGE* graph_edge = m.edge();
    COEDGE* blank_side = new COEDGE(graph_edge, FORWARD);
    new ATTRIB_INTCOED(blank_side, shell_of(blank)->first_face(), face_unknown);
    // The tool coedge is not the one the wire is made from; it is tied to the graph edge through
    // the ATTRIB_INTEDGE.
    COEDGE* tool_side = new COEDGE(nullptr, FORWARD);
    tool_side->set_edge(graph_edge);
    new ATTRIB_INTCOED(tool_side, shell_of(tool)->first_face(), face_unknown);
    (new ATTRIB_INTEDGE(graph_edge))->set_tool_coedge(tool_side);
    BODY* graph = m.keep(new BODY(new WIRE(blank_side)));
    result = classify_shells(tool, NULL_REF, blank, graph, nullptr, 1);
    std::vector<shell_lump*> list = records();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->entity(), shell_of(tool));
    EXPECT_EQ(list[1]->entity(), shell_of(blank));
    for (shell_lump* s : list) {
        // A shell met by the graph is neither inside nor outside as a whole, so it stays unknown
        // and names no partner.
        EXPECT_EQ(s->rel(), face_unknown);
        EXPECT_EQ(s->other_entity(), nullptr);
    }
}

TEST_F(ShellClassification, NullAndLostBodiesRaiseTheCheckError) {
    BODY* blank = cuboid(1);
    // The code is taken from check_body itself, so the test holds no error number of its own.
    err_mess_type expected = raised([] { check_body(nullptr, "tool"); });
    // raised returns -1 for a call that succeeds; without this check the comparisons below could
    // pass with no error raised at all.
    ASSERT_NE(expected, -1);
    EXPECT_EQ(raised([&] { classify_shells(nullptr, NULL_REF, blank, nullptr, nullptr, 1); }), expected);
    EXPECT_EQ(raised([&] { classify_shells(blank, NULL_REF, nullptr, nullptr, nullptr, 1); }), expected);
    BODY* lost = cuboid(1);
    lost->lose();
    // The body was the last one registered. Taking it out keeps TearDown from deleting a body that
    // is already lost; the flush there still frees it.
    made_.pop_back();
    EXPECT_EQ(raised([&] { classify_shells(lost, NULL_REF, blank, nullptr, nullptr, 1); }), expected);
}

// The wire runs from x = -1 to 1 inside a block spanning -2 to 2. Its record names the lump that
// contains it.
TEST_F(ShellClassification, WireBodyInsideABoxKeepsTheLump) {
    BODY* tool = cuboid(4);
    EDGE* e = nullptr;
    ASSERT_TRUE(api_mk_ed_line(position(-1, 0, 0), position(1, 0, 0), e).ok());
    BODY* wire_body = nullptr;
    ASSERT_TRUE(api_make_ewire(1, &e, wire_body).ok());
    // Made by the API and not by cuboid, so it has to be registered by hand to be deleted in
    // TearDown.
    made_.push_back(wire_body);
    result = classify_shells(tool, NULL_REF, wire_body, nullptr, nullptr, 1);
    std::vector<shell_lump*> list = records();
    ASSERT_FALSE(list.empty());
    shell_lump* wire_record = list.back();  // the blank's, recorded first
    EXPECT_EQ(wire_record->blank_entity(), 1);
    EXPECT_EQ(wire_record->rel(), face_inside);
    EXPECT_EQ(wire_record->lump(), tool->lump());
    // The tool's shell is tested against a blank without lumps: outside.
    EXPECT_EQ(list.front()->entity(), shell_of(tool));
    EXPECT_EQ(list.front()->rel(), face_outside);
}

// ---- coincident face pairing -------------------------------------------------------------

struct pairing_case {
    face_body_rel rel;
    REVBIT tool_sense;
    REVBIT blank_sense;
    bool fuzzy;
    bool paired;
};

TEST_F(ShellClassification, CoincidentFacesPairTheirGraphCoedges) {
    // Antisymmetric faces pair coedges of equal sense, symmetric faces those of opposite sense.
    // The last row has senses that would pair, so only the fuzzy mark on the edge prevents it.
    const pairing_case cases[] = {
        {face_antisymmetric, FORWARD, FORWARD, false, true},  {face_antisymmetric, FORWARD, REVERSED, false, false},
        {face_symmetric, FORWARD, REVERSED, false, true},     {face_symmetric, REVERSED, REVERSED, false, false},
        {face_antisymmetric, REVERSED, REVERSED, true, false},
    };
    for (const pairing_case& c : cases) {
        // Called with 1 before the case makes its ATTRIB_EFINT and with 0 once the pairing has
        // been checked, so every case starts its own list.
        init_attrib_efint_list(1);
        BODY* blank = cuboid(1);
        BODY* tool = cuboid(1);
        // Both unit blocks have their top at z = 0.5, so the two faces lie on each other.
        FACE* tool_face = face_at_z(tool, 0.5);
        FACE* blank_face = face_at_z(blank, 0.5);
        attrib_models m;
        EDGE* graph_edge = m.edge();
        COEDGE* blank_side = new COEDGE(graph_edge, c.blank_sense);
        auto* blank_attrib = new ATTRIB_INTCOED(blank_side, blank_face, face_unknown);
        COEDGE* tool_side = new COEDGE(nullptr, c.tool_sense);
        tool_side->set_edge(graph_edge);
        auto* tool_attrib = new ATTRIB_INTCOED(tool_side, tool_face, face_unknown);
        auto* int_edge = new ATTRIB_INTEDGE(graph_edge);
        int_edge->set_tool_coedge(tool_side);
        if (c.fuzzy) int_edge->set_fuzzy_int();
        // The graph edge was made along an edge of the tool face.
        EDGE* body_edge = tool_face->loop()->start()->edge();
        auto* cs = new curve_surf_int(nullptr, body_edge->start_pos(), body_edge->start_param(), curve_coincident,
                                      curve_coincident);
        auto* record = new edge_face_int(nullptr, body_edge, cs);
        // Ties the body edge's intersection record to the graph edge that was made along it.
        record->graph_edge = graph_edge;
        // The attribute sits on the tool's edge, names the blank face it lies in and covers the
        // edge's full parameter range.
        new ATTRIB_EFINT(body_edge, blank_face, record, body_edge->start_param(), body_edge->end_param());

        fix_coincident_faces(tool_face, blank_face, NULL_REF, c.rel);
        // A pairing is mutual: each attribute points to the other. Without one, both pointers stay
        // null and the relation, confirmation and seen flag keep their initial values.
        EXPECT_EQ(tool_attrib->coin_attrib(), c.paired ? blank_attrib : nullptr);
        EXPECT_EQ(blank_attrib->coin_attrib(), c.paired ? tool_attrib : nullptr);
        EXPECT_EQ(tool_attrib->face_rel(), c.paired ? c.rel : face_unknown);
        EXPECT_EQ(blank_attrib->conf(), c.paired ? conf_unconfirmed : conf_unset);
        EXPECT_EQ(tool_attrib->face_seen(), c.paired ? 1 : 0);
        init_attrib_efint_list(0);
        blank_side->lose();  // its edge goes with its last coedge, the tool side with the edge
        graph_edge->lose();
    }
}

}  // namespace
