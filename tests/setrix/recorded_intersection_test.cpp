// Known face-face intersections recorded from edges: the records written for crossing, coplanar
// and closed cases, refusal of an edge off a face with nothing written, records of a second call
// in front of the first, and end points shared between pairs whose edges meet.
#include "setrix.hxx"

#include "crossor/surf_surf.hxx"
#include "makrin.hxx"
#include "planar_face_lookup.hxx"
#include "setrix_test_support.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

namespace {

int record_count(const ATTRIB_FACEINT* a) {
    int n = 0;
    for (const surf_surf_int* r = a != nullptr ? a->int_list : nullptr; r != nullptr; r = r->next) ++n;
    return n;
}

class RecordedIntersection : public ::testing::Test {
protected:
    // Two unit-free blocks in one space: tool [0,2]^3 and blank [1,3] x [0,2] x [-1,1], so the
    // tool's bottom z = 0 crosses the blank's face x = 1 along x = 1, z = 0.
    void SetUp() override {
        ASSERT_EQ(initialize_booleans(), 1);
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, tool).ok());
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, blank).ok());
        ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(1, 1, 1))).ok());
        ASSERT_TRUE(api_apply_transf(blank, translate_transf(vector(2, 1, 0))).ok());
        change_body_trans(tool, nullptr);
        change_body_trans(blank, nullptr);
        tool_bottom = face_facing(tool, unit_vector(0, 0, -1));
        blank_left = face_facing(blank, unit_vector(-1, 0, 0));
        ASSERT_NE(tool_bottom, nullptr);
        ASSERT_NE(blank_left, nullptr);
    }
    void TearDown() override {
        for (EDGE* e : made) api_del_entity(e);
        delete_body(tool);
        delete_body(blank);
        flush_lost_entities();
        terminate_booleans();
    }
    EDGE* line(const position& a, const position& b) {
        EDGE* e = nullptr;
        EXPECT_TRUE(api_mk_ed_line(a, b, e).ok());
        made.push_back(e);
        return e;
    }
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    FACE* tool_bottom = nullptr;
    FACE* blank_left = nullptr;
    std::vector<EDGE*> made;
};

TEST_F(RecordedIntersection, CrossingEdgeRunsAlongTheNormalsCrossProduct) {
    // N1 x N2 = (0,0,-1) x (-1,0,0) = (0,1,0): an edge running -y is turned round, its ends swapped.
    struct case_ {
        const char* name;
        position from, to;
        double direction_y;
    };
    const case_ cases[] = {{"along", position(1, 0, 0), position(1, 2, 0), 1},
                           {"against", position(1, 2, 0), position(1, 0, 0), 1}};
    for (const case_& k : cases) {
        SCOPED_TRACE(k.name);
        EDGE* e = line(k.from, k.to);
        ASSERT_EQ(zq_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 1, &e, /*test=*/1), 1);
        ATTRIB_FACEINT* a = find_faceint(tool_bottom, blank_left);
        ASSERT_NE(a, nullptr);
        const surf_surf_int* r = a->int_list;
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->cur, nullptr);
        EXPECT_EQ(r->kind, 0);
        EXPECT_EQ(r->left_rel[0], 1);
        EXPECT_EQ(r->left_rel[1], 2);
        EXPECT_EQ(r->right_rel[0], 2);
        EXPECT_EQ(r->right_rel[1], 1);
        const position mid(1, 1, 0);
        EXPECT_NEAR(r->cur->point_direction(mid).y(), k.direction_y, 1e-12);
        ASSERT_NE(r->start_term, nullptr);
        ASSERT_NE(r->end_term, nullptr);
        EXPECT_NEAR((r->start_term->int_point - position(1, 0, 0)).len(), 0, 1e-12);
        EXPECT_NEAR((r->end_term->int_point - position(1, 2, 0)).len(), 0, 1e-12);
        EXPECT_NEAR((r->cur->eval_position(r->start_param) - position(1, 0, 0)).len(), 0, 1e-12);
        a->lose();
    }
}

TEST_F(RecordedIntersection, CoplanarFacesGetOneCoincidenceRecordWhateverTheEdges) {
    // The tool's bottom against its own plane facing either way: the blank's top at z = 0 would
    // need a blank there, so compare against faces of a block sitting under the tool.
    BODY* under = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, under).ok());
    ASSERT_TRUE(api_apply_transf(under, translate_transf(vector(1, 1, -1))).ok());
    change_body_trans(under, nullptr);
    FACE* under_top = face_facing(under, unit_vector(0, 0, 1));
    ASSERT_NE(under_top, nullptr);
    EDGE* e = line(position(1, 0, 0), position(1, 2, 0));
    // Normals opposite (the two faces touch back to back) and normals agreeing (the tool's own
    // bottom); kinds as the surface intersector writes them (docs/intersections.md).
    ASSERT_EQ(zq_update_intersection(tool_bottom, NULL_REF, under_top, NULL_REF, 1, &e, 0), 1);
    const surf_surf_int* r = find_faceint(tool_bottom, under_top)->int_list;
    EXPECT_EQ(r->next, nullptr);
    EXPECT_EQ(r->cur, nullptr);
    EXPECT_EQ(r->start_term, nullptr);
    EXPECT_EQ(r->kind, 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r->left_rel[k], 3);
        EXPECT_EQ(r->right_rel[k], 3);
    }
    FACE* under_bottom_plane = face_facing(tool, unit_vector(0, 0, -1));
    ASSERT_EQ(zq_update_intersection(tool_bottom, NULL_REF, under_bottom_plane, NULL_REF, 0, nullptr, 0), 1);
    EXPECT_EQ(find_faceint(tool_bottom, under_bottom_plane)->int_list->kind, 2);
    delete_body(under);
}

TEST_F(RecordedIntersection, EdgeOffAFaceWritesNothingWhenTested) {
    EDGE* off = line(position(1, 0, 5), position(1, 2, 5));
    EXPECT_EQ(zq_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 1, &off, /*test=*/1), 0);
    EXPECT_EQ(find_faceint(tool_bottom, blank_left), nullptr);
    EXPECT_EQ(zq_update_intersection(nullptr, NULL_REF, blank_left, NULL_REF, 1, &off, 1), 0);
    EDGE* on = line(position(1, 0, 0), position(1, 2, 0));
    EXPECT_EQ(api_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 1, &off, 1).error_number(),
              kernel_api_errmod.message_code(0));
    EXPECT_TRUE(api_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 1, &on, 1).ok());
    EXPECT_EQ(record_count(find_faceint(tool_bottom, blank_left)), 1);
    // Untested, an edge outside both faces' boxes after one that could be recorded: the call
    // writes nothing and frees the record already made.
    find_faceint(tool_bottom, blank_left)->lose();
    EDGE* both[2] = {on, off};
    EXPECT_EQ(zq_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 2, both, /*test=*/0), 0);
    EXPECT_EQ(find_faceint(tool_bottom, blank_left), nullptr);
    EDGE* missing[2] = {on, nullptr};
    EXPECT_EQ(zq_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 2, missing, /*test=*/0), 0);
    EXPECT_EQ(find_faceint(tool_bottom, blank_left), nullptr);
}

TEST_F(RecordedIntersection, ASecondCallPutsItsRecordsInFront) {
    EDGE* first = line(position(1, 0, 0), position(1, 1, 0));
    EDGE* second = line(position(1, 1, 0), position(1, 2, 0));
    ASSERT_EQ(zq_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 1, &first, 1), 1);
    ASSERT_EQ(zq_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 1, &second, 1), 1);
    ATTRIB_FACEINT* a = find_faceint(tool_bottom, blank_left);
    ASSERT_EQ(record_count(a), 2);
    EXPECT_EQ(find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE, -1, -1), nullptr);
    EXPECT_NEAR((a->int_list->start_term->int_point - position(1, 1, 0)).len(), 0, 1e-12);
    EXPECT_NEAR((a->int_list->next->start_term->int_point - position(1, 0, 0)).len(), 0, 1e-12);
}

TEST_F(RecordedIntersection, FullCircleHasNoTerms) {
    EDGE* circle = nullptr;
    ASSERT_TRUE(api_curve_arc(position(1, 1, 0), 0.5, 0, 0, circle).ok());
    made.push_back(circle);
    FACE* tool_top = face_facing(tool, unit_vector(0, 0, 1));
    ASSERT_NE(tool_top, nullptr);
    ASSERT_EQ(zq_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 1, &circle, 0), 1);
    const surf_surf_int* r = find_faceint(tool_bottom, blank_left)->int_list;
    ASSERT_NE(r->cur, nullptr);
    EXPECT_TRUE(r->cur->periodic());
    EXPECT_EQ(r->start_term, nullptr);
    EXPECT_EQ(r->end_term, nullptr);
}

TEST_F(RecordedIntersection, FixupSharesTheTermWhereTwoEdgesMeet) {
    // The first edge is recorded for the tool's bottom with the blank's face x = 1; the second,
    // which starts at the first edge's end vertex, for the tool's face x = 2 with the blank's top.
    FACE* tool_right = face_facing(tool, unit_vector(1, 0, 0));
    FACE* blank_top = face_facing(blank, unit_vector(0, 0, 1));
    ASSERT_NE(tool_right, nullptr);
    ASSERT_NE(blank_top, nullptr);
    EDGE* first = line(position(1, 0, 0), position(1, 2, 0));
    const position far_end(2, 2, 1);
    auto* second = new EDGE(first->end(), new VERTEX(new APOINT(far_end)),
                            new STRAIGHT(position(1, 2, 0), normalise(far_end - position(1, 2, 0))));
    ASSERT_EQ(zq_update_intersection(tool_bottom, NULL_REF, blank_left, NULL_REF, 1, &first, 0), 1);
    ASSERT_EQ(zq_update_intersection(tool_right, NULL_REF, blank_top, NULL_REF, 1, &second, 0), 1);
    surf_surf_int* a = find_faceint(tool_bottom, blank_left)->int_list;
    surf_surf_int* b = find_faceint(tool_right, blank_top)->int_list;
    ASSERT_NE(a->end_term, b->start_term);

    EDGE* edges[2] = {first, second};
    FACE* faces[2] = {tool_bottom, tool_right};
    EXPECT_EQ(zq_fixup_intersection(1, edges, faces), 1);
    // The later pair takes the earlier pair's term at the shared vertex; the other ends keep theirs.
    EXPECT_EQ(b->start_term, a->end_term);
    EXPECT_EQ(a->end_term->use_count(), 2);
    EXPECT_EQ(a->start_term->use_count(), 1);
    EXPECT_NE(b->end_term, a->start_term);

    // A face without records changes nothing.
    FACE* bare[2] = {tool_bottom, face_facing(tool, unit_vector(0, 1, 0))};
    EXPECT_EQ(zq_fixup_intersection(1, edges, bare), 0);
    second->lose();
}

}  // namespace
