// Intersection curves from traced branches: a spline through the branch points whose every
// evaluation is relaxed onto both surfaces, so that the curve lies on them to resabs while the
// spline (within the fit tolerance) carries the parameterisation.
#include <algorithm>
#include <cmath>
#include <vector>

#include "crossor/ssi_marching.hxx"
#include "curvix/spline_library.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "ssi_internal.hxx"

namespace {

// The geometry warning NO_CONVERGENCE, once for a run of evaluations that do not settle (a
// stretch of such points would otherwise fill the list with one entry each).
void report_unsettled_point() {
    const err_mess_type code = geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE);
    const err_mess_type* recorded = nullptr;
    const int count = get_warnings(recorded);
    if (count == 0 || recorded[count - 1] != code) sys_warning(code);
}

class ssi_int_cur : public int_cur {
public:
    ssi_int_cur(bs3_curve cur, double fitol, const surface& s1, const surface& s2, bs2_curve p1,
                bs2_curve p2, double offset1, double offset2)
        : int_cur(cur, fitol, &s1, &s2, p1, p2), offset1_(offset1), offset2_(offset2) {}
    ssi_int_cur() = default;
    int_cur* copy() const override { return new ssi_int_cur(*this); }
    const char* type_name() const override { return "surfintcur"; }

    void eval(double t, position& pos, vector* first, vector* second) const override {
        vector d1, d2;
        position s;
        bs3_curve_eval(t, cur_, s, &d1, &d2);
        pos = s;
        if (surf1_ && surf2_) {
            ssi_point guess;
            bool guessed = false;
            if (pcur1_ && pcur2_) {
                bs2_curve_eval(t, pcur1_, guess.uv1);
                bs2_curve_eval(t, pcur2_, guess.uv2);
                guessed = true;
            }
            ssi_point q;
            const double trust = approximation_error();
            const bool converged =
                ssi_relax(*surf1_, offset1_, *surf2_, offset2_, s, q, &d1, guessed ? &guess : nullptr, trust);
            // The relaxed point is kept only when it stays near the spline (the relaxation
            // cannot then have jumped to another branch). A point that did not settle on both
            // surfaces, or the spline's own point kept, is reported, never passed off silently.
            const bool near_spline = (q.pos - s).len() <= trust;
            if (!converged || !near_spline) report_unsettled_point();
            if (near_spline) {
                pos = q.pos;
                if (first && q.tangent.len_sq() > 0.0 && !at_singular_point(q.pos)) {
                    unit_vector t_dir(q.tangent);
                    d1 = (d1 % t_dir) * t_dir;
                }
            }
        }
        if (first) *first = d1;
        if (second) *second = d2;
    }
    // Whether p is at a point where an (unoffset) surface has no normal: there the cross
    // product of the normals is not the curve's direction, and the spline's tangent is kept.
    bool at_singular_point(const position& p) const {
        if (!without_normal_found_) {
            const surface* surfaces[2] = {surf1_, surf2_};
            const double offsets[2] = {offset1_, offset2_};
            for (int k = 0; k < 2; ++k)
                if (offsets[k] == 0.0)
                    for (const position& sp : points_without_normal(*surfaces[k])) without_normal_.push_back(sp);
            without_normal_found_ = true;
        }
        for (const position& sp : without_normal_)
            if ((sp - p).len() <= resabs) return true;
        return false;
    }
    // A relaxed point farther than this from the spline is not taken (the spline's own point
    // is), so the curve never lies farther from its spline.
    double approximation_error() const override { return 10.0 * fitol_ + 100.0 * resabs; }
    // The curve lies on both offset surfaces: the larger distance of p from them.
    double surface_gap(const position& p) const override {
        double gap = 0.0;
        const surface* surfaces[2] = {surf1_, surf2_};
        const double offsets[2] = {offset1_, offset2_};
        for (int k = 0; k < 2; ++k) {
            if (surfaces[k] == nullptr) continue;
            position foot;
            unit_vector normal;
            surfaces[k]->point_perp(p, foot, normal);
            const vector off = p - foot;
            const double along = offsets[k] == 0.0 ? off.len() : off % normal;
            gap = std::max(gap, std::fabs(along - offsets[k]));
        }
        return gap;
    }
    // Under scaling the offsets scale with the surfaces.
    void transform(const transf& t) override {
        int_cur::transform(t);
        offset1_ *= std::fabs(t.scaling());
        offset2_ *= std::fabs(t.scaling());
    }
    void save_fields() const override {
        write_real(offset1_);
        write_real(offset2_);
    }
    void restore_fields() override {
        offset1_ = read_real();
        offset2_ = read_real();
    }

private:
    // The curve lies on surface 1 offset by offset1 and surface 2 offset by offset2.
    double offset1_ = 0.0;
    double offset2_ = 0.0;
    // The points of both surfaces without a normal, found on the first evaluation.
    mutable std::vector<position> without_normal_;
    mutable bool without_normal_found_ = false;
};

const bool registered = [] {
    register_int_cur_kind("surfintcur", [] { return static_cast<int_cur*>(new ssi_int_cur()); });
    return true;
}();

}  // namespace

// Parameters of a uv list as 3D points for interpolation at the curve's own parameters.
bs2_curve fit_params(const std::vector<par_pos>& uv, const std::vector<double>& t) {
    std::vector<position> pts;
    pts.reserve(uv.size());
    for (const par_pos& p : uv) pts.emplace_back(p.u, p.v, 0.0);
    bs3_curve c = bs3_curve_interp_knots(static_cast<int>(pts.size()), pts.data(), t.data(), nullptr,
                                         nullptr);
    if (!c) return nullptr;
    bs2_curve out = bs3_curve_to_bs2_curve(c);
    bs3_curve_delete(c);
    return out;
}

// Brings each uv into the period nearest the previous one, so parameter curves stay continuous
// across seams.
void make_continuous(std::vector<par_pos>& uv, const surface& s) {
    double pu = s.param_period_u(), pv = s.param_period_v();
    for (std::size_t i = 1; i < uv.size(); ++i) {
        if (pu > 0.0) uv[i].u -= pu * std::round((uv[i].u - uv[i - 1].u) / pu);
        if (pv > 0.0) uv[i].v -= pv * std::round((uv[i].v - uv[i - 1].v) / pv);
    }
}

// How far the spline strays from the surfaces' intersection between the branch points it
// passes through: the largest distance, at the middle of each span, from the spline to its point
// relaxed onto both surfaces. The marching step grows with the surfaces' size, so this does too,
// and the curve's evaluations trust relaxations that far (a fixed tolerance kept the spline's
// own point, off the surfaces, on large models).
double spline_deviation(bs3_curve c, const std::vector<position>& pts, const std::vector<double>& t,
                        const surface& s1, double offset1, const surface& s2, double offset2) {
    double deviation = 0.0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        position s;
        vector d1;
        bs3_curve_eval(0.5 * (t[i] + t[i + 1]), c, s, &d1, nullptr);
        ssi_point q;
        const double span = (pts[i + 1] - pts[i]).len();
        if (!ssi_relax(s1, offset1, s2, offset2, s, q, &d1, nullptr, span)) continue;
        deviation = std::max(deviation, (q.pos - s).len());
    }
    return deviation;
}

// How near a point without normal a loop must pass between two of its points to be started
// there (its steps shrink to about resabs next to such a point).
constexpr double corner_reach_in_resabs = 10.0;

// Whether the branch starts at a point without normal of either surface. A loop traced from
// such a point (the pinch point of a spline torus, where two cone-like sheets meet) comes back
// to it at an angle to the way it left: a periodic spline through the point would turn both of
// its ends there to their mean, the section's spokes would leave the point in the wrong
// directions and be ordered wrongly round it.
bool starts_at_singular_point(const ssi_branch& b, const surface& s1, const surface& s2) {
    const position& start = b.points.front().pos;
    for (const surface* s : {&s1, &s2})
        for (const position& p : points_without_normal(*s))
            if ((p - start).len() <= resabs) return true;
    return false;
}

// A closed branch that passes a point without normal between two of its points, started again
// at that point (its parameters found from its neighbours'), so that the loop's corner there
// falls at its ends; the branch as it is otherwise.
ssi_branch started_at_corner(const ssi_branch& b, const surface& s1, const surface& s2) {
    if (!b.closed || b.points.size() < 4 || starts_at_singular_point(b, s1, s2)) return b;
    const std::size_t n = b.points.size();
    for (const surface* s : {&s1, &s2})
        for (const position& corner : points_without_normal(*s))
            for (std::size_t i = 0; i < n; ++i) {
                const ssi_point& a = b.points[i];
                const ssi_point& next = b.points[(i + 1) % n];
                const vector chord = next.pos - a.pos;
                const double along = chord.len_sq() > 0.0 ? ((corner - a.pos) % chord) / chord.len_sq() : 0.0;
                if (along < 0.0 || along > 1.0 ||
                    (a.pos + along * chord - corner).len() > corner_reach_in_resabs * resabs)
                    continue;
                ssi_branch moved = b;
                moved.points.clear();
                // On the surface without a normal there the point's free parameter is
                // arbitrary: it takes the parameters of the point after it, where the loop
                // leaves (as a parameter curve reaching a pole takes its neighbour's).
                ssi_point start = next;
                start.pos = corner;
                if (s != &s1) start.uv1 = s1.param(corner, &next.uv1);
                if (s != &s2) start.uv2 = s2.param(corner, &next.uv2);
                moved.points.push_back(start);
                for (std::size_t k = 1; k <= n; ++k) {
                    const ssi_point& p = b.points[(i + k) % n];
                    if ((p.pos - corner).len() > resabs) moved.points.push_back(p);
                }
                return moved;
            }
    return b;
}

// How far the parameter curve's surface points stray from the spline, at the middle of each
// span between the branch points: interpolated through the marched points' parameters, a
// parameter curve strays between them where its parameters turn fast (near a sphere's pole,
// 7.7e-3 on a cylinder meeting a sphere, while it recorded resfit).
double pcurve_deviation(bs2_curve p, bs3_curve c, const std::vector<double>& t, const surface& s) {
    if (p == nullptr) return 0.0;
    double deviation = 0.0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const double mid = 0.5 * (t[i] + t[i + 1]);
        position on_curve;
        bs3_curve_eval(mid, c, on_curve, nullptr, nullptr);
        deviation = std::max(deviation, (s.eval_position(bs2_curve_position(mid, p)) - on_curve).len());
    }
    return deviation;
}

ssi_piece ssi_branch_curve(const ssi_branch& traced, const surface& s1, const surface& s2, double offset1,
                           double offset2) {
    const ssi_branch b = started_at_corner(traced, s1, s2);
    ssi_piece piece;
    piece.tangent = b.tangent;
    piece.start_end = b.start_end;
    piece.end_end = b.end_end;
    if (b.points.size() < 2) {
        piece.point = b.points.empty() ? position() : b.points.front().pos;
        return piece;
    }
    std::vector<position> pts;
    std::vector<par_pos> uv1, uv2;
    for (std::size_t i = 0; i < b.points.size(); ++i) {
        const ssi_point& p = b.points[i];
        // Points within the spline layer's point tolerance are one (a start that lies on the
        // box already gives a box cut at itself), and the interpolation refuses them: the
        // later is dropped, except that the branch's last point replaces the one before it.
        if (!pts.empty() && same_point(p.pos, pts.back(), bs_point_tolerance())) {
            if (i + 1 < b.points.size() || pts.size() == 1) continue;
            pts.pop_back();
            uv1.pop_back();
            uv2.pop_back();
        }
        pts.push_back(p.pos);
        uv1.push_back(p.uv1);
        uv2.push_back(p.uv2);
    }
    if (b.closed && pts.size() > 1 && same_point(pts.back(), pts.front(), bs_point_tolerance())) {
        pts.pop_back();
        uv1.pop_back();
        uv2.pop_back();
    }
    if (pts.size() < 2) {
        piece.point = pts.front();
        return piece;
    }
    if (b.closed) {
        // The parameter curves repeat the first point at the end of the period.
        pts.push_back(pts.front());
        uv1.push_back(uv1.front());
        uv2.push_back(uv2.front());
    }
    make_continuous(uv1, s1);
    make_continuous(uv2, s2);
    std::vector<double> t(pts.size(), 0.0);
    for (std::size_t i = 1; i < pts.size(); ++i) t[i] = t[i - 1] + (pts[i] - pts[i - 1]).len();
    double fitol = resfit;
    bs3_curve c = nullptr;
    const bool corner = b.closed && b.points.size() >= 3 && starts_at_singular_point(b, s1, s2);
    if (b.closed && pts.size() >= 4 && !corner) {
        c = bs3_curve_interp_periodic(static_cast<int>(pts.size()), pts.data(), fitol);
    } else {
        // Closed at a corner: each end takes the direction of its own side, from the marched
        // point next to it (the singular point's own tangent is not defined).
        const vector start_tangent = corner ? b.points[1].tangent : b.points.front().tangent;
        const vector end_tangent = b.points.back().tangent;
        unit_vector sd(start_tangent.len_sq() > 0 ? start_tangent : pts[1] - pts[0]);
        unit_vector ed(end_tangent.len_sq() > 0 ? end_tangent : pts[pts.size() - 1] - pts[pts.size() - 2]);
        vector sdv = sd, edv = ed;
        c = bs3_curve_interp_knots(static_cast<int>(pts.size()), pts.data(), t.data(), &sdv, &edv, fitol);
        // Still a loop: periodic, with a corner where it closes.
        if (c != nullptr && corner) bs3_curve_set_periodic(c);
    }
    if (!c) {
        piece.point = pts.front();
        return piece;
    }
    bs2_curve p1 = fit_params(uv1, t);
    bs2_curve p2 = fit_params(uv2, t);
    fitol = std::max(fitol, spline_deviation(c, pts, t, s1, offset1, s2, offset2));
    piece.cur = std::make_unique<intcurve>(new ssi_int_cur(c, fitol, s1, s2, p1, p2, offset1, offset2));
    // The parameter curves on the record are separate copies of the same fits.
    piece.pcur1 = p1 ? bs2_curve_copy(p1) : nullptr;
    piece.pcur2 = p2 ? bs2_curve_copy(p2) : nullptr;
    if (offset1 == 0.0) piece.pcur_fit1 = pcurve_deviation(p1, c, t, s1);
    if (offset2 == 0.0) piece.pcur_fit2 = pcurve_deviation(p2, c, t, s2);
    piece.range = interval(t.front(), t.back());
    piece.closed = b.closed;
    return piece;
}
