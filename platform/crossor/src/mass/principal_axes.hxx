// Principal values and axes of a symmetric tensor (used by the mass properties).
#pragma once

#include "crossor/mass_props.hxx"

namespace mass_detail {
// values: the three eigenvalues, increasing; axes: row i is the unit eigenvector of value i.
void principal_axes(const symtensor& t, vector& values, matrix& axes);
}  // namespace mass_detail
