// The spherical face maker: bands, caps, the whole sphere, patches and lunes between two
// latitudes and two longitudes. The face is built about the origin with pole +z and longitude 0
// along +x, and its geometry is carried into place by one transform.
#include <cmath>
#include <utility>

#include "face_building.hxx"
#include "solcore/sphere.hxx"
#include "solcore/tolerance.hxx"

using namespace makrin_faces;

namespace {

// The transform carrying local +x to the reference direction and +z to the pole.
transf sphere_frame(const position& centre, const unit_vector& reference, const unit_vector& pole) {
    unit_vector U = reference, P = pole;
    // A zero reference or pole takes the matching global axis.
    if (U.len() < resabs) U = unit_vector(1, 0, 0);
    if (P.len() < resabs) P = unit_vector(0, 0, 1);
    unit_vector V = normalise(P * U);
    bool pole_is_z = std::fabs(P.x()) < resabs && std::fabs(P.y()) < resabs && std::fabs(P.z() - 1.0) < resabs;
    if (pole_is_z) {
        // The reference stays as given; the pole is made perpendicular to it.
        V = normalise(V - (V % U) * U);
        // With pole z and reference (0.6, 0, 0.8), V becomes (0, 1, 0) and the pole tilts to
        // (-0.8, 0, 0.6).
        P = normalise(U * V);
    } else {
        // For another pole the roles swap: the pole stays and the reference loses its part along
        // it. Pole (0, 1, 0) and reference (0.6, 0.8, 0) give U = (1, 0, 0).
        U = normalise(U - (U % P) * P);
        V = normalise(P * U);
    }
    // U * V equals the pole in both branches, so two axes settle the frame.
    return coordinate_transf(centre, U, V);
}

ELLIPSE* placed(ellipse e, const transf& t) {
    e *= t;
    return new ELLIPSE(e);
}

}  // namespace

FACE* make_spface(const position& centre, double radius, const unit_vector& reference,
                  const unit_vector& pole, double lat_low, double lat_high, double lon_low, double lon_high) {
    if (std::fabs(lat_low - lat_high) < resnor || std::fabs(lon_low - lon_high) < resnor ||
        std::fabs(radius) < resnor)
        raise_face_error(ZERO_SPHERE);
    // The limits are put in ascending order first, since the pole tests and edge directions below
    // count on low before high.
    if (lat_low > lat_high) std::swap(lat_low, lat_high);
    if (lon_low > lon_high) std::swap(lon_low, lon_high);
    const double half_pi = M_PI / 2;
    // A latitude beyond a quarter turn is set to exactly half_pi, with its sign, so it counts as
    // the pole.
    if (lat_low < -rounded_quarter_turn) lat_low = -half_pi;
    if (lat_low > rounded_quarter_turn) lat_low = half_pi;
    if (lat_high < -rounded_quarter_turn) lat_high = -half_pi;
    if (lat_high > rounded_quarter_turn) lat_high = half_pi;
    // Limits beyond the same pole collapse here: 2 and 3 pass the first test but both become
    // half_pi. Exact comparison works because both hold the same constant.
    if (lat_low == lat_high) raise_face_error(ZERO_SPHERE);
    bool south = std::fabs(std::fabs(lat_low) - rounded_quarter_turn) < resnor;
    bool north = std::fabs(std::fabs(lat_high) - rounded_quarter_turn) < resnor;
    bool full = std::fabs(std::fabs(lon_low - lon_high) - rounded_full_turn) < resnor;

    transf T = sphere_frame(centre, reference, pole);
    const position O(0, 0, 0);
    const unit_vector z(0, 0, 1);
    sphere local(O, radius);
    auto at = [&](double lat, double lon) { return local.eval_position(par_pos(lat, lon)); };
    // Vertices are evaluated locally and carried by the same T as the curves, so they land on the
    // curves' ends.
    auto placed_point = [&](double lat, double lon) { return vertex_at(T.transform(at(lat, lon))); };

    ELLIPSE* L = nullptr;
    ELLIPSE* H = nullptr;
    ELLIPSE* M1 = nullptr;
    ELLIPSE* M2 = nullptr;
    // The circle's centre is the foot of its point on the axis: radius 2 at latitude 30 degrees
    // gives the height 1. L turns about -z, towards falling longitude, and H about +z, towards
    // rising. At a pole the circle shrinks to a point, so the pointer stays null and the cases
    // below leave it unused.
    if (!south) {
        position A = at(lat_low, 0), Cl = O + ((A - O) % z) * z;
        L = placed(ellipse(Cl, -z, A - Cl, 1), T);
    }
    if (!north) {
        position B = at(lat_high, 0), Cu = O + ((B - O) % z) * z;
        H = placed(ellipse(Cu, z, B - Cu, 1), T);
    }
    if (!full) {
        // M1 climbs from the equator towards the north pole and M2 descends towards the south. For
        // longitude 0, q lies along x and q * z along -y, which turns x towards z.
        vector q = at(0, lon_low) - O, q2 = at(0, lon_high) - O;
        M1 = placed(ellipse(O, normalise(q * z), q, 1), T);
        M2 = placed(ellipse(O, -normalise(q2 * z), q2, 1), T);
    }
    sphere placed_surface = local;
    placed_surface *= T;
    SPHERE* surface = new SPHERE(placed_surface);
    // Stays null for the whole sphere, whose face has no boundary.
    LOOP* loops = nullptr;
    if (full) {
        if (!south && !north) {
            VERTEX* v0 = placed_point(lat_low, lon_low);
            VERTEX* v1 = placed_point(lat_high, lon_low);
            EDGE* e0 = new EDGE(v0, v0, L, FORWARD);
            EDGE* e1 = new EDGE(v1, v1, H, FORWARD);
            // The upper loop is made first because the lower one takes it as its next loop.
            LOOP* second = chain_loop({{e1, REVERSED}});
            loops = chain_loop({{e0, REVERSED}}, second);
        } else if (south && !north) {
            VERTEX* v0 = placed_point(lat_high, lon_low);
            loops = chain_loop({{new EDGE(v0, v0, H, FORWARD), REVERSED}});
        } else if (!south && north) {
            VERTEX* v0 = placed_point(lat_low, lon_low);
            loops = chain_loop({{new EDGE(v0, v0, L, FORWARD), REVERSED}});
        }
    } else if (!south && !north) {
        VERTEX* v0 = placed_point(lat_low, lon_low);
        VERTEX* v1 = placed_point(lat_low, lon_high);
        VERTEX* v2 = placed_point(lat_high, lon_high);
        VERTEX* v3 = placed_point(lat_high, lon_low);
        // Taken forward, the edges go up M1, east on H, down M2 and west on L, clockwise seen from
        // outside. The loop therefore uses each edge reversed and in the opposite order, which
        // puts the face on the left.
        EDGE* e0 = new EDGE(v0, v3, M1, FORWARD);
        EDGE* e1 = new EDGE(v3, v2, H, FORWARD);
        EDGE* e2 = new EDGE(v2, v1, M2, FORWARD);
        EDGE* e3 = new EDGE(v1, v0, L, FORWARD);
        loops = chain_loop({{e0, REVERSED}, {e3, REVERSED}, {e2, REVERSED}, {e1, REVERSED}});
    } else if (south && !north) {
        // The south pole is a single vertex where both meridians meet, so the patch has three
        // sides; the north case below mirrors it.
        VERTEX* v0 = placed_point(lat_low, lon_low);
        VERTEX* v1 = placed_point(lat_high, lon_high);
        VERTEX* v2 = placed_point(lat_high, lon_low);
        EDGE* e0 = new EDGE(v0, v2, M1, FORWARD);
        EDGE* e1 = new EDGE(v2, v1, H, FORWARD);
        EDGE* e2 = new EDGE(v1, v0, M2, FORWARD);
        loops = chain_loop({{e0, REVERSED}, {e2, REVERSED}, {e1, REVERSED}});
    } else if (!south && north) {
        VERTEX* v0 = placed_point(lat_low, lon_low);
        VERTEX* v1 = placed_point(lat_low, lon_high);
        VERTEX* v2 = placed_point(lat_high, lon_high);
        EDGE* e0 = new EDGE(v0, v2, M1, FORWARD);
        EDGE* e1 = new EDGE(v2, v1, M2, FORWARD);
        EDGE* e2 = new EDGE(v1, v0, L, FORWARD);
        loops = chain_loop({{e0, REVERSED}, {e2, REVERSED}, {e1, REVERSED}});
    } else {
        // From pole to pole the two meridians alone bound the lune, sharing both vertices.
        VERTEX* v0 = placed_point(lat_low, lon_low);
        VERTEX* v1 = placed_point(lat_high, lon_high);
        EDGE* e0 = new EDGE(v0, v1, M1, FORWARD);
        EDGE* e1 = new EDGE(v1, v0, M2, FORWARD);
        loops = chain_loop({{e0, REVERSED}, {e1, REVERSED}});
    }
    return new FACE(loops, nullptr, surface, FORWARD);
}
