// Curves across a face's surface between two positions: lines, arcs and conics on planes,
// latitude circles and generators on cones, great and small circles on spheres, longitudinal
// and latitudinal circles on tori, and otherwise a parameter-space line, cubic or conic whose
// image is fitted as an intcurve.
#include "rondix/curve_on_surface.hxx"

#include <cmath>
#include <memory>

#include "crossor/surf_surf.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/par_int_interp.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

// Builds a new curve between two positions on a surface, optionally leaving and arriving along
// given directions. make_curve_on_surface picks a method by surface type; cones and tori try exact
// circles or lines first, then share make_par_int_curve with the surface types that have no case
// of their own. Planes and spheres never reach that fallback. Directions, guesses and the aux and
// pcur outputs may be null references, so each is tested before use, and directions count only
// when both are given. A null result means no curve was made; otherwise the caller receives a
// newly allocated one.
bool tracing(int level) { return blend1_module_header.on(level); }

constexpr double two_pi = 6.28318530717958647692;

// The outputs asked for; each is written only when the caller gave it.
struct outputs {
    surface*& aux;
    pcurve*& pcur;
    // Takes ownership of the surface: it goes to the caller's reference if there is one, and is
    // deleted if not, so callers can pass a fresh allocation without testing.
    void set_aux(surface* s) {
        if (!is_null_ref(aux)) aux = s;
        else delete s;
    }
};

// A circular arc from a to b on the given circle, limited to their parameters.
curve* arc(const position& centre, const unit_vector& normal, const vector& major, double ratio, const position& a,
           const position& b) {
    auto* e = new ellipse(centre, normal, major, ratio);
    double ta = e->param(a), tb = e->param(b);
    // Keeps the range increasing when the arc crosses the parameter seam. With ta = 5.5 and tb =
    // 0.5, ta becomes about -0.78 and the arc runs from -0.78 to 0.5.
    if (ta > tb) ta -= two_pi;
    e->limit(interval(ta, tb));
    return e;
}

curve* on_plane(const position& a, const position& b, const plane& pl, const vector& dir_a, const vector& dir_b,
                bool both, outputs& out) {
    vector d = a - b;
    position m = b + d / 2.0;
    unit_vector n = pl.normal();
    if (!both) {
        // The auxiliary plane contains the line and the face normal, so it cuts the face at right
        // angles along the line.
        out.set_aux(new plane(m, normalise((b - a) * n)));
        return new straight(m, normalise(b - a));
    }
    // In-plane perpendiculars to the two directions. The centre of a circle tangent to both must
    // lie on the line through a along g and on the line through b along h.
    unit_vector g = normalise(dir_a * n), h = normalise(dir_b * n);
    double c = g % h;
    // The chord is perpendicular to both g and h, so both directions run along it and a straight
    // line meets them.
    if (std::fabs(d % g) < resabs && std::fabs(d % h) < resabs) {
        out.set_aux(new plane(m, g));
        return new straight(m, normalise(dir_a));
    }
    // Scaling by the chord length turns the angle between the directions into a distance that can
    // be compared with resabs.
    bool parallel = d.len() * std::fabs((dir_a * dir_b) % n) < resabs;
    if (!parallel && std::fabs(1.0 - c * c) > 0.0) {
        // Intersects the two perpendiculars. For a = (1,0), b = (0,1), dir_a = (0,1) and dir_b =
        // (-1,0), g is (1,0), h is (0,1) and c is 0; the step along h is -1, which puts the centre
        // at (0,0).
        position centre = b + h * (((d % h) - c * (d % g)) / (1.0 - c * c));
        double rho = (centre - a).len();
        // The crossing point is a circle's centre only if it is equally far from both ends;
        // otherwise the code goes on to a conic or cubic.
        if (rho > resabs && std::fabs((centre - b).len() - rho) < resabs) {
            unit_vector normal = ((dir_a * dir_b) % n) < 0 ? -n : n;
            // The major axis points at the chord's midpoint, which puts a and b on either side of
            // the arc's middle.
            vector major = rho * normalise(m - centre);
            // Sine 0 and cosine 1 make this cone a cylinder, standing on the plane along the arc.
            out.set_aux(new cone(centre, normal, major, 1.0, 0.0, 1.0));
            return arc(centre, normal, major, 1.0, a, b);
        }
    }
    bs3_curve bs = nullptr;
    bool conic = false;
    position corner;
    if (!parallel) {
        unit_vector nn = normalise(dir_a * dir_b);
        double denom = (dir_a * dir_b) % nn;
        // Solves a + pa * dir_a = b + pb * dir_b for the point where the end tangents cross. With
        // a = (0,0), b = (2,1), dir_a = (1,0) and dir_b = (0,1), pa is 2, pb is -1 and the corner
        // is (2,0).
        double pa = ((dir_b * d) % nn) / denom;
        double pb = ((dir_a * d) % nn) / denom;
        // A conic needs the corner clearly ahead of a and clearly behind b, hence pa positive and
        // pb negative. In other cases the curve would have to run backwards along a tangent, so
        // the cubic is used.
        conic = !(pa < 10 * resabs || pb > -10 * resabs);
        corner = a + pa * dir_a;
    }
    if (conic) {
        bs = bs3_curve_make_rho_conic(a, corner, b, 0.5);
    } else {
        position pts[2] = {a, b};
        unit_vector sa = normalise(dir_a), sb = normalise(dir_b);
        bs = bs3_curve_interp(2, pts, &sa, &sb);
    }
    if (bs == nullptr) return nullptr;
    bs3_curve_reparam(bs, 0.0, 1.0);
    auto* result = new intcurve(bs);
    out.set_aux(cross_surface(*result, pl));
    return result;
}

curve* on_sphere(const position& a, const position& b, const sphere& sp, const vector& dir_a, const vector& dir_b,
                 bool both, outputs& out) {
    position o = sp.centre();
    double r = sp.radius();
    position m = interpolate(0.5, a, b);
    bool great = !both;
    unit_vector j;
    if (both) {
        unit_vector h = normalise((a - o) * dir_a), i = normalise((b - o) * dir_b);
        // Here h and i are the normals of the great circles that each direction would follow. They
        // must agree in line and in sense for one great circle to serve both ends.
        great = (h * i).len() * std::fabs(r) < resabs && h % i > 0;
        if (great) j = normalise(h + i);
    } else {
        // With no directions, the great circle is the one in the plane of the centre and the two
        // ends.
        j = normalise((a - o) * (b - o));
    }
    if (great) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tUse a great circle");
        out.set_aux(new plane(o, sp.hollow() ? -j : j));
        return arc(o, j, std::fabs(r) * normalise(m - o), 1.0, a, b);
    }
    // True when the chord lies in a plane parallel to both directions, so one planar cut of the
    // sphere can meet both tangents.
    if (std::fabs((b - a) % (dir_b * dir_a)) < resabs) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tUse a non great circle");
        j = normalise(dir_a * dir_b);
        // Moves the sphere's centre along j into the cutting plane. On a unit sphere at the origin
        // with a = (0.8,0,0.6) and b = (0,0.8,0.6), k is (0,0,0.6) and the circle's radius is 0.8.
        position k = o + ((m - o) % j) * j;
        out.set_aux(new plane(k, sp.hollow() ? -j : j));
        return arc(k, j, (b - k).len() * normalise(m - k), 1.0, a, b);
    }
    // Neither circle fits, and this null goes back through make_curve_on_surface without a
    // parameter-space attempt.
    return nullptr;
}

}  // namespace

// Scores how well a parameter step d follows both end tangents, with shorter steps scoring higher.
// For ta = tb = (1,0), d = (2,0) gives 1 and d = (-4,0) gives -0.5. A zero step scores 0, which
// avoids the division.
double sim_fn(const par_vec& ta, const par_vec& tb, const par_vec& d) {
    double dd = d % d;
    double result = dd > 0 ? ((ta % d) + (tb % d)) / dd : 0.0;
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tsim_fn returning %g", result);
    return result;
}

// Works in parameter space: finds the end parameters, picks the way round any period, joins them
// with a line, cubic or conic, and fits a space curve to its image. If either the parameter curve
// or the fit fails, it returns null and leaves aux and pcur unwritten.
curve* make_par_int_curve(const position& a, const position& b, const surface* surf, const vector& dir_a,
                          const vector& dir_b, const par_pos& guess_a, const par_pos& guess_b, surface*& aux,
                          pcurve*& pcur) {
    if (surf == nullptr) return nullptr;
    par_pos pa = surf->param(a, is_null_ref(guess_a) ? nullptr : &guess_a);
    par_pos pb = surf->param(b, is_null_ref(guess_b) ? nullptr : &guess_b);
    double period_u = surf->periodic_u() ? surf->param_range_u().length() : 0.0;
    double period_v = surf->periodic_v() ? surf->param_range_v().length() : 0.0;
    // Bringing both ends into the base range first means that a single shift by one period covers
    // the other way round.
    if (period_u > 0) {
        pa.u = primary_value(pa.u, surf->param_range_u());
        pb.u = primary_value(pb.u, surf->param_range_u());
    }
    if (period_v > 0) {
        pa.v = primary_value(pa.v, surf->param_range_v());
        pb.v = primary_value(pb.v, surf->param_range_v());
    }
    par_vec d = pb - pa;
    bool both = !is_null_ref(dir_a) && !is_null_ref(dir_b);
    // Without directions the chord stands in for both tangents.
    par_vec pva = d, pvb = d;
    if (both) {
        pva = surf->param_unitvec(normalise(dir_a), pa);
        pvb = surf->param_unitvec(normalise(dir_b), pb);
    }
    auto unit = [](const par_vec& v) {
        double l = v.len();
        return l > 0 ? par_vec(v.du / l, v.dv / l) : par_vec();
    };
    par_vec ta = unit(pva), tb = unit(pvb);
    // Converts resabs to a parameter tolerance, using the mean parameter length of a unit step in
    // space at the two ends.
    double respar = (pva.len() + pvb.len()) * resabs / 2.0;
    // The shift opposes the sign of d, giving the route the other way round. With a period of
    // 6.28, a step of 5 becomes -1.28.
    double su = d.du > 0 ? -period_u : period_u;
    double sv = d.dv > 0 ? -period_v : period_v;
    if (period_u > 0 && period_v <= 0) {
        // With pa.u = 0.5, pb.u = 5.5 and both tangents along -u, the direct step scores -0.4 and
        // the shifted one about 1.56, so pb.u moves to about -0.78, outside the base range.
        if (sim_fn(ta, tb, d + par_vec(su, 0)) > sim_fn(ta, tb, d)) pb.u += su;
    } else if (period_v > 0 && period_u <= 0) {
        if (sim_fn(ta, tb, d + par_vec(0, sv)) > sim_fn(ta, tb, d)) pb.v += sv;
    } else if (period_u > 0 && period_v > 0) {
        par_vec shifts[4] = {par_vec(), par_vec(su, 0), par_vec(0, sv), par_vec(su, sv)};
        double vals[4];
        for (int k = 0; k < 4; ++k) vals[k] = sim_fn(ta, tb, d + shifts[k]);
        for (int k = 1; k < 4; ++k) {
            // Only a strict winner over all the others moves pb, so at most one shift is applied
            // and a tie leaves the ends as they are.
            bool strict = true;
            for (int q = 0; q < 4; ++q)
                if (q != k && !(vals[k] > vals[q])) strict = false;
            if (strict) pb = pb + shifts[k];
        }
    }
    d = pb - pa;
    double f = ta % tb;
    // How far the chord's end lies off each tangent line. Both must be small, and the tangents
    // must point the same way, for a straight parameter line to do.
    double ea = (d - (d % ta) * ta).len(), eb = (d - (d % tb) * tb).len();
    bs2_curve bs = nullptr;
    if (!both || (ea < respar && eb < respar && f > 0)) {
        bs = bs2_curve_make_line(pa, pb);
    } else {
        par_pos pts[2] = {pa, pb};
        double k = 1.0 - f * f;
        // Equal offsets or parallel tangents go straight to the cubic; for parallel tangents this
        // also avoids dividing by k = 0 below.
        bool cubic = std::fabs(ea - eb) < respar || k == 0.0;
        double qa = 0.0, qb = 0.0;
        if (!cubic) {
            // Distances along the tangents to their crossing point, signed as in on_plane. For d =
            // (2,1), ta = (1,0) and tb = (0,1), qa is 2 and qb is -1, so the conic's corner is pa
            // + (2,0).
            qa = ((d % ta) - f * (d % tb)) / k;
            qb = -((d % tb) - f * (d % ta)) / k;
            cubic = qa < 10 * resabs || qb > -10 * resabs;
        }
        bs = cubic ? bs2_curve_interp(2, pts, &ta, &tb) : bs2_curve_make_rho_conic(pa, pa + qa * ta, pb, 0.5);
    }
    if (bs == nullptr) return nullptr;
    // The fit below samples the interval 0 to 1, so the parameter curve must have that range.
    bs2_curve_reparam(bs, 0.0, 1.0);
    // The parameter curve is made whether or not the fit succeeds, and handed out with it.
    auto* pc = new pcurve(bs, 0.0, *surf);
    intcurve* result = par_int_interp(*pc, 5, interval(0.0, 1.0), resfit, 0);
    if (result == nullptr) {
        delete pc;
        return nullptr;
    }
    // A caller that asked for no pcurve gets none: the working one is dropped.
    if (!is_null_ref(pcur))
        pcur = pc;
    else
        delete pc;
    if (!is_null_ref(aux)) aux = cross_surface(*result, *surf);
    return result;
}

curve* make_curve_on_surface(const position& a, const position& b, const surface* surf, const vector& dir_a,
                             const vector& dir_b, const par_pos& guess_a, const par_pos& guess_b, surface*& aux,
                             pcurve*& pcur) {
    if (surf == nullptr) return nullptr;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nmake_curve_on_surface called for");
    // Coincident ends give no chord to normalise, so they are turned away before any surface case
    // runs.
    if ((a - b).len() < resabs) return nullptr;
    bool both = !is_null_ref(dir_a) && !is_null_ref(dir_b);
    outputs out{aux, pcur};
    curve* result = nullptr;
    switch (surf->type()) {
    case plane_type:
        // Zero vectors replace missing directions so that no null reference is passed on; the
        // helper reads them only when both is true.
        result = on_plane(a, b, static_cast<const plane&>(*surf), both ? dir_a : vector(), both ? dir_b : vector(), both,
                          out);
        break;
    case sphere_type:
        result = on_sphere(a, b, static_cast<const sphere&>(*surf), both ? dir_a : vector(), both ? dir_b : vector(),
                           both, out);
        break;
    case cone_type: {
        const auto& cn = static_cast<const cone&>(*surf);
        par_pos pa = cn.param(a), pb = cn.param(b);
        par_pos pm = interpolate(0.5, pa, pb);
        position mpos = cn.eval_position(pm);
        unit_vector axis = cn.direction();
        position o = cn.root_point();
        // Distance of the middle point from the axis. Multiplying by it turns parameter
        // differences into lengths for the resabs tests below.
        double rm = ((mpos - o) * axis).len();
        unit_vector h = normalise(b - a);
        bool dirs_round = !both || (std::fabs(dir_a % axis) < resnor && std::fabs(dir_b % axis) < resnor);
        // Equal u places both ends on one cross-section. Any given directions must also be
        // perpendicular to the axis, or the circle would not be tangent to them.
        if (std::fabs(pa.u - pb.u) * rm < resabs && dirs_round) {
            position q = o + ((mpos - o) % axis) * axis;
            unit_vector normal = normalise((q - a) * (q - b));
            if (both) {
                double x1 = ((a - q) * dir_a) % axis, x2 = ((a - q) * dir_b) % axis;
                if ((std::fabs(x1) > std::fabs(x2) ? x1 : x2) < 0) normal = -axis;
            }
            vector major = cn.radius_ratio() == 1.0 && !cn.cylinder() ? mpos - q
                           : cn.cylinder() ? cn.major_axis()
                                           : cn.major_axis() * (1 + ((mpos - o) % axis) * cn.sine_angle() / cn.cosine_angle());
            result = arc(q, normal, major, cn.radius_ratio(), a, b);
            out.set_aux(new plane(mpos, axis));
            if (!is_null_ref(pcur)) pcur = new pcurve(*result, result->param_range(), *surf, resfit);
        } else if (std::fabs(pa.v - pb.v) * rm < resabs &&
                   (!both || ((h * normalise(dir_a)).len() < resnor && (h * normalise(dir_b)).len() < resnor))) {
            auto* line = new straight(mpos, h);
            line->limit(interval(line->param(a), line->param(b)));
            result = line;
            out.set_aux(new plane(mpos, -axis));
            if (!is_null_ref(pcur)) pcur = new pcurve(*result, result->param_range(), *surf, resfit);
        } else {
            result = make_par_int_curve(a, b, surf, dir_a, dir_b, guess_a, guess_b, aux, pcur);
        }
        break;
    }
    case torus_type: {
        const auto& t = static_cast<const torus&>(*surf);
        position o = t.centre();
        unit_vector axis = t.normal();
        double big = t.major_radius();
        position m = interpolate(0.5, a, b);
        double za = (a - o) % axis, zb = (b - o) % axis;
        if (std::fabs(za - zb) < resabs &&
            (!both || ((dir_a * axis).len() * big < resabs && (dir_b * axis).len() * big < resabs))) {
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tMake a longitudinal circle");
            position l = o + za * axis;
            unit_vector normal = (((a - l) * (b - l)) % axis) > 0 ? -axis : axis;
            out.set_aux(new plane(l, -normal));
            result = arc(l, normal, (b - l).len() * normalise(m - l), 1.0, a, b);
            break;
        }
        // Normal of the plane through the torus centre and both ends. If it is perpendicular to
        // the axis, that plane contains the axis and cuts the tube in circles.
        unit_vector i = normalise((b - o) * (a - o));
        if (std::fabs(i % axis) * big < resabs &&
            (!both || (std::fabs(dir_a % i) * big < resabs && std::fabs(dir_b % i) * big < resabs))) {
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tMake a latitudinal circle");
            unit_vector normal = both ? normalise(dir_a * dir_b) : i;
            // Centre of the tube's cross-section: the double cross product removes the axial part
            // of m - o. With the centre at the origin, axis z, major radius 5 and m = (5.5,0,0.5),
            // l is (5,0,0).
            position l = o + big * normalise(axis * ((m - o) * axis));
            out.set_aux(new plane(l, t.hollow() ? -axis : axis));
            result = arc(l, normal, (b - l).len() * normalise(m - l), 1.0, a, b);
            break;
        }
        result = make_par_int_curve(a, b, surf, dir_a, dir_b, guess_a, guess_b, aux, pcur);
        break;
    }
    // Surface types without an exact case go straight to the parameter-space fit, which needs only
    // the general surface interface.
    default:
        result = make_par_int_curve(a, b, surf, dir_a, dir_b, guess_a, guess_b, aux, pcur);
        break;
    }
    if (tracing(30))
        vorn_fprintf(debug_file_ptr, result != nullptr ? "\ncurve_on_surf made is " : "\n\tno curve_on_surf made");
    return result;
}
