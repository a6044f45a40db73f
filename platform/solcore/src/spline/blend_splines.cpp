// The blend spline kinds: pipe, rolling-ball and strip surfaces, the offset-meeting and
// projected curve kinds, and their saving. Layouts in docs/geometry.md, "Blend splines".
#include "solcore/blend_splines.hxx"

#include "solcore/null_real.hxx"

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "solcore/geometry_save.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/spline_errors.hxx"
#include "solcore/tolerance.hxx"

namespace {

constexpr double two_pi = 6.283185307179586;

// The noreturn mark lets callers use this in place of a return: code after a failed check may
// assume the check passed, so sys_error must not come back here.
[[noreturn]] void raise_blend_spline(spline_error_entry entry, const char* detail) {
    sys_error(spline_errmod.message_code(entry), detail);
}

// The point at u of the circular arc about `centre`, normal to the spine tangent, from the
// first contact to the second the short way.
position arc_point(const position& centre, const vector& spine_deriv, const position& first,
                   const position& second, double radius, double u) {
    // With the centre at the origin, the tangent along z, contacts at (1,0,0) and (0,1,0) and
    // radius 1, a is x, b is y and theta is a quarter turn; u = 0.5 then gives (0.707, 0.707, 0).
    unit_vector tangent(spine_deriv);
    vector a0 = first - centre;
    // Removing the part along the tangent puts both directions in the plane normal to the spine,
    // so the arc stays in that plane even when a contact lies a little out of it. Only the
    // direction of a contact is used: its distance from the centre is replaced by the radius.
    a0 = a0 - (a0 % tangent) * tangent;
    vector r0 = second - centre;
    r0 = r0 - (r0 % tangent) * tangent;
    // A first contact on the centre, or straight along the tangent from it, gives no starting
    // direction. The section then shrinks to the centre itself, because a near-zero vector cannot
    // be made into a unit vector.
    if (a0.len() < resabs * 1e-3) return centre;
    unit_vector a(a0);
    vector b = tangent * a;
    // atan2 gives an angle between minus and plus half a turn, which is what makes the arc go the
    // short way. For contacts on opposite sides of the centre, the sign of r0 % b alone decides
    // which half is taken.
    double theta = std::atan2(r0 % b, r0 % a);
    double phi = u * theta;
    return centre + std::fabs(radius) * (std::cos(phi) * a + std::sin(phi) * b);
}

// The point common to three planes (point and normal each); false when they do not meet in one
// point.
bool meet_three_planes(const position& p0, const vector& n0, const position& p1, const vector& n1,
                       const position& p2, const vector& n2, position& out) {
    // This is Cramer's rule with cross products. For the planes x = 1, y = 2 and z = 3 with
    // normals along the axes, c12, c20 and c01 are x, y and z, the determinant is 1 and the result
    // is (1, 2, 3).
    vector c12 = n1 * n2, c20 = n2 * n0, c01 = n0 * n1;
    double det = n0 % c12;
    // With unit normals the determinant is the volume they span. It vanishes when two planes are
    // parallel or when all three are parallel to one line; out is then left untouched, so callers
    // must test the result before using it.
    if (std::fabs(det) < resnor) return false;
    double d0 = n0 % (p0 - position(0, 0, 0)), d1 = n1 % (p1 - position(0, 0, 0)), d2 = n2 % (p2 - position(0, 0, 0));
    out = position(0, 0, 0) + (d0 * c12 + d1 * c20 + d2 * c01) / det;
    return true;
}

// Copies a curve pointer's target (null stays null).
curve* copy_of(const curve* c) { return c ? c->make_copy() : nullptr; }
surface* copy_of(const surface* s) { return s ? s->make_copy() : nullptr; }

// A parameter-space line of constant u over [v0, v1].
bs2_curve constant_u_line(double u, const interval& v) {
    // The line is reparametrised to v's own ends, so the curve's parameter equals the surface's v
    // and can be used directly alongside the spine's parameter. A line that could not be made is
    // returned as null.
    bs2_curve line = bs2_curve_make_line(par_pos(u, v.start_pt()), par_pos(u, v.end_pt()), 0.0);
    if (line) bs2_curve_reparam(line, v.start_pt(), v.end_pt());
    return line;
}

// The logical goes first, so that the matching restore function knows whether a curve record
// follows. The two must be changed together, or every later field is read out of step.
void save_optional_curve(const curve* c) {
    write_logical(c != nullptr);
    if (c) save_curve(*c);
}

// The caller owns the curve returned. The restore functions below put it straight into a field
// that the destructor deletes, having deleted the old value first.
curve* restore_optional_curve() { return read_logical() ? restore_curve() : nullptr; }

void save_optional_surface_eq(const surface* s) {
    write_logical(s != nullptr);
    if (s) save_surface(*s);
}

surface* restore_optional_surface_eq() { return read_logical() ? restore_surface() : nullptr; }

void save_range(const interval& r) { write_interval(r.start_pt(), r.end_pt()); }

interval restore_range() {
    double lo = 0, hi = 0;
    read_interval(lo, hi);
    return interval(lo, hi);
}

// ---- pipe -------------------------------------------------------------------------------------

struct pipe_parts {
    double radius;
    const curve* spine;
    const curve* left;
    const curve* right;
};

// All three curves are evaluated at the same v, so left and right must be parametrised like the
// spine. The context holds borrowed pointers and need only live as long as the call that fits the
// surface.
position pipe_point(double u, double v, const void* context) {
    const auto* p = static_cast<const pipe_parts*>(context);
    position c, l, r;
    vector d;
    p->spine->eval(v, c, &d);
    p->left->eval(v, l);
    p->right->eval(v, r);
    return arc_point(c, d, l, r, p->radius, u);
}

// A tolerance of zero or less asks for the default, resfit.
double fit_tolerance(double tol) { return tol > 0.0 ? tol : resfit; }

}  // namespace

pipe_spl_sur::pipe_spl_sur(double radius, const curve& spine, const curve& left, const curve& right,
                           bs2_curve* left_pcur, bs2_curve* right_pcur, double tol) {
    interval v = spine.param_range();
    // The negated comparison also refuses a length that is not a number. The surface's v range is
    // taken straight from the spine, so an unbounded or empty spine leaves nothing to fit.
    if (!v.finite() || !(v.length() > 0.0)) raise_blend_spline(SPLINE_BAD_SPLINE, "pipe spine range");
    pipe_parts parts{radius, &spine, &left, &right};
    double want = fit_tolerance(tol), reached = 0.0;
    bs3_surface made = bs3_surface_approximate(pipe_point, &parts, par_box(interval(0.0, 1.0), v), want, &reached);
    // A fit that misses the tolerance is still taken up to ten times over, and fitol_ then records
    // the error really reached. With 0.001 wanted, 0.004 is accepted and stored, while 0.02
    // raises. Both failure exits come before any curve is copied.
    if (!made || !(reached <= 10.0 * want)) {
        bs3_surface_delete(made);
        raise_blend_spline(SPLINE_FIT_FAILED, "pipe surface");
    }
    sur_ = made;
    fitol_ = std::max(want, reached);
    radius_ = radius;
    spine_ = spine.make_copy();
    left_ = left.make_copy();
    right_ = right.make_copy();
    // The arc starts at the left contact and ends at the right one, so the left curve is the
    // surface's u = 0 edge and the right curve its u = 1 edge. Either output may be null if the
    // caller does not want it.
    if (left_pcur) *left_pcur = constant_u_line(0.0, v);
    if (right_pcur) *right_pcur = constant_u_line(1.0, v);
}

// Each copy has its own curves because the destructor deletes them. Null curves stay null, which
// true_point and transform allow for.
pipe_spl_sur::pipe_spl_sur(const pipe_spl_sur& other)
    : spl_sur(other), radius_(other.radius_), spine_(copy_of(other.spine_)), left_(copy_of(other.left_)),
      right_(copy_of(other.right_)) {}

pipe_spl_sur::~pipe_spl_sur() {
    delete spine_;
    delete left_;
    delete right_;
}

position pipe_spl_sur::true_point(const par_pos& uv) const {
    // Without all three defining curves the exact arc cannot be worked out, so the fitted surface
    // answers instead. With them, the point comes from the same function the fit was made from and
    // carries no fitting error.
    if (!spine_ || !left_ || !right_) return bs3_surface_position(uv, sur_);
    pipe_parts parts{radius_, spine_, left_, right_};
    return pipe_point(uv.u, uv.v, &parts);
}

void pipe_spl_sur::transform(const transf& t) {
    spl_sur::transform(t);
    for (curve* c : {spine_, left_, right_})
        if (c) *c *= t;
    // The radius is a length, so it must grow with the curves or true_point would leave the
    // transformed fit. The magnitude of the scaling is used, so a radius keeps its sign: 3 under a
    // scaling of 2 becomes 6.
    radius_ *= std::fabs(t.scaling());
}

void pipe_spl_sur::save_fields() const {
    write_real(radius_);
    save_optional_curve(spine_);
    save_optional_curve(left_);
    save_optional_curve(right_);
}

// The order must match save_fields. Only the spine is required: a record without left or right is
// accepted, and true_point then falls back to the fit.
void pipe_spl_sur::restore_fields() {
    radius_ = read_real();
    delete spine_;
    spine_ = restore_optional_curve();
    delete left_;
    left_ = restore_optional_curve();
    delete right_;
    right_ = restore_optional_curve();
    if (!spine_) sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "pipe surface without spine");
}

// ---- rolling ball -----------------------------------------------------------------------------

void rb_spine_tracker::overwrite(const position*, int) { known_ = false; }

void rb_spine_tracker::overwrite(double t, int) {
    // A null real means that the parameter is not known. It clears the flag and leaves t_ alone,
    // and estimate_and_relax then searches without a starting guess.
    known_ = !is_null_real(t);
    if (known_) t_ = t;
}

// Zero stands for a surface that has no defining curve or whose defining curve is not periodic, so
// callers must test for it before using the value as a period.
double blend_spl_sur::param_period_v() const {
    const curve* c = def_curve();
    return c && c->periodic() ? c->param_period() : 0.0;
}

void rb_spine_tracker::estimate_and_relax(const position& p) {
    if (!spine_) return;
    // The last parameter found is the starting guess for the next search, which suits points that
    // follow one another along the spine. The result is stored as the guess for the call after
    // this one.
    double found = known_ ? spine_->param(p, &t_) : spine_->param(p);
    t_ = found;
    known_ = true;
}

// Only the definition is stored here; no surface is fitted until one of the approximating methods
// is called. The tracker is given this object's own spine copy, so code that replaces spine_ must
// also rebuild tracker_, as refit_spine and restore_spine_fields do.
rb_blend_spl_sur::rb_blend_spl_sur(const surface& first, const surface& second, bs2_curve first_pcur,
                                   bs2_curve second_pcur, const curve& spine, const interval& range,
                                   double offset1, double offset2, int, int closure)
    : first_(first.make_copy()), second_(second.make_copy()), first_pcur_(bs2_curve_copy(first_pcur)),
      second_pcur_(bs2_curve_copy(second_pcur)), spine_(spine.make_copy()), offset1_(offset1),
      offset2_(offset2), closure_(closure), v_range_(range), tracker_(spine_) {}

rb_blend_spl_sur::rb_blend_spl_sur(const curve& zero, const curve& spine, const interval& range, double radius,
                                   int closure)
    : zero_(zero.make_copy()), spine_(spine.make_copy()), offset1_(radius), offset2_(radius), closure_(closure),
      v_range_(range), tracker_(spine_) {
    // Unlike the forms between supports, the pipe form is fitted at once, over the range given and
    // to the default tolerance. A failed fit raises, so a constructed pipe form has its surface.
    if (!approximate(range, 0.0)) raise_blend_spline(SPLINE_FIT_FAILED, "pipe form of a rolling-ball surface");
}

rb_blend_spl_sur::rb_blend_spl_sur(const curve& first, const curve& second, bs2_curve first_pcur,
                                   bs2_curve second_pcur, const curve& spine, const interval& range,
                                   double offset1, double offset2, int, int closure)
    : first_pcur_(bs2_curve_copy(first_pcur)), second_pcur_(bs2_curve_copy(second_pcur)),
      spine_(spine.make_copy()), offset1_(offset1), offset2_(offset2), v_range_(range), tracker_(spine_) {
    // A side's kind is not stored but read from which field is filled: a curve in curves_[k], a
    // set is_point_[k], or otherwise a surface. compute_section, support_plane and save_fields all
    // depend on a side having just one of them.
    curves_[0] = first.make_copy();
    curves_[1] = second.make_copy();
    take_spine_closure(closure);
}

rb_blend_spl_sur::rb_blend_spl_sur(const curve& first, const surface& second, bs2_curve first_pcur,
                                   bs2_curve second_pcur, const curve& spine, const interval& range,
                                   double offset1, double offset2, int, int closure)
    : second_(second.make_copy()), first_pcur_(bs2_curve_copy(first_pcur)),
      second_pcur_(bs2_curve_copy(second_pcur)), spine_(spine.make_copy()), offset1_(offset1),
      offset2_(offset2), v_range_(range), tracker_(spine_) {
    curves_[0] = first.make_copy();
    take_spine_closure(closure);
}

rb_blend_spl_sur::rb_blend_spl_sur(const curve& first, const position& second, const curve& spine,
                                   const interval& range, double offset1, double offset2, int, int closure)
    : spine_(spine.make_copy()), offset1_(offset1), offset2_(offset2), v_range_(range), tracker_(spine_) {
    curves_[0] = first.make_copy();
    is_point_[1] = true;
    points_[1] = second;
    take_spine_closure(closure);
}

rb_blend_spl_sur::rb_blend_spl_sur(const position& first, const surface& second, bs2_curve second_pcur,
                                   const curve& spine, const interval& range, double offset1, double offset2, int,
                                   int closure)
    : second_(second.make_copy()), second_pcur_(bs2_curve_copy(second_pcur)), spine_(spine.make_copy()),
      offset1_(offset1), offset2_(offset2), v_range_(range), tracker_(spine_) {
    is_point_[0] = true;
    points_[0] = first;
    take_spine_closure(closure);
}

void rb_blend_spl_sur::take_spine_closure(int closure) {
    // A closure of 3 asks for the answer to be taken from the spine: 2 when it is periodic,
    // otherwise 0. Other values pass through unchanged. spine_ must already be set when this is
    // called.
    closure_ = closure == 3 ? (spine_->periodic() ? 2 : 0) : closure;
}

rb_blend_spl_sur* rb_blend_spl_sur::make_for_restore(bool entity_form) {
    auto* made = new rb_blend_spl_sur();
    // The flag chooses which of the two record layouts restore_fields reads, so it has to be set
    // before any field is read.
    made->entity_record_ = entity_form;
    return made;
}

// Everything owned is copied deeply, and the tracker is built on the new spine rather than on the
// other object's, which may be deleted first.
rb_blend_spl_sur::rb_blend_spl_sur(const rb_blend_spl_sur& other)
    : blend_spl_sur(other), first_(copy_of(other.first_)), second_(copy_of(other.second_)),
      zero_(copy_of(other.zero_)),
      first_pcur_(bs2_curve_copy(other.first_pcur_)), second_pcur_(bs2_curve_copy(other.second_pcur_)),
      spine_(copy_of(other.spine_)), offset1_(other.offset1_), offset2_(other.offset2_),
      closure_(other.closure_), v_range_(other.v_range_), tracker_(spine_),
      curves_{copy_of(other.curves_[0]), copy_of(other.curves_[1])}, is_point_{other.is_point_[0], other.is_point_[1]},
      points_{other.points_[0], other.points_[1]}, legal_range_(other.legal_range_), legal_set_(other.legal_set_),
      stationary_found_(other.stationary_found_) {}

rb_blend_spl_sur::~rb_blend_spl_sur() {
    delete first_;
    delete second_;
    delete curves_[0];
    delete curves_[1];
    delete zero_;
    bs2_curve_delete(first_pcur_);
    bs2_curve_delete(second_pcur_);
    delete spine_;
}

void rb_blend_spl_sur::compute_section(double v, int spine_derivs, int nderiv, int, rb_section& section, int) const {
    section = rb_section();
    section.v = v;
    if (spine_ && zero_) {
        pipe_section(v, spine_derivs, nderiv, section);
        return;
    }
    // Each side needs a surface, a curve or a point to touch. If one has none, or there is no
    // spine, the caller gets the default section with only v filled in.
    for (int k = 0; k < 2; ++k)
        if (!spine_ || !(support(k) || curves_[k] || is_point_[k])) return;
    // The spine point is moved onto the true locus of centres: the point nearest it where the
    // planes linearising the two supports' conditions meet the spine's normal plane, repeated
    // while it moves (bounded).
    position p;
    vector d;
    spine_->eval(v, p, &d);
    position feet[2];
    position plane_points[2];
    unit_vector normals[2];
    // The spine's point and tangent at v are kept for the whole iteration. The third plane
    // therefore never moves, and the centre is corrected only across the spine, so it still
    // belongs to the same v.
    const position base = p;
    const unit_vector along(d);
    // The supports' parameter curves (on the spine's parameter) guess the feet on splines.
    par_pos guesses[2];
    par_pos* guess[2] = {nullptr, nullptr};
    const bs2_curve pcurs[2] = {first_pcur_, second_pcur_};
    // A parameter curve is used only where its range covers v and its surface is parametric.
    // Otherwise the guess stays null and the foot is searched for without one.
    for (int k = 0; k < 2; ++k)
        if (pcurs[k] && support(k) && support(k)->parametric() && bs2_curve_range(pcurs[k]) >> v) {
            guesses[k] = bs2_curve_position(v, pcurs[k]);
            guess[k] = &guesses[k];
        }
    auto feet_of = [&](const position& at) {
        bool all = true;
        // support_plane stands before && so that it runs for both sides even after the first has
        // failed; the other way round, the second foot would be left unset.
        for (int k = 0; k < 2; ++k) all = support_plane(k, at, guess[k], feet[k], plane_points[k], normals[k]) && all;
        return all;
    };
    // Take supports x = 0 and z = 0 with normals along x and z, both offsets 1, and a spine along
    // y passing (0.9, y, 1.2). The first pass lands on (1, y, 1) and the second does not move,
    // which ends the loop. Curved supports need more passes, as their planes change with the feet.
    for (int iteration = 0; iteration < 50; ++iteration) {
        if (!feet_of(p)) break;
        position next;
        if (!meet_three_planes(plane_points[0], normals[0], plane_points[1], normals[1], base, along, next)) break;
        double moved = (next - p).len();
        p = next;
        if (moved < resabs * 1e-3) break;
    }
    // The loop finds the feet before it moves p, so they are found once more at the final centre.
    // The result is not tested because the distance check below decides whether the section is
    // valid.
    feet_of(p);
    // The locus runs along the normals' cross product, in the sense of the spine.
    const vector across = normals[0] * normals[1];
    // Parallel normals have no usable cross product, so the spine's own derivative is taken.
    // Otherwise the sign is matched to the spine: normals x and z give -y, which is turned to +y
    // when the spine runs along +y.
    section.tangent = across.len() > resnor ? (across % d < 0.0 ? -across : across) : d;
    section.centre = p;
    section.contact[0] = feet[0];
    section.contact[1] = feet[1];
    // The ball touches a side only if its foot is one offset away from the centre. A foot held at
    // the boundary of a bounded support is at some other distance, and this is how
    // check_safe_range and extend_v notice the end of a support. The offsets' signs do not matter
    // here.
    section.valid = std::fabs((feet[0] - p).len() - std::fabs(offset1_)) < 10.0 * resabs &&
                    std::fabs((feet[1] - p).len() - std::fabs(offset2_)) < 10.0 * resabs;
    if (nderiv >= 1) {
        // The contacts' derivatives along v by central differences of sections.
        double h = 1e-4 * std::max(v_range_.finite() ? v_range_.length() : 1.0, 1e-3);
        rb_section ahead, behind;
        // The neighbouring sections are asked for without derivatives, so the recursion goes only
        // one level deep.
        compute_section(v + h, 0, 0, 0, ahead, 0);
        compute_section(v - h, 0, 0, 0, behind, 0);
        for (int k = 0; k < 2; ++k) section.contact_deriv[k] = (ahead.contact[k] - behind.contact[k]) / (2.0 * h);
        if (nderiv >= 2)
            for (int k = 0; k < 2; ++k)
                section.contact_deriv2[k] =
                    ((ahead.contact[k] - section.contact[k]) - (section.contact[k] - behind.contact[k])) / (h * h);
    }
    // The spine is fitted through true centres, so its own derivatives stand for the centre's.
    spine_derivatives(v, spine_derivs, section);
}

bool rb_blend_spl_sur::support_plane(int k, const position& p, par_pos* guess, position& contact,
                                     position& plane_point, unit_vector& plane_normal) const {
    const double offset = k == 0 ? offset1_ : offset2_;
    if (const surface* sf = support(k)) {
        par_pos found;
        // The foot found is written back through guess, so the next pass of compute_section starts
        // from it. The offset is used with its sign here, which selects the side of the surface on
        // which the centre lies.
        sf->point_perp(p, contact, plane_normal, guess, guess ? &found : nullptr);
        if (guess) *guess = found;
        plane_point = contact + offset * plane_normal;
        return true;
    }
    // A curve or a point is touched by the ball: the centre lies on the sphere of |offset|
    // about the contact, whose tangent plane near p stands for it.
    if (curves_[k]) curves_[k]->point_perp(p, contact);
    else contact = points_[k];
    const vector out = p - contact;
    // With the centre on the contact itself there is no direction for a tangent plane. The contact
    // is still set, but the false result makes compute_section stop iterating at the present
    // centre.
    if (out.len() < resabs) {
        plane_normal = unit_vector(0, 0, 0);
        plane_point = contact;
        return false;
    }
    // The normal points from the contact towards p, so only the size of the offset counts. For a
    // contact at the origin, p at (0, 0, 3) and an offset of -2, the plane passes through (0, 0,
    // 2).
    plane_normal = unit_vector(out);
    plane_point = contact + std::fabs(offset) * plane_normal;
    return true;
}

double rb_blend_spl_sur::stationary_value(int k, double v) const {
    rb_section s;
    compute_section(v, 0, 0, 0, s, 0);
    vector d;
    position at;
    spine_->eval(v, at, &d);
    // The value changes sign where the support curve, at the ball's contact, turns from running
    // with the spine to running against it; find_stationary_pt searches for that change. Both
    // spine_ and curves_[k] must be set.
    return d % curves_[k]->point_direction(s.contact[k]);
}

interval rb_blend_spl_sur::legal_range() const {
    // Until a search has set a legal range, the whole spine counts as legal.
    if (legal_set_) return legal_range_;
    return spine_ ? spine_->param_range() : interval();
}

int rb_blend_spl_sur::find_stationary_pt(double t, int forward, int one_sided, double& found) {
    found = t;
    if (!spine_) return 0;
    const interval range = spine_->param_range();
    const bool periodic = spine_->periodic();
    const double period = periodic ? spine_->param_period() : 0.0;
    const bool limited_before = stationary_found_;
    if (!legal_set_) legal_range_ = range;
    legal_set_ = true;
    // The far end of the search: one period on, or the spine's end; a bound found on the
    // other side of a periodic spine bounds this search to the same period.
    double far = 0.0;
    // Take a period of 10 and a first search forward from 3, which runs to 13. If it stops at 7,
    // the legal range becomes [-3, 7] when not one-sided. A later backward search from 3 then runs
    // only to -3, and a stop at 1 narrows the range to [1, 7].
    if (forward) far = periodic ? (limited_before ? legal_range_.end_pt() : t + period) : range.end_pt();
    else far = periodic ? (limited_before ? legal_range_.start_pt() : t - period) : range.start_pt();
    constexpr int samples = 128;
    constexpr int bisections = 50;
    // The step carries the direction of the search, negative when going back, so the comparisons
    // below work both ways. A step of zero, when t is already at the far end, skips the search.
    const double step = (far - t) / samples;
    double stop_at = far;
    bool stopped = false;
    for (int k = 0; k < 2 && step != 0.0; ++k) {
        if (!curves_[k]) continue;
        // The first sign change of the motion along the curve after t, nearer than any found.
        double before = stationary_value(k, t);
        for (int i = 1; i <= samples; ++i) {
            const double at = t + i * step;
            // stop_at holds the nearest stop so far, so the second curve is searched no further
            // than the first curve's result and the nearer of the two wins.
            if ((at - stop_at) * step > 0.0) break;
            const double now = stationary_value(k, at);
            // A value of exactly zero at the start is passed over, so a search begun on a
            // stationary point looks for the next one. A zero at a later sample does count as a
            // stop.
            if (before != 0.0 && before * now <= 0.0) {
                double a = at - step, b = at;
                for (int j = 0; j < bisections; ++j) {
                    // The end with the same sign as before moves up to mid, so a and b keep the
                    // sign change between them. Fifty halvings reduce one sample step to about
                    // rounding error.
                    const double mid = 0.5 * (a + b);
                    (stationary_value(k, mid) * before > 0.0 ? a : b) = mid;
                }
                stop_at = 0.5 * (a + b);
                stopped = true;
                break;
            }
            before = now;
        }
    }
    double lo = legal_range_.start_pt(), hi = legal_range_.end_pt();
    if (forward) {
        // On a periodic spine with no stop, the far bound is left as it was, since the whole
        // period remains usable. On an open spine stop_at is still the spine's end, so the
        // assignment is harmless.
        if (stopped || !periodic) hi = stop_at;
        if (one_sided) lo = t;
        else if (stopped && periodic && !limited_before) lo = stop_at - period;
    } else {
        if (stopped || !periodic) lo = stop_at;
        if (one_sided) hi = t;
        else if (stopped && periodic && !limited_before) hi = stop_at + period;
    }
    legal_range_ = interval(std::min(lo, hi), std::max(lo, hi));
    // A surface that stops at a stationary point no longer runs all the way round, so it must not
    // be marked periodic by the next approximate. The fitted surface is not rebuilt here, although
    // v_range_ already holds the new limits.
    if (stopped) closure_ = 0;
    stationary_found_ = stationary_found_ || stopped;
    v_range_ = legal_range_;
    if (!stopped) return 0;
    found = stop_at;
    return 1;
}

void rb_blend_spl_sur::spine_derivatives(double v, int count, rb_section& section) const {
    if (count < 1) return;
    position at;
    // The first two derivatives come together, so a count of 1 also fills the second. Only a count
    // of 3 or more pays for the extra evaluations below.
    spine_->eval(v, at, &section.spine_deriv[0], &section.spine_deriv[1]);
    if (count < 3) return;
    // The third derivative is the central difference of the second.
    double h = 1e-4 * std::max(v_range_.finite() ? v_range_.length() : 1.0, 1e-3);
    position p1, p0;
    vector d1, d0, dd1, dd0;
    spine_->eval(v + h, p1, &d1, &dd1);
    spine_->eval(v - h, p0, &d0, &dd0);
    section.spine_deriv[2] = (dd1 - dd0) / (2.0 * h);
}

void rb_blend_spl_sur::pipe_section(double v, int spine_derivs, int nderiv, rb_section& section) const {
    position p;
    vector d, dd;
    spine_->eval(v, p, &d, &dd);
    position z;
    vector dz, ddz;
    zero_->eval(v, z, &dz, &ddz);
    section.centre = p;
    section.tangent = d;
    // The zero curve shares the spine's parameter and gives one point per section, which fills
    // both contact slots. rb_point turns that point about the tangent to make the full circle, so
    // no second contact is needed.
    section.contact[0] = section.contact[1] = z;
    section.valid = true;
    if (nderiv >= 1) section.contact_deriv[0] = section.contact_deriv[1] = dz;
    if (nderiv >= 2) section.contact_deriv2[0] = section.contact_deriv2[1] = ddz;
    spine_derivatives(v, spine_derivs, section);
}

void rb_blend_spl_sur::check_safe_range(int) {
    // The pipe form touches no supports: its whole range is safe.
    if (!spine_ || zero_) return;
    // An unbounded range is replaced by the spine's own. If that is unbounded too, there is
    // nothing to sample and the range is left alone.
    if (!v_range_.finite()) v_range_ = spine_->param_range();
    if (!v_range_.finite()) return;
    // Where a support's foot runs onto its boundary the ball no longer touches it: the range
    // keeps the run of samples with a true section, its ends found again by bisection.
    constexpr int samples = 64;
    constexpr int bisections = 20;
    auto valid = [&](double v) {
        rb_section s;
        compute_section(v, 0, 0, 0, s, 0);
        return s.valid;
    };
    int first = -1, last = -1;
    for (int i = 0; i <= samples; ++i)
        if (valid(v_range_.interpolate(double(i) / samples))) {
            if (first < 0) first = i;
            last = i;
        }
    // No sample touches both sides, so the range becomes a default interval and the spine is left
    // as it is, there being nothing to fit over.
    if (first < 0) {
        v_range_ = interval();
        return;
    }
    // The end returned is always one that was tested as valid, or the sample it began from. With a
    // range of [0, 64] and valid samples 3 to 60, the lower end is sought between 3 and 2, to
    // within a millionth of that step.
    auto refine = [&](double good, double bad) {
        for (int k = 0; k < bisections; ++k) {
            const double mid = 0.5 * (good + bad);
            (valid(mid) ? good : bad) = mid;
        }
        return good;
    };
    const double step = v_range_.length() / samples;
    double lo = v_range_.start_pt() + first * step, hi = v_range_.start_pt() + last * step;
    if (first > 0) lo = refine(lo, lo - step);
    if (last < samples) hi = refine(hi, hi + step);
    v_range_ = interval(lo, hi);
    // The refit comes last because it fits over v_range_, which must already leave out the parts
    // where the ball does not touch.
    refit_spine();
}

namespace {
position true_centre(double v, const void* context) {
    rb_section s;
    static_cast<const rb_blend_spl_sur*>(context)->compute_section(v, 0, 0, 0, s, 0);
    return s.centre;
}
}  // namespace

void rb_blend_spl_sur::refit_spine() {
    // The spine handed in (an intersection curve) is only near the locus between its points:
    // it is replaced by a fit of the true centres over the range, keeping its parameter.
    const double want = 0.01 * resfit;
    double reached = 0.0;
    bs3_curve fitted =
        bs3_curve_approximate(true_centre, this, v_range_.start_pt(), v_range_.end_pt(), want, &reached);
    if (!fitted) return;
    // This fit has no tenfold allowance: if the tighter tolerance is missed, the old spine is
    // kept, and it remains usable because compute_section corrects its points anyway.
    if (!(reached <= want)) {
        bs3_curve_delete(fitted);
        return;
    }
    // The fit evaluates sections through the old spine, so that spine can be deleted only once the
    // fit is done. The tracker still refers to it and is rebuilt at once.
    delete spine_;
    spine_ = new intcurve(fitted, reached);
    tracker_ = rb_spine_tracker(spine_);
}

namespace {

position rb_point(double u, double v, const void* context) {
    const auto* def = static_cast<const rb_blend_spl_sur*>(context);
    rb_section s;
    def->compute_section(v, 0, 0, 0, s, 0);
    if (def->zero_curve()) {
        // Once round the spine's tangent from the zero curve's point.
        unit_vector axis(s.tangent);
        vector w = s.contact[0] - s.centre;
        double phi = 2.0 * M_PI * u;
        // This is the rotation of w about the axis, and it holds for w normal to the axis. With
        // the axis along z and w = (1, 0, 0), u = 0.25 gives (0, 1, 0). u = 0 and u = 1 give the
        // same point, so the section closes.
        return s.centre + std::cos(phi) * w + std::sin(phi) * (axis * w);
    }
    return arc_point(s.centre, s.tangent, s.contact[0], s.contact[1], def->radius(), u);
}

}  // namespace

bool rb_blend_spl_sur::approximate(const interval& range, double tol) {
    if (!range.finite() || !(range.length() > 0.0)) return false;
    double want = tol > 0.0 ? tol : resfit, reached = 0.0;
    bs3_surface made = bs3_surface_approximate(rb_point, this, par_box(interval(0.0, 1.0), range), want, &reached);
    if (!made) return false;
    if (!(reached <= 10.0 * want)) {
        bs3_surface_delete(made);
        return false;
    }
    // The old surface is given up only after the new one has been accepted, so a false result
    // leaves sur_, fitol_ and v_range_ as they were.
    bs3_surface_delete(sur_);
    sur_ = made;
    fitol_ = std::max(want, reached);
    v_range_ = range;
    // Closure 2 marks the surface periodic in v. This has to be repeated for each new fit, as the
    // mark belongs to the surface just replaced.
    if (closure_ == 2) bs3_surface_set_periodic_v(sur_);
    return true;
}

bool rb_blend_spl_sur::extend_approx_sf(double t0, double t1, double tol, int, const box&) {
    if (t1 < t0) std::swap(t0, t1);
    interval over(t0, t1);
    // A legal range set by find_stationary_pt also limits what may be fitted. The result covers
    // only the range asked for within it and replaces the old surface instead of being joined to
    // it.
    if (legal_set_) over = over & legal_range_;
    return approximate(over, tol);
}

bool rb_blend_spl_sur::make_approximating_surface(double tol, const interval* range, double, const box&) {
    // The caller's range comes first, then the current v range if it is bounded, then the spine's,
    // so spine_ is needed only in the last case.
    interval r = range ? *range : (v_range_.finite() ? v_range_ : spine_->param_range());
    return approximate(r, tol);
}

bool rb_blend_spl_sur::extend_v(const interval& range) {
    if (!spine_) return false;
    interval current = spine_->param_range();
    // Only an intcurve is extended, which also makes the cast valid; other curve types are
    // evaluated past their range as they are. The extension comes before the section tests, since
    // those evaluate the spine on the added parts.
    if (spine_->type() == intcurve_type && !(current >> range)) static_cast<intcurve*>(spine_)->extend(range);
    // The ball must still touch both supports on the parts added: a section that does not (past
    // the end of a bounded support) refuses the range at once, before any approximation.
    if (!zero_ && v_range_.finite()) {
        constexpr int samples = 4;
        // For a v range of [0, 10] extended to [-2, 10], the sections at -2, -1.5, -1, -0.5 and 0
        // are tested. The other end adds nothing, so its call returns true at once.
        auto rolls_over = [&](double a, double b) {
            if (!(b > a)) return true;
            for (int k = 0; k <= samples; ++k) {
                rb_section s;
                compute_section(a + (b - a) * k / samples, 0, 0, 0, s, 0);
                if (!s.valid) return false;
            }
            return true;
        };
        if (!rolls_over(range.start_pt(), v_range_.start_pt()) || !rolls_over(v_range_.end_pt(), range.end_pt()))
            return false;
    }
    return approximate(range, fitol_);
}

void rb_blend_spl_sur::transform(const transf& t) {
    spl_sur::transform(t);
    if (first_) *first_ *= t;
    if (second_) *second_ *= t;
    if (zero_) *zero_ *= t;
    if (spine_) *spine_ *= t;
    for (int k = 0; k < 2; ++k) {
        if (curves_[k]) *curves_[k] *= t;
        if (is_point_[k]) points_[k] *= t;
    }
    // Only the magnitude of the scaling is applied, because an offset's sign tells on which side
    // of its surface the centre lies: -2 under a scaling of 3 becomes -6.
    offset1_ *= std::fabs(t.scaling());
    offset2_ *= std::fabs(t.scaling());
}

namespace {
// The support kinds of an "rbentsur" record.
enum rb_support_kind { rb_support_surface = 0, rb_support_curve = 1, rb_support_point = 2 };
}  // namespace

void rb_blend_spl_sur::save_fields() const {
    if (entity_form()) {
        for (int k = 0; k < 2; ++k) {
            // The order of the tests matches the way a side's kind is told from its fields: a
            // surface is what remains when there is neither a curve nor a point, and it may then
            // be null.
            const int kind = curves_[k] ? rb_support_curve : is_point_[k] ? rb_support_point : rb_support_surface;
            write_int(kind);
            if (kind == rb_support_curve) save_curve(*curves_[k]);
            else if (kind == rb_support_point) write_position(points_[k]);
            else save_optional_surface_eq(support(k));
        }
        save_spine_fields();
        return;
    }
    save_optional_surface_eq(first_);
    save_optional_surface_eq(second_);
    // The pipe form has no supports; only then does its zero curve follow, so that records
    // of blends between supports are as they always were.
    if (!first_ && !second_) save_optional_curve(zero_);
    save_spine_fields();
}

// The fields after the supports, alike in both records.
void rb_blend_spl_sur::save_spine_fields() const {
    // restore_spine_fields reads these in the same order. The supports' parameter curves and the
    // legal range are not among the fields written.
    save_optional_curve(spine_);
    write_real(offset1_);
    write_real(offset2_);
    write_int(closure_);
    save_range(v_range_);
}

void rb_blend_spl_sur::restore_spine_fields() {
    delete spine_;
    spine_ = restore_optional_curve();
    offset1_ = read_real();
    offset2_ = read_real();
    closure_ = read_int();
    v_range_ = restore_range();
    // The old spine has just been deleted, so the tracker must be given the new one.
    tracker_ = rb_spine_tracker(spine_);
}

void rb_blend_spl_sur::restore_fields() {
    if (entity_record_) {
        for (int k = 0; k < 2; ++k) {
            const int kind = read_int();
            surface*& sf = k == 0 ? first_ : second_;
            if (kind == rb_support_curve) curves_[k] = restore_curve();
            else if (kind == rb_support_point) {
                is_point_[k] = true;
                points_[k] = read_position();
            } else if (kind == rb_support_surface) sf = restore_optional_surface_eq();
            else sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "rolling-ball support kind");
        }
        restore_spine_fields();
        // The checks wait until the whole record has been read. Each side needs something to
        // touch, the spine must be there, and the closure must be 0, 1 or 2.
        for (int k = 0; k < 2; ++k)
            if (!spine_ || !(support(k) || curves_[k] || is_point_[k]) || closure_ < 0 || closure_ > 2)
                sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "rolling-ball surface data");
        return;
    }
    delete first_;
    first_ = restore_optional_surface_eq();
    delete second_;
    second_ = restore_optional_surface_eq();
    delete zero_;
    // The zero curve is read under exactly the condition on which save_fields wrote it. Reading it
    // in any other case would take the spine's logical for the zero curve's and shift all that
    // follows.
    zero_ = !first_ && !second_ ? restore_optional_curve() : nullptr;
    restore_spine_fields();
    // Two forms are acceptable: a zero curve without supports, or both support surfaces. One
    // surface alone is refused.
    if (!spine_ || (!zero_ && (!first_ || !second_)) || closure_ < 0 || closure_ > 2)
        sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "rolling-ball surface data");
}

// ---- strip ------------------------------------------------------------------------------------

namespace {

struct strip_parts {
    const curve* c;
    const surface* sf;
    const pcurve* pc;
};

position strip_point(double u, double v, const void* context) {
    const auto* s = static_cast<const strip_parts*>(context);
    position p;
    s->c->eval(v, p);
    // A parameter curve, when there is one, gives the foot on the surface directly and must share
    // the curve's parameter. Without it the surface has to find the normal from the point. n is a
    // unit vector, so u is a distance.
    unit_vector n = (s->pc && !s->pc->empty()) ? s->sf->eval_normal(s->pc->eval_position(v)) : s->sf->point_normal(p);
    return p + u * n;
}

}  // namespace

strip_spl_sur::strip_spl_sur(const curve& c, const surface& sf, const pcurve* pc) {
    interval v = c.param_range();
    if (!v.finite() || !(v.length() > 0.0)) raise_blend_spline(SPLINE_BAD_SPLINE, "strip curve range");
    // The strip reaches equally far to both sides of the curve: a bounding box diagonal of 50
    // gives u from -5 to 5. The lower limit of 100 resabs keeps the strip of a tiny curve from
    // having no width.
    double reach = std::max(0.1 * c.bound(v).diagonal(), 100.0 * resabs);
    strip_parts parts{&c, &sf, pc};
    double reached = 0.0;
    bs3_surface made = bs3_surface_approximate(strip_point, &parts, par_box(interval(-reach, reach), v), resfit,
                                               &reached);
    // Only a missing surface is an error here. A fit that falls short of resfit is kept, and
    // fitol_ records how far off it is.
    if (!made) raise_blend_spline(SPLINE_FIT_FAILED, "strip surface");
    sur_ = made;
    fitol_ = std::max(resfit, reached);
    curve_ = c.make_copy();
    surf_ = sf.make_copy();
}

strip_spl_sur::strip_spl_sur(const strip_spl_sur& other)
    : spl_sur(other), curve_(copy_of(other.curve_)), surf_(copy_of(other.surf_)) {}

strip_spl_sur::~strip_spl_sur() {
    delete curve_;
    delete surf_;
}

void strip_spl_sur::transform(const transf& t) {
    spl_sur::transform(t);
    if (curve_) *curve_ *= t;
    if (surf_) *surf_ *= t;
}

void strip_spl_sur::save_fields() const {
    save_optional_curve(curve_);
    save_optional_surface_eq(surf_);
}

// Either part may be absent from the record. eval then uses the fitted surface, as it needs both
// the curve and the support.
void strip_spl_sur::restore_fields() {
    delete curve_;
    curve_ = restore_optional_curve();
    delete surf_;
    surf_ = restore_optional_surface_eq();
}

// The strip itself, not its fit: the curve's point moved along the support's normal there, so
// that the curve lies in the strip exactly and the strip's crossings with the support face's
// edges are the curve's own crossings. The fit (within resfit) bounds the strip and starts
// searches. Derivatives by central differences (steps from the parameter range).
void strip_spl_sur::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    if (!curve_ || !surf_ || !sur_) {
        spl_sur::eval(uv, pos, first, second);
        return;
    }
    auto at = [&](double u, double v) {
        // At u = 0 the result is the curve's own point. The normal comes from the support itself
        // because the strip keeps no parameter curve.
        position p;
        curve_->eval(v, p);
        return p + u * surf_->point_normal(p);
    };
    pos = at(uv.u, uv.v);
    if (!first && !second) return;
    // The steps are 1e-5 of the fitted surface's extent in each direction, so that they follow the
    // strip's size: a u range of 10 gives a step of 0.0001.
    const double hu = 1e-5 * bs3_surface_range_u(sur_).length(), hv = 1e-5 * bs3_surface_range_v(sur_).length();
    if (first) {
        first[0] = (at(uv.u + hu, uv.v) - at(uv.u - hu, uv.v)) / (2 * hu);
        first[1] = (at(uv.u, uv.v + hv) - at(uv.u, uv.v - hv)) / (2 * hv);
    }
    if (second) {
        // The entries are uu, uv and vv in that order. The strip is straight in u, so the first
        // comes out as zero apart from rounding; the mixed one takes its difference from the four
        // corners around the point.
        second[0] = ((at(uv.u + hu, uv.v) - pos) + (at(uv.u - hu, uv.v) - pos)) / (hu * hu);
        second[1] = ((at(uv.u + hu, uv.v + hv) - at(uv.u + hu, uv.v - hv)) -
                     (at(uv.u - hu, uv.v + hv) - at(uv.u - hu, uv.v - hv))) /
                    (4 * hu * hv);
        second[2] = ((at(uv.u, uv.v + hv) - pos) + (at(uv.u, uv.v - hv) - pos)) / (hv * hv);
    }
}

// The caller owns the spline returned. A failure to build the strip raises in the constructor, so
// null is not returned.
spline* stripc(const curve& c, const surface& sf, const pcurve* pc) { return new spline(new strip_spl_sur(c, sf, pc)); }

// ---- offset-meeting and projected curves ------------------------------------------------------

off_int_cur::off_int_cur(bs3_curve cur, double fitol, const surface& s1, const surface& s2, double offset1,
                         double offset2, bs2_curve p1, bs2_curve p2, const interval*, const interval*)
    : int_cur(cur, fitol, &s1, &s2, p1, p2), offset1_(offset1), offset2_(offset2) {}

void off_int_cur::save_fields() const {
    write_real(offset1_);
    write_real(offset2_);
}

void off_int_cur::restore_fields() {
    offset1_ = read_real();
    offset2_ = read_real();
}

proj_int_cur::proj_int_cur(const curve& source, const interval& range, bs3_curve cur, double fitol,
                           const surface* s1, const surface* s2, int flag, bs2_curve p1, bs2_curve p2,
                           const interval*)
    : int_cur(cur, fitol, s1, s2, p1, p2), source_(source.make_copy()), source_range_(range), flag_(flag) {}

proj_int_cur::proj_int_cur(const proj_int_cur& other)
    : int_cur(other), source_(copy_of(other.source_)), source_range_(other.source_range_), flag_(other.flag_) {}

proj_int_cur::~proj_int_cur() { delete source_; }

void proj_int_cur::transform(const transf& t) {
    int_cur::transform(t);
    if (source_) *source_ *= t;
}

// The first surface slot is the one replaced, since make_int_cur puts the projection target in the
// second. The surface is copied, but pc is stored as it is, so it passes to this curve and the
// caller must not delete it.
void proj_int_cur::set_other_surface(const surface& sf, bs2_curve pc) {
    delete surf1_;
    surf1_ = sf.make_copy();
    bs2_curve_delete(pcur1_);
    pcur1_ = pc;
}

void proj_int_cur::save_fields() const {
    save_optional_curve(source_);
    save_range(source_range_);
    write_int(flag_);
}

void proj_int_cur::restore_fields() {
    delete source_;
    source_ = restore_optional_curve();
    source_range_ = restore_range();
    flag_ = read_int();
}

// The source, target and other surface are kept as borrowed pointers and must outlive this object;
// make_int_cur builds the result from them. The parameter curve is fitted only when uvs is given.
proj_int_interp::proj_int_interp(const curve& source, const interval& range, const surface& target,
                                 const surface* other, int flag, int n, const position* pts, const vector* tans,
                                 const par_pos* uvs, double fitol)
    : curve_interp(n, fitol, 1, uvs ? 1 : 0), source_(&source), range_(range), target_(&target), other_(other),
      flag_(flag), has_uv_(uvs != nullptr) {
    set_obj(0, pts, tans);
    if (uvs) set_par(0, &target, uvs, nullptr);
}

void proj_int_interp::true_point(double, point_data& pt) const {
    // The foot on the target of the source curve's point nearest the approximation.
    double t = source_->param(pt.pos[0]);
    position p;
    source_->eval(t, p);
    position foot;
    unit_vector normal;
    par_pos found;
    const par_pos* guess = has_uv_ ? &pt.uv[0] : nullptr;
    surf_princurv curvature;
    target_->point_perp(p, foot, normal, curvature, guess, &found);
    pt.pos[0] = foot;
    if (has_uv_) pt.uv[0] = found;
}

// Null means that the fit produced no curve. Otherwise the target goes in the second slot with its
// parameter curve, and the other surface goes in the first without one.
int_cur* proj_int_interp::make_int_cur() {
    bs3_curve c = obj_bs(0);
    if (!c) return nullptr;
    bs2_curve p = has_uv_ ? par_bs(0) : nullptr;
    return new proj_int_cur(*source_, range_, c, obj_fitol(0), other_, target_, flag_, nullptr, p);
}

// ---- spine check and timing -------------------------------------------------------------------

bool check_curve_ok(const curve& c, interval& bad) {
    interval r = c.param_range();
    // A curve without a bounded, positive range cannot be sampled and passes as good. bad is
    // written only when the result is false.
    if (!r.finite() || !(r.length() > 0.0)) return true;
    constexpr int samples = 64;
    position p[samples + 1];
    vector d[samples + 1];
    double arc[samples + 1];
    for (int i = 0; i <= samples; ++i) {
        c.eval(r.interpolate(double(i) / samples), p[i], &d[i]);
        arc[i] = i == 0 ? 0.0 : arc[i - 1] + (p[i] - p[i - 1]).len();
    }
    auto at = [&](int i) { return r.interpolate(double(i) / samples); };
    for (int i = 1; i <= samples; ++i)
        if (d[i] % d[i - 1] < 0.0) {  // the tangent reverses: a cusp
            bad = interval(at(i - 1), at(i));
            return false;
        }
    // A part that comes back onto an earlier part, much nearer than the length run between.
    constexpr double approach = 0.02;
    for (int i = 0; i <= samples; ++i)
        for (int j = i + 3; j <= samples; ++j)
            if ((p[j] - p[i]).len() < approach * (arc[j] - arc[i])) {
                bad = interval(at(i), at(j));
                return false;
            }
    return true;
}

namespace {
// The static is set on first use, so a call to debug_time without debug_time_init measures from
// about that moment. The one start time is shared by all callers.
std::chrono::steady_clock::time_point& timer_start() {
    static std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}
}  // namespace

void debug_time_init() { timer_start() = std::chrono::steady_clock::now(); }

// Each call returns the seconds since the previous call or since debug_time_init and starts the
// next lap. The clock is read once, so no time is lost between laps.
double debug_time() {
    auto now = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(now - timer_start()).count();
    timer_start() = now;
    return seconds;
}

namespace {
// The bool exists so that its initialiser runs at start-up and registers the kinds before any
// record is read. Each name selects a factory for an empty object, which restore_fields then
// fills. The two rolling-ball names share one class and differ only in the record layout flag, so
// neither name can be swapped for the other.
const bool blend_kinds_registered = [] {
    register_spl_sur_kind("pipesur", []() -> spl_sur* { return new pipe_spl_sur(); });
    register_spl_sur_kind("rbblnsur", []() -> spl_sur* { return rb_blend_spl_sur::make_for_restore(false); });
    register_spl_sur_kind("rbentsur", []() -> spl_sur* { return rb_blend_spl_sur::make_for_restore(true); });
    register_spl_sur_kind("stripsur", []() -> spl_sur* { return new strip_spl_sur(); });
    register_int_cur_kind("offintcur", []() -> int_cur* { return new off_int_cur(); });
    register_int_cur_kind("projintcur", []() -> int_cur* { return new proj_int_cur(); });
    return true;
}();
}  // namespace
