// int_surf_surf: moves the surfaces into the common space, recognises coincidence, takes the
// closed form where there is one and the marcher otherwise, and turns every answer into a
// record with its sense, relations, terminators and split points.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/straight.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/sphere.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"
#include "ssi_internal.hxx"
#include "solcore/surface_poles.hxx"

namespace {

// Whether the two surfaces are one point set in the box, and whether their normals then agree.
// Analytic surfaces are compared exactly by their equations (either sense). A spline that is not
// equal to the other surface cannot be proven coincident from samples; it is taken as
// coincident only when every point of a 6 by 6 grid over its part of the box lies on the other
// surface with a parallel normal (a marcher started on coincident surfaces would find only
// touching points).
bool coincident_in_box(const surface& s1, const surface& s2, const box& work, bool& same_sense) {
    if (s1 == s2) {
        same_sense = true;
        return true;
    }
    std::unique_ptr<surface> turned(s2.make_copy());
    turned->negate();
    if (s1 == *turned) {
        same_sense = false;
        return true;
    }
    if (s1.type() != spline_type && s2.type() != spline_type) return false;
    constexpr int grid = 5;
    const surface& sampled = s1.type() == spline_type ? s1 : s2;
    const surface& other = &sampled == &s1 ? s2 : s1;
    par_box range = sampled.param_range(&work);
    interval u = range.u_range(), v = range.v_range();
    if (!u.finite() || !v.finite()) return false;
    int agree = 0, checked = 0;
    for (int i = 0; i <= grid; ++i)
        for (int j = 0; j <= grid; ++j) {
            par_pos uv(u.interpolate((i + 0.5) / (grid + 1)), v.interpolate((j + 0.5) / (grid + 1)));
            position p = sampled.eval_position(uv);
            unit_vector n1 = sampled.eval_normal(uv);
            position foot;
            unit_vector n2;
            other.point_perp(p, foot, n2);
            if ((foot - p).len() > resabs) return false;
            if (n1.len_sq() < 0.5 || n2.len_sq() < 0.5) continue;
            double c = n1 % n2;
            if (std::fabs(std::fabs(c) - 1.0) > resnor * 1e3) return false;
            ++checked;
            if (c > 0.0) ++agree;
        }
    same_sense = checked > 0 && 2 * agree > checked;
    return true;
}

// Relation of the region of surface `on` beside p (stepped by `step` along `side`) to the solid
// of `other`: inside when below its surface.
int side_relation(const surface& on, const surface& other, const position& p, const vector& side, double step) {
    if (side.len_sq() == 0.0) return ssi_rel_unknown;
    position q;
    on.point_perp(p + step * unit_vector(side), q);
    position foot;
    unit_vector n;
    other.point_perp(q, foot, n);
    double d = (q - foot) % n;
    if (std::fabs(d) <= 0.01 * resabs) return ssi_rel_unknown;
    return d < 0.0 ? ssi_rel_inside : ssi_rel_outside;
}

// The smaller radius of curvature of the two surfaces at p (infinite where both are flat).
double smaller_radius(const surface& s1, const surface& s2, const position& p) {
    double radius = INFINITY;
    for (const surface* s : {&s1, &s2}) {
        const surf_princurv c = s->point_prin_curv(p);
        const double k = std::max(std::fabs(c.cur1), std::fabs(c.cur2));
        if (k > 0.0) radius = std::min(radius, 1.0 / k);
    }
    return radius;
}

// How far the sides of a curve are probed from its point p: a twentieth of the smaller radius
// of curvature of the two surfaces there, so that the probe stays in the curve's neighbourhood
// however small the surfaces, and at most `longest_probe`; the gap then found exceeds the
// relation's threshold (a hundredth of resabs) for crossings down to a sine of 1e-4 and for
// tangent contacts of radius up to 5e5.
double relation_probe(double radius) {
    constexpr double longest_probe = 1e-2;
    return std::clamp(0.05 * radius, 0.1 * resabs, longest_probe);
}

// The relation of the side of `on` along `side` (tangent to `on` at p) to the solid of `other`
// from the surfaces' crossing alone: moving along `side`, the distance above `other` grows as
// side . n_other. It decides where the crossing is steep enough that the surfaces part by more
// than resabs before curvature can bring them together again (a sine s with s^2 R / 2 > resabs
// for the smaller radius R): there a probe a fixed step away could pass a second intersection
// curve close beside this one (a cylinder dipping 1e-5 into a plane cuts it along two lines
// 0.006 apart) and see the wrong side. Below that the surfaces touch within resabs and the probe
// decides. Answers ssi_rel_unknown when the crossing does not decide.
int crossing_relation(const surface& other, const position& p, const vector& side, double radius) {
    if (side.len_sq() == 0.0) return ssi_rel_unknown;
    const double sine = unit_vector(side) % other.point_normal(p);
    if (std::fabs(sine) <= 1e3 * resnor) return ssi_rel_unknown;
    if (std::isfinite(radius) && 0.5 * sine * sine * radius <= resabs) return ssi_rel_unknown;
    return sine < 0.0 ? ssi_rel_inside : ssi_rel_outside;
}

void set_relations(surf_surf_int& r, const surface& s1, const surface& s2, const position& p,
                   const vector& tangent) {
    const double radius = smaller_radius(s1, s2, p);
    const double step = relation_probe(radius);
    const surface* s[2] = {&s1, &s2};
    for (int k = 0; k < 2; ++k) {
        unit_vector n = s[k]->point_normal(p);
        vector left = tangent.len_sq() > 0.0 ? vector(n * tangent) : vector(perpendicular(n));
        const int crossing = crossing_relation(*s[1 - k], p, left, radius);
        if (crossing != ssi_rel_unknown) {
            r.left_rel[k] = crossing;
            r.right_rel[k] = crossing == ssi_rel_inside ? ssi_rel_outside : ssi_rel_inside;
            continue;
        }
        r.left_rel[k] = side_relation(*s[k], *s[1 - k], p, left, step);
        r.right_rel[k] = side_relation(*s[k], *s[1 - k], p, -left, step);
    }
}

// Turns the curve so that it runs along normal1 x normal2 at the middle of its range.
void orient(ssi_piece& piece, const surface& s1, const surface& s2) {
    double mid = piece.range.mid_pt();
    position p;
    vector d;
    piece.cur->eval(mid, p, &d);
    vector t = s1.point_normal(p) * s2.point_normal(p);
    if (t.len() <= resnor || (t % d) >= 0.0) return;
    piece.cur->negate();
    piece.range = -piece.range;
    if (piece.pcur1) {
        bs2_curve_delete(piece.pcur1);
        piece.pcur1 = nullptr;
    }
    if (piece.pcur2) {
        bs2_curve_delete(piece.pcur2);
        piece.pcur2 = nullptr;
    }
    std::swap(piece.start_end, piece.end_end);
}

surf_surf_term* end_terminator(const surface& s1, const surface& s2, const position& p) {
    return new surf_surf_term(p, s1.param(p), s2.param(p));
}

surf_surf_int* make_record(ssi_piece& piece, const surface& s1, const surface& s2) {
    if (!piece.cur) {
        surf_surf_term* at = end_terminator(s1, s2, piece.point);
        auto* r = new surf_surf_int(nullptr, nullptr, at, at);
        r->kind = ssi_kind_touch_point;
        r->tangent = true;
        set_relations(*r, s1, s2, piece.point, vector());
        return r;
    }
    orient(piece, s1, s2);
    position a, b, mid;
    vector d;
    piece.cur->eval(piece.range.start_pt(), a);
    piece.cur->eval(piece.range.end_pt(), b);
    piece.cur->eval(piece.range.mid_pt(), mid, &d);
    // Ends that are neither closed nor cut by the box are where the curve stops on the
    // surfaces: they get terminators.
    auto needs_term = [&](ssi_end_kind k) { return !piece.closed && k != ssi_end_box && k != ssi_end_closed; };
    surf_surf_term* st = needs_term(piece.start_end) ? end_terminator(s1, s2, a) : nullptr;
    surf_surf_term* et = needs_term(piece.end_end) ? end_terminator(s1, s2, b) : nullptr;
    auto* r = new surf_surf_int(piece.cur.release(), nullptr, st, et);
    r->start_param = piece.range.start_pt();
    r->end_param = piece.range.end_pt();
    if (piece.pcur1) r->pcurve1 = new pcurve(piece.pcur1, std::max(resfit, piece.pcur_fit1), s1);
    if (piece.pcur2) r->pcurve2 = new pcurve(piece.pcur2, std::max(resfit, piece.pcur_fit2), s2);
    piece.pcur1 = piece.pcur2 = nullptr;
    set_relations(*r, s1, s2, mid, d);
    r->tangent = piece.tangent ||
                 (r->left_rel[0] == r->right_rel[0] && r->left_rel[1] == r->right_rel[1] && r->left_rel[0] != 0);
    return r;
}


void free_pieces(std::vector<ssi_piece>& pieces) {
    for (ssi_piece& p : pieces) {
        bs2_curve_delete(p.pcur1);
        bs2_curve_delete(p.pcur2);
    }
}

// The parameters, strictly inside the record's range and in the box, where its surfaces touch
// at an isolated point of a marched curve (a branch crossing, as in a figure of eight): the
// sine of the angle between the normals has a local minimum there that is below `touch_sine`
// while elsewhere on the curve it rises well above it. The normals come from the curve's own
// parameter curves where it has them.
void add_tangent_splits(const surf_surf_int& r, const box& region, std::vector<double>& splits) {
    constexpr int samples = 256;
    constexpr int refinements = 60;
    constexpr double touch_sine = 1e-4;
    auto sine_at = [&](double t) {
        position p;
        if (!r.pcurve1 || !r.pcurve2) r.cur->eval(t, p);
        const unit_vector n1 = r.pcurve1 ? r.surface1->eval_normal(r.pcurve1->eval_position(t)) : r.surface1->point_normal(p);
        const unit_vector n2 = r.pcurve2 ? r.surface2->eval_normal(r.pcurve2->eval_position(t)) : r.surface2->point_normal(p);
        return (n1 * n2).len();
    };
    double t0 = r.start_param, t1 = r.end_param;
    std::vector<double> ts(samples + 1), sines(samples + 1);
    double largest = 0.0;
    for (int i = 0; i <= samples; ++i) {
        ts[i] = t0 + (t1 - t0) * i / samples;
        sines[i] = sine_at(ts[i]);
        largest = std::max(largest, sines[i]);
    }
    if (largest < 100.0 * touch_sine) return;
    const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int i = 1; i < samples; ++i) {
        if (!(sines[i] <= sines[i - 1] && sines[i] < sines[i + 1]) || sines[i] > 0.1) continue;
        double lo = ts[i - 1], hi = ts[i + 1];
        double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
        double fa = sine_at(a), fb = sine_at(b);
        for (int it = 0; it < refinements; ++it) {
            if (fa < fb) {
                hi = b, b = a, fb = fa;
                a = hi - golden * (hi - lo), fa = sine_at(a);
            } else {
                lo = a, a = b, fa = fb;
                b = lo + golden * (hi - lo), fb = sine_at(b);
            }
        }
        double t = 0.5 * (lo + hi);
        if (sine_at(t) > touch_sine) continue;
        position p;
        r.cur->eval(t, p);
        if (!region.contains(p, resabs) || t <= t0 + resnor || t >= t1 - resnor) continue;
        bool known = std::any_of(splits.begin(), splits.end(), [&](double s) { return std::fabs(s - t) <= 1e-6 * (t1 - t0); });
        if (!known) splits.push_back(t);
    }
}

// Equal circular cylinders whose axes meet touch at the two points M +- r n (M the meeting
// point, n across both axes), where their two ellipses cross: the only closed-form curves with
// isolated touching points.
std::vector<position> equal_cylinder_touches(const surface& s1, const surface& s2) {
    std::vector<position> out;
    if (s1.type() != cone_type || s2.type() != cone_type) return out;
    const cone& c1 = static_cast<const cone&>(s1);
    const cone& c2 = static_cast<const cone&>(s2);
    for (const cone* c : {&c1, &c2})
        if (!c->cylinder() || std::fabs(c->radius_ratio() - 1.0) > resnor) return out;
    const double r = c1.major_axis().len();
    if (std::fabs(r - c2.major_axis().len()) > resabs) return out;
    const vector across = c1.direction() * c2.direction();
    if (across.len() <= resnor) return out;
    const unit_vector n(across);
    const vector off = c2.root_point() - c1.root_point();
    if (std::fabs(off % n) > resabs) return out;
    const double c = c1.direction() % c2.direction();
    const double t = ((off % c1.direction()) - c * (off % c2.direction())) / (1.0 - c * c);
    const position meet = c1.root_point() + t * c1.direction();
    out.push_back(meet + r * n);
    out.push_back(meet - r * n);
    return out;
}

// The curve's parameter at p, strictly inside its range, when p lies on it.
bool interior_param(const surf_surf_int& r, const position& p, double& t) {
    const bool analytic = r.cur->type() == straight_type || r.cur->type() == ellipse_type;
    double guess = r.start_param;
    if (!analytic) {
        // The nearest of a set of samples seeds the foot (the curve may pass near the point
        // more than once); reached only for points known to lie on both surfaces.
        constexpr int samples = 256;
        double best_d = INFINITY;
        for (int i = 0; i <= samples; ++i) {
            double ti = r.start_param + (r.end_param - r.start_param) * i / samples;
            position q;
            r.cur->eval(ti, q);
            if ((q - p).len() < best_d) best_d = (q - p).len(), guess = ti;
        }
    }
    if (!r.cur->test_point_tol(p, resabs, analytic ? nullptr : &guess, &t)) return false;
    const double period = r.cur->periodic() ? r.cur->param_period() : 0.0;
    if (period > 0.0) {
        while (t < r.start_param) t += period;
        while (t > r.end_param && t - period > r.start_param) t -= period;
    }
    return t > r.start_param + resabs && t < r.end_param - resabs;
}

// Where the surfaces touch at a split point the curve's sides may change over (a figure of eight
// passes from one lobe into the other): the relations are found for every piece between split
// points, kept per piece when they differ, and a side that changes has no single answer for the
// whole record (unknown).
void relations_per_piece(surf_surf_int& r) {
    if (!r.cur || !r.surface1 || !r.surface2 || r.split_count == 0) return;
    std::vector<double> ends{r.start_param};
    ends.insert(ends.end(), r.split_params, r.split_params + r.split_count);
    ends.push_back(r.end_param);
    std::vector<int> rels;
    bool differ = false;
    for (size_t i = 0; i + 1 < ends.size(); ++i) {
        position p;
        vector d;
        r.cur->eval(0.5 * (ends[i] + ends[i + 1]), p, &d);
        surf_surf_int piece(nullptr);
        set_relations(piece, *r.surface1, *r.surface2, p, d);
        rels.insert(rels.end(), {piece.left_rel[0], piece.left_rel[1], piece.right_rel[0], piece.right_rel[1]});
        for (int k = 0; k < 2; ++k) differ |= piece.left_rel[k] != r.left_rel[k] || piece.right_rel[k] != r.right_rel[k];
    }
    if (!differ) return;
    for (size_t i = 0; i < rels.size(); i += 4)
        for (int k = 0; k < 2; ++k) {
            if (rels[i + k] != r.left_rel[k]) r.left_rel[k] = ssi_rel_unknown;
            if (rels[i + 2 + k] != r.right_rel[k]) r.right_rel[k] = ssi_rel_unknown;
        }
    r.piece_rels = std::move(rels);
}

}  // namespace

std::vector<position> singular_points(const surface& s) {
    std::vector<position> pts;
    switch (s.type()) {
    case cone_type: {
        const auto& c = static_cast<const cone&>(s);
        if (!c.cylinder()) pts.push_back(c.apex());
        break;
    }
    case sphere_type: {
        const auto& sp = static_cast<const sphere&>(s);
        pts.push_back(sp.centre() + std::fabs(sp.radius()) * sp.pole_dir());
        pts.push_back(sp.centre() - std::fabs(sp.radius()) * sp.pole_dir());
        break;
    }
    case torus_type: {
        const auto& t = static_cast<const torus&>(s);
        if (t.shape() == torus_ring || t.degenerate()) break;
        double a = t.singular_angle();
        pts.push_back(t.eval_position(par_pos(a, 0.0)));
        pts.push_back(t.eval_position(par_pos(-a, 0.0)));
        break;
    }
    default: break;
    }
    return pts;
}

std::vector<position> points_without_normal(const surface& s) {
    std::vector<position> pts = singular_points(s);
    if (s.type() == spline_type) {
        position poles[2];
        const int count = zq_surface_get_poles(s, poles);
        pts.insert(pts.end(), poles, poles + count);
    }
    return pts;
}

surf_surf_int* construct_split_points(surf_surf_int* list, const box& region) {
    for (surf_surf_int* r = list; r; r = r->next) {
        std::vector<double> splits;
        if (r->cur) {
            // A singular point of one surface can be on the curve only when it lies on the
            // other surface too.
            const surface* pair[2] = {r->surface1, r->surface2};
            for (int k = 0; k < 2; ++k) {
                if (!pair[k]) continue;
                for (const position& p : singular_points(*pair[k])) {
                    if (!region.contains(p, resabs)) continue;
                    if (pair[1 - k]) {
                        position foot;
                        pair[1 - k]->point_perp(p, foot);
                        if ((foot - p).len() > resabs) continue;
                    }
                    double t = 0.0;
                    if (interior_param(*r, p, t)) splits.push_back(t);
                }
            }
        }
        if (r->cur && r->surface1 && r->surface2 && !r->tangent) {
            const int kind = r->cur->type();
            if (kind == ellipse_type) {
                for (const position& p : equal_cylinder_touches(*r->surface1, *r->surface2)) {
                    double t = 0.0;
                    if (region.contains(p, resabs) && interior_param(*r, p, t)) splits.push_back(t);
                }
            } else if (kind != straight_type) {
                add_tangent_splits(*r, region, splits);
            }
        }
        std::sort(splits.begin(), splits.end());
        splits.erase(std::unique(splits.begin(), splits.end(), [](double x, double y) { return std::fabs(x - y) <= resnor; }),
                     splits.end());
        r->set_split_params(static_cast<int>(splits.size()), splits.data());
    }
    return list;
}

surf_surf_int* int_surf_surf(const surface& surf1, FACE*, const transf* transf1, const surface& surf2, FACE*,
                             const transf* transf2, const box& region) {
    if (region.empty()) return nullptr;
    std::unique_ptr<surface> s1(transf1 ? surf1.make_transformed_copy(transf1) : surf1.make_copy());
    std::unique_ptr<surface> s2(transf2 ? surf2.make_transformed_copy(transf2) : surf2.make_copy());
    SSI marcher(*s1, *s2, region);
    const box& work = marcher.working_box();
    if (work.empty()) return nullptr;
    bool same_sense = false;
    if (coincident_in_box(*s1, *s2, work, same_sense)) {
        auto* r = new surf_surf_int(nullptr);
        r->kind = same_sense ? 2 : 1;
        for (int k = 0; k < 2; ++k) r->left_rel[k] = r->right_rel[k] = ssi_rel_coincident;
        r->surface1 = s1.release();
        r->surface2 = s2.release();
        return r;
    }
    std::vector<ssi_piece> pieces;
    bool coincident = false;
    if (!ssi_closed_form(*s1, *s2, work, pieces, coincident, same_sense)) {
        pieces.clear();
        for (const ssi_branch& b : marcher.branches()) pieces.push_back(ssi_branch_curve(b, *s1, *s2));
    }
    surf_surf_int* head = nullptr;
    surf_surf_int** tail = &head;
    try {
        for (ssi_piece& p : pieces) {
            surf_surf_int* r = make_record(p, *s1, *s2);
            r->surface1 = s1->make_copy();
            r->surface2 = s2->make_copy();
            *tail = r;
            tail = &r->next;
        }
    } catch (...) {
        free_pieces(pieces);
        zq_delete_ss_list(head);
        throw;
    }
    free_pieces(pieces);
    construct_split_points(head, region);
    for (surf_surf_int* r = head; r != nullptr; r = r->next) relations_per_piece(*r);
    return head;
}

surf_surf_int* int_surf_surf(const surface& surf1, FACE* face1, const transf& transf1, const surface& surf2,
                             FACE* face2, const transf& transf2, const box& region) {
    return int_surf_surf(surf1, face1, transf1.identity() ? nullptr : &transf1, surf2, face2,
                         transf2.identity() ? nullptr : &transf2, region);
}
