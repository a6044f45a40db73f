// Classes by signs for convex solids: the gauges of the faces' surfaces, the proof that the
// solid lies within each gauge's region, and the tests on points. See convex_classes.hxx and
// docs/intersections.md, "Convex solids".
#include "convex_classes.hxx"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "crossor/topology_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/cone.hxx"
#include "solcore/curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace containment_detail {

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();
// The band about each surface within which the rays decide, and the most a gauge may reach on
// a face for the solid to count as lying within its region.
double band() { return 2.0 * resabs; }
double convex_tolerance() { return 2.0 * resabs; }

// The gradient of the gauge at p (a unit vector where the gauge is a distance).
vector gauge_gradient(const surface_gauge& g, const position& p) {
    switch (g.kind) {
        case surface_gauge::half_space: return g.axis;
        case surface_gauge::ball: {
            const vector d = p - g.origin;
            const double l = d.len();
            return l > 0.0 ? d / l : vector();
        }
        case surface_gauge::round_cone: {
            const vector d = p - g.origin;
            const vector radial = d - (d % g.axis) * vector(g.axis);
            const double rho = radial.len();
            if (rho == 0.0) return vector();
            return g.scale * (radial / rho - g.slope * vector(g.axis));
        }
    }
    return vector();
}

struct face_gauge {
    surface_gauge gauge;
    double own_reach = 0.0;  // the most the gauge reaches on its own surface (a near-round cone)
};

// The gauge of the face's surface, when it is a plane, sphere, round cylinder or round cone
// and the face's outward normal points out of the gauge's convex region (checked at the feet
// of the box's corners and middle, where the gauge must also vanish).
std::optional<face_gauge> gauge_of(const gauged_face& f) {
    if (f.geometry == nullptr) return std::nullopt;
    face_gauge out;
    surface_gauge& g = out.gauge;
    switch (f.geometry->type()) {
        case plane_type: {
            const plane& p = static_cast<const plane&>(*f.geometry);
            g.kind = surface_gauge::half_space;
            g.origin = p.root_point();
            g.axis = f.reversed ? unit_vector(-vector(p.normal())) : p.normal();
            break;
        }
        case sphere_type: {
            const sphere& s = static_cast<const sphere&>(*f.geometry);
            g.kind = surface_gauge::ball;
            g.origin = s.centre();
            g.radius = std::fabs(s.radius());
            if (g.radius == 0.0) return std::nullopt;
            break;
        }
        case cone_type: {
            const cone& c = static_cast<const cone&>(*f.geometry);
            const double ratio = c.radius_ratio();
            if (!(std::fabs(ratio - 1.0) <= 1e-12)) return std::nullopt;  // elliptic
            // The half-angle pair with a non-negative cosine (a negative stored cosine only turns
            // the normal); the surface is radius R + (s / c) h at height h over the root.
            const double cosine = std::fabs(c.cosine_angle());
            const double sine = std::signbit(c.cosine_angle()) ? -c.sine_angle() : c.sine_angle();
            if (!(cosine > 0.0)) return std::nullopt;  // a flat cone
            g.kind = surface_gauge::round_cone;
            g.origin = c.root_point();
            g.axis = c.direction();
            g.radius = c.major_axis().len();
            g.slope = sine / cosine;
            g.scale = 1.0 / std::sqrt(1.0 + g.slope * g.slope);
            if (!std::isfinite(g.slope) || !(g.radius > 0.0)) return std::nullopt;
            out.own_reach = 2.0 * g.radius * std::fabs(ratio - 1.0);
            break;
        }
        default: return std::nullopt;
    }
    if (!f.bounds.finite() || f.bounds.empty()) return std::nullopt;
    // A plane's gauge is its outward height: zero on it and rising along the outward normal by
    // construction.
    if (g.kind == surface_gauge::half_space) return out;
    const double size = 1.0 + f.bounds.diagonal() + (f.bounds.mid() - position()).len() + g.radius;
    const position probes[] = {f.bounds.mid(), f.bounds.low(), f.bounds.high()};
    bool oriented = false;
    for (const position& q : probes) {
        const par_pos uv = f.geometry->param(q);
        const position on = f.geometry->eval_position(uv);
        if (!(std::fabs(g.value(on)) <= 1e-9 * size + out.own_reach)) return std::nullopt;
        vector n = f.geometry->eval_normal(uv);
        if (n.len() == 0.0) continue;  // an apex
        if (f.reversed) n = -n;
        if (!(gauge_gradient(g, on) % n >= 0.99)) return std::nullopt;  // the solid on the concave side
        oriented = true;
    }
    if (!oriented) return std::nullopt;
    return out;
}

bool same_gauge(const surface_gauge& a, const surface_gauge& b) {
    auto same = [](const auto& p, const auto& q) { return p.x() == q.x() && p.y() == q.y() && p.z() == q.z(); };
    return a.kind == b.kind && same(a.origin, b.origin) && same(a.axis, b.axis) && a.radius == b.radius &&
           a.slope == b.slope;
}

// The most of c0 + a cos t + b sin t over [t0, t1].
double sinusoid_most(double c0, double a, double b, double t0, double t1) {
    const double amplitude = std::hypot(a, b);
    constexpr double turn = 2.0 * std::numbers::pi;
    if (!(t1 - t0 < turn)) return c0 + amplitude;
    const double phase = std::atan2(b, a);  // the wave's top
    const double top = phase + turn * std::ceil((t0 - phase) / turn);
    if (top <= t1) return c0 + amplitude;
    return c0 + std::max(a * std::cos(t0) + b * std::sin(t0), a * std::cos(t1) + b * std::sin(t1));
}

// A bound on the gauge over the arc of the ellipse centre + M cos t + m sin t, t in [t0, t1]:
// exact for a plane and, for circles, for a sphere; for a cone or cylinder exact on a circle
// about its axis, and otherwise the distance from the axis taken as the centre's plus the arc's
// largest radius.
double ellipse_bound(const surface_gauge& g, const ellipse& e, double t0, double t1) {
    const vector M = e.major_axis(), m = e.minor_axis();
    const position& o = e.centre();
    switch (g.kind) {
        case surface_gauge::half_space:
            return sinusoid_most(g.axis % (o - g.origin), g.axis % M, g.axis % m, t0, t1);
        case surface_gauge::ball: {
            const vector d = o - g.origin;
            // |d + M cos t + m sin t|^2 = |d|^2 + |M|^2 cos^2 + |m|^2 sin^2 + 2 d.(M cos + m sin),
            // at most |d|^2 + max(|M|, |m|)^2 + the wave's most (M and m are perpendicular).
            const double largest = std::max(M.len(), m.len());
            const double square = d % d + largest * largest + 2.0 * (sinusoid_most(0.0, d % M, d % m, t0, t1));
            return std::sqrt(std::max(square, 0.0)) - g.radius;
        }
        case surface_gauge::round_cone: {
            const vector d = o - g.origin;
            const double h = d % g.axis;
            const double rho = (d - h * vector(g.axis)).len();
            const double largest = std::max(M.len(), m.len());
            const double along = sinusoid_most(0.0, -g.slope * (g.axis % M), -g.slope * (g.axis % m), t0, t1);
            return (rho + largest - g.radius - g.slope * h + along) * g.scale;
        }
    }
    return unbounded;
}

// A bound on the gauge along the edge: its ends for a straight (the gauge is convex), the arc's
// bound for an ellipse; unbounded for other curves.
double edge_bound(const surface_gauge& g, EDGE* e) {
    const CURVE* c = e->geometry();
    if (c == nullptr || !c->has_equation()) return std::max(g.value(e->start_pos()), g.value(e->end_pos()));
    const interval r = e->param_range();
    if (!r.finite() || r.empty()) return unbounded;
    // The curve's parameter runs against a reversed edge's.
    double t0 = r.start_pt(), t1 = r.end_pt();
    if (e->sense() == REVERSED) {
        t0 = -r.end_pt();
        t1 = -r.start_pt();
    }
    const curve& k = c->equation();
    switch (k.type()) {
        case straight_type: return std::max(g.value(k.eval_position(t0)), g.value(k.eval_position(t1)));
        case ellipse_type: return ellipse_bound(g, static_cast<const ellipse&>(k), t0, t1);
        default: return unbounded;
    }
}

// A bound on the gauge over a face on a plane, cylinder or cone: the face lies in the convex
// hull of its edges (and the apex, when its box holds it), since the line of the surface
// through any of its points (in the plane, along the generator) leaves the face at its edges
// or at the apex; a convex function's most over a hull is its most over what spans it.
double ruled_face_bound(const surface_gauge& g, const gauged_face& f) {
    double most = -unbounded;
    auto bound_loop = [&](LOOP* l) {
        if (l == nullptr || l->start() == nullptr) return true;
        const walk_end end = walk_loop(l->start(), broken_ring_error(), [&](COEDGE* c) {
            most = c->edge() != nullptr ? std::max(most, edge_bound(g, c->edge())) : unbounded;
            return most < unbounded;
        });
        return end == walk_end::closed;
    };
    if (f.loops != nullptr) {
        for (LOOP* l : *f.loops)
            if (!bound_loop(l)) return unbounded;
    } else if (f.face != nullptr) {
        for (LOOP* l = f.face->loop(); l != nullptr; l = l->next())
            if (!bound_loop(l)) return unbounded;
    } else {
        return unbounded;
    }
    if (f.geometry->type() == cone_type) {
        const cone& c = static_cast<const cone&>(*f.geometry);
        if (!c.cylinder()) {
            const position apex = c.apex();
            if (f.bounds.enlarged(resabs).contains(apex)) most = std::max(most, g.value(apex));
        }
    }
    return most;
}

// A bound on gauge g over face f, the least of those that apply: the face's box (its corners:
// the gauge is convex), the sphere's ball for a face on a sphere (the gauge changes by at most
// the distance moved), the hull of its edges for a face on a ruled surface.
double face_bound(const surface_gauge& g, const gauged_face& f) {
    double most = -unbounded;
    const position low = f.bounds.low(), high = f.bounds.high();
    for (int corner = 0; corner < 8; ++corner)
        most = std::max(most, g.value(position(corner & 1 ? high.x() : low.x(), corner & 2 ? high.y() : low.y(),
                                               corner & 4 ? high.z() : low.z())));
    switch (f.geometry->type()) {
        case sphere_type: {
            const sphere& s = static_cast<const sphere&>(*f.geometry);
            most = std::min(most, g.value(s.centre()) + std::fabs(s.radius()));
            break;
        }
        case plane_type:
        case cone_type:
            if (most > convex_tolerance()) most = std::min(most, ruled_face_bound(g, f));
            break;
        default: break;
    }
    return most;
}

}  // namespace

double surface_gauge::value(const position& p) const {
    switch (kind) {
        case half_space: return axis % (p - origin);
        case ball: return (p - origin).len() - radius;
        case round_cone: {
            const vector d = p - origin;
            const double h = d % axis;
            return ((d - h * vector(axis)).len() - radius - slope * h) * scale;
        }
    }
    return unbounded;
}

std::unique_ptr<convex_solid> convex_solid::prove(const std::vector<gauged_face>& faces) {
    if (faces.empty() || faces.size() > most_faces) return nullptr;
    auto solid = std::make_unique<convex_solid>();
    // The curved faces first: one with the solid on its concave side (a hole's wall) ends the
    // proof before the planes are looked at.
    std::vector<std::optional<face_gauge>> made(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i)
        if (faces[i].geometry == nullptr || (faces[i].geometry->type() != plane_type && !(made[i] = gauge_of(faces[i]))))
            return nullptr;
    std::vector<int> face_gauges;
    std::vector<double> own_reach;
    box all;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const gauged_face& f = faces[i];
        if (!made[i]) made[i] = gauge_of(f);
        const std::optional<face_gauge>& g = made[i];
        if (!g) return nullptr;
        all |= f.bounds;
        int index = -1;
        for (std::size_t j = 0; j < solid->gauges_.size() && index < 0; ++j)
            if (same_gauge(solid->gauges_[j], g->gauge)) index = static_cast<int>(j);
        if (index < 0) {
            index = static_cast<int>(solid->gauges_.size());
            solid->gauges_.push_back(g->gauge);
            own_reach.push_back(g->own_reach);
        }
        face_gauges.push_back(index);
    }
    // A vertex of each face beyond a gauge's region ends the proof at the cost of one value a
    // pair (a notch's faces, the far side of an L), before any face is bounded whole.
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const position* at = nullptr;
        position vertex;
        LOOP* first = faces[i].loops != nullptr ? (faces[i].loops->empty() ? nullptr : faces[i].loops->front())
                                                : (faces[i].face != nullptr ? faces[i].face->loop() : nullptr);
        if (first != nullptr && first->start() != nullptr) {
            vertex = first->start()->start_pos();
            at = &vertex;
        }
        if (at == nullptr) continue;
        for (std::size_t j = 0; j < solid->gauges_.size(); ++j)
            if (face_gauges[i] != static_cast<int>(j) && !(solid->gauges_[j].value(*at) <= convex_tolerance()))
                return nullptr;
    }
    // Rounding in the gauges' values, far below the band.
    const double rounding = 1e-12 * (1.0 + all.diagonal() + (all.mid() - position()).len());
    for (std::size_t j = 0; j < solid->gauges_.size(); ++j) {
        double most = 0.0;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            most = std::max(most, face_gauges[i] == static_cast<int>(j) ? own_reach[j]
                                                                        : face_bound(solid->gauges_[j], faces[i]));
            if (!(most <= convex_tolerance())) return nullptr;
        }
        solid->reach_.push_back(most + rounding);
    }
    // The inner region is inside. Take a point q there and a ray from it towards a point inside
    // a face. Wherever the ray crosses a face F, at y, F's gauge is zero at y and below -t at q;
    // the gauge is convex along the ray, so it rises through y, and its gradient there is F's
    // outward normal (a plane's gauge is its outward height; the curved faces' normals were found
    // along their gauges' gradients, and keep that sense over their surfaces). So the ray
    // leaves the material at every crossing: the shell winds round q as often as the ray
    // crosses it, at least once, and a closed shell bounding a solid winds round its points
    // once and round no other.
    solid->inner_class_ = point_inside;
    return solid;
}

convex_solid::sign_class convex_solid::classify(const position& p) const {
    const double t = band();
    bool inner = true;
    for (std::size_t j = 0; j < gauges_.size(); ++j) {
        const double v = gauges_[j].value(p);
        if (v > reach_[j] + t) return sign_class::outside;
        if (!(v < -t)) inner = false;
    }
    return inner ? sign_class::inner : sign_class::undecided;
}

bool convex_solid::on_boundary(const position& p) const {
    if (inner_class_ != point_inside) return false;
    const double t = band();
    int near = -1;
    for (std::size_t j = 0; j < gauges_.size(); ++j) {
        if (!(std::fabs(gauges_[j].value(p)) <= 0.5 * resabs)) continue;
        if (near >= 0) return false;
        near = static_cast<int>(j);
    }
    if (near < 0) return false;
    // The foot y of p on that surface lies within resabs / 2. Along the normal through y, the
    // points 2t in lie in the inner region and those reach + 2t out lie outside, and every other
    // gauge stays below -t on that segment: the segment crosses the boundary, which it can meet
    // on this surface alone, at y. So y lies on a face (on this surface) and p within resabs of
    // it, where the rays' boundary test finds p.
    const surface_gauge& g = gauges_[near];
    const double reach = 0.5 * resabs + reach_[near] + 2.0 * t;
    for (std::size_t j = 0; j < gauges_.size(); ++j)
        if (static_cast<int>(j) != near && !(gauges_[j].value(p) < -(reach + t))) return false;
    // The normal line meets the surface once within the segment: a curved surface's radius there
    // is far larger than the segment.
    switch (g.kind) {
        case surface_gauge::half_space: return true;
        case surface_gauge::ball: return g.radius > 16.0 * reach;
        case surface_gauge::round_cone: {
            const vector d = p - g.origin;
            return (d - (d % g.axis) * vector(g.axis)).len() > 16.0 * reach;
        }
    }
    return false;
}

}  // namespace containment_detail
