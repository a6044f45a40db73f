// The command functions: each one undoable step, recorded into the current document's part.
#include "deskvu_fixture.hxx"

#include "makrin/mass_properties.hxx"
#include "rondix/blending_errors.hxx"

#include <cmath>
#include "solcore/kernel_errors.hxx"
#include "solcore/wcs.hxx"

namespace {

using Commands = DocumentFixture;

TEST_F(Commands, MakeBlockUndoRedoLeaveOneNoneOneBody) {
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), body).ok());
    EXPECT_EQ(part_body_count(part()), 1);
    document->OnEditUndo();
    EXPECT_EQ(part_body_count(part()), 0);
    document->OnEditRedo();
    EXPECT_EQ(part_body_count(part()), 1);
    // Redo brings back the same entity, so the pointer taken before the undo still leads to the
    // body with its six faces.
    EXPECT_EQ(face_count(body), 6);
}

TEST_F(Commands, AFailedCreateLeavesNoOpenStep) {
    EDGE* edge = nullptr;
    EXPECT_FALSE(MakeLine(position(1, 1, 1), position(1, 1, 1), edge).ok());
    EXPECT_EQ(edge, nullptr);
    // A line between two equal points is refused after the step was begun, so the failing path has
    // to close the step too. A board left open would swallow the next command into the same step.
    EXPECT_FALSE(bulletin_board_open());
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    BODY* second = nullptr;
    ASSERT_TRUE(MakeBlock(position(5, 0, 0), position(6, 1, 1), second).ok());
    document->OnEditUndo(); // takes back only the second block
    EXPECT_EQ(part_body_count(part()), 1);
    EXPECT_TRUE(part()->contains(body));
}

TEST_F(Commands, AZeroHeightBlockReturnsItsErrorAndShowsIt) {
    // The constructors make a flat cuboid of zero height; a block of zero width is refused.
    BODY* body = nullptr;
    position low(0, 0, 0), high(0, 10, 10);
    // The bracket is written out by hand here to follow a failing kernel call through it. The
    // command functions are meant to behave the same way, as the MakeBlock call at the end checks.
    StartEntityCreation();
    outcome result = api_solid_block(low, high, body);
    // The closing call takes the failed outcome, shows it in a message box and puts nothing into
    // the part.
    EndEntityCreation(body, result);
    EXPECT_FALSE(result.ok());
    // The count is taken before MakeBlock fails on the same corners, so it covers the bracket's
    // own message.
    EXPECT_EQ(errors_shown(), 1);
    EXPECT_EQ(part_body_count(part()), 0);
    EXPECT_FALSE(MakeBlock(low, high, body).ok());
    EXPECT_EQ(body, nullptr);
}

TEST_F(Commands, PolylineCases) {
    struct polyline_case {
        const char* what;
        std::vector<position> points;
        int closed;
        bool ok;
        int edges;
    };
    // Neighbouring points that coincide give no edge, so three equal points succeed with none. The
    // square's fifth point repeats its first and leaves nothing for the closing edge to span,
    // hence 4 edges; the triangle gets its third edge from closing. A single point is an error.
    const polyline_case cases[] = {
        {"one point", {position(0, 0, 0)}, 0, false, 0},
        {"equal points", {position(1, 1, 0), position(1, 1, 0), position(1, 1, 0)}, 0, true, 0},
        {"open", {position(0, 0, 0), position(1, 0, 0), position(1, 1, 0)}, 0, true, 2},
        {"closed square ending at its start",
         {position(0, 0, 0), position(1, 0, 0), position(1, 1, 0), position(0, 1, 0), position(0, 0, 0)},
         1,
         true,
         4},
        {"closed triangle", {position(0, 0, 0), position(1, 0, 0), position(1, 1, 0)}, 1, true, 3},
    };
    for (const polyline_case& c : cases) {
        ENTITY_LIST edges;
        outcome result = MakePolyline(static_cast<int>(c.points.size()), c.points.data(), c.closed, edges);
        EXPECT_EQ(result.ok(), c.ok) << c.what;
        EXPECT_EQ(edges.iteration_count(), c.edges) << c.what;
        if (!c.ok) {
            EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0)) << c.what;
        }
    }
}

TEST_F(Commands, PolylineIsOneStep) {
    const position square[] = {position(0, 0, 0), position(2, 0, 0), position(2, 2, 0), position(0, 2, 0)};
    ENTITY_LIST edges;
    ASSERT_TRUE(MakePolyline(4, square, 1, edges).ok());
    // The four edges are separate entries in the part, yet one undo removes them together.
    EXPECT_EQ(part()->count(), 4);
    document->OnEditUndo();
    EXPECT_EQ(part()->count(), 0);
}

TEST_F(Commands, PolylineWireIsOneWireBody) {
    const position square[] = {position(0, 0, 0), position(2, 0, 0), position(2, 2, 0), position(0, 2, 0)};
    BODY* wire = nullptr;
    ASSERT_TRUE(MakePolylineWire(4, square, 1, wire).ok());
    ASSERT_NE(wire, nullptr);
    EXPECT_TRUE(is_wire_body(wire));
    ENTITY_LIST edges;
    get_edges(wire, edges);
    EXPECT_EQ(edges.count(), 4);
    // The wire gathers the four edges into a single body, so the part gains one body where
    // MakePolyline would add four loose edges.
    EXPECT_EQ(part_body_count(part()), 1);
    BODY* none = nullptr;
    EXPECT_FALSE(MakePolylineWire(1, square, 0, none).ok());
}

TEST_F(Commands, RectangleInTheActiveWorkingPlane) {
    WCS* wcs = nullptr;
    // The three points are the plane's origin, a point along its x axis and one on its y side; the
    // plane lies at height 5.
    ASSERT_TRUE(MakeWcs(position(0, 0, 5), position(1, 0, 5), position(0, 1, 5), wcs).ok());
    ASSERT_TRUE(api_wcs_set_active(wcs).ok());
    BODY* body = nullptr;
    // The corners are given in model space and already lie at z = 5. The vertices must come out at
    // 5 as well, without the plane's height being added a second time.
    ASSERT_TRUE(MakeRectangle(position(0, 0, 5), position(3, 2, 5), body).ok());
    // The active working plane is global state, so it is reset before it can influence later
    // commands.
    api_wcs_set_active(nullptr);
    ENTITY_LIST edges, vertices;
    get_edges(body, edges);
    get_vertices(body, vertices);
    EXPECT_EQ(edges.count(), 4);
    EXPECT_EQ(vertices.count(), 4);
    for (int i = 0; i < vertices.count(); ++i)
        EXPECT_NEAR(static_cast<VERTEX*>(vertices[i])->geometry()->coords().z(), 5.0, 1e-12);
}

TEST_F(Commands, BooleanOfAListCases) {
    BODY* a = nullptr;
    BODY* b = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), a).ok());
    ASSERT_TRUE(MakeBlock(position(5, 5, 5), position(15, 15, 15), b).ok());
    ENTITY_LIST one;
    one.add(a);
    // A list of one body has nothing to combine with; it succeeds and leaves the body as it was.
    EXPECT_TRUE(DoBoolean(one, bool_unite).ok());
    EXPECT_EQ(face_count(a), 6);
    ENTITY_LIST with_face;
    with_face.add(a);
    ENTITY_LIST faces;
    get_faces(b, faces);
    // A face is not a body, so the whole list is refused and the first body keeps its six faces.
    with_face.add(faces[0]);
    outcome refused = DoBoolean(with_face, bool_unite);
    EXPECT_EQ(refused.error_number(), kernel_api_errmod.message_code(17));
    EXPECT_EQ(face_count(a), 6);
    ENTITY_LIST both;
    both.add(a);
    both.add(b);
    // The first body in the list is the one cut, and the rest are the tools. The second block
    // bites a corner out of the first: its six faces remain, three of them notched, and three new
    // ones line the notch, 9 in all.
    ASSERT_TRUE(DoBoolean(both, bool_subtract).ok());
    EXPECT_EQ(face_count(a), 9);
    document->OnEditUndo();
    EXPECT_EQ(face_count(a), 6);
}

TEST_F(Commands, TrimChainOfNothingOpensNoStep) {
    ENTITY_LIST result;
    EXPECT_TRUE(TrimChain(0, nullptr, 0, result).ok());
    // An empty step would be the one the next undo takes back, with no visible effect. Zero curves
    // therefore succeed without touching the history.
    EXPECT_EQ(pm_state_depth(), 0);
    EXPECT_FALSE(can_roll_back(nullptr));
}

// The lowest z of a body's vertices in model space.
double lowest_z(BODY* body) {
    ENTITY_LIST vertices;
    get_vertices(body, vertices);
    // The start value lies above any real coordinate, and it is what a body without vertices
    // returns.
    double lowest = 1e300;
    // Vertex coordinates are held in the body's own space. A move may be kept in the body's
    // transform, so the height has to be measured with that placement applied.
    transf placement = get_owner_transf(body);
    for (int i = 0; i < vertices.count(); ++i)
        lowest = std::min(lowest, (static_cast<VERTEX*>(vertices[i])->geometry()->coords() * placement).z());
    return lowest;
}

TEST_F(Commands, TransformEntitiesIsOneStep) {
    BODY* a = nullptr;
    BODY* b = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), a).ok());
    ASSERT_TRUE(MakeBlock(position(2, 0, 0), position(3, 1, 1), b).ok());
    ENTITY_LIST both;
    both.add(a);
    both.add(b);
    ASSERT_TRUE(TransformEntities(both, translate_transf(vector(0, 0, 10))).ok());
    EXPECT_NEAR(lowest_z(a), 10.0, 1e-12);
    EXPECT_NEAR(lowest_z(b), 10.0, 1e-12);
    // One undo must bring both bodies down from 10 to 0, which shows that the list was moved in a
    // single step.
    document->OnEditUndo();
    EXPECT_NEAR(lowest_z(a), 0.0, 1e-12);
    EXPECT_NEAR(lowest_z(b), 0.0, 1e-12);
    EXPECT_EQ(part_body_count(part()), 2);
}

TEST(CommandsWithoutDocument, ChangeTheModelAndRecordNothing) {
    HASHTABLE_PART elsewhere(0, 1);
    // This part belongs to no document, so making it active leaves the commands without a current
    // one.
    ActivePart(&elsewhere);
    ASSERT_EQ(CurrentVornDoc(), nullptr);
    BODY* body = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(1, 1, 1), body).ok());
    EXPECT_EQ(face_count(body), 6);
    // The body is made but not entered in the active part, because recording goes through a
    // document.
    EXPECT_EQ(elsewhere.count(), 0);
    // The local part must stop being the active one before it goes out of scope. The body is in no
    // part, so the test deletes it itself.
    ActivePart(nullptr);
    api_del_entity(body);
}

TEST_F(Commands, BlendEdgesFailsUntilTheBlendingLibraryBlends) {
    BODY* block = nullptr;
    ASSERT_TRUE(MakeBlock(position(0, 0, 0), position(10, 10, 10), block).ok());
    ENTITY_LIST edges;
    get_edges(block, edges);
    ENTITY_LIST one;
    one.add(edges[0]);
    outcome result = BlendEdges(one, 1.0);
    // Until blending is available the test checks the failure instead: the block is unchanged, no
    // step stays open, and chamfering reports the same code. Then it skips the checks of the
    // rounded block.
    if (result.error_number() == blending_error_code(BL_NOT_IMPLEM)) {
        EXPECT_EQ(face_count(block), 6);
        EXPECT_EQ(pm_state_depth(), 0);
        EXPECT_EQ(ChamferEdges(one, 1.0).error_number(), blending_error_code(BL_NOT_IMPLEM));
        GTEST_SKIP() << "the blending library does not blend edges yet (BL_NOT_IMPLEM)";
    }
    ASSERT_TRUE(result.ok()) << result.error_ident();
    ENTITY_LIST all_edges, vertices;
    get_edges(block, all_edges);
    get_vertices(block, vertices);
    // Rounding one edge adds a face, 6 + 1 = 7. The edge gives way to two long edges and two arcs,
    // 12 - 1 + 4 = 15, and its two ends become four vertices, 8 - 2 + 4 = 10.
    EXPECT_EQ(face_count(block), 7);
    EXPECT_EQ(all_edges.count(), 15);
    EXPECT_EQ(vertices.count(), 10);
    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    double moments[3];
    unit_vector axes[3];
    ASSERT_TRUE(api_body_mass_pr(block, position(0, 0, 0), unit_vector(0, 0, 1), 0, 1e-6, volume, centroid, inertia,
                                 moments, axes, accuracy)
                    .ok());
    // Along the edge of length 10 the blend removes a square of side 1 less a quarter disc of
    // radius 1, which is 10 * (1 - pi / 4), about 2.146.
    EXPECT_NEAR(volume, 1000.0 - 10.0 * (1.0 - M_PI / 4.0), 1e-3); // 997.854
}

} // namespace
