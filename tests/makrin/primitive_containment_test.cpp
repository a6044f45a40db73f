// Point containment on the primitive solids against their exact inside tests: random points
// in and around each body, with the body plain, moved by its transform and with its geometry
// transformed; points on faces and edges come back on the boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "constructors_fixture.hxx"
#include "crossor/containment.hxx"
#include "solcore/copy.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/spline.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

using PrimitiveContainment = ConstructorsTest;

constexpr double pi = 3.14159265358979323846;

// A signed distance-like measure of the exact solid: negative inside, positive outside, its
// size at least the distance to the boundary scaled by `scale` (points nearer the boundary
// than the margin are not judged).
struct solid_case {
    const char* name;
    std::function<BODY*()> make;
    std::function<double(const position&)> level;  // < 0 inside, > 0 outside
    box around;                                   // where the random points are drawn
    std::function<position(double, double)> on_surface;  // a boundary point from two numbers in [0, 1)
};

double torus_level(const position& p, double R, double r) {
    const double rho = std::hypot(p.x(), p.y());
    return std::hypot(rho - R, p.z()) - r;
}

// The elliptic frustum of make_frustum: height h centred on z = 0, bottom radii a (x) and b
// (y), the top's x radius t (so its radii are scaled by t / a).
double frustum_level(const position& p, double h, double a, double b, double t) {
    const double f = (p.z() + 0.5 * h) / h;
    const double k = 1.0 + f * (t / a - 1.0);
    const double side = k <= 0.0 ? 1.0 : std::hypot(p.x() / (a * k), p.y() / (b * k)) - 1.0;
    return std::max({side * std::min(a, b) * std::max(k, 0.0), std::fabs(p.z()) - 0.5 * h});
}

std::vector<solid_case> cases() {
    return {
        {"box", [] { return make_parallelepiped(2, 3, 4); },
         [](const position& p) { return std::max({std::fabs(p.x()) - 1, std::fabs(p.y()) - 1.5, std::fabs(p.z()) - 2}); },
         box(interval(-1.5, 1.5), interval(-2, 2), interval(-2.5, 2.5)),
         [](double s, double t) { return position(-1 + 2 * s, -1.5 + 3 * t, 2); }},
        {"cylinder", [] { return make_frustum(4, 5, 5, 5); },
         [](const position& p) { return frustum_level(p, 4, 5, 5, 5); },
         box(interval(-6, 6), interval(-6, 6), interval(-2.5, 2.5)),
         [](double s, double t) { return position(5 * std::cos(2 * pi * s), 5 * std::sin(2 * pi * s), -2 + 4 * t); }},
        {"elliptic_cylinder", [] { return make_frustum(2, 3, 1, 3); },
         [](const position& p) { return frustum_level(p, 2, 3, 1, 3); },
         box(interval(-3.5, 3.5), interval(-1.5, 1.5), interval(-1.5, 1.5)),
         [](double s, double t) { return position(3 * std::cos(2 * pi * s), std::sin(2 * pi * s), -1 + 2 * t); }},
        {"cone", [] { return make_frustum(3, 1, 1, 0); },
         [](const position& p) { return frustum_level(p, 3, 1, 1, 0); },
         box(interval(-1.5, 1.5), interval(-1.5, 1.5), interval(-2, 2)),
         [](double s, double t) {
             const double k = 1 - t;  // the side, from the base (t = 0) towards the apex
             return position(k * std::cos(2 * pi * s), k * std::sin(2 * pi * s), -1.5 + 3 * t);
         }},
        {"frustum", [] { return make_frustum(2, 2, 1, 1); },
         [](const position& p) { return frustum_level(p, 2, 2, 1, 1); },
         box(interval(-2.5, 2.5), interval(-1.5, 1.5), interval(-1.5, 1.5)),
         [](double s, double t) {
             const double k = 1 - 0.5 * t;
             return position(2 * k * std::cos(2 * pi * s), k * std::sin(2 * pi * s), -1 + 2 * t);
         }},
        {"sphere", [] { return make_sphere(2); }, [](const position& p) { return (p - position()).len() - 2; },
         box(interval(-2.5, 2.5), interval(-2.5, 2.5), interval(-2.5, 2.5)),
         [](double s, double t) {
             const double u = std::asin(2 * t - 1), v = 2 * pi * s;
             return position(2 * std::cos(u) * std::cos(v), 2 * std::cos(u) * std::sin(v), 2 * std::sin(u));
         }},
        {"ring_torus", [] { return make_torus(3, 1); }, [](const position& p) { return torus_level(p, 3, 1); },
         box(interval(-4.5, 4.5), interval(-4.5, 4.5), interval(-1.5, 1.5)),
         [](double s, double t) {
             const double u = 2 * pi * t, v = 2 * pi * s, rho = 3 + std::cos(u);
             return position(rho * std::cos(v), rho * std::sin(v), std::sin(u));
         }},
        {"apple_torus", [] { return make_torus(1, 1.5); }, [](const position& p) { return torus_level(p, 1, 1.5); },
         box(interval(-3, 3), interval(-3, 3), interval(-2, 2)),
         [](double s, double t) {
             // The outer arcs only: |u| below pi - acos(R / r).
             const double limit = pi - std::acos(1 / 1.5);
             const double u = limit * (2 * t - 1), v = 2 * pi * s, rho = 1 + 1.5 * std::cos(u);
             return position(rho * std::cos(v), rho * std::sin(v), 1.5 * std::sin(u));
         }},
        {"thin_torus", [] { return make_torus(10, 0.1); }, [](const position& p) { return torus_level(p, 10, 0.1); },
         box(interval(-10.2, 10.2), interval(-10.2, 10.2), interval(-0.2, 0.2)),
         [](double s, double t) {
             const double u = 2 * pi * t, v = 2 * pi * s, rho = 10 + 0.1 * std::cos(u);
             return position(rho * std::cos(v), rho * std::sin(v), 0.1 * std::sin(u));
         }},
    };
}

enum class placement { plain, moved, transformed };

// Points nearer the boundary than this are not judged by the random test.
constexpr double judge_margin = 1e-5;
constexpr int points_per_body = 10000;

void check_body(const solid_case& c, placement where) {
    BODY* body = c.make();
    ASSERT_NE(body, nullptr) << c.name;
    // The placement maps the body's own space to where the points are asked.
    transf place;
    if (where != placement::plain) {
        place = rotate_transf(0.7, vector(1, 2, 3)) * translate_transf(vector(3, -2, 5));
        if (where == placement::moved) {
            body->set_transform(new TRANSFORM(place));
        } else {
            ASSERT_TRUE(api_transform_entity(body, place).ok()) << c.name;
        }
    }
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int wrong = 0, ambiguous = 0, judged = 0, inside = 0;
    for (int i = 0; i < points_per_body; ++i) {
        const position local(c.around.x_range().interpolate(unit(random)), c.around.y_range().interpolate(unit(random)),
                             c.around.z_range().interpolate(unit(random)));
        const double level = c.level(local);
        const position asked = where == placement::plain ? local : local * place;
        point_containment got = point_unknown;
        try {
            got = point_in_body(asked, body);
        } catch (...) {
            ++ambiguous;
            continue;
        }
        if (got == point_unknown) ++ambiguous;
        if (std::fabs(level) < judge_margin) continue;
        ++judged;
        if (level < 0) ++inside;
        if (got != (level < 0 ? point_inside : point_outside)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << c.name << " placement " << static_cast<int>(where);
    EXPECT_EQ(ambiguous, 0) << c.name << " placement " << static_cast<int>(where);
    EXPECT_GT(judged, points_per_body * 9 / 10) << c.name;
    // Both sides are well represented, so that a body that answers one way always would fail.
    EXPECT_GT(inside, points_per_body / 100) << c.name;
    EXPECT_LT(inside, judged - points_per_body / 100) << c.name;
    // Points on the faces (and on the edges where the faces meet) are on the boundary.
    for (int i = 0; i < 20; ++i) {
        const position local = c.on_surface(unit(random), unit(random));
        const position asked = where == placement::plain ? local : local * place;
        EXPECT_EQ(point_in_body(asked, body), point_boundary) << c.name << " at " << local.x() << " " << local.y()
                                                             << " " << local.z();
    }
    body->lose();
}

TEST_F(PrimitiveContainment, RandomPointsAgainstExactSolids) {
    for (const solid_case& c : cases())
        for (placement where : {placement::plain, placement::moved, placement::transformed}) check_body(c, where);
}

// The top of api_wiggle(4, 6, 2, 1, -1, 2, -2, ...): the Coons blend of the four side
// profiles over the 4 x 6 footprint, one unit above the centre (the surface the body's spline
// top is fitted to).
double wiggle_top(double x, double y) {
    const double amplitude = 0.4, u = x / 4 + 0.5, v = y / 6 + 0.5;
    auto profile = [&](int type, double s) {
        const double shape = std::abs(type) == 1 ? std::sin(pi * s) : std::sin(2 * pi * s);
        return (type < 0 ? -1.0 : 1.0) * amplitude * shape;
    };
    return 1 + (1 - v) * profile(1, u) + v * profile(2, u) + u * profile(-1, v) + (1 - u) * profile(-2, v);
}

TEST_F(PrimitiveContainment, RandomPointsAgainstTheWiggleBody) {
    // Rays meet the spline top through the search on its Bezier patches. Points are judged
    // where they lie farther from the true top than ten times the spline's fit; the body is
    // tried as made and with its geometry moved (the spline's net transformed).
    for (placement where : {placement::plain, placement::transformed}) {
        BODY* body = nullptr;
        ASSERT_TRUE(api_wiggle(4, 6, 2, 1, -1, 2, -2, 1, body).ok());
        double fit = 0;
        for (FACE* f = body->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
            if (f->geometry()->equation().type() == spline_type) {
                const spline& top = static_cast<const spline&>(f->geometry()->equation());
                fit = std::max(top.fitol(), top.sur()->fitol);
            }
        ASSERT_LT(fit, 1e-4);
        const transf place = rotate_transf(0.7, vector(1, 2, 3)) * translate_transf(vector(3, -2, 5));
        if (where == placement::transformed) {
            ASSERT_TRUE(api_transform_entity(body, place).ok());
        }
        const double margin = std::max(10 * fit, judge_margin);
        std::mt19937 random(777);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        int wrong = 0, judged = 0, inside = 0;
        const int count = 1000;
        for (int i = 0; i < count; ++i) {
            const position p(-2.4 + 4.8 * unit(random), -3.4 + 6.8 * unit(random), -1.4 + 3.2 * unit(random));
            const double level = std::max({std::fabs(p.x()) - 2, std::fabs(p.y()) - 3, -1 - p.z(),
                                           p.z() - wiggle_top(p.x(), p.y())});
            const point_containment got = point_in_body(where == placement::plain ? p : p * place, body);
            if (std::fabs(level) < margin) continue;
            ++judged;
            if (level < 0) ++inside;
            if (got != (level < 0 ? point_inside : point_outside)) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "placement " << static_cast<int>(where);
        EXPECT_GT(judged, count * 9 / 10);
        EXPECT_GT(inside, count / 10);
        EXPECT_LT(inside, judged - count / 10);
        body->lose();
    }
}

TEST_F(PrimitiveContainment, EdgesAndApexesAreBoundary) {
    BODY* cone = make_frustum(3, 1, 1, 0);
    EXPECT_EQ(point_in_body(position(0, 0, 1.5), cone), point_boundary);  // the apex
    EXPECT_EQ(point_in_body(position(1, 0, -1.5), cone), point_boundary);  // the base rim
    EXPECT_EQ(point_in_body(position(0, 0, 1.5 + 1e-3), cone), point_outside);
    EXPECT_EQ(point_in_body(position(0, 0, 1.5 - 1e-3), cone), point_inside);
    cone->lose();
    BODY* apple = make_torus(1, 1.5);
    const double tip = std::sqrt(1.5 * 1.5 - 1.0);
    EXPECT_EQ(point_in_body(position(0, 0, tip), apple), point_boundary);  // a tip on the axis
    EXPECT_EQ(point_in_body(position(0, 0, 0), apple), point_inside);
    EXPECT_EQ(point_in_body(position(0, 0, 1.2), apple), point_outside);  // above the dimple
    apple->lose();
    BODY* block = make_parallelepiped(2, 2, 2);
    EXPECT_EQ(point_in_body(position(1, 1, 0.3), block), point_boundary);  // an edge
    EXPECT_EQ(point_in_body(position(1, 1, 1), block), point_boundary);    // a corner
    block->lose();
}

}  // namespace

namespace {

FACE* face_on(BODY* body, int type, double z_sign) {
    for (FACE* f = body->lump()->shell()->first_face(); f != nullptr; f = f->next_face()) {
        if (f->geometry()->equation().type() != type) continue;
        if (type != plane_type) return f;
        const box b = get_face_box(f);
        if (b.mid().z() * z_sign > 0) return f;
    }
    return nullptr;
}

TEST_F(PrimitiveContainment, FacePointsOnTheirTrueEdges) {
    std::mt19937 random(777);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The side of a cylinder of radius 5 and height 4, against its two rims.
    BODY* cylinder = make_frustum(4, 5, 5, 5);
    FACE* side = face_on(cylinder, cone_type, 1);
    ASSERT_NE(side, nullptr);
    int wrong = 0;
    for (int i = 0; i < 20000; ++i) {
        const double a = 2 * pi * unit(random), z = -3 + 6 * unit(random);
        if (std::fabs(std::fabs(z) - 2) < 1e-6) continue;
        const point_containment got = point_in_face(position(5 * std::cos(a), 5 * std::sin(a), z), side);
        if (got != (std::fabs(z) < 2 ? point_inside : point_outside)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "cylinder side";
    cylinder->lose();
    // The top cap of a unit cylinder, near its rim, where a polygon of the rim would cut in.
    BODY* unit_cylinder = make_frustum(2, 1, 1, 1);
    FACE* cap = face_on(unit_cylinder, plane_type, 1);
    ASSERT_NE(cap, nullptr);
    wrong = 0;
    for (int i = 0; i < 20000; ++i) {
        const double a = 2 * pi * unit(random), r = 0.99 + 0.02 * unit(random);
        if (std::fabs(r - 1) < 1e-6) continue;
        const point_containment got = point_in_face(position(r * std::cos(a), r * std::sin(a), 1), cap);
        if (got != (r < 1 ? point_inside : point_outside)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "cap near its rim";
    unit_cylinder->lose();
}

}  // namespace

namespace {

TEST_F(PrimitiveContainment, WiggleTopAgainstItsSidePlanes) {
    // A 4 x 6 x 2 box whose top is a wavy spline surface bounded by its intersections with the
    // side planes x = ±2 and y = ±3: surface points inside the footprint are in the face, the
    // others out; points just below and above the top are inside and outside the body.
    BODY* body = nullptr;
    ASSERT_TRUE(api_wiggle(4, 6, 2, 1, -1, 2, -2, 1, body).ok());
    FACE* top = nullptr;
    for (FACE* f = body->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
        if (f->geometry()->equation().type() == spline_type) top = f;
    ASSERT_NE(top, nullptr);
    const surface& s = top->geometry()->equation();
    const par_box range = s.param_range();
    std::mt19937 random(4242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int wrong_face = 0, wrong_body = 0, judged = 0;
    for (int i = 0; i < 20; ++i) {
        const par_pos uv(range.u_range().interpolate(unit(random)), range.v_range().interpolate(unit(random)));
        const position p = s.eval_position(uv);
        const double margin = std::min(2 - std::fabs(p.x()), 3 - std::fabs(p.y()));
        if (std::fabs(margin) < 1e-5) continue;
        ++judged;
        if (point_in_face(p, top) != (margin > 0 ? point_inside : point_outside)) ++wrong_face;
        if (margin < 1e-2) continue;
        vector n = s.eval_normal(uv);
        if (top->sense() == REVERSED) n = -n;
        if (point_in_body(p, body) != point_boundary) ++wrong_body;
        if (point_in_body(p - 1e-3 * n, body) != point_inside) ++wrong_body;
        if (point_in_body(p + 1e-3 * n, body) != point_outside) ++wrong_body;
    }
    EXPECT_GT(judged, 10);
    EXPECT_EQ(wrong_face, 0);
    EXPECT_EQ(wrong_body, 0);
    body->lose();
}

}  // namespace
