// Classes of points by signs alone, for a solid proven to be the intersection of its faces'
// convex regions (docs/intersections.md, "Convex solids"). Each face's surface gives a gauge: a
// convex function of space that is zero on the surface, negative on its convex side and changes
// by at most the distance moved (the signed distance to a plane, a sphere or a round cylinder,
// the distance to a round cone's generator in the plane through its axis). A point where every
// gauge is below -t lies in one convex set that meets no face, whose points share one class; a
// point where a gauge exceeds the most that gauge reaches on any face by t lies in a connected
// unbounded set that meets no face, outside the solid. Points nearer a surface than that take
// the rays.
#pragma once

#include <memory>
#include <vector>

#include "crossor/containment.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

class FACE;
class LOOP;

namespace containment_detail {

// A face as the proof reads it: its surface and sense, its box (holding it with the margin
// resabs) and the loops that bound it: `loops` where given (a face as it was), else the face's.
struct gauged_face {
    const surface* geometry = nullptr;
    bool reversed = false;
    box bounds;
    FACE* face = nullptr;
    const std::vector<LOOP*>* loops = nullptr;
};

// A convex function of space that is zero on a surface (see above).
struct surface_gauge {
    enum kind_type { half_space, ball, round_cone };
    kind_type kind = half_space;
    position origin;     // the plane's root, the sphere's centre, the cone's root
    unit_vector axis;    // the plane's outward normal, the cone's axis
    double radius = 0;   // the sphere's radius, the cone's radius at its root
    double slope = 0;    // the cone's growth of radius per unit along its axis
    double scale = 1;    // 1 / sqrt(1 + slope^2)
    double value(const position& p) const;
};

class convex_solid {
public:
    // Solids of more faces are not tried: the proof bounds every gauge on every face, which for
    // so many faces costs more than the rays it saves a query of a few dozen points.
    static constexpr std::size_t most_faces = 32;
    // The solid bounded by `faces` when it is proven convex: every face lies on a plane, a
    // sphere, a round cylinder or a round cone with the solid on the convex side of it, and
    // every face lies within every gauge's region (the gauge at most 2 resabs on it). Null
    // otherwise: the solid is then classified by rays.
    static std::unique_ptr<convex_solid> prove(const std::vector<gauged_face>& faces);

    enum class sign_class {
        undecided,  // within the band of a surface: the rays decide
        inner,      // below -t in every gauge: the class of the inner region
        outside,
    };
    sign_class classify(const position& p) const;
    // Whether p lies on the solid's boundary by the gauges alone: within resabs / 2 of one
    // surface, far enough inside every other gauge that the normal line through its foot runs
    // from the inner region to the outside crossing that surface alone. Needs the inner
    // region's class to be inside.
    bool on_boundary(const position& p) const;

    // The class of the inner region: inside for a proven solid (see prove).
    point_containment inner_class() const { return inner_class_; }

    const std::vector<surface_gauge>& gauges() const { return gauges_; }
    // The most each gauge reaches on any face (a bound proven by the convex hulls of the faces).
    const std::vector<double>& reach() const { return reach_; }

private:
    std::vector<surface_gauge> gauges_;
    std::vector<double> reach_;
    point_containment inner_class_ = point_unknown;
};

}  // namespace containment_detail
