// The ball-centre solver of marched rounds: Newton steps onto the meeting of the two offset
// tangent planes within a cross plane, a contact pinned to a boundary curve, or an end surface;
// supports continued past their boundary by tangent planes.
#include "rondix/ball_centre.hxx"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../blend_trace.hxx"
#include "crossor/intersections.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Shared cap for the three find_offset solvers; a solve that has not settled within it returns 0.
constexpr int solver_iteration_limit = 100;
// Cap for the separate Newton search along the guide curve in set_param.
constexpr int guide_iteration_limit = 200;

// These labels are more than trace text: point_perp compares source with them to tell that a
// position is itself being solved on a boundary, which stops two supports from building extensions
// for each other without end.
const char* const extension_label[2] = {"left extension", "right extension"};

// The solvers relabel a position only while it carries one of these two texts, so an extension
// label set by find_extension survives the solve and point_perp can still recognise it.
bool fresh_source(const char* s) {
    return std::string_view(s) == "unknown source" || std::string_view(s) == "duplicate point";
}

void trace_pos(const char* title, const position& p) {
    vorn_printf("%s", title);
    blend_trace::debug_position(p, debug_file_ptr);
}

}  // namespace

void surf_data::debug(const char* leader, FILE* fp) const {
    vorn_fprintf(fp, "(");
    blend_trace::debug_position(foot, fp);
    vorn_fprintf(fp, "), (");
    blend_trace::debug_vector(dir, fp);
    vorn_fprintf(fp, ")\n%sparameter (%g %g), norm (", leader, parameter.u, parameter.v);
    blend_trace::debug_vector(norm, fp);
    vorn_fprintf(fp, ")");
    if (on_extension) vorn_fprintf(fp, " on extension");
}

off_sfsf_pos::off_sfsf_pos(const surface* left, const surface* right, double left_offset, double right_offset,
                           const curve* guide_curve, const interval* range)
    : side{surf_data(left, left_offset), surf_data(right, right_offset)}, guide(guide_curve), guide_range(range) {}

// The duplicate is detached from the original's list by clearing next. A null original raises
// BL_BLEND_TOO_BIG through sys_error.
off_sfsf_pos::off_sfsf_pos(const off_sfsf_pos* other) {
    if (other == nullptr) sys_error(blending_error_code(BL_BLEND_TOO_BIG));
    *this = *other;
    next = nullptr;
    source = "duplicate point";
}

void off_sfsf_pos::debug(const char* leader, FILE* fp) const {
    vorn_fprintf(fp, "%s param %g this ptr %p next ptr %p\n%sat (", source, param, static_cast<const void*>(this),
                 static_cast<const void*>(next), leader);
    blend_trace::debug_position(pos, fp);
    vorn_fprintf(fp, "), (");
    blend_trace::debug_vector(off_dir, fp);
    vorn_fprintf(fp, ")\n");
    std::string longer = std::string(leader) + "\t";
    vorn_fprintf(fp, "%sleft surface ", leader);
    side[0].debug(longer.c_str(), fp);
    vorn_fprintf(fp, "\n%sright surface ", leader);
    side[1].debug(longer.c_str(), fp);
}

// Drops pos onto support k and leaves foot, norm and parameter for int_planes and project_dir to
// use. Returns 1 when there is a usable foot, either on the surface or on its tangent plane
// extension, and 0 when an extension is needed but could not be built.
int off_sfsf_pos::point_perp(int k) {
    surf_data& s = side[k];
    par_pos found;
    s.surf->point_perp(pos, s.foot, s.norm, &s.guess, &found);
    // guess follows the foot on the real surface, while parameter may later hold an extension
    // value outside the surface's range. Keeping them apart gives the next surface query a start
    // that belongs to the surface.
    s.guess = found;
    // The cross product with the unit normal measures how far pos lies sideways from the normal
    // line through the foot. A true perpendicular gives zero; if the foot was held at an edge and
    // pos lies 5 above and 0.3 beyond it, the result is 0.3, which marks the support as overrun.
    s.on_extension = ((pos - s.foot) * s.norm).len() > resabs;
    if (!s.on_extension) {
        s.parameter = s.guess;
        return 1;
    }
    if (blend1_module_header.on(35))
        vorn_printf("\tperp on boundary of surface %d - %s extension\n", k, s.extension ? "use old" : "make new");
    if (!s.extension) {
        // A position being solved on the other support's boundary accepts the edge foot here.
        // on_extension stays set with no extension present, and find_extension looks for exactly
        // that pair to decide whether this side needs its own.
        if (std::string_view(source) == extension_label[1 - k]) {
            s.parameter = s.guess;
            return 1;
        }
        find_extension(k, 1);
    }
    // find_extension reports failure only by leaving the pointer null, for instance when the
    // surface has no finite open boundary.
    if (!s.extension) return 0;
    s.extension->point_perp(pos, s.foot, s.norm, s.parameter, &s.parameter);
    return 1;
}

// One Newton step: moves pos to where the two offset tangent planes meet the plane through p0 with
// normal n0. It reads the feet and normals left by point_perp, and overwrites pos and off_dir, so
// a caller that needs the original plane must keep copies.
int off_sfsf_pos::int_planes(const position& p0, const unit_vector& n0) {
    const unit_vector& norm0 = side[0].norm;
    const unit_vector& norm1 = side[1].norm;
    vector line = norm0 * norm1;
    if (line.len() > resnor) {
        off_dir = unit_vector(line);
    } else {
        // With parallel normals the planes have no single meeting line, so the plane normal n0,
        // stripped of its part along the mean surface normal, stands in as direction. The zero
        // off_dir makes h below zero, so the step limit does not act in this case.
        const vector m = 0.5 * (norm0 + norm1);
        line = n0 - (n0 % m) * m;
        off_dir = unit_vector(0, 0, 0);
        if (blend1_module_header.on(40))
            vorn_printf("\n\tsurfaces are parallel: exit int_planes\n\t\tline_tang_len=%10.g", line.len());
    }
    if (line.len() < resnor) {
        if (blend1_module_header.on(30)) vorn_printf("\n\tint_planes returning FALSE");
        return 0;
    }
    const double l = line.len();
    const unit_vector dir(line);
    const position c0 = side[0].foot + side[0].offset * norm0;
    const position c1 = side[1].foot + side[1].offset * norm1;
    const vector w = c1 - c0;
    // Point common to both offset planes, starting from the midpoint of c0 and c1. With normals x
    // and y, c0 = (1,3,0) and c1 = (4,1,0), w is (3,-2,0), l is 1 and the correction is (1.5,1,0),
    // so the midpoint (2.5,2,0) becomes (1,1,0), which lies on both planes.
    const position e = c0 + 0.5 * w - (0.5 / l) * (((w % norm0) * norm1 + (w % norm1) * norm0) * dir);
    double across = dir % n0;
    // Keeps a line nearly parallel to the cross plane from throwing the point far away: the slide
    // along it is at most ten times the gap. With across at 0.02 a gap of 3 moves 30 instead of
    // 150; the sign is kept, and exact zero counts as positive.
    if (std::fabs(across) < 0.1) across = across < 0.0 ? -0.1 : 0.1;
    position g = e + (((p0 - e) % n0) / across) * dir;
    // Length of the step measured square to off_dir; movement along off_dir is not counted.
    const double h = ((g - pos) * off_dir).len();
    // Scales the whole step back so that its cross-plane part does not exceed the left offset.
    // With an offset of 2 and h of 8, only a quarter of the step is taken.
    if (std::fabs(side[0].offset) < h) g = pos + (g - pos) * (std::fabs(side[0].offset) / h);
    if (blend1_module_header.on(40)) vorn_printf("\n\tint_planes: \n\t\tline_tang_len %.10g", l);
    pos = g;
    return 1;
}

// Solves for the ball centre in the plane through the incoming pos with normal off_dir, so both
// must be set beforehand, as must the side parameters that seed the search. given_param is the
// start value for set_param.
int off_sfsf_pos::find_offset(double given_param) {
    // Copied because int_planes changes pos and off_dir on each pass while the cross plane has to
    // stay fixed.
    const position plane_point = pos;
    const unit_vector plane_normal = off_dir;
    side[0].guess = side[0].parameter;
    side[1].guess = side[1].parameter;
    if (fresh_source(source)) source = "normal plane";
    if (blend1_module_header.on(35)) {
        vorn_printf("off_sfsf_pos::find_offset\n");
        trace_pos("\tplane (", plane_point);
        vorn_printf(")\n");
    }
    const double tol = resabs * 0.001;
    // A negative value switches off the convergence test on the first pass, when there is no
    // earlier residue to compare with.
    double last_residue = -1.0;
    bool stopped = false;
    int dirs_ok = 0;
    for (int iteration = 0; iteration < solver_iteration_limit && !stopped; ++iteration) {
        const position before = pos;
        if (!point_perp(0) || !point_perp(1)) return 0;
        // Difference between the distance from centre to foot and the wanted radius; it is
        // meaningful only after point_perp has refreshed the feet for the current pos.
        auto misfit = [&](int k) { return (side[k].foot - pos).len() - std::fabs(side[k].offset); };
        const double residue = misfit(0) * misfit(0) + misfit(1) * misfit(1);
        // Both contacts have merged into one point at the right distance, so the normals give no
        // meeting line. The solve ends here with a zero off_dir, which gives zero contact
        // directions and lets set_param accept given_param at once.
        if ((side[0].foot - side[1].foot).len() < resabs && residue < tol * tol) {
            off_dir = unit_vector(0, 0, 0);
            // The single & makes both calls run, so side[1].dir is refreshed even if side 0 fails.
            dirs_ok = project_dir(0) & project_dir(1);
            stopped = true;
            break;
        }
        // A residue that grows between passes is taken as divergence and ends the solve; an equal
        // one is allowed.
        if (last_residue > 0.0 && residue > last_residue) {
            if (blend1_module_header.on(30))
                vorn_printf("Test for uniform convergence:\n\tresidue %.10g  last_residue %.10g\n"
                            "Point not converging as expected\n",
                            residue, last_residue);
            return 0;
        }
        last_residue = residue;
        if (!int_planes(plane_point, plane_normal)) return 0;
        if (blend1_module_header.on(35)) trace_pos("\tnext try pos ", pos);
        if ((pos - before).len() < tol) {
            dirs_ok = project_dir(0) & project_dir(1);
            stopped = true;
        }
    }
    if (!stopped) return 0;
    // Set before set_param because that routine starts its Newton search from param.
    param = given_param;
    return dirs_ok ? set_param() : 0;
}

// Solves for a ball whose contact on side a is held on curve c while side b is free to move. Each
// pass finds the curve point nearest pos, builds the plane over it and lets int_planes correct
// pos. param is not assigned beforehand, so set_param starts from the value already held.
int off_sfsf_pos::find_offset(int a, const curve& c) {
    const int b = 1 - a;
    side[a].on_extension = 0;
    side[b].guess = side[b].parameter;
    if (fresh_source(source)) source = a == 0 ? "left curve" : "right curve";
    if (blend1_module_header.on(35)) {
        vorn_printf("off_sfsf_pos::find_offset( %d )\n", a);
        trace_pos("\n\tinitial guess ", pos);
    }
    int off_curve = 0;
    for (int iteration = 0; iteration < solver_iteration_limit; ++iteration) {
        const position before = pos;
        position f;
        unit_vector t;
        c.point_perp(pos, f, t);
        // The offset from the curve foot has a part along the tangent only when the foot was
        // stopped at the curve's end. One such pass may be a passing overshoot; two in a row mean
        // the solution lies beyond the curve, and the solve fails.
        if (std::fabs((pos - f) % t) > resabs) {
            if (++off_curve >= 2) return 0;
        } else {
            off_curve = 0;
        }
        par_pos found;
        side[a].surf->point_perp(f, side[a].foot, side[a].norm, &side[a].parameter, &found);
        side[a].parameter = found;
        if (!point_perp(b)) return 0;
        // A plane with this normal contains both the surface normal and the curve tangent, so the
        // centre stays above the curve but can still slide along it. The product vanishes if the
        // tangent runs along the normal, and then no plane exists.
        const vector across = side[a].norm * t;
        if (across.len() < resnor) return 0;
        if (!int_planes(side[a].foot, unit_vector(across))) return 0;
        if (blend1_module_header.on(35)) trace_pos("\tnext try ", pos);
        if ((pos - before).len() < resabs * 0.00001) {
            project_dir(0);
            project_dir(1);
            return set_param();
        }
    }
    return 0;
}

// Moves the cross plane along off_dir to a place set by the end surface, then solves for the ball
// there. negate picks the opposite side of the crossing and reverses extra too.
int off_sfsf_pos::find_offset(const surface& end_surface, int negate, double extra) {
    side[0].guess = side[0].parameter;
    side[1].guess = side[1].parameter;
    if (fresh_source(source)) source = "normal plane";
    if (blend1_module_header.on(35)) {
        vorn_printf("off_sfsf_pos::find_offset\n\tend surface: ");
        end_surface.debug("", debug_file_ptr);
        trace_pos("\n\tinitial guess ", pos);
    }
    // Rejects the zero off_dir that int_planes and merged contacts leave behind, since no line can
    // be drawn along it.
    if (off_dir.len() < 0.5) return 0;
    straight line(pos, off_dir, 1.0);
    curve_surf_int* hits = int_cur_sur(line, end_surface, curve_bounds(line));
    if (!hits) return 0;
    const curve_surf_int* best = hits;
    // The line starts at pos, so the smallest absolute parameter is the nearest crossing, ahead or
    // behind.
    for (const curve_surf_int* h = hits; h; h = h->next)
        if (std::fabs(h->param) < std::fabs(best->param)) best = h;
    const position x = best->int_point;
    delete_curve_surf_ints(hits);
    const unit_vector end_normal = end_surface.point_normal(x);
    const double c = off_dir % end_normal;
    // The shift is the ball's diameter times the sine of the angle between off_dir and the end
    // normal, plus extra. With radius 3 and c = 0.8 the sine is 0.6 and the shift 3.6; a square-on
    // end surface gives extra alone. The max guards the root against c slightly above 1 by
    // rounding.
    double s = 2.0 * std::fabs(side[0].offset) * std::sqrt(std::max(0.0, 1.0 - c * c)) + extra;
    if (negate) s = -s;
    const position target = x + s * off_dir;
    const unit_vector target_normal = off_dir;
    for (int iteration = 0; iteration < solver_iteration_limit; ++iteration) {
        const position before = pos;
        if (!point_perp(0) || !point_perp(1) || !int_planes(target, target_normal)) return 0;
        if (blend1_module_header.on(35)) trace_pos("\tnext try ", pos);
        if ((pos - before).len() < resabs * 0.001) {
            project_dir(0);
            project_dir(1);
            if (side[0].dir.len() == 0.0 || side[1].dir.len() == 0.0) return 0;
            return set_param();
        }
    }
    return 0;
}

// Finds how the contact on side k moves when the centre moves along off_dir, and stores it in dir.
// pos, foot, norm and off_dir must belong to the same solved state. Failure returns 0 with dir set
// to zero.
int off_sfsf_pos::project_dir(int k) {
    surf_data& s = side[k];
    surf_princurv curvature;
    if (s.on_extension && s.extension) {
        // An extension is a plane, so both curvatures are zero and two perpendicular directions in
        // it will do.
        curvature = surf_princurv{perp(s.norm), 0.0, unit_vector(s.norm * perp(s.norm)), 0.0};
    } else {
        curvature = s.surf->point_prin_curv(s.foot, &s.parameter);
    }
    if (s.norm.len() <= resnor) {
        s.dir = vector(0, 0, 0);
        return 0;
    }
    const double h = (pos - s.foot) % s.norm;
    // Each principal direction is scaled by its own factor: with curvature 0.5 and h = 2 the
    // factor is 2 and the contact moves half as fast as the centre. A factor near zero means the
    // centre sits at a centre of curvature, where the contact's motion is undefined.
    const double a = curvature.cur1 * h + 1.0, b = curvature.cur2 * h + 1.0;
    if (std::fabs(a) < resnor || std::fabs(b) < resnor) {
        s.dir = vector(0, 0, 0);
        return 0;
    }
    s.dir = ((off_dir % curvature.dir1) / a) * curvature.dir1 + ((off_dir % curvature.dir2) / b) * curvature.dir2;
    if (blend1_module_header.on(40)) vorn_printf("\n\tproject_dir called index=%d r=%g", k, h);
    return 1;
}

// Newton search for the guide parameter whose point lies in the plane through pos normal to
// off_dir. Without a guide it succeeds and leaves param alone. It fails if the guide runs within
// that plane, because then a parameter step changes nothing.
int off_sfsf_pos::set_param() {
    if (!guide) return 1;
    for (int iteration = 0; iteration < guide_iteration_limit; ++iteration) {
        position e;
        vector de;
        guide->eval(param, e, &de);
        const double d = (pos - e) % off_dir;
        if (std::fabs(d) < resabs) {
            if (blend1_module_header.on(30)) {
                trace_pos("\nParam for ", pos);
                vorn_printf(" is %g\n", param);
            }
            return 1;
        }
        const double denom = de % off_dir;
        if (blend1_module_header.on(40))
            vorn_printf("\n\toff_sfsf_pos::set_param param=%g dist=%g denom=%g", param, d, denom);
        if (std::fabs(denom) < resabs) return 0;
        const double value = param + d / denom;
        if (guide_range && value < guide_range->start_pt()) {
            // The first overshoot is clamped to the range end; if the step from that end still
            // points outside, the extrapolated value is accepted. With a range ending at 10, a
            // step to 12 is cut to 10, and a following step to 10.5 is returned, so param may lie
            // outside guide_range.
            if (param == guide_range->start_pt()) {
                param = value;
                return 1;
            }
            param = guide_range->start_pt();
        } else if (guide_range && value > guide_range->end_pt()) {
            if (param == guide_range->end_pt()) {
                param = value;
                return 1;
            }
            param = guide_range->end_pt();
        } else {
            param = value;
        }
    }
    return 0;
}

namespace {

// A boundary line of the support with its foot from p.
struct boundary_candidate {
    std::unique_ptr<curve> line;
    position foot;
    unit_vector tangent;
    double distance = 0.0;
};

bool make_candidate(curve* line, const position& p, boundary_candidate& out) {
    // Ownership is taken before the checks, so a rejected line is still freed.
    out.line.reset(line);
    if (!line) return false;
    const interval r = line->param_range();
    if (!(r.length() > 0.0)) return false;
    line->point_perp(p, out.foot, out.tangent);
    out.distance = (p - out.foot).len();
    return true;
}

}  // namespace

// Builds the extension for side a: picks the boundary line nearest pos, solves for the ball
// touching it, and wraps that ball in a tangent plane surface. recurse allows one nested build for
// the other side. On failure it returns with side[a].extension untouched.
void off_sfsf_pos::find_extension(int a, int recurse) {
    if (blend1_module_header.on(35)) {
        vorn_printf("off_sfsf_pos::find_extension( %d )\n", a);
        trace_pos("\tinitial guess ", pos);
    }
    const surface& sf = *side[a].surf;
    const interval u = sf.param_range_u(), v = sf.param_range_v();
    boundary_candidate best;
    bool have = false;
    // A closed or unbounded direction has no edge to extend from, so it contributes no candidates.
    if (!sf.closed_u() && u.finite()) {
        for (double at : {u.start_pt(), u.end_pt()}) {
            boundary_candidate c;
            if (!make_candidate(sf.v_param_line(at), pos, c)) return;
            if (!have || c.distance < best.distance) {
                best = std::move(c);
                have = true;
            }
        }
    }
    if (!sf.closed_v() && v.finite()) {
        for (double at : {v.start_pt(), v.end_pt()}) {
            boundary_candidate c;
            if (!make_candidate(sf.u_param_line(at), pos, c)) return;
            const bool nearer = !have || c.distance < best.distance - resabs;
            // Near a corner two edges can be equally far away, and the one pos lies more squarely
            // across wins. For a point 3 beyond in u and 1 beyond in v, the part along the u edge
            // is 1 and along the v edge 3, so the u edge is kept.
            const bool tie_more_across = have && std::fabs(c.distance - best.distance) <= resabs &&
                                         std::fabs(best.tangent % (pos - best.foot)) >
                                             std::fabs(c.tangent % (pos - c.foot));
            if (nearer || tie_more_across) {
                best = std::move(c);
                have = true;
            }
        }
    }
    if (!have) return;
    auto boundary = std::make_unique<off_sfsf_pos>(*this);
    boundary->next = nullptr;
    boundary->source = extension_label[a];
    surf_data& s = boundary->side[a];
    par_pos found;
    sf.point_perp(best.foot, s.foot, s.norm, nullptr, &found);
    s.parameter = found;
    // Starts the pinned solve with the centre directly over the boundary contact.
    boundary->pos = s.foot + s.offset * s.norm;
    boundary->find_offset(a, *best.line);
    const int b = 1 - a;
    // The ball on this edge also overran the other support. That side's extension is built with
    // recurse 0, so nesting stops there, and the pinned solve is repeated because the first one
    // used only the edge foot on side b.
    if (boundary->side[b].on_extension && !boundary->side[b].extension) {
        if (!recurse) return;
        boundary->find_extension(b, 0);
        if (!boundary->side[b].extension) return;
        boundary->find_offset(a, *best.line);
        side[b].extension = boundary->side[b].extension;
    }
    // release hands the boundary position to the extension surface, whose destructor deletes it.
    side[a].extension = new extension_surface(a, boundary.release());
    if (blend1_module_header.on(35)) {
        vorn_printf("New extension surface %d:\n\t", a);
        side[a].extension->debug("\t", debug_file_ptr);
    }
}

// Takes ownership of boundary_point, which must already hold a solved contact on the given side.
// The first derivatives at that contact are kept so that point_perp can continue the parameters
// past the edge.
extension_surface::extension_surface(int side, off_sfsf_pos* boundary_point)
    : boundary_point_(boundary_point), side_(side) {
    const surf_data& s = boundary_point_->side[side];
    tangent_plane_ = new plane(s.foot, s.norm);
    position p;
    vector first[2];
    s.surf->eval(s.parameter, p, first);
    derivs_[0] = first[0];
    derivs_[1] = first[1];
}

extension_surface::~extension_surface() {
    delete tangent_plane_;
    delete boundary_point_;
}

// Projects p onto the tangent plane and extrapolates the surface parameters linearly from the
// boundary contact. The incoming guess is not needed, since the answer is direct.
void extension_surface::point_perp(const position& p, position& foot, unit_vector& normal, const par_pos&,
                                   par_pos* found) const {
    const unit_vector& n = tangent_plane_->normal();
    foot = p - ((p - tangent_plane_->root_point()) % n) * n;
    normal = n;
    if (!found) return;
    const vector& su = derivs_[0];
    const vector& sv = derivs_[1];
    const double uu = su % su, vv = sv % sv, uv = su % sv;
    // A vanishing derivative leaves no scale for one parameter, so the contact's own parameters
    // are returned.
    if (uu <= 0.0 || vv <= 0.0) {
        *found = boundary_point_->side[side_].parameter;
        return;
    }
    // Builds vectors that read off u and v separately even when su and sv are not square to each
    // other. With su = (2,0,0) and sv = (1,1,0), eu is (0.5,-0.5,0) and ev is (0,1,0); a
    // displacement (3,1,0) then gives 1 in u and 1 in v.
    const vector eu0 = su - (uv / vv) * sv, ev0 = sv - (uv / uu) * su;
    const vector eu = eu0 / (eu0 % su), ev = ev0 / (ev0 % sv);
    // Measured from the ball centre, not the contact. Any part along the surface normal drops out,
    // because eu and ev lie in the tangent plane.
    const vector d = p - boundary_point_->pos;
    const par_pos base = boundary_point_->side[side_].parameter;
    *found = par_pos(base.u + d % eu, base.v + d % ev);
}

void extension_surface::debug(const char* leader, FILE* fp) const { tangent_plane_->debug(leader, fp); }
