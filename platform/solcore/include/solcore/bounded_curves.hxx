// Bounded curves: a curve equation taken over one stretch of its parameter, as the
// interactive construction layer works with picked and new curves. A bounded curve owns
// copies of its equation and is a temporary value; make_edge turns it into an edge of the
// model. Its parameter is normalised: 0 at the start and 1 at the end (docs/geometry.md,
// "Bounded curves").
#pragma once

#include "solcore/export.hxx"

#include <memory>

#include "curvix/bs3_curve.hxx"
#include "solcore/curve.hxx"
#include "solcore/picks.hxx"

class EDGE;

class SOLCORE_API bounded_curve {
public:
    // The equation over [start, end] of its own parameter (start < end).
    bounded_curve(const curve& equation, double start, double end);
    bounded_curve(const bounded_curve& other);
    bounded_curve& operator=(const bounded_curve& other);
    virtual ~bounded_curve();
    // A copy of the same kind.
    virtual bounded_curve* make_copy() const;

    virtual bool is_line() const { return false; }
    virtual bool is_arc() const { return false; }

    // ---- parameters ------------------------------------------------------------------
    double get_start_param() const { return 0.0; }
    double get_end_param() const { return 1.0; }
    // Whether the stretch is a whole turn of a periodic equation (a whole circle or ellipse);
    // an arc of a circle is not periodic, though its equation is (get_vorn_curve().periodic()).
    bool periodic() const;
    // The equation's period in bounded parameters (0 when not periodic): 1 for a whole turn.
    double param_period() const;
    // Conversion between bounded parameters and those of the equation. On a periodic equation
    // a curve parameter is first brought into the turn that starts at the bounded start, so
    // that points off the stretch get parameters in (1, param_period()).
    double curve_param(double t) const;
    double bounded_param(double curve_t) const;
    double curve_start() const { return start_; }
    double curve_end() const { return end_; }

    // ---- evaluation ------------------------------------------------------------------
    position get_start_pt() const;
    position get_end_pt() const;
    // Position and derivative with respect to the bounded parameter.
    void eval(double t, position& pos, vector& deriv) const;
    position eval_position(double t) const;
    unit_vector eval_direction(double t) const;
    // The parameter of the point of the stretch nearest to the pick ray's line.
    double eval_t(const pick_ray& ray) const;
    // The foot of the perpendicular from p on the whole equation (so a point beyond an end of
    // a line or an arc finds the extension), with its bounded parameter.
    void point_perp(const position& p, position& foot, double& t) const;
    double param(const position& p) const;
    // Whether p lies within resabs of the stretch itself.
    bool test_point(const position& p) const;
    // The normal of the curve's plane: an ellipse's own normal; for a straight the working
    // z axis made perpendicular to it; for other curves the normal of their plane, zero when
    // they are not planar.
    virtual unit_vector get_normal() const;

    // ---- conversions -----------------------------------------------------------------
    // The whole equation (unlimited).
    const curve& get_vorn_curve() const { return *whole_; }
    // A B-spline copy over the bounded parameter range [0, 1], for the spline layer's
    // solvers; freed with bs3_curve_delete.
    bs3_curve make_bs3_curve() const;
    // A new top-level edge on a new curve entity, from the start to the end point, with new
    // vertices (one vertex when the ends meet). A stretch of zero length raises
    // kernel_api_errmod ZERO_LENGTH.
    EDGE* make_edge() const;

protected:
    // Parameter width of resabs at the curve parameter t.
    double param_tolerance(double curve_t) const;

    std::unique_ptr<curve> whole_;  // the equation, unlimited
    double start_ = 0.0;            // the stretch, in the equation's parameter
    double end_ = 0.0;
};

class SOLCORE_API bounded_line : public bounded_curve {
public:
    bounded_line(const position& start, const position& end);
    bounded_line(const curve& equation, double start, double end) : bounded_curve(equation, start, end) {}
    bounded_curve* make_copy() const override;
    bool is_line() const override { return true; }
};

class SOLCORE_API bounded_arc : public bounded_curve {
public:
    // The ellipse about centre with the normal, major axis and radius ratio, from start_angle
    // to end_angle (the ellipse's own parameter, anticlockwise about the normal). An end not
    // past the start goes round once more; equal angles, or a sweep of a whole turn or more,
    // give the whole ellipse.
    bounded_arc(const position& centre, const unit_vector& normal, const vector& major_axis,
                double start_angle, double end_angle, double radius_ratio);
    // The circle through three points, from the first through the second to the third; with
    // `full` nonzero the whole circle starting at the first. Points on one line raise
    // kernel_geomhusk_errmod COLLINEAR_POINTS.
    bounded_arc(const position& first, const position& second, const position& third, int full);
    // The whole circle of the radius about the centre, starting on the reference direction
    // of the normal (compute_axes_from_z).
    bounded_arc(const position& centre, double radius, const unit_vector& normal);
    // The circle about centre through `from`, turning about the normal until the direction of
    // `to`; a zero turn gives the whole circle.
    bounded_arc(const position& centre, const position& from, const position& to,
                const unit_vector& normal);
    bounded_arc(const curve& equation, double start, double end) : bounded_curve(equation, start, end) {}
    bounded_curve* make_copy() const override;
    bool is_arc() const override { return true; }

    position get_center() const;
    double get_radius() const;
    vector get_major_axis() const;
    double get_radius_ratio() const;
    unit_vector get_normal() const override;
};

// A bounded elliptical arc (bounded_arc's first constructor); the caller deletes it.
SOLCORE_API bounded_arc* new_ellipse(const position& centre, const unit_vector& normal, const vector& major_axis,
                                     double radius_ratio, double start_angle, double end_angle);

// A bounded curve over the edge's range in the edge's direction: a bounded_line on a
// straight, a bounded_arc on an ellipse, a bounded_curve otherwise. With `model_space` set
// the owning body's transform is applied. Null for an edge without a curve or with an empty
// range. The caller deletes it.
SOLCORE_API bounded_curve* get_bounded_curve(EDGE* edge, int model_space);
