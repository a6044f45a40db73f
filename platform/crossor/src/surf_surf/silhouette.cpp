// Silhouettes for a view: closed forms for spheres and circular cylinders, and for every other
// curved surface the zero set of the silhouette function traced over a parameter grid, each
// chain made into a curve on the surface through its parameter curve.
#include "crossor/silhouette.hxx"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "ssi_internal.hxx"
#include "../model_extent.hxx"

namespace {

// Builds a linked list of silhouette curve records for one surface and one view. The entry point
// fixes a finite working box and a probe distance, tries the exact solutions first, and traces
// over the grid only when those decline. Both routes pass each curve to the same record builder
// and append through a shared tail pointer, so records stay in the order they were found. The sign
// of the view's silhouette function drives everything: its changes locate the outline, and its
// value beside a curve fills the record's side relations.
constexpr int grid_cells = 96;
constexpr int bisections = 40;

double value_at(const surface& s, const view_spec& view, const par_pos& uv) {
    position p;
    s.eval(uv, p);
    unit_vector n = s.eval_normal(uv);
    // A unit normal has squared length 1, so a value under 0.5 means no normal exists here. Zero
    // is then returned, which the tracer counts with the negative side.
    if (n.len_sq() < 0.5) return 0.0;
    return view.silhouette_value(p, n);
}

// Relation of the side of the curve at p along `side` on the surface: 1 facing away, 2 facing
// the viewer, 0 undecided.
int facing(const surface& s, const view_spec& view, const position& p, const vector& side, double step) {
    if (side.len_sq() == 0.0) return 0;
    position q;
    unit_vector n;
    // The stepped point leaves a curved surface, so it is dropped back on before the function is
    // evaluated with the normal found there.
    s.point_perp(p + step * unit_vector(side), q, n);
    double f = view.silhouette_value(q, n);
    if (f == 0.0) return 0;
    return f > 0.0 ? 1 : 2;
}

// Takes over the curve and stores its own copy of the surface. The side relations are sampled only
// at the middle of the range and stand for the whole curve.
surf_surf_int* make_record(std::unique_ptr<curve> c, const interval& range, const surface& s,
                           const view_spec& view, double probe, bs2_curve pcur) {
    auto* r = new surf_surf_int(c.release());
    r->start_param = range.start_pt();
    r->end_param = range.end_pt();
    r->surface1 = s.make_copy();
    if (pcur) r->pcurve1 = new pcurve(pcur, resfit, s);
    position mid;
    vector d;
    r->cur->eval(range.mid_pt(), mid, &d);
    // Normal cross tangent points to the left of the curve as seen from the normal's side, so
    // negating it gives the right.
    vector left = s.point_normal(mid) * d;
    r->left_rel[0] = facing(s, view, mid, left, probe);
    r->right_rel[0] = facing(s, view, mid, -left, probe);
    return r;
}

void add_line(const position& root, const unit_vector& dir, const box& work, const surface& s,
              const view_spec& view, double probe, surf_surf_int**& tail) {
    auto line = std::make_unique<straight>(root, dir);
    interval r = line->param_range(&work);
    if (r.empty() || !r.finite()) return;
    *tail = make_record(std::move(line), r, s, view, probe, nullptr);
    tail = &(*tail)->next;
}

void add_circle(const position& centre, const unit_vector& normal, double radius, const box& work,
                const surface& s, const view_spec& view, double probe, surf_surf_int**& tail) {
    auto circle = std::make_unique<ellipse>(centre, normal, radius * perpendicular(normal), 1.0);
    bool whole = false;
    // The box can cut the circle into several arcs. Each arc's record gets its own copy of the
    // circle, because a record takes over the curve it is given.
    for (const interval& r : ssi_ranges_in_box(*circle, circle->param_range(), work, whole)) {
        *tail = make_record(std::unique_ptr<curve>(circle->make_copy()), r, s, view, probe, nullptr);
        tail = &(*tail)->next;
    }
}

// True means the surface is dealt with, even if no record was added; false sends the caller on to
// the tracer. A case without an outline must therefore return true.
bool closed_form(const surface& s, const view_spec& view, const box& work, double probe, surf_surf_int**& tail) {
    if (s.type() == sphere_type) {
        const auto& sp = static_cast<const sphere&>(s);
        double r = std::fabs(sp.radius());
        if (view.parallel_view()) {
            add_circle(sp.centre(), view.direction(), r, work, s, view, probe, tail);
            return true;
        }
        vector to_eye = view.reference_point() - sp.centre();
        double d = to_eye.len();
        if (d <= r + resabs) return true;  // the eye is inside: no outline
        // The tangent circle lies r*r/d from the centre towards the eye. With r = 3 and d = 5, k
        // is 0.36, so the circle sits 1.8 along and has radius 3 * 0.8 = 2.4; 1.8 and 2.4 squared
        // add up to 9, so it is on the sphere.
        double k = r * r / (d * d);
        add_circle(sp.centre() + k * to_eye, unit_vector(to_eye), r * std::sqrt(1.0 - k), work, s, view, probe, tail);
        return true;
    }
    if (s.type() == cone_type) {
        const auto& c = static_cast<const cone&>(s);
        // Tapering cones and elliptical cylinders are left to the tracer, since the steps below
        // assume one constant radius.
        if (!c.cylinder() || std::fabs(c.radius_ratio() - 1.0) > resnor) return false;
        const unit_vector& a = c.direction();
        double radius = c.major_axis().len();
        std::vector<unit_vector> radials;
        if (view.parallel_view()) {
            vector across = a * view.direction();
            if (across.len() <= resnor) return true;  // looking along the axis: no outline
            radials.push_back(unit_vector(across));
            radials.push_back(-unit_vector(across));
        } else {
            vector e = view.reference_point() - c.root_point();
            // Only the eye's offset from the axis matters, as a plane tangent along a ruling
            // contains the axis direction. The axial part is removed.
            e -= (e % a) * a;
            double dist = e.len();
            if (dist <= radius + resabs) return true;
            unit_vector towards(e);
            // Angle from the eye's direction to each tangent ruling. With radius 1 and distance 2
            // it is acos(0.5), so the rulings stand 60 degrees to either side.
            double phi = std::acos(radius / dist);
            for (double sign : {1.0, -1.0})
                radials.push_back(unit_vector(std::cos(phi) * towards + (sign * std::sin(phi)) * (a * towards)));
        }
        for (const unit_vector& u : radials) add_line(c.root_point() + radius * u, a, work, s, view, probe, tail);
        return true;
    }
    return false;
}

// ---- traced silhouettes ---------------------------------------------------------------------

struct crossing {
    par_pos uv;
    position p;
};

// Works as marching squares: sample the function at the nodes, join the sign changes inside each
// cell by segments, link the segments into chains by shared edge keys, then fit each chain. An
// unbounded parameter range adds nothing.
void trace(const surface& s, const view_spec& view, const box& work, double probe, surf_surf_int**& tail) {
    par_box range = s.param_range(&work);
    if (!range.u_range().finite() || !range.v_range().finite()) return;
    const int n = grid_cells;
    double u0 = range.u_range().start_pt(), du = range.u_range().length() / n;
    double v0 = range.v_range().start_pt(), dv = range.v_range().length() / n;
    // A direction wraps only when the range spans the full period. A range the box has cut shorter
    // keeps two separate ends.
    bool wrap_u = s.periodic_u() && std::fabs(range.u_range().length() - s.param_period_u()) <= resnor;
    bool wrap_v = s.periodic_v() && std::fabs(range.v_range().length() - s.param_period_v()) <= resnor;
    // A periodic direction's grid starts a fraction of a cell in, so that outlines along
    // symmetric lines (an equator at u = 0 or at the seam) do not run through the nodes.
    constexpr double grid_shift = 0.2360679;
    if (wrap_u) u0 += grid_shift * du;
    if (wrap_v) v0 += grid_shift * dv;
    auto node_uv = [&](int i, int j) { return par_pos(u0 + i * du, v0 + j * dv); };
    std::vector<double> f((n + 1) * (n + 1));
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) f[i * (n + 1) + j] = value_at(s, view, node_uv(i, j));
    auto fv = [&](int i, int j) { return f[i * (n + 1) + j]; };
    // Edge keys: horizontal (along u) edges from node (i, j), vertical ones from (i, j); ends
    // across a whole periodic range are one edge.
    auto key = [&](bool vertical, int i, int j) {
        if (wrap_u && i == n) i = 0;
        if (wrap_v && j == n) j = 0;
        // Bit 40 holds the edge kind, the bits from 20 up hold i and the low bits j, so vertical
        // edge (2, 3) is 2^40 + 2 * 2^20 + 3. Keys are never negative, which leaves -1 free to
        // mean not crossed.
        return (std::int64_t(vertical) << 40) | (std::int64_t(i) << 20) | std::int64_t(j);
    };
    std::map<std::int64_t, crossing> points;
    auto point_on = [&](bool vertical, int i, int j) {
        std::int64_t k = key(vertical, i, j);
        auto found = points.find(k);
        // Two neighbouring cells ask for the same edge. Both get the same key and one stored
        // point, which is what lets their segments join.
        if (found != points.end()) return k;
        par_pos a = node_uv(i, j), b = vertical ? node_uv(i, j + 1) : node_uv(i + 1, j);
        double fa = value_at(s, view, a);
        for (int it = 0; it < bisections; ++it) {
            par_pos m(0.5 * (a.u + b.u), 0.5 * (a.v + b.v));
            double fm = value_at(s, view, m);
            // The end a stays on its starting side of zero and b on the other, so the crossing
            // remains between them. Forty halvings shrink the bracket to about 1e-12 of a cell
            // edge.
            if ((fm <= 0.0) == (fa <= 0.0)) a = m, fa = fm;
            else b = m;
        }
        crossing c;
        c.uv = a;
        s.eval(a, c.p);
        points.emplace(k, c);
        return k;
    };
    // Segments of the zero set in each cell, by their edge keys.
    std::vector<std::pair<std::int64_t, std::int64_t>> segments;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Corners run round the cell from (i, j). Counting zero as negative gives every node a
            // definite side, so a cell has 0, 2 or 4 crossed edges.
            bool s0 = fv(i, j) <= 0.0, s1 = fv(i + 1, j) <= 0.0, s2 = fv(i + 1, j + 1) <= 0.0, s3 = fv(i, j + 1) <= 0.0;
            std::vector<std::int64_t> e;  // bottom, right, top, left when crossed
            std::int64_t bottom = -1, right = -1, top = -1, left = -1;
            if (s0 != s1) bottom = point_on(false, i, j);
            if (s1 != s2) right = point_on(true, i + 1, j);
            if (s3 != s2) top = point_on(false, i, j + 1);
            if (s0 != s3) left = point_on(true, i, j);
            for (std::int64_t k : {bottom, right, top, left})
                if (k >= 0) e.push_back(k);
            if (e.size() == 2) {
                segments.emplace_back(e[0], e[1]);
            } else if (e.size() == 4) {
                // With four crossings, opposite corners agree and two pairings are possible. If
                // the centre sides with corner 0, corners 0 and 2 connect through the middle and
                // the segments cut off corners 1 and 3; otherwise they cut off 0 and 2.
                bool centre = value_at(s, view, par_pos(u0 + (i + 0.5) * du, v0 + (j + 0.5) * dv)) <= 0.0;
                if (centre == s0) {
                    segments.emplace_back(bottom, right);
                    segments.emplace_back(top, left);
                } else {
                    segments.emplace_back(bottom, left);
                    segments.emplace_back(top, right);
                }
            }
        }
    std::map<std::int64_t, std::vector<int>> at;
    for (int k = 0; k < int(segments.size()); ++k) {
        at[segments[k].first].push_back(k);
        at[segments[k].second].push_back(k);
    }
    std::vector<bool> used(segments.size(), false);
    auto other_end = [&](int seg, std::int64_t from) {
        return segments[seg].first == from ? segments[seg].second : segments[seg].first;
    };
    auto next_segment = [&](std::int64_t k) {
        for (int seg : at[k])
            if (!used[seg]) return seg;
        return -1;
    };
    for (int first = 0; first < int(segments.size()); ++first) {
        if (used[first]) continue;
        used[first] = true;
        std::vector<std::int64_t> chain{segments[first].first, segments[first].second};
        // Extends the chain from its last key until no unused segment is left there. A loop ends
        // up back at its first key, which is then held at both ends.
        for (int seg = next_segment(chain.back()); seg >= 0; seg = next_segment(chain.back())) {
            used[seg] = true;
            chain.push_back(other_end(seg, chain.back()));
        }
        bool closed = chain.back() == chain.front();
        // The starting segment may lie mid-chain, so an open chain is also extended backwards.
        // Those keys are collected going outward and inserted reversed: chain C, D with before B,
        // A becomes A, B, C, D.
        if (!closed) {
            std::vector<std::int64_t> before;
            for (int seg = next_segment(chain.front()); seg >= 0; seg = next_segment(before.empty() ? chain.front() : before.back())) {
                used[seg] = true;
                before.push_back(other_end(seg, before.empty() ? chain.front() : before.back()));
            }
            chain.insert(chain.begin(), before.rbegin(), before.rend());
        }
        std::vector<par_pos> uv;
        std::vector<position> pts;
        for (std::size_t idx = 0; idx < chain.size(); ++idx) {
            const crossing& c = points.at(chain[idx]);
            // Nearly coincident neighbours are dropped, so the parameters computed below strictly
            // increase.
            if (!pts.empty() && (c.p - pts.back()).len() <= resabs) continue;
            uv.push_back(c.uv);
            pts.push_back(c.p);
        }
        if (pts.size() < 3) continue;
        // A wrapped edge stores a single uv, which can lie a whole period from its neighbour's.
        // This has to be settled before the parameter curve is fitted.
        make_continuous(uv, s);
        std::vector<double> t(pts.size(), 0.0);
        // Accumulated chord length is the parameter: gaps of 3 and 4 give t = 0, 3, 7. Both fits
        // use the same t, so the surface curve and the space curve correspond.
        for (std::size_t i = 1; i < pts.size(); ++i) t[i] = t[i - 1] + (pts[i] - pts[i - 1]).len();
        bs2_curve pc = fit_params(uv, t);
        bs3_curve c3 = bs3_curve_interp_knots(int(pts.size()), pts.data(), t.data(), nullptr, nullptr, resfit);
        // If either fit fails, the chain is given up and the remaining chains still go ahead.
        if (!pc || !c3) {
            bs2_curve_delete(pc);
            bs3_curve_delete(c3);
            continue;
        }
        // The intcurve and the record's pcurve each need a parameter curve of their own, so the
        // copy is taken before pc is handed over.
        bs2_curve record_pc = bs2_curve_copy(pc);
        auto ic = std::make_unique<intcurve>(new par_int_cur(c3, resfit, s, pc));
        *tail = make_record(std::move(ic), interval(t.front(), t.back()), s, view, probe, record_pc);
        tail = &(*tail)->next;
    }
}

}  // namespace

// Returns the head of the list, or null for a plane, for a region that misses the surface and for
// a view that gives no outline.
surf_surf_int* make_sil(const surface& s, const view_spec& view, const box* region, const surface*) {
    if (s.type() == plane_type) return nullptr;  // a plane has no outline
    box work = s.bound(par_box()).enlarged(resabs);
    if (region) work &= *region;
    if (work.empty()) return nullptr;
    // Unbounded surfaces are cut to the model's extent, because lines and the parameter grid need
    // finite ranges.
    if (!work.finite()) {
        interval cube(-model_extent, model_extent);
        work &= box(cube, cube, cube);
    }
    // The function vanishes on the outline itself, so sides are tested a thousandth of the box
    // diagonal away, 0.2 for a diagonal of 200, and never nearer than 1000 * resabs.
    double probe = std::max(1e-3 * work.diagonal(), 1e3 * resabs);
    surf_surf_int* head = nullptr;
    surf_surf_int** tail = &head;
    try {
        if (!closed_form(s, view, work, probe, tail)) trace(s, view, work, probe, tail);
    } catch (...) {
        // Finished records are already linked from head, so this releases them before the
        // exception goes on.
        zq_delete_ss_list(head);
        throw;
    }
    return head;
}
