// Positions, directions, curvatures and face normals along edges and coedges.
#include "solcore/topology_differentials.hxx"

#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"

#include <cmath>

namespace {

const curve* curve_of(const EDGE* edge) {
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation())
        return nullptr;
    return &edge->geometry()->equation();
}

double curve_param(const EDGE* edge, double s) { return edge->sense() == REVERSED ? -s : s; }
double edge_param(const COEDGE* c, double t) { return c->sense() == REVERSED ? -t : t; }
double sense_sign(REVBIT sense) { return sense == REVERSED ? -1.0 : 1.0; }

position transformed(const position& p, const transf* t) { return t ? p * *t : p; }
unit_vector transformed(const unit_vector& d, const transf* t) { return t ? d * *t : d; }
unit_vector transformed_normal(const unit_vector& n, const transf* t) {
    return t ? t->transform_normal(n) : n;
}
// A curvature vector scales inversely with lengths: the linear part multiplies its length by
// the scaling, the radius grows by it as well.
vector transformed_curvature(const vector& k, const transf* t) {
    if (t == nullptr) return k;
    double s = t->scaling();
    return s == 0.0 ? vector() : (k * *t) / (s * s);
}

const unit_vector no_direction(0.0, 0.0, 0.0);

FACE* face_of(COEDGE* c, FACE* given) {
    if (given != nullptr) return given;
    LOOP* l = c->loop();
    return l != nullptr ? l->face() : nullptr;
}

const surface* surface_of(const FACE* f) {
    if (f == nullptr || f->geometry() == nullptr || !f->geometry()->has_equation()) return nullptr;
    return &f->geometry()->equation();
}

// The surface's normal curvature in tangent direction d at uv: II(w, w) / I(w, w) with w the
// component of d in the tangent plane, solved in the basis of the first derivatives.
double normal_curvature(const surface& s, const par_pos& uv, const vector& d) {
    position p;
    vector first[2], second[3];
    s.eval(uv, p, first, second);
    unit_vector n = s.eval_normal(uv);
    double e = first[0] % first[0], f = first[0] % first[1], g = first[1] % first[1];
    double det = e * g - f * f;
    if (std::fabs(det) <= 0.0 || n.len_sq() == 0.0) return 0.0;
    double du = ((d % first[0]) * g - (d % first[1]) * f) / det;
    double dv = ((d % first[1]) * e - (d % first[0]) * f) / det;
    double first_form = du * du * e + 2.0 * du * dv * f + dv * dv * g;
    if (first_form <= 0.0) return 0.0;
    double second_form = du * du * (second[0] % n) + 2.0 * du * dv * (second[1] % n) +
                         dv * dv * (second[2] % n);
    return second_form / first_form;
}

}  // namespace

// ---- edges ----------------------------------------------------------------------------------
position edge_param_pos(EDGE* edge, double s, const transf* t) {
    if (edge == nullptr) return position();
    if (const curve* c = curve_of(edge)) return transformed(c->eval_position(curve_param(edge, s)), t);
    interval r = edge->param_range();
    double fraction = r.length() > 0.0 ? (s - r.start_pt()) / r.length() : 0.0;
    return transformed(interpolate(fraction, edge->start_pos(), edge->end_pos()), t);
}

unit_vector edge_param_dir(EDGE* edge, double s, const transf* t) {
    const curve* c = curve_of(edge);
    if (c == nullptr) return no_direction;
    unit_vector d(c->eval_deriv(curve_param(edge, s)) * sense_sign(edge->sense()));
    return transformed(d, t);
}

vector edge_param_curv(EDGE* edge, double s, const transf* t) {
    const curve* c = curve_of(edge);
    if (c == nullptr) return vector();
    return transformed_curvature(c->eval_curvature(curve_param(edge, s)), t);
}

position edge_mid_pos(EDGE* edge, const transf* t) {
    return edge ? edge_param_pos(edge, edge->param_range().mid_pt(), t) : position();
}
unit_vector edge_start_dir(EDGE* edge, const transf* t) {
    return edge ? edge_param_dir(edge, edge->start_param(), t) : no_direction;
}
unit_vector edge_end_dir(EDGE* edge, const transf* t) {
    return edge ? edge_param_dir(edge, edge->end_param(), t) : no_direction;
}
unit_vector edge_mid_dir(EDGE* edge, const transf* t) {
    return edge ? edge_param_dir(edge, edge->param_range().mid_pt(), t) : no_direction;
}
vector edge_start_curv(EDGE* edge, const transf* t) {
    return edge ? edge_param_curv(edge, edge->start_param(), t) : vector();
}
vector edge_end_curv(EDGE* edge, const transf* t) {
    return edge ? edge_param_curv(edge, edge->end_param(), t) : vector();
}

// ---- coedge parameters ----------------------------------------------------------------------
double coedge_start_param(const COEDGE* c) {
    if (c == nullptr || c->edge() == nullptr) return 0.0;
    return c->sense() == REVERSED ? c->edge()->end_param() : c->edge()->start_param();
}
double coedge_end_param(const COEDGE* c) {
    if (c == nullptr || c->edge() == nullptr) return 0.0;
    return c->sense() == REVERSED ? c->edge()->start_param() : c->edge()->end_param();
}
interval coedge_param_range(const COEDGE* c) {
    if (c == nullptr || c->edge() == nullptr) return interval(0.0, 0.0);
    interval r = c->edge()->param_range();
    return c->sense() == REVERSED ? -r : r;
}

// ---- coedges at a parameter -----------------------------------------------------------------
position coedge_param_pos(COEDGE* c, double t, const transf* tf) {
    if (c == nullptr) return position();
    return edge_param_pos(c->edge(), edge_param(c, t), tf);
}
unit_vector coedge_param_dir(COEDGE* c, double t, const transf* tf) {
    if (c == nullptr || c->edge() == nullptr) return no_direction;
    unit_vector d = edge_param_dir(c->edge(), edge_param(c, t), tf);
    return c->sense() == REVERSED ? -d : d;
}
vector coedge_param_curv(COEDGE* c, double t, const transf* tf) {
    if (c == nullptr) return vector();
    return edge_param_curv(c->edge(), edge_param(c, t), tf);
}

namespace {
// The face's outward normal (or outward direction) at the coedge's point, untransformed.
unit_vector face_normal_at(COEDGE* c, double t, FACE* given, bool outdir) {
    FACE* f = face_of(c, given);
    const surface* s = surface_of(f);
    if (s == nullptr || c->edge() == nullptr) return no_direction;
    position p = coedge_param_pos(c, t);
    unit_vector n = outdir ? s->point_outdir(p) : s->point_normal(p);
    return f->sense() == REVERSED ? -n : n;
}
}  // namespace

unit_vector zq_get_face_normal(FACE* face, const position& p) {
    const surface* s = surface_of(face);
    if (s == nullptr) return unit_vector(0, 0, 0);
    const unit_vector n = s->point_normal(p);
    return face->sense() == REVERSED ? -n : n;
}

unit_vector coedge_param_norm(COEDGE* c, double t, const transf* tf, FACE* face) {
    if (c == nullptr) return no_direction;
    return transformed_normal(face_normal_at(c, t, face, /*outdir=*/false), tf);
}
unit_vector coedge_param_outdir(COEDGE* c, double t, const transf* tf, FACE* face) {
    if (c == nullptr) return no_direction;
    return transformed_normal(face_normal_at(c, t, face, /*outdir=*/true), tf);
}

vector coedge_param_cross(COEDGE* c, double t, const transf* tf, FACE* face) {
    if (c == nullptr) return vector();
    FACE* f = face_of(c, face);
    const surface* s = surface_of(f);
    if (s == nullptr) return vector();
    position p = coedge_param_pos(c, t);
    par_pos uv = s->param(p);
    unit_vector n = s->eval_normal(uv);
    unit_vector d = coedge_param_dir(c, t);
    vector across = n * d;
    if (across.len_sq() == 0.0) return vector();
    // The sign of the normal cancels: curvature and normal flip together.
    return transformed_curvature(normal_curvature(*s, uv, unit_vector(across)) * n, tf);
}

// ---- start, end and middle ------------------------------------------------------------------
namespace {
double start_of(const COEDGE* c) { return coedge_param_range(c).start_pt(); }
double end_of(const COEDGE* c) { return coedge_param_range(c).end_pt(); }
double mid_of(const COEDGE* c) { return coedge_param_range(c).mid_pt(); }
}  // namespace

// An edge without geometry has no parameters: its coedge starts and ends at its vertices.
namespace {
position end_pos(COEDGE* c, int at_start, const transf* tf) {
    VERTEX* v = c == nullptr ? nullptr : (at_start ? c->start() : c->end());
    if (c != nullptr && c->edge() != nullptr && c->edge()->geometry() == nullptr && v != nullptr &&
        v->geometry() != nullptr) {
        const position p = v->geometry()->coords();
        return tf != nullptr ? p * *tf : p;
    }
    return coedge_param_pos(c, at_start ? start_of(c) : end_of(c), tf);
}
}  // namespace
position coedge_start_pos(COEDGE* c, const transf* tf) { return end_pos(c, 1, tf); }
position coedge_end_pos(COEDGE* c, const transf* tf) { return end_pos(c, 0, tf); }
position coedge_mid_pos(COEDGE* c, const transf* tf) { return coedge_param_pos(c, mid_of(c), tf); }
unit_vector coedge_start_dir(COEDGE* c, const transf* tf) { return coedge_param_dir(c, start_of(c), tf); }
unit_vector coedge_end_dir(COEDGE* c, const transf* tf) { return coedge_param_dir(c, end_of(c), tf); }
unit_vector coedge_mid_dir(COEDGE* c, const transf* tf) { return coedge_param_dir(c, mid_of(c), tf); }
vector coedge_start_curv(COEDGE* c, const transf* tf) { return coedge_param_curv(c, start_of(c), tf); }
vector coedge_end_curv(COEDGE* c, const transf* tf) { return coedge_param_curv(c, end_of(c), tf); }
vector coedge_mid_curv(COEDGE* c, const transf* tf) { return coedge_param_curv(c, mid_of(c), tf); }
unit_vector coedge_start_norm(COEDGE* c, const transf* tf, FACE* face) {
    return coedge_param_norm(c, start_of(c), tf, face);
}
unit_vector coedge_end_norm(COEDGE* c, const transf* tf, FACE* face) {
    return coedge_param_norm(c, end_of(c), tf, face);
}
unit_vector coedge_mid_norm(COEDGE* c, const transf* tf, FACE* face) {
    return coedge_param_norm(c, mid_of(c), tf, face);
}
unit_vector coedge_start_outdir(COEDGE* c, FACE* face, const transf* tf) {
    return coedge_param_outdir(c, start_of(c), tf, face);
}
vector coedge_start_cross(COEDGE* c, const transf* tf, FACE* face) {
    return coedge_param_cross(c, start_of(c), tf, face);
}
vector coedge_end_cross(COEDGE* c, const transf* tf, FACE* face) {
    return coedge_param_cross(c, end_of(c), tf, face);
}
vector coedge_mid_cross(COEDGE* c, const transf* tf, FACE* face) {
    return coedge_param_cross(c, mid_of(c), tf, face);
}
