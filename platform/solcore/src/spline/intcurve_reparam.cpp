// Moving an intcurve's parameter onto a new range: the spline and parameter curves are
// reparameterised together so that the true curve of exact and parameter-curve kinds follows.
#include "solcore/intcurve.hxx"

#include <cstring>

bool intcurve::reparam(double start, double end) {
    if (!(start < end)) return false;
    const char* kind_name = kind_->type_name();
    if (std::strcmp(kind_name, "exactcur") != 0 && std::strcmp(kind_name, "parcur") != 0) return false;
    interval old_range = natural_range();
    if (!old_range.finite() || old_range.length() <= 0.0) return false;
    // The kind runs the other way on a reversed curve: its new range is the negated target.
    double kind_start = reversed_ ? -end : start;
    double kind_end = reversed_ ? -start : end;
    bs3_curve_reparam(kind_->cur(), kind_start, kind_end);
    if (kind_->pcur1() != nullptr) bs2_curve_reparam(kind_->pcur1(), kind_start, kind_end);
    if (kind_->pcur2() != nullptr) bs2_curve_reparam(kind_->pcur2(), kind_start, kind_end);
    safe_kind_range_ = interval();
    if (subsetted()) {
        interval subset = subset_range();
        double scale = (end - start) / old_range.length();
        auto map = [&](double t) { return start + (t - old_range.start_pt()) * scale; };
        limit(interval(map(subset.start_pt()), map(subset.end_pt())));
    }
    return true;
}
