// Curvature estimation (docs/faceting.md, "Edge discretisation and curvature estimation").
#include "pipeline/surface_curvature.hxx"

#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
#include "mesh_engine/control_sampler.hxx"
#include "solcore/cone.hxx"
#include "solcore/spline.hxx"
#include "solcore/curve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/values.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Fills a SURFACE_PROP with radii, speeds and scales per parameter direction, and answers pole and
// polygon questions. The dispatching yf_get_max_curvature picks the routine by surface type:
// sphere, torus and plane are filled in closed form, a cone is measured from eight points on it,
// and a spline goes through several stages. There the control net is sampled, samples on collapsed
// ends are moved, the rest of the record is swept from parameter lines, and gaps are then filled
// with defaults. That order matters, because the sweeps use the moved samples and the defaults
// depend on the speeds the sweeps found.
void set_all(SURFACE_PROP& prop, double v_side, double u_side) {
    prop.v_radius = prop.v_speed = prop.v_scale = prop.v_sag_radius = prop.v_max_speed = v_side;
    prop.u_radius = prop.u_speed = prop.u_scale = prop.u_sag_radius = prop.u_max_speed = u_side;
}

}  // namespace

void yf_get_max_curvature(const SPHERE* sphere, const PAR_BOX&, SURFACE_PROP& prop) {
    const double r = std::fabs(sphere->radius());
    set_all(prop, r, r);
}

// The v side gets the distance from the axis to the outer equator, the u side the tube radius. The
// absolute minor radius is added to the signed major one: major 5 and minor -2 give 7 and 2, while
// major -1 and minor 3 give 2 and 3.
void yf_get_max_curvature(const TORUS* torus, const PAR_BOX&, SURFACE_PROP& prop) {
    const double b = std::fabs(torus->minor_radius());
    const double a = std::fabs(b + torus->major_radius());
    set_all(prop, a, b);
}

void yf_get_max_curvature(const PLANE*, const PAR_BOX&, SURFACE_PROP& prop) {
    // A radius of 0 stands for a direction without bending, as it does along the straight side of
    // a cone. It must not be read as a very sharp curve.
    prop.u_radius = prop.v_radius = prop.u_sag_radius = prop.v_sag_radius = 0.0;
    prop.u_speed = prop.v_speed = prop.u_scale = prop.v_scale = prop.u_max_speed = prop.v_max_speed = 1.0;
}

void yf_get_max_curvature(const CONE* cone, const PAR_BOX& box, SURFACE_PROP& prop) {
    const surface& eq = cone->equation();
    // Four points a quarter period apart are taken round the cone at both u ends of the box. They
    // start at the box's low v but go all the way round, so the v extent of the box has no
    // influence on the result.
    const double q = 0.25 * eq.param_period_v();
    const PAR_POS lo = box.low(), hi = box.high();
    position p[4], r[4];
    for (int k = 0; k < 4; ++k) {
        p[k] = eq.eval_position(par_pos(lo.u, lo.v + k * q));
        r[k] = eq.eval_position(par_pos(hi.u, lo.v + k * q));
    }
    // Points 0 and 2 lie opposite each other, as do 1 and 3, so half their distance is a radius of
    // the cross-section. The larger of the two u ends counts, which makes a box reaching the apex
    // take its radii from the wide end.
    const double r1 = std::max((p[0] - p[2]).len(), (r[0] - r[2]).len()) / 2.0;
    const double r2 = std::max((p[1] - p[3]).len(), (r[1] - r[3]).len()) / 2.0;
    const double rmax = std::max(r1, r2), rmin = std::min(r1, r2);
    const double slant = std::max((r[0] - p[0]).len(), (r[1] - p[1]).len());
    const double span = std::fabs(hi.u - lo.u);
    // Model length of the side per unit of u. A box with almost no u extent would divide by nearly
    // zero, so unit speed is used for it.
    const double k = span > resabs ? slant / span : 1.0;
    // An elliptical section is treated cautiously both ways: the smaller radius describes the
    // bending and the larger one the speed. Half-widths 4 and 2 give a v radius of 2 and a v speed
    // of 4.
    prop.v_radius = prop.v_sag_radius = rmin;
    prop.u_radius = prop.u_sag_radius = 0.0;
    prop.u_speed = prop.u_scale = prop.u_max_speed = k;
    prop.v_speed = prop.v_scale = prop.v_max_speed = rmax;
}

namespace {

// The resabs in force when the library was loaded: the floor of the spline radius.
const double resabs_at_load = resabs;

std::vector<PAR_POS> samples_of(Sampler& sampler) {
    DAPAR_POS list;
    sampler.GetSamplingParams(list);
    std::vector<PAR_POS> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(*list.element(i));
    return out;
}

// The control net sampled along u and along v, the samples moved off collapsed ends and the
// record filled from the parameter lines through them.
void spline_curvature(const spline& sp, const PAR_BOX& box, SURFACE_PROP& prop, double surface_tol,
                      double normal_tol) {
    // The net owns the point and knot arrays. The raw pointers handed to both samplers are valid
    // only while it lives, so it has to stay in scope until sampling is over.
    const bs_surface_arrays net = bs3_surface_arrays(sp.sur());
    const int num_u = net.num_u, num_v = net.num_v, degree_u = net.degree_u, degree_v = net.degree_v;
    const int num_uknots = net.num_uknots, num_vknots = net.num_vknots, pole_u = net.pole_u, pole_v = net.pole_v;
    position* points = net.points.get();
    double* uknots = net.uknots.get();
    double* vknots = net.vknots.get();
    // The floor grows slowly with the body: a size of 1000 gives about 9.8 * 0.001 = 0.0098. For a
    // tiny or zero body size the tolerance takes over, so the floor does not sink to zero.
    const double floor_radius = std::max(std::pow(prop.body_size, 0.33) * 0.001, resabs_at_load);
    Sampler along_u(points, num_u, num_v, degree_u, degree_v, uknots, vknots, num_uknots, num_vknots, SAMPLE_ALONG_U,
                    prop.face_size, prop.body_size, pole_u, pole_v);
    Sampler along_v(points, num_u, num_v, degree_u, degree_v, uknots, vknots, num_uknots, num_vknots, SAMPLE_ALONG_V,
                    prop.face_size, prop.body_size, pole_u, pole_v);
    // The directions cross here: the sampler along u is given the v sag radius and the sampler
    // along v the u one. The sweep later leaves these two fields alone, so what is in them after
    // sampling is final.
    along_u.DoSampling(prop.v_sag_radius, surface_tol, normal_tol, floor_radius);
    along_v.DoSampling(prop.u_sag_radius, surface_tol, normal_tol, floor_radius);
    if (prop.sense) {
        along_u.FlipMarks();
        along_v.FlipMarks();
    }
    YF_SPLINE_SAMPLES samples;
    samples.along_u = samples_of(along_u);
    samples.along_v = samples_of(along_v);
    // With no knots the range keeps its default of 0 to 1, which still gives the later mapping a
    // nonzero width.
    if (num_uknots > 0) {
        samples.u_knot_low = uknots[0];
        samples.u_knot_high = uknots[num_uknots - 1];
    }
    if (num_vknots > 0) {
        samples.v_knot_low = vknots[0];
        samples.v_knot_high = vknots[num_vknots - 1];
    }
    // The directions cross again. The samples along v are used on v lines at a fixed u, so it is
    // their u that must not sit on a collapsed u end: the line there shrinks to a point and has no
    // speed. The same holds for v in the other list.
    yf_adjust_spline_end_samples(samples.along_v, 0, pole_u, samples.u_knot_low, samples.u_knot_high);
    yf_adjust_spline_end_samples(samples.along_u, 1, pole_v, samples.v_knot_low, samples.v_knot_high);
    yf_spline_curvature_from_samples(sp, box, samples, prop);
}

}  // namespace

void yf_get_max_curvature(const SURFACE* surface, const PAR_BOX& box, YF_PAR_TRANS*, SURFACE_PROP& prop,
                          double& u_step, double& v_step, double surface_tol, double normal_tol) {
    u_step = v_step = 0.0;
    if (is_SPHERE(surface)) {
        yf_get_max_curvature(static_cast<const SPHERE*>(surface), box, prop);
        // Step limits apply where a direction goes round. The torus has the same limit both ways,
        // the sphere half of it in u, and the cone a limit in v alone because its u runs along
        // straight sides. Plane, spline and other surfaces keep the 0 set above.
        u_step = rounded_quarter_turn / 2.0;
        v_step = rounded_quarter_turn;
    } else if (is_TORUS(surface)) {
        yf_get_max_curvature(static_cast<const TORUS*>(surface), box, prop);
        u_step = v_step = rounded_quarter_turn;
    } else if (is_CONE(surface)) {
        yf_get_max_curvature(static_cast<const CONE*>(surface), box, prop);
        v_step = rounded_quarter_turn;
    } else if (is_PLANE(surface)) {
        yf_get_max_curvature(static_cast<const PLANE*>(surface), box, prop);
    } else if (is_SPLINE(surface)) {
        // Spline speeds and curvatures come from samples chosen on the control net; a spline
        // without a B-spline surface would leave the record claiming a flat, unit-speed
        // surface, so the request fails instead.
        const auto* sp = dynamic_cast<const spline*>(&surface->equation());
        if (sp == nullptr || sp->sur() == nullptr) sys_error(yf_curvature_error(YF_CURVATURE_NO_SPLINE_SAMPLING));
        spline_curvature(*sp, box, prop, surface_tol, normal_tol);
    } else {
        prop.u_radius = prop.v_radius = prop.u_sag_radius = prop.v_sag_radius = 0.0;
        prop.u_speed = prop.v_speed = prop.u_scale = prop.v_scale = 1.0;
    }
}

namespace {

// The singular flags of the ends of the u range taken to the surface's parameters, in the
// surface's order.
void surface_singular_u(const SURFACE* entity, const INTERVAL& u_range, int& low_singular, int& high_singular,
                        int sense) {
    low_singular = high_singular = 0;
    if (entity == nullptr || !entity->has_equation()) return;
    double lo = u_range.start_pt(), hi = u_range.end_pt();
    // Negating a range also reverses it, so the ends trade places: 2 to 5 becomes -5 to -2. The
    // old start has to be saved before it is overwritten.
    if (sense < 0) {
        const double start = lo;
        lo = -hi;
        hi = -start;
    }
    const surface& eq = entity->equation();
    // These answers stand for surfaces other than cones, and also for a cone whose sine is zero,
    // which is a cylinder and has no apex to compare with.
    low_singular = eq.singular_u(lo) ? 1 : 0;
    high_singular = eq.singular_u(hi) ? 1 : 0;
    if (!is_CONE(entity)) return;
    const auto* c = dynamic_cast<const cone*>(&eq);
    if (c == nullptr) return;
    double sine = c->sine_angle();
    // A negative cosine turns the direction in which the cone narrows, so the sign is moved into
    // the sine before the apex is computed.
    if (c->cosine_angle() < 0.0) sine = -sine;
    if (sine == 0.0) return;
    // The apex lies where 1 + u * sine vanishes. A sine of 0.5 puts it at u = -2, and at u = 2
    // when the u direction is reversed.
    double apex = -1.0 / sine;
    if (c->reverse_u()) apex = -apex;
    // Within this distance of the apex parameter an end is the apex itself.
    constexpr double apex_tol = 1e-7;
    // The distance test replaces both earlier answers instead of adding to them, so for a true
    // cone only closeness to the apex counts.
    low_singular = std::fabs(lo - apex) <= apex_tol ? 1 : 0;
    high_singular = std::fabs(hi - apex) <= apex_tol ? 1 : 0;
}

}  // namespace

// The flags are those of the ends of `u_range` as given (the mesh frame's low and high ends, which
// is how every caller reads them): with a negative sense the range is taken to the surface's
// parameters as (-end, -start), whose low end is the range's high end.
void yf_check_singular_u(const SURFACE* entity, const INTERVAL& u_range, int& low_singular, int& high_singular,
                         int sense) {
    // The helper answers in the surface's order. For a range of 2 to 5 with negative sense and a
    // pole at surface parameter -5, it raises the low flag; the swap then moves it to the high
    // flag, which belongs to the end at 5.
    surface_singular_u(entity, u_range, low_singular, high_singular, sense);
    if (sense < 0) std::swap(low_singular, high_singular);
}

// Sums the cross products of each point with its predecessor, closing the loop through the modulo.
// The next point comes first in the product, so the unit square (0,0), (1,0), (1,1), (0,1) sums to
// -2 along z and yields (0, 0, -1). Null points or an empty count leave the sum at zero and take
// the fallback.
int yf_pseudo_polygon_normal(position* points, int n, vector& normal) {
    vector sum;
    for (int i = 0; points != nullptr && i < n; ++i) {
        const position& a = points[(i + 1) % n];
        const position& b = points[i];
        sum = sum + vector(a.x(), a.y(), a.z()) * vector(b.x(), b.y(), b.z());
    }
    const double length = sum.len();
    if (length > 0.0) {
        normal = sum / length;
        return 1;
    }
    normal = vector(1.0, 0.0, 0.0);
    return 0;
}

// The triangles of the fan are signed, so for a concave polygon the surplus ones cancel. The
// result is positive when the points turn counter-clockwise about the normal and negative
// otherwise. The normal is used as given, so its length scales the area. Null points or fewer than
// three give 0.
double yf_pseudo_polygon_area(position* points, int n, vector normal) {
    double twice = 0.0;
    for (int i = 1; points != nullptr && i + 1 < n; ++i)
        twice += ((points[i] - points[0]) * (points[i + 1] - points[0])) % normal;
    return 0.5 * twice;
}

void yf_adjust_spline_end_samples(std::vector<PAR_POS>& samples, int direction, int end_condition,
                                  double first_knot, double last_knot) {
    if (end_condition != 1 && end_condition != 2) return;
    const double on = end_condition == 1 ? first_knot : last_knot;
    const double off = end_condition == 1 ? 0.01 * first_knot + 0.99 * last_knot : 0.01 * last_knot + 0.99 * first_knot;
    for (PAR_POS& s : samples) {
        double& t = direction == 0 ? s.u : s.v;
        if (t == on) t = off;
    }
}

namespace {

// Maps a knot-space coordinate into 1%..99% of the box's span; a single knot maps to the middle.
double map_into_box(double t, double knot_low, double knot_high, double low, double high) {
    // Keeping 1% clear of both box ends avoids evaluating on the border itself. With knots 0 to 4
    // and a box from 10 to 20, knot 0 maps to 10.1, knot 1 to 10.1 + 2.45 = 12.55 and knot 4 to
    // 19.9.
    const double span = high - low;
    const double knot_span = knot_high - knot_low;
    if (knot_span == 0.0) return low + 0.5 * span;
    return (t - knot_low) * (span * 0.98 / knot_span) + low + 0.01 * span;
}

// One direction's sweep. along_u: the samples' u parameter lines at their v.
void sweep(const surface& eq, const std::vector<PAR_POS>& knot_samples, const YF_SPLINE_SAMPLES& s,
           const PAR_BOX& box, bool along_u, PARAMARR& params, DOUBLEARR& curvatures, DOUBLEARR& speeds,
           double& max_speed) {
    // The parameters are rebuilt here, but curvatures and speeds are only appended to and the
    // maximum speed is only raised. All three must therefore come in empty or zero if they are to
    // describe this sweep alone.
    const double low = along_u ? box.low().u : box.low().v;
    const double high = along_u ? box.high().u : box.high().v;
    params = PARAMARR(static_cast<int>(knot_samples.size()) + 2, resabs, high - low > 0.0 ? 1u : 0u);
    // Samples that share a fixed parameter reuse one line. The list owns the curves and frees them
    // on return; the raw pointer taken from it survives growth of the list because the curves
    // themselves do not move.
    std::vector<std::pair<double, std::unique_ptr<curve>>> lines;
    for (const PAR_POS& k : knot_samples) {
        const double u = map_into_box(k.u, s.u_knot_low, s.u_knot_high, box.low().u, box.high().u);
        const double v = map_into_box(k.v, s.v_knot_low, s.v_knot_high, box.low().v, box.high().v);
        const double across = along_u ? v : u;  // the line's fixed parameter
        const double t = along_u ? u : v;
        curve* line = nullptr;
        for (auto& cached : lines)
            if (cached.first == across) line = cached.second.get();
        if (line == nullptr) {
            lines.emplace_back(across, std::unique_ptr<curve>(along_u ? eq.u_param_line(across) : eq.v_param_line(across)));
            line = lines.back().second.get();
        }
        // A sample for which the surface supplies no parameter line is dropped and adds nothing to
        // the arrays or the maximum.
        if (line == nullptr) continue;
        position p;
        vector d1;
        line->eval(t, p, &d1);
        // The length of the first derivative is the model length covered per unit of parameter. It
        // counts towards the maximum even if the parameter itself is not added below.
        const double speed = d1.len();
        max_speed = std::max(max_speed, speed);
        // Curvature and speed are stored only when the parameter was taken, so that a rejected one
        // does not leave extra entries behind.
        if (params.addElement(t) != 0) {
            curvatures.append(line->eval_curvature(t).len());
            speeds.append(speed);
        }
    }
    // Without any usable sample the direction is described as straight across the box. Speeds stay
    // empty on purpose: the maximum is unknown here, and finish_direction supplies it.
    if (params.size() == 0) {
        params.addElement(low);
        params.addElement(high);
        curvatures.append(0.0);
        curvatures.append(0.0);
    }
}

// Speed defaults and the box ends of one direction.
void finish_direction(PARAMARR& params, DOUBLEARR& curvatures, DOUBLEARR& speeds, double& max_speed,
                      double& speed, double& scale, double face_size, double low, double high) {
    // Reached when there were no samples or when the lines through them had zero speed. The
    // cube-root-like size of the face is then spread over the span: face size 1000 and span 2 give
    // about 9.8 / 2 = 4.9. Without a face size it is 1 / span.
    if (max_speed == 0.0) {
        const double span = std::fabs(high - low);
        // A box of no width in this direction has no speed to scale by: unit speed stands in.
        double value = 1.0;
        if (span > 0.0) value = face_size != 0.0 ? std::pow(std::fabs(face_size), 0.33) / span : 1.0 / span;
        max_speed = std::fabs(value);
        scale = max_speed;
        speeds.append(max_speed);
        speeds.append(max_speed);
    }
    speed = max_speed;
    if (speeds.size() == 0) {
        speeds.append(max_speed);
        speeds.append(max_speed);
    }
    // A scale that is already set is kept; only a missing one falls back to the maximum speed.
    if (scale == 0.0) scale = max_speed;
    // The two writes at the end need separate first and last entries, otherwise the high end would
    // overwrite the low one. Curvatures and speeds are topped up only when they hold one entry,
    // since the defaults may already have given them two.
    if (params.size() == 1) {
        // One sample stands for the whole box: both ends carry its values.
        params.append(*params.element(0));
        if (curvatures.size() == 1) curvatures.append(*curvatures.element(0));
        if (speeds.size() == 1) speeds.append(*speeds.element(0));
    }
    *params.element(0) = low;
    *params.element(params.size() - 1) = high;
}

}  // namespace

// Runs both sweeps before finishing either direction. Finishing also replaces the outermost
// parameters, which the mapping held 1% inside, by the exact box ends, while the curvatures and
// speeds stored for them remain those of the samples.
void yf_spline_curvature_from_samples(const surface& equation, const PAR_BOX& box, const YF_SPLINE_SAMPLES& samples,
                                      SURFACE_PROP& prop) {
    sweep(equation, samples.along_u, samples, box, true, prop.u_params, prop.u_curvatures, prop.u_speeds,
          prop.u_max_speed);
    sweep(equation, samples.along_v, samples, box, false, prop.v_params, prop.v_curvatures, prop.v_speeds,
          prop.v_max_speed);
    // The radii are left at 0 here because the bending of a spline is carried by the curvature
    // arrays, which vary over the box.
    prop.u_radius = prop.v_radius = 0.0;
    finish_direction(prop.u_params, prop.u_curvatures, prop.u_speeds, prop.u_max_speed, prop.u_speed, prop.u_scale,
                     prop.face_size, box.low().u, box.high().u);
    finish_direction(prop.v_params, prop.v_curvatures, prop.v_speeds, prop.v_max_speed, prop.v_speed, prop.v_scale,
                     prop.face_size, box.low().v, box.high().v);
}
