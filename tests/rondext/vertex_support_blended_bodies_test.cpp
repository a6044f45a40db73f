// Blends whose ball rests on a vertex of the body (vertex-face and vertex-edge), carried to the
// body. A ball rolling round the apex of a pyramid standing on a plate (or pointing down into a
// pit in it) gives the plate with a tent over the spike (or a flared hole in place of the pit);
// the rest are refused with the body, its volume and its blend request as they were
// (docs/blending.md, "Blends resting on edges or vertices").
#include "rondext_models.hxx"
#include "blended_body_checks.hxx"
#include "body_counts.hxx"
#include "makrin/primitives.hxx"
#include "makrin/spline_bodies.hxx"
#include "crossor/face_loops.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/cone.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"
#include "solcore/values.hxx"

#include <cmath>
#include <functional>

namespace {

enum class other_support { face, edge };

struct vertex_case {
    const char* what;
    position far_corner;      // the block runs from the origin to it
    other_support other;
    position other_middle;    // the middle of the face or edge the ball also touches
    double radius;
    bl_convexity convexity;
    position help;
};

// The request's geometry, made on its own (the attribute's first blend on the body).
err_mess_type make_geometry_of(BODY* body) {
    auto* att = static_cast<ATT_BL_CR*>(find_attrib(body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    if (att == nullptr) return -1;
    return catch_error([&] { att->make_blend_geom(); });
}

// The request between the block's vertex at `corner` and `other`, with its geometry made on its
// own; the request's attribute (null where either step fails, after a test failure).
ATT_BL_CR* request_with_geometry(block& b, const position& corner, ENTITY* other, bl_convexity convexity,
                                 const position& help, double radius) {
    VERTEX* vertex = vertex_at_point(b.body, corner);
    EXPECT_TRUE(vertex && other);
    if (vertex == nullptr || other == nullptr) return nullptr;
    EXPECT_TRUE(api_set_ee_cr_blend(b.body, vertex, other, convexity, help, radius).ok());
    EXPECT_EQ(make_geometry_of(b.body), 0);
    return static_cast<ATT_BL_CR*>(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
}

ENTITY* other_entity(block& b, const vertex_case& c) {
    if (c.other == other_support::face) return b.face_at(c.other_middle);
    return b.edge_at(c.other_middle);
}

// The square pyramid of height 4 whose base's corners lie 1 from its axis, standing on the top
// z = 0 of a plate 2 thick (a spike, apex (0, 0, 4)), or cut into a plate 14 thick (a pit, apex
// (0, 0, -4)); the plates run from -w to w in y and from -w to `x_high` (w unless given) in x.
// The plate's top is a plane, or a bicubic spline: flat, or domed (the wiggle's bump, its top
// 0.0022 (x^2 + y^2) under the apex's foot near the axis, the plate's top moved to z = 0 on the
// axis); on a spline top the pyramid reaches 1 into the plate with the same slope, so that the
// union cuts the top rather than lying on it. The model is then moved by `moved`.
enum class apex_kind { spike, pit };
enum class plate_top { plane, flat_spline, domed_spline };

struct apex_plate {
    block plate;
    apex_kind kind;
    double half_width;
    double x_high;
    transf moved;
    double measured_plate_volume = 0.0;
    explicit apex_plate(apex_kind k, double w = 15.0, const transf& m = transf(), double high = 0.0,
                        plate_top top = plate_top::plane)
        : plate(position(-w, -w, k == apex_kind::spike ? -2 : -14), position(high > 0.0 ? high : w, w, 0)), kind(k),
          half_width(w), x_high(high > 0.0 ? high : w), moved(m) {
        const double thickness = kind == apex_kind::spike ? 2.0 : 14.0;
        if (top != plate_top::plane) {
            // The wiggle is centred on the origin, its top's corners at half its height; the bump
            // of type 1 on every side rises 0.4 sin(pi u) + 0.4 sin(pi v) for a height of 2.
            BODY* wiggle = nullptr;
            const int bump = top == plate_top::domed_spline ? 1 : 0;
            EXPECT_TRUE(api_wiggle(x_high + w, 2.0 * w, thickness, bump, bump, bump, bump, 1, wiggle).ok());
            const double lift = top == plate_top::domed_spline ? 0.4 * thickness : 0.0;
            EXPECT_TRUE(api_apply_transf(wiggle, translate_transf(vector(0.5 * (x_high - w), 0,
                                                                         -0.5 * thickness - lift))).ok());
            change_body_trans(wiggle, nullptr);
            plate.body->lose();
            plate.body = wiggle;
        }
        measured_plate_volume = body_volume(plate.body);
        const bool deep = top != plate_top::plane;
        BODY* pyramid = nullptr;
        EXPECT_TRUE(api_make_pyramid(deep ? 5.0 : 4.0, deep ? 1.25 : 1.0, deep ? 1.25 : 1.0, 0.0, 4, pyramid).ok());
        const double mid = deep ? 1.5 : 2.0;
        const transf placed = kind == apex_kind::spike
                                  ? translate_transf(vector(0, 0, mid))
                                  : rotate_transf(M_PI, vector(1, 0, 0)) * translate_transf(vector(0, 0, -mid));
        EXPECT_TRUE(api_apply_transf(pyramid, placed).ok());
        change_body_trans(pyramid, nullptr);
        const outcome joined = kind == apex_kind::spike ? api_unite(pyramid, plate.body) : api_subtract(pyramid, plate.body);
        EXPECT_TRUE(joined.ok()) << joined.error_ident();
        EXPECT_TRUE(api_apply_transf(plate.body, moved).ok());
        change_body_trans(plate.body, nullptr);
    }
    double plate_volume() const {
        return (half_width + x_high) * 2.0 * half_width * (kind == apex_kind::spike ? 2.0 : 14.0);
    }
    // The plate with the spike on it or the pit in it (the pyramid's volume is 8/3).
    double volume() const { return plate_volume() + (kind == apex_kind::spike ? 8.0 / 3.0 : -8.0 / 3.0); }
    FACE* top() const {
        ENTITY_LIST faces;
        get_faces(plate.body, faces);
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            const box b = get_face_box(f);
            if (b.high().z() > -1.0 && b.low().z() < 1.0 && (b.high().x() - b.low().x()) > 2.0 * x_high - 1.0) return f;
        }
        return nullptr;
    }
    outcome request(bl_convexity convexity, double radius) {
        VERTEX* apex = vertex_at_point(plate.body, position(0, 0, kind == apex_kind::spike ? 4 : -4) * moved);
        FACE* top_face = plate.face_at(position(0.5 * (x_high - half_width), 0, 0) * moved);
        if (top_face == nullptr) top_face = top();
        EXPECT_TRUE(apex && top_face);
        const position help = position(4, 0, kind == apex_kind::spike ? 5 : -5) * moved;
        return api_set_ee_cr_blend(plate.body, apex, top_face, convexity, help, radius);
    }
};

// The solid under the ball's arc from the apex, h over (or under) the plate, to its contact with
// the plate, turned about the apex's axis: 2 pi times the integral over the contact circle's
// radius R = sqrt(2 r h - h^2) of r - sqrt(r^2 - (s - R)^2) by s ds.
double tent_volume(double r, double h) {
    const double R = std::sqrt(2.0 * r * h - h * h);
    const double under_circle = 0.5 * (R * (r - h) + r * r * std::asin(R / r));
    const double moment = (r * r * r - (r - h) * (r - h) * (r - h)) / 3.0;
    return 2.0 * M_PI * (0.5 * r * R * R - R * under_circle + moment);
}

// The tent over the square |x|, |y| <= w (the contact circle of radius R crossing its sides, its
// corners outside it: w < R < w sqrt 2): the whole tent less four caps beyond the sides, each 2
// times the integral over s from w to R of the tent's height r - sqrt(r^2 - (s - R)^2) by s
// acos(w / s) ds, taken with s = w + u^2 (smooth in u) by Simpson's rule.
double tent_volume_over_square(double r, double h, double w) {
    const double R = std::sqrt(2.0 * r * h - h * h);
    const auto integrand = [&](double u) {
        const double s = w + u * u;
        const double height = r - std::sqrt(r * r - (s - R) * (s - R));
        return 2.0 * height * s * std::acos(w / s) * 2.0 * u;
    };
    const int steps = 4000;
    const double top = std::sqrt(R - w), du = top / steps;
    double sum = integrand(0.0) + integrand(top);
    for (int i = 1; i < steps; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(i * du);
    return tent_volume(r, h) - 4.0 * sum * du / 3.0;
}

// A ball of radius r resting on the apex V over the top of a body (a map of two parameters to
// its points and their partial derivatives: a plate's surface, or a closed form written here),
// worked out on its own: for each direction theta about the apex's foot `foot` in the map's
// parameters, the contact is the point at parameter distance rho along theta whose ball (its
// centre r along the normal, up for a spike, down for a pit) touches V, found by bisection over
// [0, reach]; the section is the ball's arc from the contact to V in the plane of the two and
// the centre.
using top_map = std::function<void(const par_pos&, position&, vector*)>;

struct apex_rest {
    top_map top;
    position v;
    double r;
    double side;  // 1: the ball over the top (a spike); -1: under it (a pit)
    par_pos foot;
    double reach;

    apex_rest(top_map t, const par_pos& f, const position& apex, double radius, double s, double most = 0.0)
        : top(std::move(t)), v(apex), r(radius), side(s), foot(f), reach(most > 0.0 ? most : 2.0 * radius) {}
    // Over a plate's top surface, the apex's foot taken at the surface's parameters of the point
    // under the apex at z = 0.
    apex_rest(const surface& t, const position& apex, double radius, double s)
        : apex_rest([&t](const par_pos& uv, position& p, vector* d) { t.eval(uv, p, d); },
                    t.param(position(apex.x(), apex.y(), 0.0)), apex, radius, s) {}

    struct section {
        position centre, contact;
        double rho = 0.0;
    };
    void at(double rho, double theta, position& p, vector* d = nullptr) const {
        top(par_pos(foot.u + rho * std::cos(theta), foot.v + rho * std::sin(theta)), p, d);
    }
    // The area normal of the top's parameters, towards the ball.
    vector towards_ball(double rho, double theta) const {
        position p;
        vector d[2];
        at(rho, theta, p, d);
        const vector n = d[0] * d[1];
        return side * (n.z() > 0.0 ? n : -n);
    }
    section section_at(double theta) const {
        auto ball = [&](double rho) {
            position p;
            at(rho, theta, p);
            return p + r * normalise(towards_ball(rho, theta));
        };
        double low = 0.0, high = reach;
        for (int i = 0; i < 80; ++i) {
            const double mid = 0.5 * (low + high);
            ((ball(mid) - v).len() < r ? low : high) = mid;
        }
        section sec;
        sec.rho = 0.5 * (low + high);
        at(sec.rho, theta, sec.contact);
        sec.centre = ball(sec.rho);
        return sec;
    }
    // The point a fraction s of the way round the section's arc from the contact to V.
    position arc(const section& sec, double s, vector* along = nullptr) const {
        const unit_vector e1 = normalise(sec.contact - sec.centre);
        const vector to_v = v - sec.centre;
        const unit_vector e2 = normalise(to_v - (to_v % e1) * e1);
        const double phi = std::acos(std::max(-1.0, std::min(1.0, (to_v % e1) / to_v.len())));
        if (along) *along = r * phi * (-std::sin(s * phi) * vector(e1) + std::cos(s * phi) * vector(e2));
        return sec.centre + r * (std::cos(s * phi) * vector(e1) + std::sin(s * phi) * vector(e2));
    }

    // The volume of the region between the sheet and the top inside the contacts: a third of
    // the flux of q - V out of it, over the sheet (swept by the arcs, derivatives round by
    // central differences) and over the top inside the contacts (the apex's faces pass through V
    // and add nothing). Gauss-Legendre of 20 points across, the trapezoidal rule of 128 round.
    // Also the sheet's area.
    void integrate(double& volume, double& sheet_area) const {
        static const double nodes[10] = {0.0765265211334973, 0.2277858511416451, 0.3737060887154195,
                                         0.5108670019508271, 0.6360536807265150, 0.7463319064601508,
                                         0.8391169718222188, 0.9122344282513259, 0.9639719272779138,
                                         0.9931285991850949};
        static const double weights[10] = {0.1527533871307258, 0.1491729864726037, 0.1420961093183820,
                                           0.1316886384491766, 0.1181945319615184, 0.1019301198172404,
                                           0.0832767415767048, 0.0626720483341091, 0.0406014298003869,
                                           0.0176140071391521};
        auto gauss = [&](auto&& f) {  // over [0, 1]
            double sum = 0.0;
            for (int k = 0; k < 10; ++k) sum += weights[k] * (f(0.5 - 0.5 * nodes[k]) + f(0.5 + 0.5 * nodes[k]));
            return 0.5 * sum;
        };
        const int round = 128;
        const double dtheta = 2.0 * M_PI / round, h = 1e-5;
        double flux = 0.0;
        sheet_area = 0.0;
        for (int i = 0; i < round; ++i) {
            const double theta = i * dtheta;
            const section sec = section_at(theta), before = section_at(theta - h), after = section_at(theta + h);
            auto area_vector = [&](double s, position& q) {
                vector along;
                q = arc(sec, s, &along);
                return (arc(after, s) - arc(before, s)) / (2.0 * h) * along;
            };
            flux += dtheta * gauss([&](double s) {
                position q;
                const vector area = area_vector(s, q);
                // Out of the region: towards the ball.
                return (area % (sec.centre - q) > 0.0 ? 1.0 : -1.0) * ((q - v) % area);
            });
            sheet_area += dtheta * gauss([&](double s) {
                position q;
                return area_vector(s, q).len();
            });
            const double rho = sec.rho;
            flux += dtheta * rho * gauss([&](double t) {
                position p;
                at(t * rho, theta, p);
                // Out of the region: away from the ball.
                return -((p - v) % towards_ball(t * rho, theta)) * t * rho;
            });
        }
        volume = flux / 3.0;
    }

    // How far q lies off the sheet: the distance of the nearest ball's centre less r (the
    // nearest of 256 directions round, then golden-section search between its neighbours).
    double off_sheet(const position& q) const {
        const int round = 256;
        const double dtheta = 2.0 * M_PI / round;
        auto distance = [&](double theta) { return (q - section_at(theta).centre).len(); };
        int best = 0;
        double nearest = INFINITY;
        for (int i = 0; i < round; ++i)
            if (const double d = distance(i * dtheta); d < nearest) {
                nearest = d;
                best = i;
            }
        double a = (best - 1) * dtheta, b = (best + 1) * dtheta;
        const double g = 0.5 * (std::sqrt(5.0) - 1.0);
        for (int i = 0; i < 40; ++i) {
            const double c = b - g * (b - a), d = a + g * (b - a);
            if (distance(c) < distance(d)) b = d;
            else a = c;
        }
        return std::fabs(distance(0.5 * (a + b)) - r);
    }
};

}  // namespace

// A ball of radius 6 rolling round the apex of the spike (4 over the plate) touches the plate on
// the circle of radius sqrt(32) about the spike's foot and never touches the spike's edges: the
// concave round's sheet is a cone at the apex, flaring out to the plate, and the spike lies
// inside it; the body is the plate with the tent over the spike, 1800 + 50.22 (the sheet's face,
// the plate's top with the contact circle for its hole, the other five: 7 faces, 14 edges, 10
// vertices). Mirrored, the convex round about the apex of the pit 4 deep flares the pit into a
// hole of the same shape, 12600 - 50.22. Each body is checked, measured, and saved and restored;
// the spike's and the pit's, turned about (1, 1, 0) and moved, give the same bodies.
TEST(VertexSupportBlendedBodies, RoundAboutTheApexOfASpikeOrAPitGivesItsBody) {
    EXPECT_NEAR(tent_volume(6.0, 4.0), 50.22080, 1e-5);
    const transf turned = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(3, -2, 5));
    const struct {
        apex_kind kind;
        bl_convexity convexity;
        double sign;
        transf moved;
    } cases[] = {
        {apex_kind::spike, bl_convexity_concave, 1.0, transf()},
        {apex_kind::pit, bl_convexity_convex, -1.0, transf()},
        {apex_kind::spike, bl_convexity_concave, 1.0, turned},
        {apex_kind::pit, bl_convexity_convex, -1.0, turned},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        apex_plate model(c.kind, 15.0, c.moved);
        ASSERT_EQ(count_body(model.plate.body), (body_counts{10, 20, 13}));
        ASSERT_NEAR(body_volume(model.plate.body), model.volume(), 1e-9);
        ASSERT_TRUE(model.request(c.convexity, 6.0).ok());
        const outcome fixed = fix_blends_of(model.plate.body);
        ASSERT_TRUE(fixed.ok()) << fixed.error_ident();
        EXPECT_EQ(count_body(model.plate.body), (body_counts{7, 14, 10}));
        EXPECT_EQ(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
        expect_blended(model.plate.body, model.plate_volume() + c.sign * tent_volume(6.0, 4.0), "round about the apex",
                       1e-6);
        ENTITY* restored = save_and_restore(model.plate.body, /*text=*/false, 200);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(count_body(restored), (body_counts{7, 14, 10}));
        restored->lose();
    }
}

// On the plate (-5, -5, -2)-(5, 5, 0) the spike's contact circle (radius sqrt(32) = 5.66) runs off
// the top over the plate's sides (the corners, 7.07 from the axis, stay outside it): the sheet is
// capped by the sides' planes grown over it, and the body is the plate with the tent over the
// square, 200 + 50.1451 (10 faces: the tent, the top's four corners, the four sides grown by the
// tent's sections, the bottom; 26 edges; 18 vertices). On the plate (-15, -15, -2)-(5, 15, 0)
// only the side x = 5 cuts the tent, 1200 + 50.2208 less one cap of 0.0189 (7 faces, 17 edges, 12
// vertices). Mirrored, the pit in the plate (-5, -5, -14)-(5, 5, 0): the flare breaks out through
// the plate's four sides, which cut the sheet below the top (the blending library's capping
// intersects the spindle torus with each side): the same counts, 1400 - 50.1451; on the plate
// (-15, -15, -14)-(5, 15, 0), through the side x = 5 alone, 8400 - (50.2208 - 0.0189). Each body
// is checked, measured, saved and restored; turned about (1, 1, 0) and moved they give the same
// bodies. The pit's side cuts carry the capping's fitted parameter curves, the spikes' none:
// both are measured to 1e-7 or better (the pit once 1.2e-5 off, the spikes 2.5e-6, through
// boundary rates that missed the curve's turn).
TEST(VertexSupportBlendedBodies, RoundAboutASpikeOnANarrowPlateIsCappedByThePlatesSides) {
    const double tent = tent_volume(6.0, 4.0);
    const double over_square = tent_volume_over_square(6.0, 4.0, 5.0);
    EXPECT_NEAR(over_square, 50.14505, 1e-5);
    const double one_cap = 0.25 * (tent - over_square);
    const transf turned = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(3, -2, 5));
    const struct {
        apex_kind kind;
        double half_width;
        double x_high;
        body_counts before, after;
        double tent_kept;
    } cases[] = {
        {apex_kind::spike, 5.0, 5.0, {10, 20, 13}, {10, 26, 18}, over_square},
        {apex_kind::spike, 15.0, 5.0, {10, 20, 13}, {7, 17, 12}, tent - one_cap},
        {apex_kind::pit, 5.0, 5.0, {10, 20, 13}, {10, 26, 18}, over_square},
        {apex_kind::pit, 15.0, 5.0, {10, 20, 13}, {7, 17, 12}, tent - one_cap},
    };
    int index = 0;
    for (const auto& c : cases)
        for (const transf& moved : {transf(), turned}) {
            SCOPED_TRACE(index++);
            const bool spike = c.kind == apex_kind::spike;
            apex_plate model(c.kind, c.half_width, moved, c.x_high);
            ASSERT_EQ(count_body(model.plate.body), c.before);
            ASSERT_TRUE(model.request(spike ? bl_convexity_concave : bl_convexity_convex, 6.0).ok());
            const outcome fixed = fix_blends_of(model.plate.body);
            ASSERT_TRUE(fixed.ok()) << fixed.error_ident();
            EXPECT_EQ(count_body(model.plate.body), c.after);
            EXPECT_EQ(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
            expect_blended(model.plate.body, model.plate_volume() + (spike ? c.tent_kept : -c.tent_kept),
                           "apex on a narrow plate", 1e-7);
            ENTITY* restored = save_and_restore(model.plate.body, /*text=*/false, 200);
            ASSERT_NE(restored, nullptr);
            EXPECT_EQ(count_body(restored), c.after);
            restored->lose();
        }
}

// What the rule does not cover is refused with the body as it was: the spike's round convex (the
// sheet's normal would point into the tent it adds: once kept the tent less the spike, inside
// out) and the pit's concave; the spike's round at radius 4.5 (the ball's centres 0.5 over the
// apex, the circle of radius sqrt(20) about the axis: the ball swallows the spike's edges over
// part of its round, where it leaves the apex for an edge and the sheet would end in no face of
// the body); at radius 3 the ball's centres lie 1 under the apex, and the arc from the apex to the
// plate runs across the axis (the torus is a spindle there).
TEST(VertexSupportBlendedBodies, RoundsAboutAnApexThatTheRuleDoesNotCoverAreRefused) {
    const struct {
        apex_kind kind;
        bl_convexity convexity;
        double radius;
        double half_width;
    } cases[] = {
        {apex_kind::spike, bl_convexity_convex, 6.0, 15.0},  {apex_kind::pit, bl_convexity_concave, 6.0, 15.0},
        {apex_kind::spike, bl_convexity_concave, 4.5, 15.0}, {apex_kind::spike, bl_convexity_concave, 3.0, 15.0},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        apex_plate model(c.kind, c.half_width);
        ASSERT_TRUE(model.request(c.convexity, c.radius).ok());
        EXPECT_EQ(make_geometry_of(model.plate.body), 0);
        expect_fix_refused(model.plate.body, blending_error_code(BL_NOT_IMPLEM), body_counts{10, 20, 13},
                           model.volume());
        EXPECT_NE(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    }
}

// The ball resting on the block's top corner (0, 0, 10). With the bottom face z = 0 the blend
// surface is a torus about the corner's vertical edge, centred r over the floor, of major radius
// sqrt(2 r h - h^2) (h = 10), never more than its minor radius r. At r = 6 (the 10-cube) the arc
// between the contacts that faces the corner crosses the axis and the sheet runs into the
// opposite quadrant; at r = 12 (a block 20 wide) the arc keeps off the axis, but the ball only
// rests on the corner (touches none of its edges) with its centre over the quadrant outside the
// block, where the floor is not, so no part of the sheet lies between two springs on the body:
// with the refusal lifted the concave sheet's open run reached the blending library's end
// capping as a side cap of one coedge and crashed there, and the convex one reached the Boolean
// with the wrong part of the torus (INCONS_REL). With the far bottom edge (y = 10, z = 0) the
// vertex-edge geometry is a rolling-ball spline, and its edge's side was never decided either.
// Every one is refused (BL_NOT_IMPLEM) with the body as it was.
TEST(VertexSupportBlendedBodies, BlendsRestingOnACornerAreRefusedWithTheBodyUnchanged) {
    const auto face = other_support::face, edge = other_support::edge;
    const auto convex = bl_convexity_convex, concave = bl_convexity_concave;
    const vertex_case cases[] = {
        {"10-cube corner with its floor, convex", position(10, 10, 10), face, position(5, 5, 0), 6.0, convex,
         position(1, 1, 6)},
        {"wide block corner with its floor, convex", position(20, 20, 10), face, position(10, 10, 0), 12.0, convex,
         position(5, 5, 12)},
        {"wide block corner with its floor, concave", position(20, 20, 10), face, position(10, 10, 0), 12.0, concave,
         position(5, 5, 12)},
        {"10-cube corner with the far bottom edge, convex", position(10, 10, 10), edge, position(5, 10, 0), 8.0,
         convex, position(2, 5, 5)},
        {"10-cube corner with the far bottom edge, concave", position(10, 10, 10), edge, position(5, 10, 0), 8.0,
         concave, position(2, 5, 5)},
    };
    for (const vertex_case& c : cases) {
        SCOPED_TRACE(c.what);
        block b(position(0, 0, 0), c.far_corner);
        const double volume = c.far_corner.x() * c.far_corner.y() * c.far_corner.z();
        VERTEX* corner = vertex_at_point(b.body, position(0, 0, 10));
        ENTITY* other = other_entity(b, c);
        ASSERT_TRUE(corner && other);
        ASSERT_TRUE(api_set_ee_cr_blend(b.body, corner, other, c.convexity, c.help, c.radius).ok());
        EXPECT_EQ(make_geometry_of(b.body), 0);
        expect_fix_refused(b.body, blending_error_code(BL_NOT_IMPLEM), body_counts{6, 12, 8}, volume);
        EXPECT_NE(find_attrib(b.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    }
}

// The wide block's corner over its floor at r = 12: the torus is centred on the corner's edge 12
// over the floor, major radius sqrt(240 - 100) = 11.83 below its minor radius 12, so the floor's
// spring is the circle of radius 11.83 about the edge's foot and the arc from it to the corner
// (dipping 2 below the ball's centre) keeps off the axis.
TEST(VertexSupportBlendedBodies, CornerOfAWideBlockOverItsFloorIsATorusOffTheAxis) {
    block b(position(0, 0, 0), position(20, 20, 10));
    ATT_BL_CR* att = request_with_geometry(b, position(0, 0, 10), b.face_at(position(10, 10, 0)), bl_convexity_convex,
                                           position(5, 5, 12), 12.0);
    ASSERT_TRUE(att != nullptr && att->geometry() != nullptr);
    const surface* s = att->geometry()->blend_surface();
    ASSERT_EQ(s->type(), torus_type);
    const auto& tor = static_cast<const torus&>(*s);
    EXPECT_NEAR((tor.centre() - position(0, 0, 12)).len(), 0.0, 1e-9);
    EXPECT_NEAR(tor.major_radius(), std::sqrt(140.0), 1e-9);
    EXPECT_NEAR(std::fabs(tor.minor_radius()), 12.0, 1e-9);
}

// A spike of height 1 on a pedestal (the block (-w, -w, 0)-(w, w, 2) on the plate), its apex 4
// over the plate: the ball of radius 6 rests on the apex all round, but its sheet (2 - sqrt(36 -
// (s - sqrt(32))^2) over the plate at s from the axis: 0.62 at the pedestal's sides for w = 3,
// 1.76 at its corners for w = 1) runs through the pedestal, which the ball would run into. The
// union with the tent once came out as success (13 faces for w = 3); no face but the apex's and
// the plate's top may come near the sheet, so it is refused with the body as it was.
TEST(VertexSupportBlendedBodies, SpikeOnAPedestalThatPokesThroughTheSheetIsRefused) {
    for (double w : {3.0, 1.0}) {
        SCOPED_TRACE(w);
        block plate(position(-15, -15, -2), position(15, 15, 0));
        BODY* pedestal = nullptr;
        ASSERT_TRUE(api_solid_block(position(-w, -w, 0), position(w, w, 2), pedestal).ok());
        change_body_trans(pedestal, nullptr);
        ASSERT_TRUE(api_unite(pedestal, plate.body).ok());
        BODY* spike = nullptr;
        ASSERT_TRUE(api_make_pyramid(2.0, 0.5, 0.5, 0.0, 4, spike).ok());
        ASSERT_TRUE(api_apply_transf(spike, translate_transf(vector(0, 0, 3))).ok());
        change_body_trans(spike, nullptr);
        ASSERT_TRUE(api_unite(spike, plate.body).ok());
        const double volume = 1800.0 + 8.0 * w * w + 1.0 / 3.0;
        ASSERT_NEAR(body_volume(plate.body), volume, 1e-9);
        VERTEX* apex = vertex_at_point(plate.body, position(0, 0, 4));
        FACE* top = plate.face_at(position(0, 0, 0));
        ASSERT_TRUE(apex && top);
        ASSERT_TRUE(api_set_ee_cr_blend(plate.body, apex, top, bl_convexity_concave, position(4, 0, 5), 6.0).ok());
        expect_fix_refused(plate.body, blending_error_code(BL_NOT_IMPLEM), body_counts{15, 32, 21}, volume);
    }
}


// A square hole (4, -1)-(6, 1) through the plate beside the spike, under the sheet: its walls lie
// below the plate's top, but the near one (x = 4) faces the axis, and the contact circle reaches
// over the hole. With only the walls' planes asked for, the sides' capping took the hole's walls
// away and reported an 11-face body as success; a face beyond the plane that faces the axis
// blocks the rest, and the blend is refused with the body as it was (14 faces, 1800 + 8/3 - 8).
TEST(VertexSupportBlendedBodies, SpikeBesideAHoleUnderTheSheetIsRefused) {
    apex_plate model(apex_kind::spike, 15.0);
    BODY* hole = nullptr;
    ASSERT_TRUE(api_solid_block(position(4, -1, -3), position(6, 1, 1), hole).ok());
    change_body_trans(hole, nullptr);
    ASSERT_TRUE(api_subtract(hole, model.plate.body).ok());
    const double volume = model.volume() - 8.0;
    ASSERT_NEAR(body_volume(model.plate.body), volume, 1e-9);
    ASSERT_TRUE(model.request(bl_convexity_concave, 6.0).ok());
    expect_fix_refused(model.plate.body, blending_error_code(BL_NOT_IMPLEM), body_counts{14, 32, 21}, volume);
    EXPECT_NE(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

// The ball touching the 10-cube's corner V = (0, 0, 10) and rolling on its top edge E along y at
// x = z = 10 (V 10 from E's line), radius 8: its centres lie where the sphere about V meets the
// tube about E, x = (100 + y^2) / 20 from V's side, and the contact runs along E and back over
// |y| <= sqrt(2 d r - d^2) = sqrt(60). The geometry ends where the contact stops moving along E:
// the edge spring runs from y = -sqrt(60) to sqrt(60) (the ball's centre then in the plane
// z = 10 through E and V, where the band turns into its return half), and the vertex spring is
// V. The band's end sections lie in no face of the body, and the blend is refused
// (docs/blending.md, "Blends resting on edges or vertices").
TEST(VertexSupportBlendedBodies, VertexEdgeSheetEndsWhereItsContactStopsOnTheEdge) {
    block b;
    ATT_BL_CR* att = request_with_geometry(b, position(0, 0, 10), b.edge_at(position(10, 5, 10)), bl_convexity_concave,
                                           position(5, 2, 14), 8.0);
    ASSERT_TRUE(att != nullptr && att->geometry() != nullptr);
    const bl_point_curve* edge_spring = nullptr;
    const bl_point_curve* vertex_spring = nullptr;
    for (support_entity* s = att->support(); s != nullptr; s = s->next())
        (is_EDGE(s->entity()) ? edge_spring : vertex_spring) = s->spring_point_curve();
    ASSERT_TRUE(edge_spring && edge_spring->crv() && vertex_spring);
    const interval range = edge_spring->crv()->param_range();
    const position ends[2] = {edge_spring->eval_position(range.start_pt()), edge_spring->eval_position(range.end_pt())};
    const double stretch = std::sqrt(60.0);
    EXPECT_NEAR(std::min(ends[0].y(), ends[1].y()), -stretch, 1e-3);
    EXPECT_NEAR(std::max(ends[0].y(), ends[1].y()), stretch, 1e-3);
    for (const position& p : ends) {
        EXPECT_NEAR(p.x(), 10.0, 1e-6);
        EXPECT_NEAR(p.z(), 10.0, 1e-6);
    }
    EXPECT_NEAR((vertex_spring->eval_position(range.start_pt()) - position(0, 0, 10)).len(), 0.0, 1e-9);
    expect_fix_refused(b.body, blending_error_code(BL_NOT_IMPLEM), body_counts{6, 12, 8}, 1000.0);
}


// The pit in the plate (-3, -3, -14)-(3, 3, 0): the top's corners (4.24 from the axis) lie inside
// the contact circle (5.66), which so lies wholly outside the top: the flare would take the whole
// support face away, and the face's spring touches it nowhere. The fix is refused
// (ABL_OFF_SUPPORT) with the body as it was.
TEST(VertexSupportBlendedBodies, PitWhoseContactCircleCoversThePlatesTopIsRefused) {
    apex_plate model(apex_kind::pit, 3.0, transf(), 3.0);
    ASSERT_TRUE(model.request(bl_convexity_convex, 6.0).ok());
    expect_fix_refused(model.plate.body, abl_code(ABL_OFF_SUPPORT), body_counts{10, 20, 13}, model.volume());
    EXPECT_NE(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
}

namespace {

// The sheet face of a round about the apex: the face round the apex's vertex (the section from
// the contacts up to it is the seam of the sheet's loop).
FACE* sheet_round(BODY* body, const position& apex) {
    VERTEX* v = vertex_at_point(body, apex);
    COEDGE* c = v && v->edge() ? v->edge()->coedge() : nullptr;
    return c && c->loop() ? c->loop()->face() : nullptr;
}

// Fixes the body's round about the apex at `apex` and checks the rest's body: success with
// `counts` and the request gone; the sheet round the apex of `sheet_type`, a torus (the plane
// form, exact) or a fitted spline; when `sampled` is given, 60 of the sheet's points within its
// fit tolerance of the balls' envelope worked out alone; the body sound and of volume `expected`
// within the fit tolerance times `sheet_area` (1e-5 for the torus), also after a text save and
// restore; a binary save and restore keeps the counts.
void expect_rest_body(BODY* body, const position& apex, int sheet_type, const body_counts& counts, double expected,
                      double sheet_area, const apex_rest* sampled, const char* what) {
    const outcome fixed = fix_blends_of(body);
    ASSERT_TRUE(fixed.ok()) << fixed.error_ident();
    EXPECT_EQ(count_body(body), counts);
    EXPECT_EQ(find_attrib(body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    FACE* sheet = sheet_round(body, apex);
    ASSERT_TRUE(sheet && sheet->geometry());
    const surface& sheet_surface = sheet->geometry()->equation();
    ASSERT_EQ(sheet_surface.type(), sheet_type);
    const bool fitted = sheet_type == spline_type;
    const double fitol = fitted ? static_cast<const spline&>(sheet_surface).fitol() : 1e-6;
    EXPECT_GT(fitol, 0.0);
    if (sampled != nullptr) {
        const interval u = sheet_surface.param_range_u(), v = sheet_surface.param_range_v();
        for (int i = 1; i < 6; ++i)
            for (int j = 0; j < 12; ++j) {
                position q;
                sheet_surface.eval(par_pos(u.interpolate(i / 6.0), v.interpolate(j / 12.0)), q);
                EXPECT_LE(sampled->off_sheet(q), fitol) << i << " " << j;
            }
    }
    expect_blended(body, expected, what, fitted ? fitol * sheet_area : 1e-5);
    // The rest's contact edges beside a curved face lie off it by the sheet's fit (up to 6.6e-4):
    // tolerant edges that say so.
    EXPECT_EQ(tolerance_fault(body), "") << what;
    ENTITY* restored = save_and_restore(body, /*text=*/false, 200);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(count_body(restored), counts);
    restored->lose();
}

}  // namespace

// Over a spline top the ball's rest on the apex is the rolling-ball spline between the vertex and
// the face, closed round it. On a flat spline top it gives the plane form's bodies: the tent over
// the spike (1800 + 50.2208, 7 faces, 14 edges, 10 vertices), the flared pit (12600 - 50.2208);
// on the domed top (0.0022 (x^2 + y^2) under the apex's foot near the axis) the tent is lower,
// 47.8138 over the top; under the pit's domed top (the bump of a plate 14 thick, 0.0154 (x^2 +
// y^2) under the apex's foot) the flare takes 72.5416. The domed pit's contact edge lies up to
// 2.9e-4 off the top (the sheet's fit), and the containment of the pit's rim in the top against
// it once dropped its crossings there as lying on another branch: the top kept the rim inside
// the contact circle as a second hole, the pit's faces stayed inside the flare, and an 11-face
// body 2.65 short came out as success. The figures come from the top's surface alone (`apex_rest`, checked
// against the closed form on the flat top); the sheet is a fitted spline, which lies within its
// fit tolerance of the balls' envelope at every sample and bounds the body's volume to within
// that tolerance times its area. Each body is checked, saved and restored; turned about
// (1, 1, 0) and moved it gives the same body.
TEST(VertexSupportBlendedBodies, RoundAboutAnApexOverASplineTopGivesItsBody) {
    const transf turned = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(3, -2, 5));
    const struct {
        apex_kind kind;
        plate_top top;
    } cases[] = {{apex_kind::spike, plate_top::flat_spline},
                 {apex_kind::pit, plate_top::flat_spline},
                 {apex_kind::spike, plate_top::domed_spline},
                 {apex_kind::pit, plate_top::domed_spline}};
    int index = 0;
    for (const auto& c : cases) {
        const bool spike = c.kind == apex_kind::spike;
        const double sign = spike ? 1.0 : -1.0;
        const position apex(0, 0, 4.0 * sign);
        double plate_volume = 0.0, rest_volume = 0.0, sheet_area = 0.0;
        {
            apex_plate model(c.kind, 15.0, transf(), 0.0, c.top);
            FACE* top = model.top();
            ASSERT_NE(top, nullptr);
            plate_volume = model.measured_plate_volume;
            apex_rest(top->geometry()->equation(), apex, 6.0, sign).integrate(rest_volume, sheet_area);
        }
        if (c.top == plate_top::flat_spline) EXPECT_NEAR(rest_volume, tent_volume(6.0, 4.0), 1e-7);
        else EXPECT_NEAR(rest_volume, spike ? 47.81379 : 72.54160, 1e-5);
        for (const bool is_turned : {false, true}) {
            SCOPED_TRACE(index++);
            const transf moved = is_turned ? turned : transf();
            apex_plate model(c.kind, 15.0, moved, 0.0, c.top);
            FACE* top = model.top();
            ASSERT_NE(top, nullptr);
            const apex_rest rest(top->geometry()->equation(), apex, 6.0, sign);
            ASSERT_TRUE(model.request(spike ? bl_convexity_concave : bl_convexity_convex, 6.0).ok());
            expect_rest_body(model.plate.body, apex * moved, spline_type, body_counts{7, 14, 10},
                             plate_volume + sign * rest_volume, sheet_area, is_turned ? nullptr : &rest,
                             "round about an apex over a spline");
        }
    }
}

// What the rule does not cover over a spline top is refused as over a plane, with the body as it
// was: the spike's round at radius 4.5 (the ball touches the spike's edges) and at 3 (the apex
// above the centres). The convex round over the spike and the concave one in the pit have no
// geometry (the ball on the far side of the top from the apex, 10 from it, cannot reach it; the
// plane form's torus is made there and refused by the rule: ABL_BAD_VF_START_PT), nor has the
// spike's round on
// the plate (-5, -5, -2)-(5, 5, 0) (the contact runs off the spline top, past which the ball
// cannot be carried: ABL_NO_GEOM_VF; over a plane top the sides' planes cap it).
TEST(VertexSupportBlendedBodies, RoundsAboutAnApexOverASplineTopThatTheRuleDoesNotCoverAreRefused) {
    const struct {
        apex_kind kind;
        bl_convexity convexity;
        double radius;
        double half_width;
        err_mess_type error;
    } cases[] = {
        {apex_kind::spike, bl_convexity_concave, 4.5, 15.0, blending_error_code(BL_NOT_IMPLEM)},
        {apex_kind::spike, bl_convexity_concave, 3.0, 15.0, blending_error_code(BL_NOT_IMPLEM)},
        {apex_kind::spike, bl_convexity_convex, 6.0, 15.0, abl_code(ABL_BAD_VF_START_PT)},
        {apex_kind::pit, bl_convexity_concave, 6.0, 15.0, abl_code(ABL_BAD_VF_START_PT)},
        {apex_kind::spike, bl_convexity_concave, 6.0, 5.0, abl_code(ABL_NO_GEOM_VF)},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        apex_plate model(c.kind, c.half_width, transf(), 0.0, plate_top::flat_spline);
        const double volume = body_volume(model.plate.body);
        ASSERT_TRUE(model.request(c.convexity, c.radius).ok());
        expect_fix_refused(model.plate.body, c.error, body_counts{10, 20, 13}, volume);
        EXPECT_NE(find_attrib(model.plate.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    }
}


namespace {

// The solids whose faces carry a spike or a pit below, each placed so that the face passes
// through the origin, its outward normal `up` there: a plate with a plane top (the plane form,
// for comparison), a cylinder of radius 30 lying along y (its seam turned under the apex, or
// away from it; or ending at y = 3), a cone along y whose radius falls from 38.33 to 21.67 over
// y in [-25, 25] (30 at the origin, its side sloping 1 in 3), a sphere of radius 30 (the apex
// over its pole, or over its seam meridian), and a torus of radii 50 and 25 (the apex over its
// outer equator, over the top of its tube, or over its inner equator, where the surface is a
// saddle; or a thin one of radii 30 and 10). `top` is the face near the origin in closed form,
// in lengths along and across it, for the rest worked out alone; `volume` is the solid's.
enum class curved_face {
    plate,  // the plane top z = 0 of the plate (-15, -15, -14)-(15, 15, 0)
    cylinder,
    cylinder_seam,
    cone,
    sphere_pole,
    sphere_seam,
    sphere_near_pole,  // the sphere turned 0.1934 about x: its pole about 1 inside the pit's contact
    torus_outer,
    torus_top,
    torus_inner,
    cylinder_short,  // the cylinder ending at y = 3, inside the spike's contact curve
    thin_torus,      // a torus of radii 30 and 10, the apex over its outer equator
};

struct curved_solid {
    const char* what;
    BODY* body = nullptr;
    unit_vector up;
    top_map top;
    double volume;
    body_counts counts;  // after the rest: the sheet beside the solid's own faces
};

curved_solid make_curved_solid(curved_face kind) {
    curved_solid s;
    transf place;
    const double pi = M_PI;
    s.up = unit_vector(0, 0, 1);
    switch (kind) {
    case curved_face::plate:
        s.what = "plate";
        EXPECT_TRUE(api_solid_block(position(-15, -15, -14), position(15, 15, 0), s.body).ok());
        s.top = [](const par_pos& ab, position& p, vector* d) {
            p = position(ab.u, ab.v, 0);
            if (d) {
                d[0] = vector(1, 0, 0);
                d[1] = vector(0, 1, 0);
            }
        };
        s.volume = 12600;
        s.counts = body_counts{7, 14, 10};
        break;
    case curved_face::cylinder:
    case curved_face::cylinder_seam:
    case curved_face::cylinder_short: {
        s.what = kind == curved_face::cylinder ? "cylinder" : "cylinder, seam under the apex";
        const bool short_one = kind == curved_face::cylinder_short;
        if (short_one) s.what = "cylinder ending inside the contact";
        EXPECT_TRUE(api_solid_cylinder_cone(position(0, short_one ? -27 : -15, 0), position(0, short_one ? 3 : 15, 0), 30,
                                            30, 30, nullptr, s.body).ok());
        place = rotate_transf(kind == curved_face::cylinder ? 0.0 : pi / 2, vector(0, 1, 0)) *
                translate_transf(vector(0, 0, -30));
        s.top = [](const par_pos& ab, position& p, vector* d) {
            p = position(30 * std::sin(ab.u / 30), ab.v, 30 * std::cos(ab.u / 30) - 30);
            if (d) {
                d[0] = vector(std::cos(ab.u / 30), 0, -std::sin(ab.u / 30));
                d[1] = vector(0, 1, 0);
            }
        };
        s.volume = pi * 900 * 30;
        s.counts = body_counts{4, 4, 4};
        break;
    }
    case curved_face::cone: {
        s.what = "cone";
        const double wide = 30 + 25 / 3.0, narrow = 30 - 25 / 3.0;
        EXPECT_TRUE(api_solid_cylinder_cone(position(0, -25, 0), position(0, 25, 0), wide, wide, narrow, nullptr, s.body).ok());
        place = translate_transf(vector(0, 0, -30));
        s.up = normalise(vector(0, 1, 3));
        s.top = [](const par_pos& ab, position& p, vector* d) {
            const double radius = 30 - ab.v / 3, t = ab.u / 30;
            p = position(radius * std::sin(t), ab.v, radius * std::cos(t) - 30);
            if (d) {
                d[0] = (radius / 30) * vector(std::cos(t), 0, -std::sin(t));
                d[1] = vector(-std::sin(t) / 3, 1, -std::cos(t) / 3);
            }
        };
        s.volume = pi * 50 / 3 * (wide * wide + wide * narrow + narrow * narrow);
        s.counts = body_counts{4, 4, 4};
        break;
    }
    case curved_face::sphere_pole:
    case curved_face::sphere_seam:
    case curved_face::sphere_near_pole: {
        s.what = kind == curved_face::sphere_pole   ? "sphere, apex over the pole"
                 : kind == curved_face::sphere_seam ? "sphere, apex over the seam"
                                                    : "sphere, pole inside the contact curve";
        EXPECT_TRUE(api_solid_sphere(position(0, 0, 0), 30, s.body).ok());
        // Turned about its centre the sphere is the same set: only its parameters move.
        place = (kind == curved_face::sphere_near_pole ? rotate_transf(0.1934, vector(1, 0, 0))
                                                       : rotate_transf(kind == curved_face::sphere_pole ? 0.0 : pi / 2,
                                                                       vector(0, 1, 0))) *
                translate_transf(vector(0, 0, -30));
        s.top = [](const par_pos& ab, position& p, vector* d) {
            const double a = ab.u / 30, b = ab.v / 30;
            p = position(30 * std::cos(b) * std::sin(a), 30 * std::sin(b), 30 * std::cos(b) * std::cos(a) - 30);
            if (d) {
                d[0] = vector(std::cos(b) * std::cos(a), 0, -std::cos(b) * std::sin(a));
                d[1] = vector(-std::sin(b) * std::sin(a), std::cos(b), -std::sin(b) * std::cos(a));
            }
        };
        s.volume = 4.0 / 3.0 * pi * 27000;
        s.counts = body_counts{2, 2, 2};
        break;
    }
    case curved_face::thin_torus:
        s.what = "thin torus";
        EXPECT_TRUE(api_solid_torus(position(0, 0, 0), 30, 10, s.body).ok());
        place = rotate_transf(pi / 2, vector(1, 0, 0)) * translate_transf(vector(0, 0, -40));
        s.volume = 2 * pi * pi * 30 * 100;
        break;
    case curved_face::torus_outer:
    case curved_face::torus_top:
    case curved_face::torus_inner: {
        EXPECT_TRUE(api_solid_torus(position(0, 0, 0), 50, 25, s.body).ok());
        // The point of the torus at angle phi about its axis (the direction e from the axis, its
        // derivative e_phi) and tube angle psi (from the outward direction e towards `along`),
        // with its derivatives by phi and by psi.
        auto torus_point = [](const position& centre, const vector& e, const vector& e_phi, const vector& along,
                              double psi, position& p, vector* d) {
            p = centre + (50 + 25 * std::cos(psi)) * e + 25 * std::sin(psi) * along;
            if (d) {
                d[0] = (50 + 25 * std::cos(psi)) * e_phi;
                d[1] = 25 * (-std::sin(psi) * e + std::cos(psi) * along);
            }
        };
        if (kind == curved_face::torus_outer) {
            s.what = "torus, apex over the outer equator";
            place = rotate_transf(pi / 2, vector(1, 0, 0)) * translate_transf(vector(0, 0, -75));
            s.top = [torus_point](const par_pos& ab, position& p, vector* d) {
                const double phi = ab.u / 75;
                torus_point(position(0, 0, -75), vector(std::sin(phi), 0, std::cos(phi)),
                            vector(std::cos(phi), 0, -std::sin(phi)), vector(0, 1, 0), ab.v / 25, p, d);
                if (d) {
                    d[0] /= 75;
                    d[1] /= 25;
                }
            };
        } else if (kind == curved_face::torus_top) {
            s.what = "torus, apex over the top of its tube";
            place = translate_transf(vector(-50, 0, -25));
            s.top = [torus_point](const par_pos& ab, position& p, vector* d) {
                const double phi = ab.v / 50;
                torus_point(position(-50, 0, -25), vector(std::cos(phi), std::sin(phi), 0),
                            vector(-std::sin(phi), std::cos(phi), 0), vector(0, 0, 1), M_PI / 2 - ab.u / 25, p, d);
                if (d) {
                    const vector by_phi = d[0];
                    d[0] = -d[1] / 25;
                    d[1] = by_phi / 50;
                }
            };
        } else {
            s.what = "torus, apex over the inner equator";
            place = rotate_transf(pi / 2, vector(1, 0, 0)) * translate_transf(vector(0, 0, 25));
            s.top = [torus_point](const par_pos& ab, position& p, vector* d) {
                const double phi = ab.u / 25;
                torus_point(position(0, 0, 25), vector(std::sin(phi), 0, -std::cos(phi)),
                            vector(std::cos(phi), 0, std::sin(phi)), vector(0, 1, 0), M_PI + ab.v / 25, p, d);
                if (d) {
                    d[0] /= 25;
                    d[1] /= 25;
                }
            };
        }
        s.volume = 2 * pi * pi * 50 * 625;
        s.counts = body_counts{2, 2, 2};
        break;
    }
    }
    change_body_trans(s.body, nullptr);
    EXPECT_TRUE(api_apply_transf(s.body, place).ok());
    change_body_trans(s.body, nullptr);
    return s;
}

// A spike (the apex of a square pyramid, of height 8 whose base corners lie 1 from its axis
// unless given, or the tip of a cone of height 8 and base radius 1, whose apex is a vertex with
// one edge that is a point; standing along the face's normal at the origin, its apex 4 out of
// the face) or a pit (the same solid pointing 4 into it) on a solid's face, the whole then moved
// by `moved`.
enum class spike_shape { pyramid, cone_tip };

struct apex_on_curved_face {
    block session;  // the advanced blending session; its body becomes the model
    curved_solid solid;
    apex_kind kind;
    transf tilt, moved;
    apex_on_curved_face(curved_face face, apex_kind k, const transf& m = transf(), double height = 8.0,
                        double corner = 1.0, spike_shape shape = spike_shape::pyramid)
        : solid(make_curved_solid(face)), kind(k), moved(m) {
        // The pyramid's axis turned from z onto the face's normal (about x: the normals here
        // lie in the yz plane).
        tilt = rotate_transf(-std::atan2(solid.up.y(), solid.up.z()), vector(1, 0, 0));
        BODY* pyramid = nullptr;
        EXPECT_TRUE((shape == spike_shape::pyramid ? api_make_pyramid(height, corner, corner, 0.0, 4, pyramid)
                                                   : api_make_frustum(height, corner, corner, 0.0, pyramid))
                        .ok());
        const transf lifted = translate_transf(vector(0, 0, 4.0 - 0.5 * height));
        const transf placed = kind == apex_kind::spike ? lifted : lifted * rotate_transf(M_PI, vector(1, 0, 0));
        EXPECT_TRUE(api_apply_transf(pyramid, placed * tilt).ok());
        change_body_trans(pyramid, nullptr);
        const outcome joined =
            kind == apex_kind::spike ? api_unite(pyramid, solid.body) : api_subtract(pyramid, solid.body);
        EXPECT_TRUE(joined.ok()) << joined.error_ident();
        EXPECT_TRUE(api_apply_transf(solid.body, moved).ok());
        change_body_trans(solid.body, nullptr);
        session.body->lose();
        session.body = solid.body;
    }
    double sign() const { return kind == apex_kind::spike ? 1.0 : -1.0; }
    // The apex before the model is moved.
    position apex() const { return position(0, 0, 4.0 * sign()) * tilt; }
    // The face through the apex's foot.
    FACE* face() const {
        ENTITY_LIST faces;
        get_faces(solid.body, faces);
        const position foot = position(0, 0, 0) * moved;
        for (int i = 0; i < faces.count(); ++i) {
            auto* f = static_cast<FACE*>(faces[i]);
            position on;
            f->geometry()->equation().point_perp(foot, on);
            if ((on - foot).len() < 1e-6) return f;
        }
        return nullptr;
    }
    outcome request(bl_convexity convexity, double radius) {
        VERTEX* apex_vertex = vertex_at_point(solid.body, apex() * moved);
        FACE* curved = face();
        EXPECT_TRUE(apex_vertex && curved);
        const position help = position(4, 0, 5.0 * sign()) * tilt * moved;
        return api_set_ee_cr_blend(solid.body, apex_vertex, curved, convexity, help, radius);
    }
};

// The solid of revolution over a sphere of radius R whose pole lies at the origin (its centre
// O = (0, 0, -R)) under a ball of radius r resting on V = (0, 0, v) over the pole (v > 0, the
// ball outside) or under it (v < 0, inside): 2 pi times the integral of rho over the meridian
// region between the pole, the sphere's arc to the contact and the ball's arc from the contact
// to V, by Green's theorem the loop integral of rho^2 / 2 dz round it (Gauss-Legendre on each
// arc). An integration of the rest apart from the flux of `apex_rest`.
double revolved_rest_over_sphere(double R, double r, double v) {
    const double s = v > 0.0 ? 1.0 : -1.0, d = v + R, reach = R + s * r;
    const double alpha = std::acos((reach * reach + d * d - r * r) / (2.0 * reach * d));
    const double centre_rho = reach * std::sin(alpha), centre_z = -R + reach * std::cos(alpha);
    static const double nodes[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                                    0.9739065285171717};
    static const double weights[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                                      0.0666713443086881};
    // The integral of rho^2 / 2 dz along the circle of centre (a, b) and radius c from angle t0
    // to t1, in panels.
    auto along_circle = [&](double a, double b, double c, double t0, double t1) {
        double sum = 0.0;
        const int panels = 64;
        for (int p = 0; p < panels; ++p) {
            const double lo = t0 + (t1 - t0) * p / panels, hi = t0 + (t1 - t0) * (p + 1) / panels;
            for (int k = 0; k < 5; ++k)
                for (const double x : {-nodes[k], nodes[k]}) {
                    const double t = 0.5 * (lo + hi) + 0.5 * (hi - lo) * x;
                    const double rho = a + c * std::cos(t);
                    sum += 0.5 * (hi - lo) * weights[k] * 0.5 * rho * rho * c * std::cos(t);
                }
        }
        (void)b;
        return sum;
    };
    // The sphere's arc from the pole (angle pi/2 about O) to the contact, then the ball's arc
    // from the contact to V (the short way), then the axis back to the pole (rho = 0: nothing).
    const double contact_angle = std::atan2(std::cos(alpha), std::sin(alpha));
    const double from = std::atan2(-R + R * std::cos(alpha) - centre_z, R * std::sin(alpha) - centre_rho);
    double to = std::atan2(v - centre_z, -centre_rho);
    if (to - from > M_PI) to -= 2.0 * M_PI;
    if (from - to > M_PI) to += 2.0 * M_PI;
    const double loop = along_circle(0.0, -R, R, M_PI / 2, contact_angle) + along_circle(centre_rho, centre_z, r, from, to);
    return 2.0 * M_PI * std::fabs(loop);
}

}  // namespace

// The ball's rest on an apex over a cylinder, a cone, a sphere or a torus is the rolling-ball
// spline between the vertex and the face, closed round it, as over a spline top. The spike's
// round adds the tent between the sheet and the face, the pit's takes the flare away; the
// spike's faces and the pit's lie inside and go, and the curved face keeps the contact curve
// as one more loop (on the cylinder and the cone, three: the end circles and the contact; no
// seam edge crosses it): 4 faces, 4 edges and 4 vertices with the two ends, 2, 2 and 2 on the
// sphere and the torus. The volumes come from the face's closed form alone (`apex_rest`; over
// the sphere's pole also as a solid of revolution); the sheet lies within its fit tolerance of
// the balls' envelope at every sample and bounds the volume to within that tolerance times its
// area. Each body is checked, saved and restored; turned about (1, 1, 0) and moved it gives the
// same body. The seam of the cylinder's and the sphere's parameters under the apex changes
// nothing, nor does the sphere's pole just inside the pit's contact curve (its face's boundary
// passing the pole once measured the pit's body 0.37 over). A cone's tip (its apex a vertex whose one edge is a point) rests the ball as the
// pyramid's apex does, over the plate's plane top (the plane form: 7 faces, 14 edges, 10
// vertices) as over the curved faces.
TEST(VertexSupportBlendedBodies, RoundAboutAnApexOverACurvedFaceGivesItsBody) {
    const transf turned = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(3, -2, 5));
    const struct {
        curved_face face;
        spike_shape shape;
    } rows[] = {
        {curved_face::cylinder, spike_shape::pyramid},    {curved_face::cylinder_seam, spike_shape::pyramid},
        {curved_face::cone, spike_shape::pyramid},        {curved_face::sphere_pole, spike_shape::pyramid},
        {curved_face::sphere_seam, spike_shape::pyramid}, {curved_face::torus_outer, spike_shape::pyramid},
        {curved_face::torus_top, spike_shape::pyramid},   {curved_face::torus_inner, spike_shape::pyramid},
        {curved_face::plate, spike_shape::cone_tip},      {curved_face::cylinder, spike_shape::cone_tip},
        {curved_face::sphere_pole, spike_shape::cone_tip}, {curved_face::torus_top, spike_shape::cone_tip},
        {curved_face::sphere_near_pole, spike_shape::pyramid},
    };
    int index = 0;
    for (const auto& row : rows)
        for (const apex_kind kind : {apex_kind::spike, apex_kind::pit}) {
            const curved_face face = row.face;
            double rest_volume = 0.0, sheet_area = 0.0;
            curved_solid probe;
            {
                block session;
                probe = make_curved_solid(face);
                probe.body->lose();
            }
            const double sign = kind == apex_kind::spike ? 1.0 : -1.0;
            const transf tilt = rotate_transf(-std::atan2(probe.up.y(), probe.up.z()), vector(1, 0, 0));
            const apex_rest rest(probe.top, par_pos(0, 0), position(0, 0, 4.0 * sign) * tilt, 6.0, sign);
            rest.integrate(rest_volume, sheet_area);
            if (face == curved_face::sphere_pole || face == curved_face::sphere_near_pole) {
                EXPECT_NEAR(rest_volume, revolved_rest_over_sphere(30.0, 6.0, 4.0 * sign), 1e-7);
            }
            if (face == curved_face::plate) {
                EXPECT_NEAR(rest_volume, tent_volume(6.0, 4.0), 1e-7);
            }
            const double expected = probe.volume + sign * rest_volume;
            for (const bool is_turned : {false, true}) {
                SCOPED_TRACE(std::string(probe.what) + (kind == apex_kind::spike ? ", spike" : ", pit") +
                             (row.shape == spike_shape::cone_tip ? ", cone tip" : "") + (is_turned ? ", turned" : "") +
                             " #" + std::to_string(index++));
                const transf moved = is_turned ? turned : transf();
                apex_on_curved_face model(face, kind, moved, 8.0, 1.0, row.shape);
                ASSERT_TRUE(model.request(kind == apex_kind::spike ? bl_convexity_concave : bl_convexity_convex, 6.0).ok());
                if (!is_turned && (face == curved_face::cylinder_seam || face == curved_face::sphere_seam)) {
                    // The face's parameters have their seam (v = -pi, pi) under the apex.
                    EXPECT_NEAR(std::fabs(model.face()->geometry()->equation().param(position(0, 0, 0)).v), M_PI, 1e-6);
                }
                if (!is_turned && face == curved_face::sphere_pole) {
                    EXPECT_NEAR(model.face()->geometry()->equation().param(position(0, 0, 0)).u, M_PI / 2, 1e-6);
                }
                // Over the plate the sheet is the plane form's torus; elsewhere the fitted spline.
                expect_rest_body(model.solid.body, model.apex() * moved,
                                 face == curved_face::plate ? torus_type : spline_type, model.solid.counts, expected,
                                 sheet_area, is_turned ? nullptr : &rest, probe.what);
            }
        }
}

// What the rule does not cover over a curved face is refused with the body as it was: the spike
// on the cylinder ending at y = 3, inside the contact curve (the contact runs off the face over
// its end; no capping by the end face is built over these faces); the blunt spike (height 5,
// corners 2, reaching 1 into the face) over the sphere's pole, whose edges the ball touches
// (the centres over a sphere lie lower than over a plane; with that test off, the sphere with
// the tent came out as success, the spike's edges running out through the sheet); the ball of
// radius 3 about the
// sharp spike (the apex above the centres); the pit in the thin torus (radii 30 and 10), whose
// tube is too narrow to keep the apex between the centres and their contacts; and the spike's
// round convex, whose ball would lie inside the sphere, 10 from the apex (no start point).
TEST(VertexSupportBlendedBodies, RoundsAboutAnApexOverACurvedFaceThatTheRuleDoesNotCoverAreRefused) {
    const struct {
        curved_face face;
        apex_kind kind;
        double height, corner, radius;
        bl_convexity convexity;
        err_mess_type error;
    } cases[] = {
        {curved_face::cylinder_short, apex_kind::spike, 8.0, 1.0, 6.0, bl_convexity_concave, blending_error_code(BL_NOT_IMPLEM)},
        {curved_face::sphere_pole, apex_kind::spike, 5.0, 2.0, 6.0, bl_convexity_concave, blending_error_code(BL_NOT_IMPLEM)},
        {curved_face::sphere_pole, apex_kind::spike, 8.0, 1.0, 3.0, bl_convexity_concave, blending_error_code(BL_NOT_IMPLEM)},
        {curved_face::thin_torus, apex_kind::pit, 8.0, 1.0, 6.0, bl_convexity_convex, blending_error_code(BL_NOT_IMPLEM)},
        {curved_face::sphere_pole, apex_kind::spike, 8.0, 1.0, 6.0, bl_convexity_convex, abl_code(ABL_BAD_VF_START_PT)},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        apex_on_curved_face model(c.face, c.kind, transf(), c.height, c.corner);
        const body_counts counts = count_body(model.solid.body);
        const double volume = body_volume(model.solid.body);
        ASSERT_TRUE(model.request(c.convexity, c.radius).ok());
        expect_fix_refused(model.solid.body, c.error, counts, volume);
        EXPECT_NE(find_attrib(model.solid.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE), nullptr);
    }
}
