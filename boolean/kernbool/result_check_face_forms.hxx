// Point containment in faces whose boundary the result check can follow in closed form: plane
// faces bounded by straights and circular arcs in their plane, round cylinder faces bounded by
// arcs of circles about the axis (rings) and straights along it, sphere faces bounded by arcs
// of circles on the sphere, and ring torus faces bounded by arcs of circles about the axis at a
// fixed angle round the tube (rings). The coverage and face tests ask such faces about many points;
// the general test (crossor point_in_face) inverts points and follows its section lines through
// every loop for each. See docs/booleans.md, "Checking the result".
#pragma once

#include <optional>
#include <vector>

#include "crossor/containment.hxx"
#include "solcore/values.hxx"

class FACE;
class LOOP;

class ellipse;

namespace result_check {

// A face's boundary gathered once for the tests below, for a face asked about many points (the
// places of a face sampled, an input face's places asked of the result's face it became).
class face_form {
public:
    // The face bounded by `loops` (the face's own loops when null; the loops must outlive the form).
    explicit face_form(FACE* face, const std::vector<LOOP*>* loops = nullptr);
    // Whether the face's surface and every edge are of the kinds followed in closed form.
    bool closed() const { return kind_ != no_kind; }
    // closed_form_in_face of the point.
    std::optional<point_containment> in_face(const position& point) const;
    // on_face of the point, for a form of the face's own loops.
    point_containment on_face(const position& point) const;

    // A coedge as the tests read it: a straight from a to b, or an arc of a circle whose curve
    // parameter runs from t0 to t1 (either way).
    struct piece {
        bool straight = false;
        position a, b;
        vector along;       // b - a
        double length = 0;  // of a straight
        vector radial;      // a straight's offset from a cylinder's axis
        const ellipse* circle = nullptr;
        double t0 = 0, t1 = 0, radius = 0;
        double height = 0;  // a ring's along a cylinder's axis
        double tube = 0;    // a ring's angle round a torus's tube (0 on the outer equator)
    };

private:
    std::optional<point_containment> in_plane(const position& point) const;
    std::optional<point_containment> in_cylinder(const position& point) const;
    std::optional<point_containment> in_sphere(const position& point) const;
    std::optional<point_containment> in_torus(const position& point) const;
    enum kind { no_kind, plane_kind, cylinder_kind, sphere_kind, torus_kind };
    FACE* face_;
    bool own_loops_;
    kind kind_ = no_kind;
    std::vector<piece> pieces_;
    unit_vector normal_;  // the plane's normal, or the cylinder's or torus's axis
    position root_;  // the plane's root, or the cylinder's, or the sphere's or torus's centre
    vector outward_, e1_, e2_;  // a plane's outward normal and line directions
    double radius_ = 0, out_ = 1;  // a cylinder's, sphere's or torus's (major) radius, and +1 where its outward normal points away
    double tube_ = 0;              // a torus's tube radius
};

// The point (in the face's space, on or near its surface) against the face bounded by `loops`
// (the face's own loops when null): inside, on the boundary (within resabs of an edge) or
// outside, as point_in_face classes the point's foot on the surface; none where the face's
// surface or an edge is of another kind, or where the line through the point that decides
// meets the boundary at a vertex or along an edge (the caller asks point_in_face then).
// The side is told by the nearest crossing of one line of the surface through the point with
// the loops' edges (a straight on a plane, the generator on a cylinder, a great circle on a
// sphere, the meridian on a torus), as the general test
// tells it, and holds for faces whose loops do not cross.
std::optional<point_containment> closed_form_in_face(FACE* face, const position& point,
                                                     const std::vector<LOOP*>* loops = nullptr);

// Whether the point (in the face's space) lies on the face (point_on_face): in the face's box,
// within resabs of its surface and in the face; in closed form where closed_form_in_face
// applies, else by point_on_face.
point_containment on_face(FACE* face, const position& point);

// Whether every edge of the face's loops is a straight or an ellipse (or has no curve): its test,
// closed form or not, finds each crossing in closed form, with no search on a fitted curve.
bool plain_edges(FACE* face);

}  // namespace result_check
