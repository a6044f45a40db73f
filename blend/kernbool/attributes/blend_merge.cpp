// Merging blended edges across two-edge vertices before a blend sheet is built, with the
// sameness tests of curves and surfaces it needs. Mended behaviour: docs/blending.md,
// "Merging blended edges".
#include "rondix/blend_merge.hxx"

#include <cmath>
#include <memory>

#include "crossor/edge_convexity.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "setrix/same_geometry.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

namespace {

// Removes a vertex where just two blended edges meet, turning both edges into one so that a single
// blend runs across the join. bl_merge offers both ends of each listed blend's edge to
// bl_merge_vertex, which tests the topology, aligns the two edges, compares their curves and
// convexity, and only then joins curves, attributes and loops. The blend list is shared state: a
// merge takes the blend that disappeared out of it while bl_merge is still walking it. The curve
// and surface tests depend on the alignment done first, since they expect the first curve to end
// where the second starts.
bool trace() { return blend1_module_header.on(30); }

void say(const char* text) {
    if (trace()) vorn_printf("%s", text);
}

ATTRIB_BLEND* blend_of(const ENTITY* e) {
    return static_cast<ATTRIB_BLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
}

// Exactly two coedges, each the other's partner.
bool two_coedges(const EDGE* e) {
    // The last test rejects a partner ring of three or more coedges, where the partner's partner
    // is not c.
    COEDGE* c = e->coedge();
    return c != nullptr && c->partner() != nullptr && c->partner() != c && c->partner()->partner() == c;
}

// A parameter curve of its own (index 0), as opposed to one taken from the edge's curve.
bool explicit_pcurve(const COEDGE* c) { return c != nullptr && c->geometry() != nullptr && c->geometry()->index() == 0; }

// Gives the edge a curve of its own running with it, when it runs against its curve.
void make_forward(EDGE* e) {
    if (e->sense() != REVERSED || e->geometry() == nullptr || !e->geometry()->has_equation()) return;
    // The negation is done on a copy because other edges may use the same CURVE.
    std::unique_ptr<curve> negated(e->geometry()->equation().make_copy());
    negated->negate();
    e->set_geometry(make_curve(*negated));
    // The edge keeps its direction in space, so its coedges keep their senses.
    e->set_sense(FORWARD);
}

double unit_difference(const vector& a, const vector& b) {
    double la = a.len(), lb = b.len();
    // A vector without length has no direction; 2.0, the value for opposite directions, makes the
    // tangent test fail. For small angles the result is close to the angle in radians.
    if (la == 0.0 || lb == 0.0) return 2.0;
    return (a / la - b / lb).len();
}

// A face-face blend on an edge that turns round keeps its place on the model: its end values
// trade places, its sides swap (the edge's left face is now the other one), and so the
// difference between the sides' setbacks changes sign.
void turn_blend_with_edge(ATTRIB_FFBLEND* blend) {
    // All six values are read before the first setter runs, since each setter overwrites a value
    // still needed: setbacks 2 at the start and 5 at the end become 5 and 2.
    double at_start = blend->setback_at_start(), at_end = blend->setback_at_end();
    double diff_start = blend->setback_diff_at_start(), diff_end = blend->setback_diff_at_end();
    int set_start = blend->sbdiff_set_at_start(), set_end = blend->sbdiff_set_at_end();
    blend->set_setback_at_start(at_end);
    blend->set_setback_at_end(at_start);
    blend->set_setback_diff_at_start(diff_end);
    blend->set_setback_diff_at_end(diff_start);
    blend->set_sbdiff_set_at_start(set_end);
    blend->set_sbdiff_set_at_end(set_start);
    blend->swap_sides();
}
}  // namespace

// Turns the edge round without moving anything in space. Edge sense, coedge senses and the two
// vertices change together, so the curve stays as it is and the loops keep their direction. Only
// the first coedge and its partner are flipped, so an edge with more than two coedges must not be
// passed in.
void bl_reverse_edge(EDGE* e) {
    if (e == nullptr) return;
    for (ATTRIB* a = find_ffblend(e); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1))
        turn_blend_with_edge(static_cast<ATTRIB_FFBLEND*>(a));
    e->set_sense(e->sense() == FORWARD ? REVERSED : FORWARD);
    COEDGE* c = e->coedge();
    if (c != nullptr) {
        c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
        COEDGE* p = c->partner();
        if (p != nullptr && p != c) p->set_sense(p->sense() == FORWARD ? REVERSED : FORWARD);
    }
    VERTEX* start = e->start();
    e->set_start(e->end());
    e->set_end(start);
    // A stored parameter range belongs to the old direction, so it is dropped.
    e->set_param_range(nullptr);
}

// ---- sameness ------------------------------------------------------------------------------

int bl_same_cone(const cone& a, const cone& b) {
    if (a.equal(b)) return 1;
    // The copy is negated so that b itself stays untouched.
    std::unique_ptr<surface> negated(b.make_copy());
    negated->negate();
    if (a.equal(*negated)) return 1;
    if (a.cylinder() && b.cylinder()) {
        // A cylinder can also be described with its axis pointing the other way, so b is rebuilt
        // with its base normal turned.
        const ellipse& base = b.base();
        cone flipped(base.centre(), -base.normal(), base.major_axis(), base.radius_ratio(), b.sine_angle(),
                     b.cosine_angle(), b.reverse_u());
        if (a.equal(flipped)) return 1;
        bool circular = a.radius_ratio() == 1.0 && b.radius_ratio() == 1.0;
        // Round cylinders are compared by radius and axis line alone, as their base points may lie
        // anywhere along the axis. The cross product vanishes for parallel and for opposed axes,
        // so both pass.
        if (circular && std::fabs(a.major_axis().len() - b.major_axis().len()) < resabs &&
            (a.direction() * b.direction()).len() < resnor) {
            vector major = a.major_axis() / a.major_axis().len();
            vector offset = b.root_point() - a.root_point();
            // What remains after removing the part along the axis is the distance between the axis
            // lines. Roots at (0,0,0) and (0,0,10) on a z axis give an offset of 10 but nothing
            // across, so the cylinders match.
            vector across = offset - (offset % a.direction()) * vector(a.direction());
            if (std::fabs(offset % major) < resabs && across.len() < resabs) return 1;
        }
    }
    return 0;
}

// Opposed normals differ by a vector of length 2 and so do not match. The centres are held to
// resabs, the radii to resnor.
int bl_same_torus(const torus& a, const torus& b) {
    return (a.centre() - b.centre()).len() < resabs && (a.normal() - b.normal()).len() < resnor &&
           std::fabs(a.major_radius() - b.major_radius()) < resnor &&
           std::fabs(a.minor_radius() - b.minor_radius()) < resnor;
}

int bl_same_surface(const surface& a, const surface& b) {
    if (a.type() == cone_type && b.type() == cone_type)
        return bl_same_cone(static_cast<const cone&>(a), static_cast<const cone&>(b));
    if (a.type() == torus_type && b.type() == torus_type)
        return bl_same_torus(static_cast<const torus&>(a), static_cast<const torus&>(b));
    if (a.equal(b)) return 1;
    // Surfaces of other types match when equal as they stand or after one is negated; cones and
    // tori have left by their own tests above.
    std::unique_ptr<surface> negated(a.make_copy());
    negated->negate();
    return negated->equal(b) ? 1 : 0;
}

// Tells whether the second curve continues the first: compatible surfaces, finite ranges, a common
// point and a common tangent. When *reparam comes back set, it holds a new curve that the caller
// owns and should join in place of the second.
int bl_intcurves_mergeable(const intcurve& first, const intcurve& second, intcurve** reparam) {
    if (reparam != nullptr) *reparam = nullptr;
    bool surfaceless = false;
    if (first.surf1() == second.surf1() || (first.surf1() == nullptr && second.surf1() == nullptr)) {
        // Only curves that both lack a first surface may be given a new speed further down.
        surfaceless = first.surf1() == nullptr;
    } else {
        if (first.surf1() == nullptr || first.surf2() == nullptr || second.surf1() == nullptr ||
            second.surf2() == nullptr)
            return 0;
        if (!bl_same_surface(*first.surf1(), *second.surf1()) || !bl_same_surface(*first.surf2(), *second.surf2()))
            return 0;
    }
    interval r1 = first.param_range();
    interval r2 = second.param_range();
    if (!r1.finite() || !r2.finite()) return 0;
    position p1, p2;
    vector d1, d2;
    // The end of the first is held against the start of the second, so curves that meet in any
    // other arrangement are refused.
    first.eval(r1.end_pt(), p1, &d1);
    second.eval(r2.start_pt(), p2, &d2);
    // The curves must meet and run on with one tangent, whatever their surfaces.
    if ((p1 - p2).len() > resabs || unit_difference(d1, d2) > resnor) return 0;
    // Curves without surfaces may run at different speeds: a copy of the second at the first
    // one's speed lets the join keep a smooth parameterisation.
    double speed1 = d1.len(), speed2 = d2.len();
    // The speed test is relative to the first curve's speed, and both speeds must be positive
    // because one divides the other.
    if (surfaceless && !second.periodic() && speed1 > 0.0 && std::fabs(speed2 - speed1) > resnor * speed1 &&
        reparam != nullptr) {
        auto* copy = static_cast<intcurve*>(second.make_copy());
        double e = r1.end_pt();
        // The new range starts where the first ends and is stretched by the ratio of speeds. With
        // the first ending at 4 at speed 2, and a second of length 3 at speed 6, it runs from 4 to
        // 4 + 3 * 6 / 2 = 13; the same path over 9 instead of 3 units has speed 2.
        if (copy->reparam(e, e + r2.length() * speed2 / speed1)) {
            *reparam = copy;
            if (trace()) {
                vorn_printf("\n*** second intcurve reparameterised ***\n");
                copy->debug("", debug_file_ptr);
            }
        } else {
            // Failure to change the speed is no refusal: the answer stays 1 and the second curve
            // is joined as it is.
            delete copy;
        }
    }
    return 1;
}

// Curves of different types never merge. For lines and ellipses the two must be the same curve, so
// the merged edge can keep the first one's; only intcurves may be two pieces that need joining.
int bl_curves_mergeable(CURVE* first, CURVE* second, intcurve** reparam) {
    if (reparam != nullptr) *reparam = nullptr;
    if (first == nullptr || second == nullptr) return 0;
    if (first == second) return 1;
    if (!first->has_equation() || !second->has_equation()) return 0;
    int kind = first->equation().type();
    if (kind != second->equation().type()) return 0;
    if (kind == straight_type || kind == ellipse_type) return same_curves(first, second);
    if (kind == intcurve_type)
        return bl_intcurves_mergeable(static_cast<const intcurve&>(first->equation()),
                                      static_cast<const intcurve&>(second->equation()), reparam);
    return 0;
}

// Builds one new intcurve, owned by the caller, from copies of both curves' splines. The splines
// carry their own direction, which a reversed curve runs against, so joining is done in the first
// curve's spline direction and the result is negated if that curve was reversed.
intcurve* bl_join_intcurves(const intcurve& first, const intcurve& second) {
    bool flip = first.reversed() != second.reversed();
    bs3_curve c1 = bs3_curve_copy(first.cur());
    bs3_curve c2 = bs3_curve_copy(second.cur());
    auto copy2 = [](bs2_curve p) { return p != nullptr ? bs2_curve_copy(p) : nullptr; };
    bs2_curve a1 = copy2(first.pcur1()), b1 = copy2(second.pcur1());
    bs2_curve a2 = copy2(first.pcur2()), b2 = copy2(second.pcur2());
    // Differing flags mean the splines run in opposite directions, so the second one's are turned
    // to match. Example: with only the first reversed, c2 is turned, the join is c2 then c1, and
    // negating the result puts the first curve in front again.
    if (flip) {
        bs3_curve_reverse(c2);
        if (b1 != nullptr) bs2_curve_reverse(b1);
        if (b2 != nullptr) bs2_curve_reverse(b2);
    }
    // The looser of the two fit tolerances holds for both pieces.
    double fitol = std::max(first.fitol(), second.fitol());
    // In the splines' own direction the second comes first when the first curve is reversed.
    bool forward = !first.reversed();
    auto join3 = [&](bs3_curve x, bs3_curve y) { return forward ? bs3_curve_join(x, y) : bs3_curve_join(y, x); };
    auto join2 = [&](bs2_curve x, bs2_curve y) -> bs2_curve {
        // A parameter curve for one piece alone would not cover the joined curve, so the result
        // has none on that surface.
        if (x == nullptr || y == nullptr) return nullptr;
        return forward ? bs2_curve_join(x, y) : bs2_curve_join(y, x);
    };
    bs3_curve joined = join3(c1, c2);
    bs2_curve p1 = join2(a1, b1);
    bs2_curve p2 = join2(a2, b2);
    bs3_curve_delete(c1);
    bs3_curve_delete(c2);
    for (bs2_curve* p : {&a1, &b1, &a2, &b2})
        if (*p != nullptr) bs2_curve_delete(*p);
    auto* result = new intcurve(joined, fitol, first.surf1(), first.surf2(), p1, p2);
    if (!forward) result->negate();
    return result;
}

// ---- merging -------------------------------------------------------------------------------

namespace {

// Steps 1 to 10: whether v may be merged away; c1 and c2 are set when it may.
bool vertex_mergeable(VERTEX* v, COEDGE*& c1, COEDGE*& c2) {
    // The caller has already dealt with a count of 0, so edge(0) exists below. In these returns
    // the comma runs say for its trace text and then yields false.
    if (v->count_edges() >= 2) return say("\tnon-manifold\n"), false;
    EDGE* e1 = v->edge(0);
    if (blend_of(e1) == nullptr) return false;
    if (!two_coedges(e1)) return say("\tattached to edge with 0, 1, 3 or more coedges\n"), false;
    // c1 is chosen to start at v. Its partner then ends at v, so the partner's next coedge, c2,
    // also leaves v.
    c1 = e1->coedge()->start() == v ? e1->coedge() : e1->coedge()->partner();
    c2 = c1->partner()->next();
    if (trace()) {
        vorn_printf("\tInspecting coedges ");
        debug_pointer(c1);
        vorn_printf(" and ");
        debug_pointer(c2);
    }
    if (c2 == nullptr || !two_coedges(c2->edge())) return say("\tsecond edge with 0, 1, 3 or more coedges\n"), false;
    if (c2 == c1) return say("\tone-spoke vertex\n"), false;
    // Stepping round v once more must lead back to c1; with a third edge there it would lead to
    // that edge's coedge.
    if (c2->partner()->next() != c1) return say("\tmore than two spokes\n"), false;
    EDGE* e2 = c2->edge();
    if (e2 == e1) return say("\tsingle looped edge\n"), false;
    if (blend_of(e2) == nullptr) return false;
    // Edges whose blends differ (other radii, another kind, a variable round beside a constant
    // one) keep their vertex: one blend over the merged edge would give a wrong body.
    if (!(*blend_of(e1) == *blend_of(e2))) return say("\tblends differ\n"), false;
    // An explicit pcurve describes only its own coedge's stretch, and no step of the merge joins
    // such pcurves.
    if (explicit_pcurve(c1) || explicit_pcurve(c1->partner()) || explicit_pcurve(c2) ||
        explicit_pcurve(c2->partner()))
        return say("\tcoedges have explicit pcurves\n"), false;
    return true;
}

// Takes c2 and its partner out of their loops, c1 and its partner standing in for them. One side
// runs c1p, c2, after and becomes c1p, after; the other runs before, c2p, c1 and becomes before,
// c1. In a loop of just c1p and c2, after is c1p itself, which ends up linked to itself.
void relink_loops(COEDGE* c1, COEDGE* c2) {
    COEDGE* c1p = c1->partner();
    COEDGE* c2p = c2->partner();
    if (LOOP* l = c2->loop(); l != nullptr && l->start() == c2) l->set_start(c1p);
    if (LOOP* l = c2p->loop(); l != nullptr && l->start() == c2p) l->set_start(c1);
    COEDGE* before = c2p->previous();
    c1->set_previous(before);
    before->set_next(c1);
    COEDGE* after = c2->next();
    c1p->set_next(after);
    after->set_previous(c1p);
}

}  // namespace

// Returns 1 when the vertex was removed and 0 when it stays. A 0 can come after the edges were
// turned and given curves of their own; that changes their description, not their shape.
int bl_merge_vertex(VERTEX* v, ENTITY_LIST& blends) {
    say("\nbl_merge_vertex ");
    if (v == nullptr) return 0;
    if (v->count_edges() == 0) {
        say("\tisolated: delete\n");
        v->lose();
        return 1;
    }
    COEDGE* c1 = nullptr;
    COEDGE* c2 = nullptr;
    if (!vertex_mergeable(v, c1, c2)) return 0;
    EDGE* e1 = c1->edge();
    EDGE* e2 = c2->edge();
    // c1 and c2 both start at v, so after these two lines e1 ends at v and e2 starts there, as the
    // curve comparison expects.
    if (c1->sense() == FORWARD) bl_reverse_edge(e1);
    if (c2->sense() == REVERSED) bl_reverse_edge(e2);
    // Noted before make_forward, which may give e1 a new curve and so hide that both edges used
    // one.
    bool shared = e1->geometry() == e2->geometry();
    make_forward(e1);
    if (!shared) make_forward(e2);
    if (trace()) {
        vorn_printf("\nAfter aligning senses, first_curve:\n");
        if (e1->geometry() != nullptr) e1->geometry()->debug_ent(debug_file_ptr);
        vorn_printf("\n\tsecond_curve:\n");
        if (e2->geometry() != nullptr) e2->geometry()->debug_ent(debug_file_ptr);
    }
    intcurve* reparam = nullptr;
    int mergeable = bl_curves_mergeable(e1->geometry(), e2->geometry(), &reparam);
    // Frees the reparameterised copy on each way out of the function.
    std::unique_ptr<intcurve> reparam_owner(reparam);
    // One blend cannot serve a convex and a concave stretch together, so the edges must agree at
    // their midpoints.
    if (!mergeable || bl_edge_mid_convex(e1) != bl_edge_mid_convex(e2)) return 0;
    if (trace()) {
        vorn_printf("\n\tmerging coedges ");
        debug_pointer(c1);
        vorn_printf(" and ");
        debug_pointer(c2);
    }
    if (e1->geometry() != nullptr && e1->geometry()->equation().type() == intcurve_type) {
        const auto& first = static_cast<const intcurve&>(e1->geometry()->equation());
        const auto& second = reparam != nullptr ? *reparam : static_cast<const intcurve&>(e2->geometry()->equation());
        std::unique_ptr<intcurve> joined(bl_join_intcurves(first, second));
        e1->set_geometry(make_curve(*joined));
    }
    // Both pointers are taken before merge_attrib, which leaves one blend on e1; comparing
    // addresses afterwards shows which one went.
    ATTRIB_BLEND* first_blend = blend_of(e1);
    ATTRIB_BLEND* second_blend = blend_of(e2);
    merge_attrib(e1, e2);
    merge_attrib(c1, c2);
    merge_attrib(c1->partner(), c2->partner());
    ATTRIB_BLEND* surviving = blend_of(e1);
    ATTRIB_BLEND* removed = surviving == first_blend ? second_blend : first_blend;
    if (trace()) {
        vorn_printf("\nremoving from bl_list mergeable entity ");
        debug_pointer(removed);
    }
    // Without this, bl_merge would later reach a blend that no longer has an edge.
    blends.remove(removed);
    e1->set_bound(nullptr);
    relink_loops(c1, c2);
    VERTEX* w = c2->end();
    // The far vertex may be holding e2 as its way into the topology, so e1 takes that place before
    // e2 is lost.
    if (w->edge_linked(e2)) {
        w->delete_edge(e2);
        w->add_edge(e1);
    }
    // The end of e1 that lay at v moves to the far end of e2: A to v and v to w become A to w.
    if (c1->sense() == REVERSED) e1->set_end(w);
    else e1->set_start(w);
    COEDGE* c2p = c2->partner();
    v->lose();
    e2->lose();
    c2p->lose();
    c2->lose();
    // A limited curve is freed of its old limits, then limited to the merged edge.
    CURVE* geometry = e1->geometry();
    bool subsetted = geometry != nullptr && geometry->has_equation() && geometry->equation().subsetted();
    if (subsetted) {
        // Limits are about to change on the curve itself, so a curve with other users is first
        // replaced by a copy.
        if (geometry->use_count() > 1) {
            e1->set_geometry(make_curve(geometry->equation()));
            geometry = e1->geometry();
        }
        geometry->equation_for_update().unlimit();
    }
    // Clearing the stored range makes the next param_range call work from the new vertices, with
    // the curve already unlimited so that it reaches both.
    e1->set_param_range(nullptr);
    if (subsetted) {
        interval range = e1->param_range();
        // The edge's range follows the edge and the limit follows the curve, so a reversed edge's
        // range is negated: -5 to -2 becomes 2 to 5.
        if (e1->sense() == REVERSED) range = -range;
        geometry->equation_for_update().limit(range);
    }
    return 1;
}

void bl_merge(ENTITY_LIST& blends) {
    // One counter covers entry and end together: k = 5 gives i = 2, j = 1, the end vertex of the
    // third entry's edge.
    for (int k = 0;; ++k) {
        int i = k / 2, j = k % 2;
        if (trace()) vorn_printf("\nbl_merge: i %d j %d", i, j);
        if (i >= blends.count()) break;
        // Read again for each end, as the merge at the start vertex may have removed this very
        // entry.
        ENTITY* entry = blends[i];
        if (trace())
            vorn_printf("\nbl_merge: bl attrib %s",
                        entry == nullptr ? "null" : entry == LIST_ENTRY_DELETED ? "tombstone" : "found");
        if (entry == nullptr || entry == LIST_ENTRY_DELETED) continue;
        // Blends owned by something other than an edge have no end vertices to try and are passed
        // over.
        EDGE* edge = is_EDGE(entry->owner()) ? static_cast<EDGE*>(entry->owner()) : nullptr;
        if (edge == nullptr) continue;
        VERTEX* v = j == 0 ? edge->start() : edge->end();
        if (trace()) {
            vorn_printf("\nbl_merge: edge is ");
            debug_pointer(edge);
            vorn_printf("\nbl_merge: vertex is ");
            debug_pointer(v);
        }
        int merged = bl_merge_vertex(v, blends);
        if (trace()) vorn_printf("\nbl_merge: vertex %smerged", merged ? "" : "not ");
    }
}
