// The intersection capping state on a real block: a search without a start face traces the
// curve where a planar sheet cuts the block, capping edge by capping edge across the faces it
// meets, and closes when it comes back to its first edge; the states' edge and child rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "blend_test_support.hxx"
#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/capping_assembly.hxx"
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

// The search without start face from (-3, -5, -5) on the block's front face along the slanted
// sheet (acwise, convex), building in cap_body; the solution holds one count.
int_state* trace_from_front(block_model& block, BODY* sheet, BODY* cap_body, const box& region,
                            std::unique_ptr<int_cap_info>& info) {
    info = std::make_unique<int_cap_info>(block.body, sheet, nullptr, sheet_face_of(sheet), 1, 1, region, nullptr, cap_body);
    int expanded = 0;
    return run_search(new int_state(position(-3, -5, -5), block.face_towards(vector(0, -1, 0)), sheet_face_of(sheet),
                                    info.get(), nullptr),
                      expanded);
}

// A block cut by the slanted sheet, its front face and the sheet face; the sheet and the
// Booleans' record list are cleared after each test.
class slanted_cut : public ::testing::Test {
protected:
    void TearDown() override {
        delete_body(sheet);
        init_attrib_efint_list(1);
    }
    block_model block;
    BODY* sheet = slanted_sheet(2.0);
    FACE* g = sheet_face_of(sheet);
    FACE* front = block.face_towards(vector(0, -1, 0));
    box whole_region{position(-20, -20, -20), position(20, 20, 20)};
};

}  // namespace

using IntersectionCapState = slanted_cut;
using CappingSheetAssembly = slanted_cut;

TEST_F(IntersectionCapState, ATraceAcrossOneBlockFaceStopsAtTheRegionBox) {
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
}

TEST_F(IntersectionCapState, AUnivexTraceGoesRoundTheBlockAndClosesOnItsFirstEdge) {
    const box& region = whole_region;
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
}

TEST_F(IntersectionCapState, ATraceHeadingOutOfItsFaceBuildsNoEdge) {
    const box& region = whole_region;
    capping_body cap;
    // Against the other turning sense the curve is followed away from the front face at P.
    int_cap_info info(block.body, sheet, nullptr, g, /*acwise=*/0, /*convex=*/1, region, nullptr, cap.body);
    auto* root = new int_state(position(-3, -5, -5), front, g, &info, nullptr);
    int expanded = 0;
    EXPECT_EQ(run_search(root, expanded), nullptr);
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(cap.edges(), 0);
}

TEST_F(IntersectionCapState, AChildWithoutACappingRecordAtItsPointBuildsNoEdge) {
    FACE* right = block.face_towards(vector(1, 0, 0));
    const box& region = whole_region;
    capping_body cap;
    int_cap_info info(block.body, sheet, nullptr, g, /*acwise=*/1, /*convex=*/1, region, nullptr, cap.body);
    auto* root = new int_state(position(-3, -5, -5), block.face_towards(vector(0, -1, 0)), g, &info, nullptr);
    ++*root;
    // A child at a point of the right face where no capping edge of the body ends; it holds
    // one count on its parent, as a child handed out does.
    ++*root;
    auto* child = new int_state(position(5, 0, 3), right, g, &info, root);
    ++*child;
    EXPECT_EQ(child->solution(), 0);
    EXPECT_EQ(child->coedge(), nullptr);
    EXPECT_EQ(cap.edges(), 0);
    --*child;
    --*root;
}

namespace {

int efint_records(EDGE* e, FACE* f) {
    ATTRIB_EFINT* a = find_efint(e, f);
    int n = 0;
    for (edge_face_int* r = a != nullptr ? a->int_list() : nullptr; r != nullptr; r = r->next) ++n;
    return n;
}

}  // namespace

TEST_F(CappingSheetAssembly, AnOpenTraceIsBridgedIntoARegionAndAClosedOneLinkedAtItsStart) {
    {
        capping_body cap;
        std::unique_ptr<int_cap_info> info;
        int_state* found = trace_from_front(block, sheet, cap.body, box(position(-6, -6, -6), position(5, 6, 6)), info);
        ASSERT_NE(found, nullptr);
        COEDGE* L = found->coedge();
        EXPECT_EQ(L->next(), L->partner());
        EXPECT_EQ(cap_bridge_spikes(cap.body), 1);
        EXPECT_TRUE(count_body(cap.body) == (body_counts{2, 2, 2}));
        EXPECT_EQ(edges_without_geometry(cap.body), 1);
        // The trace and the bridge close a region; the partners go round a face of their own.
        COEDGE* bridge = L->next();
        EXPECT_EQ(bridge->next(), L);
        EXPECT_EQ(bridge->edge()->geometry(), nullptr);
        EXPECT_NE(L->partner()->loop()->face(), L->loop()->face());
        ATT_CAP_INFO* outer = find_cap_att(bridge->partner());
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->external(), 1);
        EXPECT_EQ(outer->univex(), 1);
        EXPECT_NE(find_copy_att(bridge->edge()), nullptr);
        --*found;
    }
    {
        capping_body cap;
        std::unique_ptr<int_cap_info> info;
        int_state* found = trace_from_front(block, sheet, cap.body, whole_region, info);
        ASSERT_NE(found, nullptr);
        // The last edge ends at the first's start vertex without being linked there: the two
        // dead ends are linked to each other, with no bridging edge of no length.
        COEDGE* last = found->coedge();
        EXPECT_EQ(last->next(), last->partner());
        EXPECT_EQ(cap_bridge_spikes(cap.body), 1);
        EXPECT_EQ(cap.edges(), 4);
        EXPECT_EQ(edges_without_geometry(cap.body), 0);
        int ring = 0;
        for (COEDGE* c = last; ring < 10; ++ring) {
            c = c->next();
            EXPECT_EQ(c->loop(), last->loop());
            if (c == last) break;
        }
        EXPECT_EQ(ring + 1, 4);
        EXPECT_NE(last->partner()->loop()->face(), last->loop()->face());
        --*found;
    }
}

TEST_F(CappingSheetAssembly, ANodesCopyOfItsParentsSheetCarriesTheRecordsAndFindsThePreviousCoedge) {
    capping_body cap;
    std::unique_ptr<int_cap_info> info;
    int_state* found = trace_from_front(block, sheet, cap.body, whole_region, info);
    ASSERT_NE(found, nullptr);
    COEDGE* last = found->coedge();
    COEDGE* prev = nullptr;
    BODY* copy = cap_copy_capping_sheet(cap.body, last, prev);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(prev, nullptr);
    EXPECT_NE(prev, last);
    EXPECT_TRUE(count_body(copy) == count_body(cap.body));
    ENTITY_LIST copied_coedges;
    get_coedges(copy, copied_coedges);
    EXPECT_GE(copied_coedges.lookup(prev), 0);
    EXPECT_LT((prev->start_pos() - last->start_pos()).len(), resabs);
    EXPECT_LT((prev->end_pos() - last->end_pos()).len(), resabs);
    // The markers used to find it are gone from both.
    EXPECT_EQ(find_copy_att(last), nullptr);
    EXPECT_EQ(find_copy_att(prev), nullptr);
    // Every edge's records with the two faces it was cut from are copied, one for one, onto
    // its copy, and name the copy.
    ENTITY_LIST edges;
    get_edges(cap.body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        ATT_COPY_MARKER* m = find_copy_att(e);
        ASSERT_NE(m, nullptr);
        auto* e2 = static_cast<EDGE*>(m->duplicate_owner());
        ASSERT_NE(e2, nullptr);
        EXPECT_EQ(efint_records(e2, g), efint_records(e, g));
        EXPECT_EQ(efint_records(e2, g), 2);
        ATTRIB_EFINT* a = find_efint(e2, g);
        for (edge_face_int* r = a->int_list(); r != nullptr; r = r->next) {
            EXPECT_EQ(r->edge, e2);
            EXPECT_EQ(r->body, copy);
        }
    }
    cap_delete_body(copy);
    --*found;
}

namespace {

// The univex trace of the block's section by the slanted sheet, its dead ends linked.
BODY* traced_section(block_model& block, BODY* sheet) {
    BODY* cap_body = new BODY(new LUMP(new SHELL(new FACE())));
    std::unique_ptr<int_cap_info> info;
    int_state* found = trace_from_front(block, sheet, cap_body, box(position(-20, -20, -20), position(20, 20, 20)), info);
    EXPECT_NE(found, nullptr);
    if (found != nullptr) --*found;
    EXPECT_EQ(cap_bridge_spikes(cap_body), 1);
    return cap_body;
}

int loop_count(FACE* f) {
    int n = 0;
    for (LOOP* l = f->loop(); l != nullptr; l = l->next()) ++n;
    return n;
}

}  // namespace

TEST_F(CappingSheetAssembly, TheBlockSectionTracedOnASheetIsImprintedOnItByTheMerge) {
    BODY* cap_body = traced_section(block, sheet);
    EXPECT_TRUE(count_body(sheet) == (body_counts{1, 4, 4}));
    int deleted = -1;
    ASSERT_EQ(cap_merge_cap_into_sheet(cap_body, sheet, /*concave=*/0, &deleted), 1);
    EXPECT_EQ(deleted, 1);
    // The sheet face is split along the section: the outer part keeps its boundary and gets
    // the section as a hole, the inner part is bounded by the section alone; the capping face
    // on the block's side stays, without surface, until it is completed.
    EXPECT_TRUE(count_body(sheet) == (body_counts{3, 8, 8}));
    int outer = 0, inner = 0, bare = 0;
    for (FACE* f = sheet->lump()->shell()->first_face(); f != nullptr; f = f->next_face()) {
        if (f->geometry() == nullptr) {
            ++bare;
            continue;
        }
        EXPECT_EQ(f->geometry(), sheet_face_of(sheet)->geometry());
        if (loop_count(f) == 2) ++outer;
        if (loop_count(f) == 1) {
            ++inner;
            box b = get_face_box(f);
            EXPECT_NEAR(b.low().x(), -3.0, 1e-5);
            EXPECT_NEAR(b.high().x(), 5.0, 1e-5);
            EXPECT_NEAR(b.low().y(), -5.0, 1e-5);
            EXPECT_NEAR(b.high().z(), 3.0, 1e-5);
        }
    }
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(bare, 1);
}

TEST_F(CappingSheetAssembly, ARefusedMergeLeavesTheSheetAndTheCappingBodyAsTheyWere) {
    BODY* cap_body = traced_section(block, sheet);
    // One capping coedge claims to start at a corner of two sheet coedges that do not meet.
    ENTITY_LIST coedges;
    get_coedges(cap_body, coedges);
    COEDGE* p = nullptr;
    for (int i = 0; i < coedges.count() && p == nullptr; ++i)
        if (find_cap_att(coedges[i], sheet) != nullptr) p = static_cast<COEDGE*>(coedges[i]);
    ASSERT_NE(p, nullptr);
    ATT_CAP_INFO* old = find_cap_att(p, sheet);
    auto* bad = new face_face_int();
    bad->int_point = p->start_pos();
    bad->coedge1 = g->loop()->start();
    bad->coedge2 = g->loop()->start()->next()->next();
    bad->low_cont = bad->high_cont = cont_in;
    int fwd = old->fwd();
    old->lose();
    new ATT_CAP_INFO(p, g, 1, 0, nullptr, 0, bad, nullptr, fwd);
    body_counts sheet_before = count_body(sheet);
    body_counts cap_before = count_body(cap_body);
    int deleted = -1;
    EXPECT_EQ(cap_merge_cap_into_sheet(cap_body, sheet, 0, &deleted), 0);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(count_body(sheet) == sheet_before);
    EXPECT_TRUE(count_body(cap_body) == cap_before);
    EXPECT_EQ(loop_count(g), 1);
    cap_delete_body(cap_body);
}

TEST_F(IntersectionCapState, AStateUnderAStartFaceGivesABlankSplineFaceItsOwnExtendedSurface) {
    FACE* right = block.face_towards(vector(1, 0, 0));
    // The front face's spline reaches just past the face; the search region reaches far beyond.
    make_spline_plane(front, 6.0);
    SURFACE* before = front->geometry();
    SURFACE* right_before = right->geometry();
    interval u_before = before->equation().param_range_u();
    interval v_before = before->equation().param_range_v();
    capping_body cap;
    const box& region = whole_region;
    int_cap_info info(block.body, sheet, right, sheet_face_of(sheet), 1, 1, region, nullptr, cap.body);
    auto* root = new int_state(position(-3, -5, -5), front, right, &info, nullptr);
    EXPECT_EQ(root->type(), int_state_on_blank);
    ++*root;
    root->solution();
    --*root;
    ATT_CAP_EXT* ext = find_cap_ext(front);
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(ext->region() >> region);
    // The original is kept as it was; the face got a new, larger surface of its own.
    ASSERT_NE(ext->saved_surface(), nullptr);
    EXPECT_NEAR(ext->saved_surface()->param_range_u().length(), u_before.length(), 1e-12);
    EXPECT_NEAR(ext->saved_surface()->param_range_v().length(), v_before.length(), 1e-12);
    EXPECT_NE(front->geometry(), before);
    const surface& grown = front->geometry()->equation();
    EXPECT_GT(grown.param_range_u().length() + grown.param_range_v().length(),
              u_before.length() + v_before.length() + 1e-6);
    // The plane of the right face needs no extension: it keeps its surface.
    ATT_CAP_EXT* right_ext = find_cap_ext(right);
    ASSERT_NE(right_ext, nullptr);
    EXPECT_TRUE(right_ext->region() >> region);
    EXPECT_EQ(right->geometry(), right_before);
}

TEST_F(IntersectionCapState, ARecordThatTheFacesMeetNowhereDoesNotStopTheTrace) {
    // The sheet face already says it needs no intersecting with the front face.
    new ATTRIB_FACEINT(g, front, nullptr);
    capping_body cap;
    std::unique_ptr<int_cap_info> info;
    int_state* found = trace_from_front(block, sheet, cap.body, box(position(-6, -6, -6), position(5, 6, 6)), info);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->coedge(), nullptr);
    EXPECT_NEAR(edge_length(found->coedge()->edge()), 8.0 * std::sqrt(2.0), 1e-9);
    ASSERT_NE(found->curve_record(), nullptr);
    // The record is left as it was.
    ATTRIB_FACEINT* kept = find_faceint(g, front);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->int_list, nullptr);
    --*found;
}
