// The intercept marker on a sheet edge still to be capped: its identity and saved record, a
// split that keeps on each piece only the intercepts at that piece's own ends (intercept capping
// itself: open_coedge_capping_test.cpp).
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include "rondix/blend_one.hxx"
#include "rondix/intercept_attrib.hxx"
#include "rondix/sheet_face_from_segment.hxx"

namespace {

intercept at(COEDGE* c, const position& p) { return intercept(c, p, 0.0, unit_vector(0, 0, 0)); }

TEST(InterceptAttrib, IdentityAndSavedRecordWithoutFields) {
    blend_models m;
    EDGE* edge = m.edge();
    auto* att = new ATTRIB_INTERCEPT(edge, at(m.coedge(), edge->start_pos()), at(m.coedge(), edge->end_pos()), 1, -1,
                                     edge->start());
    EXPECT_EQ(att->identity(4), ATTRIB_INTERCEPT_TYPE);
    EXPECT_EQ(att->identity(5), -1);
    EXPECT_EQ(std::string(att->type_name()), "intercept");
    EXPECT_EQ(att->endcap(), 1);
    EXPECT_EQ(att->sidecap(), 0);
    EXPECT_EQ(att->edge(), edge);
    EXPECT_EQ(find_intercept_att(edge), att);
    ENTITY* back = m.keep(save_and_restore(edge, /*text=*/true, 202));
    ATTRIB_INTERCEPT* restored = find_intercept_att(back);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->start_intercept().si_rel, si_unknown);
    EXPECT_EQ(restored->end_intercept().si_ent, nullptr);
    EXPECT_EQ(restored->endcap(), 0);
    EXPECT_EQ(restored->sidecap(), 1);
    EXPECT_EQ(restored->preferred(), 0);
    EXPECT_EQ(restored->vertex(), nullptr);
    EXPECT_EQ(restored->start_attempted() + restored->end_attempted(), 0);
}

// Arguments of the method-table test.
struct intercept_method_args : METHOD_ARGS {
    const char* type_name() const override { return "intercept_method_args"; }
    int value = 0;
};
struct other_method_args : METHOD_ARGS {
    const char* type_name() const override { return "other_method_args"; }
};

// The intercept attribute's own table answers first; a method of the blend-information base
// answers through it; an argument block of another type gives 0 without a call.
TEST(InterceptAttrib, MethodTableOfItsOwnBeforeTheBase) {
    blend_models m;
    EDGE* edge = m.edge();
    auto* att = new ATTRIB_INTERCEPT(edge, at(m.coedge(), edge->start_pos()), at(m.coedge(), edge->end_pos()), 1, -1,
                                     edge->start());
    METHOD_ID own("intercept_only", "intercept_method_args");
    METHOD_ID inherited("blinfo_method", "intercept_method_args");
    ASSERT_EQ(ATTRIB_INTERCEPT::add_method(own, [](ENTITY* e, const METHOD_ARGS& a) {
                  return is_ATTRIB_INTERCEPT(e) ? 100 + static_cast<const intercept_method_args&>(a).value : -1;
              }), 1);
    ASSERT_EQ(ATTRIB_BLINFO::add_method(inherited, [](ENTITY*, const METHOD_ARGS& a) {
                  return 200 + static_cast<const intercept_method_args&>(a).value;
              }), 1);
    intercept_method_args args;
    args.value = 7;
    EXPECT_EQ(att->call_method(own, args), 107);
    EXPECT_EQ(att->call_method(inherited, args), 207);
    EXPECT_EQ(att->call_method(own, other_method_args()), 0);
    // The base's table does not hold the intercept's method.
    auto* marker = new ATTRIB_EXPBLEND();
    EXPECT_EQ(marker->call_method(own, args), 0);
    EXPECT_EQ(marker->call_method(inherited, args), 207);
    marker->lose();
}

TEST(InterceptAttrib, SplitKeepsTheInterceptsAtEachPiecesOwnEnds) {
    block_model block;
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    COEDGE* c = edge->coedge();
    ATTRIB_INTERCEPT* att = nullptr;
    EDGE* piece = nullptr;
    outcome got = api_frame("split", [&] {
        att = new ATTRIB_INTERCEPT(edge, at(c, edge->start_pos()), at(c, edge->end_pos()), 0, 0, nullptr);
        att->set_start_attempted(1);
        piece = split_edge_at_middle(edge);
    });
    ASSERT_TRUE(got.ok());
    ATTRIB_INTERCEPT* other = find_intercept_att(piece);
    ASSERT_NE(other, nullptr);
    // The first half keeps its start intercept, the second half (new piece) its end one.
    EXPECT_NE(att->start_intercept().si_ent, nullptr);
    EXPECT_EQ(att->end_intercept().si_ent, nullptr);
    EXPECT_EQ(other->start_intercept().si_ent, nullptr);
    EXPECT_NE(other->end_intercept().si_ent, nullptr);
    EXPECT_EQ(att->start_attempted(), 1);
    EXPECT_EQ(other->start_attempted(), 0);
}

}  // namespace
