// The toroidal face maker: patches, bands around the tube or the axis and the whole torus, and
// on apple and lemon tori the three-sided patches, point-ended faces and lunes that end at the
// singular points on the axis.
#include <cmath>
#include <utility>

#include "face_building.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

using namespace makrin_faces;

namespace {

// The kind depends on whether the tube reaches the axis. With R above |r| it does not: ordinary.
// With R from 0 to |r| it does, and the apple is the outer part. A negative R, smaller in size
// than r, gives the lemon, the inner part.
enum class torus_kind { ordinary, apple, lemon };

// Which boundaries the face has after the limits are normalised.
struct torus_limits {
    torus_kind kind;
    double s = 0.0;  // the singular angle of an apple or lemon
    double u_low, u_high;
    bool full_u, full_v;
    bool singular_low = false, singular_high = false;
};

torus_limits normalise_limits(double R, double r, double u_low, double u_high, double v_low, double v_high) {
    torus_limits k{};
    double ar = std::fabs(r);
    if (R < 0.0) {
        // The comparison uses r and not its absolute value, so a negative R with a negative r is
        // refused as well.
        if (!(std::fabs(R) < r)) raise_face_error(ZERO_TORUS);
        k.kind = torus_kind::lemon;
        // The singular angle is where the distance from the axis, R + |r| cos u, becomes zero. R =
        // -1 and r = 2 give cos u = 1/2, so s is 60 degrees.
        k.s = std::acos(std::fabs(R) / ar);
    } else if (ar >= R) {
        k.kind = torus_kind::apple;
        // Here cos u is -R/|r|: R = 1 and r = 2 give s = 180 - 60 = 120 degrees.
        k.s = rounded_half_turn - std::acos(R / ar);
    } else {
        k.kind = torus_kind::ordinary;
    }
    bool ordinary = k.kind == torus_kind::ordinary;
    if (!ordinary) {
        // Pulls a limit at or beyond a singular point back to exactly s or -s, keeping its sign.
        // With s at 120 degrees, limits of -180 and 180 become -120 and 120.
        auto clamp = [&k](double& u) {
            if (std::fabs(u) > k.s - resnor) u = u > 0.0 ? k.s : -k.s;
        };
        clamp(u_low);
        clamp(u_high);
    }
    // Tested again because clamping can make the limits equal: with s at 120 degrees, 130 and 170
    // both become 120.
    if (std::fabs(u_low - u_high) < resnor) raise_face_error(ZERO_TORUS);
    // Off the ordinary torus a full u range runs from one singular point to the other, so full_u
    // then goes together with both singular flags.
    double span_u = ordinary ? 2 * M_PI : 2 * k.s;
    k.u_low = u_low;
    k.u_high = u_high;
    k.full_v = std::fabs(std::fabs(v_low - v_high) - rounded_full_turn) < resnor;
    k.full_u = std::fabs(std::fabs(u_low - u_high) - span_u) < resnor;
    if (!ordinary) {
        k.singular_low = std::fabs(std::fabs(u_low) - k.s) < resnor;
        k.singular_high = std::fabs(std::fabs(u_high) - k.s) < resnor;
    }
    return k;
}

}  // namespace

FACE* make_trface(const position& centre, const unit_vector& normal, double R, double r,
                  const position& origin, double u_low, double u_high, double v_low, double v_high) {
    // Angles are compared before anything is built, so a patch of no width raises an error,
    // whereas a zero normal below returns null.
    if (std::fabs(u_low - u_high) < resnor || std::fabs(v_low - v_high) < resnor || std::fabs(r) < resnor)
        raise_face_error(ZERO_TORUS);
    if (u_low > u_high) std::swap(u_low, u_high);
    if (normal.len() < resnor) return nullptr;
    torus_limits k = normalise_limits(R, r, u_low, u_high, v_low, v_high);
    u_low = k.u_low;
    u_high = k.u_high;

    unit_vector n = normalise(normal);
    // The kernel's torus runs v clockwise about the axis, so the loops below run
    // counterclockwise about the outward normal.
    torus surf(centre, n, R, r);
    // The v limits are counted from the half-plane through origin: if origin lies at v = 0.5,
    // limits of 0 and 1 become 0.5 and 1.5.
    double offset = surf.param(origin).v;
    v_low += offset;
    v_high += offset;
    double ar = std::fabs(r);
    auto at = [&](double u, double v) { return surf.eval_position(par_pos(u, v)); };
    // Pa and Pb lie at u low, Pc and Pd at u high; Pb and Pc are the ones at v high. At a singular
    // limit the two points of that end coincide.
    position Pa = at(u_low, v_low), Pb = at(u_low, v_high), Pc = at(u_high, v_high), Pd = at(u_high, v_low);

    unit_vector w0 = surf.eval_normal(par_pos(0, 0));
    auto around_axis = [&](double u) {
        // For R = 5 and r = 2, u = 0 gives a circle of radius 7 in the centre plane, and u at 90
        // degrees one of radius 5 raised by 2 along n.
        double rho = std::fabs(R + ar * std::cos(u));
        return new ELLIPSE(ellipse(centre + (ar * std::sin(u)) * n, n, rho * w0, 1));
    };
    auto around_tube = [&](double v) {
        unit_vector w = surf.eval_normal(par_pos(0, v));
        return new ELLIPSE(ellipse(centre + R * w, normalise(n * w), r * (-w), 1));
    };
    ELLIPSE* cu_low = nullptr;
    ELLIPSE* cu_high = nullptr;
    ELLIPSE* cv_low = nullptr;
    ELLIPSE* cv_high = nullptr;
    // A limit gets a circle only if it bounds the face. No circle is made at a singular point,
    // where its radius would be zero, and the null pointer later marks a point-like edge.
    if (!k.full_u) {
        if (!k.singular_low) cu_low = around_axis(u_low);
        if (!k.singular_high) cu_high = around_axis(u_high);
    }
    if (!k.full_v) {
        cv_low = around_tube(v_low);
        cv_high = around_tube(v_high);
    }
    TORUS* surface = new TORUS(surf);
    bool ordinary = k.kind == torus_kind::ordinary;
    bool both = k.singular_low && k.singular_high;
    LOOP* loops = nullptr;
    // This case must come before the full_u tests, since an apple or lemon running between its
    // singular points has full_u set as well.
    if (both) {
        // The two singular points; when they almost coincide at the centre they are kept apart.
        position s_low = Pa, s_high = Pd;
        bool close = std::fabs(std::fabs(R) - ar) < resabs;
        // The singular points lie sqrt(r*r - R*R) from the centre along the axis. The distance d
        // is about what that gives when |R| and |r| differ by a quarter of resabs, so the two
        // vertices stay distinct.
        double d = std::sqrt(std::fabs(R) * 0.5 * resabs);
        if (close) {
            s_low = centre + d * n;
            s_high = centre - d * n;
        }
        if (!k.full_v) {
            // The lune's tube edges keep to the arc through u = 0 only when the first vertex is
            // the one on the side of u low.
            if (close) std::swap(s_low, s_high);
            VERTEX* v1 = vertex_at(s_low);
            VERTEX* v2 = vertex_at(s_high);
            EDGE* e1 = new EDGE(v1, v2, cv_low, REVERSED);
            EDGE* e2 = new EDGE(v2, v1, cv_high, FORWARD);
            loops = chain_loop({{e1, FORWARD}, {e2, FORWARD}});
        } else {
            VERTEX* v1 = vertex_at(s_low);
            VERTEX* v2 = vertex_at(s_high);
            // An edge with no curve and the same vertex at both ends stands for a singular point.
            // Each has a loop of its own, as the two boundaries do not touch.
            EDGE* e1 = new EDGE(v1, v1, nullptr, FORWARD);
            EDGE* e2 = new EDGE(v2, v2, nullptr, FORWARD);
            LOOP* second = chain_loop({{e2, REVERSED}});
            loops = chain_loop({{e1, REVERSED}}, second);
        }
    } else if (k.full_u && k.full_v) {
        loops = nullptr;  // the whole ordinary torus
    } else if (k.full_u) {
        // A band around the tube is bounded by two closed tube circles, each starting and ending
        // at its single vertex, in separate loops.
        VERTEX* v1 = vertex_at(Pa);
        VERTEX* v2 = vertex_at(Pc);
        EDGE* e1 = new EDGE(v1, v1, cv_low, REVERSED);
        EDGE* e2 = new EDGE(v2, v2, cv_high, FORWARD);
        LOOP* second = chain_loop({{e2, FORWARD}});
        loops = chain_loop({{e1, FORWARD}}, second);
    } else if (k.full_v) {
        VERTEX* v1 = vertex_at(Pa);
        VERTEX* v2 = vertex_at(ordinary ? Pc : Pd);
        EDGE* e1 = new EDGE(v1, v1, cu_low, FORWARD);
        // A circle at u high is turned by its edge sense, whereas a singular end has no curve and
        // is turned by its coedge sense below. Only one of the two is ever reversed.
        EDGE* e2 = new EDGE(v2, v2, cu_high, cu_high ? REVERSED : FORWARD);
        REVBIT second_sense = k.singular_high ? REVERSED : FORWARD;
        LOOP* second = chain_loop({{e2, second_sense}});
        loops = chain_loop({{e1, FORWARD}}, second);
    } else if (k.singular_high) {
        // Pc and Pd are the same singular point, so v3 serves both tube edges and the u high side
        // drops out, leaving three edges.
        VERTEX* v1 = vertex_at(Pa);
        VERTEX* v2 = vertex_at(Pb);
        VERTEX* v3 = vertex_at(Pc);
        EDGE* e1 = new EDGE(v1, v3, cv_low, REVERSED);
        EDGE* e2 = new EDGE(v3, v2, cv_high, FORWARD);
        EDGE* e3 = new EDGE(v2, v1, cu_low, FORWARD);
        loops = chain_loop({{e1, FORWARD}, {e2, FORWARD}, {e3, FORWARD}});
    } else if (k.singular_low) {
        // The mirror case: Pa and Pb coincide, so v1 joins the tube edges and no u low edge is
        // made.
        VERTEX* v1 = vertex_at(Pa);
        VERTEX* v2 = vertex_at(Pc);
        VERTEX* v3 = vertex_at(Pd);
        EDGE* e1 = new EDGE(v1, v3, cv_low, REVERSED);
        EDGE* e2 = new EDGE(v3, v2, cu_high, REVERSED);
        EDGE* e3 = new EDGE(v2, v1, cv_high, FORWARD);
        loops = chain_loop({{e1, FORWARD}, {e2, FORWARD}, {e3, FORWARD}});
    } else {
        // The circuit goes Pa, Pd, Pc, Pb and back to Pa. Each edge's own sense turns its circle
        // to that direction, so the coedges can all be forward.
        VERTEX* v1 = vertex_at(Pa);
        VERTEX* v2 = vertex_at(Pb);
        VERTEX* v3 = vertex_at(Pc);
        VERTEX* v4 = vertex_at(Pd);
        EDGE* e1 = new EDGE(v1, v4, cv_low, REVERSED);
        EDGE* e2 = new EDGE(v4, v3, cu_high, REVERSED);
        EDGE* e3 = new EDGE(v3, v2, cv_high, FORWARD);
        EDGE* e4 = new EDGE(v2, v1, cu_low, FORWARD);
        loops = chain_loop({{e1, FORWARD}, {e2, FORWARD}, {e3, FORWARD}, {e4, FORWARD}});
    }
    return new FACE(loops, nullptr, surface, FORWARD);
}
