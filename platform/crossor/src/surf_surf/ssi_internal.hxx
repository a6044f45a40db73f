// Shared between the intersector's source files: the pieces the closed forms and the marcher
// hand to the record builder.
#pragma once

#include <memory>
#include <vector>

#include "crossor/ssi_marching.hxx"
#include "curvix/bs2_curve.hxx"
#include "solcore/curve.hxx"
#include "solcore/surface.hxx"

// One answer of an intersection before it becomes a record: a curve with the parameter range
// that lies in the box (the curve's whole period for a closed curve inside the box), or a
// touching point (no curve).
struct ssi_piece {
    std::unique_ptr<curve> cur;
    interval range;
    bool closed = false;
    bool tangent = false;
    position point;             // the touching point when there is no curve
    ssi_end_kind start_end = ssi_end_box;
    ssi_end_kind end_end = ssi_end_box;
    bs2_curve pcur1 = nullptr;  // owned until taken
    bs2_curve pcur2 = nullptr;
    // How far each parameter curve's surface points stray from the curve's spline (at the
    // middles of the spans between the branch points): at least the fit tolerance they record.
    double pcur_fit1 = 0.0, pcur_fit2 = 0.0;
};

// The points of the surface where its normal is not defined: a cone's apex, a sphere's poles,
// the axis points of an apple or lemon torus.
std::vector<position> singular_points(const surface& s);
// The same points and, on a spline, its poles (the collapsed parameter lines, where the normal
// is not defined either): what the traced curves' directions must not be taken from the
// normals at. The spline poles are left out of singular_points, whose callers split curves and
// move marched ends there.
std::vector<position> points_without_normal(const surface& s);

// The unit direction of the curve of the two (offset) surfaces at the relaxed point q, turned
// along `spline_direction`: the normals' cross product where it is well defined, else (beside a
// point where the surfaces touch) the direction along which they stay together to second order,
// else the spline's direction in their common tangent plane. Zero when neither surface has a
// normal there.
vector ssi_curve_direction(const surface& s1, double offset1, const surface& s2, double offset2, const ssi_point& q,
                           const vector& spline_direction);

// The closed-form answers. Returns false when the pair has no closed form here (the marcher
// is used). `coincident` is set, with `same_sense`, when the surfaces are one point set.
bool ssi_closed_form(const surface& s1, const surface& s2, const box& region,
                     std::vector<ssi_piece>& out, bool& coincident, bool& same_sense);

// A traced branch as an intersection curve lying exactly on both (offset) surfaces, with
// parameter curves on both.
ssi_piece ssi_branch_curve(const ssi_branch& b, const surface& s1, const surface& s2, double offset1 = 0.0,
                           double offset2 = 0.0);

// The parameter ranges of a curve inside the box, found on samples refined by bisection; the
// whole period when it stays inside. Over a whole period of a periodic curve an arc across the
// seam is one range, unless `join_across_seam` is false.
std::vector<interval> ssi_ranges_in_box(const curve& c, const interval& range, const box& region,
                                        bool& whole, bool join_across_seam = true);

// A parameter curve through the uv points at the curve parameters t (same count).
bs2_curve fit_params(const std::vector<par_pos>& uv, const std::vector<double>& t);
// Shifts each uv by whole periods of the surface to the period nearest the previous one.
void make_continuous(std::vector<par_pos>& uv, const surface& s);

// The most surface samples one start-point search may take (docs/intersections.md); reaching
// it raises SSI_BUDGET_EXHAUSTED. Settable so that tests can reach it on small cases.
long& ssi_scan_sample_budget();

// The most steps one half of a branch may take while marching (docs/intersections.md); reaching
// it raises SSI_BUDGET_EXHAUSTED rather than ending the branch short. Settable for tests.
long& ssi_march_step_budget();

// The most Newton steps of a touch-point snap (docs/intersections.md, "Bounds and budgets"): a
// snap that reaches them beside a touch point records NO_CONVERGENCE. Settable for tests.
int& ssi_touch_snap_step_budget();
