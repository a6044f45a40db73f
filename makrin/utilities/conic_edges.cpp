// Conic edges from two points with their tangents and a shape factor: the conic lies in the
// triangle of the two points and the apex where the tangent lines meet.
#include "curvix/bs3_curve.hxx"
#include "makrin/geometric_utilities.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Why no conic can be made from these data, or null when one can (the apex is then set).
const char* conic_refusal(const position& start, const unit_vector& start_tangent, const position& end,
                          const unit_vector& end_tangent, double rho, position& apex) {
    if (!(rho > 0.0 && rho < 1.0)) return "rho must lie strictly between 0 and 1";
    int meeting = zq_inter_abs_ll(start, start_tangent, end, end_tangent, apex);
    if (meeting == 0) return "the tangent lines are parallel or skew: they meet in no point";
    if (meeting != 1) return "the tangent lines coincide: they meet in no single point";
    if ((apex - start).len() < resabs || (apex - end).len() < resabs)
        return "the tangent lines meet at an end point";
    return nullptr;
}

}  // namespace

EDGE* zq_mk_ed_conic(const position& start, const unit_vector& start_tangent, const position& end,
                     const unit_vector& end_tangent, double rho) {
    position apex;
    if (conic_refusal(start, start_tangent, end, end_tangent, rho, apex) != nullptr) return nullptr;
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
        [&]() -> outcome {
            check_finite(start, "start");
            check_finite(end, "end");
            check_finite(start_tangent, "start_tangent");
            check_finite(end_tangent, "end_tangent");
            check_finite(rho, "rho");
            position apex;
            edge = nullptr;
            // A refusal says why: the generic failure alone would leave the caller guessing.
            if (const char* why = conic_refusal(start, start_tangent, end, end_tangent, rho, apex))
                return outcome(kernel_api_errmod.message_code(0), why);
            edge = zq_mk_ed_conic(start, start_tangent, end, end_tangent, rho);
            if (edge == nullptr) return outcome(kernel_api_errmod.message_code(0), "the spline layer made no conic");
            return outcome();
        });
}
