// Offsets of curves into tubes, their seam curves, direction comparison, edge neighbourhoods
// and the extension of surfaces over boxes.
#include "rondext/blend_geometry_support.hxx"

#include <cmath>
#include <memory>
#include <vector>

#include "crossor/extension.hxx"
#include "curvix/bs3_curve.hxx"
#include "rondix/straight_range_in_box.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"
#include "solcore/vec_angle.hxx"

int compare_curve_directions(const curve* a, double ta, const curve* b, double tb) {
    double d = a->eval_direction(ta) % b->eval_direction(tb);
    if (std::fabs(d) >= resnor) return d > 0.0 ? 1 : -1;
    double middle = a->param_range().mid_pt();
    position p = a->eval_position(middle);
    double tb_mid = b->param(p);
    d = a->eval_direction(middle) % b->eval_direction(tb_mid);
    if (std::fabs(d) < resnor) return 0;
    return d > 0.0 ? 1 : -1;
}

namespace {
// The growth of the box's reach about the surface point, so that the extension covers it with
// room to spare.
constexpr double box_reach_factor = 1.3;

// The parameter range a box needs along one surface direction from uv's component c, or
// nothing when the surface does not move that way there (a pole: dividing by its speed would
// give no line at all).
interval direction_range(const position& p, const vector& derivative, double c, const box& b) {
    double speed = derivative.len();
    if (speed < resabs) return interval();
    interval along = straight_range_in_box(straight(p, unit_vector(derivative), speed), b);
    if (along.empty()) return interval();
    return interval(c + box_reach_factor * along.start_pt(), c + box_reach_factor * along.end_pt());
}
}  // namespace

int extend_surface_to_box(surface& s, const par_pos& uv, const box& b) {
    if (!s.parametric()) return 0;
    position p;
    vector d[2];
    s.eval(uv, p, d);
    interval u_range = s.param_range_u();
    interval v_range = s.param_range_v();
    interval iu = direction_range(p, d[0], uv.u, b);
    interval iv = direction_range(p, d[1], uv.v, b);
    interval grown_u = iu.empty() ? u_range : u_range | iu;
    interval grown_v = iv.empty() ? v_range : v_range | iv;
    if (grown_u.length() - u_range.length() >= resnor || grown_v.length() - v_range.length() >= resnor)
        extend_surface(s, par_box(grown_u, grown_v), 1, nullptr);
    return 1;
}

namespace {
// One sample of the zero curve.
struct zero_node {
    double t;
    position offset_point;
    position curve_point;
    vector derivative;
};

// Evaluates the node at t against the previous one: halves back towards it while the tangent
// turns too far (at most `halvings` times), carries the previous offset along the curve, and
// returns the second derivative; false when the derivative vanishes.
bool evaluate_node(const curve& c, zero_node& node, const zero_node* prev, double r, double turn, int halvings,
                   vector& second) {
    for (;;) {
        c.eval(node.t, node.curve_point, &node.derivative, &second);
        if (node.derivative.len() < resnor) return false;
        if (prev == nullptr || halvings <= 0) break;
        unit_vector u1(node.derivative), u0(prev->derivative);
        if ((u1 * u0).len() <= turn && u1 % u0 >= 0.0) break;
        node.t = 0.5 * (node.t + prev->t);
        --halvings;
    }
    const vector& D = node.derivative;
    vector w;
    if (prev) {
        w = prev->offset_point - prev->curve_point;
        w = w - ((w % D) / (D % D)) * D;
    } else {
        w = (D * vector(1, 0, 0)) / D.len();
        if (w.len() < 0.1) w = (D * vector(0, 1, 0)) / D.len();
    }
    if (w.len() < resnor) return false;
    node.offset_point = node.curve_point + r * unit_vector(w);
    return true;
}

// Turns the offsets of a periodic pipe so that the last one meets the first.
void untwist(std::vector<zero_node>& nodes) {
    const zero_node& first = nodes.front();
    const zero_node& last = nodes.back();
    vector h = first.offset_point - first.curve_point;
    vector e = last.offset_point - last.curve_point;
    double a = VEC_angle(h, e);
    bool positive = (e * h) % first.derivative >= 0.0;
    double span = last.t - first.t;
    for (zero_node& n : nodes) {
        unit_vector axis(n.derivative);
        vector w = n.offset_point - n.curve_point;
        double theta = a * (n.t - first.t) / span;
        vector turned = positive ? std::cos(theta) * w + std::sin(theta) * (axis * w)
                                 : std::cos(theta) * w - std::sin(theta) * (axis * w);
        n.offset_point = n.curve_point + turned;
    }
}
}  // namespace

curve* make_pipe_zero_curve(const curve* c, double r, const interval& range) {
    if (c->type() == ellipse_type) {
        auto* moved = static_cast<ellipse*>(c->make_copy());
        *moved *= translate_transf(r * vector(moved->normal()));
        return moved;
    }
    if (range.empty() || !range.finite() || !(range.length() > 0.0)) return nullptr;
    const double A = 0.392699081698725;
    const double turn = 0.5890486225480875;
    const int halvings = 4;
    const double te = range.end_pt();
    const double step_max = range.length() / 8.0;
    // Every sample lies past the one before (a halved step still moves forward); a curve that
    // needs more samples than this bound gives no zero curve rather than an endless loop.
    const int sample_bound = 1 << 20;
    std::vector<zero_node> nodes;
    double t = range.start_pt();
    for (int count = 0; count < sample_bound; ++count) {
        zero_node node{t, position(), position(), vector()};
        vector second;
        if (!evaluate_node(*c, node, nodes.empty() ? nullptr : &nodes.back(), r, turn, halvings, second)) return nullptr;
        nodes.push_back(node);
        t = node.t;
        if (t >= te) break;
        const vector& D = node.derivative;
        double L2 = D % D;
        vector k = second - ((second % D) / L2) * D;
        double K2 = k % k;
        double step = step_max;
        if (K2 > resabs * resabs) step = std::min(step, A / std::sqrt(K2 / L2));
        double next = t + step;
        if (next > te || (te - next) / step < 0.1) next = te;
        t = next;
    }
    if (nodes.size() < 2 || nodes.back().t < te) return nullptr;
    bool periodic = c->periodic();
    if (periodic) untwist(nodes);
    auto end_tangent = [](const zero_node& at, const zero_node& other) {
        unit_vector u(at.derivative);
        return ((other.curve_point - at.curve_point) % u) / (other.t - at.t) * vector(u);
    };
    vector T0 = end_tangent(nodes[0], nodes[1]);
    vector T1 = end_tangent(nodes.back(), nodes[nodes.size() - 2]);
    if (periodic) T0 = T1 = 0.5 * (T0 + T1);
    std::vector<position> points;
    std::vector<double> params;
    for (const zero_node& n : nodes) {
        points.push_back(n.offset_point);
        params.push_back(n.t);
    }
    bs3_curve spline_curve =
        bs3_curve_interp_knots(static_cast<int>(points.size()), points.data(), params.data(), &T0, &T1);
    if (spline_curve == nullptr) return nullptr;
    if (periodic) bs3_curve_set_periodic(spline_curve);
    else if (c->closed()) bs3_curve_set_closed(spline_curve);
    else bs3_curve_set_open(spline_curve);
    return new intcurve(spline_curve, 0.0, nullptr, nullptr, nullptr, nullptr, &range);
}

surface* offset_curve_into_surface(const curve* c, double r, off_cur_spine_param& which) {
    if (c->type() == straight_type) {
        which = off_cur_neither;
        const auto* line = static_cast<const straight*>(c);
        unit_vector d = line->direction();
        vector w = d * vector(1, 0, 0);
        if (w.len() < 0.1) w = d * vector(0, 1, 0);
        return new cone(line->root_point(), d, r * vector(unit_vector(w)), 1.0, 0.0, 1.0);
    }
    which = off_cur_v;
    if (c->type() == ellipse_type && static_cast<const ellipse*>(c)->radius_ratio() == 1.0) {
        const auto* circle = static_cast<const ellipse*>(c);
        // The torus's v turns clockwise about its axis unless reversed; reversed, it follows
        // the circle's anticlockwise parameter from the major axis.
        return new torus(circle->centre(), circle->normal(), circle->major_radius(), r,
                         unit_vector(circle->major_axis()), /*reverse_v=*/true);
    }
    interval range = c->param_range();
    if (range.empty() || !range.finite()) return nullptr;
    std::unique_ptr<curve> zero(make_pipe_zero_curve(c, r, range));
    if (!zero) return nullptr;
    auto* pipe = new rb_blend_spl_sur(*zero, *c, range, r, c->periodic() ? 2 : 0);
    auto* result = new spline(pipe);
    result->negate();
    return result;
}

void limit_curve_near_edge(curve* c, const interval& edge_range) {
    interval R = c->param_range();
    if (R.finite() && !R.empty() && R.length() <= 4.0 * edge_range.length()) return;
    double grow = edge_range.length();
    interval near(edge_range.start_pt() - grow, edge_range.end_pt() + grow);
    c->limit(c->periodic() ? near : near & R);
}
