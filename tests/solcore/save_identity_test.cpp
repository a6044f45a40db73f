// Saving a restored model gives the bytes of the first save, in both forms and at every
// version, for random models of every kernel geometry kind: reals come back bit for bit and
// nothing is recomputed on restore that would change a stored value.
#include <gtest/gtest.h>

#include "save_box_fixture.hxx"
#include "save_bytes.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/history.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"

#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Random values with every bit of the mantissa in use.
class random_values {
public:
    explicit random_values(unsigned seed) : engine_(seed) {}
    double real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }
    position point() { return position(real(-9, 9), real(-9, 9), real(-9, 9)); }
    unit_vector direction() {
        for (;;) {
            vector v(real(-1, 1), real(-1, 1), real(-1, 1));
            if (v.len() > 0.2) return unit_vector(v);
        }
    }
    // A direction perpendicular to `to`.
    unit_vector across(const unit_vector& to) {
        for (;;) {
            vector v = direction() * to;
            if (v.len() > 0.2) return unit_vector(v);
        }
    }
    transf placement() {
        return rotate_transf(real(-3, 3), direction()) * scale_transf(real(0.3, 3)) *
               translate_transf(vector(real(-9, 9), real(-9, 9), real(-9, 9)));
    }
    int below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }

private:
    std::mt19937 engine_;
};

bs3_curve random_spline_curve(random_values& r) {
    std::vector<position> points;
    position p = r.point();
    for (int i = 0; i < 6; ++i) points.push_back(p = p + vector(1.0 + r.real(0, 1), r.real(-1, 1), r.real(-1, 1)));
    return bs3_curve_interp(static_cast<int>(points.size()), points.data(), nullptr, nullptr);
}

bs3_surface random_spline_surface(random_values& r) {
    const int n = 5;
    std::vector<position> net;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) net.emplace_back(i + r.real(-0.3, 0.3), j + r.real(-0.3, 0.3), r.real(-1, 1));
    std::vector<double> weights(net.size());
    for (double& w : weights) w = r.real(0.5, 2.0);
    double knots[] = {0, 0, 0, r.real(0.2, 0.8), 1, 1, 1};
    int pole_u = 0, pole_v = 0;
    return bs3_surface_from_ctrlpts(2, 1, 0, pole_u, n, 2, 1, 0, pole_v, n, net.data(), weights.data(), 1e-9, 7,
                                    knots, 7, knots, 1e-12);
}

// One entity of every kernel geometry kind, the transform and a text, with random values,
// and the box of the fixture under a random placement.
ENTITY_LIST random_model(random_values& r, geometric_box& box) {
    ENTITY_LIST list;
    check_outcome(api_apply_transf(box.body, r.placement()));
    list.add(box.body);
    unit_vector axis = r.direction();
    list.add(make_curve(straight(r.point(), r.direction(), r.real(0.5, 3))));
    list.add(make_curve(ellipse(r.point(), axis, r.real(1, 4) * vector(r.across(axis)), r.real(0.2, 1))));
    CURVE* spline_curve = make_curve(intcurve(random_spline_curve(r)));
    list.add(spline_curve);
    list.add(make_surface(plane(r.point(), r.direction())));
    list.add(make_surface(cone(r.point(), axis, r.real(1, 3) * vector(r.across(axis)), r.real(0.3, 1),
                               r.real(-0.8, 0.8), r.real(0.2, 1), r.below(2) == 1)));
    list.add(make_surface(sphere(r.point(), r.real(0.5, 5) * (r.below(2) ? 1 : -1), r.across(axis), axis,
                                 r.below(2) == 1)));
    list.add(make_surface(torus(r.point(), axis, r.real(2, 5), r.real(0.5, 1.5), r.across(axis), r.below(2) == 1)));
    SURFACE* limited = make_surface(torus(r.point(), axis, r.real(2, 5), r.real(0.5, 1.5)));
    limited->equation_for_update().limit_u(interval(r.real(-3, -1), r.real(0, 2)));
    list.add(limited);
    list.add(make_surface(spline(random_spline_surface(r))));
    list.add(new TEXT_ENT("random text", r.point(), r.real(0.1, 2)));
    // Moved geometry holds directions that are unit and perpendicular only to rounding.
    for (int i = 1; i < list.count(); ++i) {
        ENTITY_LIST done;
        list[i]->apply_transform(r.placement(), done);
    }
    list.add(new TRANSFORM(r.placement() * r.placement()));
    return list;
}

TEST(SaveIdentity, RestoredModelsSaveToTheSameBytes) {
    const int versions[] = {SAVE_VERSION_OLDEST, 105, 107, 108, 199, 200, 201, SAVE_VERSION_CURRENT};
    random_values r(1226);
    for (int round = 0; round < 40; ++round) {
        geometric_box box;
        ENTITY_LIST model;
        api_frame("make model", [&] { model = random_model(r, box); });
        for (int version : versions) {
            for (bool text : {true, false}) {
                SCOPED_TRACE("round " + std::to_string(round) + (text ? " text " : " binary ") + std::to_string(version));
                std::string first = save_bytes(model, text, version);
                ENTITY_LIST restored;
                outcome result = restore_bytes(first, text, restored);
                ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
                ASSERT_EQ(restored.count(), model.count());
                std::string second = save_bytes(restored, text, version);
                EXPECT_EQ(second, first);
                // And once more from the second restore, which must be a fixed point too.
                ENTITY_LIST again;
                ASSERT_TRUE(restore_bytes(second, text, again).ok());
                EXPECT_EQ(save_bytes(again, text, version), first);
                for (int i = 0; i < restored.count(); ++i) api_del_entity(restored[i]);
                for (int i = 0; i < again.count(); ++i) api_del_entity(again[i]);
            }
        }
        for (int i = 1; i < model.count(); ++i) api_del_entity(model[i]);
        api_delete_all_states();
    }
}

}  // namespace
