// Joining wire bodies at coincident vertices, and taking non-manifold bodies apart into
// manifold solids, sheets and wires.
#include "body_models.hxx"
#include "setrix_test_support.hxx"
#include "stitch_test_support.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/options.hxx"

namespace {

// The tests build small cubes, sheets and wires, join or rearrange them, and count lumps, shells,
// faces, edges and vertices to see how the kernel regrouped them. Most of them pass through
// `unstitch`, which splits one body into up to four result bodies by kind and hands each to `keep`
// for deletion at the end of the test. `solids_only` sits on top of it for inputs that must leave
// the other three kinds empty. The input body is lost in the split, so a test may look only at the
// returned bodies afterwards.
class WiresAndUnstitching : public stitch_fixture {
protected:
    // The wire goes to `keep` at once, even though some tests lose it earlier, as the tool of a
    // successful union is.
    BODY* line_wire(const position& a, const position& b) {
        position points[2] = {a, b};
        BODY* wire = nullptr;
        EXPECT_TRUE(api_make_wire(nullptr, 2, points, wire).ok());
        return keep(wire);
    }
    // There is one body for each kind, so several separate solids arrive as lumps of the one
    // `solids` body. A null pointer means that no part of that kind came out.
    struct results {
        BODY* solids = nullptr;
        BODY* sheets = nullptr;
        BODY* laminae = nullptr;
        BODY* wires = nullptr;
    };
    // Unstitches the body, which goes; the results are deleted when the test ends.
    results unstitch(BODY* body) {
        results r;
        EXPECT_TRUE(api_unstitch_nonmani(body, r.solids, r.sheets, r.laminae, r.wires).ok());
        for (BODY* b : {r.solids, r.sheets, r.laminae, r.wires}) keep(b);
        // The input is consumed even when it was a plain manifold solid with nothing to split.
        EXPECT_TRUE(body->is_lost());
        return r;
    }
    // Unstitches the body, which must give solids only.
    BODY* solids_only(BODY* body) {
        // These checks are EXPECTs because a fatal gtest assertion needs a function returning
        // void. On failure the method can therefore return null, and callers have to assert on the
        // result before they use it.
        results r = unstitch(body);
        EXPECT_NE(r.solids, nullptr);
        EXPECT_EQ(r.sheets, nullptr);
        EXPECT_EQ(r.laminae, nullptr);
        EXPECT_EQ(r.wires, nullptr);
        return r.solids;
    }
};

// The four edge ends lie at three places, since (1,0,0) is common to both wires. One vertex there
// has to serve both edges, which gives 3 vertices instead of 4.
TEST_F(WiresAndUnstitching, TwoEdgesMeetingAtAnEndBecomeOneWireOfTheBlank) {
    BODY* tool = line_wire(position(0, 0, 0), position(1, 0, 0));
    BODY* blank = line_wire(position(1, 0, 0), position(1, 2, 0));
    ASSERT_TRUE(api_unite_wires(tool, blank).ok());
    EXPECT_TRUE(tool->is_lost());
    EXPECT_EQ(count_of(blank, get_wires), 1);
    EXPECT_EQ(count_of(blank, get_edges), 2);
    EXPECT_EQ(count_of(blank, get_vertices), 3);
    ENTITY_LIST blank_wires;
    get_wires(blank, blank_wires);
    ASSERT_EQ(blank_wires.iteration_count(), 1);
    auto* w = static_cast<WIRE*>(blank_wires[0]);
    ENTITY_LIST coedges;
    // Each edge contributes one coedge. The coedge that came from the tool must point at the
    // blank's wire as well, or it would refer to a wire of the lost body.
    zq_get_coedges_of_wire(w, coedges);
    ASSERT_EQ(coedges.iteration_count(), 2);
    for (int i = 0; i < coedges.count(); ++i) EXPECT_EQ(static_cast<COEDGE*>(coedges[i])->wire(), w);
}

// The wires end at x = 1 and start at x = 2, so no vertices coincide. A failed union must leave
// both arguments alive and as they were, one edge each.
TEST_F(WiresAndUnstitching, WiresWithoutACommonVertexFailAndStayApart) {
    BODY* tool = line_wire(position(0, 0, 0), position(1, 0, 0));
    BODY* blank = line_wire(position(2, 0, 0), position(3, 0, 0));
    outcome r = api_unite_wires(tool, blank);
    EXPECT_EQ(r.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_FALSE(tool->is_lost());
    EXPECT_EQ(count_of(tool, get_edges), 1);
    EXPECT_EQ(count_of(blank, get_edges), 1);
}

// This is the base case for the split: a single cube has to come back whole, with its 6 faces and
// 12 edges.
TEST_F(WiresAndUnstitching, ManifoldSolidGivesOneSolidAndNothingElse) {
    BODY* solids = solids_only(cuboid_at(1.0, vector(0, 0, 0)));
    ASSERT_NE(solids, nullptr);
    EXPECT_EQ(count_of(solids, get_lumps), 1);
    EXPECT_EQ(count_of(solids, get_shells), 1);
    EXPECT_EQ(count_of(solids, get_faces), 6);
    EXPECT_EQ(count_of(solids, get_edges), 12);
    EXPECT_TRUE(is_solid_body(solids));
}

// Two unit cubes stitched where they meet (along an edge, or at a vertex) come apart again.
struct touching_case {
    const char* name;
    vector offset;
    // The counts expected right after stitching, before the split. Two loose cubes have 24 edges
    // and 16 vertices, and whatever they share is counted once.
    int stitched_edges, stitched_vertices;
    // GoogleTest finds this function by argument-dependent lookup and prints the case by name
    // instead of as raw bytes.
    friend void PrintTo(const touching_case& c, std::ostream* os) { *os << c.name; }
};

// The base fixture is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TouchingBlocks : public WiresAndUnstitching, public ::testing::WithParamInterface<touching_case> {};

TEST_P(TouchingBlocks, ComeApartIntoTwoSolids) {
    BODY* a = cuboid_at(1.0, vector(0, 0, 0));
    BODY* b = cuboid_at(1.0, GetParam().offset);
    ASSERT_TRUE(api_stitch(a, b, 0).ok());
    // These two assertions prove that the cubes really share topology. Without them the test could
    // pass on two cubes that were never joined.
    ASSERT_EQ(count_of(a, get_edges), GetParam().stitched_edges);
    ASSERT_EQ(count_of(a, get_vertices), GetParam().stitched_vertices);
    BODY* solids = solids_only(a);
    ASSERT_NE(solids, nullptr);
    EXPECT_EQ(count_of(solids, get_lumps), 2);
    // Whatever was shared must be duplicated, so the totals return to 2 x 12 edges and 2 x 8
    // vertices.
    EXPECT_EQ(count_of(solids, get_edges), 24);
    EXPECT_EQ(count_of(solids, get_vertices), 16);
    // Each lump is counted by itself, because correct totals could hide an uneven split. In the
    // edge case the stitched edge borders four faces, and two coedges for each edge show that it
    // was divided between the cubes.
    for (LUMP* l = solids->lump(); l != nullptr; l = l->next()) {
        EXPECT_EQ(count_of(l, get_faces), 6);
        EXPECT_EQ(count_of(l, get_edges), 12);
        EXPECT_EQ(count_of(l, get_vertices), 8);
        ENTITY_LIST edges;
        get_edges(l, edges);
        for (int i = 0; i < edges.count(); ++i) EXPECT_EQ(static_cast<EDGE*>(edges[i])->coedge_count(), 2);
    }
    EXPECT_TRUE(is_solid_body(solids));
}

// The cubes are centred on their offsets and reach 0.5 each way. An offset of (1,1,0) makes them
// touch along the line x = y = 0.5, sharing one edge and its two vertices: 24 - 1 = 23 and 16 - 2
// = 14. An offset of (1,1,1) leaves one common corner: 24 edges and 16 - 1 = 15 vertices.
INSTANTIATE_TEST_SUITE_P(Unstitching, TouchingBlocks,
                         ::testing::Values(touching_case{"AlongAnEdge", vector(1, 1, 0), 23, 14},
                                           touching_case{"AtAVertex", vector(1, 1, 1), 24, 15}),
                         [](const ::testing::TestParamInfo<touching_case>& info) { return std::string(info.param.name); });

TEST_F(WiresAndUnstitching, DoubleSidedSheetGoesToTheSheetBody) {
    BODY* cube = keep(cuboid_at(1.0, vector(0, 0, 0)));
    BODY* sheet = sheet_from_face(face_flat_at(cube, 2, 0.5));
    // With both sides outside, the face bounds no material, so it belongs with the sheets. A
    // lamina would need two faces back to back.
    ASSERT_TRUE(api_frame("double-sided", [&] {
                    FACE* f = sheet->lump()->shell()->face();
                    f->set_sides(DOUBLE_SIDED);
                    f->set_cont(BOTH_OUTSIDE);
                }).ok());
    results r = unstitch(sheet);
    EXPECT_EQ(r.solids, nullptr);
    EXPECT_EQ(r.laminae, nullptr);
    EXPECT_EQ(r.wires, nullptr);
    ASSERT_NE(r.sheets, nullptr);
    EXPECT_EQ(count_of(r.sheets, get_lumps), 1);
    EXPECT_EQ(count_of(r.sheets, get_faces), 1);
    EXPECT_EQ(count_of(r.sheets, get_edges), 4);
}

TEST_F(WiresAndUnstitching, DanglingWireGoesToTheWireBody) {
    BODY* cube = cuboid_at(1.0, vector(0, 0, 0));
    BODY* wire = line_wire(position(3, 0, 0), position(4, 0, 0));
    // The wire starts at x = 3 and the cube ends at x = 0.5, so stitching has to report that
    // nothing can be joined. Both bodies stay usable, and the lumps are linked by hand below.
    ASSERT_TRUE(api_stitch(cube, wire, 0).error_number() == stitch_error_code(NO_STITCHABLE_GEOM));
    // A body holding a solid and a wire: the wire body's lumps join the cube's body.
    ASSERT_TRUE(api_frame("attach wire", [&] {
                    ASSERT_NE(wire->lump(), nullptr);
                    // The end of the wire's lump chain is needed so that the cube's own lumps can
                    // be hung behind it.
                    LUMP* last = wire->lump();
                    while (last->next() != nullptr) last = last->next();
                    // The owners are changed while the chain still ends at the wire's last lump,
                    // so the loop visits just the lumps that move.
                    for (LUMP* l = wire->lump(); l != nullptr; l = l->next()) l->set_body(cube);
                    // This has to come before `set_lump` on the cube. In the other order the
                    // cube's old first lump would be out of reach and the chain would link back to
                    // itself.
                    last->set_next(cube->lump());
                    cube->set_lump(wire->lump());
                    // The wire body gives up its lumps before it is lost, since they belong to the
                    // cube now.
                    wire->set_lump(nullptr);
                    wire->lose();
                }).ok());
    results r = unstitch(cube);
    ASSERT_NE(r.solids, nullptr);
    ASSERT_NE(r.wires, nullptr);
    EXPECT_EQ(count_of(r.solids, get_faces), 6);
    EXPECT_EQ(count_of(r.wires, get_edges), 1);
    EXPECT_EQ(count_of(r.wires, get_lumps), 1);
    EXPECT_EQ(count_of(r.wires, get_faces), 0);
}

TEST_F(WiresAndUnstitching, ResultsCarryTheBodysTransform) {
    BODY* cube = cuboid_at(1.0, vector(0, 0, 0));
    ASSERT_TRUE(api_apply_transf(cube, translate_transf(vector(0, 0, 7))).ok());
    BODY* solids = solids_only(cube);
    ASSERT_NE(solids, nullptr);
    ASSERT_NE(solids->transform(), nullptr);
    // The original body is gone by now, so the shift has to be on the result itself: the origin,
    // put through its transform, must land at z = 7.
    EXPECT_NEAR((position(0, 0, 0) * solids->transform()->transform()).z(), 7.0, 1e-12);
}

}  // namespace

namespace {

// Moves the shells of `from`'s first lump into `into`'s first lump and loses `from`.
void move_shells(BODY* into, BODY* from) {
    // A fatal assertion here leaves this helper but not the calling test, which is why the caller
    // checks the shell count afterwards. `from` must have a lump with at least one shell.
    ASSERT_TRUE(api_frame("move shells", [&] {
                    LUMP* target = into->lump();
                    SHELL* s = from->lump()->shell();
                    // `s` already holds the chain, so the lump can be emptied; `from` then no
                    // longer holds the shells when it is lost.
                    from->lump()->set_shell(nullptr);
                    SHELL* last = s;
                    for (SHELL* x = s; x != nullptr; x = x->next()) {
                        x->set_lump(target);
                        last = x;
                    }
                    // The moved shells go in front of those already in the target. After two moves
                    // the list runs from the latest arrival to the original shell.
                    last->set_next(target->shell());
                    target->set_shell(s);
                    from->lose();
                }).ok());
}

TEST_F(WiresAndUnstitching, VoidStaysInTheLumpOfItsOuterShellAndAnInnerSolidComesFirst) {
    BODY* outer = cuboid_at(4.0, vector(0, 0, 0));
    BODY* cavity = cuboid_at(2.0, vector(0, 0, 0));
    // Reversing the cube turns its faces towards its middle, so its shell bounds a void and not a
    // solid.
    ASSERT_TRUE(api_reverse_body(cavity).ok());
    move_shells(outer, cavity);
    BODY* inner = cuboid_at(1.0, vector(0, 0, 0));
    move_shells(outer, inner);
    // The one lump now lists the 1-cube, the void and then the 4-cube, all centred on the origin.
    // The order expected below differs from this, so it has to come from the split and not from
    // the input. The shells are told apart by their box lengths of 1, 4 and 2.
    ASSERT_EQ(count_of(outer, get_shells), 3);
    BODY* solids = solids_only(outer);
    ASSERT_NE(solids, nullptr);
    ASSERT_EQ(count_of(solids, get_lumps), 2);
    LUMP* first = solids->lump();
    LUMP* second = first->next();
    // The small solid inside the void comes first, alone.
    EXPECT_EQ(count_of(first, get_shells), 1);
    EXPECT_NEAR(get_lump_box(first).x_range().length(), 1.0, 1e-3);
    // Then the outer solid: its outer shell first, the void after it.
    ASSERT_EQ(count_of(second, get_shells), 2);
    EXPECT_NEAR(get_shell_box(second->shell()).x_range().length(), 4.0, 1e-3);
    EXPECT_NEAR(get_shell_box(second->shell()->next()).x_range().length(), 2.0, 1e-3);
}

}  // namespace

namespace {

// Stitched face to face, two cubes hold the two shared faces back to back: they become a
// lamina, and the other ten faces the closed skin of the 2 x 1 x 1 box.
TEST_F(WiresAndUnstitching, BoxesSharingAFaceGiveASolidAndALamina) {
    BODY* a = cuboid_at(1.0, vector(0, 0, 0));
    BODY* b = cuboid_at(1.0, vector(1, 0, 0));
    ASSERT_TRUE(api_stitch(a, b, 0).ok());
    results r = unstitch(a);
    BODY* solids = r.solids;
    BODY* laminae = r.laminae;
    EXPECT_EQ(r.sheets, nullptr);
    EXPECT_EQ(r.wires, nullptr);
    ASSERT_NE(solids, nullptr);
    ASSERT_NE(laminae, nullptr);
    EXPECT_EQ(count_of(solids, get_lumps), 1);
    // Of the 12 faces the two at x = 0.5 leave, which gives 10. The four edges and four corners
    // round the shared square were merged by the stitch, so the skin has 24 - 4 = 20 edges and 16
    // - 4 = 12 vertices.
    EXPECT_EQ(count_of(solids, get_faces), 10);
    EXPECT_EQ(count_of(solids, get_edges), 20);
    EXPECT_EQ(count_of(solids, get_vertices), 12);
    EXPECT_TRUE(is_solid_body(solids));
    EXPECT_EQ(count_of(laminae, get_lumps), 1);
    EXPECT_EQ(count_of(laminae, get_faces), 2);
    // The lamina has its own edges round the square, each shared by its two faces.
    ENTITY_LIST edges;
    get_edges(laminae, edges);
    ASSERT_EQ(edges.iteration_count(), 4);
    for (int i = 0; i < edges.count(); ++i) EXPECT_EQ(static_cast<EDGE*>(edges[i])->coedge_count(), 2);
    EXPECT_EQ(count_of(laminae, get_vertices), 4);
}

}  // namespace
