// The conical face maker: frustums, cylinders, faces running to the apex and flat discs or
// sectors on an elliptical cone, full about the axis or between two angles.
#include <cmath>

#include "face_building.hxx"
#include "solcore/cone.hxx"
#include "solcore/tolerance.hxx"

using namespace makrin_faces;

namespace {

// The base ellipse's parameter of the point on the ray at `angle` from the major axis.
double ellipse_param(double angle, double ratio) {
    return std::atan2(std::sin(angle), ratio * std::cos(angle));
}

enum class cone_case { flat, frustum, apex, cylinder };

// The limits after normalising: the face runs from the base towards +axis up to height h.
struct cone_limits {
    unit_vector axis;
    double s, c;     // the half-angle, c >= 0
    double h;        // height of the far end, >= 0
    double a = 0.0;  // distance from the base centre to the apex
    double t0, t1;   // base ellipse parameters of the two sides
};

cone_limits normalise_limits(const unit_vector& normal, double R, double s, double c, double t0,
                             double t1, double height) {
    if (c < 0.0) {
        s = -s;
        c = -c;
    }
    cone_limits k{normal, s, c, height, 0.0, t0, t1};
    auto reflect = [&k, &normal] {
        k.axis = -normal;
        k.h = -k.h;
        double low = rounded_full_turn - k.t1, high = rounded_full_turn - k.t0;
        k.t0 = low;
        k.t1 = high;
    };
    if (std::fabs(s) > resnor) {
        k.a = R * std::fabs(c / s);
        if (s * c < 0.0) {
            // Narrowing along +normal: the apex lies at a in front of the base.
            if (k.a < k.h) k.h = k.a;
            if (k.h < 0.0) {
                reflect();
                k.s = -k.s;
            }
        } else if (std::fabs(s * c) < resnor) {
            k.h = 0.0;
        } else if (k.h < 0.0) {
            reflect();
            k.s = -k.s;
            if (k.a < k.h) k.h = k.a;
        }
    } else if (k.h < 0.0) {
        reflect();
    }
    return k;
}

cone_case case_of(const cone_limits& k) {
    if (std::fabs(std::fabs(k.s) - 1.0) < resnor && k.c < resnor) return cone_case::flat;
    if (std::fabs(k.s) <= resnor) return cone_case::cylinder;
    if (std::fabs(k.h - k.a) > resabs || k.s * k.c > 0.0) return cone_case::frustum;
    return cone_case::apex;
}

}  // namespace

FACE* make_cnface(const position& centre, const unit_vector& normal, const vector& major_axis,
                  double ratio, double sine, double cosine, double start, double end, double height) {
    if (std::fabs(height) < resabs || std::fabs(start - end) < resnor || ratio < resabs ||
        major_axis.len() < resabs || normal.len() < resabs)
        raise_face_error(ZERO_CONE);
    double L = std::sqrt(sine * sine + cosine * cosine);
    if (L < resnor) raise_face_error(INVALID_HALF_ANGLE);
    bool full = std::fabs(std::fabs(start - end) - rounded_full_turn) < resnor;
    double R = major_axis.len();
    cone_limits k = normalise_limits(normal, R, sine / L, cosine / L, ellipse_param(start, ratio),
                                     ellipse_param(end, ratio), height);

    ellipse base(centre, k.axis, major_axis, ratio);
    position P0 = base.eval_position(k.t0), P1 = base.eval_position(k.t1);
    CONE* surface = new CONE(centre, k.axis, major_axis, ratio, k.s, k.c);
    position T = centre + k.h * k.axis;
    cone_case kind = case_of(k);

    if (kind == cone_case::flat || kind == cone_case::apex) {
        // A flat cone faces -axis for a positive sine and +axis for a negative one; the loop
        // runs counterclockwise about that normal, so a negative sine takes the senses of the
        // face at the apex (docs/makrin.md, "Face makers").
        bool normal_along_axis = kind == cone_case::flat && k.s < 0.0;
        VERTEX* v0 = vertex_at(P0);
        if (full) {
            VERTEX* v1 = vertex_at(T);
            EDGE* rim = new EDGE(v0, v0, new_ellipse(base), FORWARD);
            EDGE* point = new EDGE(v1, v1, nullptr, FORWARD);
            REVBIT rim_sense = kind == cone_case::flat && !normal_along_axis ? REVERSED : FORWARD;
            LOOP* second = chain_loop({{point, FORWARD}});
            return new FACE(chain_loop({{rim, rim_sense}}, second), nullptr, surface, FORWARD);
        }
        VERTEX* v1 = vertex_at(P1);
        VERTEX* v2 = vertex_at(T);
        STRAIGHT* s1 = straight_side(P1, T);
        STRAIGHT* s2 = straight_side(T, P0);
        EDGE* e0 = new EDGE(v0, v1, new_ellipse(base), FORWARD);
        EDGE* e1 = new EDGE(v1, v2, s1, FORWARD);
        EDGE* e2 = new EDGE(v2, v0, s2, FORWARD);
        LOOP* loop = kind == cone_case::flat && !normal_along_axis
                         ? chain_loop({{e0, REVERSED}, {e2, REVERSED}, {e1, REVERSED}})
                         : chain_loop({{e0, FORWARD}, {e1, FORWARD}, {e2, FORWARD}});
        return new FACE(loop, nullptr, surface, FORWARD);
    }

    // Frustum or cylinder: the far end is a second ellipse.
    vector far_major = major_axis;
    if (kind == cone_case::frustum) {
        double r = k.s * k.c < 0.0 ? (k.a - k.h) * R / k.a : (k.a + k.h) * R / k.a;
        far_major = r * normalise(major_axis);
    }
    ellipse far_end(T, k.axis, far_major, ratio);
    position Q0 = far_end.eval_position(k.t0), Q1 = far_end.eval_position(k.t1);
    if (full) {
        VERTEX* v0 = vertex_at(P0);
        VERTEX* v1 = vertex_at(Q0);
        EDGE* e0 = new EDGE(v0, v0, new_ellipse(base), FORWARD);
        EDGE* e1 = new EDGE(v1, v1, new_ellipse(far_end), FORWARD);
        LOOP* second = chain_loop({{e1, REVERSED}});
        return new FACE(chain_loop({{e0, FORWARD}}, second), nullptr, surface, FORWARD);
    }
    VERTEX* v0 = vertex_at(P0);
    VERTEX* v1 = vertex_at(P1);
    VERTEX* v2 = vertex_at(Q0);
    VERTEX* v3 = vertex_at(Q1);
    STRAIGHT* s1 = straight_side(P1, Q1);
    STRAIGHT* s2 = straight_side(Q0, P0);
    EDGE* e0 = new EDGE(v0, v1, new_ellipse(base), FORWARD);
    EDGE* e1 = new EDGE(v1, v3, s1, FORWARD);
    EDGE* e2 = new EDGE(v2, v3, new_ellipse(far_end), FORWARD);
    EDGE* e3 = new EDGE(v2, v0, s2, FORWARD);
    LOOP* loop = chain_loop({{e0, FORWARD}, {e1, FORWARD}, {e2, REVERSED}, {e3, FORWARD}});
    return new FACE(loop, nullptr, surface, FORWARD);
}
