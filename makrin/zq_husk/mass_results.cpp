// The published mass properties from the intersectors' moments: accuracy, centroid, principal
// values and the inertia tensor about the model origin.
#include "mass_results.hxx"

#include <cmath>

#include "solcore/tolerance.hxx"

namespace makrin_detail {

namespace {
const unit_vector x_axis = unit_vector(1, 0, 0);
}

body_mass_results mass_results(const mass_property& props, int selector, int count) {
    body_mass_results out;
    double volume = props.zeroth_moment();
    out.volume = volume;
    double tiny_volume = resabs * resabs * resabs;
    bool has_volume = std::fabs(volume) > tiny_volume;
    if (has_volume) {
        // Divided by the signed volume: an inside-out body reports a negative accuracy.
        out.achieved_accuracy = props.zeroth_error() / volume;
        if (count > 1) out.achieved_accuracy /= std::sqrt(static_cast<double>(count));
    }
    if (selector <= 1 && has_volume) out.centroid = props.origin() + props.first_moment() / volume;
    for (unit_vector& axis : out.principal_axes) axis = x_axis;
    if (selector != 0) return out;

    const vector& p = props.princ_inertias();
    out.principal_moments[0] = p.y() + p.z();
    out.principal_moments[1] = p.z() + p.x();
    out.principal_moments[2] = p.x() + p.y();
    for (int i = 0; i < 3; ++i) {
        vector row = props.princ_axes().row(i);
        out.principal_axes[i] = row.len() > resnor ? normalise(row) : x_axis;
    }
    // The second moment moved from the moments' origin to the model origin.
    vector d = props.origin() - position(0, 0, 0);
    const vector& m1 = props.first_moment();
    symtensor s = props.second_moment() + 2.0 * symtensor::sym_outer(d, m1) + volume * symtensor::outer(d);
    const vector& diag = s.diagonal();
    const vector& off = s.off_diagonal();  // (yz, zx, xy)
    tensor& t = out.inertia;
    t[0][0] = diag.y() + diag.z();
    t[1][1] = diag.z() + diag.x();
    t[2][2] = diag.x() + diag.y();
    // The off-diagonal entries are the second moment's own, sign unchanged.
    t[1][2] = t[2][1] = off.x();
    t[2][0] = t[0][2] = off.y();
    t[0][1] = t[1][0] = off.z();
    return out;
}

}  // namespace makrin_detail
