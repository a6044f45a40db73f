// Which side of the blank a two-entity blend's sheet keeps where its ball rests on an edge of
// the blank: from the ball's side (the help position chose it), the convexity of the request and
// the edge's two faces. The blending library's Boolean and capping read the sheet's convexity as
// material removed (convex) or added (concave); where the ball rests on an edge that is decided
// here (docs/blending.md, "Blends resting on edges or vertices").
#include "rondext/blend_geom.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/errors.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

enum class side { inside, outside, undecided };

[[noreturn]] void not_covered() { sys_error(blending_error_code(BL_NOT_IMPLEM)); }

// Where a direction leaving a point of the edge runs against the blank's material round the
// edge, from the two faces' outward normals there: the material of a convex edge lies below
// both faces' planes, that of a concave edge below either. A direction within resnor of a
// face's plane where that plane decides is undecided.
struct edge_wedge {
    vector normal[2];
    bool convex = true;

    side of(const vector& w) const {
        const double a = w % normal[0], b = w % normal[1];
        if (convex) {
            if (a < -resnor && b < -resnor) return side::inside;
            if (a > resnor || b > resnor) return side::outside;
        } else {
            if (a < -resnor || b < -resnor) return side::inside;
            if (a > resnor && b > resnor) return side::outside;
        }
        return side::undecided;
    }
};

// The wedge at the middle of an edge with two faces; false for any other edge.
bool wedge_at_middle(EDGE* e, edge_wedge& wedge) {
    COEDGE* c = e ? e->coedge() : nullptr;
    COEDGE* p = c ? c->partner() : nullptr;
    if (c == nullptr || p == nullptr || p == c || p->partner() != c || c->loop() == nullptr || p->loop() == nullptr)
        return false;
    const unit_vector nc = coedge_mid_norm(c), np = coedge_mid_norm(p);
    if (nc.len() < 0.5 || np.len() < 0.5) return false;
    // The face of a coedge lies on its left: the normal crossed with the coedge's direction.
    const vector into_c = nc * coedge_mid_dir(c);
    wedge.normal[0] = nc;
    wedge.normal[1] = np;
    wedge.convex = into_c % np < 0.0;
    return true;
}

// The sheet convexity that an edge support asks for: convex where the sheet leaves the edge
// into the blank's material (the blend takes material away), concave where it leaves outside it
// (the blend adds material). The ball must lie in the material for a convex request and outside
// it for a concave one, as it does beside a face it rolls on; otherwise no body bounded by the
// sheet replaces the blank round the edge, and the blend is not covered.
bl_convexity edge_support_sheet_convexity(support_edge* s, const support_entity* other, const surface& sheet,
                                          bool convex) {
    EDGE* e = s->edge();
    edge_wedge wedge;
    bl_point_curve* spring = s->spring_point_curve();
    bl_point_curve* other_spring = other ? other->spring_point_curve() : nullptr;
    // A spring that is one point (a ball turning about the edge) is not covered.
    if (!wedge_at_middle(e, wedge) || spring == nullptr || spring->crv() == nullptr || other_spring == nullptr)
        not_covered();
    position contact;
    double t = 0.0;
    spring->closest_point(edge_mid_pos(e), contact, NULL_REF, t);
    const position across = other_spring->eval_position(t);
    const unit_vector normal = sheet.point_normal(contact);
    // The sheet's normal points away from the ball for a convex blend, towards it for a concave.
    const vector ball = convex ? -normal : vector(normal);
    const vector chord = across - contact;
    const vector leaving = chord - (chord % ball) * ball;
    if (normal.len() < 0.5 || leaving.len() < resabs) not_covered();
    const side ball_side = wedge.of(ball);
    if (ball_side == side::undecided || (ball_side == side::inside) != convex) not_covered();
    switch (wedge.of(normalise(leaving))) {
        case side::inside: return bl_convexity_convex;
        case side::outside: return bl_convexity_concave;
        default: not_covered();
    }
}

}  // namespace

void ATT_BL_ENT::decide_sheet_sides() {
    int steps = 0;
    for (const support_entity* s = support(); s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps)
        if (is_EDGE(s->entity()) || is_VERTEX(s->entity())) not_covered();
}

void ATT_BL_ENT_ENT::decide_sheet_sides() {
    sheet_convexity_ = bl_convexity_unknown;
    bl_convexity decided = bl_convexity_unknown;
    const surface* sheet = geometry() ? geometry()->blend_surface() : nullptr;
    support_entity* first = support();
    support_entity* second = first ? first->next() : nullptr;
    int steps = 0;
    for (support_entity* s = first; s != nullptr && steps < ring_walk_bound; s = s->next(), ++steps) {
        bl_convexity asked = convexity();
        // A ball resting on a vertex touches no face and no edge there: not covered.
        if (is_VERTEX(s->entity())) not_covered();
        if (is_EDGE(s->entity())) {
            if (sheet == nullptr || (convexity() != bl_convexity_convex && convexity() != bl_convexity_concave))
                not_covered();
            asked = edge_support_sheet_convexity(static_cast<support_edge*>(s), s == first ? second : first, *sheet,
                                                 convex() != 0);
        }
        // One sheet takes material away or adds it, never both.
        if (decided != bl_convexity_unknown && asked != decided) not_covered();
        decided = asked;
    }
    if (decided != convexity()) sheet_convexity_ = decided;
}
