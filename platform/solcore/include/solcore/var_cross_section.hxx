// The cross-section of a variable-radius blend: circular (form 0), with two thumbweights
// (form 1) or elliptical (form 2), and the v range it is calibrated to. Saved as its form's name
// and data; restore_cross_section reads it back. Conventions: docs/blending.md, "Radius objects".
#pragma once

#include "solcore/export.hxx"

#include <cstdio>
#include <utility>

#include "solcore/values.hxx"

enum var_cross_section_kind { VAR_SECTION_CIRCULAR = 0, VAR_SECTION_THUMBWEIGHTS = 1, VAR_SECTION_ELLIPTICAL = 2 };

class SOLCORE_API var_cross_section {
public:
    explicit var_cross_section(int form = VAR_SECTION_CIRCULAR, double first_weight = 1.0,
                               double second_weight = 1.0);
    var_cross_section(const var_cross_section&) = default;
    var_cross_section& operator=(const var_cross_section&) = default;
    var_cross_section* copy() const { return new var_cross_section(*this); }

    int form() const { return form_; }
    double first_weight() const { return weights_[0]; }
    double second_weight() const { return weights_[1]; }
    const interval& v_range() const { return range_; }
    void calibrate_v_params(double start, double end) { range_ = interval(start, end); }
    // The continuity across the springs (the values of the blending library's bl_continuity):
    // position (1) for thumbweights with a weight below resnor, whose section leaves its contact
    // across the support; slope (2) otherwise.
    int continuity() const;
    // Runs the section along -v: the weights trade sides and the range is negated.
    void reverse();
    // The weights trade sides (a mirror that keeps v).
    void swap_sides() { std::swap(weights_[0], weights_[1]); }
    void transform(const transf&) {}
    bool operator==(const var_cross_section& other) const;
    bool operator!=(const var_cross_section& other) const { return !(*this == other); }

    void save() const;
    void debug(const char* leader, FILE* fp) const;

private:
    friend var_cross_section* restore_cross_section();
    int form_;
    double weights_[2];
    interval range_;
};

// Reads what var_cross_section::save wrote (new, the caller's); an unknown form name raises
// SAVE_BAD_IDENT, a weight that is not a positive number SAVE_BAD_VALUE.
SOLCORE_API var_cross_section* restore_cross_section();
