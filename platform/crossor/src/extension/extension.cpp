// Curve and surface extension: subset ranges are dropped, spline curves continue their end
// polynomials, analytic surfaces already span their natural ranges, and exact spline surfaces
// continue the end polynomials of every row and column of their control nets.
#include "crossor/extension.hxx"

#include "solcore/blend_splines.hxx"

#include <cstring>
#include <string>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"

namespace {

[[noreturn]] void cannot_extend(const char* why) { sys_error(surf_surf_errmod.message_code(2), why); }

// A non-rational control net, u-major (point (i, j) at i * count_v + j), with knots in the
// end-knots-omitted convention.
struct control_net {
    int count_u = 0, count_v = 0, degree_u = 0, degree_v = 0;
    std::vector<position> points;
    std::vector<double> knots_u, knots_v;

    void transpose() {
        std::vector<position> t(points.size());
        for (int i = 0; i < count_u; ++i)
            for (int j = 0; j < count_v; ++j) t[j * count_u + i] = points[i * count_v + j];
        points.swap(t);
        std::swap(count_u, count_v);
        std::swap(degree_u, degree_v);
        knots_u.swap(knots_v);
    }
};

// Continues every row along u to cover `target` (each row is a curve on the same knots, so
// all rows gain the same knots).
void extend_rows(control_net& net, const interval& target) {
    std::vector<std::vector<position>> rows;
    std::vector<double> new_knots;
    int new_count = 0;
    for (int j = 0; j < net.count_v; ++j) {
        std::vector<position> row(net.count_u);
        for (int i = 0; i < net.count_u; ++i) row[i] = net.points[i * net.count_v + j];
        bs3_curve c = bs3_curve_from_ctrlpts(net.degree_u, 0, 0, 0, net.count_u, row.data(), nullptr, 0.0,
                                             int(net.knots_u.size()), net.knots_u.data(), 0.0);
        if (!c) cannot_extend("spline surface row");
        bs3_curve_extend(c, target);
        int dim = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
        position* pts = nullptr;
        double* weights = nullptr;
        double* knots = nullptr;
        bs3_curve_to_array(c, dim, degree, rational, count, pts, weights, knot_count, knots);
        bs3_curve_delete(c);
        rows.emplace_back(pts, pts + count);
        if (j == 0) {
            new_count = count;
            new_knots.assign(knots, knots + knot_count);
        }
        delete[] pts;
        delete[] weights;
        delete[] knots;
        if (count != new_count) cannot_extend("spline surface rows extended unevenly");
    }
    net.points.assign(std::size_t(new_count) * net.count_v, position());
    for (int j = 0; j < net.count_v; ++j)
        for (int i = 0; i < new_count; ++i) net.points[i * net.count_v + j] = rows[j][i];
    net.count_u = new_count;
    net.knots_u = new_knots;
}

bs3_surface extend_bs3_surface(bs3_surface bs, const interval& u, const interval& v) {
    int dim, rational_u, rational_v, form_u, form_v, pole_u, pole_v, count_u, count_v, degree_u, degree_v;
    int knot_count_u, knot_count_v;
    position* pts = nullptr;
    double *weights = nullptr, *knots_u = nullptr, *knots_v = nullptr;
    bs3_surface_to_array(bs, dim, rational_u, rational_v, form_u, form_v, pole_u, pole_v, count_u, count_v, pts,
                         weights, degree_u, knot_count_u, knots_u, degree_v, knot_count_v, knots_v);
    control_net net;
    net.count_u = count_u, net.count_v = count_v, net.degree_u = degree_u, net.degree_v = degree_v;
    net.points.assign(pts, pts + count_u * count_v);
    net.knots_u.assign(knots_u, knots_u + knot_count_u);
    net.knots_v.assign(knots_v, knots_v + knot_count_v);
    delete[] pts;
    delete[] weights;
    delete[] knots_u;
    delete[] knots_v;
    if (rational_u || rational_v) cannot_extend("rational spline surface");
    if (form_u != 0 || form_v != 0 || pole_u != 0 || pole_v != 0) cannot_extend("closed or singular spline surface");
    if (!u.empty()) extend_rows(net, u);
    if (!v.empty()) {
        net.transpose();
        extend_rows(net, v);
        net.transpose();
    }
    int new_pole_u = 0, new_pole_v = 0;
    bs3_surface out = bs3_surface_from_ctrlpts(net.degree_u, 0, 0, new_pole_u, net.count_u, net.degree_v, 0, 0,
                                               new_pole_v, net.count_v, net.points.data(), nullptr, 0.0,
                                               int(net.knots_u.size()), net.knots_u.data(),
                                               int(net.knots_v.size()), net.knots_v.data(), 0.0);
    if (!out) cannot_extend("spline surface net");
    return out;
}

}  // namespace

interval extend_curve(curve& c, const interval& range) {
    if (c.type() == intcurve_type) {
        auto& ic = static_cast<intcurve&>(c);
        c.unlimit();
        if (!ic.periodic() && range.finite()) ic.extend(range);
        return c.param_range();
    }
    c.unlimit();
    return c.param_range();
}

par_box extend_surface(surface& s, const par_box& range, int, void*) {
    par_box now = s.param_range();
    if (s.type() != spline_type) return now;
    auto target = [](const interval& have, const interval& want, bool periodic) {
        if (periodic || want.empty() || have >> want) return interval();
        if (!want.finite()) cannot_extend("unbounded range asked of a spline surface");
        return have | want;
    };
    interval u = target(now.u_range(), range.u_range(), s.periodic_u());
    interval v = target(now.v_range(), range.v_range(), s.periodic_v());
    if (u.empty() && v.empty()) return now;
    auto& sp = static_cast<spline&>(s);
    if (std::strcmp(sp.get_spl_sur().type_name(), "rbblnsur") == 0) {
        // A rolling-ball surface grows along its spine (v); its cross-section (u) is whole.
        auto& ball = static_cast<rb_blend_spl_sur&>(sp.get_spl_sur_for_update());
        if (!v.empty() && !ball.extend_v(v)) cannot_extend("rolling-ball surface past its supports");
        return sp.param_range();
    }
    if (std::strcmp(sp.get_spl_sur().type_name(), "exactsur") != 0) cannot_extend("spline surface of a derived kind");
    bool reversed = sp.reversed();
    spline grown(extend_bs3_surface(sp.sur(), u, v), sp.fitol());
    if (reversed) grown.negate();
    sp = grown;
    return sp.param_range();
}

par_box extend_spl_sur(spline& s, const par_box& range, int flag, void* info) {
    return extend_surface(s, range, flag, info);
}
