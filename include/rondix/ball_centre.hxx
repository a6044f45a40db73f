// Ball centres of a constant round: a point at given offsets from two support surfaces, with
// its feet, normals, surface parameters and foot directions, solved in a cross plane, with one
// contact pinned to a curve, or at an end surface. Supports are continued past their boundary
// by tangent-plane extensions. Choices: docs/blending.md, "Marched rounds".
#pragma once

#include "rondix/export.hxx"

#include <cstdio>

#include "solcore/values.hxx"

class curve;
class plane;
class surface;
class extension_surface;

// One support of a ball centre. The surface and the extension are not owned.
class RONDIX_API surf_data {
public:
    surf_data() = default;
    surf_data(const surface* sf, double off) : surf(sf), offset(off) {}
    void debug(const char* leader, FILE* fp) const;

    const surface* surf = nullptr;
    double offset = 0.0;
    extension_surface* extension = nullptr;
    position foot;
    vector dir{0, 0, 0};
    unit_vector norm{0, 0, 0};
    par_pos parameter;
    int on_extension = 0;
    par_pos guess;
};

class RONDIX_API off_sfsf_pos {
public:
    off_sfsf_pos(const surface* left, const surface* right, double left_offset, double right_offset,
                 const curve* guide, const interval* guide_range);
    // A copy of *other with `next` cleared and the source "duplicate point"; a null pointer
    // raises BL_BLEND_TOO_BIG.
    explicit off_sfsf_pos(const off_sfsf_pos* other);
    off_sfsf_pos(const off_sfsf_pos&) = default;
    off_sfsf_pos& operator=(const off_sfsf_pos&) = default;

    // Cross-plane solver: the centre in the plane (pos, off_dir); param is then found on the
    // guide from the given value. 1 on success, 0 on failure (pos stays where it got to).
    int find_offset(double param);
    // The centre whose `side` contact lies on the curve c.
    int find_offset(int side, const curve& c);
    // The centre on the end surface's far side by the extra distance (the other way when
    // negate is non-zero).
    int find_offset(const surface& end_surface, int negate, double extra);
    // The direction in which the side's foot moves as the centre moves along off_dir.
    int project_dir(int side);
    // The guide-curve parameter of pos.
    int set_param();
    void debug(const char* leader, FILE* fp) const;

    off_sfsf_pos* next = nullptr;
    position pos;
    unit_vector off_dir{0, 0, 1};
    surf_data side[2];
    const curve* guide = nullptr;
    const interval* guide_range = nullptr;
    double param = 0.0;
    const char* source = "unknown source";

private:
    int point_perp(int side_index);
    int int_planes(const position& plane_point, const unit_vector& plane_normal);
    void find_extension(int side_index, int recurse);
};

// The continuation of a support past its boundary: the tangent plane at the boundary foot of a
// solved point, with the support's first derivatives there for extrapolated parameters. Owns
// its boundary point (a copy).
class RONDIX_API extension_surface {
public:
    extension_surface(int side, off_sfsf_pos* boundary_point);
    ~extension_surface();
    extension_surface(const extension_surface&) = delete;
    extension_surface& operator=(const extension_surface&) = delete;

    // Foot and normal of p on the tangent plane; `found` is the boundary parameter moved by
    // the dual components of p − q (q the boundary point's centre).
    void point_perp(const position& p, position& foot, unit_vector& normal, const par_pos& guess,
                    par_pos* found) const;
    const plane& tangent_plane() const { return *tangent_plane_; }
    off_sfsf_pos* boundary_point() const { return boundary_point_; }
    void debug(const char* leader, FILE* fp) const;

    // The march's list of extensions made while solving (each listed once).
    extension_surface* next = nullptr;

private:
    off_sfsf_pos* boundary_point_;
    int side_;
    plane* tangent_plane_;
    vector derivs_[2];
};
