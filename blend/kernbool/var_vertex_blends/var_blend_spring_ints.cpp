// Where a variable-radius blend's spring crosses the spring of a neighbouring blend on the same
// face: a Newton search on the two blends' parameters against another variable blend, a secant
// search on the offset residual against a constant round. Search state is per call.
#include <cmath>
#include <memory>

#include "rondix/const_round.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/var_blend_springs.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

// Null when the blend is null or its owner is not an edge; edge_end tests for that, so
// edges_tangent_at answers false instead of failing.
EDGE* edge_of(ATTRIB_FFBLEND* a) { return a && is_EDGE(a->owner()) ? static_cast<EDGE*>(a->owner()) : nullptr; }

// The point and direction of an edge's curve at its start or end, in the edge's sense.
bool edge_end(EDGE* e, int at_start, position& p, vector& d) {
    if (!e || !e->geometry()) return false;
    const double t = at_start ? e->start_param() : e->end_param();
    p = edge_param_pos(e, t);
    d = edge_param_dir(e, t);
    // The length test turns away an edge whose direction comes back as zero. Without it the cross
    // product in edges_tangent_at would be zero and the edge would pass as parallel to anything.
    return d.len() > 0.5;
}

// Whether the two blends' edges meet end to end with parallel tangents within `tol`.
bool edges_tangent_at(ATTRIB_FFBLEND* a, int a_start, ATTRIB_FFBLEND* b, int b_start, double tol) {
    position pa, pb;
    vector da, db;
    if (!edge_end(edge_of(a), a_start, pa, da) || !edge_end(edge_of(b), b_start, pb, db)) return false;
    // For unit tangents the length of the cross product is the sine of the angle between them, so
    // `tol` bounds a sine. Opposite directions pass as well as equal ones, which is needed because
    // two edges may meet start to start, with their curves running away from each other.
    return (pa - pb).len() <= resabs && (da * db).len() <= tol;
}

// The surface under a face, in the face's sense.
std::unique_ptr<surface> face_surface(FACE* f) {
    if (!f || !f->geometry()) return nullptr;
    return std::unique_ptr<surface>(f->geometry()->trans_surface(nullptr, f->sense() == REVERSED));
}

}  // namespace

// The strict form of the test, with resnor as the bound on the sine; int_spring_crvs uses it to
// turn away a pair before any search.
int edges_join_tangent(ATTRIB_FFBLEND* a, int a_start, ATTRIB_FFBLEND* b, int b_start) {
    return edges_tangent_at(a, a_start, b, b_start, resnor);
}

// The same test with twenty times the angular tolerance; the end points must still agree within
// resabs.
int edges_meet_smoothly(ATTRIB_FFBLEND* a, int a_start, ATTRIB_FFBLEND* b, int b_start) {
    return edges_tangent_at(a, a_start, b, b_start, 20 * resnor);
}

// Finds s and t so that p1 + s * t1 and p2 + t * t2 are as near as the two lines come. The
// tangents need not be unit vectors: s and t are multiples of them as given. With p1 at the
// origin, t1 = (1,0,0), p2 = (3,-2,0) and t2 = (0,1,0), det is -1, s is 3 and t is 2, and both
// lines reach (3,0,0).
void closest_line_params(const position& p1, const vector& t1, const position& p2, const vector& t2, double& s,
                         double& t) {
    const vector d = p2 - p1;
    const double A = t1 % t1, B = t1 % t2, C = t2 % t2;
    // This is minus the squared length of t1 * t2, so it nears zero when the lines are parallel or
    // a tangent vanishes. The answer is then two zeros, which int_var_var_springs reads as no step
    // left to take.
    const double det = B * B - A * C;
    if (std::fabs(det) < resnor) {
        s = t = 0.0;
        return;
    }
    s = ((d % t2) * B - (d % t1) * C) / det;
    t = ((d % t2) * A - (d % t1) * B) / det;
}

// Estimates where the springs cross by treating both edges as straight near the shared end, with
// each spring offset from its edge by the end radius. The result is no surface position: u carries
// a's parameter and v carries b's.
par_pos guess_spring_crossing(ATTRIB_VAR_BLEND* a, int a_start, ATTRIB_VAR_BLEND* b, int b_start) {
    const interval ra = a->base_v_range(), rb = b->base_v_range();
    const double t1 = a_start ? ra.start_pt() : ra.end_pt();
    const double t2 = b_start ? rb.start_pt() : rb.end_pt();
    vector D1 = a->def_crv_end_tan(a_start), D2 = b->def_crv_end_tan(b_start);
    // When one blend starts at the meeting point and the other ends there, their tangents run on
    // through it. Turning one round makes both point away from it or both towards it, so that the
    // angle between them is the corner's.
    if (a_start != b_start) D2 = -D2;
    const double r1 = a->eval_end_radius(a_start), r2 = b->eval_end_radius(b_start);
    const double c = (D1 * D2).len(), d = D1 % D2;
    double x1 = 0.0, x2 = 0.0;
    if (c >= resabs) {
        if (std::fabs(d) >= resabs) {
            const double sine = c / (D1.len() * D2.len()), tangent = c / d;
            // A point at distance r1 from the first line and r2 from the second lies r2 / sin + r1
            // / tan along the first. With radii 1 and 2 and unit tangents at 60 degrees, x1 is
            // 2.309 + 0.577 = 2.887 and x2 is 1.155 + 1.155 = 2.309. The sign of d carries into
            // `tangent`, so an obtuse corner shortens the distances.
            x1 = r2 / sine + r1 / tangent;
            x2 = r1 / sine + r2 / tangent;
        } else {
            // At a right angle the sine is 1 and the tangent term vanishes; taking this case apart
            // avoids dividing by a d near zero. Parallel tangents skip both cases and leave the
            // guess at the range ends.
            x1 = r2;
            x2 = r1;
        }
    }
    // x1 and x2 are lengths, and dividing by the tangent's length makes them parameter steps. The
    // floor of resnor keeps a vanishing tangent from dividing by zero.
    const double l1 = std::max(D1.len(), resnor), l2 = std::max(D2.len(), resnor);
    return par_pos(a_start ? t1 + x1 / l1 : t1 - x1 / l1, b_start ? t2 + x2 / l2 : t2 - x2 / l2);
}

// The step from va to the zero of the straight line through (va, ha) and (vb, hb). With va = 1, ha
// = 2, vb = 2 and hb = 1 it is 2, so the next parameter is 3. Nearly equal residuals give no
// usable slope, and the step is zero.
double secant_step(double va, double ha, double vb, double hb) {
    if (std::fabs(hb - ha) < resnor) return 0.0;
    return ha * (va - vb) / (hb - ha);
}

// Offsets the spring point by r along the first face's normal, drops a perpendicular from there to
// the second face and returns the height less r. It is zero when the offset point lies r from the
// second face too, as the centre of a ball touching both would. A missing slice or surface gives
// 10.0, far outside the caller's tolerance, so it cannot pass for a solution.
double round_spring_residual(const v_bl_contacts* s, int side, FACE* first, FACE* second, double r, int convex,
                             par_pos& guess, bool& have_guess) {
    if (!s) return 10.0;
    std::unique_ptr<surface> s1 = face_surface(first), s2 = face_surface(second);
    if (!s1 || !s2) return 10.0;
    // The face surfaces are taken in their faces' sense: the offset is into the material for a
    // convex round, out of it for a concave one.
    const double offset = convex ? -r : r;
    const position& p = s->spring_pt(side);
    const position q = p + offset * s1->point_normal(p);
    position foot;
    unit_vector n;
    par_pos uv;
    // The first call has no guess; each later one starts from the last foot's parameters, so the
    // calls of one search depend on their order.
    s2->point_perp(q, foot, n, have_guess ? &guess : nullptr, &uv);
    guess = uv;
    have_guess = true;
    // A convex offset goes into the material, against the normal, so the height is measured that
    // way too: a depth of r gives a residual of zero.
    if (convex) n = -n;
    return (q - foot) % n - r;
}

// ---- the two searches --------------------------------------------------------------------

namespace {

// Newton's steps of one variable-variable search: 41 at most.
constexpr int newton_step_limit = 41;
// Secant steps against a round: 20 at most.
constexpr int secant_step_limit = 20;

// Each step replaces the two springs by their tangent lines, finds where those come closest and
// moves both parameters there. The caller owns the returned slice, and also the one put in
// other_slice; null means that no crossing was found.
v_bl_contacts* int_var_var_springs(ATTRIB_VAR_BLEND* a, int at_start, int side, ATTRIB_VAR_BLEND* b,
                                   int other_at_start, int other_side, v_bl_contacts** other_slice) {
    a->make_blend_surf();
    b->make_blend_surf();
    var_blend_spl_sur* sa = a->blend_splsur();
    var_blend_spl_sur* sb = b->blend_splsur();
    if (!sa || !sb) return nullptr;
    par_pos pair = guess_spring_crossing(a, at_start, b, other_at_start);
    std::unique_ptr<v_bl_contacts> ca(sa->eval_springs(pair.u, 1, nullptr));
    std::unique_ptr<v_bl_contacts> cb(sb->eval_springs(pair.v, 1, nullptr));
    if (!ca || !cb) return nullptr;
    const double tol = resabs / 100;
    bool found = false;
    for (int step = 0; !found; ++step) {
        if ((ca->spring_pt(side) - cb->spring_pt(other_side)).len() < tol) {
            found = true;
            break;
        }
        // The distance is tested before the limit, so the slices made by the last permitted step
        // still get their chance.
        if (step >= newton_step_limit) break;
        double s = 0.0, t = 0.0;
        closest_line_params(ca->spring_pt(side), ca->spring_tan(side), cb->spring_pt(other_side),
                            cb->spring_tan(other_side), s, t);
        // The springs are still apart here, so a vanishing step on both sides means their tangents
        // are parallel or they are already at their closest: the search ends without a crossing.
        if (std::fabs(s) < resmch && std::fabs(t) < resmch) break;
        // s and t are added to the parameters unscaled, which relies on spring_tan being a
        // derivative by the parameter and not a unit direction.
        pair = par_pos(pair.u + s, pair.v + t);
        // The new slices are evaluated with the old ones as input, so ca and cb must stay alive
        // until both calls have returned.
        std::unique_ptr<v_bl_contacts> na(sa->eval_springs(pair.u, 1, ca.get()));
        std::unique_ptr<v_bl_contacts> nb(sb->eval_springs(pair.v, 1, cb.get()));
        if (!na || !nb) break;
        ca = std::move(na);
        cb = std::move(nb);
    }
    if (!found) return nullptr;
    if (a->radius_form() == two_ends && !a->two_ends_calibrated()) ca->level = 0;
    if (b->radius_form() == two_ends && !b->two_ends_calibrated()) cb->level = 0;
    if (other_slice) *other_slice = cb.release();
    return ca.release();
}

// The unknown is a's parameter alone: the round enters through its radius and its two faces, so no
// slice of the round is made. The caller owns the result.
v_bl_contacts* int_var_round_springs(ATTRIB_VAR_BLEND* a, int at_start, int side, ATTRIB_CONST_ROUND* round,
                                     int other_at_start, int other_side) {
    const double r = round->blend_size(other_at_start);
    const int convex = round->convex();
    // other_side chooses which face the spring is offset from; the remaining one is the face the
    // height is measured to. Swapping them would solve for a different contact.
    FACE* first = other_side ? round->left_face() : round->right_face();
    FACE* second = other_side ? round->right_face() : round->left_face();
    const interval range = a->v_param_range();
    const double t = at_start ? range.start_pt() : range.end_pt();
    a->make_blend_surf();
    var_blend_spl_sur* surf = a->blend_splsur();
    if (!surf) return nullptr;
    const double L = surf->def_curve()->eval_deriv_len(t);
    // Turns the distance r into a parameter step along the defining curve: r = 2 with a derivative
    // of length 4 gives 0.5. A vanishing derivative gives no step, and the search starts at the
    // range end itself.
    const double g = std::fabs(L) > resabs ? r / L : 0.0;
    // The foot-point guess belongs to this search alone.
    par_pos guess;
    bool have_guess = false;
    const double tol = resabs / 100;
    double va = at_start ? t + g : t - g;
    std::unique_ptr<v_bl_contacts> sa(surf->eval_springs(va, 0, nullptr));
    if (!sa) return nullptr;
    double ha = round_spring_residual(sa.get(), side, first, second, r, convex, guess, have_guess);
    if (std::fabs(ha) < tol) return sa.release();
    // The secant needs a second, distinct parameter. With t = 0 at the start and g = 0.5, va is
    // 0.5 and vb 0.55; when g is negligible, a tenth of the range inward is used instead.
    double vb = std::fabs(g) > resnor ? va + g / 10 : (at_start ? va + range.length() / 10 : va - range.length() / 10);
    std::unique_ptr<v_bl_contacts> sb(surf->eval_springs(vb, 0, sa.get()));
    if (!sb) return nullptr;
    double hb = round_spring_residual(sb.get(), side, first, second, r, convex, guess, have_guess);
    if (std::fabs(hb) < tol) return sb.release();
    for (int step = 0; step < secant_step_limit; ++step) {
        const double v = va + secant_step(va, ha, vb, hb);
        std::unique_ptr<v_bl_contacts> s(surf->eval_springs(v, 0, sa.get()));
        if (!s) return nullptr;
        const double h = round_spring_residual(s.get(), side, first, second, r, convex, guess, have_guess);
        if (std::fabs(h) < tol) {
            if (a->radius_form() == two_ends && !a->two_ends_calibrated()) s->level = 0;
            return s.release();
        }
        // The newest point becomes a and the former a becomes b. The old values must be handed on
        // before va, ha and sa are overwritten, or both points would coincide and the slope would
        // be lost.
        vb = va;
        hb = ha;
        sb = std::move(sa);
        va = v;
        ha = h;
        sa = std::move(s);
    }
    return nullptr;
}

}  // namespace

// Sends the pair to the search that fits the other blend's type. other_slice is cleared first, so
// it stays null on refusal, on failure and against a constant round; only a successful search
// between two variable blends fills it. Edges that join tangentially, and other kinds of blend,
// give null without a search.
v_bl_contacts* ATTRIB_VAR_BLEND::int_spring_crvs(int at_start, int side, ATTRIB_FFBLEND* other, int other_at_start,
                                                 int other_side, v_bl_contacts** other_slice) {
    if (other_slice) *other_slice = nullptr;
    if (!other || edges_join_tangent(this, at_start, other, other_at_start)) return nullptr;
    if (is_ATTRIB_VAR_BLEND(other))
        return int_var_var_springs(this, at_start, side, static_cast<ATTRIB_VAR_BLEND*>(other), other_at_start,
                                   other_side, other_slice);
    if (is_ATTRIB_CONST_ROUND(other))
        return int_var_round_springs(this, at_start, side, static_cast<ATTRIB_CONST_ROUND*>(other), other_at_start,
                                     other_side);
    return nullptr;
}
