// Services on one surface that hand back intersection records or a crossing surface: the
// parameter lines inside a box with their splitting planes, and the surface through a curve
// that crosses a given surface along it.
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "ssi_internal.hxx"

namespace {

// The plane holding a straight and the surface's normal at its middle, or an ellipse's plane.
surface* plane_of_line(const curve& c, const surface& s, const interval& range) {
    if (c.type() == straight_type) {
        const auto& l = static_cast<const straight&>(c);
        position mid;
        c.eval(range.finite() ? range.mid_pt() : 0.0, mid);
        vector across = s.point_normal(mid) * l.direction();
        if (across.len() <= resnor) return nullptr;
        return new plane(mid, unit_vector(across));
    }
    if (c.type() == ellipse_type) {
        const auto& e = static_cast<const ellipse&>(c);
        return new plane(e.centre(), e.normal());
    }
    return nullptr;
}

surf_surf_int* param_line_records(const surface& s, curve* line, const box& region, surface*& splitting) {
    splitting = nullptr;
    std::unique_ptr<curve> owned(line);
    if (!owned) return nullptr;
    std::vector<interval> pieces;
    interval whole = owned->param_range();
    if (owned->type() == straight_type) {
        interval r = owned->param_range(&region);
        if (!r.empty() && r.finite()) pieces.push_back(r);
    } else {
        bool all = false;
        pieces = ssi_ranges_in_box(*owned, whole, region, all);
    }
    if (pieces.empty()) return nullptr;
    splitting = plane_of_line(*owned, s, pieces.front());
    surf_surf_int* head = nullptr;
    surf_surf_int** tail = &head;
    for (const interval& r : pieces) {
        auto* rec = new surf_surf_int(owned->make_copy());
        rec->start_param = r.start_pt();
        rec->end_param = r.end_pt();
        rec->surface1 = s.make_copy();
        *tail = rec;
        tail = &rec->next;
    }
    return head;
}

}  // namespace

surf_surf_int* zq_surface_u_param_line(const surface& s, double v, const box& region, surface*& splitting) {
    return param_line_records(s, s.u_param_line(v), region, splitting);
}

surf_surf_int* zq_surface_v_param_line(const surface& s, double u, const box& region, surface*& splitting) {
    return param_line_records(s, s.v_param_line(u), region, splitting);
}

surface* cross_surface(const curve& c, const surface& s, const pcurve* pc) {
    interval range = c.param_range();
    if (c.type() == straight_type) {
        if (surface* p = plane_of_line(c, s, range.finite() ? range : interval(0.0))) return p;
    }
    if (c.type() == ellipse_type) {
        const auto& e = static_cast<const ellipse&>(c);
        bool in_plane = s.type() == plane_type &&
                        biparallel(static_cast<const plane&>(s).normal(), e.normal(), resnor);
        if (!in_plane) return new plane(e.centre(), e.normal());
        // An ellipse in a plane surface: the cylinder standing on it crosses the plane.
        return new cone(e.centre(), e.normal(), e.major_axis(), e.radius_ratio(), 0.0, 1.0);
    }
    // A ruled spline: the curve swept along the surface's normal on either side, through samples
    // of the curve. The surface must hold the curve all along, not only at its samples (a
    // boundary crossing found on the surface between two samples is looked for on the curve
    // within resabs): the samples are doubled until the curve's points halfway between them lie
    // within resabs / 2 of the surface, up to 257. Through 257 a fitted curve's surface may stay
    // some tens of resabs off it near its ends (a variable round's spring: up to 5e-5), which is
    // well within the curve's own fit; one that strays from the curve by more than resfit (a
    // curve that bends faster than the sections follow) does not hold it between them: it is
    // refused, not returned as though it held it.
    if (!range.finite()) range = interval(-1.0, 1.0);
    constexpr int across = 3;
    constexpr int most_along = 257;
    box extent = c.bound(range);
    double reach = std::max(0.1 * extent.diagonal(), 100.0 * resabs);
    for (int along = 17;; along = 2 * along - 1) {
        std::vector<position> grid;
        grid.reserve(along * across);
        for (int i = 0; i < along; ++i) {
            double t = range.interpolate(double(i) / (along - 1));
            position p;
            c.eval(t, p);
            unit_vector n;
            if (pc && !pc->empty()) n = s.eval_normal(pc->eval_position(t));
            else n = s.point_normal(p);
            for (int j = 0; j < across; ++j) grid.push_back(p + (reach * (j - 1)) * n);
        }
        bs3_surface ruled = bs3_surface_intp(along, across, grid.data(), nullptr, nullptr, nullptr, nullptr);
        if (!ruled) sys_error(surf_surf_errmod.message_code(1), "no crossing surface through the curve");
        auto* made = new spline(ruled);
        const bool last = 2 * along - 1 > most_along;
        bool holds = true, near = true;
        for (int i = 0; i + 1 < along && (holds || (last && near)); ++i) {
            position p, foot;
            c.eval(range.interpolate((i + 0.5) / (along - 1)), p);
            made->point_perp(p, foot);
            const double off = (foot - p).len();
            holds = holds && off <= 0.5 * resabs;
            near = near && off <= resfit;
        }
        if (holds || (last && near)) return made;
        delete made;
        if (last) sys_error(surf_surf_errmod.message_code(1), "no crossing surface holds the curve between its sections");
    }
}
