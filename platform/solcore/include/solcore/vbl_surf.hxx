// The n-sided vertex-blend surface: a spline-surface kind defined by n boundaries, each a curve
// over a range (or a point) with a rule for the cross tangent the surface leaves it with, and
// the fullness of the patch. Its parameter plane is the regular polygon whose sides touch the
// unit circle: corner k lies at (cos k a, sin k a) / cos a with a = pi / n, and side i runs
// from corner 2i - 1 to corner 2i + 1. The shape is a side-blended transfinite interpolation
// of the boundaries' ribbons, approximated by a B-spline over the polygon's box (see
// docs/geometry.md, "The n-sided vertex-blend surface").
#pragma once

#include "solcore/export.hxx"

#include <vector>

#include "solcore/spline.hxx"

class curve;
class pcurve;

class SOLCORE_API VBL_SURF : public spl_sur {
public:
    // How the cross tangent of a boundary is found.
    enum tangent_rule {
        no_tangent = 0,         // chord towards the patch centre
        surface_normal = 1,     // square to the normal of a surface along the boundary
        fixed_normal = 2,       // square to a given normal
        curve_plane_normal = 3, // along the normal of the boundary circle's plane
        point_normals = 4,      // a point side between two normals
    };

    explicit VBL_SURF(int n);
    VBL_SURF(const VBL_SURF& other);
    ~VBL_SURF() override;
    spl_sur* copy() const override { return new VBL_SURF(*this); }
    const char* type_name() const override { return "vblsur"; }

    int n() const { return static_cast<int>(sides_.size()); }

    // A boundary curve over [t0, t1] on the surface of pcurve p (the cross tangent lies in that
    // surface's tangent plane when `tangent` is set).
    void set_geometry(int i, const curve& c, double t0, double t1, const pcurve& p, double fullness, int tangent,
                      int s0, int s1, const unit_vector* magic);
    // A boundary given by a parameter curve alone; c, when given, is its model-space curve.
    void set_geometry(int i, const pcurve& p, int tangent, const curve* c, double fullness, int s0, int s1,
                      const unit_vector* magic);
    // A circle (or any curve when `tangent` is 0) over [t0, t1]; a circle's cross tangent runs
    // along its plane's normal.
    void set_geometry(int i, const curve& c, double t0, double t1, double fullness, int tangent, int s0 = 0,
                      int s1 = 0, const unit_vector* magic = nullptr);
    // A circle on a torus of the given centre.
    void set_geometry(int i, const curve& c, double t0, double t1, const position& centre, double fullness,
                      int tangent, int s0, int s1, const unit_vector* magic);
    // A curve whose cross tangent is square to the given normal.
    void set_geometry(int i, const curve& c, const unit_vector& normal, double t0, double t1, double fullness,
                      int tangent, int s0, int s1, const unit_vector* magic);
    // A boundary that is a point, between the normals of the sides before and after it.
    void set_geometry(int i, const position& p, const unit_vector& normal_before, const unit_vector& normal_after,
                      double fullness, int tangent, int s0, int s1, const unit_vector* magic);

    // Every side set, each side's end on the next side's start (within 10 resabs), fullness
    // positive and finite.
    int check() const;
    // The B-spline approximation within fit (resfit when not positive); the surface takes it
    // and it is returned, or null when it cannot be made. count (may be NULL_REF) gets the
    // number of evaluations.
    bs3_surface make_sur(double fit, int& count, int flag, double unused);

    // The polygon corner k and the point where side i meets the unit circle.
    par_pos corner(int k) const;
    // The exact patch at a parameter point (also outside the polygon).
    position exact_point(const par_pos& uv) const;
    // The same with the patch centre (the mean of the sides' start and middle points) given.
    position exact_point(const par_pos& uv, const position& centre) const;

    void transform(const transf& t) override;
    void save_fields() const override;
    void restore_fields() override;

    VBL_SURF() = default;

private:
    struct side {
        bool set = false;
        curve* c = nullptr;      // owned; null for a point side and for a parameter-curve side
        pcurve* pc = nullptr;    // owned
        surface* along = nullptr;  // owned: the surface a parameter curve lies on
        double t0 = 0.0, t1 = 1.0;
        position point;
        position torus_centre;
        tangent_rule rule = no_tangent;
        unit_vector n0 = unit_vector(0, 0, 0), n1 = unit_vector(0, 0, 0);
        double fullness = 1.0;
        int s0 = 0, s1 = 0;
        bool has_magic = false;
        unit_vector magic = unit_vector(0, 0, 0);
    };
    static void clear(side& s);
    static void copy_into(side& to, const side& from);
    side& start_side(int i, double fullness, int s0, int s1, const unit_vector* magic);
    position side_point(const side& s, double t) const;
    vector side_tangent(const side& s, double t) const;
    unit_vector side_normal(const side& s, double t) const;
    position centre_estimate() const;
    // The unit direction in which the neighbouring boundary runs away from side i's start
    // (at_start) or end corner; zero where that boundary does not move.
    unit_vector corner_run(int i, bool at_start) const;
    // The cross tangent of side i at the fraction s along it, turned near a smooth corner (the
    // side's smoothness flags) towards the neighbouring boundary, with the given length.
    vector smooth_corner_cross(int i, double s, const vector& cross, double length) const;

    std::vector<side> sides_;
};

// Registers the kind for restore; called by the kernel at start-up.
SOLCORE_API void link_in_VBL_SURF();
