// Parameter-space curves on coedges: which coedges get one, and how each is made (reused from
// an intersection curve, an exact parameter line along a boundary, or a fit).
#include <cmath>
#include <memory>

#include "makrin/pcurves.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Walks an entity down to its coedges and hangs a parameter curve on those that have an edge with
// an equation and a face with a surface. The walk sets no boundary flag, so side finding, seam
// shifts and the exact line come into play when zq_add_pcurve_to_coedge is called directly with
// on_boundary set. A caller that already holds a two-dimensional curve attaches it through
// zq_set_coedge_pcurve. Both routes may give the edge new geometry, which the edge's other coedges
// then see too.
module_debug zq_pcurve_debug("zq_pcurve");

namespace {

void trace(int level, const char* text) {
    if (zq_pcurve_debug.on(level)) vorn_fprintf(debug_file_ptr, "%s", text);
}

void add_to_loop_coedges(LOOP* loop) {
    COEDGE* first = loop->start();
    for (COEDGE* c = first; c;) {
        zq_add_pcurve_to_coedge(c, 0, bndy_find);
        c = c->next();
        // A closed loop ends on return to its first coedge, an open chain at the null next;
        // without this test a closed loop would run for ever.
        if (c == first) break;
    }
}

void add_to_face(FACE* face) {
    for (LOOP* l = face->loop(); l; l = l->next()) add_to_loop_coedges(l);
}

void add_to_shell(SHELL* shell) {
    for (FACE* f = shell->first_face(); f; f = f->next_face()) add_to_face(f);
}

// The side of the surface a coedge on a parameter boundary lies on (bndy_find resolved).
bndy_type find_side(const curve& crv, double t, bool rev, const surface& S0, REVBIT face_sense) {
    trace(30, "Unknown boundary case.\n");
    position p;
    vector d;
    crv.eval(t, p, &d);
    // From here d points along the coedge, not along the curve; the seam test below depends on
    // that.
    if (rev) d = -d;
    par_pos uv = S0.param(p);
    interval U = S0.param_range_u(), V = S0.param_range_v();
    // On a direction that is not closed, the parameter value alone names the side. The comparisons
    // are exact, so a value just inside the range does not count as on the side.
    if (uv.u == U.start_pt() && !S0.closed_u()) return bndy_u_low;
    if (uv.u == U.end_pt() && !S0.closed_u()) return bndy_u_high;
    if (uv.v == V.start_pt() && !S0.closed_v()) return bndy_v_low;
    if (uv.v == V.end_pt() && !S0.closed_v()) return bndy_v_high;
    position at;
    vector derivs[2];
    S0.eval(uv, at, derivs);
    // On a closed direction both ends of the range are the same curve in space, so the side is
    // read from the coedge's direction, with the face taken to lie on its left about the face
    // normal. With the u derivative along x, the normal along z and d along y, (x * y) % z is 1: u
    // grows to the right, the face lies at lower u, and the coedge is on the high side.
    vector n = derivs[0] * derivs[1];
    if (face_sense == REVERSED) n = -n;
    if (uv.u == U.start_pt() || uv.u == U.end_pt()) return ((derivs[0] * d) % n) > 0 ? bndy_u_high : bndy_u_low;
    return ((derivs[1] * d) % n) > 0 ? bndy_v_high : bndy_v_low;
}

// The shift that puts the middle of an intcurve's parameter curve on the named side.
par_vec boundary_shift(const intcurve& ic, int index, bndy_type side, double t) {
    const surface* S = index == 1 ? ic.surf1() : ic.surf2();
    pcurve pc(ic, index);
    // One point, at the curve parameter t, is enough to measure the shift, since the whole
    // parameter curve is moved by one constant vector. If u runs from 0 to 6 on a closed surface,
    // a stored curve at u = 0 wanted on the high side gets the shift (6, 0).
    par_pos uv = pc.eval_position(t);
    interval U = S->param_range_u(), V = S->param_range_v();
    double d = 0;
    switch (side) {
    case bndy_u_low: d = U.start_pt() - uv.u; break;
    case bndy_u_high: d = U.end_pt() - uv.u; break;
    case bndy_v_low: d = V.start_pt() - uv.v; break;
    case bndy_v_high: d = V.end_pt() - uv.v; break;
    default: return par_vec();
    }
    if (std::fabs(d) <= resabs) return par_vec();
    // Relies on the two u sides coming before the two v sides in bndy_type.
    return side <= bndy_u_high ? par_vec(d, 0) : par_vec(0, d);
}

// The straight parameter line along the whole side, when its middle lies on the curve.
std::unique_ptr<pcurve> exact_boundary(const curve& C, const surface& S, double s, double e, bndy_type side) {
    trace(30, "Exact boundary pcurve.\n");
    // The direction of travel is judged from two points slightly inside the ends, because an end
    // may sit on a seam or a pole, where the parameters are ambiguous. For s = 0 and e = 41 the
    // samples are at 1 and 40. A range too short for that uses a fixed step of 2 * resabs.
    double h = (e - s) / 41;
    if (!(h > resabs)) h = 2 * resabs;
    par_pos a = S.param(C.eval_position(s + h)), b = S.param(C.eval_position(e - h));
    if (zq_pcurve_debug.on(30)) {
        par_pos at_s = S.param(C.eval_position(s)), at_e = S.param(C.eval_position(e));
        vorn_fprintf(debug_file_ptr, "GUESS start_uv : %f %f\tend_uv : %f %f\n", at_s.u, at_s.v, at_e.u, at_e.v);
    }
    interval U = S.param_range_u(), V = S.param_range_v();
    double us, ue, vs, ve;
    if (side == bndy_u_low || side == bndy_u_high) {
        // One parameter is held at the side's value while the other spans its full range, low to
        // high or high to low as the two samples rise or fall.
        us = ue = side == bndy_u_low ? U.start_pt() : U.end_pt();
        bool rising = b.v > a.v;
        vs = rising ? V.start_pt() : V.end_pt();
        ve = rising ? V.end_pt() : V.start_pt();
    } else {
        vs = ve = side == bndy_v_low ? V.start_pt() : V.end_pt();
        bool rising = b.u > a.u;
        us = rising ? U.start_pt() : U.end_pt();
        ue = rising ? U.end_pt() : U.start_pt();
    }
    if (zq_pcurve_debug.on(30))
        vorn_fprintf(debug_file_ptr, "NEW  start_uv : %f %f\tend_uv : %f %f\n", us, vs, ue, ve);
    // A null return tells the caller to fit a curve instead.
    position middle = S.eval_position(par_pos((us + ue) / 2, (vs + ve) / 2));
    if (!C.test_point_tol(middle, 2 * resabs)) return nullptr;
    const position ctrl[2] = {position(us, vs, 0), position(ue, ve, 0)};
    const double weights[2] = {1, 1};
    // With s and e as knots, the line starts at (us, vs) for t = s and reaches (ue, ve) at t = e,
    // so it shares the curve's parameter.
    const double knots[2] = {s, e};
    int periodic = C.periodic() ? 1 : 0;
    bs2_curve line = bs2_curve_from_ctrlpts(1, 0, periodic, periodic, 2, ctrl, weights, resnor, 2, knots, resnor);
    return std::make_unique<pcurve>(line, 0.0, S);
}

}  // namespace

void zq_add_pcurves_to_entity(ENTITY* entity) {
    if (entity == nullptr) sys_error(makrin_pcurve_errmod.message_code(ILLEGAL_PCURVE_ENT));
    if (auto* body = dynamic_cast<BODY*>(entity)) {
        for (LUMP* l = body->lump(); l; l = l->next())
            for (SHELL* s = l->shell(); s; s = s->next()) add_to_shell(s);
    } else if (auto* lump = dynamic_cast<LUMP*>(entity)) {
        for (SHELL* s = lump->shell(); s; s = s->next()) add_to_shell(s);
    } else if (auto* shell = dynamic_cast<SHELL*>(entity)) {
        add_to_shell(shell);
    } else if (auto* face = dynamic_cast<FACE*>(entity)) {
        add_to_face(face);
    } else if (auto* edge = dynamic_cast<EDGE*>(entity)) {
        COEDGE* first = edge->coedge();
        // Partners form a ring, or a null partner when the edge has a single coedge; both end the
        // walk.
        for (COEDGE* c = first; c;) {
            zq_add_pcurve_to_coedge(c, 0, bndy_find);
            c = c->partner();
            if (c == first) break;
        }
    } else if (auto* coedge = dynamic_cast<COEDGE*>(entity)) {
        zq_add_pcurve_to_coedge(coedge, 0, bndy_find);
    } else {
        sys_error(makrin_pcurve_errmod.message_code(ILLEGAL_PCURVE_ENT));
    }
}

void zq_add_pcurve_to_coedge(COEDGE* coedge, int on_boundary, bndy_type side) {
    if (zq_pcurve_debug.on(20)) vorn_fprintf(debug_file_ptr, "zq_add_pcurve_to_coedge called(%d)\n", on_boundary);
    if (!coedge || !coedge->edge() || !coedge->edge()->geometry() || !coedge->edge()->geometry()->has_equation())
        return;
    LOOP* loop = dynamic_cast<LOOP*>(coedge->owner());
    if (!loop || !loop->face() || !loop->face()->geometry()) return;
    EDGE* edge = coedge->edge();
    FACE* face = loop->face();
    const surface& S0 = face->geometry()->equation();
    // An existing parameter curve is kept on a parametric surface; on another surface it is
    // dropped and made anew below.
    if (coedge->geometry()) {
        if (S0.parametric()) return;
        coedge->set_geometry(nullptr);
    }
    // The range follows the coedge: for a reversed one, 1 to 3 becomes -3 to -1, matching a
    // negated curve.
    interval range = edge->param_range();
    if (coedge->sense() == REVERSED) range = -range;
    // The edge's sense is relative to its curve and the coedge's to its edge, so two reversals
    // cancel and the coedge then runs along the curve.
    bool rev = coedge->sense() != edge->sense();
    const curve* crv = &edge->geometry()->equation();
    // The middle is wanted in the curve's own parameter, so a reversed edge's range of 1 to 3
    // gives -2.
    double t_mid = edge->param_range().mid_pt();
    if (edge->sense() == REVERSED) t_mid = -t_mid;
    if (on_boundary && side == bndy_find) side = find_side(*crv, t_mid, rev, S0, face->sense());

    if (const auto* ic = dynamic_cast<const intcurve*>(crv)) {
        trace(30, "Coedge edge is an intcurve.\n");
        // The first of the two stored surfaces that equals the face's and has a parameter curve
        // wins. The new PCURVE refers to the edge's curve by index, so nothing is fitted.
        for (int index = 1; index <= 2; ++index) {
            const surface* s = index == 1 ? ic->surf1() : ic->surf2();
            if (s && *s == S0 && ic->pcur_present(index)) {
                trace(30, index == 1 ? "pcurve(1) on intcurve is used.\n" : "pcurve(2) on intcurve is used.\n");
                par_vec shift = on_boundary ? boundary_shift(*ic, index, side, t_mid) : par_vec();
                coedge->set_geometry(new PCURVE(edge->geometry(), index, rev ? 1 : 0, shift));
                return;
            }
        }
    }

    // An edge covering part of a periodic curve gets that piece as its new geometry. The subset is
    // taken in the curve's own direction, and crv must be read again because it still points into
    // the old geometry.
    if (crv->periodic() && coedge->start() != coedge->end()) {
        interval on_curve = edge->param_range();
        if (edge->sense() == REVERSED) on_curve = -on_curve;
        std::unique_ptr<curve> piece(crv->subset(on_curve));
        edge->set_geometry(make_curve(*piece));
        crv = &edge->geometry()->equation();
    }
    // C is a private copy turned to run with the coedge, so it agrees with range; negating the
    // edge's own curve would disturb its other coedges.
    std::unique_ptr<curve> C(crv->make_copy());
    if (rev) C->negate();
    std::unique_ptr<surface> S(face->geometry()->trans_surface(nullptr, face->sense() == REVERSED));
    if (!dynamic_cast<intcurve*>(C.get())) {
        bs3_curve approx = bs3_curve_make_cur(*C, range.start_pt(), range.end_pt(), 0);
        C = std::make_unique<intcurve>(approx, 0.0, nullptr, nullptr, nullptr, nullptr, &range);
    }
    if (zq_pcurve_debug.on(30)) {
        vorn_fprintf(debug_file_ptr, "Constructing a new pcurve from ...\n");
        vorn_fprintf(debug_file_ptr, "Curve Debug is : \n");
        C->debug("CUR-->\t", debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\nSurface Debug is : \n");
        S->debug("SUR-->\t", debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n");
    }
    std::unique_ptr<pcurve> made;
    if (on_boundary) made = exact_boundary(*C, *S, range.start_pt(), range.end_pt(), side);
    if (!made) {
        const auto* spline_surface = dynamic_cast<const spline*>(S.get());
        // The fit is not asked to be tighter than the spline surface's own fit tolerance, with
        // resfit as the floor.
        double tol = spline_surface ? std::max(spline_surface->fitol(), resfit) : resfit;
        made = std::make_unique<pcurve>(*C, range, *S, tol);
    }
    if (zq_pcurve_debug.on(30)) {
        vorn_fprintf(debug_file_ptr, "New pcurve constructed is: \n");
        made->debug("\t", debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n");
    }
    coedge->set_geometry(new PCURVE(*made));
}

// Attaches a ready-made two-dimensional curve; the coedge and its edge must not be null. On an
// INTCURVE edge the curve is stored inside a new intcurve as its first parameter curve, and the
// coedge refers to it by index 1. On other edges the coedge gets a parameter curve of its own,
// negated when reversed is 1.
void zq_set_coedge_pcurve(COEDGE* coedge, const surface& surf, bs2_curve_def* bs2, int reversed) {
    EDGE* edge = coedge->edge();
    if (auto* entity = dynamic_cast<INTCURVE*>(edge->geometry())) {
        const auto& ic = static_cast<const intcurve&>(entity->equation());
        auto* fresh = new INTCURVE(intcurve(bs3_curve_copy(ic.cur()), 0.0, &surf, nullptr, bs2, nullptr));
        // The edge and the coedge's PCURVE must share this same INTCURVE, or the index would refer
        // to a curve the edge does not use.
        edge->set_geometry(fresh);
        coedge->set_geometry(new PCURVE(fresh, 1, reversed == 1 ? 1 : 0));
        return;
    }
    pcurve pc(bs2, 0.0, surf);
    if (reversed == 1) pc.negate();
    coedge->set_geometry(new PCURVE(pc));
}
