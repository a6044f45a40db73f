// Silhouettes of a surface for a view: the curves where the surface turns from facing the
// viewer to facing away, for a perspective view from an eye point or a parallel view along a
// direction. Contract: docs/intersections.md, "Silhouettes".
#pragma once

#include "crossor/export.hxx"

#include "crossor/surf_surf.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

class CROSSOR_API view_spec {
public:
    // A perspective view from the eye point.
    explicit view_spec(const position& eye) : eye_(eye) {}
    // A perspective view whose reference point is eye + offset.
    view_spec(const position& eye, const vector& offset) : eye_(eye), offset_(offset) {}
    // A parallel view: `toward_viewer` points from the scene to the viewer.
    static view_spec parallel(const unit_vector& toward_viewer) {
        view_spec v{position(0, 0, 0)};
        v.parallel_ = true;
        v.direction_ = toward_viewer;
        return v;
    }

    bool parallel_view() const { return parallel_; }
    const position& eye() const { return eye_; }
    const vector& offset() const { return offset_; }
    const unit_vector& direction() const { return direction_; }
    // The point the surface is seen from (perspective views).
    position reference_point() const { return eye_ + offset_; }
    // The silhouette function at a point with unit normal n: negative where the surface faces
    // the viewer, positive where it faces away, zero on the silhouette. Perspective:
    // n . (p - E); parallel: -n . d.
    double silhouette_value(const position& p, const unit_vector& n) const {
        return parallel_ ? -(n % direction_) : n % (p - reference_point());
    }

private:
    position eye_;
    vector offset_;
    bool parallel_ = false;
    unit_vector direction_;
};

// The silhouette curves of the surface for the view inside the region (the surface's own box
// when null), as records of surface 1 only: `left_rel[0]` and `right_rel[0]` are 1 where that
// side of the curve faces away from the viewer and 2 where it faces the viewer. `reserved` is
// accepted for callers that pass a second surface and is not used.
CROSSOR_API surf_surf_int* make_sil(const surface& s, const view_spec& view, const box* region = nullptr,
                                    const surface* reserved = nullptr);
