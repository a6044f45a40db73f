// The primitive makers: complete boundary models built directly, with a fixed order of
// vertices, edges, faces and loops that callers (and saved models) rely on.
#include <cmath>
#include <vector>

#include "makrin/primitives.hxx"
#include "makrin/startup.hxx"
#include "model_building.hxx"
#include "solcore/tolerance.hxx"

using namespace makrin_detail;

namespace {


// Links the coedges of one loop into a ring, in the order given, and returns its loop.
LOOP* ring_loop(const std::vector<COEDGE*>& coedges, LOOP* next = nullptr) {
    close_ring(coedges);
    return new LOOP(coedges.front(), next);
}

BODY* body_of(FACE* first_face) {
    return new BODY(new LUMP(new SHELL(first_face, nullptr, nullptr), nullptr));
}

}  // namespace

// Joins the polygon at -h/2 to its image scaled by s at h/2. An s of zero or less closes the top
// to one apex, and an h of zero leaves only the base. The side normals rely on corners running
// counterclockwise seen from +z, and n must be at least 1 because element 0 is read without a
// test. The finished face list runs top (if there is one), bottom, then the sides from n - 1 down
// to 0.
BODY* make_polygon_prism(double h, const double* x, const double* y, double s, int n) {
    std::vector<VERTEX*> top(n, nullptr), bottom(n, nullptr);
    VERTEX* apex = nullptr;
    for (int i = 0; i < n; ++i) {
        if (h != 0.0) {
            if (s > 0.0) {
                top[i] = new_vertex(position(s * x[i], s * y[i], h / 2));
            } else {
                // Made once and shared by the other indices, so that the side edges meet in a
                // single vertex and no top edge of zero length is needed.
                if (i == 0) apex = new_vertex(position(0, 0, h / 2));
                top[i] = apex;
            }
        }
        bottom[i] = new_vertex(position(x[i], y[i], -h / 2));
    }
    std::vector<EDGE*> top_edge(n, nullptr), side_edge(n, nullptr), bottom_edge(n, nullptr);
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        if (top[i] && top[i] != top[j]) top_edge[i] = straight_edge(top[i], top[j]);
        if (top[i]) side_edge[i] = straight_edge(top[i], bottom[i]);
        // Runs from corner j back to corner i, against the polygon's order, so the bottom face
        // uses these edges forward and the sides use them reversed.
        bottom_edge[i] = straight_edge(bottom[j], bottom[i]);
    }

    FACE* faces = nullptr;
    if (side_edge[0]) {
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            // The ring goes down side i, along the bottom to corner j, up side j and back along
            // the top; with an apex the two side edges already meet, which leaves a triangle.
            std::vector<COEDGE*> ring{new_coedge(side_edge[i], FORWARD), new_coedge(bottom_edge[i], REVERSED),
                                      new_coedge(side_edge[j], REVERSED)};
            if (top_edge[i]) ring.push_back(new_coedge(top_edge[i], REVERSED));
            vector rise = vertex_position(top[i]) - vertex_position(bottom[i]);
            const straight& bottom_line = static_cast<const straight&>(bottom_edge[i]->geometry()->equation());
            const unit_vector& along = bottom_line.direction();
            // The bottom line is rooted at its midpoint, so half the rise puts the root at mid
            // height: a block of width 2 and height 4 gives side 0 the root (1, 0, -2) + (0, 0, 2)
            // = (1, 0, 0).
            position root = bottom_line.root_point() + 0.5 * rise;
            // The plane's normal points into the solid; the reversed face looks outwards.
            PLANE* side = new_plane(root, normalise(along * rise));
            faces = new FACE(ring_loop(ring), faces, side, REVERSED);
        }
    }

    std::vector<COEDGE*> bottom_ring;
    // Edge k ends where edge k - 1 begins, so the ring closes only in descending order: for n = 4
    // the edges 0, 3, 2, 1 visit the corners 1, 0, 3, 2, 1.
    bottom_ring.push_back(new_coedge(bottom_edge[0], FORWARD));
    for (int k = n - 1; k >= 1; --k) bottom_ring.push_back(new_coedge(bottom_edge[k], FORWARD));
    FACE* bottom_face = new FACE(ring_loop(bottom_ring), faces,
                                 new_plane(position(0, 0, -h / 2), unit_vector(0, 0, 1)), REVERSED);
    FACE* first = bottom_face;
    if (top_edge[0]) {
        std::vector<COEDGE*> top_ring;
        for (int i = 0; i < n; ++i) top_ring.push_back(new_coedge(top_edge[i], FORWARD));
        first = new FACE(ring_loop(top_ring), bottom_face,
                         new_plane(position(0, 0, h / 2), unit_vector(0, 0, 1)), FORWARD);
    }
    if (h == 0.0) {
        // A flat polygon sheet: one face seen from both sides, bounding no volume.
        bottom_face->set_sides(DOUBLE_SIDED);
        bottom_face->set_cont(BOTH_OUTSIDE);
    }
    return body_of(first);
}

BODY* make_slab(double h, const double* x, const double* y, int n) {
    return make_polygon_prism(h, x, y, 1.0, n);
}

BODY* make_parallelepiped(double width, double depth, double height) {
    // The corners start at (+x, -y) and go counterclockwise seen from +z, so side 0 is the one at
    // x = width / 2.
    const double x[4] = {width / 2, width / 2, -width / 2, -width / 2};
    const double y[4] = {-depth / 2, depth / 2, depth / 2, -depth / 2};
    return make_polygon_prism(height, x, y, 1.0, 4);
}

BODY* make_pyramid(double h, double rad1, double rad2, double top, int n) {
    if (n <= 0) return nullptr;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        // Half a step back centres side 0 on the x axis: for n = 4 the corners lie at -1/8, 1/8,
        // 3/8 and 5/8 of the full turn.
        double a = (i - 0.5) / n * 2 * rounded_half_turn;
        x[i] = rad1 * std::cos(a);
        y[i] = rad2 * std::sin(a);
    }
    // A zero rad1 (reachable only with checking off) would divide by zero: make an apex.
    double scale = rad1 != 0.0 ? top / rad1 : 0.0;
    // The top radius is given along x and y shrinks in proportion: rad1 = 4, rad2 = 2 and top = 2
    // give a scale of 0.5 and top radii of 2 and 1.
    return make_polygon_prism(h, x.data(), y.data(), scale, n);
}

BODY* make_prism(double h, double rad1, double rad2, int n) { return make_pyramid(h, rad1, rad2, rad1, n); }

// Only the magnitudes of the radii count. The props option decides whether the side face gets two
// separate rim loops or one loop cut by a seam. The faces are listed side, bottom, then top if
// there is one.
BODY* make_frustum(double h, double rad1, double rad2, double top) {
    double r1 = std::fabs(rad1), r2 = std::fabs(rad2), t = std::fabs(top);
    bool props = makrin_props_option.on();
    // Zero radii (reachable only with checking off) would divide by zero; each quotient of a
    // zero divisor is taken as 0.
    auto quotient = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
    double ratio;
    vector major;
    if (r1 >= r2) {
        // The longer axis has to be the major one, which keeps the ratio at or below 1: rad1 = 2
        // and rad2 = 4 give the major axis (0, 4, 0) and a ratio of 0.5.
        ratio = quotient(r2, r1);
        major = vector(r1, 0, 0);
    } else {
        ratio = quotient(r1, r2);
        major = vector(0, r2, 0);
    }
    VERTEX* top_vertex = new_vertex(position(t, 0, h / 2));
    EDGE* top_edge = nullptr;
    // Without a seam an apex still needs an edge, one with no curve, to carry its loop; with props
    // on the seam itself reaches the apex vertex.
    if (!(props && top == 0.0)) {
        CURVE* rim = top != 0.0 ? new_ellipse(position(0, 0, h / 2), unit_vector(0, 0, 1),
                                              quotient(t, r1) * major, ratio)
                                : nullptr;
        top_edge = new EDGE(top_vertex, top_vertex, rim, FORWARD);
    }
    FACE* top_face = nullptr;
    if (top != 0.0) {
        top_face = new FACE(ring_loop({new_coedge(top_edge, FORWARD)}), nullptr,
                            new_plane(position(0, 0, h / 2), unit_vector(0, 0, 1)), FORWARD);
    }
    VERTEX* bottom_vertex = new_vertex(position(r1, 0, -h / 2));
    EDGE* bottom_edge = new EDGE(bottom_vertex, bottom_vertex,
                                 new_ellipse(position(0, 0, -h / 2), unit_vector(0, 0, -1), major, ratio),
                                 FORWARD);
    FACE* bottom_face = new FACE(ring_loop({new_coedge(bottom_edge, FORWARD)}), top_face,
                                 new_plane(position(0, 0, -h / 2), unit_vector(0, 0, -1)), FORWARD);

    // The cone's half angle is given by the unnormalised pair (sine, cosine) = (Δ, h): Δ is
    // the top major radius minus the bottom one.
    double delta = r1 >= r2 ? t - r1 : quotient(t - r1, ratio);
    // The cone is rooted at the origin, half way up, so its ellipse takes the mean of the two
    // radii: rad1 = 2, rad2 = 4 and top = 1 give 3/4 of the major axis, a length of 3 between 4
    // below and 2 above.
    vector base_major = quotient(r1 + t, 2 * r1) * major;
    LOOP* cone_loops;
    if (!props) {
        cone_loops = ring_loop({new_coedge(bottom_edge, REVERSED)}, ring_loop({new_coedge(top_edge, REVERSED)}));
    } else {
        EDGE* seam = straight_edge(bottom_vertex, top_vertex);
        std::vector<COEDGE*> ring{new_coedge(bottom_edge, REVERSED), new_coedge(seam, FORWARD)};
        if (top_edge) ring.push_back(new_coedge(top_edge, REVERSED));
        ring.push_back(new_coedge(seam, REVERSED));
        cone_loops = ring_loop(ring);
    }
    CONE* side = new CONE(cone(position(0, 0, 0), unit_vector(0, 0, 1), base_major, ratio, delta, h));
    return body_of(new FACE(cone_loops, bottom_face, side, FORWARD));
}

BODY* make_cylinder(double h, double rad1, double rad2) { return make_frustum(h, rad1, rad2, rad1); }

namespace {
bool props_by_name() {
    option_header* props = find_option("props");
    return props != nullptr && props->on();
}
}  // namespace

BODY* make_sphere(double r) {
    SPHERE* ball = new SPHERE(sphere(position(0, 0, 0), r));
    if (!props_by_name()) return body_of(new FACE(nullptr, nullptr, ball, FORWARD));
    VERTEX* v = new_vertex(position(r, 0, 0));
    EDGE* equator = new EDGE(v, v, new_ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(r, 0, 0), 1.0),
                             FORWARD);
    // Both halves share one surface entity; only the coedge's sense along the equator tells upper
    // from lower.
    FACE* upper = new FACE(ring_loop({new_coedge(equator, FORWARD)}), nullptr, ball, FORWARD);
    FACE* lower = new FACE(ring_loop({new_coedge(equator, REVERSED)}), upper, ball, FORWARD);
    return body_of(lower);
}

BODY* make_torus(double R, double r) {
    TORUS* ring = new TORUS(torus(position(0, 0, 0), unit_vector(0, 0, 1), R, r));
    bool props = props_by_name();
    // Stays null for a plain ring torus with props off: a face without loops covers the whole
    // closed surface.
    LOOP* loops = nullptr;
    // For R = 3 and r = 5 the surface meets its axis at z0 = sqrt(25 - 9) = 4, while R = 10 and r
    // = 3 leave a hole and go on to the ring case.
    if (std::fabs(r) + resabs > std::fabs(R)) {
        // The surface reaches its axis at (0, 0, ±z0); with the radii equal within the
        // tolerance the two points would coincide, so they are kept a little apart.
        double z0 = std::fabs(r) - resabs > std::fabs(R) ? std::sqrt(r * r - R * R)
                                                        : std::sqrt(std::fabs(R) * 0.5 * resabs);
        VERTEX* top = new_vertex(position(0, 0, z0));
        VERTEX* bottom = new_vertex(position(0, 0, -z0));
        if (!props) {
            EDGE* bottom_point = new EDGE(bottom, bottom, nullptr, FORWARD);
            EDGE* top_point = new EDGE(top, top, nullptr, FORWARD);
            loops = ring_loop({new_coedge(top_point, REVERSED)}, ring_loop({new_coedge(bottom_point, REVERSED)}));
        } else {
            EDGE* meridian = new EDGE(top, bottom,
                                      new_ellipse(position(R, 0, 0), unit_vector(0, 1, 0), vector(r, 0, 0), 1.0),
                                      FORWARD);
            loops = ring_loop({new_coedge(meridian, FORWARD), new_coedge(meridian, REVERSED)});
        }
    } else if (props) {
        VERTEX* v = new_vertex(position(std::fabs(r) + R, 0, 0));
        EDGE* equator = new EDGE(v, v,
                                 new_ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(std::fabs(r) + R, 0, 0), 1.0),
                                 FORWARD);
        EDGE* meridian = new EDGE(v, v, new_ellipse(position(R, 0, 0), unit_vector(0, 1, 0), vector(r, 0, 0), 1.0),
                                  r < 0.0 ? REVERSED : FORWARD);
        // Both circles act as seams, each used once in either direction, so a single loop through
        // one vertex cuts the ring open.
        loops = ring_loop({new_coedge(equator, FORWARD), new_coedge(meridian, REVERSED),
                           new_coedge(equator, REVERSED), new_coedge(meridian, FORWARD)});
    }
    return body_of(new FACE(loops, nullptr, ring, FORWARD));
}
