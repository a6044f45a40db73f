// The builders' form of the intersector's function values and the intersector's operations on
// them, over the plain function value and the marching intersector.
#include "crossor/ssi_function_values.hxx"

#include "crossor/ssi_marching.hxx"

SSI_FVAL::SSI_FVAL(const BOUNDED_SURFACE* bsf1, const BOUNDED_SURFACE* bsf2, double offset1, double offset2)
    : base_(bsf1), other_(bsf2) {
    value_.base = &base_;
    value_.other = &other_;
    value_.offset[0] = offset1;
    value_.offset[1] = offset2;
}

void SSI_FVAL::overwrite_svecs(const par_pos& uv1, const par_pos& uv2, const par_box&) {
    base_.overwrite(uv1);
    other_.overwrite(uv2);
    ::overwrite_svecs(value_);
}

void SSI_FVAL::complete_other() {
    if (!base_.known()) return;
    const position offset_point = base_.P() + (value_.offset[0] - value_.offset[1]) * base_.N();
    other_.overwrite(offset_point, 99, 99);
    ::overwrite_svecs(value_);
}

SSI::SSI(BOUNDED_SURFACE* bsf1, BOUNDED_SURFACE* bsf2, const box& region, double fit_tolerance, double tolerance,
         int flag1, int flag2, int flag3, double offset1, double offset2)
    : SSI(*bsf1->surf(), *bsf2->surf(), region, fit_tolerance, tolerance, flag1, flag2, flag3, offset1, offset2) {
    fval_ = new SSI_FVAL(bsf1, bsf2, offset1, offset2);
}

SSI_FVAL* SSI::ssi_fval() { return fval_; }

SSI_FVAL* SSI::nearpoint(SSI_FVAL& value, const par_box* region) {
    return ::nearpoint(*this, value.value(), region) ? &value : nullptr;
}

void SSI::add_help_point(SSI_FVAL& value, double) {
    if (!value.incomplete()) add_help_point(value.P());
}

// intersect subdivides both surfaces itself for its start points; the call is kept so that
// callers can state the order the builders use.
void SSI::subdivide() {}
