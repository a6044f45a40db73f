// Chords of an edge's chain judged on the faces the edge bounds, split before any face is
// meshed so that every face sharing the edge takes the same points (docs/faceting.md, "Seams
// and poles" and "Boundary chords and the faces' normals"): chords that would pass round the
// corner where the two seams of a surface closed both ways meet, and chords along which a
// face's normal turns past the normal tolerance or whose straight line in a face's parameters
// strays from the chord.
#include "pipeline/edge_discretise.hxx"

#include "pipeline/coedge_chain_params.hxx"

#include "meshor/faceter_attribs.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Halvings of one chord at most: a chord still crossing both seams then is left to the seam
// cut, which refuses the face (YF_MESH_SEAM_CORNERS_UNBUILT).
constexpr int corner_split_depth = 16;
// Halvings of one chord for the faces it bounds at most: a chord still straying on a face then
// is left to the face's tolerance check and guard, which refuses the face
// (YF_MESH_TOLERANCE_UNMET) when its mesh strays.
constexpr int face_split_depth = 10;

// Whether the chord from p to its successor in the chain, as the coedge's face sees it, must be
// halved.
struct chord_test {
    virtual ~chord_test() = default;
    virtual bool fails(const YF_POINT* p, const YF_POINT* q, const yf_coedge_chain_params& view) const = 0;
};

int split_chord(const curve& eq, YF_POINT* p, const yf_coedge_chain_params& view, const chord_test& test, int depth) {
    YF_POINT* q = p->next();
    if (depth == 0 || !test.fails(p, q, view)) return 0;
    const double t = 0.5 * (p->get_parameter() + q->get_parameter());
    auto* middle = new YF_POINT(0, p);
    middle->set_parameter(t);
    middle->set_position(eq.eval_position(t));
    const int right = split_chord(eq, middle, view, test, depth - 1);
    return 1 + split_chord(eq, p, view, test, depth - 1) + right;
}

// Splits the chords of the edge's chain that fail `test` on some face the edge bounds (the
// faces `applies` accepts), each chord at most `depth` times; the number of points added.
template <class Applies>
int split_chords_on_faces(EDGE* edge, const chord_test& test, int depth, Applies applies) {
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation()) return 0;
    YF_POINT *first = nullptr, *last = nullptr;
    if (!YF_POINT::find(edge, 0, first, last) || first == last) return 0;
    const curve& eq = edge->geometry()->equation();
    int added = 0;
    COEDGE* start = edge->coedge();
    COEDGE* c = start;
    for (int guard = 0; c != nullptr && guard < 1 << 16; ++guard) {
        const FACE* face = c->loop() != nullptr ? c->loop()->face() : nullptr;
        if (face != nullptr && face->geometry() != nullptr && applies(face->geometry()->equation())) {
            const yf_coedge_chain_params view(face->geometry()->equation(), c, edge);
            // The chords from the first point to the last, each with the points added into it.
            std::vector<YF_POINT*> chord_starts;
            for (YF_POINT* p = first; p != last; p = p->next()) chord_starts.push_back(p);
            for (YF_POINT* p : chord_starts) added += split_chord(eq, p, view, test, depth);
        }
        c = c->partner();
        if (c == start) break;
    }
    return added;
}

// The seams of a face's surface that closes both ways: where each closed direction's unlimited
// parameter range starts, and its period.
struct double_seam {
    double u0 = 0.0, pu = 0.0, v0 = 0.0, pv = 0.0;
};

bool seams_of(const surface& eq, double_seam& seams) {
    if (!eq.closed_u() || !eq.closed_v()) return false;
    std::unique_ptr<surface> unlimited(eq.make_copy());
    unlimited->unlimit();
    const interval ur = unlimited->param_range_u(), vr = unlimited->param_range_v();
    if (!ur.finite() || !vr.finite()) return false;
    seams = {ur.start_pt(), ur.length(), vr.start_pt(), vr.length()};
    return seams.pu > 0.0 && seams.pv > 0.0;
}

// Where a value lies in its period from the seam, in [0, period); false when it lies on the
// seam (within resnor of the period), where the seam cut meets it as a touching record.
bool in_period(double value, double seam, double period, double& out) {
    out = std::fmod(value - seam, period);
    if (out < 0.0) out += period;
    const double margin = resnor * period;
    return out > margin && out < period - margin;
}

// The chord, taken the short way, crosses both seams of the face's surface.
struct crosses_both_seams : chord_test {
    double_seam s;
    bool fails(const YF_POINT* p, const YF_POINT* q, const yf_coedge_chain_params& view) const override {
        const par_pos a = view.at(p), b = view.at(q);
        double au = 0.0, bu = 0.0, av = 0.0, bv = 0.0;
        if (!in_period(a.u, s.u0, s.pu, au) || !in_period(b.u, s.u0, s.pu, bu)) return false;
        if (!in_period(a.v, s.v0, s.pv, av) || !in_period(b.v, s.v0, s.pv, bv)) return false;
        return std::fabs(bu - au) > 0.5 * s.pu && std::fabs(bv - av) > 0.5 * s.pv;
    }
};

// A chord's second end as the face sees it, taken within half a period of the first in each
// closed direction (a pcurve runs on across a seam, an inversion does not).
par_pos near_in_period(const surface& eq, const par_pos& a, par_pos b) {
    if (eq.periodic_u()) {
        const double period = eq.param_period_u();
        if (period > 0.0) b.u -= period * std::round((b.u - a.u) / period);
    }
    if (eq.periodic_v()) {
        const double period = eq.param_period_v();
        if (period > 0.0) b.v -= period * std::round((b.v - a.v) / period);
    }
    return b;
}

// The chord strays on the face: the face's normal turns past the normal tolerance between its
// ends, or the surface along the straight line between its ends' parameters, where the mesher
// lays the boundary of the face's triangles, lies farther than the surface tolerance from the
// chord (at a quarter, half and three quarters of it). Triangles along a boundary chord are
// refined towards that line in the parameter plane: where its surface points lie off the chord
// no interior node brings them within the tolerance (a block face's cut of a torus, case 571
// of the random Boolean faceting, whose chords turned the torus's normal by 58 degrees: its
// halves were refined level after level towards points 0.1 off them).
struct strays_on_face : chord_test {
    double normal_cos = 0.0;  // off at 0
    double surface_tol = 0.0;  // off at 0
    // The poles of the surface last judged on (`yf_surface_poles`).
    mutable const surface* poles_surface = nullptr;
    mutable std::vector<position> poles;
    bool fails(const YF_POINT* p, const YF_POINT* q, const yf_coedge_chain_params& view) const override {
        const position a = p->get_position(), b = q->get_position();
        if (!((b - a).len() > resabs)) return false;
        const par_pos ua = view.at(p), ub = near_in_period(view.eq, ua, view.at(q));
        if (normal_cos > 0.0) {
            if (poles_surface != &view.eq) {
                poles = yf_surface_poles(view.eq);
                poles_surface = &view.eq;
            }
            const unit_vector na = yf_chord_end_normal(view.eq, ua, a, b, ub, yf_at_pole(poles, a)),
                              nb = yf_chord_end_normal(view.eq, ub, b, a, ua, yf_at_pole(poles, b));
            // Where an end has no normal even along the chord, the guard judges the chord by
            // the other end's alone: nothing to split for.
            if (na % na > 0.5 && nb % nb > 0.5 && na % nb < normal_cos) return true;
        }
        if (surface_tol > 0.0)
            for (const double f : {0.5, 0.25, 0.75}) {
                const par_pos uv(ua.u + f * (ub.u - ua.u), ua.v + f * (ub.v - ua.v));
                const position on_chord = a + f * (b - a);
                if ((view.eq.eval_position(uv) - on_chord).len() <= surface_tol) continue;
                // The surface point at the parameters bounds the distance from above; over the
                // tolerance, the foot of the perpendicular from there settles it, as the
                // mesher's own test of the triangles on the chord does. Where the parameters are
                // not spread over the surface as the chord's points are, the surface point at the
                // mean of the ends' parameters lies beside the chord's point, along the chord or
                // across it within the surface, rather than off the surface: on the five-sided
                // cusp patch of a vertex blend at 1e-4 such points 1e-4 to 4e-4 from the chord had
                // their feet 2e-5 to 9e-5 from it, and the chords were halved to the depth limit
                // into pieces 2e-5 long, with slivers of no area on them.
                position foot;
                view.eq.point_perp(on_chord, foot, &uv);
                if ((foot - on_chord).len() > surface_tol) return true;
            }
        return false;
    }
};

}  // namespace

int yf_split_seam_corner_chords(EDGE* edge) {
    crosses_both_seams test;
    return split_chords_on_faces(edge, test, corner_split_depth,
                                 [&](const surface& eq) { return seams_of(eq, test.s); });
}

int yf_split_chords_on_faces(EDGE* edge, double surface_tol, double normal_tol) {
    strays_on_face test;
    if (normal_tol > 0.0 && normal_tol < 180.0) test.normal_cos = std::cos(normal_tol * rounded_half_turn / 180.0);
    if (surface_tol > 0.0) test.surface_tol = surface_tol;
    if (!(test.normal_cos > 0.0 || test.surface_tol > 0.0)) return 0;
    // The nodes of an element mesh's edges are its elements' corners, shared with the mesh.
    if (edge != nullptr && edge->geometry() != nullptr && edge->geometry()->has_equation() &&
        edge->geometry()->equation().type() == compcurv_type)
        return 0;
    // A plane's normal never turns, and the straight line between two of its points is the
    // chord; a face on an element mesh takes its elements as they are.
    return split_chords_on_faces(edge, test, face_split_depth, [](const surface& eq) {
        const int type = eq.type();
        return type == cone_type || type == sphere_type || type == torus_type || type == spline_type;
    });
}
