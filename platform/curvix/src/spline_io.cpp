// Save and restore of splines: counts first, then knots (end knots omitted), then control
// points with their weights when rational. Restore checks every count before it allocates.
#include <cmath>

#include "bs_construction.hxx"
#include "curvix/spline_io.hxx"
#include "curvix/spline_library.hxx"

using namespace bs_detail;

namespace {

// Largest count of control points (per direction) a restored spline may claim.
constexpr int restore_count_limit = 1 << 20;

// The reader takes fields by position alone, so the order written here must match
// restore_curve_data exactly. The dimension is not written: the 2D and 3D callers each pass the
// same value on both sides.
void save_curve_data(const bs_curve_data& c, int dimension, bs_writer& out) {
    out.write_int(c.degree);
    out.write_int(c.rational ? 1 : 0);
    out.write_int(c.form);
    out.write_int(c.control_count());
    // Skips the first and last knot. The reader expects count + degree - 1 values, so a cubic with
    // 4 control points stores 4 + 3 - 1 = 6 knots.
    for (std::size_t i = 1; i + 1 < c.knots.size(); ++i) out.write_real(c.knots[i]);
    for (int i = 0; i < c.control_count(); ++i) {
        position p = c.control_point(i);
        for (int k = 0; k < dimension; ++k) out.write_real(p[k]);
        if (c.rational) out.write_real(c.weight(i));
    }
}

// Fills c and returns true, or returns false. The counts are checked before any vector is sized
// from them.
bool restore_curve_data(bs_reader& in, int dimension, bs_curve_data& c) {
    // Each declarator is evaluated in turn, so the four reads follow the order in which
    // save_curve_data wrote them.
    int degree = in.read_int(), rational = in.read_int(), form = in.read_int(), count = in.read_int();
    if (degree < 1 || degree > max_degree || count < degree + 1 || count > restore_count_limit ||
        (rational != 0 && rational != 1) || form < bs_form_open || form > bs_form_periodic) {
        bs_set_error(bs_bad_counts);
        return false;
    }
    std::vector<double> knots(count + degree - 1);
    for (double& k : knots) k = in.read_real();
    std::vector<position> pts(count);
    std::vector<double> weights(count, 1.0);
    for (int i = 0; i < count; ++i) {
        // With dimension 2 the third coordinate is not in the stream and stays 0.
        double xyz[3] = {0, 0, 0};
        for (int k = 0; k < dimension; ++k) xyz[k] = in.read_real();
        pts[i] = position(xyz);
        // Non-rational data carries no weights, so the 1.0 the vector was filled with stands.
        if (rational) weights[i] = in.read_real();
    }
    // Built with the open form whatever the stream says; the saved form replaces it only once this
    // call has accepted the data.
    if (!make_curve_data(degree, rational, bs_form_open, count, pts.data(), weights.data(), 0.0,
                         static_cast<int>(knots.size()), knots.data(), 0.0, c))
        return false;
    // The form is restored as saved: it was checked when the spline was made.
    c.form = form;
    return true;
}

}  // namespace

void bs3_curve_save(bs3_curve bs, bs_writer& out) {
    save_curve_data(bs->data, 3, out);
    out.write_real(bs->fitol);
}

// The caller receives a new object, or null when the data is refused.
bs3_curve bs3_curve_restore(bs_reader& in) {
    bs_curve_data c;
    if (!restore_curve_data(in, 3, c)) return nullptr;
    double fitol = in.read_real();
    // Written as a negated comparison so that NaN is refused along with negative values; isfinite
    // then refuses infinity.
    if (!(fitol >= 0.0) || !std::isfinite(fitol)) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    auto* r = new bs3_curve_def(std::move(c));
    r->fitol = fitol;
    return r;
}

// Unlike the 3D curve, no fit tolerance follows the data, and bs2_curve_restore reads none.
void bs2_curve_save(bs2_curve bs, bs_writer& out) { save_curve_data(bs->data, 2, out); }

bs2_curve bs2_curve_restore(bs_reader& in) {
    bs_curve_data c;
    if (!restore_curve_data(in, 2, c)) return nullptr;
    return new bs2_curve_def(std::move(c));
}

void bs3_surface_save(bs3_surface bs, bs_writer& out) {
    const bs_surface_data& s = bs->data;
    out.write_int(s.degree_u);
    out.write_int(s.degree_v);
    out.write_int(s.rational ? 1 : 0);
    out.write_int(s.form_u);
    out.write_int(s.form_v);
    out.write_int(s.count_u);
    out.write_int(s.count_v);
    for (std::size_t i = 1; i + 1 < s.knots_u.size(); ++i) out.write_real(s.knots_u[i]);
    for (std::size_t i = 1; i + 1 < s.knots_v.size(); ++i) out.write_real(s.knots_v[i]);
    // The v index runs fastest, and restore reads the points back as one flat array: with count_v
    // = 4, point (2, 1) is entry 2 * 4 + 1 = 9.
    for (int i = 0; i < s.count_u; ++i)
        for (int j = 0; j < s.count_v; ++j) {
            position p = s.control_point(i, j);
            for (int k = 0; k < 3; ++k) out.write_real(p[k]);
            if (s.rational) out.write_real(s.hpoint(i, j)[3]);
        }
    out.write_real(bs->fitol);
}

bs3_surface bs3_surface_restore(bs_reader& in) {
    int du = in.read_int(), dv = in.read_int(), rational = in.read_int();
    int fu = in.read_int(), fv = in.read_int(), nu = in.read_int(), nv = in.read_int();
    // The product is formed in long long because two counts of 2^20 pass their own tests yet
    // multiply to 2^40, beyond a 32-bit int.
    if (du < 1 || dv < 1 || du > max_degree || dv > max_degree || nu < du + 1 || nv < dv + 1 ||
        nu > restore_count_limit || nv > restore_count_limit ||
        static_cast<long long>(nu) * nv > restore_count_limit || (rational != 0 && rational != 1) || fu < 0 ||
        fu > 2 || fv < 0 || fv > 2) {
        bs_set_error(bs_bad_counts);
        return nullptr;
    }
    std::vector<double> ku(nu + du - 1), kv(nv + dv - 1);
    for (double& k : ku) k = in.read_real();
    for (double& k : kv) k = in.read_real();
    std::vector<position> pts(static_cast<std::size_t>(nu) * nv);
    std::vector<double> w(pts.size(), 1.0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double xyz[3];
        for (double& x : xyz) x = in.read_real();
        pts[i] = position(xyz);
        if (rational) w[i] = in.read_real();
    }
    // Read before the surface is built, since it ends the record, but checked only afterwards.
    double fitol = in.read_real();
    int pu = 0, pv = 0;
    bs3_surface s = bs3_surface_from_ctrlpts(du, rational, 0, pu, nu, dv, rational, 0, pv, nv, pts.data(), w.data(),
                                             0.0, static_cast<int>(ku.size()), ku.data(),
                                             static_cast<int>(kv.size()), kv.data(), 0.0);
    if (!s) return nullptr;
    if (!(fitol >= 0.0) || !std::isfinite(fitol)) {
        // Here the surface already exists when the tolerance is checked, so it must be deleted
        // before returning; the curve version checks before it allocates.
        bs3_surface_delete(s);
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    // The saved forms are put in after construction, as for curves.
    s->data.form_u = fu;
    s->data.form_v = fv;
    s->fitol = fitol;
    return s;
}
