// The plane equation: evaluation, projection, parameters of a point, region clipping and
// boxes.
#include "solcore/plane.hxx"

#include <algorithm>
#include <cmath>

#include "geometry_internal.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

using namespace geometry_detail;

// Keeps a plane as a root, a normal and two in-plane derivative vectors, so the point at (u, v) is
// root + u * u_deriv + v * v_deriv. The constructors derive v_deriv from the normal and u_deriv;
// after that the normal is held apart, so negation can flip the side without moving a parameter.
// Queries from a point back to (u, v) share param_of_offset, and region clipping sends box corners
// through it too.
unit_vector reference_direction(const unit_vector& axis) {
    unit_vector x, y;
    compute_axes_from_z(axis, x, y);
    return x;
}

plane::plane() : plane(position(0, 0, 0), unit_vector(0, 0, 1)) {}

plane::plane(const position& root, const unit_vector& normal)
    : plane(root, normal, reference_direction(normal), false) {}

plane::plane(const position& root, const unit_vector& normal, const vector& u_deriv,
             bool reverse_v)
    : root_(root), normal_(normal), u_deriv_(u_deriv) {
    // The length of u_deriv is kept and scales both parameters: normal (0, 0, 1) with u_deriv (2,
    // 0, 0) gives v_deriv (0, 2, 0), or (0, -2, 0) when reversed.
    v_deriv_ = normal_ * u_deriv_;
    if (reverse_v) v_deriv_ = -v_deriv_;
}

surface* plane::make_copy() const { return new plane(*this); }

bool plane::equal(const surface& other) const {
    if (other.type() != plane_type) return false;
    const auto& o = static_cast<const plane&>(other);
    // The roots may differ as long as the other one lies within resabs of this plane; the
    // derivatives are not compared.
    return are_parallel(normal_, o.normal_) && std::fabs((o.root_ - root_) % normal_) <= resabs;
}

surface& plane::negate() {
    // The derivatives stay, so (u, v) keep their points while left_handed_uv changes its answer.
    normal_ = -normal_;
    return *this;
}

surface& plane::operator*=(const transf& t) {
    root_ = root_ * t;
    u_deriv_ = u_deriv_ * t;
    v_deriv_ = v_deriv_ * t;
    // The image normal keeps its side of the image derivatives: it is the transformed normal
    // (inverse transpose under shear), which agrees with u x v up to the original sign.
    normal_ = t.transform_normal(normal_);
    return *this;
}

void plane::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    pos = root_ + uv.u * u_deriv_ + uv.v * v_deriv_;
    if (first) {
        first[0] = u_deriv_;
        first[1] = v_deriv_;
    }
    if (second) second[0] = second[1] = second[2] = vector();
}

surf_princurv plane::eval_prin_curv(const par_pos&) const {
    surf_princurv c;
    c.dir1 = unit_vector(u_deriv_);
    c.dir2 = unit_vector(normal_ * c.dir1);
    return c;
}

par_pos plane::param_of_offset(const vector& offset) const {
    // Least squares in the (u_deriv, v_deriv) frame, exact for in-plane offsets.
    double a = u_deriv_ % u_deriv_, b = u_deriv_ % v_deriv_, c = v_deriv_ % v_deriv_;
    double pu = offset % u_deriv_, pv = offset % v_deriv_;
    double det = a * c - b * b;
    // Zero or parallel derivatives, as in the undefined plane, have no unique solution. Otherwise,
    // with derivatives (2, 0, 0) and (0, 2, 0), the offset (3, 4, 5) gives det 16 and the result
    // (1.5, 2); the 5 along the normal drops out.
    if (det == 0.0) return par_pos(0, 0);
    return par_pos((c * pu - b * pv) / det, (a * pv - b * pu) / det);
}

void plane::point_perp(const position& p, position& foot, unit_vector& normal,
                       surf_princurv& curvature, const par_pos*, par_pos* actual) const {
    vector offset = p - root_;
    foot = p - (offset % normal_) * normal_;
    normal = normal_;
    curvature = eval_prin_curv(par_pos());
    if (actual) *actual = param_of_offset(foot - root_);
}

par_pos plane::param(const position& p, const par_pos*) const {
    return param_of_offset(p - root_);
}

bool plane::left_handed_uv() const { return ((u_deriv_ * v_deriv_) % normal_) < 0.0; }

par_box plane::region_params(const box* region) const {
    if (!region) return par_box(interval::infinite(), interval::infinite());
    if (region->empty()) return par_box();
    if (!region->finite()) return par_box(interval::infinite(), interval::infinite());
    par_box result;
    // Parameters are linear in the point, so their extremes over the box fall on its corners.
    // Corner 5, binary 101, takes the x end, y start and z end. The whole box is projected, so the
    // result can be wider than the part of the plane inside it.
    for (int corner = 0; corner < 8; ++corner) {
        position q((corner & 1) ? region->x_range().end_pt() : region->x_range().start_pt(),
                   (corner & 2) ? region->y_range().end_pt() : region->y_range().start_pt(),
                   (corner & 4) ? region->z_range().end_pt() : region->z_range().start_pt());
        result |= param(q);
    }
    return result;
}

interval plane::param_range_u(const box* region) const {
    return limited_range_u(region_params(region).u_range());
}

interval plane::param_range_v(const box* region) const {
    return limited_range_v(region_params(region).v_range());
}

interval plane::natural_range_u() const { return interval::infinite(); }

interval plane::natural_range_v() const { return interval::infinite(); }

curve* plane::u_param_line(double v) const {
    // Passing the length of u_deriv as the scale undoes the normalising of the direction, so the
    // line's parameter is u itself. The caller owns the new curve.
    return new straight(root_ + v * v_deriv_, unit_vector(u_deriv_), u_deriv_.len());
}

curve* plane::v_param_line(double u) const {
    return new straight(root_ + u * u_deriv_, unit_vector(v_deriv_), v_deriv_.len());
}

box plane::bound(const par_box& region, const transf* t, bool) const {
    if (region.finite()) {
        box result;
        // A transformed parallelogram still has its coordinate extremes at its corners, so four
        // points are enough.
        for (int corner = 0; corner < 4; ++corner) {
            par_pos uv((corner & 1) ? region.u_range().end_pt() : region.u_range().start_pt(),
                       (corner & 2) ? region.v_range().end_pt() : region.v_range().start_pt());
            position q = eval_position(uv);
            result |= t ? q * *t : q;
        }
        return result;
    }
    // Unbounded: flat only across the axes the plane does not move along.
    vector du = t ? u_deriv_ * *t : u_deriv_, dv = t ? v_deriv_ * *t : v_deriv_;
    position origin = t ? root_ * *t : root_;
    interval axes[3];
    for (int i = 0; i < 3; ++i)
        axes[i] = (du[i] == 0.0 && dv[i] == 0.0) ? interval(origin[i]) : interval::infinite();
    return box(axes[0], axes[1], axes[2]);
}

void plane::debug(const char* leader, FILE* fp) const {
    surface::debug(leader, fp);
    if (!fp) return;
    std::fprintf(fp, "%s  root (%.10g, %.10g, %.10g) normal (%.10g, %.10g, %.10g)\n",
                 leader ? leader : "", root_.x(), root_.y(), root_.z(), normal_.x(), normal_.y(),
                 normal_.z());
}
