// Extension of variable-radius blend geometry through the intersectors' registries: the
// registrations made at load, a surface grown along v and one that is not, periodic surfaces,
// spring curves rebuilt on a grown surface, and supports without an extension function.
#include <gtest/gtest.h>

#include "var_block_edge.hxx"

#include <cmath>
#include <memory>

#include "blend_test_support.hxx"
#include "rondix/var_blend_extension.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

// The block edge x = z = 5 along y, radius 1 to 2 over [-5, 5], fitted over [-2, 2].
struct fitted_edge : var_block_edge_supports {
    std::unique_ptr<spline> surf;
    fitted_edge() {
        auto* kind = new srf_srf_v_bl_spl_sur(top, side, 1, edge, interval(-2.0, 2.0), radius_one_to_two());
        EXPECT_TRUE(kind->make_approximating_surface(-2.0, 2.0, 3));
        surf = std::make_unique<spline>(kind);
    }
    var_blend_spl_sur& def() { return static_cast<var_blend_spl_sur&>(surf->get_spl_sur_for_update()); }
};

TEST(VarBlendExtension, TheSixFunctionsAreRegisteredAtLoad) {
    EXPECT_EQ(intcur_extend_calculator::find(spring_int_cur::id()), &extend_spring_int_cur);
    EXPECT_EQ(splsur_extend_calculator::find(srf_srf_v_bl_spl_sur::id()), &extend_srf_srf_surface);
    EXPECT_EQ(splsur_extend_calculator::find(crv_srf_v_bl_spl_sur::id()), &extend_crv_srf_surface);
    EXPECT_EQ(splsur_extend_calculator::find(crv_crv_v_bl_spl_sur::id()), &extend_crv_crv_surface);
    plane p(position(0, 0, 0), unit_vector(0, 0, 1));
    straight l(position(0, 0, 0), unit_vector(1, 0, 0));
    blend_support_surface on_surface(p);
    blend_support_curve_on_surface on_curve(l, &p);
    EXPECT_EQ(find_blend_support_extend_function(&on_surface), &extend_support_surface);
    EXPECT_EQ(find_blend_support_extend_function(&on_curve), &extend_support_curve);
    EXPECT_EQ(find_blend_support_extend_function(nullptr), nullptr);
}

TEST(VarBlendExtension, ASurfaceGrowsAlongVAndKeepsItsSlices) {
    fitted_edge f;
    extension_info u, v;
    const par_box got = extend_surface(*f.surf, par_box(interval(0, 1), interval(-4.0, 3.0)), 1, &u, &v);
    EXPECT_NEAR(got.v_range().start_pt(), -4.0, 1e-9);
    EXPECT_NEAR(got.v_range().end_pt(), 3.0, 1e-9);
    EXPECT_EQ(u.low_limited, 1);  // u is never extended
    EXPECT_EQ(u.high_limited, 1);
    EXPECT_EQ(v.low_limited, 0);
    EXPECT_EQ(v.high_limited, 0);
    EXPECT_TRUE(f.def().extended());
    // The grown approximation is still the ball: at v = -3.5 the radius is 1.15.
    const double r = 1.15;
    EXPECT_NEAR((bs3_surface_position(par_pos(0.0, -3.5), f.surf->sur()) - position(5 - r, -3.5, 5)).len(), 0.0, 1e-9);
}

TEST(VarBlendExtension, AWantedRangeInsideOrUnboundedLeavesTheSurface) {
    fitted_edge f;
    f.def().update_legal_range(-2.0, 0);
    extension_info v;
    const par_box inside = extend_surface(*f.surf, par_box(interval(0, 1), interval(-1.0, 1.0)), 1, nullptr, &v);
    EXPECT_EQ(inside.v_range(), interval(-2.0, 2.0));
    EXPECT_EQ(v.low_limited, 1);  // the start lies on the legal limit
    EXPECT_EQ(v.high_limited, 0);
    EXPECT_FALSE(f.def().extended());
    // Mend: a wanted range that is not finite is refused and changes nothing.
    const par_box unbounded = extend_surface(*f.surf, par_box(interval(0, 1), interval::infinite()), 1, nullptr, &v);
    EXPECT_EQ(unbounded.v_range(), interval(-2.0, 2.0));
}

TEST(VarBlendExtension, PeriodicSurfacesAreNeverExtended) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    cone boss(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0);
    srf_srf_v_bl_spl_sur s(floor, boss, 0, circle, interval(0.0, 2 * M_PI), new var_rad_two_ends(0.5, 0.5));
    ASSERT_TRUE(s.periodic_v());
    extension_info v;
    extend_var_blend_surface(s, par_box(interval(0, 1), interval(-1.0, 8.0)), 1, nullptr, &v);
    EXPECT_EQ(v.low_limited, 1);
    EXPECT_EQ(v.high_limited, 1);
    EXPECT_EQ(s.param_range_v(), interval(0.0, 2 * M_PI));
}

TEST(VarBlendExtension, ASpringIsRebuiltOnTheGrownSurface) {
    fitted_edge f;
    bs3_curve line = bs3_curve_v_param_line(f.surf->sur(), 0.0);
    bs2_curve on_blend = bs2_curve_make_line(par_pos(0.0, -2.0), par_pos(0.0, 2.0), 0.0);
    bs2_curve_reparam(on_blend, -2.0, 2.0);
    intcurve spring(new spring_int_cur(line, 1e-6, *f.surf, f.top, on_blend, nullptr, 1));
    extension_info info;
    const interval got = extend_curve(spring, interval(-3.0, 2.5), 1, &info);
    EXPECT_NEAR(got.start_pt(), -3.0, 1e-9);
    EXPECT_NEAR(got.end_pt(), 2.5, 1e-9);
    EXPECT_NEAR((spring.eval_position(-3.0) - position(5 - 1.2, -3.0, 5)).len(), 0.0, 1e-9);
    // A spring already as long as its surface keeps its curves and range.
    const interval again = extend_curve(spring, interval(-2.5, 2.0), 1, &info);
    EXPECT_NEAR(again.start_pt(), -3.0, 1e-9);
}

// A support kind that no extension function knows.
class odd_support : public blend_support_surface {
public:
    using blend_support_surface::blend_support_surface;
    blend_support* copy() const override { return new odd_support(*this); }
    int type() const override { return -7; }
};

TEST(VarBlendExtension, ASupportWithoutAFunctionIsRefused) {
    fitted_edge f;
    plane p(position(0, 0, 0), unit_vector(0, 0, 1));
    odd_support odd(p);
    EXPECT_EQ(raised([&] { extend_blend_support(odd, f.def(), interval(-3, 3), 1); }), "VBL_NO_SUPPORT_EXTENSION");
}

}  // namespace

#include <filesystem>
#include <unistd.h>

namespace {

// Runs the body in a fresh scratch folder, back in the old folder afterwards.
template <class Body>
void in_scratch_folder(Body&& body) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("apxgeom_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    body();
    fs::current_path(old);
    fs::remove_all(dir);
}

TEST(ApproxGeometryDumps, NumberedFilesHoldTheGeometryAndBadInputWritesNothing) {
    in_scratch_folder([] {
        namespace fs = std::filesystem;
        const int n = approx_geometry_file_counter();
        // Not splines: reported, nothing written, the number kept.
        plane p(position(0, 0, 0), unit_vector(0, 0, 1));
        write_approx_geometry(static_cast<const surface*>(nullptr));
        write_approx_geometry(&p);
        EXPECT_EQ(approx_geometry_file_counter(), n);
        fitted_edge f;
        write_approx_geometry(f.surf.get());
        const std::string first = "apxgeom" + std::to_string(n) + ".zbt";
        ASSERT_TRUE(fs::exists(first));
        EXPECT_EQ(approx_geometry_file_counter(), n + 1);
        std::FILE* fp = std::fopen(first.c_str(), "r");
        ENTITY_LIST back;
        ASSERT_TRUE(api_restore_entity_list(fp, true, back).ok());
        std::fclose(fp);
        ASSERT_EQ(back.count(), 1);
        EXPECT_TRUE(is_FACE(back[0]));
        back[0]->lose();
        // Mend: a file that cannot be opened is reported and nothing is written or counted.
        const std::string blocked = "apxgeom" + std::to_string(n + 1) + ".zbt";
        fs::create_directory(blocked);
        intcurve c(bs3_curve_v_param_line(f.surf->sur(), 0.0));
        write_approx_geometry(&c);
        EXPECT_TRUE(fs::is_directory(blocked));
        EXPECT_EQ(approx_geometry_file_counter(), n + 1);
        flush_lost_entities();
    });
}

}  // namespace

namespace {

TEST(VarBlendCap, ASliceSteppedPastACapClearsItByTwiceItsWidth) {
    fitted_edge f;
    std::unique_ptr<v_bl_contacts> s(f.def().eval_springs(0.0, 1, nullptr));
    ASSERT_NE(s, nullptr);
    // A cap across the edge at y = 1: the centre meets it one unit on, square to the tangent.
    plane cap(position(0, 1, 0), unit_vector(0, 1, 0));
    const double w = (s->left_pt - s->right_pt).len();
    std::unique_ptr<v_bl_contacts> past(eval_springs_cap(&f.def(), cap, position(0, 1, 0), 0, 0.0, 1, s.get()));
    ASSERT_NE(past, nullptr);
    EXPECT_NEAR(past->v, 1.0 + 2 * w, 1e-9);
    std::unique_ptr<v_bl_contacts> back(eval_springs_cap(&f.def(), cap, position(0, 1, 0), 1, 0.5, 1, s.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->v, 1.0 - 2 * w - 0.5, 1e-9);
    // Mended: a slice without a defining-curve tangent gives nothing.
    v_bl_contacts still(*s);
    still.def_tan = vector(0, 0, 0);
    EXPECT_EQ(eval_springs_cap(&f.def(), cap, position(0, 1, 0), 0, 0.0, 1, &still), nullptr);
    EXPECT_EQ(eval_springs_cap(&f.def(), cap, position(0, 1, 0), 0, 0.0, 1, nullptr), nullptr);
}

}  // namespace

namespace {

// The re-approximating extension: the rational fit is made again over the wider range and the
// old support-side parameter curves go; a fit that cannot be made puts everything back; a
// wanted range that is not finite changes nothing.
TEST(VarBlendReapproximation, ARationalFitIsMadeAgainOverTheWiderRange) {
    fitted_edge f;
    f.def().set_left_bs2_curve(bs2_curve_make_line(par_pos(0, -2), par_pos(0, 2), 0.0));
    extension_info v;
    const par_box got = reapproximate_var_blend_surface(f.def(), par_box(interval(0, 1), interval(-4.0, 3.0)), 1,
                                                        nullptr, &v);
    EXPECT_NEAR(got.v_range().start_pt(), -4.0, 1e-9);
    EXPECT_NEAR(got.v_range().end_pt(), 3.0, 1e-9);
    EXPECT_EQ(f.def().param_range_v(), got.v_range());
    EXPECT_EQ(f.def().left_bs2_curve(), nullptr);
    for (double at : {-3.7, 2.9}) {
        const double r = 1.5 + at / 10.0;
        EXPECT_NEAR((bs3_surface_position(par_pos(0.0, at), f.def().sur()) - position(5 - r, at, 5)).len(), 0.0, 1e-9);
    }
    // The extension went through the intersectors' registry the same way: srf-srf fits are
    // rational in u, so extend_surface re-approximates them.
    fitted_edge g;
    g.def().set_left_bs2_curve(bs2_curve_make_line(par_pos(0, -2), par_pos(0, 2), 0.0));
    extend_surface(*g.surf, par_box(interval(0, 1), interval(-3.0, 2.0)), 1, nullptr, nullptr);
    EXPECT_EQ(g.def().left_bs2_curve(), nullptr);
}

TEST(VarBlendReapproximation, AFitThatFailsPutsTheOldApproximationBack) {
    fitted_edge f;
    f.def().set_left_bs2_curve(bs2_curve_make_line(par_pos(0, -2), par_pos(0, 2), 0.0));
    bs3_surface before = f.def().sur();
    // The radius 1.5 + v / 10 vanishes at v = -15: no slice below, so no fit down to -20.
    const par_box got = reapproximate_var_blend_surface(f.def(), par_box(interval(0, 1), interval(-20.0, 2.0)), 1,
                                                        nullptr, nullptr);
    EXPECT_EQ(got.v_range(), interval(-2.0, 2.0));
    EXPECT_EQ(f.def().param_range_v(), interval(-2.0, 2.0));
    EXPECT_EQ(f.def().sur(), before);
    EXPECT_NE(f.def().left_bs2_curve(), nullptr);
    // Mend: a wanted range that is not finite is refused before anything is detached.
    const par_box unbounded = reapproximate_var_blend_surface(f.def(), par_box(interval(0, 1), interval::infinite()), 1,
                                                              nullptr, nullptr);
    EXPECT_EQ(unbounded.v_range(), interval(-2.0, 2.0));
    EXPECT_EQ(f.def().sur(), before);
}

}  // namespace

#include "solcore/intcurve.hxx"
#include "solcore/spline_convert.hxx"

namespace {

// The convex round on the top rim of a rod of radius 5 (top z = 0), its defining curve the rim
// as a spline over [-1, 5] radians, fitted over v in [0, 2] and asked to reach 3. The radius
// grows to the rod's own radius, where the ball's centre reaches the axis and stops moving
// along the rim: a stationary point. Within a twentieth of the wanted range (0.15) past the
// wanted end it widens the extension; further on it does not.
struct rod_rim_round {
    plane top{position(0, 0, 0), unit_vector(0, 0, 1)};
    cone rod{position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 1.0, 0.0, 1.0};
    ellipse rim{position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 1.0};
    std::unique_ptr<spline> surf;
    // The radius reaches 5 at v = at.
    explicit rod_rim_round(double at) {
        intcurve def(new exact_int_cur(bs3_curve_make_cur(rim, -1.0, 5.0, resfit)));
        auto* rad = new var_rad_two_ends(1.0, 5.0);
        rad->calibrate(0.0, at);
        surf = std::make_unique<spline>(new srf_srf_v_bl_spl_sur(top, rod, /*convex=*/1, def, interval(0.0, 2.0), rad));
    }
    var_blend_spl_sur& def() { return static_cast<var_blend_spl_sur&>(surf->get_spl_sur_for_update()); }
};

TEST(VarBlendExtension, AStationaryPointJustPastTheWantedEndWidensTheExtension) {
    struct row {
        double stationary_at;  // 3% and 6% of the wanted range (3) past its end
        bool widened;
    };
    for (const row& r : {row{3.09, true}, row{3.18, false}}) {
        rod_rim_round f(r.stationary_at);
        ASSERT_EQ(f.def().sur(), nullptr);  // no fit: the in-place extension
        par_box got;
        ASSERT_TRUE(api_frame("extend", [&] {
                        got = extend_surface(*f.surf, par_box(interval(0, 1), interval(0.0, 3.0)), 1, nullptr, nullptr);
                    }).ok());
        // The walk finds the last v before the centre stops, in steps of 2 / 64.
        const double last_moving = 2.0 + std::floor((r.stationary_at - 2.0) * 32.0) / 32.0;
        ASSERT_TRUE(f.def().legal_bounded(1)) << r.stationary_at;
        EXPECT_NEAR(f.def().legal_range().end_pt(), last_moving, 1.0 / 32.0 + 1e-9) << r.stationary_at;
        EXPECT_NEAR(got.v_range().end_pt(), r.widened ? f.def().legal_range().end_pt() : 3.0, 1e-9) << r.stationary_at;
    }
}

}  // namespace
