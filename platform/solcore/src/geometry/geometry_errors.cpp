// The transform checks the analytic kinds share and the geometry warning they report (the
// geometry error module is in errors/solcore_errors.cpp).
#include "solcore/geometry_errors.hxx"

#include "geometry_internal.hxx"

namespace geometry_detail {

rigid_transform rigid_part(const transf& t, const char* kind) {
    if (t.shear()) sys_error(geometry_errmod.message_code(GEOMETRY_CANNOT_SHEAR), kind);
    if (t.scaling() == 0.0)
        sys_error(geometry_errmod.message_code(GEOMETRY_SINGULAR_TRANSFORM), kind);
    rigid_transform r;
    r.scale = std::fabs(t.scaling());
    r.rotation = t.scaling() < 0.0 ? t.affine() * -1.0 : t.affine();
    r.reflect = r.rotation.determinant() < 0.0;
    return r;
}

void report_no_convergence() {
    sys_warning(geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE));
}

}  // namespace geometry_detail
