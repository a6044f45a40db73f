// The blending libraries' saved classes for the round trip: rounds and chamfers (constant,
// explicit, old-format, variable), vertex blends, the blend-information and capping markers,
// and the advanced blending's entity blends and instructions, on blocks of their own.
#include "round_trip_model.hxx"

#include "save_bytes.hxx"
#include "rondext.hxx"
#include "rondix.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"

namespace {

intercept at(COEDGE* c, const position& p) { return intercept(c, p, 0.0, unit_vector(0, 0, 0)); }

ENTITY_LIST one(ENTITY* e) {
    ENTITY_LIST list;
    list.add(e);
    return list;
}

}  // namespace

ROUND_TRIP_BUILDER(blend_marks) {
    round_trip_block b = model.block();
    EXPECT_TRUE(api_set_const_rounds(one(b.edge(0)), 0.5, 0.1, third, minus_zero, 0.0, 0, 0, bl_how_cap).ok());
    EXPECT_TRUE(api_set_const_chamfers(one(b.edge(1)), 0.3, seventeen_digits, 0.0, 0.1, 0.0, 0.0, 0, 0).ok());
    new ATTRIB_ROUND(b.edge(2), 0.25);
    new ATTRIB_CHAMFER(b.edge(3), 0.25, 0.5);
    new ATTRIB_VAR_BLEND(b.edge(4));
    new ATTRIB_VBLEND(b.vertex(0), 1.5, curvature_continuous, bl_v_cusp);
    round_trip_block e = model.block();
    EXPECT_TRUE(api_set_exp_const_round(e.face(0), e.face(1), e.face(2), 0.75, 1,
                                        plane(position(0, 0, -5), unit_vector(0, 0, 1)))
                    .ok());
}

ROUND_TRIP_BUILDER(blend_markers) {
    round_trip_block b = model.block();
    static const plane support(position(0, 0, 0), unit_vector(0, 0, 1));
    new ATTRIB_SPRING(b.edge(0), b.face(0), &support, nullptr, nullptr);
    new ATTRIB_XEDGE(b.edge(1), b.coedge(0));
    new ATTRIB_ECOIN(b.edge(2), b.edge(3));
    new ATTRIB_TAN_XEDGE(b.edge(4), b.coedge(1), b.face(1), nullptr, nullptr);
    new ATTRIB_ADJEDGE(b.vertex(0), b.edge(5), 0.5);
    new ATTRIB_ADJFACE(b.vertex(1), b.face(2), NULL_REF);
    new ATTRIB_XVERT(b.vertex(2), b.vertex(3));
    new ATTRIB_XVERTED(b.vertex(4), b.edge(6), third, par_pos(minus_zero, seventeen_digits));
    EDGE* edge = b.edge(7);
    new ATTRIB_INTERCEPT(edge, at(b.coedge(2), edge->start_pos()), at(b.coedge(2), edge->end_pos()), 1, -1,
                         edge->start());
    new ATTRIB_EXPBLEND(b.face(3), nullptr, bl_ed_convex);
    new ATT_CAP_RECORD(b.edge(8), 1, 0);
    new ATT_CAP_EXT(b.edge(9));
    new ATT_CAP_INFO(b.vertex(5), nullptr, 0, 0, nullptr, 0, nullptr, nullptr, 1);
    new ATT_COPY_MARKER(b.edge(10));
    new ATTRIB_DEL(b.edge(11));
    new ATTRIB_BOX(b.face(4), box(position(minus_zero, 0, 0), position(1, third, seventeen_digits)));
}

ROUND_TRIP_BUILDER(advanced_blend_records) {
    round_trip_block b = model.block();
    new ATT_BL_ENT(b.face(0));
    new ATT_BL_ENT_ENT(b.face(1), bl_convexity_convex, position(minus_zero, third, 0));
    new ATT_BL_CR(b.face(2), bl_convexity_convex, NULL_REF, 2.0 + seventeen_digits);
    new ATT_BL_INST(b.face(3), bl_trans_cap);
}

// A segment marker lives only while the advanced blending sequences a blend.
ROUND_TRIP_REFUSED(advanced_blend_segment_marker, "attrib/sys/blinfo/bl_seg") {
    round_trip_block b = model.block();
    new ATT_BL_SEG(b.edge(0), nullptr, nullptr, bl_convexity_convex, 1, nullptr);
}

namespace {

// A copy of a body whose rounds and chamfers derive their mid-planes from their edges saves
// the bytes of the original: the copy keeps the planes derived, as the original holds them.
TEST(BlendMarkCopies, ACopySavesTheMarksAsTheOriginalDoes) {
    round_trip_model model;
    round_trip_block b = model.block();
    ASSERT_TRUE(api_set_const_chamfers(one(b.edge(0)), 0.3, seventeen_digits, 0.0, 0.1, 0.0, 0.0, 0, 0).ok());
    ASSERT_TRUE(api_set_const_rounds(one(b.edge(1)), 0.5, 0.1, third, minus_zero, 0.0, 0, 0, bl_how_cap).ok());
    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(b.body, copy).ok());
    ENTITY_LIST copied;
    copied.add(copy);
    for (bool text : {true, false}) EXPECT_EQ(save_bytes(copied, text), save_bytes(model.saved(), text));
    EXPECT_TRUE(api_del_entity(copy).ok());
    EXPECT_TRUE(api_del_entity(b.body).ok());
}

}  // namespace
