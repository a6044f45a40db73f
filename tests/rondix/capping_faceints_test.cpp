// Known face-face records in capping on a block: a deep copy of a face's ATTRIB_FACEINT keeps
// its curves (copied) and terminators (shared) and takes the record's box along; the hand-over
// to a capping face names the blank face and reads the curves' surfaces the other way round.
#include <gtest/gtest.h>

#include "blend_test_support.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/capping_faceints.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_markers.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// One curve record along the x axis, from a terminator at the origin, with distinct words for
// each surface.
surf_surf_int* marked_curve(surf_surf_term*& start) {
    start = new surf_surf_term(position(0, 0, 0), par_pos(0, 0), par_pos(0, 0));
    auto* r = new surf_surf_int(new straight(position(0, 0, 0), unit_vector(1, 0, 0)), nullptr, start, nullptr);
    r->left_rel[0] = 1;
    r->left_rel[1] = 2;
    r->right_rel[0] = 3;
    r->right_rel[1] = 4;
    r->surf_data[0] = 5;
    r->surf_data[1] = 6;
    double splits[1] = {2.5};
    r->set_split_params(1, splits);
    return r;
}

}  // namespace

TEST(CappingFaceints, ACopyHoldsItsOwnCurvesAndSharesTheTerminators) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    FACE* front = block.face_towards(vector(0, -1, 0));
    FACE* bottom = block.face_towards(vector(0, 0, -1));
    surf_surf_term* start = nullptr;
    auto* record = new ATTRIB_FACEINT(top, front, marked_curve(start));
    box region(position(-1, -1, -1), position(1, 1, 1));
    set_box_att(record, region);
    ATTRIB_FACEINT* copy = copy_attrib_faceint(record, bottom);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner(), bottom);
    EXPECT_EQ(copy->blank_face, front);
    ASSERT_NE(copy->int_list, nullptr);
    EXPECT_NE(copy->int_list, record->int_list);
    EXPECT_NE(copy->int_list->cur, record->int_list->cur);
    EXPECT_EQ(copy->int_list->start_term, start);
    EXPECT_EQ(start->use_count(), 2);
    EXPECT_EQ(copy->int_list->split_count, 1);
    EXPECT_EQ(copy->int_list->left_rel[1], 2);
    ATTRIB_BOX* followed = find_box_att(copy);
    ASSERT_NE(followed, nullptr);
    EXPECT_TRUE(followed->region() == region);
    // Once the record is gone the copy holds the terminator alone.
    record->lose();
    flush_lost_entities();
    EXPECT_EQ(start->use_count(), 1);
    EXPECT_EQ(copy->int_list->start_term, start);
}

TEST(CappingFaceints, ASearchsRecordsGoToTheCappingFacesCutFromTheirFaces) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    FACE* front = block.face_towards(vector(0, -1, 0));
    // The capping sheet: one face cut from the front face (its capping information names it),
    // one cut from elsewhere.
    auto* from_front = new FACE();
    auto* from_top = new FACE();
    from_front->set_next(from_top);
    BODY* capping = new BODY(new LUMP(new SHELL(from_front)));
    new ATT_CAP_INFO(from_front, front);
    new ATT_CAP_INFO(from_top, top);
    block_model other;
    FACE* elsewhere = other.face_towards(vector(0, 0, 1));
    surf_surf_term* start = nullptr;
    auto* on_blank = new ATTRIB_FACEINT(top, front, marked_curve(start));
    surf_surf_term* other_start = nullptr;
    auto* not_on_blank = new ATTRIB_FACEINT(elsewhere, front, marked_curve(other_start));
    ENTITY_LIST records;
    records.add(on_blank);
    records.add(not_on_blank);
    cap_transfer_faceints(records, capping, block.body);
    ATTRIB_FACEINT* got = find_faceint(from_front, top);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(find_faceint(from_top, top), nullptr);
    ASSERT_NE(got->int_list, nullptr);
    EXPECT_EQ(got->int_list->left_rel[0], 2);
    EXPECT_EQ(got->int_list->left_rel[1], 1);
    EXPECT_EQ(got->int_list->right_rel[0], 4);
    EXPECT_EQ(got->int_list->surf_data[0], 6);
    EXPECT_TRUE(on_blank->is_lost());
    EXPECT_EQ(records.lookup(on_blank), -1);
    EXPECT_FALSE(not_on_blank->is_lost());
    flush_lost_entities();
    EXPECT_EQ(start->use_count(), 1);
    EXPECT_EQ(got->int_list->start_term, start);
    // A second hand-over finds the record there already and adds none.
    auto* again = new ATTRIB_FACEINT(top, front, marked_curve(start));
    records.add(again);
    cap_transfer_faceints(records, capping, block.body);
    int on_face = 0;
    for (ATTRIB* a = find_attrib(from_front, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE))
        on_face += !a->is_lost();
    EXPECT_EQ(on_face, 1);
    delete_body(capping);
}
