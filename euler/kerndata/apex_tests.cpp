// Apex tests: whether a vertex sits at the apex of a cone, at an apex of a degenerate torus, or
// where a spline surface has no proper normal. The edge killer keeps such vertices, and
// blending asks about the coedges of the faces it builds against.

#include <cmath>
#include <memory>

#include "solcore/cone.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"
#include "toplix/errors.hxx"
#include "toplix/euler_ops.hxx"

#include "euler_internal.hxx"

using namespace euler_detail;

namespace {

// The face of the first coedge of the vertex's edge.
FACE* vertex_face(VERTEX* vertex) {
    EDGE* edge = vertex != nullptr ? vertex->edge() : nullptr;
    COEDGE* coedge = edge != nullptr ? edge->coedge() : nullptr;
    LOOP* loop = coedge != nullptr ? coedge->loop() : nullptr;
    return loop != nullptr ? loop->face() : nullptr;
}

// A copy of the face's surface equation in the face's sense, or null without one.
std::unique_ptr<surface> face_equation(FACE* face) {
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation())
        return nullptr;
    std::unique_ptr<surface> copy(face->geometry()->equation().make_copy());
    if (face->sense() == REVERSED) copy->negate();
    return copy;
}

position vertex_position(VERTEX* vertex) {
    return vertex->geometry() != nullptr ? vertex->geometry()->coords() : position();
}

}  // namespace

int cone_apex(VERTEX* vertex, FACE* face) {
    if (vertex == nullptr) return 0;
    if (face == nullptr) face = vertex_face(vertex);
    std::unique_ptr<surface> equation = face_equation(face);
    if (equation == nullptr || equation->type() != cone_type) return 0;
    const cone& c = static_cast<const cone&>(*equation);
    if (std::fabs(c.sine_angle()) < resnor || std::fabs(c.cosine_angle()) < resnor) return 0;
    const vector n = c.direction();
    const vector d = vertex_position(vertex) - c.root_point();
    if ((d - (d % n) * n).len() > resabs) return 0;
    // The apex lies on the axis; its height along it is the cone's own.
    const double apex_height = (c.apex() - c.root_point()) % n;
    return std::fabs(d % n - apex_height) < resabs ? 1 : 0;
}

int torus_apex(VERTEX* vertex, FACE* face) {
    if (vertex == nullptr) return 0;
    if (face == nullptr) face = vertex_face(vertex);
    std::unique_ptr<surface> equation = face_equation(face);
    if (equation == nullptr || equation->type() != torus_type) return 0;
    const torus& t = static_cast<const torus&>(*equation);
    const double major = t.major_radius();
    const double minor = t.minor_radius();
    if (std::fabs(minor) + resabs < major) return 0;  // a ring torus has no apex
    const vector n = t.normal();
    const vector d = vertex_position(vertex) - t.centre();
    const double q = minor * minor - major * major;
    // A horn torus, and a ring torus whose hole is narrower than resabs (q slightly negative),
    // have their only apex at the centre.
    if (q < resabs * resabs) return d.len() < resabs ? 1 : 0;
    const double h = std::sqrt(q);
    return ((d + h * n).len() < resabs || (d - h * n).len() < resabs) ? 1 : 0;
}

int spline_apex(COEDGE* coedge) {
    LOOP* loop = coedge != nullptr ? coedge->loop() : nullptr;
    FACE* face = loop != nullptr ? loop->face() : nullptr;
    std::unique_ptr<surface> equation = face_equation(face);
    if (equation == nullptr || equation->type() != spline_type) return 0;
    trace_entity(euler_module_header, 10, "spline_apex: called for coedge ", coedge);
    trace_entity(euler_module_header, 10, "\non face with surface \n", face->geometry());
    const position start = coedge->start_pos();
    // The guess comes from the coedge's pcurve at its start (the pcurve runs the negated edge
    // parameter on a reversed coedge); without one, from inverting the point on the surface.
    par_pos guess;
    PCURVE* pc = coedge->geometry();
    if (pc != nullptr && pc->has_equation() && !pc->equation().empty()) {
        EDGE* edge = coedge->edge();
        const double t = coedge->sense() == REVERSED ? -edge->end_param() : edge->start_param();
        par_vec along;
        pc->equation().eval(t, guess, &along);
        if (coedge->sense() == REVERSED) along = -along;
        trace(euler_module_header, 30, "spline_apex: uvdp dudp %g\nand dvdp %g", along.du, along.dv);
    } else {
        guess = equation->param(start);
    }
    return equation->point_normal(start, &guess).len() < resnor ? 1 : 0;
}

int coedge_start_at_apex(COEDGE* coedge) {
    LOOP* loop = coedge != nullptr ? coedge->loop() : nullptr;
    FACE* face = loop != nullptr ? loop->face() : nullptr;
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation())
        return 0;
    switch (face->geometry()->equation().type()) {
        case cone_type: return cone_apex(coedge->start(), face);
        case torus_type: return torus_apex(coedge->start(), face);
        case spline_type: return spline_apex(coedge);
        default: return 0;
    }
}
