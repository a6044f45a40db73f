// Curvature estimation (docs/faceting.md, "Edge discretisation and curvature estimation").
#include "meshor/surface_curvature.hxx"

#include "solcore/cone.hxx"
#include "solcore/tolerance.hxx"

#include <algorithm>
#include <cmath>

namespace {

const err_mess_list curvature_messages[] = {
    {"YF_CURVATURE_NO_SPLINE_SAMPLING", "curvature sampling of spline surfaces is not available"},
    {nullptr, nullptr}};

constexpr double quarter_turn = 1.5707963267949;
constexpr double eighth_turn = 0.78539816339745;

void set_all(SURFACE_PROP& prop, double v_side, double u_side) {
    prop.v_radius = prop.v_speed = prop.v_scale = prop.v_sag_radius = prop.v_max_speed = v_side;
    prop.u_radius = prop.u_speed = prop.u_scale = prop.u_sag_radius = prop.u_max_speed = u_side;
}

}  // namespace

message_module yf_curvature_errors("faceter/curvature", curvature_messages);

void yf_get_max_curvature(const SPHERE* sphere, const PAR_BOX&, SURFACE_PROP& prop) {
    const double r = std::fabs(sphere->radius());
    set_all(prop, r, r);
}

void yf_get_max_curvature(const TORUS* torus, const PAR_BOX&, SURFACE_PROP& prop) {
    const double b = std::fabs(torus->minor_radius());
    const double a = std::fabs(b + torus->major_radius());
    set_all(prop, a, b);
}

void yf_get_max_curvature(const PLANE*, const PAR_BOX&, SURFACE_PROP& prop) {
    prop.u_radius = prop.v_radius = prop.u_sag_radius = prop.v_sag_radius = 0.0;
    prop.u_speed = prop.v_speed = prop.u_scale = prop.v_scale = prop.u_max_speed = prop.v_max_speed = 1.0;
}

void yf_get_max_curvature(const CONE* cone, const PAR_BOX& box, SURFACE_PROP& prop) {
    const surface& eq = cone->equation();
    const double q = 0.25 * eq.param_period_v();
    const PAR_POS lo = box.low(), hi = box.high();
    position p[4], r[4];
    for (int k = 0; k < 4; ++k) {
        p[k] = eq.eval_position(par_pos(lo.u, lo.v + k * q));
        r[k] = eq.eval_position(par_pos(hi.u, lo.v + k * q));
    }
    const double r1 = std::max((p[0] - p[2]).len(), (r[0] - r[2]).len()) / 2.0;
    const double r2 = std::max((p[1] - p[3]).len(), (r[1] - r[3]).len()) / 2.0;
    const double rmax = std::max(r1, r2), rmin = std::min(r1, r2);
    const double slant = std::max((r[0] - p[0]).len(), (r[1] - p[1]).len());
    const double span = std::fabs(hi.u - lo.u);
    const double k = span > resabs ? slant / span : 1.0;
    prop.v_radius = prop.v_sag_radius = rmin;
    prop.u_radius = prop.u_sag_radius = 0.0;
    prop.u_speed = prop.u_scale = prop.u_max_speed = k;
    prop.v_speed = prop.v_scale = prop.v_max_speed = rmax;
}

void yf_get_max_curvature(const SURFACE* surface, const PAR_BOX& box, YF_PAR_TRANS*, SURFACE_PROP& prop,
                          double& u_step, double& v_step, double, double) {
    u_step = v_step = 0.0;
    if (is_SPHERE(surface)) {
        yf_get_max_curvature(static_cast<const SPHERE*>(surface), box, prop);
        u_step = eighth_turn;
        v_step = quarter_turn;
    } else if (is_TORUS(surface)) {
        yf_get_max_curvature(static_cast<const TORUS*>(surface), box, prop);
        u_step = v_step = quarter_turn;
    } else if (is_CONE(surface)) {
        yf_get_max_curvature(static_cast<const CONE*>(surface), box, prop);
        v_step = quarter_turn;
    } else if (is_PLANE(surface)) {
        yf_get_max_curvature(static_cast<const PLANE*>(surface), box, prop);
    } else if (is_SPLINE(surface)) {
        // Spline speeds and curvatures come from samples chosen on the control net; without
        // them the record would claim a flat, unit-speed surface and the mesh would miss its
        // tolerances, so the request fails instead.
        sys_error(yf_curvature_error(YF_CURVATURE_NO_SPLINE_SAMPLING));
    } else {
        prop.u_radius = prop.v_radius = prop.u_sag_radius = prop.v_sag_radius = 0.0;
        prop.u_speed = prop.v_speed = prop.u_scale = prop.v_scale = 1.0;
    }
}

void yf_check_singular_u(const SURFACE* entity, const INTERVAL& u_range, int& low_singular, int& high_singular,
                         int sense) {
    low_singular = high_singular = 0;
    if (entity == nullptr || !entity->has_equation()) return;
    double lo = u_range.start_pt(), hi = u_range.end_pt();
    if (sense < 0) {
        const double start = lo;
        lo = -hi;
        hi = -start;
    }
    const surface& eq = entity->equation();
    low_singular = eq.singular_u(lo) ? 1 : 0;
    high_singular = eq.singular_u(hi) ? 1 : 0;
    if (!is_CONE(entity)) return;
    const auto* c = dynamic_cast<const cone*>(&eq);
    if (c == nullptr) return;
    double sine = c->sine_angle();
    if (c->cosine_angle() < 0.0) sine = -sine;
    if (sine == 0.0) return;
    double apex = -1.0 / sine;
    if (c->reverse_u()) apex = -apex;
    // Within this distance of the apex parameter an end is the apex itself.
    constexpr double apex_tol = 1e-7;
    low_singular = std::fabs(lo - apex) <= apex_tol ? 1 : 0;
    high_singular = std::fabs(hi - apex) <= apex_tol ? 1 : 0;
}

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

double yf_pseudo_polygon_area(position* points, int n, vector normal) {
    double twice = 0.0;
    for (int i = 1; points != nullptr && i + 1 < n; ++i)
        twice += ((points[i] - points[0]) * (points[i + 1] - points[0])) % normal;
    return 0.5 * twice;
}
