// The stand-alone pieces of intercept capping: the region box of a capping attempt, and the
// tests that an intercept lies on a body edge and on an open boundary of the body.
#include "rondix/intercept_capping.hxx"

#include <initializer_list>

#include "rondix/blend_geometry.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/capping_utilities.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// A spring shrunk to a point gives the same position for every t.
position point_at(const point_cur& pc, double t) { return pc.is_point() ? pc.pos() : pc.cur()->eval_position(t); }

}  // namespace

// Finds the point a on this spring at t, its counterpart on the other spring and the section's
// tangent, then passes all three to add_cap_box_of_section. A point spine gives no direction, so
// the tangent comes from a spring; if both springs are points too, it stays zero.
void add_cap_box_section(double t, const point_cur& spine, const point_cur& this_spring,
                         const point_cur& other_spring, int side, box& b) {
    position a = point_at(this_spring, t);
    position other;
    vector tangent(0, 0, 0);
    if (spine.is_point()) {
        double foot_t = t;
        if (other_spring.is_point()) {
            other = other_spring.pos();
        } else {
            position foot;
            // foot_t receives the parameter of the foot, where the tangent is taken if this spring
            // is a point.
            other_spring.cur()->point_perp(a, foot, nullptr, &foot_t);
            other = foot;
        }
        if (this_spring.is_curve())
            tangent = this_spring.cur()->eval_direction(t);
        else if (other_spring.is_curve())
            tangent = other_spring.cur()->eval_direction(foot_t);
    } else {
        // The side 1 spring is parametrised against the spine: t = 3 gives a guess of -3 there and
        // 3 on the other side.
        double guess = side == 1 ? -t : t;
        double spine_t = guess;
        position spine_point;
        spine.cur()->point_perp(a, spine_point, &guess, &spine_t);
        tangent = spine.cur()->eval_direction(spine_t);
        if (other_spring.is_point()) {
            other = other_spring.pos();
        } else {
            // The two springs run against each other, so the sign flips whichever side t came
            // from.
            double other_guess = -t;
            position foot;
            other_spring.cur()->point_perp(spine_point, foot, &other_guess, nullptr);
            other = foot;
        }
    }
    add_cap_box_of_section(a, other, tangent, b);
}

void add_cap_box_of_section(const position& a, const position& other, const vector& tangent, box& b) {
    double w = (other - a).len();
    // Springs that meet leave no width: the section adds its points alone.
    vector across = w > resabs ? (other - a) / w : vector(0, 0, 0);
    // Perpendicular to chord and tangent. If either is zero so is this, and its offsets fall back
    // onto the points.
    vector normal = across * tangent;
    if (normal.len() > resnor) normal = normalise(normal);
    // Were the factor 0.5, a width of 4 would give r = 2: each point reaches 2 across and along
    // the normal, and 4 along a unit tangent.
    double r = capping_box_factor() * w;
    for (const position& p : {a, other}) {
        b |= box(p);
        for (double s : {-1.0, 1.0}) {
            b |= box(p + s * 2 * r * tangent);
            b |= box(p + s * r * across);
            b |= box(p + s * r * normal);
        }
    }
}

// A parameter inside the closed range is enough; the position is compared only when it falls
// outside, to accept an intercept within resabs of either end.
bool intercept_on_edge(const position& pos, double par, EDGE* edge) {
    if (edge == nullptr) return false;
    if (par >= edge->start_param() && par <= edge->end_param()) return true;
    return (pos - edge->start_pos()).len() < resabs || (pos - edge->end_pos()).len() < resabs;
}

bool intercept_at_open_boundary(const intercept& it) {
    if (it.si_ent == nullptr || !is_COEDGE(it.si_ent)) return false;
    auto* c = static_cast<COEDGE*>(it.si_ent);
    // Along an edge, open means that the coedge has no partner.
    if (it.si_rel == si_on_edge || it.si_rel == si_along_edge) return c->partner() == nullptr;
    if (it.si_rel != si_at_vertex) return false;
    // The fan test should start from a coedge leaving the intercept's vertex; if c starts
    // elsewhere, its partner starts at c's end.
    if ((c->start()->geometry()->coords() - it.pos).len() > resabs && c->partner() != nullptr) c = c->partner();
    return cap_vertex_fan_open(c) != 0;
}
