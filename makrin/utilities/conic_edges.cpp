// Conic edges from two points with their tangents and a shape factor: the conic lies in the
// triangle of the two points and the apex where the tangent lines meet.
#include "curvix/bs3_curve.hxx"
#include "makrin/geometric_utilities.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

EDGE* zq_mk_ed_conic(const position& start, const unit_vector& start_tangent, const position& end,
                     const unit_vector& end_tangent, double rho) {
    if (!(rho > 0.0 && rho < 1.0)) return nullptr;
    position apex;
    if (zq_inter_abs_ll(start, start_tangent, end, end_tangent, apex) != 1) return nullptr;
    if ((apex - start).len() < resabs || (apex - end).len() < resabs) return nullptr;
    bs3_curve conic = bs3_curve_make_rho_conic(start, apex, end, rho, /*tol=*/0.0);
    if (conic == nullptr) return nullptr;
    CURVE* geometry = new INTCURVE(intcurve(conic, /*fitol=*/0.0));
    VERTEX* first = new VERTEX(new APOINT(start));
    VERTEX* last = new VERTEX(new APOINT(end));
    return new EDGE(first, last, geometry, FORWARD);
}

outcome api_mk_ed_conic(const position& start, const unit_vector& start_tangent, const position& end,
                        const unit_vector& end_tangent, double rho, EDGE*& edge) {
    return api_frame(
        "api_mk_ed_conic",
        [&] {
            check_pos_length(start_tangent.len(), "tangent");
            check_pos_length(end_tangent.len(), "tangent");
            check_range(0.0, 1.0, rho, "rho");
        },
        [&] { return edge = zq_mk_ed_conic(start, start_tangent, end, end_tangent, rho); });
}
