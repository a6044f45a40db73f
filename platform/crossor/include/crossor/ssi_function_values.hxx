// The surface-surface intersector's function values in the form the blend geometry builders
// call them: a function value on two bounded surfaces with its base and second surface
// vectors, seeded by parameters and relaxed by the intersector (`SSI::ssi_fval`,
// `SSI::nearpoint`). Mapped onto the plain function value of crossor/bounded_surfaces.hxx.
#pragma once

#include "crossor/export.hxx"

#include "crossor/bounded_surfaces.hxx"
#include "solcore/null_ref.hxx"

// The function value of SSI at a pair of surface vectors, one on each bounded surface, each
// surface offset by its distance.
class CROSSOR_API SSI_FVAL {
public:
    SSI_FVAL(const BOUNDED_SURFACE* bsf1, const BOUNDED_SURFACE* bsf2, double offset1, double offset2);
    SSI_FVAL(const SSI_FVAL&) = delete;
    SSI_FVAL& operator=(const SSI_FVAL&) = delete;

    // The surface vector on the first surface (the base) and on the second.
    SVEC* base() { return &base_; }
    SVEC* other() { return &other_; }
    // Both vectors take the parameters and the value is rebuilt; the parameter box is accepted
    // as NULL_REF only (no box limits the vectors).
    void overwrite_svecs(const par_pos& uv1, const par_pos& uv2, const par_box& region = NULL_REF);
    // The second vector from the base one alone: the foot on the second surface of the base
    // point offset by both distances (the point where the offset surfaces would meet if they
    // were parallel there), then the value is rebuilt. Nothing when the base has no parameters.
    void complete_other();
    // Whether a vector lacks parameters.
    bool incomplete() const { return ::incomplete(value_); }
    // The point of the value: midway between the two offset points, or the relaxed point.
    const position& P() const { return value_.point; }
    ssi_fval& value() { return value_; }

private:
    SVEC base_;
    SVEC other_;
    ssi_fval value_;
};
