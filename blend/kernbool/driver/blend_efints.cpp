// The edge-face records of a blend sheet: every meeting of a sheet edge with a blank face, or
// of a blank edge with a sheet face, that the sheet's construction already knows, written into
// the Boolean's ATTRIB_EFINT records before Boolean stage one.
#include <cmath>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_driver.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/const_round.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/vblend_attrib.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

bool trace(int level) { return blend2_module_header.on(level); }

// Takes a null entity and answers null. Only the first marker of the kind is returned, so a second
// one on the same edge would go unseen; the next two lookups work the same way.
ATTRIB_SPRING* spring_of(ENTITY* e) {
    return static_cast<ATTRIB_SPRING*>(e ? find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_SPRING_TYPE, -1) : nullptr);
}
ATTRIB_TAN_XEDGE* tan_xedge_of(ENTITY* e) {
    return static_cast<ATTRIB_TAN_XEDGE*>(e ? find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_TAN_XEDGE_TYPE, -1) : nullptr);
}
ATTRIB_XEDGE* xedge_of(ENTITY* e) {
    return static_cast<ATTRIB_XEDGE*>(e ? find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_XEDGE_TYPE, -1) : nullptr);
}
// Passes e on without the null test of the lookups above, so callers must hand it a real edge.
ATTRIB_FFBLEND* ffblend_of(ENTITY* e) {
    return static_cast<ATTRIB_FFBLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1));
}

// Every coedge of every loop of the face has an edge with a curve: only then is the face's box
// a bound of its points.
bool face_box_usable(FACE* face) {
    // A face without loops counts as usable. The walk ends on a null next() as well as on the
    // first coedge, so an open loop does not run off its end.
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* first = loop->start();
        COEDGE* c = first;
        do {
            if (c->edge() == nullptr || c->edge()->geometry() == nullptr) return false;
            c = c->next();
        } while (c != nullptr && c != first);
    }
    return true;
}

// The edge's curve parameter of edge parameter t.
double curve_param(EDGE* edge, double t) { return edge->sense() == FORWARD ? t : -t; }

// An edge without a curve answers its start position whatever t is. Otherwise t is an edge
// parameter: on a reversed edge t = 2 evaluates the curve at -2.
position edge_point(EDGE* edge, double t) {
    if (edge->geometry() == nullptr) return edge->start_pos();
    return edge->geometry()->equation().eval_position(curve_param(edge, t));
}

// A null face or one without geometry gives a default par_pos, so a caller cannot tell that from a
// real inversion by the result alone.
par_pos face_uv(FACE* face, const position& p, const par_pos* guess = nullptr) {
    if (face == nullptr || face->geometry() == nullptr) return par_pos();
    return face->geometry()->equation().param(p, guess);
}

// Records an edge at both ends as coincident with the face, with the uv of the ends on it.
void record_coincident_ends(FACE* face, EDGE* edge, BODY* body) {
    par_pos uv0 = face_uv(face, edge->start_pos());
    par_pos uv1 = face_uv(face, edge->end_pos());
    set_efint(face, edge, body, edge->start_param(), &uv0, curve_coincident);
    set_efint(face, edge, body, edge->end_param(), &uv1, curve_coincident);
}


// The uv of an edge's ends on the lateral face: from the parameter curve on the second surface
// of the edge's curve, else from the marker's lateral pcurve, refined by inversion.
void lateral_end_uvs(EDGE* w, FACE* lateral, const pcurve* fallback, par_pos& uv0, par_pos& uv1) {
    // Both results are reset first, so the early return below leaves defaults and not whatever the
    // caller had in them.
    uv0 = uv1 = par_pos();
    pcurve* pc = nullptr;
    if (w->geometry() != nullptr) {
        // Only an intcurve that carries a second parameter curve serves here; other curve types go
        // on to the marker's pcurve.
        if (auto* ic = dynamic_cast<const intcurve*>(&w->geometry()->equation()); ic != nullptr && ic->pcur2() != nullptr)
            pc = new pcurve(*ic, 2);
    }
    // The marker's pcurve is copied because the negation below would otherwise change the marker's
    // own.
    if (pc == nullptr && fallback != nullptr) pc = new pcurve(*fallback);
    if (pc == nullptr) return;
    // The parameter curve follows the curve, not the edge. Negated for a reversed edge, it can be
    // evaluated at edge parameters: at 2 it gives what the original gave at -2.
    if (w->sense() != FORWARD) pc->negate();
    par_pos g0 = pc->eval_position(w->start_param());
    par_pos g1 = pc->eval_position(w->end_param());
    // The evaluated uv is only the starting guess; the result comes from inverting the true end
    // position on the lateral face.
    uv0 = face_uv(lateral, w->start_pos(), &g0);
    uv1 = face_uv(lateral, w->end_pos(), &g1);
    delete pc;
}

// The uv of the coedge's start vertex on the sheet face (zero on a surface that is not
// parametric), guessed from the coedge's or the previous coedge's parameter curve.
par_pos sheet_vertex_uv(FACE* f, COEDGE* c) {
    if (f->geometry() == nullptr || !f->geometry()->equation().parametric()) return par_pos();
    const position r = c->start_pos();
    if (c->geometry() != nullptr && c->geometry()->has_equation()) {
        par_pos g = c->geometry()->equation().eval_position(coedge_start_param(c));
        return face_uv(f, r, &g);
    }
    // The previous coedge ends at the vertex where c starts, so its parameter curve at its end
    // gives an equally good guess.
    COEDGE* p = c->previous();
    if (p != nullptr && p->geometry() != nullptr && p->geometry()->has_equation()) {
        par_pos g = p->geometry()->equation().eval_position(coedge_end_param(p));
        return face_uv(f, r, &g);
    }
    // With no parameter curve on either side the inversion runs without a guess.
    return face_uv(f, r);
}

// Whether the blank edge runs along the spring edge through their common vertex: parallel lines,
// or coaxial circles (ellipses with equal ratios and parallel major axes).
bool runs_along(const curve* a, const curve* b) {
    if (a == nullptr || b == nullptr || a->type() != b->type()) return false;
    // Directions are not compared here: record_adjacent_edges calls this only after finding the
    // two tangents parallel at the shared vertex, which settles it for lines.
    if (a->type() == straight_type) return true;
    if (a->type() != ellipse_type) return false;
    const auto* ea = static_cast<const ellipse*>(a);
    const auto* eb = static_cast<const ellipse*>(b);
    // Radii are not compared. Curves with one centre, one plane and one shape that also share a
    // vertex must have the same size.
    if ((ea->centre() - eb->centre()).len() > resabs) return false;
    // The cross product vanishes for opposite normals too, so circles that run in opposite senses
    // still match.
    if ((ea->normal() * eb->normal()).len() >= resnor) return false;
    // The major axis of a circle is arbitrary, so it is compared only for true ellipses.
    if (ea->radius_ratio() == 1.0 && eb->radius_ratio() == 1.0) return true;
    return ea->radius_ratio() == eb->radius_ratio() &&
           (normalise(ea->major_axis()) * normalise(eb->major_axis())).len() < resnor;
}

// The edge parameter of the coedge's start (end) vertex on its edge.
double edge_param_at_start(COEDGE* c) { return c->sense() == FORWARD ? c->edge()->start_param() : c->edge()->end_param(); }
// On an edge with range 0 to 1, a reversed coedge starts at parameter 1 and ends at 0.
double edge_param_at_end(COEDGE* c) { return c->sense() == FORWARD ? c->edge()->end_param() : c->edge()->start_param(); }

// The relation of a blank edge to the sheet face. The sheet's cross edge against the lateral face
// takes the opposite one in record_spring_corner.
curve_surf_rel tangent_rel(bool convex) { return convex ? curve_out_tangent : curve_in_tangent; }

// The state shared by the helpers while one sheet face is processed; attach_efints_do_shf fills it
// once and the walk over the loops only reads it.
struct shf_context {
    BODY* sheet;
    BODY* blank;
    FACE* face;
    // Null when the blend sits on a vertex, which also turns off the pointy corner records.
    EDGE* blended = nullptr;
    // While this is false, convex holds no information and must not be read as concave.
    bool cvx_known = false;
    bool convex = false;
    // Non-zero for a slope-continuous blend. Only then, and with the convexity known, do crossing
    // blank edges get a tangent relation instead of curve_unknown.
    int slope = 0;
    // Non-zero passes over a corner whose cross edge has no curve; zero makes that an error.
    int skip_missing_cross = 0;
};

// A pointy corner of the sheet face at the start of c: the blended edge recorded there on the
// face, and both spring edges recorded on every blank face round the blended edge's vertex.
void record_pointy_vertex(shf_context& k, COEDGE* c) {
    const position qp = c->start_pos();
    if (trace(30)) vorn_printf("\n\npointy sheet face at vertex ");
    par_pos quv;
    if (c->geometry() != nullptr && c->geometry()->has_equation()) {
        par_pos g = c->geometry()->equation().eval_position(coedge_start_param(c));
        quv = face_uv(k.face, qp, &g);
    }
    EDGE* b = k.blended;
    // The corner is matched by distance: within resabs of the edge's start it is the start, and
    // otherwise it is taken to be the end without a further test.
    const bool at_start = (b->start_pos() - qp).len() <= resabs;
    double bt = at_start ? b->start_param() : b->end_param();
    set_efint(k.face, b, k.blank, bt, &quv, tangent_rel(k.convex));
    COEDGE* j = b->coedge();
    if (j == nullptr) return;
    // The walk needs the coedge that leaves the corner, so if this one starts elsewhere its
    // partner is used.
    if ((j->start_pos() - qp).len() > resabs && j->partner() != nullptr) j = j->partner();
    ENTITY_LIST faces;
    coedge_walk_bound_counter bound(j, blending_error_code(BL_NON_MAN_EDVERT));
    // The partner of j ends at the corner, so the coedge after it leaves the corner. Repeating
    // partner and next turns from face to face round the vertex until j comes up again.
    COEDGE* x = j->partner() != nullptr ? j->partner()->next() : nullptr;
    bool open = false;
    while (x != nullptr) {
        bound.step();
        if (x->loop() != nullptr) faces.add(x->loop()->face());
        if (x == j) break;
        // A coedge without a partner lies on the border of an open body, so the turn cannot come
        // round to j.
        if (x->partner() == nullptr) { open = true; break; }
        x = x->partner()->next();
    }
    if (x == nullptr) open = true;
    if (open && j->partner() != nullptr) {
        x = j->partner();
        while (x != nullptr) {
            bound.step();
            if (x->loop() != nullptr) faces.add(x->loop()->face());
            COEDGE* p = x->previous() != nullptr ? x->previous()->partner() : nullptr;
            x = p == j->partner() ? nullptr : p;
        }
    }
    // Adds j's own face for the case where the walk stopped before reaching j.
    if (j->loop() != nullptr) faces.add(j->loop()->face());
    faces.init();
    for (ENTITY* e = faces.next(); e != nullptr; e = faces.next()) {
        FACE* kf = static_cast<FACE*>(e);
        par_pos uv = face_uv(kf, qp);
        // The relation is left unknown because the edge may already be coincident with this face,
        // or may become so later in the loop. set_efint fills only unknown sides, so a coincidence
        // survives in either order.
        set_efint(kf, c->edge(), k.sheet, edge_param_at_start(c), &uv, curve_unknown);
        set_efint(kf, c->previous()->edge(), k.sheet, edge_param_at_end(c->previous()), &uv, curve_unknown);
    }
}

// Blank edges through the sheet vertex at the start of c.
void record_adjacent_edges(shf_context& k, COEDGE* c, bool c_spring, bool prev_spring, const par_pos& quv) {
    // The spring coedge at this vertex, c itself being preferred to the one before it; null when
    // neither is a spring, and then no edge can count as running along.
    COEDGE* d = c_spring ? c : prev_spring ? c->previous() : nullptr;
    ATTRIB* a = find_attrib(c->start(), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_ADJEDGE_TYPE, -1);
    for (; a != nullptr; a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_ADJEDGE_TYPE, -1)) {
        auto* adj = static_cast<ATTRIB_ADJEDGE*>(a);
        EDGE* edge = adj->edge();
        if (edge == nullptr) continue;
        const double t = static_cast<double>(adj->edge_param());
        bool along = false;
        if (d != nullptr && edge->geometry() != nullptr && d->edge()->geometry() != nullptr) {
            // The tangent is taken at the shared vertex, which is the start of c but the end of
            // the previous coedge.
            const unit_vector dd = d == c ? coedge_param_dir(c, coedge_start_param(c)) : coedge_param_dir(d, coedge_end_param(d));
            vector ad = edge->geometry()->equation().eval_deriv(curve_param(edge, t));
            if (edge->sense() != FORWARD) ad = -ad;
            // For unit vectors the length of the cross product is the sine of the angle between
            // them, so this tests for parallel tangents in either sense.
            if ((dd * normalise(ad)).len() < resnor) {
                // An edge that only touches the spring at the vertex, such as a line tangent to a
                // circular spring, gets no record here.
                if (!runs_along(&d->edge()->geometry()->equation(), &edge->geometry()->equation())) continue;
                along = true;
            }
        }
        // The blended edge has its own record from attach_efints and, at a pointy corner, from
        // record_pointy_vertex.
        if (edge == k.blended) continue;
        if (along) {
            par_pos q0 = quv;
            set_efint(k.face, edge, k.blank, t, &q0, curve_coincident);
            // An edge running along the spring is coincident over the spring's whole length, so a
            // second record goes at the spring's other end.
            const position far = d == c ? c->end_pos() : d->start_pos();
            double ft = edge->geometry()->equation().param(far);
            // Inversion gives a curve parameter; negating it on a reversed edge turns it back into
            // the edge parameter set_efint expects.
            if (edge->sense() != FORWARD) ft = -ft;
            par_pos fuv;
            if (d->geometry() != nullptr && d->geometry()->has_equation())
                fuv = d->geometry()->equation().eval_position(d == c ? coedge_end_param(d) : coedge_start_param(d));
            set_efint(k.face, edge, k.blank, ft, &fuv, curve_coincident);
        } else {
            par_pos q0 = quv;
            const curve_surf_rel rel = k.slope && k.cvx_known ? tangent_rel(k.convex) : curve_unknown;
            set_efint(k.face, edge, k.blank, t, &q0, rel);
        }
    }
}

// The corner where a spring edge and a cross edge meet at the start of c.
void record_spring_corner(shf_context& k, COEDGE* c, bool c_spring) {
    // Called only where exactly one of c and its predecessor is a spring, so s is the spring and x
    // the other edge.
    COEDGE* s = c_spring ? c : c->previous();
    COEDGE* x = c_spring ? c->previous() : c;
    if (tan_xedge_of(c->edge()) != nullptr) return;
    // A cross edge without a partner has no neighbouring sheet face joined to it, so the sheet is
    // refused as unfinished.
    if (xedge_of(c->edge()) != nullptr && c->partner() == nullptr) sys_error(blending_error_code(BL_UNFIN_SHEET));
    ATTRIB_SPRING* spring = spring_of(s->edge());
    FACE* lateral = spring ? spring->lateral_face() : nullptr;
    if (lateral == nullptr) return;
    const position qp = c->start_pos();
    par_pos guess;
    bool have_guess = false;
    const double s_at_q = s == c ? edge_param_at_start(s) : edge_param_at_end(s);
    pcurve* pc = nullptr;
    if (s->edge()->geometry() != nullptr)
        if (auto* ic = dynamic_cast<const intcurve*>(&s->edge()->geometry()->equation()); ic && ic->pcur2())
            pc = new pcurve(*ic, 2);
    // The marker's pcurve stands in only when the spring is c itself; for a spring that ends here
    // the inversion goes without a guess.
    if (pc == nullptr && c_spring && spring->lateral_pcur() != nullptr) pc = new pcurve(*spring->lateral_pcur());
    if (pc != nullptr) {
        if (s->edge()->sense() != FORWARD) pc->negate();
        guess = pc->eval_position(s_at_q);
        have_guess = true;
        delete pc;
    }
    par_pos quv = face_uv(lateral, qp, have_guess ? &guess : nullptr);
    // Without a curve the cross edge cannot be related to the lateral face: the corner is passed
    // over or raised as an error, as the caller asked.
    if (x->edge()->geometry() == nullptr) {
        if (k.skip_missing_cross) return;
        sys_error(blending_error_code(BL_NO_X_CURVE));
    }
    curve_surf_rel rel;
    if (k.cvx_known) {
        rel = k.convex ? curve_in_tangent : curve_out_tangent;
    } else {
        ATTRIB_XEDGE* xed = xedge_of(x->edge());
        if (xed == nullptr || xed->coedge() == nullptr) return;
        rel = bl_edge_mid_cvx(xed->coedge()->edge()) != bl_ed_undefined_cvxty ? curve_in_tangent : curve_out_tangent;
    }
    const double x_at_q = x == c ? edge_param_at_start(x) : edge_param_at_end(x);
    set_efint(lateral, x->edge(), k.sheet, x_at_q, &quv, rel);
}

// Goes once round the loop, recording each edge against its known faces and then the vertex at its
// start. What happens at the vertex depends on whether the edges on both sides are springs, so
// prev_spring is carried from coedge to coedge.
void record_loop(shf_context& k, LOOP* loop) {
    COEDGE* first = loop->start();
    // Seeded from the coedge before the first, so that the first vertex is judged like the others.
    bool prev_spring = first->previous() != nullptr && spring_of(first->previous()->edge()) != nullptr;
    COEDGE* c = first;
    do {
        EDGE* w = c->edge();
        const double s0 = w->start_param(), s1 = w->end_param();
        if (ATT_CAP_INFO* cap = find_cap_att(w); cap != nullptr && cap->face() != nullptr)
            record_coincident_ends(cap->face(), w, k.sheet);
        ATTRIB_SPRING* spring = spring_of(w);
        if (spring != nullptr) {
            if (trace(30)) vorn_printf("\n\tprocess sheet spring edge ");
            if (FACE* lateral = spring->lateral_face()) {
                par_pos uv0, uv1;
                lateral_end_uvs(w, lateral, spring->lateral_pcur(), uv0, uv1);
                set_efint(lateral, w, k.sheet, s0, &uv0, curve_coincident);
                set_efint(lateral, w, k.sheet, s1, &uv1, curve_coincident);
            }
            // Two springs in a row mean the sheet face narrows to a point here. A closed spring
            // alone in its loop is its own predecessor, and the test on next() keeps it out.
            if (prev_spring && k.blended != nullptr && c->next() != c) record_pointy_vertex(k, c);
        } else if (ATTRIB_TAN_XEDGE* tanx = tan_xedge_of(w)) {
            if (trace(30)) vorn_printf("\tprocess sheet tangent cross edge ");
            FACE* lateral = tanx->lateral_face();
            if (lateral != nullptr) {
                par_pos uv0, uv1;
                lateral_end_uvs(w, lateral, tanx->lateral_pcur(), uv0, uv1);
                // On a closed edge both parameters name the same vertex, so one record is enough.
                const bool closed = w->start() == w->end();
                set_efint(lateral, w, k.sheet, s0, &uv0, curve_coincident);
                if (!closed) set_efint(lateral, w, k.sheet, s1, &uv1, curve_coincident);
                COEDGE* bc = tanx->coedge();
                FACE* m = bc && bc->loop() ? bc->loop()->face() : nullptr;
                if (m == lateral && bc->partner() && bc->partner()->loop()) m = bc->partner()->loop()->face();
                if (m != nullptr && m != lateral) {
                    set_efint(m, w, k.sheet, s0, &uv0, curve_coincident);
                    if (!closed) set_efint(m, w, k.sheet, s1, &uv1, curve_coincident);
                }
            }
            // A tangent cross edge counts as no spring for the next vertex, and the vertex work at
            // its own start is skipped.
            prev_spring = false;
            c = c->next();
            continue;
        }
        const bool c_spring = spring != nullptr;
        if (trace(30)) vorn_printf("\n\tlooking for adjedge att on vtx ");
        const par_pos quv = sheet_vertex_uv(k.face, c);
        record_adjacent_edges(k, c, c_spring, prev_spring, quv);
        // When both sides are springs, or neither is, there is no spring corner to record.
        if (c_spring != prev_spring && c->previous() != nullptr) record_spring_corner(k, c, c_spring);
        prev_spring = c_spring;
        c = c->next();
    } while (c != nullptr && c != first);
}

}  // namespace

// Writes one meeting of the edge with the face at edge parameter t. It builds a record with a
// small parameter window, hangs it on the end vertex if t is there, then merges it into an
// overlapping record of the pair or inserts it in parameter order. The uv is copied, so the
// caller's may be a local.
void set_efint(FACE* face, EDGE* edge, BODY* edge_body, double t, par_pos* uv, curve_surf_rel rel) {
    if (trace(41)) vorn_printf("\n\tat param %g\n\tgiven cs_rel %s", t, curve_surf_rel_name(rel));
    const position p = edge_point(edge, t);
    int mark = ef_coin_ordinary;
    // A point outside a usable face box cannot lie on the face. Other relations are dropped, but a
    // coincidence is kept in demoted form, since the edge may still run along the face elsewhere.
    if (face_box_usable(face) && !(get_face_box(face) >> p)) {
        if (rel != curve_coincident) {
            if (trace(41)) vorn_printf("\nset_efint: not in face box - give up");
            return;
        }
        rel = curve_dummy_coin;
        mark = ef_coin_demoted;
    }
    double speed = edge->geometry() != nullptr ? edge->geometry()->equation().eval_deriv_len(curve_param(edge, t), true) : 0.0;
    // Turns the distance tolerance into a parameter one: where the curve moves 4 units per unit of
    // parameter, the window is resabs / 4 each way. A zero speed or a missing curve falls back to
    // resabs itself.
    const double tol = speed > 0.0 ? resabs / speed : resabs;
    auto* cs = new curve_surf_int(nullptr, p, t, rel, rel);
    cs->low_param = t - tol;
    cs->high_param = t + tol;
    cs->surf_uv = uv != nullptr ? *uv : par_pos();
    auto* record = new edge_face_int(nullptr, edge, cs);
    record->body = edge_body;
    record->coin_mark = mark;
    if (t - edge->start_param() < tol) {
        // Below the start there is no edge, so a demoted coincidence claims nothing on that side;
        // the end is treated the same way on its high side.
        if (rel == curve_dummy_coin) cs->low_rel = curve_unknown;
        record->vertex = edge->start();
    } else if (t - edge->end_param() > -tol) {
        if (rel == curve_dummy_coin) cs->high_rel = curve_unknown;
        record->vertex = edge->end();
    }
    // The vertex attribute points at the very record that goes into the edge's list, and the first
    // one made for a vertex and face is kept. The merge below therefore has to repoint it.
    if (record->vertex != nullptr && find_vfint(record->vertex, face) == nullptr)
        new ATTRIB_EFINT(record->vertex, face, record, 0, 0);
    ATTRIB_EFINT* existing = find_efint(edge, face);
    if (existing == nullptr) {
        new ATTRIB_EFINT(edge, face, record, edge->start_param(), edge->end_param());
        if (trace(41)) vorn_printf("\n\tnew efint for edge made: ");
        return;
    }
    // The existing list may be empty, as attach_efints makes it for a blended edge; the new record
    // then becomes its head.
    edge_face_int* prev = nullptr;
    edge_face_int* at = existing->int_list();
    // The list ascends in parameter. Records whose window ends below the new window are passed
    // over.
    while (at != nullptr && at->cs_int->high_param < t - tol) {
        prev = at;
        at = at->next;
    }
    // Overlapping windows are one meeting. With windows of 0.1 each way, a record at 2 covers 1.9
    // to 2.1 and a new one at 2.15 covers 2.05 to 2.25, so they merge.
    if (at != nullptr && at->cs_int->low_param < t + tol) {
        // Only unknown sides take the new relation; one already known wins over later calls, so
        // the order of calls matters where they disagree.
        if (at->cs_int->low_rel == curve_unknown) at->cs_int->low_rel = rel;
        if (at->cs_int->high_rel == curve_unknown) at->cs_int->high_rel = rel;
        if (trace(41)) vorn_printf("\n\texisting efint for edge updated:  new cs_rel %s", curve_surf_rel_name(rel));
        // A vertex attribute made for this record points at the surviving one instead.
        if (record->vertex != nullptr) {
            ATTRIB_EFINT* v = find_vfint(record->vertex, face);
            if (v != nullptr && v->int_list() == record) v->set_int_list(at);
        }
        delete record;
        return;
    }
    // Inserting between prev and at keeps the order: with records at 0 and 1, a new one at 0.5
    // goes between them.
    record->next = at;
    if (prev == nullptr) existing->set_int_list(record);
    else prev->next = record;
    if (trace(41)) vorn_printf("\n\tefint for edge inserted in list: ");
}

// Records the coincidences of a cap face: its edges lie on the blank face it caps, on the faces
// their own cap markers name, and the blank edges they coincide with lie on the cap.
void attach_cap_face_efints(FACE* f, BODY* sheet, BODY* blank) {
    ATT_CAP_INFO* info = find_cap_att(f);
    FACE* g = info ? info->face() : nullptr;
    for (LOOP* loop = f->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* first = loop->start();
        COEDGE* c = first;
        do {
            EDGE* e = c->edge();
            // Skipped when the pair already has a record; g may be null, and then only the edges'
            // own markers count.
            if (g != nullptr && find_efint(e, g) == nullptr) record_coincident_ends(g, e, sheet);
            if (ATT_CAP_INFO* ei = find_cap_att(e)) {
                if (ei->face() != nullptr) record_coincident_ends(ei->face(), e, sheet);
                if (COEDGE* kc = ei->coi_coedge()) {
                    // The sheet edge lies along a blank edge, so it is also on the face across
                    // that edge, unless that is g, handled above.
                    if (kc->partner() != nullptr && kc->partner()->loop() != nullptr && kc->partner()->loop()->face() != g)
                        record_coincident_ends(kc->partner()->loop()->face(), e, sheet);
                    // The same coincidence from the other side: the blank edge on the cap face,
                    // with the blank as the edge's body.
                    record_coincident_ends(f, kc->edge(), blank);
                }
            }
            c = c->next();
        } while (c != nullptr && c != first);
    }
}

// Needs an ATTRIB_EXPBLEND whose implicit blend sits on a vertex; the casts do not check, and
// attach_efints tests both before calling.
void attach_efints_blv(FACE* f, ATTRIB* expblend, BODY* blank) {
    auto* exp = static_cast<ATTRIB_EXPBLEND*>(expblend);
    auto* v = static_cast<VERTEX*>(exp->imp_blend()->entity());
    const bool cusp = cuspate(v) != 0;
    if (trace(30)) vorn_printf("\nattach_efints_blv: blended vertex%s %s", cusp ? " (cuspate)" : "",
                               bl_ed_convexity_name(exp->cvxty()));
    EDGE* e0 = v->edge();
    if (e0 == nullptr || e0->coedge() == nullptr) return;
    COEDGE* first = e0->coedge();
    // The coedge of an edge may run into the vertex rather than out of it; its partner then leaves
    // it.
    if (first->start() != v && first->partner() != nullptr) first = first->partner();
    // Each edge at the vertex falls into one case: a zero-size round is placed from its markers,
    // another blend gets a tangent record at a cusp and an empty one elsewhere, and an unblended
    // edge is recorded as coincident only at a cusp.
    walk_round_vertex(first, v, blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
        EDGE* e = c->edge();
        ATTRIB_FFBLEND* ff = ffblend_of(e);
        auto* round = ff ? dynamic_cast<ATTRIB_CONST_ROUND*>(ff) : nullptr;
        if (round != nullptr && round->is_zero()) {
            if (trace(30)) vorn_printf("\nZero radius blend on edge ");
            COEDGE* lc = f->loop()->start();
            COEDGE* x = lc;
            do {
                ATTRIB* a = find_attrib(x->start(), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_XVERTED_TYPE, -1);
                for (; a != nullptr; a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_XVERTED_TYPE, -1)) {
                    auto* xv = static_cast<ATTRIB_XVERTED*>(a);
                    // The markers may name other edges, and only the first match makes a record:
                    // once it exists, find_efint stops the rest.
                    if (xv->edge() != e || find_efint(e, f) != nullptr) continue;
                    const curve_surf_rel rel = tangent_rel(round->convex() != 0);
                    // The record is built directly, so it passes through neither the box test nor
                    // the parameter window of set_efint.
                    auto* cs = new curve_surf_int(nullptr, x->start_pos(), xv->edge_param(), rel, rel);
                    // A marker without face parameters leaves them to the face's surface.
                    if (xv->has_face_param())
                        cs->surf_uv = xv->face_param();
                    else if (f->geometry() != nullptr && f->geometry()->has_equation())
                        cs->surf_uv = f->geometry()->equation().param(x->start_pos());
                    auto* rec = new edge_face_int(nullptr, e, cs);
                    rec->body = blank;
                    rec->coin_mark = ef_coin_zero_size;
                    new ATTRIB_EFINT(e, f, rec, e->start_param(), e->end_param());
                }
                x = x->next();
            } while (x != nullptr && x != lc);
        } else if (ff != nullptr && cusp) {
            // The coedge leaves the vertex, so the vertex is at the edge's start when the senses
            // agree and at its end otherwise.
            set_efint(f, e, blank, c->sense() == FORWARD ? e->start_param() : e->end_param(), nullptr,
                      tangent_rel(ff->convex() != 0));
        } else if (ff != nullptr) {
            if (find_efint(e, f) == nullptr) new ATTRIB_EFINT(e, f, nullptr, e->start_param(), e->end_param());
        } else if (cusp) {
            set_efint(f, e, blank, e->start_param(), nullptr, curve_coincident);
            // A closed edge has one vertex for both ends and needs no second record.
            if (e->start() != e->end()) set_efint(f, e, blank, e->end_param(), nullptr, curve_coincident);
        }
        return true;
    });
}

void attach_efints_do_shf(BODY* sheet, BODY* blank, FACE* f, ATTRIB_FFBLEND* blend, int slope, int skip_missing_cross) {
    // attach_efints passes the result of a dynamic_cast, so a blend of another kind arrives as
    // null and ends here.
    if (blend == nullptr || blend->identity(4) != ATTRIB_FFBLEND_TYPE) return;
    shf_context k{sheet, blank, f, nullptr, false, false, slope, skip_missing_cross};
    ENTITY* owner = blend->entity();
    if (is_EDGE(owner)) {
        k.blended = static_cast<EDGE*>(owner);
        k.convex = blend->convex() != 0;
        k.cvx_known = true;
    } else if (is_VERTEX(owner) && vertex_univex(static_cast<VERTEX*>(owner))) {
        // When vertex_univex holds, one edge's convexity stands for the vertex. A vertex without
        // an edge counts as known and not convex.
        EDGE* e = static_cast<VERTEX*>(owner)->edge();
        const bl_ed_convexity c = e ? bl_edge_mid_cvx(e) : bl_ed_undefined_cvxty;
        k.convex = c == bl_ed_convex || c == bl_ed_convex_smooth || c == bl_ed_convex_cusp;
        k.cvx_known = true;
    }
    if (trace(30)) vorn_printf("\nattach_efints_do_shf called for blended %s \n\tconvex %s", owner ? owner->type_name() : "",
                               k.cvx_known ? (k.convex ? "convex" : "concave") : "not set");
    for (LOOP* loop = f->loop(); loop != nullptr; loop = loop->next()) record_loop(k, loop);
}

void attach_efints(BODY* sheet, BODY* blank) {
    if (sheet->lump() == nullptr || sheet->lump()->shell() == nullptr) return;
    // The whole sheet is checked before anything is recorded, so a face without geometry raises
    // its error with no records yet written by this call.
    for (LUMP* l = sheet->lump(); l != nullptr; l = l->next())
        if (SHELL* s = l->shell())
            for (FACE* f = s->first_face(); f != nullptr; f = f->next_face())
                if (f->geometry() == nullptr) {
                    // A vertex-blend face left without geometry ("v_blend_nsurf" off) names the
                    // missing vertex geometry.
                    auto* exp = static_cast<ATTRIB_EXPBLEND*>(
                        find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE, -1));
                    const bool vertex = exp != nullptr && exp->imp_blend() != nullptr &&
                                        exp->imp_blend()->identity(4) == ATTRIB_VBLEND_TYPE;
                    sys_error(blending_error_code(vertex ? BL_NO_VTX_GEOM : BL_NO_SHEET_SURF));
                }
    if (trace(30)) vorn_printf("\n\nattach_efints called\n");
    for (LUMP* l = sheet->lump(); l != nullptr; l = l->next()) {
        SHELL* s = l->shell();
        if (s == nullptr) continue;
        for (FACE* f = s->first_face(); f != nullptr; f = f->next_face()) {
            if (find_cap_att(f) != nullptr) {
                attach_cap_face_efints(f, sheet, blank);
                continue;
            }
            auto* exp = static_cast<ATTRIB_EXPBLEND*>(find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE, -1));
            // Faces with no blend marker, end caps and blends without an owner have nothing to be
            // recorded from.
            if (exp == nullptr || exp->end_cap() || exp->imp_blend() == nullptr || exp->imp_blend()->entity() == nullptr) continue;
            ATTRIB_BLEND* blend = exp->imp_blend();
            const int slope = blend->continuity() == slope_continuous;
            ENTITY* owner = blend->entity();
            if (is_EDGE(owner)) {
                EDGE* e = static_cast<EDGE*>(owner);
                if (trace(30)) vorn_printf("\nattach_efints: blended edge ");
                // An empty record ties the blended edge to its sheet face from the start; meetings
                // found later by set_efint are inserted into it.
                if (find_efint(e, f) == nullptr) new ATTRIB_EFINT(e, f, nullptr, e->start_param(), e->end_param());
            } else if (is_VERTEX(owner)) {
                attach_efints_blv(f, exp, blank);
            } else {
                // A blend held by anything but an edge or a vertex, such as a body, gets no
                // records here.
                continue;
            }
            attach_efints_do_shf(sheet, blank, f, dynamic_cast<ATTRIB_FFBLEND*>(blend), slope, 0);
        }
    }
    if (trace(30)) vorn_printf("\nattach_efint ending\n");
}
