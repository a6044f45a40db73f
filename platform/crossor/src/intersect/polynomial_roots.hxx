// Real roots of a polynomial of degree up to 16 in an interval, isolated by the roots of its
// derivative (between two neighbouring critical points the polynomial is monotone, so a root
// there is bracketed and no root can be stepped over) and polished by safeguarded Newton steps.
#pragma once

#include <vector>

// p(x) = coef[0] + coef[1] x + ... + coef[n] x^n.
double polynomial_value(const std::vector<double>& coef, double x);

// The real roots of p in [lo, hi], ascending. `critical`, when given, receives the roots of p'
// in the same interval (where p may touch zero without crossing it).
std::vector<double> polynomial_roots(const std::vector<double>& coef, double lo, double hi,
                                     std::vector<double>* critical = nullptr);
