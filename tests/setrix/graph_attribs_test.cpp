// The graph coedge, edge, vertex and body attributes: derived types, confidence, mirror rings,
// losing coincident partners and tool coedge rings, shell records, and roll back of setters.
#include "setrix_test_support.hxx"

#include "failing_frame.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_errors.hxx"

#include <string>

namespace {

// Builds graph attributes on loose entities supplied by attrib_models, calls a constructor or
// setter, and reads the outcome back through the getters. Roll back tests pass their setters to
// run_and_fail and then expect the values that stood before the call. Debug output is caught as a
// string by printed, and matched by fragments rather than whole. Tests that call lose() finish
// with the attributes and entities involved before flushing them, since a flush frees what was
// lost.
TEST(IntersectionCoedge, TypeIsDerivedOnlyWhenUnknown) {
    attrib_models m;
    COEDGE* body_coedge = m.coedge();
    // An unknown type is settled by the body coedge: present gives boundary, null gives face. A
    // type given outright is kept even when the body coedge would suggest another, as in the last
    // row, where coedge_face stands beside a body coedge.
    struct row {
        COEDGE* body_coedge;
        coedge_type given, expected;
    } rows[] = {{body_coedge, coedge_unknown, coedge_boundary},
                {nullptr, coedge_unknown, coedge_face},
                {nullptr, coedge_edge, coedge_edge},
                {body_coedge, coedge_face, coedge_face}};
    for (const row& r : rows) {
        auto* a = new ATTRIB_INTCOED(m.coedge(), nullptr, face_inside, r.body_coedge, r.given);
        EXPECT_EQ(a->type(), r.expected);
        EXPECT_EQ(a->conf(), conf_unset);
        EXPECT_EQ(a->coin_attrib(), nullptr);
    }
}

// Seeing the face sets the flag for every row but moves the confidence only from unset to
// unconfirmed. A confirmed relation must not be lowered by a later sighting.
TEST(IntersectionCoedge, FaceSeenRaisesOnlyAnUnsetConfidence) {
    attrib_models m;
    struct row {
        face_body_conf before, after;
    } rows[] = {{conf_unset, conf_unconfirmed}, {conf_unconfirmed, conf_unconfirmed}, {conf_confirmed, conf_confirmed}};
    for (const row& r : rows) {
        auto* a = new ATTRIB_INTCOED(m.coedge());
        // The constructor already leaves conf_unset, so that row needs no setter call.
        if (r.before != conf_unset) a->set_face_rel(face_outside, r.before);
        a->set_face_seen();
        EXPECT_EQ(a->face_seen(), 1);
        EXPECT_EQ(a->conf(), r.after);
    }
}

// The attribute holds a single body entity, and face() and edge() are views of it that give null
// when the entity is of the other kind. Setting an edge therefore displaces the face instead of
// being stored beside it.
TEST(IntersectionCoedge, FaceAndEdgeViewsOfTheBodyEntity) {
    attrib_models m;
    FACE* f = m.face();
    EDGE* e = m.edge();
    auto* a = new ATTRIB_INTCOED(m.coedge(), f);
    EXPECT_EQ(a->face(), f);
    EXPECT_EQ(a->edge(), nullptr);
    a->set_edge(e);
    EXPECT_EQ(a->edge(), e);
    EXPECT_EQ(a->face(), nullptr);
    a->set_body_entity(nullptr);
    EXPECT_EQ(a->face(), nullptr);
    EXPECT_EQ(a->edge(), nullptr);
}

// Coincidence links two attributes to each other. A copy that took the link would point at a
// partner that does not point back, so the copy starts without one while the relation, confidence,
// flag and body data carry over.
TEST(IntersectionCoedge, CopyConstructorTakesAllButTheCoincidentPartner) {
    attrib_models m;
    FACE* f = m.face();
    COEDGE* bc = m.coedge();
    auto* a = new ATTRIB_INTCOED(m.coedge(), f, face_outside, bc);
    a->set_face_rel(face_outside, conf_confirmed);
    // The relation is already confirmed here, so this sets the flag and leaves the confidence
    // alone.
    a->set_face_seen();
    auto* partner = new ATTRIB_INTCOED(m.coedge());
    a->set_coin_attrib(partner);
    COEDGE* other = m.coedge();
    auto* copy = new ATTRIB_INTCOED(other, a);
    EXPECT_EQ(copy->entity(), other);
    EXPECT_EQ(copy->body_entity(), f);
    EXPECT_EQ(copy->face_rel(), face_outside);
    EXPECT_EQ(copy->body_coedge(), bc);
    EXPECT_EQ(copy->type(), coedge_boundary);
    EXPECT_EQ(copy->face_seen(), 1);
    EXPECT_EQ(copy->conf(), conf_confirmed);
    EXPECT_EQ(copy->coin_attrib(), nullptr);
}

// Each side of the pair is linked by its own call. Losing one has to clear the other's pointer,
// which would otherwise lead to freed memory after the flush.
TEST(IntersectionCoedge, LosingOneOfACoincidentPairClearsThePartner) {
    attrib_models m;
    COEDGE* owner = m.coedge();
    auto* a = new ATTRIB_INTCOED(owner);
    auto* b = new ATTRIB_INTCOED(m.coedge());
    a->set_coin_attrib(b);
    b->set_coin_attrib(a);
    a->lose();
    EXPECT_EQ(b->coin_attrib(), nullptr);
    // Losing also unhooks the attribute from its owner at once, ahead of the flush.
    EXPECT_EQ(find_sys_attrib<ATTRIB_INTCOED>(owner, ATTRIB_INTCOED_TYPE), nullptr);
    flush_lost_entities();
}

TEST(IntersectionCoedge, DebugPrintNamesRelationConfidenceAndType) {
    attrib_models m;
    auto* a = new ATTRIB_INTCOED(m.coedge(), nullptr, face_symmetric, m.coedge());
    std::string unset = printed([&](std::FILE* fp) { a->debug_ent(fp); });
    // The newline in the pattern requires the confidence to be the last word on its line.
    EXPECT_NE(unset.find("unset\n"), std::string::npos) << unset;
    EXPECT_NE(unset.find("boundary"), std::string::npos);
    // The partner line appears only when a partner is set, so it is absent here and present in the
    // second print.
    EXPECT_EQ(unset.find("Coin attrib"), std::string::npos);
    a->set_face_rel(face_symmetric, conf_confirmed);
    a->set_coin_attrib(new ATTRIB_INTCOED(m.coedge()));
    std::string set = printed([&](std::FILE* fp) { a->debug_ent(fp); });
    EXPECT_NE(set.find("symmetric confirmed\n"), std::string::npos) << set;
    EXPECT_NE(set.find("Coin attrib"), std::string::npos);
}

// The entities handed to the setters are made before the failing call, so only the attribute's
// changes are undone and the entities stay valid for the comparisons.
TEST(IntersectionCoedge, SettersAreRolledBackByAFailingFunction) {
    attrib_models m;
    FACE* f = m.face();
    auto* a = new ATTRIB_INTCOED(m.coedge(), f, face_inside, nullptr);
    EDGE* e = m.edge();
    COEDGE* c = m.coedge();
    run_and_fail([&] {
        a->set_face_rel(face_discard, conf_confirmed);
        a->set_edge(e);
        a->set_type(coedge_edge);
        a->set_body_coedge(c);
        a->set_face_seen();
    });
    EXPECT_EQ(a->face_rel(), face_inside);
    EXPECT_EQ(a->conf(), conf_unset);
    EXPECT_EQ(a->body_entity(), f);
    // coedge_face was never given: the constructor derived it from the null body coedge, and roll
    // back brings back that derived value.
    EXPECT_EQ(a->type(), coedge_face);
    EXPECT_EQ(a->body_coedge(), nullptr);
    EXPECT_EQ(a->face_seen(), 0);
}

// The answer depends on the numeric order of BOOL_TYPE: values 0 to 2 count as regularised and 3
// to 5 do not. Reordering the enum would change the result.
TEST(BooleanType, RegularisedKinds) {
    const int expected[] = {1, 1, 1, 0, 0, 0};
    for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(regularised(static_cast<BOOL_TYPE>(kind)), expected[kind]) << kind;
    EXPECT_EQ(regularised(static_cast<BOOL_TYPE>(-1)), 1);  // a signed comparison
}

// The tables are looked up by enum value, so the order of names must match the order of the enum.
// A value inserted in the middle shifts the names after it.
TEST(BooleanEnums, NamesOfTheTables) {
    const char* rel_names[] = {"unknown", "inside", "outside", "symmetric", "antisymmetric", "retain", "discard"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(enum_table_name(face_body_rel_table, i), rel_names[i]);
    const char* type_names[] = {"edge", "boundary", "face", "unknown"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(enum_table_name(coedge_type_table, i), type_names[i]);
}

// ---- ATTRIB_INTEDGE -------------------------------------------------------------------------

TEST(IntersectionEdge, MirrorsSwapTheSidesAndJoinTheRing) {
    attrib_models m;
    FACE* blank_face = m.face();
    EDGE* tool_edge = m.edge();
    auto* first = new ATTRIB_INTEDGE(m.edge());
    // The sense 1 passed with a face is dropped, which is why the mirror's other side has sense 0
    // below.
    first->set_this_body(blank_face, 1);
    first->set_other_body(tool_edge, 1);
    first->set_fuzzy_int();
    first->set_tool_coedge(m.coedge());

    // The mirror constructor exchanges the two sides, each with its sense, copies the fuzzy mark
    // and links itself into the partner ring of the source.
    auto* older = new ATTRIB_INTEDGE(m.edge(), first);
    EXPECT_EQ(older->this_entity(), tool_edge);
    EXPECT_EQ(older->this_sense(), 1);
    EXPECT_EQ(older->other_entity(), blank_face);
    EXPECT_EQ(older->other_sense(), 0);
    EXPECT_EQ(older->fuzzy_int(), 1);
    // The tool coedge stays with the source alone. Losing an attribute loses the ring it holds, so
    // a mirror does not become a second holder.
    EXPECT_EQ(older->tool_coedge(), nullptr);
    EXPECT_EQ(first->partner(), older);
    EXPECT_EQ(older->partner(), first);

    // A new mirror goes in directly after its source, not at the end of the ring: first, older
    // becomes first, second, older, and then back to first.
    auto* second = new ATTRIB_INTEDGE(m.edge(), first);
    EXPECT_EQ(first->partner(), second);
    EXPECT_EQ(second->partner(), older);
    EXPECT_EQ(older->partner(), first);
}

// A sense means something only along an edge. For a face or a null entity the setter stores 0
// whatever it is passed.
TEST(IntersectionEdge, SenseIsKeptOnlyForAnEdge) {
    attrib_models m;
    auto* a = new ATTRIB_INTEDGE(m.edge());
    a->set_this_body(m.face(), 1);
    EXPECT_EQ(a->this_sense(), 0);
    a->set_this_body(m.edge(), 1);
    EXPECT_EQ(a->this_sense(), 1);
    a->set_other_body(nullptr, 1);
    EXPECT_EQ(a->other_sense(), 0);
}

TEST(IntersectionEdge, DebugPrintNamesBothSidesAndSenses) {
    attrib_models m;
    auto* a = new ATTRIB_INTEDGE(m.edge());
    a->set_this_body(m.edge(), 1);
    a->set_other_body(m.face(), 1);
    std::string text = printed([&](std::FILE* fp) { a->debug_ent(fp); });
    // The position found here starts the next search, so the text must give this side before the
    // other side.
    size_t first = text.find("reversed");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("forward", first), std::string::npos) << text;  // the face side has sense 0
    // Both labels are printed although neither a tool coedge nor a partner has been set.
    EXPECT_NE(text.find("Tool coedge"), std::string::npos);
    EXPECT_NE(text.find("Partner"), std::string::npos);
}

TEST(IntersectionEdge, LosingLosesTheToolCoedgeRing) {
    for (int ring_size : {1, 3}) {
        attrib_models m;
        // Not kept by the models: losing its last coedge loses the edge and its vertices.
        EDGE* tool_side = new EDGE(new VERTEX(new APOINT(0, 0, 0)), new VERTEX(new APOINT(1, 0, 0)));
        std::vector<COEDGE*> ring;
        // Coedges built on the same edge share its partner ring, so handing over ring[0] is enough
        // for the attribute to reach the others.
        for (int i = 0; i < ring_size; ++i) ring.push_back(new COEDGE(tool_side));
        auto* a = new ATTRIB_INTEDGE(m.edge());
        a->set_tool_coedge(ring[0]);
        a->lose();
        // is_lost() is read before the flush, while the lost objects still exist.
        for (COEDGE* c : ring) EXPECT_TRUE(c->is_lost()) << ring_size;
        EXPECT_TRUE(tool_side->is_lost());
        EXPECT_TRUE(a->is_lost());
        flush_lost_entities();
    }
}

TEST(IntersectionEdge, SettersAndMirrorLinksAreRolledBack) {
    attrib_models m;
    auto* a = new ATTRIB_INTEDGE(m.edge());
    FACE* f = m.face();
    a->set_this_body(f, 0);
    // Made outside the failing call, the owner survives it and can be searched afterwards for a
    // leftover mirror.
    EDGE* mirror_owner = m.edge();
    EDGE* e = m.edge();
    COEDGE* c = m.coedge();
    run_and_fail([&] {
        a->set_this_body(e, 1);
        a->set_tool_coedge(c);
        a->set_fuzzy_int();
        // The mirror changes a's partner link as well as its own. Roll back must remove the mirror
        // from its owner and also return a's partner to null.
        new ATTRIB_INTEDGE(mirror_owner, a);
    });
    EXPECT_EQ(a->this_entity(), f);
    EXPECT_EQ(a->tool_coedge(), nullptr);
    EXPECT_EQ(a->fuzzy_int(), 0);
    EXPECT_EQ(a->partner(), nullptr);
    EXPECT_EQ(find_sys_attrib<ATTRIB_INTEDGE>(mirror_owner, ATTRIB_INTEDGE_TYPE), nullptr);
}

// ---- ATTRIB_INTVERT -------------------------------------------------------------------------

TEST(IntersectionVertex, MirrorLandsOnThePartnerWithTheSidesSwapped) {
    attrib_models m;
    VERTEX* graph_vertex = m.vertex();
    VERTEX* copy_vertex = m.vertex(2);
    EDGE* blank_edge = m.edge();
    VERTEX* tool_vertex = m.vertex(3);
    // The parameter belongs to the edge side, 0.3 on blank_edge; the vertex side has none and
    // passes 0.0.
    auto* a = new ATTRIB_INTVERT(graph_vertex, blank_edge, 0.3, nullptr, tool_vertex, 0.0, nullptr);
    a->set_partner(copy_vertex);
    // No owner is passed: the mirror lands on the source's partner vertex, so set_partner has to
    // come first. The parameter travels with its side, so 0.3 becomes the other side's parameter.
    auto* mirror = new ATTRIB_INTVERT(a);
    EXPECT_EQ(mirror->entity(), copy_vertex);
    EXPECT_EQ(mirror->this_entity(), tool_vertex);
    EXPECT_EQ(mirror->other_entity(), blank_edge);
    EXPECT_EQ(mirror->other_edge_param(), 0.3);
    EXPECT_EQ(mirror->partner(), graph_vertex);
    EXPECT_EQ(a->this_entity(), blank_edge);  // the source is unchanged
    EXPECT_EQ(a->partner(), copy_vertex);
    EXPECT_EQ(find_sys_attrib<ATTRIB_INTVERT>(copy_vertex, ATTRIB_INTVERT_TYPE), mirror);
}

TEST(IntersectionVertex, SettersAreRolledBack) {
    attrib_models m;
    EDGE* e = m.edge();
    auto* a = new ATTRIB_INTVERT(m.vertex(), e, 0.5);
    FACE* f = m.face();
    EDGE* other = m.edge();
    VERTEX* partner = m.vertex();
    run_and_fail([&] {
        a->set_this_body(f, 0.0, nullptr);
        a->set_other_body(other, 0.9, nullptr);
        a->set_partner(partner);
    });
    EXPECT_EQ(a->this_entity(), e);
    EXPECT_EQ(a->this_edge_param(), 0.5);
    // The other side was left out at construction, so the value restored is null.
    EXPECT_EQ(a->other_entity(), nullptr);
    EXPECT_EQ(a->partner(), nullptr);
}

// This side is an edge and the other a face, so only the first has a parameter to print.
TEST(IntersectionVertex, DebugPrintsParametersOnlyOnEdges) {
    attrib_models m;
    auto* on_edge = new ATTRIB_INTVERT(m.vertex(), m.edge(), 0.5, nullptr, m.face());
    std::string text = printed([&](std::FILE* fp) { on_edge->debug_ent(fp); });
    EXPECT_NE(text.find("This parameter"), std::string::npos) << text;
    EXPECT_EQ(text.find("Other parameter"), std::string::npos);
}

// ---- ATTRIB_INTGRAPH and shell_lump ---------------------------------------------------------

TEST(ShellRecords, UnknownWithAnOtherEntityBecomesInside) {
    SHELL* shell = new SHELL();
    LUMP* lump = new LUMP(shell);
    SHELL* mine = new SHELL();
    // Given a lump, the record stores the lump's shell as its other entity, and lump() gets back
    // to the lump from there. Having an other entity turns the unknown relation into inside.
    shell_lump with_lump(nullptr, mine, 1, lump, face_unknown);
    EXPECT_EQ(with_lump.rel(), face_inside);
    EXPECT_EQ(with_lump.other_entity(), shell);
    EXPECT_EQ(with_lump.lump(), lump);
    EXPECT_EQ(with_lump.other_shell(), shell);
    EXPECT_EQ(with_lump.shell(), mine);
    EXPECT_EQ(with_lump.wire(), nullptr);
    // With no other entity there is nothing to be inside of, so unknown is kept.
    shell_lump without(nullptr, mine, 1, static_cast<LUMP*>(nullptr), face_unknown);
    EXPECT_EQ(without.rel(), face_unknown);
    EXPECT_EQ(without.other_entity(), nullptr);
    // The general constructor stores the entity as it is given: here the lump itself, not its
    // shell.
    shell_lump general(nullptr, static_cast<ENTITY*>(mine), 0, static_cast<ENTITY*>(lump), face_unknown);
    EXPECT_EQ(general.rel(), face_inside);
    EXPECT_EQ(general.other_lump(), lump);
    EXPECT_EQ(general.lump(), lump);
    lump->lose();
    mine->lose();
    flush_lost_entities();
}

// The other entity may be of several kinds, and each accessor answers only for its own. A wire
// leads to no lump, so lump() gives null.
TEST(ShellRecords, TheLumpOfAWireIsNone) {
    attrib_models m;
    WIRE* wire = m.keep(new WIRE());
    shell_lump record(nullptr, static_cast<ENTITY*>(m.face()), 1, static_cast<ENTITY*>(wire), face_outside);
    EXPECT_EQ(record.lump(), nullptr);
    EXPECT_EQ(record.other_wire(), wire);
    EXPECT_EQ(record.other_shell(), nullptr);
}

// Negating the tool swaps what is inside and outside it, which concerns blank records only: a
// blank inside becomes outside, while a tool inside, measured against the unchanged blank, stays.
// Symmetric and antisymmetric swap on both sides. Unknown, retain and discard are left as they
// are.
TEST(ShellRecords, NegatingTheToolExchangesBlankSidesAndSymmetry) {
    struct row {
        int blank;
        face_body_rel before, after;
    } rows[] = {{0, face_inside, face_inside},         {1, face_inside, face_outside},
                {1, face_outside, face_inside},        {0, face_outside, face_outside},
                {0, face_symmetric, face_antisymmetric}, {1, face_symmetric, face_antisymmetric},
                {1, face_antisymmetric, face_symmetric}, {1, face_unknown, face_unknown},
                {1, face_retain, face_retain},         {0, face_discard, face_discard}};
    attrib_models m;
    shell_lump* list = nullptr;
    // Each new record goes in front of the list, so building from the last row to the first makes
    // the walk below meet the rows in table order.
    for (int i = static_cast<int>(std::size(rows)) - 1; i >= 0; --i)
        list = new shell_lump(list, static_cast<ENTITY*>(m.face()), rows[i].blank, nullptr, rows[i].before);
    auto* graph = new ATTRIB_INTGRAPH(m.body(), list);
    graph->negate_tool_cont();
    int i = 0;
    for (shell_lump* r = graph->sl_list(); r != nullptr; r = r->next(), ++i) EXPECT_EQ(r->rel(), rows[i].after) << i;
    // The walk would also pass on a list cut short, so the count is checked too.
    EXPECT_EQ(i, static_cast<int>(std::size(rows)));
}

TEST(ShellRecords, HistoryCopyOwnsItsOwnRecordsInOrderAndRollsBack) {
    attrib_models m;
    FACE* a = m.face();
    FACE* b = m.face();
    FACE* c = m.face();
    shell_lump* list = new shell_lump(
        nullptr, static_cast<ENTITY*>(a), 1, nullptr, face_inside);
    list = new shell_lump(list, static_cast<ENTITY*>(b), 0, nullptr, face_outside);
    list = new shell_lump(list, static_cast<ENTITY*>(c), 1, nullptr, face_symmetric);
    auto* graph = new ATTRIB_INTGRAPH(m.body(), list);

    // The copy must have records of its own, as the original's list is still used after the copy
    // is lost and flushed.
    auto* backup = static_cast<ATTRIB_INTGRAPH*>(graph->make_copy());
    std::vector<ENTITY*> order;
    for (shell_lump* r = backup->sl_list(); r != nullptr; r = r->next()) {
        EXPECT_NE(r, list);
        order.push_back(r->entity());
    }
    // c was added last and heads the list, so both lists run c, b, a.
    EXPECT_EQ(order, (std::vector<ENTITY*>{c, b, a}));
    backup->lose();
    flush_lost_entities();

    // Without roll back, c would read antisymmetric and a outside, while b, a tool record, would
    // stay outside.
    run_and_fail([&] { graph->negate_tool_cont(); });
    std::vector<face_body_rel> rels;
    for (shell_lump* r = graph->sl_list(); r != nullptr; r = r->next()) rels.push_back(r->rel());
    EXPECT_EQ(rels, (std::vector<face_body_rel>{face_symmetric, face_outside, face_inside}));
}

TEST(ShellRecords, DebugPrintOneLinePerRecord) {
    attrib_models m;
    // With no other entity the relation stays unknown, which is printed as intersecting the other
    // body.
    shell_lump* list = new shell_lump(nullptr, static_cast<ENTITY*>(m.face()), 0, nullptr, face_unknown);
    list = new shell_lump(list, static_cast<ENTITY*>(m.face()), 1, static_cast<ENTITY*>(m.face()), face_outside);
    auto* graph = new ATTRIB_INTGRAPH(m.body(), list);
    std::string text = printed([&](std::FILE* fp) { graph->debug_ent(fp); });
    EXPECT_NE(text.find("Shell relations"), std::string::npos) << text;
    EXPECT_NE(text.find(" in blank outside "), std::string::npos) << text;
    EXPECT_NE(text.find(" in tool intersects other body\n"), std::string::npos) << text;
}

}  // namespace
