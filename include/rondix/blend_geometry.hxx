// The values in which the geometry of one blend travels between the geometry builders and the
// sheet builders: a cross-section element (point_cur), the result of offsetting or projecting
// (point_cur_surf), a crossing with a neighbouring blend (cc_x_info) and the shared geometry of
// one face-face blend (ffblend_geom). None is an entity; none is saved.
#pragma once

#include "rondix/export.hxx"

#include <cstdio>

#include "solcore/curve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

class sphere;

enum pc_type { pc_unset = 0, pc_curve = 1, pc_point = 2 };

// One element of a blend's cross-section: a curve with its range, the surfaces it lies on and
// its parameter curves (all owned), or a single point with optional surface parameters.
class RONDIX_API point_cur {
public:
    point_cur();
    // A point at p with the degenerate range at t; uv may be NULL_REF (no parameters).
    point_cur(const position& p, double t, const par_pos& uv);
    // A curve over its whole (infinite) range; c may be NULL_REF (no curve held).
    explicit point_cur(const curve& c);
    // A curve over its range inside b (infinite without b); each reference may be NULL_REF.
    point_cur(const curve& c, const box& b, const surface& aux, const surface& other,
              const pcurve& bl, const pcurve& other_pc);
    point_cur(const curve& c, interval range, const surface& aux, const surface& other,
              const pcurve& bl, const pcurve& other_pc);
    point_cur(const point_cur& other);
    // Frees what is held, then copies `other` unless it is NULL_REF. Assigning an object to
    // itself leaves it unchanged.
    point_cur& operator=(const point_cur& other);
    ~point_cur();

    pc_type type() const { return type_; }
    int is_curve() const { return type_ == pc_curve; }
    int is_point() const { return type_ == pc_point; }
    int is_straight() const;
    int is_circle() const;

    // Curve-kind accessors: any other kind raises BL_POINT_CUR.
    const curve* cur() const;
    const surface* aux_surf() const;
    const surface* other_surf() const;
    const pcurve* bl_pcur() const;
    const pcurve* other_pcur() const;
    // For a curve or a point; an unset element raises BL_POINT_CUR.
    interval range() const;
    // Point-kind accessors: any other kind raises BL_POINT_CUR. pos_uv() is NULL_REF when the
    // point has no parameters.
    position pos() const;
    const par_pos& pos_uv() const;

    // Curve-kind setters store a copy (none for NULL_REF); other kinds raise BL_POINT_CUR.
    void set_cur(const curve& c);
    void set_aux_surf(const surface& s);
    void set_other_surf(const surface& s);
    void set_bl_pcur(const pcurve& p);
    void set_other_pcur(const pcurve& p);
    void set_range(const interval& r) { range_ = r; }
    void set_pos_uv(const par_pos& uv);

    // Reverses a curve element: curve, range (kept in the curve's base period when the curve
    // is periodic and its range finite), auxiliary surface and parameter curves.
    void negate();
    int parallel(const point_cur& other) const;
    int coaxial(const point_cur& other) const;
    int on_sphere(const sphere& s) const;

    void debug(const char* leader, FILE* fp) const;

private:
    void clear();
    void copy_from(const point_cur& other);

    pc_type type_ = pc_unset;
    curve* cur_ = nullptr;
    interval range_;
    surface* aux_surf_ = nullptr;
    surface* other_surf_ = nullptr;
    pcurve* bl_pcur_ = nullptr;
    pcurve* other_pcur_ = nullptr;
    position pos_;
    bool has_uv_ = false;
    par_pos uv_;
};

enum pcs_type { pcs_unset = 0, pcs_surface = 1, pcs_point_curve = 2 };

// An offset or projection result: a surface, or a point_cur where the result degenerates.
class RONDIX_API point_cur_surf {
public:
    point_cur_surf() = default;
    explicit point_cur_surf(const point_cur& pc);
    explicit point_cur_surf(const surface& s);
    point_cur_surf(const point_cur_surf& other);
    point_cur_surf& operator=(const point_cur_surf& other);
    ~point_cur_surf();

    pcs_type type() const { return type_; }
    int is_surface() const { return type_ == pcs_surface; }
    int is_point_curve() const { return type_ == pcs_point_curve; }
    int is_point() const { return type_ == pcs_point_curve && pc_.is_point(); }
    int is_curve() const { return type_ == pcs_point_curve && pc_.is_curve(); }
    // Raise BL_POINT_CUR_SURF for the wrong kind.
    const point_cur& pc() const;
    const surface* surf() const;

    void debug(const char* leader, FILE* fp) const;

private:
    pcs_type type_ = pcs_unset;
    point_cur pc_;
    surface* surf_ = nullptr;
};

// Where a blend's spring curve crosses the curve of the neighbouring blend at one end.
class RONDIX_API cc_x_info {
public:
    cc_x_info() = default;
    // Known: no crossing.
    void set_cc_x_info();
    // Known: a crossing at p; uv may be NULL_REF, giving (0, 0).
    void set_cc_x_info(const position& p, parameter x_param, parameter cc_param, const par_pos& uv);
    int known() const { return state_ != -1; }
    int found() const { return state_ == 1; }
    const position& cc_x_pos() const { return cc_x_pos_; }
    const par_pos& uv() const { return uv_; }
    parameter x_param() const { return x_param_; }
    parameter cc_param() const { return cc_param_; }
    void debug(FILE* fp) const;

private:
    int state_ = -1;
    position cc_x_pos_;
    par_pos uv_;
    parameter x_param_;
    parameter cc_param_;
};

// The geometry of one face-face blend, shared by use count: every holder owns one use and the
// last remove() deletes it.
class RONDIX_API ffblend_geom {
public:
    ffblend_geom();
    // Copies the three elements and the surface (none for null; the caller keeps surf).
    ffblend_geom(point_cur left, point_cur right, point_cur spine, surface* surf);
    ffblend_geom(const ffblend_geom&) = delete;
    ffblend_geom& operator=(const ffblend_geom&) = delete;

    // Both do nothing on a null object; add returns the same pointer.
    ffblend_geom* add();
    void remove();
    int use_count() const { return uc_; }

    surface* blend_surf = nullptr;
    point_cur spine;
    point_cur left_spring;
    point_cur right_spring;
    cc_x_info start;
    cc_x_info end;

    void debug(FILE* fp) const;

private:
    ~ffblend_geom();
    int uc_ = 1;
};
