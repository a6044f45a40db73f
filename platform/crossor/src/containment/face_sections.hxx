// Point containment in a face along lines of the face's surface through the point: the
// exact crossings of each line with the face's edges tell the side. See
// docs/intersections.md, "Faces and loops".
#pragma once

#include <optional>
#include <vector>

#include "crossor/containment.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace containment_detail {

// The loop's box (get_loop_box, in the loop's own space), read in place once it is kept on the
// loop: containment asks every loop of a face for it at every point.
inline const box& loop_box_of(LOOP* loop) {
    if (loop->bound() == nullptr) get_loop_box(loop);
    if (const box* kept = loop->bound()) return *kept;
    thread_local box computed;
    computed = get_loop_box(loop);
    return computed;
}

// Whether the loop bounds something: it has an edge on a curve (a loop of point edges alone, at
// an apex or a pole, bounds no area).
bool bounding_loop(LOOP* loop);

// A piece of a loop's exact boundary, in its coedge's sense: a straight between its ends, or an
// arc of an ellipse between the curve parameters t0 and t1 (either way round).
struct loop_piece {
    const ellipse* arc = nullptr;  // null for a straight
    position start, end;
    double t0 = 0.0, t1 = 0.0;
};
// A loop bounded by exact pieces the closed forms below read: straights and ellipses on a
// plane, ellipses on a cylinder, a sphere or a torus. The loop's face and its curves must outlive
// it.
struct exact_boundary {
    LOOP* loop = nullptr;
    const surface* surf = nullptr;
    std::vector<loop_piece> pieces;
};
// The loop's pieces, gathered once; empty for a loop of other curves or surfaces.
std::optional<exact_boundary> exact_boundary_of(LOOP* loop);

// classify_loop_box's class of a loop found in closed form from its exact boundary rather than
// from a polyline of inverted points: on a plane bounded by straights and ellipses (the signed
// area by Green's theorem, the parameter box from each arc's turning points: it holds the
// polyline's), a ring of circles about a round cylinder's axis (its turns and parameter box), a
// loop of one circle on a sphere (a ring where its plane parts the poles, else a periphery or a
// hole by the side the poles lie on) and a ring of one circle about a ring torus's axis. Empty
// for other loops.
std::optional<loop_class_data> exact_loop_class(LOOP* loop);
std::optional<loop_class_data> exact_loop_class(const exact_boundary& b);

// classify_loop_box's class of a loop on a round cylinder with intersection curves among its
// edges, from the polyline of the curves' fitted splines rather than of their exact points (each
// relaxed onto both surfaces): its box grown by what the fit leaves (the fit tolerance and
// resabs, over the surface's rates), so that it holds the exact polyline's. Empty for other
// loops, and where the polyline's area is so small that points moved by the fit could turn it.
std::optional<loop_class_data> fitted_loop_class(LOOP* loop);

// point_in_loop's answer for a ring winding once round a round cylinder (of any edges) at a
// point beyond the heights the loop's box reaches (by more than 100 resabs): the ring parts the
// cylinder into the parts above and below it, and the face lies on the one its turn and the
// surface's sense give. Empty otherwise.
std::optional<point_containment> cylinder_ring_side_by_height(const position& p, LOOP* loop, const loop_class_data& data);

// point_in_loop's answer (inside: on the face's side of the loop; outside: off it) in closed
// form, for a loop of the class `data`: on a plane from the loop's winding number about the
// point's foot, on a cylinder from the point's height against a ring of circles about the axis,
// on a sphere from the side of a circle's plane.
// Empty (the general test decides) within 100 resabs of the loop, or for other loops.
std::optional<point_containment> exact_loop_side(const position& p, const exact_boundary& b, const loop_class_data& data);

// Whether side_by_sections applies: planes, cones and cylinders, spheres and tori, whose
// parameter lines are plane sections, and spline surfaces, whose parameter lines are met along
// the edges' true curves by a bounded search.
bool sections_available(const surface& s);

// The side of the loops on which the point x (on the face's surface, at parameters uv, not
// within resabs of any edge) lies: inside or outside as the first line through it that meets
// the boundary cleanly decides; unknown when none does. `met_nothing` is set when no line met
// any edge at all.
point_containment side_by_sections(FACE* face, const surface& s, const std::vector<LOOP*>& loops,
                                   const position& x, const par_pos& uv, bool& met_nothing);

}  // namespace containment_detail
