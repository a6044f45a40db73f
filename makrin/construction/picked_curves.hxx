// Steps shared by the trimming, splitting and fillet workers: taking the bounded curve of a
// pick, finding a trim point, the crossing nearest a pick, the piece a pick keeps and moving
// an edge's ends along its curve.
#pragma once

#include <memory>

#include "solcore/bounded_curves.hxx"
#include "solcore/outcome.hxx"
#include "solcore/picks.hxx"

class EDGE;
class ENTITY;

namespace makrin_construction {

// A point on a bounded curve with its bounded parameter.
struct curve_point {
    position point;
    double param = 0.0;
};

// The picked entity must be a top-level edge with a curve (entries 2 and 5).
outcome take_picked_curve(ENTITY* entity, std::unique_ptr<bounded_curve>& curve);
// The entity must be an edge with a curve (entry 2); it need not be top-level.
outcome take_boundary_curve(ENTITY* entity, std::unique_ptr<bounded_curve>& curve);
// The foot of `at` on the curve, else the crossing with the boundary nearest the ray, else
// entry 6.
outcome find_trim_point(const bounded_curve& curve, const position* at, const bounded_curve* boundary,
                        const pick_ray& ray, curve_point& found);
// The crossing of the two curves (on their whole equations) nearest the ray; the first of
// equally near ones. Entry 7 when they do not meet.
outcome nearest_intersection(const bounded_curve& curve, const bounded_curve& other, const pick_ray& ray,
                             position& point, double& param, double& other_param);
// The piece of the curve the pick keeps when it is cut at the trim point.
void choose_kept_piece(const bounded_curve& curve, const pick_ray& ray, const curve_point& trim,
                       curve_point& start, curve_point& end);
// Moves the edge's ends to the two points of its bounded curve (the curve of the edge, or of
// the edge it was made from) and gives it that stretch. On a periodic equation the end is
// taken past the start; on any other the stretch must run forward with length.
outcome set_edge_ends(EDGE* edge, const bounded_curve& curve, const curve_point& start, const curve_point& end);

}  // namespace makrin_construction
