// Spline bodies: one face around a B-spline surface's parameter rectangle, and the wiggle test
// solid whose top face is a wavy B-spline surface meeting the side planes exactly.
#include <vector>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "makrin/primitives.hxx"
#include "makrin/spline_bodies.hxx"
#include "model_building.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/spline.hxx"

using namespace makrin_detail;

namespace {

enum class parameter_line { constant_u, constant_v };

// The model-space and parameter-space lines of B at a constant u or v.
bs3_curve model_line(bs3_surface b, parameter_line kind, double value) {
    return kind == parameter_line::constant_v ? bs3_curve_u_param_line(b, value) : bs3_curve_v_param_line(b, value);
}
bs2_curve parameter_space_line(bs3_surface b, parameter_line kind, double value) {
    return kind == parameter_line::constant_v ? bs2_curve_u_param_line(b, value) : bs2_curve_v_param_line(b, value);
}

// A boundary curve of the spline face: an exact intcurve on the surface's parameter line.
CURVE* boundary_curve(const spline& s, parameter_line kind, double value) {
    bs3_surface b = s.sur();
    return new INTCURVE(intcurve(model_line(b, kind, value), /*fitol=*/0.0, &s, nullptr,
                                 parameter_space_line(b, kind, value), nullptr, nullptr));
}

COEDGE* coedge_with_pcurve(EDGE* edge, REVBIT sense, int index, const par_vec& shift = par_vec()) {
    COEDGE* c = new_coedge(edge, sense);
    c->set_geometry(new PCURVE(edge->geometry(), index, /*negated=*/0, shift));
    return c;
}

}  // namespace

BODY* make_spline(const spline& s) {
    bs3_surface b = s.sur();
    if (b == nullptr) return nullptr;
    interval ru = bs3_surface_range_u(b), rv = bs3_surface_range_v(b);
    double u0 = ru.start_pt(), u1 = ru.end_pt(), v0 = rv.start_pt(), v1 = rv.end_pt();
    bool cu = bs3_surface_closed_u(b) != 0, cv = bs3_surface_closed_v(b) != 0;
    bool su0 = bs3_surface_singular_u(u0, b) != 0, su1 = bs3_surface_singular_u(u1, b) != 0;
    bool sv0 = bs3_surface_singular_v(v0, b) != 0, sv1 = bs3_surface_singular_v(v1, b) != 0;
    auto corner = [&](double u, double v) { return new_vertex(bs3_surface_position(par_pos(u, v), b)); };

    VERTEX* v00 = corner(u0, v0);
    VERTEX* v10 = (cu || sv0) ? v00 : corner(u1, v0);
    VERTEX* v01 = (cv || su0) ? v00 : corner(u0, v1);
    VERTEX* v11 = (cu || sv1) ? v01 : (cv || su1) ? v10 : corner(u1, v1);

    CURVE* cv0 = sv0 ? nullptr : boundary_curve(s, parameter_line::constant_v, v0);
    CURVE* cv1 = sv1 ? nullptr : cv ? cv0 : boundary_curve(s, parameter_line::constant_v, v1);
    CURVE* cu0 = su0 ? nullptr : boundary_curve(s, parameter_line::constant_u, u0);
    CURVE* cu1 = su1 ? nullptr : cu ? cu0 : boundary_curve(s, parameter_line::constant_u, u1);

    EDGE* ev0 = cv0 ? new EDGE(v00, v10, cv0, FORWARD) : nullptr;
    EDGE* ev1 = cv1 ? (cv ? ev0 : new EDGE(v01, v11, cv1, FORWARD)) : nullptr;
    EDGE* eu0 = cu0 ? new EDGE(v00, v01, cu0, FORWARD) : nullptr;
    EDGE* eu1 = cu1 ? (cu ? eu0 : new EDGE(v10, v11, cu1, FORWARD)) : nullptr;

    // Counterclockwise around the parameter rectangle; a seam's second use is shifted by the
    // period so that its parameter curve lies on the far side.
    std::vector<COEDGE*> ring;
    if (ev0) ring.push_back(coedge_with_pcurve(ev0, FORWARD, 1));
    if (eu1) ring.push_back(coedge_with_pcurve(eu1, FORWARD, 1, cu ? par_vec(u1 - u0, 0) : par_vec()));
    if (ev1) ring.push_back(coedge_with_pcurve(ev1, REVERSED, -1, cv ? par_vec(0, v1 - v0) : par_vec()));
    if (eu0) ring.push_back(coedge_with_pcurve(eu0, REVERSED, -1));
    LOOP* loop = nullptr;
    if (!ring.empty()) {
        close_ring(ring);
        loop = new LOOP(ring.front(), nullptr);
    }
    FACE* face = new FACE(loop, nullptr, new SPLINE(s), FORWARD);
    return new BODY(new LUMP(new SHELL(face, nullptr, nullptr), nullptr));
}

namespace {

// How each top coedge of the wiggle box is rebuilt: the parameter line it follows, on which
// side of the intcurve the spline surface stands, and whether the edge runs against the line.
struct wiggle_side {
    parameter_line line;
    bool at_high_end;         // u1 (or v1) rather than u0 (or v0)
    bool spline_first;        // the spline surface is the intcurve's first surface
    bool edge_against_line;   // the edge's sense is opposite to the coedge's
    int pcurve_index;
    int pcurve_negated;
};

const wiggle_side wiggle_sides[4] = {
    {parameter_line::constant_u, true, true, false, 1, 0},   // x = width/2
    {parameter_line::constant_v, true, false, true, 2, 1},   // y = depth/2
    {parameter_line::constant_u, false, false, true, 2, 1},  // x = −width/2
    {parameter_line::constant_v, false, true, false, 1, 0},  // y = −depth/2
};

void rebuild_top_edge(COEDGE* coedge, const spline& s, const wiggle_side& side, const interval& ru,
                      const interval& rv) {
    bs3_surface w = s.sur();
    double value = side.line == parameter_line::constant_u ? (side.at_high_end ? ru.end_pt() : ru.start_pt())
                                                           : (side.at_high_end ? rv.end_pt() : rv.start_pt());
    // The neighbouring side face's surface, turned as that face is.
    FACE* neighbour = coedge->partner()->loop()->face();
    surface* other = neighbour->geometry()->equation().make_transformed_copy(nullptr, neighbour->sense() == REVERSED);
    bs3_curve model = model_line(w, side.line, value);
    bs2_curve param = parameter_space_line(w, side.line, value);
    intcurve exact = side.spline_first ? intcurve(model, 0.0, &s, other, param, nullptr, nullptr)
                                       : intcurve(model, 0.0, other, &s, nullptr, param, nullptr);
    delete other;
    EDGE* edge = coedge->edge();
    CURVE* curve = new INTCURVE(exact);
    REVBIT sense = side.edge_against_line ? (coedge->sense() == FORWARD ? REVERSED : FORWARD) : coedge->sense();
    edge->set_sense(sense);
    edge->set_geometry(curve);
    edge->set_param_range(nullptr);
    coedge->set_geometry(new PCURVE(curve, side.pcurve_index, side.pcurve_negated));
}

}  // namespace

BODY* make_wiggle(bs3_surface wiggle, double width, double depth, double height) {
    BODY* body = make_parallelepiped(width, depth, height);
    FACE* top = body->lump()->shell()->first_face();
    spline s(wiggle);  // owns the wiggle surface from here on
    top->set_geometry(new SPLINE(s));
    interval ru = bs3_surface_range_u(s.sur()), rv = bs3_surface_range_v(s.sur());
    COEDGE* coedge = top->loop()->start();
    for (const wiggle_side& side : wiggle_sides) {
        rebuild_top_edge(coedge, s, side, ru, rv);
        coedge = coedge->next();
    }
    return body;
}

outcome api_make_spline(const spline& surface, BODY*& body) {
    // A null body is reported as a failure, not as a success.
    return api_frame("api_make_spline", [&] { return body = make_spline(surface); });
}

outcome api_wiggle(double width, double depth, double height, int t1, int t2, int t3, int t4, int solid, BODY*& body) {
    return api_frame(
        "api_wiggle",
        [&] {
            check_pos_length(width, "width");
            check_pos_length(depth, "depth");
            if (solid) check_pos_length(height, "height");
            for (int type : {t1, t2, t3, t4}) check_range(-2, 2, type, "wiggle type");
        },
        [&]() -> outcome {
            bs3_surface w = bs3_surface_wiggle(width, depth, height, t1, t2, t3, t4);
            if (w == nullptr) return outcome(kernel_api_errmod.message_code(0));
            if (solid) {
                body = make_wiggle(w, width, depth, height);
                return outcome();
            }
            spline sheet(w);
            return api_make_spline(sheet, body);
        });
}
