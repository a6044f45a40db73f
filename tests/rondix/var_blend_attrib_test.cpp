// The variable-radius blend attribute: defaults, sizes, the saved record at each version,
// copies, transforms, reversal, v ranges, merging and comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "radius_functions.hxx"
#include "curvix/bs_arrays.hxx"
#include "blend_test_support.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/tolerance.hxx"

namespace {

EDGE* top_edge(const block_model& block, int i = 0) { return static_cast<EDGE*>(block.top_edges()[i]); }

TEST(VarBlendAttrib, NewAttributeHasTheDocumentedDefaults) {
    blend_models m;
    EDGE* e = m.edge();
    int uses = e->geometry()->use_count();
    auto* a = new ATTRIB_VAR_BLEND(e);
    EXPECT_STREQ(a->type_name(), "attrib_var_blend");
    EXPECT_EQ(ATTRIB_VAR_BLEND_LEVEL, 5);
    EXPECT_TRUE(is_ATTRIB_VAR_BLEND(a));
    EXPECT_EQ(a->two_ends_calibrated(), 0);
    EXPECT_EQ(a->rad_start_param(), 0.0);
    EXPECT_EQ(a->rad_end_param(), -1.0);
    EXPECT_EQ(a->radius_form(), unknown);
    EXPECT_EQ(a->width(), -1.0);
    EXPECT_EQ(a->cross_section(), circular_section);
    EXPECT_EQ(a->stored_def_curve(), e->geometry());
    EXPECT_EQ(e->geometry()->use_count(), uses + 1);
    EXPECT_EQ(a->edge_sense(), 0);
    EXPECT_EQ(a->v_param_range(), interval(0, 1));
    EXPECT_EQ(a->edge_seq_start(), e);
    EXPECT_EQ(a->edge_seq_end(), e);
    EXPECT_EQ(a->continuity(), slope_continuous);
    a->lose();
    EXPECT_EQ(e->geometry()->use_count(), uses);
}

TEST(VarBlendAttrib, BlendSizeIsTheRadiusAtEachEndAndNeverNegative) {
    blend_models m;
    auto* a = new ATTRIB_VAR_BLEND(m.edge());
    EXPECT_EQ(a->set_radius(functional, 2.0, -1.0), 0);  // wrong form: refused
    EXPECT_EQ(a->radius_form(), unknown);
    ASSERT_EQ(a->set_radius(two_ends, 2.0, -1.0), 1);
    EXPECT_EQ(a->blend_size(1), 2.0);
    EXPECT_EQ(a->blend_size(0), 0.0);
    EXPECT_FALSE(a->is_zero());
    EXPECT_EQ(a->eval_end_radius(1), 2.0);
    EXPECT_EQ(a->eval_end_radius(0), -1.0);
    a->set_radius(two_ends, 0.0, 0.0);
    EXPECT_TRUE(a->is_zero());
    // A functional radius is read at the ends of the v range, [0, 1] here.
    ASSERT_EQ(a->set_radius(functional, radius_curve({{0, 3}, {0.5, 1}, {1, 2}})), 1);
    EXPECT_NEAR(a->blend_size(1), 3.0, 1e-12);
    EXPECT_NEAR(a->blend_size(0), 2.0, 1e-12);
    EXPECT_EQ(a->left_radius_fcn(), a->right_radius_fcn());
}

TEST(VarBlendAttrib, ScalingMultipliesRadiiAndRadiusControlPoints) {
    blend_models m;
    auto* two = new ATTRIB_VAR_BLEND(m.edge());
    two->set_radius(two_ends, 1.0, 3.0);
    auto* fun = new ATTRIB_VAR_BLEND(m.edge());
    fun->set_radius(functional, radius_curve({{0, 1}, {0.5, 2}, {1, 1.5}}));
    bs2_curve before = bs2_curve_copy(fun->radius_fcn());
    two->trans_owner(scale_transf(1.0 + resnor / 2));
    fun->trans_owner(scale_transf(1.0 + resnor / 2));
    EXPECT_EQ(two->start_rad(), 1.0);
    EXPECT_EQ(two->end_rad(), 3.0);
    EXPECT_TRUE(bs2_curve_same(fun->radius_fcn(), before, 0.0));
    two->trans_owner(scale_transf(2.0));
    fun->trans_owner(scale_transf(2.0));
    EXPECT_EQ(two->start_rad(), 2.0);
    EXPECT_EQ(two->end_rad(), 6.0);
    EXPECT_EQ(fun->left_radius_fcn(), fun->right_radius_fcn());
    const bs_curve_arrays old_radius = bs2_curve_arrays(before);
    const bs_curve_arrays scaled = bs2_curve_arrays(fun->radius_fcn());
    ASSERT_EQ(scaled.count, old_radius.count);
    for (int i = 0; i < scaled.count; ++i) {
        EXPECT_NEAR(scaled.points[i].x(), 2.0 * old_radius.points[i].x(), 1e-12);
        EXPECT_NEAR(scaled.points[i].y(), old_radius.points[i].y(), 1e-12);
    }
    bs2_curve_delete(before);
}

// Mend: a plane mirror (positive scaling, reflect() set) keeps the radius positive and, on an
// edge without faces, swaps the convexity; on a body edge the faces trade sides and v stays.
TEST(VarBlendAttrib, PlaneMirrorKeepsTheRadiusAndSwapsConvexity) {
    blend_models m;
    auto* a = new ATTRIB_VAR_BLEND(m.edge());
    a->set_radius(two_ends, 2.0, 3.0);
    a->set_cvxty(bl_ed_convex);
    a->trans_owner(reflect_transf(vector(0, 0, 1)));
    EXPECT_EQ(a->stored_cvxty(), bl_ed_concave);
    EXPECT_EQ(a->start_rad(), 2.0);
    EXPECT_EQ(a->end_rad(), 3.0);
    a->trans_owner(scale_transf(-1.0));
    EXPECT_EQ(a->stored_cvxty(), bl_ed_convex);
    EXPECT_EQ(a->start_rad(), 2.0);

    block_model block;
    EDGE* e = top_edge(block);
    ENTITY_LIST one;
    one.add(e);
    set_var_blends(one, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr);
    ATTRIB_VAR_BLEND* v = var_blend_of(e);
    ASSERT_NE(v, nullptr);
    FACE* left = v->left_face();
    FACE* right = v->right_face();
    int sense = v->edge_sense();
    ASSERT_TRUE(api_apply_transf(block.body, reflect_transf(vector(1, 0, 0))).ok());
    v = var_blend_of(e);
    EXPECT_EQ(v->edge_sense(), sense);
    EXPECT_EQ(v->v_param_range(), v->base_v_range());
    EXPECT_EQ(v->start_rad(), 1.0);
    EXPECT_EQ(v->end_rad(), 2.0);
    EXPECT_EQ(v->stored_left_face(), right);
    EXPECT_EQ(v->stored_right_face(), left);
}

// Mend: the radius parameters are v values, so reversing negates them with the v range:
// [rs, re] becomes [-re, -rs]; a functional radius is re-ranged to the negated v.
TEST(VarBlendAttrib, ReversingTwiceRestoresEveryField) {
    blend_models m;
    auto* a = new ATTRIB_VAR_BLEND(m.edge());
    a->set_radius(two_ends, 2.0, 5.0);
    a->set_calibration(0.25, 0.75);
    a->set_cross_section(thumbweights_section, 0.5, 0.8);
    a->reverse();
    EXPECT_EQ(a->start_rad(), 5.0);
    EXPECT_EQ(a->end_rad(), 2.0);
    EXPECT_EQ(a->rad_start_param(), -0.75);
    EXPECT_EQ(a->rad_end_param(), -0.25);
    EXPECT_EQ(a->v_param_range(), interval(-1, 0));
    EXPECT_EQ(a->edge_sense(), 1);
    EXPECT_EQ(a->first_thumbweight(), 0.8);
    a->reverse();
    EXPECT_EQ(a->start_rad(), 2.0);
    EXPECT_EQ(a->rad_start_param(), 0.25);
    EXPECT_EQ(a->rad_end_param(), 0.75);
    EXPECT_EQ(a->v_param_range(), interval(0, 1));
    EXPECT_EQ(a->edge_sense(), 0);
    EXPECT_EQ(a->first_thumbweight(), 0.5);

    auto* f = new ATTRIB_VAR_BLEND(m.edge());
    f->set_radius(functional, radius_curve({{0, 1}, {0.4, 3}, {1, 2}}));
    double at = bs2_curve_position(0.4, f->radius_fcn()).u;
    f->reverse();
    EXPECT_EQ(bs2_curve_range(f->radius_fcn()), interval(-1, 0));
    EXPECT_NEAR(bs2_curve_position(-0.4, f->radius_fcn()).u, at, 1e-12);
    EXPECT_NEAR(f->blend_size(1), 2.0, 1e-12);  // the old end is the new start
    f->reverse();
    EXPECT_EQ(bs2_curve_range(f->radius_fcn()), interval(0, 1));
    EXPECT_NEAR(bs2_curve_position(0.4, f->radius_fcn()).u, at, 1e-12);
}

// Mend: a closed edge on a periodic curve whose vertex lies at the end of the curve's range
// gets the whole range, [R.start, R.end] running forward and [-R.end, -R.start] reversed.
TEST(VarBlendAttrib, ClosedPeriodicEdgeGetsTheWholeRangeEitherWay) {
    blend_models m;
    for (REVBIT sense : {FORWARD, REVERSED}) {
        VERTEX* v = m.vertex(-1.0);
        auto* e = m.keep(new EDGE(v, v, make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0)),
                                  sense));
        auto* a = new ATTRIB_VAR_BLEND(e);
        interval r = a->v_param_range();
        interval whole = e->geometry()->equation().param_range();
        EXPECT_EQ(a->edge_sense(), sense == REVERSED ? 1 : 0);
        EXPECT_NEAR(r.start_pt(), sense == REVERSED ? -whole.end_pt() : whole.start_pt(), 1e-12) << sense;
        EXPECT_NEAR(r.end_pt(), sense == REVERSED ? -whole.start_pt() : whole.end_pt(), 1e-12) << sense;
    }
}

struct record_case {
    bool text;
    int version;
};

TEST(VarBlendAttrib, SavedRecordKeepsEveryFieldAtEachVersion) {
    for (record_case rc : {record_case{true, 202}, record_case{false, 202}, record_case{true, 106}}) {
        blend_models m;
        block_model block;
        EDGE* e = top_edge(block);
        EDGE* other = top_edge(block, 1);
        interval range(0.5, 3.5);
        auto* a = new ATTRIB_VAR_BLEND(e, other->geometry(), &range, 1.0, 0.5, nullptr, nullptr, other, e);
        a->set_radius(two_ends, 1.5, 2.5);
        a->set_calibration(0.75, 3.25);
        a->set_cross_section(thumbweights_section, 0.25, 0.5);
        a->reverse();  // edge sense 1
        auto* back_edge = static_cast<EDGE*>(save_and_restore(e, rc.text, rc.version));
        ASSERT_NE(back_edge, nullptr);
        m.keep(get_owner(back_edge));
        ATTRIB_VAR_BLEND* b = var_blend_of(back_edge);
        ASSERT_NE(b, nullptr) << rc.version;
        EXPECT_EQ(b->radius_form(), two_ends);
        EXPECT_EQ(b->start_rad(), a->start_rad());
        EXPECT_EQ(b->end_rad(), a->end_rad());
        EXPECT_EQ(b->two_ends_calibrated(), 1);
        EXPECT_EQ(b->rad_start_param(), a->rad_start_param());
        EXPECT_EQ(b->rad_end_param(), a->rad_end_param());
        EXPECT_EQ(b->v_param_range(), a->v_param_range());
        EXPECT_EQ(b->cross_section(), thumbweights_section);
        EXPECT_EQ(b->first_thumbweight(), a->first_thumbweight());
        EXPECT_EQ(b->setback_at_start(), 1.0);
        ASSERT_NE(b->stored_def_curve(), nullptr);
        EXPECT_TRUE(b->stored_def_curve()->equation() == other->geometry()->equation());
        if (rc.version >= 107) {
            EXPECT_EQ(b->edge_sense(), 1);
            ASSERT_NE(b->edge_seq_start(), nullptr);
            EXPECT_NE(b->edge_seq_start(), back_edge);
            EXPECT_EQ(b->edge_seq_end(), back_edge);
        } else {
            // Older files hold no sequence: the owner is both ends, the sense forward.
            EXPECT_EQ(b->edge_sense(), 0);
            EXPECT_EQ(b->edge_seq_start(), back_edge);
            EXPECT_EQ(b->edge_seq_end(), back_edge);
        }
    }
}

TEST(VarBlendAttrib, EnumerationsAreNamesFrom200AndIntegersBelow) {
    blend_models m;
    auto* a = new ATTRIB_VAR_BLEND(m.edge());
    a->set_radius(two_ends, 1.0, 2.0);
    for (int version : {200, 199}) {
        std::string text = printed([&](std::FILE* fp) {
            int previous = get_save_version();
            set_save_version(version);
            ENTITY_LIST list;
            list.add(a->owner());
            EXPECT_TRUE(api_save_entity_list(fp, true, list).ok());
            set_save_version(previous);
        });
        bool named = text.find(" two_ends ") != std::string::npos && text.find(" circular ") != std::string::npos;
        EXPECT_EQ(named, version >= 200) << text;
        EXPECT_NE(text.find("uncalibrated"), std::string::npos);
    }
}

// A functional radius with one function is written once and restored as one object shared by
// both sides (freed once: the sanitiser build checks that); with two, both come back.
TEST(VarBlendAttrib, FunctionalRadiusWithOneFunctionRestoresAsOneObject) {
    blend_models m;
    for (bool two : {false, true}) {
        EDGE* e = m.edge();
        auto* a = new ATTRIB_VAR_BLEND(e);
        a->set_radius(functional, radius_curve({{0, 1}, {0.5, 2}, {1, 1}}));
        // Marked different while both sides hold the one function, the record holds it twice.
        if (two) a->set_rads_different(1);
        ENTITY* back = m.keep(save_and_restore(e, true, 202));
        ATTRIB_VAR_BLEND* b = var_blend_of(back);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->radius_form(), functional);
        EXPECT_EQ(b->rads_different(), two ? 1 : 0);
        EXPECT_EQ(b->left_radius_fcn() == b->right_radius_fcn(), !two);
        EXPECT_TRUE(bs2_curve_same(b->radius_fcn(), a->radius_fcn(), 0.0));
        // The group copy gives its own function, the same object on both sides again.
        ENTITY_LIST scan;
        auto* copy = static_cast<ATTRIB_VAR_BLEND*>(b->copy_data(scan));
        EXPECT_NE(copy->radius_fcn(), b->radius_fcn());
        EXPECT_EQ(copy->left_radius_fcn() == copy->right_radius_fcn(), !two);
        copy->lose();
    }
}

// Mend: a functional record whose radius function cannot be read is a restore error, not an
// attribute without a radius.
TEST(VarBlendAttrib, FunctionalRecordWithoutItsCurveIsARestoreError) {
    blend_models m;
    EDGE* e = m.edge();
    auto* a = new ATTRIB_VAR_BLEND(e);
    a->set_radius(functional, static_cast<bs2_curve>(nullptr));
    std::FILE* fp = std::tmpfile();
    ENTITY_LIST saved;
    saved.add(e);
    ASSERT_TRUE(api_save_entity_list(fp, true, saved).ok());
    std::rewind(fp);
    ENTITY_LIST restored;
    outcome o = api_restore_entity_list(fp, true, restored);
    std::fclose(fp);
    EXPECT_STREQ(o.error_ident(), "SAVE_BAD_VALUE");
    EXPECT_EQ(restored.count(), 0);
}

// Mend: a restored first or last edge that is not an edge is reported (warning 8 of the
// variable-radius module) and cleared, so that the owner stands for that end.
TEST(VarBlendAttrib, RestoredSequenceEndThatIsNotAnEdgeIsWarnedAndCleared) {
    blend_models m;
    EDGE* e = m.edge();
    // The edge's own vertex stands as the damaged end, so that it comes back with the edge.
    new ATTRIB_VAR_BLEND(e, nullptr, nullptr, 0, 0, nullptr, nullptr, reinterpret_cast<EDGE*>(e->start()), nullptr);
    ENTITY* back = m.keep(save_and_restore(e, true, 202));
    std::vector<std::string> warnings = warning_idents();
    ATTRIB_VAR_BLEND* b = var_blend_of(back);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->edge_seq_start(), back);
    EXPECT_EQ(b->edge_seq_end(), back);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "VBL_END_NOT_EDGE"), warnings.end());
}

// Mend: widths and thumbweights are compared; calibration is compared whenever either side is
// calibrated, so equality is symmetric.
TEST(VarBlendAttrib, EqualityComparesWidthsThumbweightsAndCalibrationBothWays) {
    blend_models m;
    auto* w1 = new ATTRIB_VAR_BLEND(m.edge());
    auto* w2 = new ATTRIB_VAR_BLEND(m.edge());
    w1->set_fixed_width(1.0);
    w2->set_fixed_width(2.0);
    EXPECT_FALSE(*w1 == *w2);
    w2->set_fixed_width(1.0 + resabs / 2);
    EXPECT_TRUE(*w1 == *w2);
    auto* t1 = new ATTRIB_VAR_BLEND(m.edge());
    auto* t2 = new ATTRIB_VAR_BLEND(m.edge());
    t1->set_radius(two_ends, 1, 2);
    t2->set_radius(two_ends, 1, 2);
    t1->set_cross_section(thumbweights_section, 1.0, 0.5);
    t2->set_cross_section(thumbweights_section, 1.0, 0.6);
    EXPECT_FALSE(*t1 == *t2);
    t2->set_cross_section(thumbweights_section, 1.0, 0.5 + resnor / 2);
    EXPECT_TRUE(*t1 == *t2);
    t1->set_calibration(0.0, 1.0);
    EXPECT_FALSE(*t1 == *t2);
    EXPECT_FALSE(*t2 == *t1);
    t2->set_calibration(0.0, 1.0);
    EXPECT_TRUE(*t2 == *t1);
    EXPECT_EQ(t1->continuity(), slope_continuous);
    t1->set_cross_section(thumbweights_section, 1.0, 0.0);
    EXPECT_EQ(t1->continuity(), position_continuous);
}

// Mend: a cross curve asked for at a v that is not a number gives none; without faces to roll on
// there is no blend surface: no cross curve, and the geometry request raises the kernel's
// variable-radius error 0, leaving the attribute without geometry.
TEST(VarBlendAttrib, GeometryRequestsAreRefusedWithoutTheBlendSurface) {
    blend_models m;
    auto* a = new ATTRIB_VAR_BLEND(m.edge());
    a->set_radius(two_ends, 1, 2);
    EXPECT_EQ(a->find_ffblend_cross_curve(std::nan("")), nullptr);
    EXPECT_EQ(a->find_ffblend_cross_curve(HUGE_VAL), nullptr);
    EXPECT_EQ(raised([&] { EXPECT_EQ(a->find_ffblend_cross_curve(0.5), nullptr); }), "");
    EXPECT_EQ(raised([&] { a->find_ffblend_geometry(0, 0, nullptr, nullptr, box()); }), "VBL_NO_SURFACE");
    EXPECT_EQ(a->cached_geometry(), nullptr);
    EXPECT_EQ(a->blend_splsur(), nullptr);
}

}  // namespace

namespace {

TEST(VarBlendAttrib, SplitGivesThePieceACopyOnTheSameCurve) {
    block_model block;
    EDGE* e = top_edge(block);
    ENTITY_LIST one;
    one.add(e);
    CURVE* curve = nullptr;
    EDGE* first = nullptr;
    EDGE* last = nullptr;
    smooth_edges_to_curve(one, curve, first, last);
    set_var_blends(one, 1.0, 2.0, 0.5, 0.0, curve, first, last);
    int uses = curve->use_count();
    EDGE* piece = split_edge_at_middle(e);
    ATTRIB_VAR_BLEND* a = var_blend_of(e);
    ATTRIB_VAR_BLEND* b = var_blend_of(piece);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->stored_def_curve(), curve);
    EXPECT_EQ(curve->use_count(), uses + 1);
    EXPECT_EQ(b->start_rad(), a->start_rad());
    EXPECT_EQ(b->edge_seq_start(), a->edge_seq_start());
}

TEST(VarBlendAttrib, DebugPrintNamesTheRadiusFormAndTheSequence) {
    blend_models m;
    auto* a = new ATTRIB_VAR_BLEND(m.edge());
    a->set_radius(two_ends, 1.0, 2.0);
    std::string text = printed([&](std::FILE* fp) { a->debug_ent(fp); });
    for (const char* word : {"Radius Form", "TWO ENDS", "Start radius", "not calibrated", "Defining curve", "FORWARD",
                             "Blend surface", "NULL", "First edge"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    auto* v = new ATTRIB_VBLEND(m.vertex(), 1.25, curvature_continuous, bl_v_cap);
    text = printed([&](std::FILE* fp) { v->debug_ent(fp); });
    for (const char* word : {"Bulge", "Continuity", "curvature_continuous", "Property", "bl_v_cap"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
}

}  // namespace
