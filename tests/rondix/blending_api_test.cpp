// The blending library's public functions: refusals with their module entries and the body
// unchanged, the staged calls against api_fix_blends, start-up counting and the timing line.
#include <gtest/gtest.h>

#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "setrix.hxx"
#include "solcore/options.hxx"
#include "solcore/timing.hxx"

namespace {

// Face, edge and vertex counts with the volume, to show a refused call changed nothing.
struct body_summary : body_counts {
    double volume = 0;
    explicit body_summary(BODY* b) : body_counts(count_body(b)), volume(body_volume(b)) {}
    bool operator==(const body_summary& o) const {
        return static_cast<const body_counts&>(*this) == o && std::fabs(volume - o.volume) < 1e-9;
    }
};

int blended_edge_count(BODY* b) {
    ENTITY_LIST edges;
    get_edges(b, edges);
    int n = 0;
    for (int i = 0; i < edges.count(); ++i) n += find_blend(edges[i]) != nullptr;
    return n;
}

// The three edges of the block meeting at its corner (5, 5, 5).
ENTITY_LIST corner_edges(BODY* b) { return edges_at_corner(b, position(5, 5, 5)); }

}  // namespace

class blending_api : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

TEST_F(blending_api, blend_edges_refusals_name_their_entry_and_change_nothing) {
    block_model block;
    block_model other;
    FACE* face = other.face_towards(vector(0, 0, 1));
    ENTITY_LIST top = block.top_edges();
    ENTITY_LIST with_face;
    with_face.add(top[0]);
    with_face.add(top[1]);
    with_face.add(face);
    with_face.add(top[2]);
    BODY* sheet = sheet_from_face(face);
    ENTITY_LIST sheet_edges, one_sheet_edge;
    get_edges(sheet, sheet_edges);
    one_sheet_edge.add(sheet_edges[0]);
    ENTITY_LIST empty;

    const body_summary before(block.body);
    struct refusal {
        const char* what;
        ENTITY_LIST* list;
        bool chamfer;
        err_mess_type expected;
    } cases[] = {
        {"empty list", &empty, false, kernel_geomhusk_errmod.message_code(11)},
        {"empty list, chamfer", &empty, true, kernel_geomhusk_errmod.message_code(11)},
        {"face third in the list", &with_face, false, kernel_geomhusk_errmod.message_code(8)},
        {"face third in the list, chamfer", &with_face, true, kernel_geomhusk_errmod.message_code(8)},
        {"edge of a sheet body", &one_sheet_edge, false, kernel_geomhusk_errmod.message_code(13)},
    };
    for (const refusal& r : cases) {
        outcome o = r.chamfer ? api_chamfer_edges(*r.list, 1.0) : api_blend_edges(*r.list, 1.0);
        EXPECT_EQ(o.error_number(), r.expected) << r.what << ": " << o.error_ident();
        EXPECT_EQ(blended_edge_count(block.body), 0) << r.what;
        EXPECT_TRUE(body_summary(block.body) == before) << r.what;
    }
    // A chamfer accepts the sheet's edge, since it has a coedge: it fails later, not with 13.
    outcome chamfered = api_chamfer_edges(one_sheet_edge, 1.0);
    EXPECT_NE(chamfered.error_number(), kernel_geomhusk_errmod.message_code(13)) << chamfered.error_ident();
    sheet->lose();
}

TEST_F(blending_api, two_rounds_meeting_an_unblended_edge_are_mitred) {
    block_model block;
    ENTITY_LIST three = corner_edges(block.body);
    ASSERT_EQ(three.iteration_count(), 3);
    // Two rounds meeting the unblended third edge are mitred there. Three rounds at the corner
    // meet on a vertex blend (vertex_blend_rounds_test.cpp); a chamfer of the three is in
    // blended_bodies_test.cpp.
    ENTITY_LIST two;
    two.add(three[0]);
    two.add(three[1]);
    outcome pair = api_blend_edges(two, 1.0);
    EXPECT_TRUE(pair.ok()) << pair.error_ident();
    EXPECT_TRUE(count_body(block.body) == (body_counts{8, 17, 11}));
}

TEST_F(blending_api, staged_calls_and_fix_blends_agree_on_a_block_edge_round) {
    // The same request on two equal blocks: the staged calls make the sheet, api_fix_blends
    // rounds the edge into the body.
    block_model staged_block, fixed_block;
    ENTITY_LIST staged_edge, fixed_edge;
    staged_edge.add(staged_block.top_edges()[0]);
    fixed_edge.add(fixed_block.top_edges()[0]);
    ASSERT_TRUE(api_set_const_rounds(staged_edge, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ASSERT_TRUE(api_set_const_rounds(fixed_edge, 1.0, 0, 0, 0, 0, 1, 1).ok());

    ENTITY_LIST blends;
    blends.add(find_blend(staged_edge[0]));
    BODY* sheet = nullptr;
    outcome staged = api_init_blend_ss(blends, sheet);
    for (int i = 0; staged.ok(); ++i) {
        staged = api_do_one_blend_ss(i, sheet);
        if (!staged.ok() && staged.error_number() == kernel_api_errmod.message_code(0)) {
            staged = api_concl_blend_ss(sheet);
            break;
        }
    }
    ASSERT_TRUE(staged.ok()) << staged.error_ident() << " " << staged.detail();
    ASSERT_NE(sheet, nullptr);
    ENTITY_LIST sheet_faces;
    get_faces(sheet, sheet_faces);
    EXPECT_EQ(sheet_faces.iteration_count(), 1);

    outcome fixed = api_fix_blends(fixed_edge);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident() << " " << fixed.detail();
    // One edge of the 10-cube rounded with radius 1: the edge gives way to a quarter
    // cylinder, two spring edges and two end arcs.
    const body_summary after(fixed_block.body);
    EXPECT_EQ(after.faces, 7);
    EXPECT_EQ(after.edges, 15);
    EXPECT_EQ(after.vertices, 10);
    EXPECT_NEAR(after.volume, 1000.0 - (1.0 - M_PI / 4.0) * 10.0, 1e-6);
    EXPECT_EQ(blended_edge_count(fixed_block.body), 0);
    sheet->lose();
}

TEST_F(blending_api, a_refused_fix_leaves_the_body_as_it_was) {
    // A radius larger than the faces it meets cannot be rounded: the body and its mark stay.
    block_model block;
    ENTITY_LIST edge;
    edge.add(block.top_edges()[0]);
    ASSERT_TRUE(api_set_const_rounds(edge, 20.0, 0, 0, 0, 0, 1, 1).ok());
    const body_summary before(block.body);
    outcome fixed = api_fix_blends(edge);
    EXPECT_FALSE(fixed.ok());
    EXPECT_TRUE(body_summary(block.body) == before) << fixed.error_ident();
    EXPECT_NE(find_blend(edge[0]), nullptr);
}

// Two requests on one edge (a round and a chamfer, put there by hand: the setting functions keep
// one) cannot both be made, and making one would lose the other with its edge: the fix is
// refused with BL_NOT_IMPLEM and its reason, the block as it was with both requests. The same
// with the two requests' order on the edge swapped.
TEST_F(blending_api, two_requests_on_one_edge_are_refused_with_the_body_and_both_kept) {
    for (const bool chamfer_first : {false, true}) {
        SCOPED_TRACE(chamfer_first ? "chamfer first" : "round first");
        block_model block;
        ENTITY_LIST edge;
        edge.add(block.top_edges()[0]);
        if (chamfer_first) new ATTRIB_CONST_CHAMFER(edge[0], 1.0, 1.0);
        new ATTRIB_CONST_ROUND(edge[0], 1.0);
        if (!chamfer_first) new ATTRIB_CONST_CHAMFER(edge[0], 1.0, 1.0);
        ATTRIB_BLEND* first = find_blend(edge[0]);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(find_next_attrib(first, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1), nullptr);
        const body_summary before(block.body);
        const outcome fixed = api_fix_blends(edge);
        EXPECT_STREQ(fixed.error_ident(), "BL_NOT_IMPLEM");
        EXPECT_NE(fixed.detail().find("more than one blend"), std::string::npos) << fixed.detail();
        EXPECT_TRUE(body_summary(block.body) == before);
        ASSERT_EQ(find_blend(edge[0]), first);
        EXPECT_NE(find_next_attrib(first, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1), nullptr);
    }
}

TEST_F(blending_api, fix_blends_refuses_a_request_without_blank_or_blends) {
    block_model block;
    ENTITY_LIST empty, unblended, face_first;
    unblended.add(block.top_edges()[0]);
    EXPECT_STREQ(api_fix_blends(empty).error_ident(), "BL_EMPTY_SEQUENCE");
    EXPECT_STREQ(api_fix_blends(unblended).error_ident(), "BL_EMPTY_SEQUENCE");
    // A free vertex carrying a blend names no body to blend.
    auto* lone = new VERTEX(new APOINT(position(0, 0, 0)));
    ENTITY_LIST edge_list;
    edge_list.add(block.top_edges()[0]);
    ASSERT_TRUE(api_set_const_rounds(edge_list, 1.0, 0, 0, 0, 0, 1, 1).ok());
    ENTITY_LIST lone_first;
    lone_first.add(lone);
    lone_first.add(block.top_edges()[0]);
    EXPECT_STREQ(api_fix_blends(lone_first).error_ident(), "BL_NON_EDVERT");
    lone->lose();
}

TEST_F(blending_api, fix_blends_writes_its_timing_line_only_with_timing_on) {
    // Each run rounds an edge of a block of its own: a fixed blend is used up.
    auto run = [&] {
        block_model block;
        ENTITY_LIST edge;
        edge.add(block.top_edges()[0]);
        EXPECT_TRUE(api_set_const_rounds(edge, 1.0, 0, 0, 0, 0, 1, 1).ok());
        return printed([&](std::FILE* fp) {
            set_debug_file(fp);
            EXPECT_TRUE(api_fix_blends(edge).ok());
            set_debug_file(nullptr);
        });
    };
    ASSERT_NE(find_option("timing"), nullptr);
    EXPECT_EQ(run().find("time for api_fix_blends = "), std::string::npos);
    timing_option.push(1);
    EXPECT_NE(run().find("time for api_fix_blends = "), std::string::npos);
    timing_option.pop();
}

TEST(blending_startup, start_twice_stop_once_keeps_the_lower_libraries_running) {
    ASSERT_EQ(initialize_blending(), 1);
    ASSERT_EQ(initialize_blending(), 1);
    EXPECT_EQ(terminate_blending(), 1);
    // The Boolean library is still started: its own count goes down from here.
    EXPECT_EQ(initialize_booleans(), 1);
    EXPECT_EQ(terminate_booleans(), 1);
    EXPECT_TRUE(api_terminate_blending().ok());
    EXPECT_EQ(terminate_blending(), 0);
    EXPECT_EQ(api_terminate_blending().error_number(), kernel_api_errmod.message_code(0));
    EXPECT_TRUE(api_initialize_blending().ok());
    EXPECT_TRUE(api_terminate_blending().ok());
}

TEST(vertex_blends_direct, refusals_and_failures_come_back_as_outcomes) {
    ASSERT_EQ(initialize_blending(), 1);
    {
        block_model block;
        ENTITY_LIST empty, mixed, vertices;
        EXPECT_EQ(vertex_blends(empty, 0, 1, 0).error_number(), kernel_geomhusk_errmod.message_code(11));
        ENTITY_LIST verts;
        get_vertices(block.body, verts);
        mixed.add(verts[0]);
        mixed.add(block.top_edges()[0]);
        EXPECT_EQ(vertex_blends(mixed, 0, 1, 0).error_number(), kernel_geomhusk_errmod.message_code(8));
        vertices.add(verts[0]);
        // No error mark is armed here: a failed setter (a negative bulge) is returned, not raised.
        outcome o;
        EXPECT_NO_THROW(o = vertex_blends(vertices, 0, -1, 0));
        EXPECT_FALSE(o.ok());
        // Inside a frame the failure is raised to the frame's mark.
        EXPECT_EQ(raised([&] { vertex_blends(vertices, 0, -1, 0); }), std::string(o.error_ident()));
    }
    terminate_blending();
}
