// The mitre surface of two equal blends meeting at a body vertex: the test that they can be
// mitred, the medial curve of the two edge curves (straight lines and circles), the surface
// swept from it, and the intersection helpers of the mitre (docs/blending.md, "Mitres").
#include "rondix/mitre_surfaces.hxx"

#include <cmath>
#include <memory>

#include "../blend_trace.hxx"
#include "crossor/surf_surf.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/sheet_face_topology.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }

// Writes to debug_file_ptr without testing the trace level itself, so callers keep it inside a
// tracing() test.
void trace_pos(const char* title, const position& p) {
    vorn_fprintf(debug_file_ptr, "%s", title);
    blend_trace::debug_position(p, debug_file_ptr);
}

// The type test comes first because the cast is valid for an ellipse only. The ratio must equal
// 1.0 exactly; an ellipse that is only nearly round gets no medial curve in find_medial_curve.
bool is_circle(const curve* c) {
    return c->type() == ellipse_type && static_cast<const ellipse*>(c)->radius_ratio() == 1.0;
}

// The meeting point of the tangent lines (p1, d1) and (p2, d2); false when they are parallel
// (the apex is then undefined and no conic is made).
bool tangent_apex(const position& p1, const unit_vector& d1, const position& p2, const unit_vector& d2,
                  position& apex) {
    // Solves for the point on the first line nearest the second, which is their meeting point when
    // they are coplanar. With p1 = (0,0), d1 = (1,0), p2 = (2,2), d2 = (0,1), c is 0, den is -1
    // and v is (-2,-2), so the step along d1 is 2 and the apex is (2,0). Flipping the sign of
    // either direction gives the same apex, so callers need not orient their tangents.
    double c = d1 % d2;
    double den = c * c - 1.0;
    if (std::fabs(den) < resnor) return false;
    vector v = p1 - p2;
    apex = p1 + d1 * (((v % d1) - (v % d2) * c) / den);
    return true;
}

// A conic intcurve from p_plus through its apex to p_minus, parameterised on [0, 1].
curve* rho_conic(const position& p_plus, const position& apex, const position& p_minus, double rho) {
    // Passes on a failed construction as null. The [0, 1] range matters later: find_mitre_surface
    // samples the swept surface at parameter 0.5 and expects the middle of the conic there.
    bs3_curve bs = bs3_curve_make_rho_conic(p_plus, apex, p_minus, rho, 0.0);
    if (bs == nullptr) return nullptr;
    bs3_curve_reparam(0.0, 1.0, bs);
    return new intcurve(bs, 0.0);
}

// The medial conic of a straight and a circle or of two circles from its points at +L and
// -L; the two point finders are passed in.
template <class PointAt>
curve* medial_conic(const position& pos, const unit_vector& bisector, double length, PointAt point_at,
                    bool use_rho, const curve* this_cur, const curve* other_cur) {
    // Both finders start from the vertex and the bisector, which they use to decide on which
    // branch of the medial curve to look. The end points and their tangents then fix the conic's
    // control triangle, and rho fixes how far it bulges towards the apex.
    position p_plus = pos, p_minus = pos;
    unit_vector d_plus = bisector, d_minus = bisector;
    int ok_plus = point_at(+length, p_plus, d_plus);
    int ok_minus = point_at(-length, p_minus, d_minus);
    if (!ok_plus && !ok_minus) return nullptr;
    position apex;
    if (!tangent_apex(p_plus, d_plus, p_minus, d_minus, apex)) return nullptr;
    // A rho of 0.5 gives a parabola, which is the exact curve equidistant from a line and a
    // circle. Two circles give an ellipse or a hyperbola instead, so for them use_rho has find_rho
    // work the value out.
    double rho = 0.5;
    if (use_rho && !find_rho(this_cur, other_cur, p_plus, p_minus, apex, rho)) return nullptr;
    return rho_conic(p_plus, apex, p_minus, rho);
}

}  // namespace

// Returns null at the first condition for an equal mitre that fails; otherwise it hands copies of
// the edge curves to find_mitre_surface and returns a newly allocated surface to the caller.
// this_coedge has to end at the vertex where other_coedge starts, because the position and both
// curve parameters are taken at that meeting point.
surface* find_bl_mitre_surface(COEDGE* this_coedge, COEDGE* other_coedge) {
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\n\nfind_bl_mitre_surface called for this_coedge ");
        debug_pointer(this_coedge, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " and other_coedge ");
        debug_pointer(other_coedge, debug_file_ptr);
    }
    if (this_coedge == nullptr || other_coedge == nullptr || this_coedge->end() != other_coedge->start()) return nullptr;
    EDGE* this_edge = this_coedge->edge();
    EDGE* other_edge = other_coedge->edge();
    ATTRIB_FFBLEND* this_att = find_ffblend(this_edge);
    ATTRIB_FFBLEND* other_att = find_ffblend(other_edge);
    if (this_att == nullptr || other_att == nullptr) return nullptr;
    for (ATTRIB_FFBLEND* a : {this_att, other_att})
        if (!is_ATTRIB_CONST_ROUND(a) && !is_ATTRIB_CONST_CHAMFER(a)) return nullptr;
    // Compared in the coedges' directions, then turned back.
    if (this_coedge->sense() == REVERSED) this_att->reverse();
    if (other_coedge->sense() == REVERSED) other_att->reverse();
    // The answer is kept in a variable so that both attributes are turned back before any return.
    // Leaving between the two pairs of reversals would leave the attributes on the edges reversed.
    bool equal = *this_att == *other_att;
    if (this_coedge->sense() == REVERSED) this_att->reverse();
    if (other_coedge->sense() == REVERSED) other_att->reverse();
    if (!equal) return nullptr;
    double size = this_att->blend_size(1);

    COEDGE* this_partner = this_coedge->partner();
    COEDGE* other_partner = other_coedge->partner();
    if (this_partner == nullptr || other_partner == nullptr) return nullptr;
    for (COEDGE* c : {this_coedge, this_partner, other_coedge, other_partner}) {
        FACE* f = c->loop()->face();
        if (f->geometry() == nullptr || f->geometry()->equation().type() == spline_type) return nullptr;
    }
    for (EDGE* e : {this_edge, other_edge})
        if (e->geometry() == nullptr || e->geometry()->equation().type() == intcurve_type) return nullptr;

    // The signed angle between the two face normals, measured about the coedge direction, with the
    // sine part first and the cosine part second. The sign separates convex from concave edges, so
    // two edges with equal but opposite angles do not match.
    auto edge_angle = [](COEDGE* c) {
        unit_vector na = coedge_mid_norm(c), nb = coedge_mid_norm(c->partner());
        unit_vector d = coedge_mid_dir(c);
        return std::atan2((na * nb) % d, na % nb);
    };
    double angle_this = edge_angle(this_coedge), angle_other = edge_angle(other_coedge);
    if (tracing(40))
        vorn_fprintf(debug_file_ptr, "\ntesting angles at edge mid pts: this=%.10g other=%.10g", angle_this, angle_other);
    // The angle difference times the blend size is an arc length, so it can be held against the
    // distance tolerance: 0.001 radians at size 10 is an error of 0.01.
    if (std::fabs(angle_this - angle_other) * size > resabs) return nullptr;
    // When both coedges lie on one face, that face is common to both blends and the faces across
    // the edges are compared. Otherwise the coedges' own faces are compared.
    FACE* fa = this_coedge->loop()->face();
    FACE* fc = other_coedge->loop()->face();
    vector cross_diff = fa == fc ? coedge_mid_cross(this_partner) - coedge_mid_cross(other_partner)
                                 : coedge_mid_cross(this_coedge) - coedge_mid_cross(other_coedge);
    if (cross_diff.len() * size * size > resabs) return nullptr;

    std::unique_ptr<curve> this_cur(this_edge->geometry()->equation().make_copy());
    std::unique_ptr<curve> other_cur(other_edge->geometry()->equation().make_copy());
    // The coedge sense is relative to the edge and the edge sense relative to the curve, so the
    // two cancel when equal: a reversed coedge on a reversed edge already runs along the curve.
    // Only the copies are negated, so the edges' own geometry stays as it is.
    if (this_coedge->sense() != this_edge->sense()) this_cur->negate();
    if (other_coedge->sense() != other_edge->sense()) other_cur->negate();
    // A circle supplies the normal of the plane in which the mitre is built. Two straight edges
    // have none of their own, so it comes from the cross product of their directions at the
    // vertex.
    unit_vector common_norm;
    if (this_cur->type() == ellipse_type)
        common_norm = static_cast<const ellipse*>(this_cur.get())->normal();
    else if (other_cur->type() == ellipse_type)
        common_norm = static_cast<const ellipse*>(other_cur.get())->normal();
    else
        common_norm = normalise(coedge_end_dir(this_coedge) * coedge_start_dir(other_coedge));
    // Negating a curve negates its parameter, and a reversed coedge swaps the ends of the edge.
    // For an edge with parameters 2 to 5, a reversed this_coedge ends at -2 and a reversed
    // other_coedge starts at -5.
    double this_param = this_coedge->sense() == FORWARD ? this_edge->end_param() : -this_edge->start_param();
    double other_param = other_coedge->sense() == FORWARD ? other_edge->start_param() : -other_edge->end_param();
    if (tracing(40))
        vorn_fprintf(debug_file_ptr, "\n\tfind_bl_mitre_surface: this_par %g other_par %g", this_param, other_param);
    return find_mitre_surface(this_cur.get(), other_cur.get(), this_coedge->end()->geometry()->coords(), common_norm,
                              this_param, other_param, size);
}

// The mitre surface contains the medial curve and the direction common_norm. A straight medial
// curve gives a plane, a conic one gives a spline surface, and the normal is turned to agree with
// this_cur's direction at the vertex. The caller owns the result, which is null when no medial
// curve exists.
surface* find_mitre_surface(const curve* this_cur, const curve* other_cur, const position& pos,
                            const unit_vector& common_norm, parameter this_param, parameter other_param,
                            double section_size) {
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nfind_mitre_surface called:");
        vorn_fprintf(debug_file_ptr, "\n\tthis_param %.10g other_param %.10g", double(this_param), double(other_param));
    }
    std::unique_ptr<curve> medial(find_medial_curve(this_cur, other_cur, pos, common_norm, this_param, other_param,
                                                    interval(-section_size, section_size)));
    if (medial == nullptr) return nullptr;
    unit_vector this_dir = this_cur->eval_direction(this_param);
    surface* result = nullptr;
    if (medial->type() == straight_type) {
        // With this_cur along x, other_cur along y and common_norm along z, the medial line runs
        // along (-1,1)/√2. The cross product is then (-1,-1)/√2, which points against x, so it is
        // flipped to (1,1)/√2.
        unit_vector normal = normalise(common_norm * static_cast<const straight*>(medial.get())->direction());
        if (normal % this_dir < 0) normal = -normal;
        result = new plane(pos, normal);
    } else if (medial->type() == intcurve_type) {
        bs3_curve translated = bs3_curve_copy(static_cast<const intcurve*>(medial.get())->get_int_cur().cur());
        bs3_curve_trans(translated, translate_transf(-section_size * common_norm));
        straight along(pos, common_norm, 1.0);
        bs3_curve line = bs3_curve_make_str(along, -1.1 * section_size, 1.1 * section_size, 0.0);
        if (line != nullptr) {
            // Gives the line the same [0, 1] range as the conic, so that (0.5, 0.5) below falls in
            // the middle of the surface when the normal is tested.
            bs3_curve_reparam(0.0, 1.0, line);
            bs3_surface sum = bs3_surface_sum_curves(translated, line, 0.0);
            bs3_curve_delete(line);
            if (sum != nullptr) {
                auto* s = new spline(sum, 0.0);
                if (s->eval_normal(par_pos(0.5, 0.5)) % this_dir < 0) s->negate();
                result = s;
            }
        }
        bs3_curve_delete(translated);
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nfind_mitre_surface returning%s", result ? "" : " null");
    return result;
}

// Picks the form of the medial curve from the types of the two curves. Straight and circular
// curves in a common plane are handled; other pairs give null, which callers must expect. A
// straight result passes through pos, and the caller owns whatever is returned.
curve* find_medial_curve(const curve* this_cur, const curve* other_cur, const position& pos,
                         const unit_vector& common_norm, parameter this_param, parameter other_param,
                         interval range) {
    // This is the full length of the range, not half of it. find_mitre_surface passes (-size,
    // size), so for size 3 the conic's ends are sought at offsets +6 and -6.
    double length = range.length();
    unit_vector this_dir = this_cur->eval_direction(this_param);
    unit_vector other_dir = other_cur->eval_direction(other_param);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nfind_medial_curve called:");
        vorn_fprintf(debug_file_ptr, "\n\tthis_param %.10g other_param %.10g", double(this_param), double(other_param));
    }
    // The sum of directions vanishes when the curves double back on each other, and normalising it
    // would then fail, so other_dir stands in as the bisector. Scaling by length turns the angular
    // test into a distance test.
    bool opposed = (this_dir + other_dir).len() * length < resabs;
    unit_vector bisector = opposed ? other_dir : normalise(this_dir + other_dir);
    int this_type = this_cur->type(), other_type = other_cur->type();
    curve* result = nullptr;
    if (this_type == straight_type && other_type == straight_type) {
        // The medial line of two straight edges lies in their plane, at right angles to the
        // bisector of the two travel directions. Opposed lines have no such bisector and give
        // null.
        if (!opposed) result = new straight(pos, normalise(common_norm * bisector), 1.0);
    } else if ((this_type == straight_type && other_type == ellipse_type) ||
               (this_type == ellipse_type && other_type == straight_type)) {
        bool this_str = this_type == straight_type;
        const curve* str = this_str ? this_cur : other_cur;
        const curve* cir = this_str ? other_cur : this_cur;
        const unit_vector& d = static_cast<const straight*>(str)->direction();
        // The straight line must lie in the plane of common_norm, judged by its drift over the
        // given length, since the point finder works within the circle's plane.
        if (is_circle(cir) && std::fabs(d % common_norm) * length <= resabs) {
            // With equal directions the line common_norm × bisector runs across both curves. For
            // curves both along x and a normal along z it is the y axis, and the mitre plane then
            // has its normal along x.
            if (same_dir(this_dir, other_dir, 1.0 / length)) {
                // Tangent at the vertex: the medial line runs along the common tangent, so the
                // mitre plane is the one across it (docs/blending.md, "Mitres").
                result = new straight(pos, normalise(common_norm * bisector), 1.0);
            } else {
                auto point_at = [&](double offset, position& p, unit_vector& dir) {
                    return get_pos_and_dir_for_strcir(str, cir, this_str ? 1 : 0, offset, p, dir);
                };
                result = medial_conic(pos, bisector, length, point_at, false, this_cur, other_cur);
            }
        }
    } else if (this_type == ellipse_type && other_type == ellipse_type && is_circle(this_cur) && is_circle(other_cur)) {
        auto* c1 = static_cast<const ellipse*>(this_cur);
        auto* c2 = static_cast<const ellipse*>(other_cur);
        if ((c1->normal() * c2->normal()).len() * length < resabs) {
            // For equal radii and matching normals, points at equal offsets from both circles are
            // equally far from the two centres. That locus is a straight line through the vertex,
            // so no conic is needed.
            if (std::fabs(c1->major_radius() - c2->major_radius()) < resabs && c1->normal() % c2->normal() > 0) {
                result = new straight(pos, normalise(common_norm * bisector), 1.0);
            } else {
                auto point_at = [&](double offset, position& p, unit_vector& dir) {
                    return get_pos_and_dir_for_circir(this_cur, other_cur, offset, p, dir);
                };
                result = medial_conic(pos, bisector, length, point_at, true, this_cur, other_cur);
            }
        }
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nfind_medial_curve returning%s", result ? "" : " null");
    return result;
}

// Offsets the line and the circle sideways by the same signed amount and intersects them; the
// result is a point of the medial curve. pos goes in as the vertex, which selects the root, and
// comes out as the new point. On a return of 0 pos is unchanged, though dir may already have been
// overwritten. The caller must have checked the curve types, as the casts do not.
int get_pos_and_dir_for_strcir(const curve* str, const curve* cir, int this_str, double offset, position& pos,
                               unit_vector& dir) {
    auto* circle = static_cast<const ellipse*>(cir);
    auto* line = static_cast<const straight*>(str);
    const position& c = circle->centre();
    const unit_vector& n = circle->normal();
    const vector& m = circle->major_axis();
    double r = m.len();
    const unit_vector& d = line->direction();
    const position& root = line->root_point();
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nget_pos_and_dir_for_strcir given offset %g %s\n\tpos ", offset,
                     this_str ? "this_str" : "");
        blend_trace::debug_position(pos, debug_file_ptr);
    }
    // The tangent of the circle at pos in the circle's own direction, up to its length.
    vector t = (c - pos) * n;
    if (t.len() < resabs) return 0;  // pos at the centre: the circle's direction is undefined
    vector s = d + normalise(t);
    bool root_sign = false;
    if (s.len() * r < resabs) {
        dir = d;
        root_sign = this_str != 0;
    } else {
        dir = normalise(n * s);
        // The sign of the turn from the line to the circle tells on which side of the centre's
        // foot the vertex lies. For a circle of radius 5 about the origin and the line y = -3
        // along x, the vertex (4,-3) has tangent (3,4)/5, the turn is positive, and the root ahead
        // along d is taken.
        root_sign = ((d * normalise(t)) % n) < 0;
    }
    // The foot of the centre on the line, moved by offset along n × d. The root is measured from
    // here.
    position e = root + ((c - root) % d) * d + offset * (n * d);
    // This vector points from the end of the major axis back to the centre, so a positive offset
    // shrinks the circle: radius 5 and offset 2 give f = 3.
    vector towards = n * (n * m);
    if (towards.len() < resabs) return 0;
    double f = (m + offset * normalise(towards)).len();
    // The squared half chord that the offset line cuts from the offset circle. In the example of
    // the line y = -3 with offset 2, e is (0,-1) and h is 9 - 1 = 8, so the point is about
    // (2.83,-1). A clearly negative h means no intersection; one within tolerance of zero means
    // they touch, and e itself is the point.
    double h = f * f - (e - c).len_sq();
    if (h < -resabs * resabs) return 0;
    if (h > resabs * resabs) e = e + (root_sign ? -std::sqrt(h) : std::sqrt(h)) * d;
    vector t2 = (c - e) * n;
    if (t2.len() < resabs) return 0;
    pos = e;
    vector s2 = d + normalise(t2);
    dir = s2.len() * r >= resabs ? normalise(n * s2) : d;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\n\tget_pos_and_dir_for_strcir returning T");
        trace_pos("\n\tpos ", pos);
    }
    return 1;
}

// Grows or shrinks both circles by offset and intersects them, keeping to the vertex's side of the
// line of centres. As in the line and circle case, pos changes on success only, while dir may be
// overwritten on failure. The circles are expected to be coplanar, with parallel or opposite
// normals.
int get_pos_and_dir_for_circir(const curve* this_cir, const curve* other_cir, double offset, position& pos,
                               unit_vector& dir) {
    auto* e1 = static_cast<const ellipse*>(this_cir);
    auto* e2 = static_cast<const ellipse*>(other_cir);
    const position &c1 = e1->centre(), &c2 = e2->centre();
    const unit_vector &n1 = e1->normal(), &n2 = e2->normal();
    double r1 = e1->major_radius(), r2 = e2->major_radius();
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nget_pos_and_dir_for_circir given offset %g\n\tpos ", offset);
        blend_trace::debug_position(pos, debug_file_ptr);
    }
    vector t1v = (c1 - pos) * n1, t2v = (c2 - pos) * n2;
    if (t1v.len() < resabs || t2v.len() < resabs) return 0;
    unit_vector t1 = normalise(t1v), t2 = normalise(t2v);
    // Records on which side of the line of centres the vertex lies, because the two offset circles
    // generally meet once on either side and the medial curve must stay on the vertex's branch.
    bool side = ((c2 - c1) * (pos - c1)) % n1 > resabs * resabs;
    vector s = t1 + t2;
    if (s.len() * (r1 + r2) * 0.5 < resabs) {
        dir = t1;
        return 0;
    }
    double d = (c2 - c1).len();
    // The circles' centres coincide: no point is found (tested before dividing by d).
    if (d < resabs) return 0;
    dir = normalise(n1 * s);
    // t1 × n1 points outwards, so the first radius grows with a positive offset. The second is
    // judged against n1 too, so it grows when the normals agree and shrinks when they are
    // opposite: radii 5 and 3 with offset 1 become 6 and 4, or 6 and 2.
    double a1 = ((t1 * n1) % (pos - c1)) > 0 ? r1 + offset : r1 - offset;
    double a2 = ((t2 * n1) % (pos - c2)) > 0 ? r2 + offset : r2 - offset;
    // px is the distance from c1 along the line of centres to the common chord, and py2 the
    // squared half chord. For d = 5, a1 = 4 and a2 = 3, px is 3.2, py2 is 16 - 10.24 = 5.76, and
    // the point lies 2.4 off the line.
    double px = (d * d + a1 * a1 - a2 * a2) * 0.5 / d;
    double py2 = a1 * a1 - px * px;
    if (py2 < -resabs * resabs) return 0;
    unit_vector u = normalise(c2 - c1);
    position p = c1 + px * u;
    if (py2 > resabs * resabs) {
        double py = std::sqrt(py2);
        p = p + (side ? py : -py) * normalise(n1 * u);
    }
    vector q1 = (c1 - p) * n1, q2 = (c2 - p) * n2;
    if (q1.len() < resabs || q2.len() < resabs) return 0;
    pos = p;
    t1 = normalise(q1);
    t2 = normalise(q2);
    // For unit tangents in one plane, n1 × sum and diff lie along the same line. The longer of sum
    // and diff is used, so that nearly equal or nearly opposite tangents do not leave a tiny
    // vector to normalise.
    vector sum = t1 + t2, diff = t1 - t2;
    if (t1 % t2 > 0 && (n1 * sum).len() > resnor)
        dir = normalise(n1 * sum);
    else if (diff.len() > resnor)
        dir = normalise(diff);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\n\tget_pos_and_dir_for_circir returning T");
        trace_pos("\n\tpos ", pos);
    }
    return 1;
}

// Finds where the conic crosses the line from the chord's midpoint m to the apex: that point is m
// + rho * t, and it must lie at equal signed offset from both circles. Returns 0, with rho
// untouched, when no value can be found.
int find_rho(const curve* this_cir, const curve* other_cir, const position& pos1, const position& pos2,
             const position& tan_pos, double& rho) {
    auto* e1 = static_cast<const ellipse*>(this_cir);
    auto* e2 = static_cast<const ellipse*>(other_cir);
    position m = interpolate(0.5, pos1, pos2);
    vector t = tan_pos - m, a = m - e1->centre(), b = m - e2->centre();
    double r1 = e1->major_radius(), r2 = e2->major_radius();
    // Opposite normals make one radius grow while the other shrinks, so the sum of the distances
    // to the centres is constant and the conic is an ellipse; radii 5 and 3 give a sum of 8.
    // Matching normals keep the difference constant, here 2, which is a hyperbola. Negating r2
    // lets the same equations serve both.
    bool elliptic = e1->normal() % e2->normal() < 0;
    if (elliptic) r2 = -r2;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nfind_rho: %s", elliptic ? "elliptic" : "hyperbolic");
    double tt = t % t, ta = t % a, tb = t % b, aa = a % a - r1 * r1, bb = b % b - r2 * r2, dr = r1 - r2;
    const double tiny = resabs * resabs;
    if (std::fabs(dr) < resabs) {
        // The apex lies as far from both centres along the chord's normal: no rho then.
        if (std::fabs(ta - tb) < tiny) return 0;
        rho = (bb - aa) / (ta - tb);
    } else {
        // Subtracting the two circle equations makes the offset linear in rho, offset = f * rho +
        // g. Putting that back into their average leaves the quadratic l * rho² + bq * rho + c =
        // 0.
        double f = (ta - tb) / dr;
        double g = (aa - bb) * 0.5 / dr;
        double l = tt - f * f;
        if (std::fabs(l) < tiny) return 0;  // the quadratic degenerates: no rho
        double o = r1 + r2 + g;
        double bq = (ta + tb) - (o + g) * f;
        double c = (aa + bb) * 0.5 - o * g;
        double disc = bq * bq - 4 * l * c;
        if (disc < -tiny) {
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nRHO_NOT_FOUND");
            return 0;
        }
        if (disc < tiny) {
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\ncircles touch");
            rho = -0.5 * bq / l;
        } else {
            // Take centres (-3,0) and (3,0), radii 6 and 4 with opposite normals, end points (5,0)
            // and (0,4) and apex (5,4). Then f = 1.5, g = 0.5, l = 8, bq = 16, c = -8 and disc =
            // 512, which gives v ≈ 0.414, the rho of a quarter ellipse. l may be negative, so v is
            // not necessarily the larger root; it is preferred when it lies between 0 and 1.
            double s = std::sqrt(disc);
            double v = (s - bq) * 0.5 / l, w = (-bq - s) * 0.5 / l;
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nroots are %g and %g", v, w);
            rho = v >= 0 && v <= 1 ? v : w;
        }
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nReturns rho=%g", rho);
    return 1;
}

// Turns the piece so that it runs from pos1 towards pos2 and returns 1 if it was negated. par1 and
// par2 are not negated along with it, so a caller that sees 1 has to change their signs itself.
int correct_curve_sense(surf_surf_int* piece, const position* pos1, const position* pos2, const position* near_pos,
                        parameter& par1, parameter& par2) {
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ncorrect_curve_sense called for ssj ");
        debug_pointer(piece, debug_file_ptr);
    }
    if (piece == nullptr || piece->cur == nullptr || pos1 == nullptr || pos2 == nullptr) return 0;
    curve* c = piece->cur;
    // The curve and its parameter-space curves are reversed together; turning one alone would
    // break their correspondence.
    auto reverse_piece = [&] {
        c->negate();
        if (piece->pcurve1 != nullptr) piece->pcurve1->negate();
        if (piece->pcurve2 != nullptr) piece->pcurve2->negate();
    };
    // On a closed curve that is not periodic, the direction may jump at the point where it starts
    // and ends. If pos1 is that point, the direction is taken at par2 instead.
    double check = par1;
    if (c->closed() && !c->periodic() && piece->start_term != nullptr &&
        (piece->start_term->int_point - *pos1).len() < resabs)
        check = par2;
    int result = 0;
    if (c->eval_direction(check) % (*pos2 - *pos1) < 0) {
        reverse_piece();
        result = 1;
    }
    if (tracing(40))
        vorn_fprintf(debug_file_ptr, "\n\tcurve %snegated (check_par was %g)", result ? "" : "not ", check);
    // Without near_pos only the direction matters. With it, the parameters must also increase from
    // par1 to par2: on a periodic curve of period 6.28, 5 and 1 become 5 and 7.28. An open curve
    // cannot wrap, so it is negated instead.
    if (near_pos == nullptr) return result;
    if (!result && par2 < par1) {
        if (c->periodic())
            par2 = double(par2) + c->param_period();
        else if (c->closed())
            par2 = c->param_range().end_pt();
        else {
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tcurve negated anyway");
            reverse_piece();
            result = 1;
        }
    }
    return result;
}

// Tries for a single piece through both points, then falls back to the full intersection and looks
// for one piece per point. In that case the pieces come back linked, the one through thru_pos1
// first, and the caller owns them. If either point is absent, the first piece with a curve is
// returned and par1 and par2 are not set.
surf_surf_int* curs_from_sur_sur_thru_pnt(const surface* surf_a, const surface* surf_b, const position* thru_pos1,
                                          const position* thru_pos2, const position* near_pos, box region,
                                          parameter& par1, parameter& par2) {
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\ncurs_from_sur_sur_thru_pnt:");
        for (auto [title, p] : {std::pair{"\n\tthru_pos1 is ", thru_pos1}, std::pair{"\n\tthru_pos2 is ", thru_pos2},
                                std::pair{"\n\tnear_pos is ", near_pos}}) {
            vorn_fprintf(debug_file_ptr, "%s", title);
            if (p != nullptr)
                blend_trace::debug_position(*p, debug_file_ptr);
            else
                vorn_fprintf(debug_file_ptr, "absent");
        }
    }
    if (surf_a == nullptr || surf_b == nullptr) return nullptr;
    if (thru_pos1 != nullptr && thru_pos2 != nullptr) {
        // One piece through both points, oriented and chosen by its distance from near_pos.
        surf_surf_int* one = near_pos != nullptr
                                 ? cur_from_sur_sur_thru_pnt(surf_a, surf_b, *thru_pos1, *thru_pos2, *near_pos, region,
                                                             par1, par2)
                                 : cur_from_sur_sur_thru_pnt(surf_a, surf_b, *thru_pos1, *thru_pos2, NULL_REF, region,
                                                             par1, par2);
        if (one != nullptr) return one;
    }
    surf_surf_int* all = int_surf_surf(*surf_a, nullptr, nullptr, *surf_b, nullptr, nullptr, region);
    surf_surf_int *result = nullptr, *second_piece = nullptr;
    double first_p = 0, second_p = 0;
    for (surf_surf_int* r = all; r != nullptr; r = r->next) {
        if (r->cur == nullptr) continue;
        if (thru_pos1 == nullptr || thru_pos2 == nullptr) {
            result = r;  // any curve will do
            break;
        }
        double t = 0;
        // A piece claimed for the first point is not tested for the second, so the two results are
        // different records.
        if (result == nullptr && r->cur->test_point_tol(*thru_pos1, resabs, nullptr, &t) && in_range(r, *thru_pos1, t)) {
            result = r;
            first_p = t;
        } else if (second_piece == nullptr && r->cur->test_point_tol(*thru_pos2, resabs, nullptr, &t) &&
                   in_range(r, *thru_pos2, t)) {
            second_piece = r;
            second_p = t;
        }
    }
    if (thru_pos1 != nullptr && thru_pos2 != nullptr) {
        // Half a pair is of no use: both are dropped, and the loop below then deletes the whole
        // list.
        if (result == nullptr || second_piece == nullptr) {
            result = nullptr;
            second_piece = nullptr;
        } else {
            // Two pieces, one through each point.
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\ttwo curve pieces found, one for each point");
            // Copies are passed because the function takes its parameters by reference. A negated
            // curve has its parameter negated, so a point found at 2 is then at -2.
            parameter p1 = first_p, p2 = second_p, scratch1 = first_p, scratch2 = second_p;
            if (correct_curve_sense(result, thru_pos1, thru_pos2, nullptr, scratch1, scratch2)) p1 = -first_p;
            if (correct_curve_sense(second_piece, thru_pos1, thru_pos2, nullptr, scratch1, scratch2)) p2 = -second_p;
            par1 = p1;
            par2 = p2;
        }
    }
    // Unlink the kept records, delete the rest.
    surf_surf_int* r = all;
    while (r != nullptr) {
        // The link is read before it is cleared; otherwise the rest of the list would be lost.
        surf_surf_int* next = r->next;
        r->next = nullptr;
        if (r != result && r != second_piece) delete r;
        r = next;
    }
    if (result != nullptr) result->next = second_piece;
    if (tracing(40))
        vorn_fprintf(debug_file_ptr, "\n\tcurs_from_sur_sur_thru_pnt ending with%s", result ? "" : " null curve");
    return result;
}

// Intersects the coedge's curve, extended beyond its ends, with the surface, then judges the hit
// by its place relative to the coedge. par is measured along the coedge direction. par and pos are
// written as soon as a usable hit exists, so they may have changed even when the result is 0.
int pos_from_coedge_sur(COEDGE* coedge, const surface* surf, const int& on_coedge, int before_coedge, box /*region*/,
                        const position& near_pos, parameter& par, position& pos, int& is_on_coedge) {
    if (coedge == nullptr || surf == nullptr || coedge->edge()->geometry() == nullptr) return 0;
    EDGE* e = coedge->edge();
    std::unique_ptr<curve> copy(e->geometry()->equation().make_copy());
    if (coedge->sense() != e->sense()) copy->negate();
    // The limits are removed so that hits before or beyond the edge can be found; whether they are
    // acceptable is decided at the end.
    copy->unlimit();
    parameter t = 0;
    position hit;
    if (!pos_from_cur_sur(copy.get(), surf, box::infinite(), near_pos, NULL_REF, t, hit)) return 0;
    double speed = copy->eval_deriv_len(t);
    // A curve of zero speed there gives no usable tolerance: no result.
    if (!(speed > 0)) return 0;
    // Converts the distance tolerance into a parameter tolerance: at speed 4 a parameter step of
    // resabs / 4 covers resabs in space.
    double tol = resabs / speed;
    double period = copy->param_period();
    // The range along the coedge, in the copy's parameter.
    double s = coedge->sense() == FORWARD ? e->start_param() : -e->end_param();
    double en = coedge->sense() == FORWARD ? e->end_param() : -e->start_param();
    double tv = t;
    if (period != 0) {
        // Moves the hit by whole periods towards the coedge's range, with the step count capped so
        // the loops end. For the range -5 to -2 and a period of 6.28, a hit at 3 becomes -3.28.
        for (int k = 0; k < 64 && tv < s; ++k) tv += period;
        for (int k = 0; k < 64 && tv >= en; ++k) tv -= period;
    }
    bool on = tv > s - tol && tv < en + tol;
    par = tv;
    pos = hit;
    int result = 1;
    // on_coedge may be a null reference, meaning that any hit is accepted; it must be tested
    // before its value is read. is_on_coedge is optional in the same way and is filled in this
    // case only.
    if (is_null_ref(on_coedge)) {
        if (!is_null_ref(is_on_coedge)) is_on_coedge = on ? 1 : 0;
    } else if (on_coedge) {
        result = on ? 1 : 0;
    } else if (period != 0) {
        // On a periodic curve, before and after the coedge are the same stretch, so before_coedge
        // is ignored and a hit off either end, or at an end within tolerance, is accepted.
        result = (tv < s + tol || tv > en - tol) ? 1 : 0;
    } else {
        result = (before_coedge != 0) ? (tv < s + tol) : (tv > en - tol);
    }
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\npos_from_coedge_sur ending with result %s", tf(result != 0));
    return result;
}
