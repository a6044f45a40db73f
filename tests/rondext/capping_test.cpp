// The capping region of an entity-entity blend about its cross sections: its reach along the
// spine, across the section and along its normal by the box factor, and a section of no width.
#include "rondext_models.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/blending_api.hxx"
#include "mass_checks.hxx"
#include "rondix/capping_record.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/interferences.hxx"
#include <memory>
#include "solcore/options.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "solcore/entity_list.hxx"

namespace {

// The 10-cube's convex round of radius 2 between its top and its face x = 10, imprinted: the
// springs run along y at (8, y, 10) and (10, y, 8).
struct cube_round_ints {
    block cube;
    ATT_BL_CR* att = nullptr;
    cube_round_ints() {
        att = new ATT_BL_CR(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
        EXPECT_EQ(att->set_entities(cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5))), 1);
        EXPECT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
    }
    // The interferences of both supports at the spring parameter of y.
    std::pair<blend_int*, blend_int*> section_at(double y) const {
        support_entity* s1 = att->support();
        const double t = s1->spring_point_curve()->crv()->param(position(8, y, 10));
        return {s1->request_int(t), s1->next()->request_int(t)};
    }
};

}  // namespace

TEST(CapBox, ReachesFourWidthsAlongTheSpineAndTwoAcross) {
    struct {
        double factor;  // 0: the option at its default (2)
        double along;   // half the box's extent along y, in widths
    } cases[] = {{0.0, 4.0}, {0.5, 2.0}, {3.0, 6.0}};
    for (const auto& c : cases) {
        if (c.factor > 0.0) bl_cap_box_factor_option.push(c.factor);
        cube_round_ints m;
        auto [a, b] = m.section_at(5.0);
        ASSERT_TRUE(a && b);
        box region;
        cap_box_of_cross_section(a, b, 0, region);
        const double w = std::sqrt(8.0);
        const double r = w * c.along / 2.0;
        EXPECT_NEAR(region.high().y() - 5.0, 2.0 * r, 1e-9) << c.factor;
        EXPECT_NEAR(5.0 - region.low().y(), 2.0 * r, 1e-9) << c.factor;
        // Across the section: r beyond each end point along (1, 0, -1)/sqrt 2; along the
        // normal (1, 0, 1)/sqrt 2 likewise.
        EXPECT_NEAR(region.high().x(), 10.0 + r / std::sqrt(2.0), 1e-9) << c.factor;
        EXPECT_NEAR(region.low().x(), 8.0 - r / std::sqrt(2.0), 1e-9) << c.factor;
        EXPECT_NEAR(region.high().z(), 10.0 + r / std::sqrt(2.0), 1e-9) << c.factor;
        if (c.factor > 0.0) bl_cap_box_factor_option.pop();
    }
}

TEST(CapBox, SectionOfNoWidthAddsItsPointsOnly) {
    cube_round_ints m;
    auto [a, b] = m.section_at(5.0);
    box region;
    cap_box_of_cross_section(a, a, 1, region);
    EXPECT_NEAR((region.low() - a->point()).len(), 0.0, 1e-12);
    EXPECT_NEAR((region.high() - a->point()).len(), 0.0, 1e-12);
    (void)b;
}

TEST(CapBox, BetweenTwoSectionsCoversBothAndTheMiddle) {
    cube_round_ints m;
    auto [a, a2] = m.section_at(2.0);
    auto [b2, b] = m.section_at(8.0);
    (void)a2;
    (void)b2;
    box region;
    cap_box_between(a, b, 0, region);
    const double w = std::sqrt(8.0);
    EXPECT_NEAR(region.low().y(), 2.0 - 4.0 * w, 1e-9);
    EXPECT_NEAR(region.high().y(), 8.0 + 4.0 * w, 1e-9);
    for (const position& p : {position(8, 5, 10), position(10, 5, 8)}) EXPECT_TRUE(region >> p);
}

namespace {

// The cube round's sheet face made with capping off: its two end edges are left open.
struct open_cube_sheet : round_sheet {
    open_cube_sheet() : round_sheet(false, bl_convexity_convex, /*caps=*/0) {}
};

}  // namespace

TEST(SheetCapping, EveryOpenEdgeIsCappedOnce) {
    open_cube_sheet m;
    ASSERT_EQ(m.open_edges(), 2);
    int calls = 0;
    auto counting = [&](ATT_BL_ENT* a, COEDGE* c, COEDGE*& first, COEDGE*& last) {
        ++calls;
        return cap_open_blend_edge(a, c, first, last);
    };
    EXPECT_EQ(catch_error([&] { cap_sheet_open_edges(m.att, m.sheet, counting); }), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(m.open_edges(), 0);
}

// A cap that leaves its coedge open would have the scan find it again and again.
TEST(SheetCapping, CoedgeStillOpenAfterItsCapIsTooComplex) {
    open_cube_sheet m;
    int calls = 0;
    auto leaves_open = [&](ATT_BL_ENT*, COEDGE* c, COEDGE*& first, COEDGE*& last) {
        ++calls;
        first = last = c;
        return 1;
    };
    EXPECT_EQ(catch_error([&] { cap_sheet_open_edges(m.att, m.sheet, leaves_open); }), abl_code(ABL_CAP_COMPLEX));
    EXPECT_EQ(calls, 2);
}

namespace {

struct statics_probe : ATT_BL_ENT {
    using ATT_BL_ENT::store;
};

// The open cube sheet with the sheet-making statics set again, as capping sees them.
struct capping_view {
    open_cube_sheet m;
    capping_view() { statics_probe::store(&m.blends, m.sheet, &m.deletions); }
    ~capping_view() { statics_probe::store(nullptr, nullptr, nullptr); }
    // The interference of a support at the end of its spring coedge on the sheet face.
    blend_int* spring_end(support_entity* s) const {
        COEDGE* c = m.att->sheet_face(0)->loop()->start();
        for (int k = 0; k < 10; ++k, c = c->next())
            if (ATT_BL_SEG* seg = find_seg_attrib(c); seg && seg->spring() && seg->start()->support() == s)
                return seg->end();
        return nullptr;
    }
};

}  // namespace

TEST(ReferenceCapping, OpenCoedgeAtAnInterferenceIsTheEndCapThere) {
    capping_view v;
    support_entity* s1 = v.m.att->support();
    blend_int* i = v.spring_end(s1);
    ASSERT_NE(i, nullptr);
    // The end cap starts where the first support's spring ends.
    COEDGE* c = find_open_cap_coedge(i, /*at_start=*/1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->edge()->geometry(), nullptr);
    EXPECT_EQ(find_seg_attrib(c), nullptr);
    EXPECT_NEAR((c->start_pos() - i->point()).len(), 0.0, 1e-9);
    // At its end vertex the coedge there is the spring itself: no coedge to cap.
    EXPECT_EQ(find_open_cap_coedge(i, /*at_start=*/0), nullptr);
}

// An end cap tried already on this side ends at the other support's interference at the same
// spine parameter: the capping of that side is finished.
TEST(ReferenceCapping, EndCapAcrossOneSectionFinishesTheSide) {
    capping_view v;
    support_entity* s1 = v.m.att->support();
    support_entity* s2 = s1->next();
    blend_int* p = v.spring_end(s1);
    ASSERT_NE(p, nullptr);
    COEDGE* c = find_open_cap_coedge(p, 1);
    ASSERT_NE(c, nullptr);
    blend_int* q = s2->request_int(p->param());
    new ATT_CAP_RECORD(c, /*start=*/1, /*end=*/0);
    int done = -1;
    ASSERT_EQ(catch_error([&] { done = cap_decision(p, q, s1->fwd(), c, 1); }), 0);
    EXPECT_EQ(done, 1);
    find_cap_record(c)->lose();
}

// With "bl_new_capping" on, the two-entity blend caps around its reference section through the
// capping search; without it the default capping closes the ends. Either way every sheet edge
// gets a curve, no capping record is left, and the cube round blends the body the same.
TEST(ReferenceCapping, BothCappingsCloseTheCubeRound) {
    for (int with_option : {0, 1}) {
        option_setting new_capping(*find_option("bl_new_capping"), with_option);
        block cube;
        auto* att = new ATT_BL_CR(cube.body, bl_convexity_convex, position(9, 5, 9), 2.0);
        ASSERT_EQ(att->set_entities(cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5))), 1);
        BODY* sheet = new BODY();
        ENTITY_LIST blends, deletions;
        blends.add(att);
        const err_mess_type raised = catch_error([&] { att->make_sheet_faces(blends, 0, 1, sheet, deletions); });
        ASSERT_EQ(raised, 0) << find_err_ident(raised) << " " << with_option;
        ASSERT_EQ(att->nfaces(), 1);
        COEDGE* c = att->sheet_face(0)->loop()->start();
        for (int k = 0; k < 20; ++k) {
            EXPECT_NE(c->edge()->geometry(), nullptr) << with_option;
            EXPECT_EQ(find_cap_record(c), nullptr) << with_option;
            c = c->next();
            if (c == att->sheet_face(0)->loop()->start()) break;
        }
        init_attrib_efint_list(1);
        sheet->lose();
        block fixed;
        ASSERT_TRUE(api_set_ee_cr_blend(fixed.body, fixed.face_at(position(5, 5, 10)), fixed.face_at(position(10, 5, 5)),
                                        bl_convexity_convex, position(9, 5, 9), 2.0)
                        .ok());
        const outcome result = fix_blends_of(fixed.body);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << with_option;
        EXPECT_NEAR(body_volume(fixed.body), 1000.0 - (1.0 - M_PI / 4.0) * 40.0, 1e-6) << with_option;
    }
}
