// Parameter-space curves on coedges: reused from an edge's intersection curve, written down
// exactly along a parameter boundary, or fitted; and the fitting of a curve's image in a
// surface's parameter plane. Choices are written in docs/makrin.md ("Parameter-space curves").
#pragma once

#include "makrin/export.hxx"

#include "curvix/bs2_curve.hxx"
#include "curvix/curve_interp.hxx"
#include "solcore/errors.hxx"
#include "solcore/values.hxx"

class ENTITY;
class COEDGE;
class curve;
class surface;
class pcurve;

// Which parameter boundary of the face's surface a coedge lies on.
enum bndy_type { bndy_find = 0, bndy_u_low = 1, bndy_u_high = 2, bndy_v_low = 3, bndy_v_high = 4 };

// "makrin/zq_husk/pcurve": ILLEGAL_PCURVE_ENT.
extern MAKRIN_API message_module makrin_pcurve_errmod;
enum makrin_pcurve_error { ILLEGAL_PCURVE_ENT = 0 };

// Gives every coedge under a body, lump, shell, face, edge or coedge a pcurve; any other entity
// raises ILLEGAL_PCURVE_ENT.
MAKRIN_API void zq_add_pcurves_to_entity(ENTITY* entity);
// Gives one coedge of a face a pcurve; on_boundary says it runs along the side `side` of the
// surface (bndy_find: find which).
MAKRIN_API void zq_add_pcurve_to_coedge(COEDGE* coedge, int on_boundary, bndy_type side);
// Installs the given parameter-space B-spline (taken over) as the coedge's pcurve.
MAKRIN_API void zq_set_coedge_pcurve(COEDGE* coedge, const surface& surf, bs2_curve_def* bs2, int reversed);
// A new pcurve of crv over range fitted through n samples (n >= 2), parametrised over range;
// null for an empty range on a curve that is not periodic. The caller owns the result.
MAKRIN_API pcurve* zq_make_pcurve(const curve* crv, interval range, const surface* surf, int n, double fit_tol);

// Interpolation in the plane z = 0 standing for a surface's parameter plane: a parameter point
// (u, v) is the position (u, v, 0). true_point moves a trial point onto the image of the curve.
class MAKRIN_API pcurve_interp : public curve_interp {
  public:
    pcurve_interp(const curve* crv, const surface* surf, int n, const position* points, const vector* directions,
                  double fit_tol);
    pcurve_interp(const pcurve_interp& other);
    pcurve_interp& operator=(const pcurve_interp& other);
    ~pcurve_interp() override;
    void true_point(double tol, point_data& data) const override;
    int_cur* make_int_cur() override;

  private:
    const curve* crv_;    // not owned
    const surface* surf_; // not owned
};
