// The record steps of a capping trace on a block's edges: edge-face records at an edge's ends
// (a covered end adds nothing and its vertex names the covering record), the crossings at a
// trace's start and ahead of it, backing an end off, the faces met at a far end and the
// closing test.
#include <gtest/gtest.h>

#include <memory>

#include "blend_test_support.hxx"
#include "crossor/intersections.hxx"
#include "rondix/capping_imprints.hxx"
#include "rondix/capping_info.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

int list_length(const edge_face_int* r) {
    int n = 0;
    for (; r != nullptr; r = r->next) ++n;
    return n;
}

int list_length(const face_face_int* r) {
    int n = 0;
    for (; r != nullptr; r = r->next) ++n;
    return n;
}

// A crossing of the trace along the x axis at parameter t (the point (t, 0, 0)).
face_face_int* crossing(double t, COEDGE* k, containment low, containment high, int order = 1) {
    auto* r = new face_face_int(t, nullptr, k, low, order);
    r->int_point = position(t, 0, 0);
    r->coedge1 = r->coedge2 = k;
    r->low_cont = low;
    r->high_cont = high;
    return r;
}

// The same, held by the caller.
std::unique_ptr<face_face_int> crossing_owned(double t, COEDGE* k, containment low, containment high) {
    return std::unique_ptr<face_face_int>(crossing(t, k, low, high));
}

// Links the records into the header's list in the order given.
void fill(ff_header& h, std::initializer_list<face_face_int*> records) {
    face_face_int* tail = nullptr;
    for (face_face_int* r : records) {
        if (tail == nullptr) h.ff_list = r;
        else tail->next = r;
        tail = r;
    }
}

struct block_edge {
    block_model block;
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    COEDGE* coedge = edge->coedge();
    FACE* top = block.face_towards(vector(0, 0, 1));
    FACE* bottom = block.face_towards(vector(0, 0, -1));
};

}  // namespace

TEST(CappingImprints, EdgeFaceRecordsAtBothEndsAndACoveredEndAddsNothing) {
    block_edge b;
    edge_face_int* at_start = cap_add_efint(b.edge, 1, b.bottom, curve_coincident, curve_coincident);
    ASSERT_NE(at_start, nullptr);
    ATTRIB_EFINT* list = find_efint(b.edge, b.bottom);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->int_list(), at_start);
    EXPECT_EQ(at_start->vertex, b.edge->start());
    EXPECT_EQ(at_start->cs_int->low_rel, curve_coincident);
    double speed = b.edge->geometry()->equation().eval_deriv(b.edge->start_param()).len();
    EXPECT_NEAR(at_start->cs_int->high_param - at_start->cs_int->low_param, 2.0 * resabs / speed, 1e-12);
    EXPECT_EQ(find_vfint(b.edge->start(), b.bottom)->int_list(), at_start);
    // The other end joins the list after the first.
    edge_face_int* at_end = cap_add_efint(b.edge, 0, b.bottom, curve_unknown, curve_unknown);
    EXPECT_EQ(list_length(list->int_list()), 2);
    EXPECT_EQ(at_start->next, at_end);
    // Again at the start: covered, nothing added, the covering record returned.
    EXPECT_EQ(cap_add_efint(b.edge, 1, b.bottom, curve_unknown, curve_unknown), at_start);
    EXPECT_EQ(list_length(list->int_list()), 2);
    // A vertex that lost its record gets one naming the covering record, not a freed one.
    find_vfint(b.edge->start(), b.bottom)->lose();
    EXPECT_EQ(cap_add_efint(b.edge, 1, b.bottom, curve_unknown, curve_unknown), at_start);
    EXPECT_EQ(find_vfint(b.edge->start(), b.bottom)->int_list(), at_start);
    EXPECT_EQ(list_length(list->int_list()), 2);
    init_attrib_efint_list(1);
}

TEST(CappingImprints, EndsRecordedAgainstTheFacesRoundACrossingOutsideTheEdgesBody) {
    block_edge b;
    block_model other;
    // A crossing at a corner of the other block: its three faces get the end recorded.
    COEDGE* k = other.face_towards(vector(0, 0, 1))->loop()->start();
    face_face_int rec(0.0, nullptr, k, cont_in, 1);
    rec.coedge1 = k;
    rec.coedge2 = k->next();
    rec.edge_param2 = 1.0;
    cap_add_efints(b.edge, 1, &rec, 1);
    ENTITY_LIST faces;
    get_faces(other.body, faces);
    int recorded = 0;
    for (int i = 0; i < faces.count(); ++i) recorded += find_efint(b.edge, faces[i]) != nullptr;
    EXPECT_EQ(recorded, 3);
    // Faces of the edge's own body are never recorded.
    face_face_int own(0.0, nullptr, b.coedge, cont_in, 1);
    own.coedge1 = own.coedge2 = b.coedge;
    cap_add_efints(b.edge, 0, &own, 1);
    EXPECT_EQ(find_efint(b.edge, b.top), nullptr);
    init_attrib_efint_list(1);
}

TEST(CappingImprints, CrossingsAtTheStartAndAheadOfATrace) {
    block_edge b;
    straight axis(position(0, 0, 0), unit_vector(1, 0, 0));
    COEDGE* k = b.coedge;
    // Two crossings of one parameter at P: dir +1 takes the later, dir -1 the first.
    for (int dir : {1, -1}) {
        ff_header h;
        face_face_int* first = crossing(0.0, k, cont_out, cont_in);
        face_face_int* second = crossing(0.0, k, cont_in, cont_in);
        face_face_int* far = crossing(4.0, k, cont_in, cont_out);
        fill(h, {crossing(-3.0, k, cont_out, cont_in), first, second, far});
        ff_header* lists[1] = {&h};
        face_face_int *at0 = nullptr, *ahead0 = nullptr;
        face_face_int** at[1] = {&at0};
        face_face_int** ahead[1] = {&ahead0};
        int twice = -1;
        cap_find_ffis(position(0, 0, 0), 0.0, &axis, dir, lists, at, ahead, 1, twice);
        EXPECT_EQ(at0, dir > 0 ? second : first);
        EXPECT_NEAR(ahead0->param, dir > 0 ? 4.0 : -3.0, 1e-12);
        EXPECT_EQ(twice, 0);
    }
    // A start strictly inside a stretch along the boundary: a crossing is made at P.
    {
        ff_header h;
        face_face_int* before = crossing(-2.0, k, cont_out, cont_on, 0);
        fill(h, {before, crossing(3.0, k, cont_on, cont_out, 0)});
        ff_header* lists[1] = {&h};
        face_face_int *at0 = nullptr, *ahead0 = nullptr;
        face_face_int** at[1] = {&at0};
        face_face_int** ahead[1] = {&ahead0};
        int twice = -1;
        cap_find_ffis(position(0.5, 0, 0), 0.5, &axis, 1, lists, at, ahead, 1, twice);
        ASSERT_NE(at0, nullptr);
        EXPECT_EQ(before->next, at0);
        EXPECT_EQ(at0->param, 0.5);
        EXPECT_EQ(at0->low_cont, cont_on);
        EXPECT_EQ(at0->coedge1, k);
        EXPECT_EQ(list_length(h.ff_list), 3);
        EXPECT_NEAR(ahead0->param, 3.0, 1e-12);
    }
    // Ahead on two lists: the farther one is moved to the nearest point when the trace runs
    // along the boundary towards it, else dropped; two headers of one list at P count double.
    for (containment facing : {cont_on, cont_in}) {
        ff_header near_list, far_list, second_header;
        fill(near_list, {crossing(0.0, k, cont_out, cont_in), crossing(2.0, k, cont_in, cont_out)});
        face_face_int* far = crossing(5.0, k, facing, cont_out, 0);
        fill(far_list, {crossing(0.0, k, cont_out, cont_in), far});
        fill(second_header, {crossing(0.0, k, cont_out, cont_in)});
        far_list.next = &second_header;
        ff_header* lists[2] = {&near_list, &far_list};
        face_face_int *at0 = nullptr, *at1 = nullptr, *ahead0 = nullptr, *ahead1 = nullptr;
        face_face_int** at[2] = {&at0, &at1};
        face_face_int** ahead[2] = {&ahead0, &ahead1};
        int twice = -1;
        cap_find_ffis(position(0, 0, 0), 0.0, &axis, 1, lists, at, ahead, 2, twice);
        far_list.next = nullptr;
        EXPECT_EQ(twice, 1);
        ASSERT_NE(ahead0, nullptr);
        EXPECT_NEAR(ahead0->param, 2.0, 1e-12);
        if (facing == cont_on) {
            ASSERT_NE(ahead1, nullptr);
            EXPECT_NE(ahead1, far);
            EXPECT_NEAR(ahead1->param, 2.0, 1e-12);
            EXPECT_EQ(ahead1->next, far);
            EXPECT_EQ(list_length(far_list.ff_list), 3);
        } else {
            EXPECT_EQ(ahead1, nullptr);
            EXPECT_EQ(list_length(far_list.ff_list), 2);
        }
    }
}

TEST(CappingImprints, AnEndArrivingFromOutsideMovesBackAndEmptiesTheSlots) {
    block_edge b;
    straight axis(position(0, 0, 0), unit_vector(1, 0, 0));
    face_face_int outside = *crossing_owned(4.0, b.coedge, cont_out, cont_in);
    face_face_int inside = *crossing_owned(4.0, b.coedge, cont_in, cont_out);
    face_face_int* first = &inside;
    face_face_int* second = &outside;
    face_face_int** slots[2] = {&first, &second};
    position end(4, 0, 0);
    EXPECT_EQ(cap_adjust_for_bad_cont(slots, 2, 0, 1, &axis, end), 0);
    EXPECT_EQ(end.x(), 4.0);
    EXPECT_EQ(cap_adjust_for_bad_cont(slots, 2, 1, 1, &axis, end), 1);
    EXPECT_NEAR(end.x(), 4.0 - 5.0 * resabs, 1e-12);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    // Travelling the other way the same crossing is left behind, not arrived at from outside.
    second = &outside;
    EXPECT_EQ(cap_adjust_for_bad_cont(slots, 2, 1, -1, &axis, end), 0);
}

TEST(CappingImprints, FacesMetInsideAnEdgeAndAtACorner) {
    block_edge b;
    COEDGE* c = b.top->loop()->start();
    FACE* across = c->partner()->loop()->face();
    for (int convex : {0, 1}) {
        face_face_int inside(0.0, nullptr, c, cont_in, 1);
        inside.coedge1 = inside.coedge2 = c;
        face_face_int* r = &inside;
        face_face_int** records[1] = {&r};
        ENTITY_LIST faces, others;
        cap_suggest_next_faces(records, 1, 1, 1, convex, faces, others);
        EXPECT_GE(faces.lookup(across), 0);
        EXPECT_EQ(others.count(), 0);
        // Capping information on the far coedge names the face it was cut from instead.
        auto* info = new ATT_CAP_INFO(c->partner(), b.bottom);
        ENTITY_LIST named, unused;
        cap_suggest_next_faces(records, 1, 0, 1, convex, unused, named);
        EXPECT_GE(named.lookup(b.bottom), 0);
        EXPECT_LT(named.lookup(across), 0);
        info->lose();
    }
    // At a corner of the top face: the three faces round the vertex.
    face_face_int corner(0.0, nullptr, c, cont_in, 1);
    corner.coedge1 = c;
    corner.coedge2 = c->next();
    corner.edge_param2 = c->next()->edge()->start_param() + 1.0;
    face_face_int* r = &corner;
    face_face_int** records[1] = {&r};
    ENTITY_LIST faces, others;
    cap_suggest_next_faces(records, 1, 1, 1, 1, faces, others);
    EXPECT_EQ(faces.count(), 3);
    EXPECT_GE(faces.lookup(b.top), 0);
}

TEST(CappingImprints, ACappingEdgeAheadClosesTheCapInTheOrderItsFlagsGive) {
    struct row {
        int univex, external;
        bool faces_hold_a;  // faces = {a} and others = {b}, else the other way round
        int closed;
    } rows[] = {
        {0, 0, false, 1}, {0, 0, true, 0}, {0, 1, true, 1}, {0, 1, false, 0}, {1, 0, true, 1}, {1, 0, false, 1},
    };
    for (const row& w : rows) {
        block_edge b;
        FACE* front = b.bottom;
        new ATT_CAP_INFO(b.coedge, b.top, w.univex, w.external);
        new ATT_CAP_INFO(b.coedge->partner(), front, w.univex, 1 - w.external);
        face_face_int ahead(0.0, nullptr, b.coedge, cont_in, 1);
        ahead.coedge1 = ahead.coedge2 = b.coedge;
        ENTITY_LIST faces, others;
        (w.faces_hold_a ? faces : others).add(b.top);
        (w.faces_hold_a ? others : faces).add(front);
        EXPECT_EQ(cap_check_complete(nullptr, nullptr, &ahead, 0, 1, 1, faces, others), w.closed)
            << w.univex << w.external << w.faces_hold_a;
        // A univex search closes on any capping coedge round a crossing ahead.
        ENTITY_LIST none;
        EXPECT_EQ(cap_check_complete(&ahead, nullptr, nullptr, 1, 1, 1, none, none), 1);
        EXPECT_EQ(cap_check_complete(&ahead, nullptr, nullptr, 0, 1, 1, none, none), 0);
    }
    // No capping information round it: nothing closes.
    block_edge b;
    FACE* front = b.bottom;
    face_face_int bare(0.0, nullptr, b.coedge, cont_in, 1);
    bare.coedge1 = bare.coedge2 = b.coedge;
    ENTITY_LIST faces, others;
    faces.add(front);
    others.add(b.top);
    EXPECT_EQ(cap_check_complete(&bare, &bare, &bare, 1, 1, 1, faces, others), 0);
}
