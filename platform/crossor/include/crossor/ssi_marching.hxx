// The general surface-surface intersector: relaxation of a point onto two (optionally offset)
// surfaces, start points found by subdivision, and marching along each branch to the box, a
// surface boundary or back to its start. Used by int_surf_surf for pairs without a closed form
// and by the blending code on offset surfaces. Contract: docs/intersections.md.
#pragma once

#include "crossor/export.hxx"

#include <functional>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

// A point of an intersection with its parameters on both surfaces and the curve's unit
// tangent there, surface 1's normal x surface 2's normal (zero where the surfaces touch).
struct CROSSOR_API ssi_point {
    position pos;
    par_pos uv1;
    par_pos uv2;
    vector tangent;
};

// How a traced branch ends at one side.
enum ssi_end_kind {
    ssi_end_closed = 0,    // the branch is a closed loop
    ssi_end_box = 1,       // cut by the box
    ssi_end_boundary = 2,  // reached the edge of a surface's parameter range
    ssi_end_stuck = 3,     // the step fell below its bound (a tangent or branch point)
    ssi_end_step_bound = 4 // the number of steps reached its bound
};

// One traced branch: points in curve order (the tangent direction), closed or open.
struct CROSSOR_API ssi_branch {
    std::vector<ssi_point> points;
    bool closed = false;
    ssi_end_kind start_end = ssi_end_closed;
    ssi_end_kind end_end = ssi_end_closed;
    // Whether the surfaces touch (are tangent) along the whole branch.
    bool tangent = false;
};

// Relaxes p onto s1 offset by offset1 and s2 offset by offset2 (damped Newton steps no longer
// than `trust`), within the plane through p normal to plane_normal when given. False when it
// did not converge within resabs; the best point is returned either way.
CROSSOR_API bool ssi_relax(const surface& s1, double offset1, const surface& s2, double offset2, const position& p,
                           ssi_point& out, const vector* plane_normal = nullptr, const ssi_point* guess = nullptr,
                           double trust = 1.0);

class BOUNDED_SURFACE;
class SSI_FVAL;

class CROSSOR_API SSI {
public:
    // Intersects surf1 offset by offset1 along its normal with surf2 offset by offset2, inside
    // the region (the working box is the region cut down to the surfaces' boxes). The
    // surfaces must outlive the object.
    SSI(const surface& surf1, const surface& surf2, const box& region, double offset1 = 0.0,
        double offset2 = 0.0);
    // The form the blending code calls: the fit tolerance of the curves made (0 or less takes
    // resfit), the point tolerance (0 or less takes resabs; the relaxation converges to half
    // of resabs whatever is asked, so only a looser value matters, and none is used), three
    // flags kept for callers and not used, and the two offsets.
    SSI(const surface& surf1, const surface& surf2, const box& region, double fit_tolerance, double tolerance,
        int flag1, int flag2, int flag3, double offset1, double offset2);
    // The builders' form on bounded surfaces (crossor/ssi_function_values.hxx): the surfaces
    // are those of the bounded surfaces, which must outlive the object; the function value
    // (`ssi_fval()`) is made on them.
    SSI(BOUNDED_SURFACE* bsf1, BOUNDED_SURFACE* bsf2, const box& region, double fit_tolerance, double tolerance,
        int flag1, int flag2, int flag3, double offset1, double offset2);
    SSI(const SSI&) = delete;
    SSI& operator=(const SSI&) = delete;
    ~SSI();

    // Traces every branch (help points first) and keeps them as records in curve order,
    // replacing earlier results: curves on both offset surfaces with parameter curves, a
    // terminator at every end that is neither closed nor cut by the box. Relations are left
    // unknown (they belong to the unoffset surfaces' solids). Returns the records, which stay
    // the intersector's until remove_results hands them over.
    surf_surf_int* intersect();
    // Hands the records over to the caller (null when there are none).
    surf_surf_int* remove_results();
    // The surfaces are never exchanged: surface 1 is always the first given.
    bool reversed() const { return false; }

    // Relaxes p onto both surfaces. With `plane_normal` the point moves within the plane
    // through p normal to it, otherwise as little as it can. False when it did not converge
    // within resabs (the best point is still returned).
    bool nearpoint(const position& p, ssi_point& out, const vector* plane_normal = nullptr,
                   const ssi_point* guess = nullptr) const;

    // Points known to lie on the intersection (e.g. where a blend spine must start). Each one
    // is a start for marching as well as the start points found by subdivision.
    void add_help_point(const position& p) { help_points_.push_back(p); }

    // ---- the builders' form (crossor/ssi_function_values.hxx) -------------------------
    // The function value on the two bounded surfaces of the builders' constructor (null for
    // the surface form); owned by the intersector.
    SSI_FVAL* ssi_fval();
    // Relaxes the function value onto the intersection (inside the parameter box when given):
    // the value itself on success, null when no point was found.
    SSI_FVAL* nearpoint(SSI_FVAL& value, const par_box* region);
    // The function value's point as a help point; the parameter is accepted as the null real
    // (the marcher finds its own parameter).
    void add_help_point(SSI_FVAL& value, double param);
    // The start points by subdivision, found before marching; intersect finds them by itself
    // when this was not called.
    void subdivide();

    // Every branch in the working box.
    std::vector<ssi_branch> branches() const;
    // The branch through a start point, traced both ways.
    ssi_branch march(const ssi_point& start) const;

    // Start points found by subdividing both surfaces' parameter boxes.
    std::vector<ssi_point> start_points() const;

    // Signed distance of p from surface `which` (0 or 1) with its offset, the foot's
    // parameters and the normal there.
    double signed_distance(int which, const position& p, const par_pos* guess, par_pos& uv,
                           unit_vector& normal) const;

    const box& working_box() const { return work_box_; }
    // The largest step and the chord tolerance used while marching.
    double max_step() const { return max_step_; }

private:
    // The smaller radius of curvature of the two surfaces at a point of both, and the longest
    // step allowed there (a fraction of that radius, never more than max_step()).
    double local_radius(const ssi_point& p) const;
    double local_step(const ssi_point& p) const;
    // The unit direction of the parameter boundary line of either surface at which p lies,
    // where the line lies in the other surface (the curve is the line there; at a corner the
    // line most nearly along `travel`), p moved onto the line; zero elsewhere, p unchanged.
    vector side_direction(ssi_point& p, const vector& travel) const;
    // Relaxation with steps no longer than `trust`.
    bool relax(const position& p, ssi_point& out, const vector* plane_normal, const ssi_point* guess,
               double trust) const;
    bool on_boundary(int which, const par_pos& uv) const;
    // Whether the direction t at p, on a parameter boundary of either surface, runs out of
    // that surface's parameter range (rather than along the boundary or back into the range).
    bool leaves_through_boundary(const ssi_point& p, const vector& t) const;
    bool trace_one_way(const ssi_point& start, const vector& direction, std::vector<ssi_point>& out,
                       ssi_end_kind& how) const;
    ssi_point cut_at_box(const ssi_point& inside, const ssi_point& outside) const;
    // Moves a stalled branch end onto a singular point of either surface close to it.
    void snap_to_singular_point(ssi_point& end) const;
    // Moves a stalled branch end onto a point close to it where the two surfaces touch.
    void snap_to_touch_point(ssi_point& end) const;
    bool near_branch(const ssi_point& p, const std::vector<ssi_branch>& found) const;
    bool near_branch_within(const ssi_point& p, const std::vector<ssi_branch>& found, double tol) const;
    // Whether p lies within tol + per_length * (segment length) of a segment of a branch.
    bool near_any_segment(const ssi_point& p, const std::vector<ssi_branch>& found, double tol,
                          double per_length) const;
    // The branches with those that trace an earlier one again left out.
    std::vector<ssi_branch> without_retraced(std::vector<ssi_branch> found) const;
    // The branches with the touching points that lie on a traced curve left out.
    std::vector<ssi_branch> without_touches_on_curves(std::vector<ssi_branch> found) const;
    // Keeps run_boxes_ in step with the branches found so far.
    void index_branches(const std::vector<ssi_branch>& found) const;
    // Subdivides both parameter boxes, calling `seed` with a point near the intersection and
    // its cell's size for every leaf cell that may hold it; cells `skip_cell` accepts (by
    // centre and size) are not looked into, when no larger than the surfaces' curvature radius
    // there; cells `skip_spot` accepts are not looked into whatever their size.
    void scan(const std::function<bool(const position&, double)>& skip_cell,
              const std::function<void(const position&, double)>& seed,
              const std::function<bool(const position&, double)>& skip_spot = {}) const;

    const surface* surf_[2];
    double offset_[2];
    box work_box_;
    double max_step_ = 0.0;
    std::vector<position> help_points_;
    // Boxes of runs of segments of the branches traced so far (see near_any_segment).
    mutable std::vector<std::vector<box>> run_boxes_;
    double fit_tolerance_ = 0.0;
    surf_surf_int* results_ = nullptr;
    SSI_FVAL* fval_ = nullptr;  // owned; the builders' form only
};
