// The intersection capping state on a real block: a search without a start face traces the
// curve where a planar sheet cuts the block, capping edge by capping edge across the faces it
// meets, and closes when it comes back to its first edge; the states' edge and child rules.
#include <gtest/gtest.h>

#include <cmath>

#include "blend_test_support.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_int_state.hxx"
#include "rondix/capping_markers.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/topology_queries.hxx"
#include "test_models.hxx"

namespace {

// A planar sheet of one square face in the plane x = z + offset, large enough to cut the whole
// 10 x 10 x 10 block centred at the origin.
BODY* slanted_sheet(double offset) {
    LOOP* loop = test_models::polygon_loop(
        {{-8 + offset, -8, -8}, {8 + offset, -8, 8}, {8 + offset, 8, 8}, {-8 + offset, 8, -8}});
    vector n = (position(8 + offset, -8, 8) - position(-8 + offset, -8, -8)) * (position(-8 + offset, 8, -8) - position(-8 + offset, -8, -8));
    return test_models::body_of(new FACE(loop, nullptr, new PLANE(position(offset, 0, 0), normalise(n)), FORWARD));
}

struct capping_body {
    FACE* face = new FACE();
    BODY* body = new BODY(new LUMP(new SHELL(face)));
    capping_body() = default;
    capping_body(const capping_body&) = delete;
    capping_body& operator=(const capping_body&) = delete;
    ~capping_body() {
        if (!body->is_lost()) delete_body(body);
    }
    int edges() const {
        ENTITY_LIST all;
        get_edges(body, all);
        return all.count();
    }
};

double edge_length(EDGE* e) {
    const curve& c = e->geometry()->equation();
    interval r = e->sense() == FORWARD ? e->param_range() : interval(-e->end_param(), -e->start_param());
    return c.length(r.start_pt(), r.end_pt());
}

FACE* sheet_face_of(BODY* sheet) { return sheet->lump()->shell()->first_face(); }

// Runs the search from a root state; returns the solution (holding one count) or null.
// The start vertex of the root state's capping edge.
VERTEX* root_coedge_start(const int_state* s) {
    while (s->parent() != nullptr) s = static_cast<const int_state*>(s->parent());
    return s->coedge()->start();
}

int_state* run_search(int_state* root, int& expanded) {
    ++*root;
    return static_cast<int_state*>(perform_depth_first_search(root, &expanded));
}

}  // namespace

TEST(IntersectionCapState, ATraceAcrossOneBlockFaceStopsAtTheRegionBox) {
    block_model block;
    BODY* sheet = slanted_sheet(2.0);
    FACE* front = block.face_towards(vector(0, -1, 0));
    ASSERT_NE(front, nullptr);
    FACE* g = sheet_face_of(sheet);
    capping_body cap;
    position P(-3, -5, -5);
    // The box ends at the block's right face: the trace ends on the box's face and stops.
    box region(position(-6, -6, -6), position(5, 6, 6));
    int_cap_info info(block.body, sheet, nullptr, g, /*acwise=*/1, /*convex=*/1, region, nullptr, cap.body);
    auto* root = new int_state(P, front, g, &info, nullptr);
    EXPECT_EQ(root->type(), int_state_univex);
    int expanded = 0;
    int_state* found = run_search(root, expanded);
    ASSERT_EQ(found, root);
    COEDGE* L = found->coedge();
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(cap.edges(), 1);
    EXPECT_NEAR(edge_length(L->edge()), 8.0 * std::sqrt(2.0), 1e-9);
    EXPECT_LT((L->start_pos() - P).len(), resabs);
    EXPECT_LT((L->end_pos() - position(5, -5, 3)).len(), resabs);
    ATT_CAP_INFO* on_L = find_cap_att(L);
    ATT_CAP_INFO* on_q = find_cap_att(L->partner());
    ASSERT_NE(on_L, nullptr);
    ASSERT_NE(on_q, nullptr);
    EXPECT_EQ(on_L->face(), g);
    EXPECT_EQ(on_q->face(), front);
    EXPECT_EQ(on_L->univex(), 1);
    EXPECT_EQ(on_L->external(), 0);
    EXPECT_EQ(on_q->external(), 1);
    // The front face's boundary crossings at both ends ride on the blank-side coedge.
    ASSERT_NE(on_q->start_ff_int(), nullptr);
    ASSERT_NE(on_q->end_ff_int(), nullptr);
    // Both ends are recorded against the two faces for the Booleans.
    EXPECT_NE(find_efint(L->edge(), front), nullptr);
    EXPECT_NE(find_efint(L->edge(), g), nullptr);
    EXPECT_NE(find_copy_att(L->edge()), nullptr);
    // The curves of the two faces are kept on the sheet face, limited to the front face's box.
    ATTRIB_FACEINT* kept = find_faceint(g, front);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(find_box_att(kept), nullptr);
    --*found;
    delete_body(sheet);
    init_attrib_efint_list(1);
}

TEST(IntersectionCapState, AUnivexTraceGoesRoundTheBlockAndClosesOnItsFirstEdge) {
    block_model block;
    BODY* sheet = slanted_sheet(2.0);
    FACE* g = sheet_face_of(sheet);
    FACE* front = block.face_towards(vector(0, -1, 0));
    box region(position(-20, -20, -20), position(20, 20, 20));
    capping_body cap;
    int_cap_info info(block.body, sheet, nullptr, g, /*acwise=*/1, /*convex=*/1, region, nullptr, cap.body);
    position P(-3, -5, -5);
    auto* root = new int_state(P, front, g, &info, nullptr);
    int expanded = 0;
    int_state* found = run_search(root, expanded);
    ASSERT_NE(found, nullptr);
    // Front, right, back and bottom faces: four steps, each starting on the edge before.
    EXPECT_EQ(found->depth(), 3);
    EXPECT_EQ(cap.edges(), 4);
    ENTITY_LIST vertices;
    get_vertices(cap.body, vertices);
    EXPECT_EQ(vertices.count(), 4);
    std::vector<FACE*> crossed;
    double length = 0.0;
    for (const int_state* s = found; s != nullptr; s = static_cast<const int_state*>(s->parent())) {
        ASSERT_NE(s->coedge(), nullptr);
        length += edge_length(s->coedge()->edge());
        crossed.insert(crossed.begin(), find_cap_att(s->coedge()->partner())->face());
        EXPECT_EQ(find_cap_att(s->coedge())->univex(), 1);
    }
    EXPECT_NEAR(length, 16.0 * std::sqrt(2.0) + 20.0, 1e-8);
    ASSERT_EQ(crossed.size(), 4u);
    EXPECT_EQ(crossed[0], front);
    EXPECT_EQ(crossed[1], block.face_towards(vector(1, 0, 0)));
    EXPECT_EQ(crossed[2], block.face_towards(vector(0, 1, 0)));
    EXPECT_EQ(crossed[3], block.face_towards(vector(0, 0, -1)));
    // The last edge ends where the first starts.
    EXPECT_EQ(found->coedge()->end(), root_coedge_start(found));
    --*found;
    delete_body(sheet);
    init_attrib_efint_list(1);
}

TEST(IntersectionCapState, ATraceHeadingOutOfItsFaceBuildsNoEdge) {
    block_model block;
    BODY* sheet = slanted_sheet(2.0);
    FACE* g = sheet_face_of(sheet);
    FACE* front = block.face_towards(vector(0, -1, 0));
    box region(position(-20, -20, -20), position(20, 20, 20));
    capping_body cap;
    // Against the other turning sense the curve is followed away from the front face at P.
    int_cap_info info(block.body, sheet, nullptr, g, /*acwise=*/0, /*convex=*/1, region, nullptr, cap.body);
    auto* root = new int_state(position(-3, -5, -5), front, g, &info, nullptr);
    int expanded = 0;
    EXPECT_EQ(run_search(root, expanded), nullptr);
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(cap.edges(), 0);
    delete_body(sheet);
    init_attrib_efint_list(1);
}

TEST(IntersectionCapState, AChildWithoutACappingRecordAtItsPointBuildsNoEdge) {
    block_model block;
    BODY* sheet = slanted_sheet(2.0);
    FACE* g = sheet_face_of(sheet);
    FACE* right = block.face_towards(vector(1, 0, 0));
    box region(position(-20, -20, -20), position(20, 20, 20));
    capping_body cap;
    int_cap_info info(block.body, sheet, nullptr, g, /*acwise=*/1, /*convex=*/1, region, nullptr, cap.body);
    auto* root = new int_state(position(-3, -5, -5), block.face_towards(vector(0, -1, 0)), g, &info, nullptr);
    ++*root;
    // A child at a point of the right face where no capping edge of the body ends.
    auto* child = new int_state(position(5, 0, 3), right, g, &info, root);
    ++*child;
    EXPECT_EQ(child->solution(), 0);
    EXPECT_EQ(child->coedge(), nullptr);
    EXPECT_EQ(cap.edges(), 0);
    --*child;
    --*root;
    delete_body(sheet);
    init_attrib_efint_list(1);
}
