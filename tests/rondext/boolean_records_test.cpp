// The Boolean's records of an entity-entity blend's sheet faces: the relations where a capped
// end edge leaves the support faces (a crossing, convex: outside then inside at the edge's
// start, the reverse at its end, concave the other way; a round tangent to its faces: in-tangent
// convex, out-tangent concave), the empty records against every blank face with
// remote interferences off, and the merge of a recorded intersection met twice.
#include "rondext_models.hxx"
#include "rondext/boolean_records.hxx"
#include "rondext/segment_marker.hxx"
#include "setrix/boolean_driver.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/options.hxx"

namespace {

using sheet_of_round = round_sheet;

// The sheet face's edges without segment markers: its capped ends.
std::vector<COEDGE*> cap_coedges(FACE* f) {
    std::vector<COEDGE*> found;
    COEDGE* c = f->loop()->start();
    for (int n = 0; n < 100; ++n) {
        if (find_seg_attrib(c) == nullptr) found.push_back(c);
        c = c->next();
        if (c == f->loop()->start()) break;
    }
    return found;
}

}  // namespace

TEST(BooleanRecords, CapEdgesLeaveTheSupportsByConvexity) {
    struct {
        bool l_block;
        bl_convexity cvx;
        bool tangent;
        curve_surf_rel at_start_low, at_start_high;
    } cases[] = {{false, bl_convexity_convex, false, curve_out, curve_in},
                 {true, bl_convexity_concave, false, curve_in, curve_out},
                 {false, bl_convexity_convex, true, curve_in_tangent, curve_in_tangent},
                 {true, bl_convexity_concave, true, curve_out_tangent, curve_out_tangent}};
    for (const auto& k : cases) {
        sheet_of_round m(k.l_block, k.cvx);
        FACE* f = m.sheet_face();
        ASSERT_NE(f, nullptr);
        for (support_entity* s = m.att->support(); s != nullptr; s = s->next())
            static_cast<support_face*>(s)->set_tangent(k.tangent);
        ASSERT_EQ(catch_error([&] { m.att->attach_ints(m.sheet, m.cube.body); }), 0);
        const auto caps = cap_coedges(f);
        ASSERT_EQ(caps.size(), 2u);
        int seen = 0;
        for (COEDGE* c : caps) {
            EDGE* e = c->edge();
            for (FACE* support : {m.first_face, m.second_face}) {
                ATTRIB_EFINT* rec = find_efint(e, support);
                ASSERT_NE(rec, nullptr);
                for (edge_face_int* x = rec->int_list(); x != nullptr; x = x->next) {
                    const bool at_start = std::fabs(x->param - e->start_param()) < 1e-9;
                    const bool at_end = std::fabs(x->param - e->end_param()) < 1e-9;
                    if (!at_start && !at_end) continue;
                    ++seen;
                    const curve_surf_rel low = at_start ? k.at_start_low : k.at_start_high;
                    const curve_surf_rel high = at_start ? k.at_start_high : k.at_start_low;
                    EXPECT_EQ(x->cs_int->low_rel, low) << k.l_block;
                    EXPECT_EQ(x->cs_int->high_rel, high) << k.l_block;
                }
            }
        }
        // Each cap edge leaves each support once, at one of its ends.
        EXPECT_EQ(seen, 4) << k.l_block;
    }
}

TEST(BooleanRecords, RemoteInterferencesOffRecordEveryBlankFace) {
    for (int remote : {1, 0}) {
        option_setting setting(abl_remote_ints_option, remote);
        sheet_of_round m(false, bl_convexity_convex);
        FACE* f = m.sheet_face();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(catch_error([&] { m.att->attach_ints(m.sheet, m.cube.body); }), 0);
        ENTITY_LIST faces;
        get_faces(m.cube.body, faces);
        int recorded = 0;
        for (int i = 0; i < faces.count(); ++i)
            if (find_faceint(f, static_cast<FACE*>(faces[i])) != nullptr) ++recorded;
        // The supports carry the spring curves and the end faces the cap curves; the bottom
        // (z = 0) and the face x = 0 are reached only by the remote records, which are empty.
        EXPECT_EQ(recorded, remote ? 4 : 6);
        for (const position& far_side : {position(5, 5, 0), position(0, 5, 5)}) {
            ATTRIB_FACEINT* r = find_faceint(f, m.cube.face_at(far_side));
            EXPECT_EQ(r != nullptr, remote == 0);
            if (r != nullptr) {
                EXPECT_EQ(r->int_list, nullptr);
            }
        }
    }
}

TEST(BooleanRecords, AnIntersectionRecordedTwiceIsKeptOnceWithItsRelationsFilled) {
    block cube;
    FACE* top = cube.face_at(position(5, 5, 10));
    EDGE* e = cube.edge_at(position(0, 5, 0));
    ASSERT_TRUE(top && e);
    const double t = 0.5 * (e->start_param() + e->end_param());
    const position p = e->mid_pos();
    record_edge_face_int(p, top, e, t, par_pos(), curve_in, curve_unknown);
    record_edge_face_int(p, top, e, t + 0.1 * resabs, par_pos(), curve_out, curve_out);
    ATTRIB_EFINT* rec = find_efint(e, top);
    ASSERT_NE(rec, nullptr);
    ASSERT_NE(rec->int_list(), nullptr);
    EXPECT_EQ(rec->int_list()->next, nullptr);
    EXPECT_EQ(rec->int_list()->cs_int->low_rel, curve_in);
    EXPECT_EQ(rec->int_list()->cs_int->high_rel, curve_out);
    // At an end of the edge the record goes to the end vertex too.
    record_edge_face_int(e->start()->geometry()->coords(), top, e, e->start_param(), par_pos(), curve_in, curve_in);
    EXPECT_NE(find_vfint(e->start(), top), nullptr);
    init_attrib_efint_list(1);
}
