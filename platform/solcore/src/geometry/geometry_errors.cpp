// The geometry equations' error module and the transform checks the analytic kinds share.
#include "solcore/geometry_errors.hxx"

#include "geometry_internal.hxx"

namespace {
const err_mess_list geometry_entries[] = {
    {"CANNOT_SHEAR", "analytic curve or surface cannot be sheared"},
    {"SINGULAR_TRANSFORM", "transform collapses the geometry (zero scaling)"},
    {"NO_CONVERGENCE", "geometric iteration reached its limit; the best point found is used"},
    {"BAD_ELEMENT_MESH", "element mesh is not a single manifold patch with the given corners"},
    {nullptr, nullptr},
};
}  // namespace

message_module geometry_errmod("solcore/geometry/geometry", geometry_entries);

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
