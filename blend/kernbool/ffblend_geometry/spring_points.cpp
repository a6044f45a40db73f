// The shared helpers of the blend geometry builders: perp, the directed crossing of a curve
// with a surface, spring points on a cutting plane and the curvature check of a blend
// around a curved spine.
#include "rondix/spring_points.hxx"

#include <cmath>

#include "../blend_trace.hxx"
#include "crossor/intersections.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

using blend_trace::debug_position;
using blend_trace::debug_vector;

// Returns a unit vector at right angles to v, with no preference among the possible ones. The case
// split keeps the result from vanishing: for v = (0,0,1) the second form would be zero, so the
// first gives (1,0,0), while (0.6,0.8,0) gives (0.8,-0.6,0). On a tie with z, the second form
// still has a non-zero component.
unit_vector perp(const unit_vector& v) {
    const double ax = std::fabs(v.x()), ay = std::fabs(v.y()), az = std::fabs(v.z());
    if (az > ax && az > ay) return unit_vector(v.z(), 0.0, -v.x());
    return unit_vector(v.y(), -v.x(), 0.0);
}

namespace {

// Tangent contact counts with its side, so a curve that touches the surface as it crosses is
// classed like a plain crossing.
bool outside_class(curve_surf_rel rel) { return rel == curve_out || rel == curve_out_tangent; }
bool inside_class(curve_surf_rel rel) { return rel == curve_in || rel == curve_in_tangent; }

// Entering (out_in 1): from outside to inside; leaving (0): from inside to outside.
bool wanted(const curve_surf_int* x, int out_in) {
    if (out_in == 1) return outside_class(x->low_rel) && inside_class(x->high_rel);
    return inside_class(x->low_rel) && outside_class(x->high_rel);
}

// Crossings dropped from the head of the list: those that plainly go the other way.
bool skipped_at_head(const curve_surf_int* x, int out_in) {
    // This is looser than the negation of wanted: a crossing with an undecided side is not dropped
    // here, although wanted would refuse it.
    if (out_in == 1) return inside_class(x->low_rel) || outside_class(x->high_rel);
    return outside_class(x->low_rel) || inside_class(x->high_rel);
}

const curve_surf_int* choose_crossing(const curve_surf_int* list, const position& near_pos,
                                      const int& out_in) {
    // A null reference for out_in means that direction does not matter, and the list is then
    // neither trimmed nor filtered.
    const bool directed = !is_null_ref(out_in);
    const curve_surf_int* candidate = list;
    if (directed)
        while (candidate && skipped_at_head(candidate, out_in)) candidate = candidate->next;
    // Without a near position the first remaining crossing is the answer; if the trimming used up
    // the list, the answer is null.
    if (!candidate || is_null_ref(near_pos)) return candidate;
    double best = (candidate->int_point - near_pos).len();
    // The head candidate sets the distance to beat even when one of its sides is undecided, but
    // later crossings must pass wanted to replace it. Equal distances keep the earlier one.
    for (const curve_surf_int* x = candidate->next; x; x = x->next) {
        if (directed && !wanted(x, out_in)) continue;
        const double d = (x->int_point - near_pos).len();
        if (d < best) {
            best = d;
            candidate = x;
        }
    }
    return candidate;
}

}  // namespace

// Returns 1 when a crossing was chosen, else 0, also for a null curve or surface. The region,
// near_pos, out_in, param and pos may each be NULL_REF; the two outputs keep their old values when
// nothing is found.
int pos_from_cur_sur(const curve* c, const surface* s, const box& region, const position& near_pos,
                     const int& out_in, parameter& param, position& pos) {
    const bool trace = blending_module_header.on(40);
    if (trace) {
        vorn_printf("\npos_from_cur_sur for curve ");
        debug_pointer(c, debug_file_ptr);
        vorn_printf(" and surface ");
        debug_pointer(s, debug_file_ptr);
        if (s) {
            vorn_printf("\n\tsurf is ");
            s->debug("", debug_file_ptr);
        }
        if (!is_null_ref(near_pos)) {
            vorn_printf("\n\tnear_pos ");
            debug_position(near_pos, debug_file_ptr);
        }
        if (!is_null_ref(out_in)) vorn_printf("\n\tout_in %s", out_in ? "T" : "F");
        vorn_printf("\n");
    }
    int found = 0;
    if (c && s) {
        const box& within = is_null_ref(region) ? box::infinite() : region;
        curve_surf_int* list = int_cur_sur(*c, *s, curve_bounds(*c), within);
        if (const curve_surf_int* chosen = choose_crossing(list, near_pos, out_in)) {
            found = 1;
            // The chosen record lives in the list, so its values have to be taken before the list
            // is deleted.
            if (!is_null_ref(param)) param = chosen->param;
            if (!is_null_ref(pos)) pos = chosen->int_point;
        }
        delete_curve_surf_ints(list);
    }
    if (trace) {
        vorn_printf("\npos_from_cur_sur ending %s ", found ? "T" : "F");
        if (found && !is_null_ref(param)) vorn_printf(" param %g", static_cast<double>(param));
        if (found && !is_null_ref(pos)) {
            vorn_printf(" at ");
            debug_position(pos, debug_file_ptr);
        }
    }
    return found;
}

namespace {

// The point of one cross-section element on the plane; false for an unset element or a
// curve that misses the plane.
bool element_on_plane(const point_cur& element, const plane& p, const box& region, int out_in,
                      position& at) {
    // A point element is returned as it stands, without a test that it lies on the plane.
    if (element.is_point()) {
        at = element.pos();
        return true;
    }
    if (!element.is_curve()) return false;
    return pos_from_cur_sur(element.cur(), &p, region, p.root_point(), out_in, NULL_REF, at) == 1;
}

}  // namespace

int find_spring_points(ffblend_geom* g, const plane& p, const box& region, position& left,
                       position& right, position& centre) {
    const bool trace = blending_module_header.on(40);
    if (trace) {
        vorn_printf("\n\tfind_spring_points: on_plane ");
        vorn_printf("at ");
        debug_pointer(&p, debug_file_ptr);
        vorn_printf("\n");
        p.debug("", debug_file_ptr);
    }
    // Passing NULL_REF for an output says that it is not wanted, and it then counts as found. A
    // null g fails each output that is wanted.
    const bool want_left = !is_null_ref(left);
    const bool want_right = !is_null_ref(right);
    const bool want_centre = !is_null_ref(centre);
    bool left_ok = !want_left, right_ok = !want_right, centre_ok = !want_centre;
    if (g) {
        // The springs are picked by opposite crossing directions: the left one where it enters the
        // plane's inside, the right one where it leaves it, as the spine does. Reversing a curve
        // therefore changes which crossing qualifies.
        if (want_left) left_ok = element_on_plane(g->left_spring, p, region, /*out_in=*/1, left);
        if (want_right) right_ok = element_on_plane(g->right_spring, p, region, /*out_in=*/0, right);
        if (want_centre) centre_ok = element_on_plane(g->spine, p, region, /*out_in=*/0, centre);
    }
    if (trace) {
        auto ok = [](bool b) { return b ? "ok" : "not ok"; };
        vorn_printf("\n\tfind_spring_points:");
        vorn_printf("\n\tleft %s right %s centre %s", ok(left_ok), ok(right_ok), ok(centre_ok));
        const struct {
            bool show;
            const char* title;
            const position* at;
        } lines[] = {{want_left && left_ok, "\n\t\tleft pos ", &left},
                     {want_right && right_ok, "\n\t\tright pos ", &right},
                     {want_centre && centre_ok, "\n\t\tcentre pos ", &centre}};
        for (const auto& line : lines) {
            // An entry may hold the address of a NULL_REF argument, so `show` has to be tested
            // before `at` is used.
            if (!line.show) continue;
            vorn_printf("%s", line.title);
            debug_position(*line.at, debug_file_ptr);
        }
    }
    // A 0 does not mean that the outputs are untouched: those found before or after a failing one
    // have already been written.
    return left_ok && right_ok && centre_ok;
}

namespace {

// The test parameters are chosen by the rounded half and quarter turns, not by the doubles
// nearest pi and pi/2.
constexpr double two_pi = 6.283185307179586;

// Whether some value x + 2 pi k lies in [t0, t1]: the parameter range of a closed spine
// circle holds a parameter in any of its periods.
bool periodic_range_contains(double t0, double t1, double x) {
    // Moves x by whole periods to its first value not below t0. For x = 0, the range 5..7 gives
    // 6.283 and holds it; the range 1..3 also gives 6.283, which lies beyond its end.
    const double shifted = x + two_pi * std::ceil((t0 - x) / two_pi);
    return shifted <= t1;
}

// The one parameter at which an elliptical spine is tested.
double elliptical_test_param(double t0, double t1) {
    // The ends of the major axis, at 0 and half a turn, are preferred. The value returned may lie
    // a period away from t0..t1, which is harmless on a closed ellipse because it names the same
    // point.
    if (periodic_range_contains(t0, t1, 0.0)) return 0.0;
    if (periodic_range_contains(t0, t1, -rounded_half_turn)) return -rounded_half_turn;
    const double m = 0.5 * (t0 + t1);
    // With neither axis end in the range, one of its limits is tested. For 0.5..1.5 the middle is
    // 1 and the result 0.5, the limit nearer 0; for 2..3 it is 3, nearer half a turn; for -3..-2
    // it is -3.
    if (m > 0.0 && m <= rounded_quarter_turn) return t0;
    if (m <= -rounded_half_turn) return t1;
    if (m > -rounded_half_turn && m <= -rounded_quarter_turn) return t0;
    return t1;
}

// Holds one cross-section of the blend: the two spring points, the spine point, the vectors from
// the spine to each spring, and the spine's curvature vector and direction.
struct cvtr_sample {
    position left, right, spine;
    vector left_diff, right_diff, curvature;
    unit_vector tangent;
};

// All three curves are evaluated at the same t, so the springs and the spine must share one
// parametrization; otherwise the differences would join points of different cross-sections.
cvtr_sample sample_at(const curve& left, const curve& right, const curve& spine, double t) {
    cvtr_sample s;
    s.left = left.eval_position(t);
    s.right = right.eval_position(t);
    s.spine = spine.eval_position(t);
    s.left_diff = s.left - s.spine;
    s.right_diff = s.right - s.spine;
    s.curvature = spine.eval_curvature(t);
    s.tangent = spine.eval_direction(t);
    return s;
}

void trace_sample(int i, double t, double kappa, const cvtr_sample& s, const unit_vector& dir) {
    vorn_printf("\n\n\ti=%d par %g cvtr %g", i, t, kappa);
    const struct {
        const char* title;
        const vector* v;
    } vectors[] = {{"\n\tleft_diff ", &s.left_diff}, {"\n\tright_diff ", &s.right_diff},
                   {"\n\tspine_dir ", &s.tangent}, {"\n\tcvtr_dir ", &dir}};
    const struct {
        const char* title;
        const position* p;
    } points[] = {{"\n\tspine_pnt ", &s.spine}, {"\n\tleft_pnt ", &s.left}, {"\n\tright_pnt ", &s.right}};
    for (const auto& p : points) {
        vorn_printf("%s", p.title);
        debug_position(*p.p, debug_file_ptr);
    }
    for (const auto& v : vectors) {
        vorn_printf("%s", v.title);
        debug_vector(*v.v, debug_file_ptr);
    }
}

// Whether the blend folds at one sample. A spine curving towards the region between the
// springs limits the curvature to the blend's own; otherwise the nearer spring's reach across
// the curvature direction does.
bool sample_fails(const cvtr_sample& s, double kappa, double radius, bool trace) {
    // The direction points to the spine's centre of curvature, so l_comp and r_comp measure how
    // far each spring reaches towards it. The caller has already skipped curvatures too small to
    // give a direction.
    const unit_vector dir(s.curvature);
    const double l_comp = s.left_diff % dir;
    const double r_comp = s.right_diff % dir;
    // Records which way the turn from left to right goes about the tangent, so that the test for
    // lying between them works for either order of the springs.
    const double sense = ((s.left_diff * s.right_diff) % s.tangent) > 0.0 ? 1.0 : -1.0;
    if (trace) vorn_printf("\n\tl_comp %g r_comp %g", l_comp, r_comp);
    // Springs that meet within resabs leave a cross-section with no width, and such a sample
    // passes.
    if ((s.left - s.right).len() < resabs) return false;
    // If neither spring reaches towards the centre, the sample passes. Beyond this line the larger
    // component exceeds resnor, which keeps the division by inner sound.
    if (!(l_comp > resnor) && !(r_comp > resnor)) return false;
    const double l_ang = (s.left_diff * dir) % s.tangent;
    const double c_cross_r = (dir * s.right_diff) % s.tangent;
    // Both products agree with sense when dir lies between the springs. With left = x, right = y
    // and tangent = z, the diagonal (1,1,0) does, while (1,-1,0) fails the first product and falls
    // through to the spring test.
    if (l_ang * sense > 0.0 && c_cross_r * sense > 0.0) {
        if (trace) {
            vorn_printf("\n\tl_ang %g", l_ang);
            vorn_printf("\n\tr_ang %g", -c_cross_r);
            vorn_printf("\n\tequator cvtr %g", kappa);
        }
        // Between the springs the limit is the radius itself: with radius 2 a curvature of 0.6
        // exceeds 0.5 and fails, while exactly 0.5 passes.
        return kappa > 1.0 / radius;
    }
    const double inner = l_comp > r_comp ? l_comp : r_comp;
    if (trace) vorn_printf("\n\tinner comp %g", inner);
    // Fails when the spring reaches past the centre of curvature: a reach of 4 allows a curvature
    // up to 0.25, so 0.3, whose centre is about 3.33 away, is too tight.
    return 1.0 / inner < kappa;
}

}  // namespace

int check_blgeom_cvtr_ok(const curve* left, const curve* right, const curve* spine, double radius,
                         int points, double t0, double t1) {
    const bool trace = blending_module_header.on(40);
    const double blend_cvtr = 1.0 / radius;
    if (trace) vorn_printf("\ntesting curvature: bl_cvtr %g at %d points", blend_cvtr, points);
    // Below this curvature the spine is treated as straight and the sample passes untested, which
    // also avoids taking a direction from a near-zero vector.
    const double straight_cvtr = resnor / resabs;
    // Samples start at t0 and stop one step short of t1: four points over 0..8 test 0, 2, 4 and 6.
    double step = (t1 - t0) / points;
    double start = t0;
    // A missing curve gives the result 0 straight away, and the first failing sample likewise ends
    // the loop.
    bool ok = left && right && spine;
    if (ok && spine->type() == ellipse_type) {
        // The loop then runs once with i = 0, so step plays no part and only the chosen parameter
        // is tested.
        points = 1;
        start = elliptical_test_param(t0, t1);
        if (trace) vorn_printf("\n\telliptical spine: just test at par=%g", start);
    }
    for (int i = 0; ok && i < points; ++i) {
        const double t = start + i * step;
        const cvtr_sample s = sample_at(*left, *right, *spine, t);
        const double kappa = s.curvature.len();
        if (kappa < straight_cvtr) continue;
        if (trace) trace_sample(i, t, kappa, s, unit_vector(s.curvature));
        if (sample_fails(s, kappa, radius, trace)) ok = false;
    }
    if (trace) vorn_printf("\ntesting curvature: result %sok\n", ok ? "" : "not ");
    return ok ? 1 : 0;
}
