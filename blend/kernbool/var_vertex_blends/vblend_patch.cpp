// The n-sided patch of a vertex blend: every cross and spring side of the boundary ring
// becomes one boundary of the kernel's n-sided surface, which is approximated by a B-spline
// and wrapped as a spline surface; each side gets its straight line in the patch's polygon.
#include <cmath>
#include <memory>
#include <vector>

#include "curvix/bs2_curve.hxx"
#include "rondix/vblend_geometry.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/cone.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"
#include "solcore/vbl_surf.hxx"

// Builds the n-sided surface from a ring of boundary records and gives each record its line in the
// parameter polygon. make_vertex_spline_surface drives the work: vblend_surf counts the sides and
// picks the shortest spring, set_vbl_boundaries hands over the sides, and the fit follows. The
// count and the hand-over must walk the ring alike, a record's cross side first and then its
// spring side if it has one, or the side numbers disagree. The list of side_line entries carries
// numbers and ranges to the last step, so a failure before it returns null with the records
// unchanged.
option_header vbl_quick_check_option("vbl_q#uick_check", 0);
// Defined outside the unnamed namespace because the record readers declare it extern and trace
// under the same switch.
module_debug vblend_module_header("vblend");

namespace {

bool tracing(int level) { return vblend_module_header.on(level); }

// The chain may close on itself, so the walk is bounded by the number of distinct records as well
// as by null. An empty chain gives an empty vector.
std::vector<vsegend*> ring_from(vsegend* first) {
    std::vector<vsegend*> ring;
    const int n = distinct_chain_length(first, [](vsegend* v) { return v->next; });
    for (vsegend* v = first; v != nullptr && static_cast<int>(ring.size()) < n; v = v->next) ring.push_back(v);
    return ring;
}

// The patch's fit: its boundary edges must lie on it as closely as the kernel fits any spline
// (resfit), so that the faces beside it meet it without a gap the Booleans would see.
double patch_fit_tolerance() { return resfit; }

// A record carrying a spring counts as smooth whatever its continuity field says; without one,
// slope or curvature continuity is needed.
bool smooth_join(const vsegend* r) {
    return r->spring_cur != nullptr || r->continuity == slope_continuous || r->continuity == curvature_continuous;
}

// A side's range and the record field its parameter line goes to, filled once the spline
// surface exists.
struct side_line {
    // Side number in the polygon, after the rotation that set_vbl_boundaries applies.
    int index;
    // Taken in the direction of the ring, so end may be less than start; make_vbl_pcurve handles
    // that case.
    double start, end;
    vsegend* record;
    // Chooses the record field the line is stored in: the spring's or the cross curve's.
    bool spring;
};

}  // namespace

int vblend_surf(vsegend* first, int* shortest) {
    std::vector<vsegend*> ring = ring_from(first);
    int sides = 0, best = 0;
    // Negative means no spring has been met yet, since a squared length cannot be.
    double best_chord = -1.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        ++sides;
        if (ring[i]->spring_cur != nullptr) {
            const vsegend* nx = ring[(i + 1) % ring.size()];
            const double chord = (nx->start_pos - ring[i]->end_pos).len_sq();
            // The strict comparison keeps the first of equally short springs.
            if (best_chord < 0.0 || chord < best_chord) {
                best_chord = chord;
                // The cross side is already counted and the spring is not, so the count equals the
                // spring's zero-based number. With no spring at all the result stays 0.
                best = sides;
            }
            ++sides;
        }
    }
    if (shortest != nullptr) *shortest = best;
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nvblend_surf: nsides %d shortest %d", sides, best);
    return sides;
}

// The polygon is regular with its sides at distance 1 from the origin, hence corners at radius
// 1/cos(pi/n). Side i is centred on the angle 2 pi i/n. For n = 4, side 0 runs from (1, -1) to (1,
// 1). The caller owns the result.
pcurve* make_vbl_pcurve(int i, int n, const surface& on, double start, double end) {
    const double a = M_PI / n;
    auto corner = [&](int k) { return par_pos(std::cos(k * a) / std::cos(a), std::sin(k * a) / std::cos(a)); };
    const par_pos p0 = corner(2 * i - 1), p1 = corner(2 * i + 1);
    const bool falling = end < start;
    // The line is given an increasing range, so a falling one is built backwards and negated
    // afterwards. With start 3 and end 1 it runs from p1 at 1 to p0 at 3, which keeps each corner
    // at its own parameter before negate restores the direction p0 to p1.
    bs2_curve line = falling ? bs2_curve_make_line(p1, p0, 0.0) : bs2_curve_make_line(p0, p1, 0.0);
    if (falling)
        bs2_curve_reparam(end, start, line);
    else
        bs2_curve_reparam(start, end, line);
    auto* pc = new pcurve(line, 0.0, on);
    if (falling) pc->negate();
    return pc;
}

// Sets every side of the surface from the ring; 0 when a side has a form it cannot take.
int set_vbl_boundaries(VBL_SURF& vs, vsegend* first, int shortest, double fullness, std::vector<side_line>& lines) {
    std::vector<vsegend*> ring = ring_from(first);
    const int n = vs.n();
    // Rotates the numbering so that the shortest spring becomes side 0. With n = 5 and shortest =
    // 4 the first cross side gets number 1, and the fifth side walked, the spring, wraps round to
    // 0.
    int i = ((n - shortest) % n + n) % n;
    for (size_t k = 0; k < ring.size(); ++k) {
        vsegend* r = ring[k];
        const vsegend* prev = ring[(k + ring.size() - 1) % ring.size()];
        const vsegend* nx = ring[(k + 1) % ring.size()];
        const int s0 = smooth_join(prev), s1 = smooth_join(nx);
        // This range is kept for a side without a cross curve, which has no parameters of its own.
        double t0 = 0.0, t1 = 1.0;
        if (const curve* c = read_cross_curve(r)) {
            t0 = c->param(read_start_pos(r));
            t1 = c->param(read_end_pos(r));
            // An ellipse is passed along with its parameter curve; other curve types are replaced
            // by the parameter curve alone. The stored range still comes from the space curve.
            if (const pcurve* p = read_cross_other_pcurve(r)) {
                if (c->type() == ellipse_type)
                    vs.set_geometry(i, *c, t0, t1, *p, fullness, 1, s0, s1, nullptr);
                else
                    vs.set_geometry(i, *p, 1, nullptr, fullness, s0, s1, nullptr);
            } else if (c->type() == ellipse_type) {
                const surface* other = read_cross_other_surface(r);
                if (other != nullptr && other->type() == cone_type)
                    vs.set_geometry(i, *c, t0, t1, fullness, 1, s0, s1, nullptr);
                else if (other != nullptr && other->type() == torus_type)
                    vs.set_geometry(i, *c, t0, t1, static_cast<const torus*>(other)->centre(), fullness, 1, s0, s1, nullptr);
                else
                    return 0;
            } else if (c->type() == straight_type) {
                // The normal is taken at the middle of the side unless the surface is a plane, and
                // stays zero when there is no surface.
                const surface* other = read_cross_other_surface(r);
                unit_vector n0(0, 0, 0);
                if (other != nullptr)
                    n0 = other->type() == plane_type ? static_cast<const plane*>(other)->normal()
                                                     : other->eval_normal(other->param(c->eval_position(0.5 * (t0 + t1))));
                const vector m = r->end_dir - r->start_dir;
                // A zero magic vector gives the side no magic vector.
                const unit_vector magic = m.len() > resnor ? normalise(m) : unit_vector(0, 0, 0);
                vs.set_geometry(i, *c, n0, t0, t1, fullness, 1, s0, s1, m.len() > resnor ? &magic : nullptr);
            } else {
                vs.set_geometry(i, *c, t0, t1, fullness, 0);
            }
        } else {
            // Without a cross curve the side shrinks to the point start_pos. Its two normals come
            // from the faces of the springs on either side, so both faces must be present.
            const surface* before = prev->spring_other_surf;
            const surface* here = r->spring_other_surf;
            if (before == nullptr || here == nullptr) return 0;
            const unit_vector nb = before->eval_normal(before->param(r->start_pos));
            const unit_vector nh = here->eval_normal(here->param(r->start_pos));
            vs.set_geometry(i, r->start_pos, nb, nh, fullness, 1, s0, s1, nullptr);
        }
        lines.push_back({i, t0, t1, r, false});
        i = (i + 1) % n;
        if (const curve* s = read_spring_curve(r)) {
            const int f0 = r->continuity != position_continuous, f1 = nx->continuity != position_continuous;
            double u0 = 0.0, u1 = 1.0;
            if (const pcurve* q = read_spring_other_pcurve(r)) {
                const interval range = q->param_range();
                u0 = range.start_pt();
                u1 = range.end_pt();
                vs.set_geometry(i, *q, 0, nullptr, fullness, f0, f1, nullptr);
            } else {
                // The spring bridges the gap between records: it starts where this one ends and
                // ends where the next one starts.
                u0 = s->param(read_end_pos(r));
                u1 = s->param(read_start_pos(nx));
                unit_vector normal(0, 0, 0);
                if (s->type() == intcurve_type && static_cast<const intcurve*>(s)->surf1() != nullptr) {
                    const surface* s1s = static_cast<const intcurve*>(s)->surf1();
                    normal = s1s->eval_normal(s1s->param(s->eval_position(0.5 * (u0 + u1))));
                } else if (s->type() == ellipse_type) {
                    normal = static_cast<const ellipse*>(s)->normal();
                } else if (s->type() == straight_type && r->spring_aux_surf != nullptr &&
                           r->spring_aux_surf->type() == plane_type) {
                    // The auxiliary plane holds the line and stands square to the face, so the
                    // cross product lies along the face normal. From plane_spring, direction (1,
                    // 0, 0) on a face with normal (0, 0, 1) has auxiliary normal (0, -1, 0),
                    // giving (0, 0, -1).
                    normal = normalise(static_cast<const straight*>(s)->direction() *
                                       static_cast<const plane*>(r->spring_aux_surf)->normal());
                } else {
                    return 0;
                }
                vs.set_geometry(i, *s, normal, u0, u1, fullness, 0, f0, f1, nullptr);
            }
            lines.push_back({i, u0, u1, r, true});
            i = (i + 1) % n;
        }
    }
    return 1;
}

surface* make_vertex_spline_surface(vsegend* first, double fullness, double) {
    if (first == nullptr) return nullptr;
    int shortest = 0;
    const int n = vblend_surf(first, &shortest);
    if (n < 2) return nullptr;
    std::unique_ptr<VBL_SURF> vs(new VBL_SURF(n));
    std::vector<side_line> lines;
    bool ok = set_vbl_boundaries(*vs, first, shortest, fullness, lines) != 0;
    if (ok && vbl_quick_check_option.on()) ok = vs->check() != 0;
    if (ok) ok = vs->make_sur(patch_fit_tolerance(), NULL_REF, 0, -1.0) != nullptr;
    if (!ok) return nullptr;
    auto surf = std::make_unique<spline>(vs.release());
    // The lines need the finished surface, so they are made last. The setters delete the line a
    // record held before and keep the new one.
    for (const side_line& l : lines) {
        pcurve* line = make_vbl_pcurve(l.index, n, *surf, l.start, l.end);
        if (l.spring)
            set_spring_bl_pcurve(l.record, line);
        else
            set_cross_bl_pcurve(l.record, line);
    }
    return surf.release();
}
