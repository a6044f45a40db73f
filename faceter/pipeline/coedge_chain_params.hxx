// A coedge's view of its edge's chain of points: the surface parameters of a chain point on the
// coedge's face, and the face's normal there, for the stages that judge an edge's chords on the
// faces it bounds (the edge discretisation and the chord splitting after it).
#pragma once

#include "meshor/faceter_attribs.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

#include <vector>

// The parameters are those at which the face's mesh places the point (the face boundary's
// `mesh_par_pos_bounded`, but for the whole periods it takes the point into the face's box by):
// the foot of the point's position on the surface, guessed from the coedge's pcurve when it has
// one (the Boolean gives every coedge a pcurve over its whole edge, checked by the random Boolean
// faceting runs), else by inversion alone. Judged at the pcurve's own point, a chord passed the
// normal tolerance by 1e-5 degrees where the mesh, at the feet of its tolerant edge's points,
// turned past it, and the face was refused. A chain point holds the edge's curve parameter,
// negated for a reversed edge; `against` says the pcurve runs the other way.
struct yf_coedge_chain_params {
    const surface& eq;
    const pcurve* pc;
    bool against;
    yf_coedge_chain_params(const surface& face_surface, const COEDGE* coedge, const EDGE* edge)
        : eq(face_surface),
          pc(coedge->geometry() != nullptr && coedge->geometry()->has_equation() ? &coedge->geometry()->equation()
                                                                                 : nullptr),
          against((coedge->sense() == REVERSED) != (edge->sense() == REVERSED)) {}
    // The point at chain parameter t (the edge's curve parameter, negated for a reversed edge)
    // and position p.
    par_pos at(double t, const position& p) const {
        if (pc == nullptr) return eq.param(p);
        const par_pos guess = pc->eval_position(against ? -t : t);
        return eq.param(p, &guess);
    }
    // A chain point's, the last two asked kept: each chord's end starts the next.
    par_pos at(const YF_POINT* p) const {
        for (const known_point& k : known)
            if (k.point == p && k.t == p->get_parameter() && same(k.p, p->get_position())) return k.uv;
        known_point& k = known[next_known];
        next_known = 1 - next_known;
        k = {p, p->get_parameter(), p->get_position(), at(p->get_parameter(), p->get_position())};
        return k.uv;
    }

private:
    struct known_point {
        const YF_POINT* point = nullptr;
        double t = 0.0;
        position p;
        par_pos uv;
    };
    static bool same(const position& a, const position& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); }
    mutable known_point known[2];
    mutable int next_known = 0;
};

// The points to which a line of constant parameter at an end of the surface's range collapses
// (the poles of a sphere, of a spline pinched to a point).
std::vector<position> yf_surface_poles(const surface& eq);
bool yf_at_pole(const std::vector<position>& poles, const position& p);

// The surface normal at a chord's end `end` (parameters `at`): the surface's own, or where it
// has none the limit along the chord towards `other` (parameters `other_at`), taken a
// thousandth of the chord from the end as the face's guard takes it; a zero vector where even
// that has none. At a pole (`pole`) the limit along the chord too: every direction into a pole
// has its own normal, and the parameters there may stand just across the range's end, on
// another sheet (a pcurve ending 7e-6 past the pole of a pinched spline met the sheet beyond,
// whose normal stood 50 degrees from the chord's: the last chord of the seam's edge was halved
// towards the pole to the depth limit, and the faces fanned their triangles from the pole to
// the pieces).
unit_vector yf_chord_end_normal(const surface& eq, const par_pos& at, const position& end, const position& other,
                                const par_pos& other_at, bool pole);
