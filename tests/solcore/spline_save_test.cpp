// Save and restore of the spline kinds inside their entities, in both file forms: exact and
// parameter intcurves with surfaces and parameter curves, reversed ones, spline surfaces; and
// damaged spline data refused with the save error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "curvix.hxx"
#include "geometry_test_support.hxx"
#include "save_round_trip.hxx"
#include "solcore/copy.hxx"
#include "solcore/law.hxx"
#include "solcore/save_errors.hxx"

namespace {

// Builds spline curves, surfaces and parameter curves, wraps them in entities, saves the list to
// bytes and restores it into a second list. Restored entities are matched to the originals by
// position, so the order in which a list is filled matters to the checks. Equations are compared
// for equality and also by evaluating points, since a restored shape must give the same geometry.
// The tests that restore successfully delete the entities of both lists and then flush the lost
// ones.
bs3_surface wavy_grid() {
    std::vector<position> grid;
    // The index j varies fastest, giving 4 times 5 = 20 points in the order the interpolation
    // receives them. Heights stay within 0.2 of the plane z = 0.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j) grid.emplace_back(i, j, 0.2 * std::sin(i + 0.5 * j));
    return bs3_surface_intp(4, 5, grid.data(), nullptr, nullptr, nullptr, nullptr);
}

// The parameter is true for text and false for binary, and is passed on as the text flag of
// save_list and restore_list.
class SplineSave : public ::testing::TestWithParam<bool> {};

TEST_P(SplineSave, EveryKindRoundTrips) {
    bool text = GetParam();
    spline surf(wavy_grid(), 2e-4);
    position pts[4] = {{0, 0, 0}, {1, 1, 0.1}, {2, 3, 0.2}, {3, 4, 0}};
    // Only the first surface and first parameter curve are given; the second of each is null. The
    // checks on pcur_present expect this same uneven pair after the restore.
    intcurve exact(bs3_curve_interp(4, pts, nullptr, nullptr), 1e-5, &surf, nullptr,
                   bs2_curve_make_line(par_pos(0, 0), par_pos(1, 1)), nullptr);
    intcurve reversed(exact);
    reversed.negate();
    // Negating comes first, since it changes the sign of the parameter: the stretch from 1 to 3 of
    // the original curve is -3 to -1 here.
    reversed.limit(interval(-3.0, -1.0));
    // The space curve and the parameter curve are taken from the surface at the same value 2.0, so
    // both describe one line on it.
    intcurve on_surface(new par_int_cur(bs3_curve_u_param_line(surf.sur(), 2.0), surf.fitol(), surf,
                                        bs2_curve_u_param_line(surf.sur(), 2.0)));
    spline negated(surf);
    negated.negate();
    const curve* curves[3] = {&exact, &reversed, &on_surface};
    const surface* surfaces[2] = {&surf, &negated};
    ENTITY_LIST list;
    for (const curve* c : curves) list.add(make_curve(*c));
    for (const surface* s : surfaces) list.add(make_surface(*s));
    std::string bytes = save_list(list, text);
    ENTITY_LIST back;
    outcome result = restore_list(bytes, text, back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    // Three curves and two surfaces. The assertion guards the indexing and casts below, where
    // curves are at 0 to 2 and surfaces at 3 and 4.
    ASSERT_EQ(back.count(), 5);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(is_INTCURVE(back[i]));
        const curve& c = static_cast<CURVE*>(back[i])->equation();
        EXPECT_TRUE(c.equal(*curves[i])) << i;
        interval r = c.param_range();
        EXPECT_LT(geometry_test::distance(c.eval_position(r.mid_pt()), curves[i]->eval_position(r.mid_pt())), 1e-12);
    }
    const auto& ic = static_cast<const intcurve&>(static_cast<CURVE*>(back[0])->equation());
    EXPECT_TRUE(ic.pcur_present(1));
    EXPECT_FALSE(ic.pcur_present(2));
    ASSERT_NE(ic.surf1(), nullptr);
    EXPECT_TRUE(ic.surf1()->equal(surf));
    // The kind must survive too: a curve defined on a surface must not come back as a plain exact
    // one, even if its points agreed.
    EXPECT_EQ(std::string(static_cast<const intcurve&>(static_cast<CURVE*>(back[2])->equation()).get_int_cur().type_name()),
              "parcur");
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(is_SPLINE(back[3 + i]));
        EXPECT_TRUE(static_cast<SURFACE*>(back[3 + i])->equation().equal(*surfaces[i])) << i;
    }
    for (const ENTITY_LIST* l : {&list, &back})
        for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
    flush_lost_entities();
}

TEST_P(SplineSave, PcurveRecordsKeepTheirEquationsAndIndex) {
    // An explicit pcurve on a spline surface, the reversed first parameter curve of an
    // intcurve, and an empty record: each comes back with the same equation (curve, fit
    // tolerance, surface), the same index, and the same model-space points.
    bool text = GetParam();
    spline surf(wavy_grid(), 2e-4);
    position pts[4] = {{0, 0, 0}, {1, 1, 0.1}, {2, 3, 0.2}, {3, 4, 0}};
    par_pos uvs[3] = {{0.2, 0.1}, {0.5, 0.6}, {0.9, 0.8}};
    pcurve explicit_pc(bs2_curve_interp(3, uvs, nullptr, nullptr), 3e-6, surf);
    CURVE* owner = make_curve(intcurve(bs3_curve_interp(4, pts, nullptr, nullptr), 1e-5, &surf, nullptr,
                                       bs2_curve_make_line(par_pos(0, 0), par_pos(1, 1)), nullptr));
    // The second record has no curve of its own but refers to the owner, with the minus sign
    // asking for the reversed sense. The owner is not in the saved list, yet the record must come
    // back with its equation.
    PCURVE* records[3] = {new PCURVE(explicit_pc), new PCURVE(owner, -1), new PCURVE()};
    ENTITY_LIST list;
    for (PCURVE* r : records) list.add(r);
    std::string bytes = save_list(list, text);
    ENTITY_LIST back;
    outcome result = restore_list(bytes, text, back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(back.count(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(is_PCURVE(back[i])) << i;
        const auto* was = records[i];
        const auto* now = static_cast<PCURVE*>(back[i]);
        EXPECT_EQ(now->index(), was->index()) << i;
        ASSERT_EQ(now->has_equation(), was->has_equation()) << i;
        // The empty record ends here; its index and its lack of an equation have already been
        // compared.
        if (!was->has_equation()) continue;
        const pcurve& a = was->equation();
        const pcurve& b = now->equation();
        EXPECT_TRUE(b.equal(a)) << i;
        // Stored numbers are compared exactly, as are the parameter points below. Only the
        // model-space points, which are evaluated through the surface, get a tolerance.
        EXPECT_EQ(b.fitol(), a.fitol()) << i;
        ASSERT_NE(b.surf(), nullptr);
        EXPECT_TRUE(b.surf()->equal(*a.surf())) << i;
        interval r = a.param_range();
        EXPECT_EQ(b.param_range().start_pt(), r.start_pt());
        EXPECT_EQ(b.param_range().end_pt(), r.end_pt());
        for (double f : {0.0, 0.3, 1.0}) {
            par_pos p = a.eval_position(r.interpolate(f)), q = b.eval_position(r.interpolate(f));
            EXPECT_EQ(p.u, q.u) << i;
            EXPECT_EQ(p.v, q.v) << i;
            EXPECT_LT(geometry_test::distance(b.eval_model(r.interpolate(f)), a.eval_model(r.interpolate(f))), 1e-12);
        }
    }
    // The loop only shows that both sides agree; this pins the value itself, so a sign lost on
    // both sides would be noticed.
    EXPECT_EQ(records[1]->index(), -1);
    // Added only now so that the cleanup loop deletes it as well, after the records that refer to
    // it.
    list.add(owner);
    for (const ENTITY_LIST* l : {&list, &back})
        for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
    flush_lost_entities();
}

TEST_P(SplineSave, LawSurfaceComesBackAsItsApproximation) {
    // The law (here a function of the program) cannot go into a file: the surface restores as
    // the B-spline that approximates it, within its fit tolerance, reversed as it was.
    bool text = GetParam();
    auto saddle = [](const double* x, double* out, const void*) {
        out[0] = x[0];
        out[1] = x[1];
        out[2] = x[0] * x[0] - x[1] * x[1];
    };
    const law* f = new function_law(2, 3, saddle);
    spline s(new law_spl_sur(f, interval(-1, 1), interval(-1, 1), 1e-6));
    // Drops this function's own reference. The surface still needs the law, as it is evaluated
    // again when compared with the restored one.
    f->remove();
    s.negate();
    ENTITY_LIST list;
    list.add(make_surface(s));
    std::string bytes = save_list(list, text);
    ENTITY_LIST back;
    outcome result = restore_list(bytes, text, back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(back.count(), 1);
    ASSERT_TRUE(is_SPLINE(back[0]));
    const auto& restored = static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation());
    EXPECT_EQ(std::string(restored.get_spl_sur().type_name()), "exactsur");
    EXPECT_TRUE(restored.reversed());
    EXPECT_EQ(restored.fitol(), s.fitol());
    for (double u : {-0.9, 0.1, 0.77})
        for (double v : {-0.5, 0.3}) {
            par_pos uv(u, v);
            // The restored surface is an approximation, so points may differ by up to the fit
            // tolerance; the extra 1e-12 covers rounding.
            EXPECT_LT(geometry_test::distance(restored.eval_position(uv), s.eval_position(uv)), s.fitol() + 1e-12);
            // The fit tolerance bounds positions, not directions, hence the looser limit. A lost
            // reversal would still show, since opposite unit normals are 2 apart.
            EXPECT_LT(geometry_test::distance(restored.eval_normal(uv), s.eval_normal(uv)), 1e-3);
        }
    for (const ENTITY_LIST* l : {&list, &back})
        for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
    flush_lost_entities();
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, SplineSave, ::testing::Bool());

TEST(SplineSaveDamaged, BadSplineDataGivesTheSaveError) {
    ENTITY_LIST list;
    list.add(make_curve(intcurve(bs3_curve_make_line(position(0, 0, 0), position(1, 2, 3)))));
    // Saved as text because the damage below is done by searching for a word and changing one
    // digit.
    std::string bytes = save_list(list, true);
    // The line's degree is the first number after the kind's name and sense: make it 0.
    std::size_t at = bytes.find("forward");
    ASSERT_NE(at, std::string::npos);
    std::size_t degree = bytes.find_first_of("0123456789", at);
    std::string damaged = bytes;
    // One digit replaces another, so the length and all later items stay as they were and the
    // degree is the only thing wrong.
    damaged[degree] = '0';
    ENTITY_LIST back;
    outcome result = restore_list(damaged, true, back);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error_number(), kernel_save_errmod.message_code(SAVE_BAD_VALUE)) << result.error_ident();
    // A failed restore must not hand over a partly built entity.
    EXPECT_EQ(back.count(), 0);
    delete_entity(list[0]);
    flush_lost_entities();
}

}  // namespace
