// The parameter curves a curve carries, as new pcurves: only intcurves hold them.
#include "solcore/curve.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"

pcurve* curve::pcur(int index) const {
    if (type() != intcurve_type) return nullptr;
    const auto& ic = static_cast<const intcurve&>(*this);
    int which = index < 0 ? -index : index;
    if ((which != 1 && which != 2) || !ic.pcur_present(which)) return nullptr;
    bs2_curve source = which == 1 ? ic.pcur1() : ic.pcur2();
    const surface* on = which == 1 ? ic.surf1() : ic.surf2();
    if (source == nullptr || on == nullptr) return nullptr;
    return new pcurve(ic, which, /*negated=*/index < 0);
}
