// Curves along laws: the intcurve kind "lawcur", whose true point at t is a one-argument law of
// three values, approximated by a cubic spline; the kernel's check of a law argument; and the
// curve maker that the constructors call for law edges and law faces.
#pragma once

#include "solcore/export.hxx"

#include "solcore/intcurve.hxx"
#include "solcore/outcome.hxx"

class law;

// The law's point at t, placed by the transforms the curve has undergone. The law is shared
// (a use is taken). Saved with its law when law_savable holds, else as its spline.
class SOLCORE_API law_int_cur : public int_cur {
public:
    // Raises SPLINE_BAD_LAW for a law that is not 1 -> 3 and SPLINE_FIT_FAILED when no spline
    // comes within tol (0: resfit) of the law over the range.
    law_int_cur(const law* path, const interval& range, double tol = 0.0);
    law_int_cur(const law_int_cur& other);
    law_int_cur() = default;
    ~law_int_cur() override;
    int_cur* copy() const override { return new law_int_cur(*this); }
    const char* type_name() const override { return "lawcur"; }
    void eval(double t, position& pos, vector* first, vector* second) const override;
    void transform(const transf& t) override;
    bool savable() const override;
    void save_fields() const override;
    void restore_fields() override;
    const law* path_law() const { return law_; }

private:
    const law* law_ = nullptr;
    transf placement_;
};

// Refuses a missing law with kernel_law_errmod entry 0 (NULL_LAW).
SOLCORE_API void check_law(const law* l);

// A new intcurve (the caller deletes it) along the law over [start, end] within tol, in
// *made; *made is null when no curve can be made (a law that is not 1 -> 3, a range that is
// empty or not finite, a law that does not evaluate to finite points, a fit that fails).
SOLCORE_API void zq_curve_law(const law* path, double start, double end, double tol, curve** made);

// zq_curve_law with the tolerance 10 x resfit. With argument checking on: check_law, then
// kernel_law_errmod entry 32 for a law of more than one argument and 33 for one whose value is
// not three numbers. No curve made gives kernel_api_errmod entry 0. `made` must be given
// (NULL_ARRAY naming "made" otherwise, also with checking off).
SOLCORE_API outcome api_curve_law(const law* path, double start, double end, curve** made);
