// Face disposal: the verdict table by kind, relation and sidedness; the verdicts of two split
// blocks in every kind of Boolean, of a shell the intersection does not touch, of faces settled
// by the containment test, of body-level wires; and the refusal of contradictory verdicts.
#include "setrix_test_support.hxx"

#include "imprinted_blocks.hxx"

#include "makrin.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <vector>

namespace {

class StageThree : public boolean_stage_test {};

int faces_of(ENTITY* e) { return count_of(e, get_faces); }


int dispose_attribs_in(BODY* body) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    get_wires(body, faces);
    int n = 0;
    for (int i = 0; i < faces.count(); ++i)
        if (find_attrib(faces[i], ATTRIB_SYS_TYPE, ATTRIB_DISPOSE_TYPE, -1, -1) != nullptr) ++n;
    return n;
}

// ---- the table -------------------------------------------------------------------------------

struct verdict_case {
    BOOL_TYPE kind;
    face_body_rel rel;
    int blank_kind;   // side kind of the blank entity: 0 single, 1 double outside, 2 double inside
    int tool_kind;    // the coincident tool entity's, -1 for none recorded
    bool tool_edge;   // the coincident tool entity is given as a wire edge
    face_dispose blank_verdict;
};

TEST_F(StageThree, VerdictsFollowKindRelationAndSides) {
    const verdict_case cases[] = {
        // Plain relations take the rows.
        {bool_unite, face_inside, 0, -1, false, discard_face},
        {bool_unite, face_outside, 0, -1, false, retain_face},
        {bool_subtract, face_inside, 0, -1, false, discard_face},
        {bool_intersect, face_outside, 0, -1, false, discard_face},
        {bool_nonreg_unite, face_inside, 0, -1, false, convert_to_double_inside},
        // Two single-sided coincident faces: touching (symmetric) faces go in a unite, a shared
        // base (antisymmetric) stays once; a subtract keeps a touched face and drops a shared base.
        {bool_unite, face_symmetric, 0, 0, false, discard_face},
        {bool_unite, face_antisymmetric, 0, 0, false, retain_face},
        {bool_intersect, face_antisymmetric, 0, 0, false, retain_face},
        {bool_subtract, face_symmetric, 0, 0, false, retain_face},
        {bool_subtract, face_antisymmetric, 0, 0, false, discard_face},
        // Double-sided entities take the matrix at 3 x blank kind + tool kind.
        {bool_unite, face_antisymmetric, 1, 0, false, convert_to_forward},
        {bool_unite, face_symmetric, 1, 0, false, convert_to_reverse},
        {bool_subtract, face_antisymmetric, 2, 0, false, convert_to_reverse},
        {bool_subtract, face_symmetric, 2, 0, false, convert_to_forward},
        {bool_intersect, face_antisymmetric, 0, 1, false, convert_to_double_outside},
        {bool_unite, face_antisymmetric, 2, 2, false, retain_face},
        // No tool entity counts as double outside; a wire edge counts as its wire.
        {bool_unite, face_antisymmetric, 0, -1, false, retain_face},
        {bool_unite, face_antisymmetric, 1, -1, false, retain_face},
        {bool_subtract, face_antisymmetric, 0, 2, true, discard_face},
        {bool_nonreg_subtract, face_antisymmetric, 2, 2, true, convert_to_double_outside},
    };
    auto sided = [](FACE* f, int kind) {
        f->set_sides(kind == 0 ? SINGLE_SIDED : DOUBLE_SIDED);
        f->set_cont(kind == 2 ? BOTH_INSIDE : BOTH_OUTSIDE);
        return f;
    };
    BODY* owner = keep(polygon_body({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}}}));
    FACE* blank_face = owner->lump()->shell()->face();
    FACE* tool_face = blank_face->next();
    EDGE* wire_edge = edges_through({{0, 0, 0}, {1, 0, 0}})[0];
    auto* wire_coedge = new COEDGE(wire_edge, FORWARD, nullptr, nullptr);
    auto* wire = new WIRE(wire_coedge, nullptr);
    owner->set_wire(wire);
    wire->set_owner(owner);
    for (const verdict_case& c : cases) {
        const dispose_record& r = dispose_table[c.kind];
        sided(blank_face, c.blank_kind);
        ENTITY* other = nullptr;
        if (c.tool_kind >= 0 && c.tool_edge) {
            wire->set_cont(c.tool_kind == 2 ? 1 : 0);
            other = wire_edge;
        } else if (c.tool_kind >= 0) {
            other = sided(tool_face, c.tool_kind);
        }
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " rel " << c.rel << " blank " << c.blank_kind
                                        << " tool " << c.tool_kind);
        EXPECT_EQ(get_face_dispose(blank_face, c.rel, other, r.blank_row, r.coincidence), c.blank_verdict);
        // A tool entity coincident with the blank always goes.
        if (c.rel == face_symmetric || c.rel == face_antisymmetric) {
            EXPECT_EQ(get_face_dispose(tool_face, c.rel, blank_face, r.tool_row, nullptr), discard_face);
        }
    }
    // A blank wire against a double-sided tool face takes the matrix by the wire's containment.
    wire->set_cont(1);
    EXPECT_EQ(get_face_dispose(wire, face_antisymmetric, sided(tool_face, 1), dispose_table[bool_intersect].blank_row,
                               dispose_table[bool_intersect].coincidence),
              convert_to_double_outside);
    // Any other entity is kept.
    EXPECT_EQ(get_face_dispose(wire_edge, face_symmetric, nullptr, dispose_table[bool_unite].blank_row,
                               dispose_table[bool_unite].coincidence),
              retain_face);
}

// ---- two blocks meeting along six intersection edges -----------------------------------------

struct kept_pieces {
    BOOL_TYPE kind;
    int faces;            // faces of the combined body
    int squares_kept;     // faces lying in the common part [0.5, 1]^3
    int double_sided;
};

TEST_F(StageThree, SplitBlocksKeepThePiecesOfEachKind) {
    const kept_pieces cases[] = {
        {bool_unite, 12, 0, 0},
        {bool_intersect, 6, 6, 0},
        {bool_subtract, 9, 3, 0},
        {bool_nonreg_unite, 18, 6, 6},
        {bool_nonreg_subtract, 9, 3, 0},
    };
    for (const kept_pieces& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        imprinted_blocks blocks;
        keep(blocks.blank);
        keep(blocks.tool);
        BODY* result = keep(bool_stage_three(blocks.tool, blocks.blank, blocks.edges, blocks.shells, c.kind));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(blocks.tool->lump(), nullptr);
        EXPECT_EQ(blocks.blank->lump(), nullptr);
        EXPECT_EQ(faces_of(result), c.faces);
        EXPECT_EQ(dispose_attribs_in(result), 0);
        ENTITY_LIST faces;
        get_faces(result, faces);
        int squares = 0, double_sided = 0;
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            if (face_in_overlap(f)) ++squares;
            if (f->sides() == DOUBLE_SIDED) ++double_sided;
        }
        EXPECT_EQ(squares, c.squares_kept);
        EXPECT_EQ(double_sided, c.double_sided);
        // The lumps stay apart until stage four joins them; every listed edge survives.
        int lumps = 0;
        for (LUMP* l = result->lump(); l != nullptr; l = l->next()) ++lumps;
        EXPECT_EQ(lumps, 2);
        for (int i = 0; i < blocks.edges.count(); ++i) EXPECT_FALSE(blocks.edges[i]->is_lost());
    }
}

TEST_F(StageThree, SubtractTurnsTheToolPiecesInsideTheBlankOver) {
    imprinted_blocks blocks;
    keep(blocks.blank);
    keep(blocks.tool);
    BODY* result = keep(bool_stage_three(blocks.tool, blocks.blank, blocks.edges, blocks.shells, bool_subtract));
    ENTITY_LIST faces;
    get_faces(result, faces);
    int inward = 0;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (!face_in_overlap(f)) continue;
        const position corner = f->loop()->start()->start_pos();
        const vector n = outward_normal(f);
        // Each square of the result bounds the removed corner: its normal points into it.
        if ((position(0.75, 0.75, 0.75) - corner) % n > 0) ++inward;
    }
    EXPECT_EQ(inward, 3);
}

TEST_F(StageThree, ContradictoryVerdictsAreRefusedAndTheBodiesKept) {
    imprinted_blocks blocks;
    keep(blocks.blank);
    keep(blocks.tool);
    // One coedge of the blank's L-shaped top face says the face lies inside the tool.
    auto* e = static_cast<EDGE*>(blocks.edges[0]);
    COEDGE* c = e->coedge();
    while (face_in_overlap(c->loop()->face())) c = c->partner();
    find_sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE)->set_face_rel(face_inside, conf_confirmed);
    EXPECT_EQ(raised([&] { bool_stage_three(blocks.tool, blocks.blank, blocks.edges, blocks.shells, bool_unite); }),
              boolean_error_code(INCONS_FACE));
    EXPECT_EQ(faces_of(blocks.blank), 9);
    EXPECT_EQ(faces_of(blocks.tool), 9);
    EXPECT_EQ(dispose_attribs_in(blocks.blank), 0);
    EXPECT_EQ(dispose_attribs_in(blocks.tool), 0);
}

// Broken input stops the stage with the bodies as they were: a coedge of an intersection edge
// without its attribute, a face beside an ordinary edge whose partner lies in no loop.
TEST_F(StageThree, BrokenMarkingIsRefusedAndTheBodiesKept) {
    struct breakage {
        const char* name;
        void (*apply)(imprinted_blocks&);
        boolean_boolean_error code;
    };
    const breakage cases[] = {
        {"coedge without attribute",
         [](imprinted_blocks& b) {
             COEDGE* c = static_cast<EDGE*>(b.edges[2])->coedge();
             find_sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE)->lose();
         },
         NO_ATTRIB_INTCOED},
        {"partner in no loop",
         [](imprinted_blocks& b) {
             // The coedges of the blank bottom face's first edge leave their loops, so that
             // whichever face the verdict comes from, the one across lies in no loop.
             COEDGE* c = b.blank->lump()->shell()->face()->loop()->start();
             c->partner()->set_owner(nullptr);
             c->set_owner(nullptr);
         },
         NULL_PARTNER_LOOP},
    };
    for (const breakage& c : cases) {
        SCOPED_TRACE(c.name);
        imprinted_blocks blocks;
        keep(blocks.blank);
        keep(blocks.tool);
        c.apply(blocks);
        EXPECT_EQ(raised([&] { bool_stage_three(blocks.tool, blocks.blank, blocks.edges, blocks.shells, bool_unite); }),
                  boolean_error_code(c.code));
        EXPECT_EQ(faces_of(blocks.blank), 9);
        EXPECT_EQ(faces_of(blocks.tool), 9);
        EXPECT_EQ(dispose_attribs_in(blocks.blank), 0);
        EXPECT_EQ(dispose_attribs_in(blocks.tool), 0);
    }
}

// A wire whose every edge is an intersection edge and whose relation is unknown has no test
// point: the stage refuses before any lump moves.
TEST_F(StageThree, UndecidedWireIsRefusedBeforeAnythingMoves) {
    BODY* blank = keep(block_at(1, vector(0, 0, 0)));
    BODY* tool = keep(block_at(1, vector(5, 0, 0)));
    auto wire_of = [](BODY* body, const std::vector<EDGE*>& line) {
        auto* first = new COEDGE(line[0], FORWARD, nullptr, nullptr);
        auto* second = new COEDGE(line[1], FORWARD, first, nullptr);
        first->set_previous(first);
        second->set_next(second);
        auto* w = new WIRE(first, nullptr);
        body->set_wire(w);
        w->set_owner(body);
        return w;
    };
    std::vector<EDGE*> blank_line = edges_through({{0, 3, 0}, {1, 3, 0}, {2, 3, 0}});
    std::vector<EDGE*> tool_line = edges_through({{0, 3, 0}, {1, 3, 0}, {2, 3, 0}});
    WIRE* blank_wire = wire_of(blank, blank_line);
    WIRE* tool_wire = wire_of(tool, tool_line);
    ENTITY_LIST edges;
    for (int i = 0; i < 2; ++i) {
        new ATTRIB_INTEDGE(tool_line[i], new ATTRIB_INTEDGE(blank_line[i]));
        new ATTRIB_INTCOED(blank_line[i]->coedge(), blank_line[i], face_unknown, nullptr, coedge_edge);
        new ATTRIB_INTCOED(tool_line[i]->coedge(), tool_line[i], face_unknown, nullptr, coedge_edge);
        edges.add(blank_line[i]);
    }
    auto* shells = new shell_lump(nullptr, blank_wire, 1, nullptr, face_unknown);
    shells = new shell_lump(shells, tool_wire, 0, nullptr, face_unknown);
    EXPECT_EQ(raised([&] { bool_stage_three(tool, blank, edges, shells, bool_unite); }),
              boolean_error_code(UNKNOWN_FACE_CONT));
    EXPECT_NE(blank->lump(), nullptr);
    EXPECT_EQ(blank->wire(), blank_wire);
    EXPECT_EQ(tool->wire(), tool_wire);
    EXPECT_EQ(dispose_attribs_in(blank), 0);
    while (shells != nullptr) {
        shell_lump* next = shells->next();
        delete shells;
        shells = next;
    }
}

TEST_F(StageThree, UnknownRelationsAreSettledByContainment) {
    // The tool's coedges record no relation; its faces are tested against the blank.
    imprinted_blocks blocks(tool_direction::turned_by_hand, face_unknown, face_unknown);
    keep(blocks.blank);
    keep(blocks.tool);
    BODY* result = keep(bool_stage_three(blocks.tool, blocks.blank, blocks.edges, blocks.shells, bool_unite));
    EXPECT_EQ(faces_of(result), 12);
    ENTITY_LIST faces;
    get_faces(result, faces);
    for (int i = 0; i < faces.count(); ++i) EXPECT_FALSE(face_in_overlap(static_cast<FACE*>(faces[i])));
}

TEST_F(StageThree, FacesAtUnreliableIntersectionsAreTestedForContainment) {
    imprinted_blocks blocks;
    keep(blocks.blank);
    keep(blocks.tool);
    // Every relation is wrong, but unreliable: the faces are decided by their test points.
    for (int i = 0; i < blocks.edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(blocks.edges[i]);
        find_sys_attrib<ATTRIB_INTEDGE>(e, ATTRIB_INTEDGE_TYPE)->set_fuzzy_int();
        for (EDGE* copy : {e, static_cast<EDGE*>(find_sys_attrib<ATTRIB_INTEDGE>(e, ATTRIB_INTEDGE_TYPE)->partner()->entity())}) {
            COEDGE* c = copy->coedge();
            do {
                auto* a = find_sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE);
                a->set_face_rel(a->face_rel() == face_inside ? face_outside : face_inside, conf_confirmed);
                c = c->partner();
            } while (c != copy->coedge());
        }
    }
    BODY* result = keep(bool_stage_three(blocks.tool, blocks.blank, blocks.edges, blocks.shells, bool_intersect));
    EXPECT_EQ(faces_of(result), 6);
    ENTITY_LIST faces;
    get_faces(result, faces);
    for (int i = 0; i < faces.count(); ++i) EXPECT_TRUE(face_in_overlap(static_cast<FACE*>(faces[i])));
}

// ---- shells no intersection touches ----------------------------------------------------------


struct nested_case {
    BOOL_TYPE kind;
    int faces;
    int shells;
    bool tool_turned;
};

TEST_F(StageThree, ToolInsideTheBlankIsKeptDroppedOrTurnedAsAWhole) {
    const nested_case cases[] = {
        {bool_unite, 6, 1, false},
        {bool_intersect, 6, 1, false},
        {bool_subtract, 12, 2, true},
    };
    for (const nested_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        BODY* blank = keep(block_at(4, vector(0, 0, 0)));
        BODY* tool = keep(block_at(1, vector(0, 0, 0)));
        FACE* tool_face = tool->lump()->shell()->face();
        const vector tool_normal = outward_normal(tool_face);
        auto* shells = new shell_lump(nullptr, blank->lump()->shell(), 1, static_cast<LUMP*>(nullptr), face_outside);
        shells = new shell_lump(shells, tool->lump()->shell(), 0, blank->lump(), face_inside);
        LUMP* blank_lump = blank->lump();
        BODY* result = keep(bool_stage_three(tool, blank, NULL_REF, shells, c.kind));
        EXPECT_EQ(faces_of(result), c.faces);
        ASSERT_NE(result->lump(), nullptr);
        EXPECT_EQ(result->lump()->next(), nullptr);
        int shell_count = 0;
        for (SHELL* s = result->lump()->shell(); s != nullptr; s = s->next()) ++shell_count;
        EXPECT_EQ(shell_count, c.shells);
        if (c.kind == bool_subtract) {
            EXPECT_EQ(result->lump(), blank_lump);   // the tool's shell joined the blank's lump
            EXPECT_LT((outward_normal(tool_face) + tool_normal).len(), 1e-9);
        }
        while (shells != nullptr) {
            shell_lump* next = shells->next();
            delete shells;
            shells = next;
        }
    }
}

TEST_F(StageThree, BlankWireBecomesALumpOfItsOwn) {
    BODY* blank = keep(block_at(1, vector(0, 0, 0)));
    BODY* tool = keep(block_at(1, vector(5, 0, 0)));
    EDGE* e = edges_through({{0, 3, 0}, {1, 3, 0}})[0];
    auto* w = new WIRE(new COEDGE(e, FORWARD, nullptr, nullptr), nullptr);
    blank->set_wire(w);
    w->set_owner(blank);
    BODY* result = keep(bool_stage_three(tool, blank, NULL_REF, nullptr, bool_unite));
    int lumps = 0, wire_lumps = 0;
    for (LUMP* l = result->lump(); l != nullptr; l = l->next()) {
        ++lumps;
        if (l->shell()->wire() == w) ++wire_lumps;
    }
    EXPECT_EQ(lumps, 3);
    EXPECT_EQ(wire_lumps, 1);
    EXPECT_EQ(blank->wire(), nullptr);
}

TEST_F(StageThree, DiscardedShellsLeaveNoEmptyLump) {
    BODY* blank = keep(block_at(1, vector(0, 0, 0)));
    BODY* tool = keep(block_at(1, vector(5, 0, 0)));
    BODY* result = keep(bool_stage_three(tool, blank, NULL_REF, nullptr, bool_intersect));
    EXPECT_EQ(result->lump(), nullptr);
    EXPECT_EQ(faces_of(result), 0);
}

TEST_F(StageThree, DeletingAWireKeepsItsIntersectionEdges) {
    std::vector<EDGE*> line = edges_through({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EDGE* plain = line[0];
    EDGE* crossing = line[1];
    VERTEX* a = plain->start();
    VERTEX* b = plain->end();
    new ATTRIB_INTEDGE(crossing);
    b->add_edge(crossing);   // as the marking at the intersection links it
    COEDGE* first = new COEDGE(plain, FORWARD, nullptr, nullptr);
    COEDGE* second = new COEDGE(crossing, FORWARD, first, nullptr);
    first->set_previous(first);
    second->set_next(second);
    auto* w = new WIRE(first, nullptr);
    BODY* body = keep(new BODY(w));
    delete_bool3_wire(w);
    EXPECT_EQ(body->wire(), nullptr);
    EXPECT_TRUE(plain->is_lost());
    EXPECT_TRUE(a->is_lost());
    EXPECT_FALSE(crossing->is_lost());
    EXPECT_EQ(crossing->coedge(), nullptr);
    EXPECT_FALSE(b->is_lost());
    crossing->lose();
}

}  // namespace
