// Working coordinate systems: a right-handed frame (origin, x, y, z) saved with the model, in
// which the interactive tools take their picks and their default directions. At most one is
// active; without one the global frame is the working frame (docs/geometry.md, "Working
// coordinate systems").
#pragma once

#include "solcore/export.hxx"

#include "solcore/entity.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class SOLCORE_API WCS : public ENTITY {
    ENTITY_FUNCTIONS(WCS, ENTITY)
public:
    // The global frame.
    WCS();
    // The frame at origin with the x axis along x_axis and the y axis in the plane of x_axis
    // and y_axis (made perpendicular to x); the axes must not be zero or parallel.
    WCS(const position& origin, const unit_vector& x_axis, const unit_vector& y_axis);
    ~WCS() override;

    const position& origin() const { return origin_; }
    const unit_vector& x_axis() const { return x_axis_; }
    const unit_vector& y_axis() const { return y_axis_; }
    unit_vector z_axis() const;

    // Working to model coordinates: the working point (a, b, c) is origin + a x + b y + c z.
    transf to_model_transf() const;
    transf to_wcs_transf() const;
    position to_model(const position& p) const;
    position to_wcs(const position& p) const;
    vector to_model(const vector& v) const;
    vector to_wcs(const vector& v) const;

    void set_origin(const position& origin);
    // Rigid transforms move the frame; the axes stay unit and perpendicular.
    void apply_transform(const transf& t, ENTITY_LIST& done) override;
    void lose() override;

private:
    position origin_;
    unit_vector x_axis_{1.0, 0.0, 0.0};
    unit_vector y_axis_{0.0, 1.0, 0.0};
};
ENTITY_TYPE_DECL_API(WCS, SOLCORE_API)

// The active working coordinate system, null when none is (or it has been lost).
SOLCORE_API WCS* wcs_get_active();
// The active system's axes and origin; the global ones when none is active.
SOLCORE_API unit_vector wcs_x_axis();
SOLCORE_API unit_vector wcs_y_axis();
SOLCORE_API unit_vector wcs_z_axis();
SOLCORE_API position wcs_origin();
// Working to model coordinates of the active system (the identity when none is active) and
// the inverse.
SOLCORE_API transf wcs_active_to_model();
SOLCORE_API transf wcs_model_to_active();
// A point of the model in the active system's coordinates, and back.
SOLCORE_API position to_wcs(const position& p);
SOLCORE_API position to_model(const position& p);

// A new system at origin whose x axis points to x_point and whose x-y plane holds y_point.
// An x point at the origin, or a y point on the x axis, is refused with kernel_api_errmod
// ZERO_LENGTH naming the point.
SOLCORE_API outcome api_wcs_create(const position& origin, const position& x_point, const position& y_point, WCS*& wcs);
// Makes the system active; null makes none active. A lost system is refused (NULL_ENTITY).
SOLCORE_API outcome api_wcs_set_active(WCS* wcs);
SOLCORE_API outcome api_wcs_get_active(WCS*& wcs);
// Moves the system's origin (a change of the model, noted in its history).
SOLCORE_API outcome wcs_set_origin(WCS* wcs, const position& origin);
