// Stitching sheets and solids along coincident edges and vertices, with and without splitting
// of overlapping edges, and the failures that leave the model as it was.
#include "body_models.hxx"
#include "setrix_test_support.hxx"
#include "stitch_test_support.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology_edits.hxx"

namespace {

struct topology_counts {
    int lumps, shells, faces, edges, vertices;
};

topology_counts counts(BODY* body) {
    ENTITY_LIST lumps, shells, faces, edges, vertices;
    get_lumps(body, lumps);
    get_shells(body, shells);
    get_faces(body, faces);
    get_edges(body, edges);
    get_vertices(body, vertices);
    return {lumps.iteration_count(), shells.iteration_count(), faces.iteration_count(), edges.iteration_count(),
            vertices.iteration_count()};
}

void expect_counts(BODY* body, topology_counts want) {
    topology_counts got = counts(body);
    EXPECT_EQ(got.lumps, want.lumps);
    EXPECT_EQ(got.shells, want.shells);
    EXPECT_EQ(got.faces, want.faces);
    EXPECT_EQ(got.edges, want.edges);
    EXPECT_EQ(got.vertices, want.vertices);
}

// The edges of the body with the given number of coedges.
std::vector<EDGE*> edges_with_coedges(BODY* body, int n) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    std::vector<EDGE*> found;
    for (int i = 0; i < edges.count(); ++i)
        if (static_cast<EDGE*>(edges[i])->coedge_count() == n) found.push_back(static_cast<EDGE*>(edges[i]));
    return found;
}

// Every vertex lists one edge for each group of edges meeting there.
void expect_one_edge_per_group(BODY* body) {
    ENTITY_LIST vertices;
    get_vertices(body, vertices);
    for (int i = 0; i < vertices.count(); ++i) {
        auto* v = static_cast<VERTEX*>(vertices[i]);
        for (int a = 0; v->edge(a) != nullptr; ++a)
            for (int b = a + 1; v->edge(b) != nullptr; ++b) EXPECT_FALSE(same_edge_group(v, v->edge(a), v->edge(b)));
    }
}

// Every coedge's edge ends are the coedge's neighbours' ends: the loops are closed chains.
void expect_closed_loops(BODY* body) {
    ENTITY_LIST coedges;
    get_coedges(body, coedges);
    for (int i = 0; i < coedges.count(); ++i) {
        auto* c = static_cast<COEDGE*>(coedges[i]);
        if (c->loop() == nullptr) continue;
        EXPECT_EQ(c->end(), c->next()->start());
        EXPECT_EQ(c->start(), c->previous()->end());
    }
}

BODY* sheet_of_face(BODY* solid, int axis, double at) {
    FACE* f = face_flat_at(solid, axis, at);
    EXPECT_NE(f, nullptr);
    return sheet_from_face(f);
}

class Stitching : public stitch_fixture {
protected:
    // Sheets of the top face (z = 1) and of the side face x = 1 of a cube of side 2.
    void cube_top_and_side(BODY*& top, BODY*& side) {
        BODY* cube = keep(cuboid_at(2.0, vector(0, 0, 0)));
        top = keep(sheet_of_face(cube, 2, 1.0));
        side = keep(sheet_of_face(cube, 0, 1.0));
    }
};

TEST_F(Stitching, TopAndSideSheetsOfACubeBecomeOneShellWithPartnerCoedges) {
    BODY *top = nullptr, *side = nullptr;
    cube_top_and_side(top, side);
    ASSERT_TRUE(api_stitch(top, side, 0).ok());
    EXPECT_TRUE(side->is_lost());
    expect_counts(top, {1, 1, 2, 7, 6});
    std::vector<EDGE*> shared = edges_with_coedges(top, 2);
    ASSERT_EQ(shared.size(), 1u);
    COEDGE* c = shared[0]->coedge();
    COEDGE* p = c->partner();
    EXPECT_EQ(p->partner(), c);
    EXPECT_NE(c->sense(), p->sense());
    EXPECT_NE(c->loop()->face(), p->loop()->face());
    // The joined edge lies where the top and side faces meet: x = 1, z = 1.
    EXPECT_NEAR(shared[0]->mid_pos().x(), 1.0, 1e-9);
    EXPECT_NEAR(shared[0]->mid_pos().z(), 1.0, 1e-9);
    expect_closed_loops(top);
}

TEST_F(Stitching, BodiesApartReportNoStitchableGeometryAndStayAsTheyWere) {
    BODY* a = keep(cuboid_at(1.0, vector(0, 0, 0)));
    BODY* b = keep(cuboid_at(1.0, vector(3, 0, 0)));
    outcome result = api_stitch(a, b, 1);
    EXPECT_EQ(result.error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
    EXPECT_FALSE(b->is_lost());
    expect_counts(a, {1, 1, 6, 12, 8});
    expect_counts(b, {1, 1, 6, 12, 8});
}

TEST_F(Stitching, WireBodyHasNothingToStitch) {
    BODY* a = keep(cuboid_at(1.0, vector(0, 0, 0)));
    position points[2] = {position(0.5, 0.5, 0.5), position(2, 2, 2)};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_wire(nullptr, 2, points, wire).ok());
    keep(wire);
    EXPECT_EQ(api_stitch(a, wire, 0).error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
    EXPECT_EQ(api_stitch(wire, a, 0).error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
}

// Two unit cubes, the second moved by `offset`, meet at a face, an edge or a vertex.
struct meeting_case {
    const char* name;
    vector offset;
    topology_counts result;
    std::size_t four_coedge_edges;  // the joined edges between two solids
    friend void PrintTo(const meeting_case& c, std::ostream* os) { *os << c.name; }
};

class CubesMeeting : public Stitching, public ::testing::WithParamInterface<meeting_case> {};

TEST_P(CubesMeeting, JoinIntoOneShell) {
    // Splitting changes nothing here: the edges coincide whole or only touch at their ends.
    for (int split : {0, 1}) {
        SCOPED_TRACE(split);
        BODY* a = keep(cuboid_at(1.0, vector(0, 0, 0)));
        BODY* b = keep(cuboid_at(1.0, GetParam().offset));
        ASSERT_TRUE(api_stitch(a, b, split).ok());
        EXPECT_TRUE(b->is_lost());
        expect_counts(a, GetParam().result);
        EXPECT_EQ(edges_with_coedges(a, 4).size(), GetParam().four_coedge_edges);
        expect_closed_loops(a);
        expect_one_edge_per_group(a);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stitching, CubesMeeting,
    ::testing::Values(meeting_case{"AtAFace", vector(1, 0, 0), {1, 1, 12, 20, 12}, 4},
                      meeting_case{"AtAnEdge", vector(1, 1, 0), {1, 1, 12, 23, 14}, 1},
                      meeting_case{"AtAVertex", vector(1, 1, 1), {1, 1, 12, 24, 15}, 0}),
    [](const ::testing::TestParamInfo<meeting_case>& info) { return std::string(info.param.name); });

TEST_F(Stitching, SecondBodyTakesTheFirstBodysSpace) {
    BODY *top = nullptr, *side = nullptr;
    cube_top_and_side(top, side);
    // The top sheet is held in coordinates moved by (0, 0, 5) and placed back by its transform.
    const transf lift = translate_transf(vector(0, 0, 5));
    ASSERT_TRUE(api_transform_entity(top, lift.inverse()).ok());
    ASSERT_TRUE(api_apply_transf(top, lift).ok());
    ASSERT_TRUE(api_stitch(top, side, 0).ok());
    expect_counts(top, {1, 1, 2, 7, 6});
    ASSERT_NE(top->transform(), nullptr);
    std::vector<EDGE*> shared = edges_with_coedges(top, 2);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_NEAR(shared[0]->mid_pos().z(), -4.0, 1e-9);  // z = 1 in space, stored relative to z = 5
}

// The side face of a unit cube standing on the top face of a cube of side 2 shares the middle
// half of one of its edges.
struct overlap_models {
    BODY* big;
    BODY* small_side;
};

overlap_models overlapping_sheets(Stitching& test) {
    (void)test;
    BODY* big_cube = cuboid_at(2.0, vector(0, 0, 0));
    BODY* small_cube = cuboid_at(1.0, vector(0.5, 0, 0.5));
    overlap_models m{sheet_of_face(big_cube, 2, 1.0), sheet_of_face(small_cube, 0, 1.0)};
    api_del_entity(big_cube);
    api_del_entity(small_cube);
    return m;
}

TEST_F(Stitching, OverlappingEdgesAreSplitSoTheSharedStretchJoins) {
    overlap_models m = overlapping_sheets(*this);
    keep(m.big);
    keep(m.small_side);
    ASSERT_TRUE(api_stitch(m.big, m.small_side, 1).ok());
    // The big face's edge falls in three; the middle one is the small face's edge.
    expect_counts(m.big, {1, 1, 2, 9, 8});
    std::vector<EDGE*> shared = edges_with_coedges(m.big, 2);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_NEAR(shared[0]->start_pos().y() + shared[0]->end_pos().y(), 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(shared[0]->start_pos().y() - shared[0]->end_pos().y()), 1.0, 1e-9);
    // The two outer pieces of the big face's edge stay free, beside 3 + 3 untouched edges.
    EXPECT_EQ(edges_with_coedges(m.big, 1).size(), 8u);
    expect_closed_loops(m.big);
}

TEST_F(Stitching, OverlappingEdgesWithoutSplittingHaveNothingToJoin) {
    overlap_models m = overlapping_sheets(*this);
    keep(m.big);
    keep(m.small_side);
    EXPECT_EQ(api_stitch(m.big, m.small_side, 0).error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
    expect_counts(m.big, {1, 1, 1, 4, 4});
}

TEST_F(Stitching, WholeCoincidentEdgesAreNotSplit) {
    BODY *top = nullptr, *side = nullptr;
    cube_top_and_side(top, side);
    ASSERT_TRUE(api_stitch(top, side, 1).ok());
    expect_counts(top, {1, 1, 2, 7, 6});
}

TEST_F(Stitching, SheetsStitchedWithListJoinTheGivenPair) {
    BODY *top = nullptr, *side = nullptr;
    cube_top_and_side(top, side);
    auto edge_at = [](BODY* b) {
        ENTITY_LIST edges;
        get_edges(b, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            if (std::fabs(e->mid_pos().x() - 1) < 1e-9 && std::fabs(e->mid_pos().z() - 1) < 1e-9) return e;
        }
        return static_cast<EDGE*>(nullptr);
    };
    ENTITY_LIST first, second;
    first.add(edge_at(top));
    second.add(edge_at(side));
    ASSERT_EQ(first.iteration_count(), 1);
    ASSERT_EQ(second.iteration_count(), 1);
    int joined = 0;
    outcome r = api_frame("stitch_with_list test", [&] { joined = zq_stitch_with_list(top, side, first, second); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(joined, 1);
    expect_counts(top, {1, 1, 2, 7, 6});
    EXPECT_TRUE(side->is_lost());
}

TEST_F(Stitching, StitchWithListOfNothingReportsThatNothingJoined) {
    BODY* a = keep(cuboid_at(1.0, vector(0, 0, 0)));
    BODY* b = keep(cuboid_at(1.0, vector(3, 0, 0)));
    ENTITY_LIST first, second;
    int joined = -1;
    outcome r = api_frame("stitch_with_list test", [&] { joined = zq_stitch_with_list(a, b, first, second); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(joined, 0);
    EXPECT_FALSE(b->is_lost());
}

}  // namespace

namespace {

TEST_F(Stitching, FreeCoedgesRunningTheSameWayAreNotJoined) {
    BODY *top = nullptr, *side = nullptr;
    cube_top_and_side(top, side);
    // Turned over, the side face's loop runs along the shared edge the same way as the top's.
    ASSERT_TRUE(api_frame("turn over", [&] { reverse_face(side->lump()->shell()->face()); }).ok());
    EXPECT_EQ(api_stitch(top, side, 0).error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
    EXPECT_FALSE(side->is_lost());
    expect_counts(top, {1, 1, 1, 4, 4});
    expect_counts(side, {1, 1, 1, 4, 4});
}

TEST_F(Stitching, BodyStitchedWithItselfJoinsEachPairOnce) {
    BODY *top = nullptr, *side = nullptr;
    cube_top_and_side(top, side);
    // One body holding both sheets as separate lumps.
    ASSERT_TRUE(api_frame("one body", [&] {
                    LUMP* l = side->lump();
                    side->set_lump(nullptr);
                    l->set_body(top);
                    l->set_next(top->lump());
                    top->set_lump(l);
                    side->lose();
                }).ok());
    ASSERT_EQ(counts(top).lumps, 2);
    ASSERT_TRUE(api_stitch(top, top, 0).ok());
    expect_counts(top, {1, 1, 2, 7, 6});
    EXPECT_EQ(edges_with_coedges(top, 2).size(), 1u);
    expect_closed_loops(top);
}

}  // namespace

namespace {

// A cylinder's top disc and its side: the circles are closed edges, so their direction is
// compared at the middle of the surviving edge, and only one vertex is merged.
class CylinderCircle : public Stitching, public ::testing::WithParamInterface<int> {};

TEST_P(CylinderCircle, TopAndSideJoinAlongTheirCircle) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_make_frustum(2.0, 1.0, 1.0, 1.0, cylinder).ok());
    keep(cylinder);
    ENTITY_LIST faces;
    get_faces(cylinder, faces);
    FACE* top = nullptr;
    FACE* side = nullptr;
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const box b = get_face_box(f);
        if (b.z_range().length() < 1e-3 && b.z_range().mid_pt() > 0.5) top = f;
        if (b.z_range().length() > 1.0) side = f;
    }
    ASSERT_NE(top, nullptr);
    ASSERT_NE(side, nullptr);
    BODY* top_sheet = keep(sheet_from_face(top));
    BODY* side_sheet = keep(sheet_from_face(side));
    const topology_counts before_top = counts(top_sheet);
    const topology_counts before_side = counts(side_sheet);
    outcome r = api_stitch(top_sheet, side_sheet, GetParam());
    ASSERT_TRUE(r.ok()) << r.error_ident();
    expect_counts(top_sheet, {1, 1, 2, before_top.edges + before_side.edges - 1,
                              before_top.vertices + before_side.vertices - 1});
    std::vector<EDGE*> shared = edges_with_coedges(top_sheet, 2);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0]->start(), shared[0]->end());
    COEDGE* c = shared[0]->coedge();
    EXPECT_NE(c->sense(), c->partner()->sense());
    expect_closed_loops(top_sheet);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutSplitting, CylinderCircle, ::testing::Values(0, 1));

}  // namespace

namespace {

// Traces go to the debug file, and nothing to standard output.
TEST_F(Stitching, TracesGoToTheDebugFileOnly) {
    BODY *top = nullptr, *side = nullptr;
    cube_top_and_side(top, side);
    std::FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    set_debug_file(trace);
    stitch_module_header.set_level(30);
    ::testing::internal::CaptureStdout();
    outcome r = api_stitch(top, side, 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    stitch_module_header.set_level(0);
    set_debug_file(nullptr);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(out, "");
    std::rewind(trace);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, trace) != nullptr) text += buffer;
    std::fclose(trace);
    EXPECT_EQ(text.rfind("Enter zq_stitch\n", 0), 0u);
    EXPECT_NE(text.find("EDGES TO JOIN\n"), std::string::npos);
    EXPECT_NE(text.find("partners\n"), std::string::npos);
    EXPECT_GE(text.size(), std::string("Exit zq_stitch\n").size());
    EXPECT_EQ(text.substr(text.size() - std::string("Exit zq_stitch\n").size()), "Exit zq_stitch\n");
}

}  // namespace
