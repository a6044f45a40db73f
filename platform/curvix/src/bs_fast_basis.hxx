// The evaluators' hot path: basis functions with up to two derivatives, on the stack, with the
// degree fixed at compile time for the common degrees so that every loop unrolls. Each knot
// difference is inverted once and shared by the values and both derivatives.
#pragma once

#include "bs_algorithms.hxx"

namespace bs_detail {

// FixedP > 0 fixes the degree; FixedP == 0 takes it from p_runtime. ders as basis_to_second.
template <int FixedP>
inline void basis_to_second_fixed(const double* u, int p_runtime, int span, double t, int derivs,
                                  double* ders) {
    const int p = FixedP > 0 ? FixedP : p_runtime;
    constexpr int cap = FixedP > 0 ? FixedP + 1 : max_degree + 1;
    // row: the basis of the degree reached so far. q_top / q_next: row p - 1 and row p - 2
    // divided by the knot differences of the next degree; inv_top: those of degree p.
    double row[cap] = {}, q_top[cap] = {}, q_next[cap] = {}, inv_top[cap] = {};
    row[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        double temp[cap] = {};
        #pragma GCC unroll 16
        for (int r = 0; r < j; ++r) {
            // u[span + 1 + r] - u[span + 1 + r - j] spans the current span, so it is positive
            // on a span of non-zero length; the guard keeps a degenerate net finite.
            double den = u[span + 1 + r] - u[span + 1 + r - j];
            double inv = den == 0.0 ? 0.0 : 1.0 / den;
            if (j == p) inv_top[r] = inv;
            temp[r] = row[r] * inv;
        }
        if (j == p)
            #pragma GCC unroll 16
            for (int r = 0; r < j; ++r) q_top[r] = temp[r];
        if (j == p - 1)
            #pragma GCC unroll 16
            for (int r = 0; r < j; ++r) q_next[r] = temp[r];
        double saved = 0.0;
        #pragma GCC unroll 16
        for (int r = 0; r < j; ++r) {
            row[r] = saved + (u[span + 1 + r] - t) * temp[r];
            saved = (t - u[span + 1 + r - j]) * temp[r];
        }
        row[j] = saved;
    }
    #pragma GCC unroll 16
    for (int r = 0; r <= p; ++r) ders[r] = row[r];
    if (derivs < 1) return;
    // N'_{i,p} = p (N_{i,p-1} / (u_{i+p} - u_i) - N_{i+1,p-1} / (u_{i+p+1} - u_{i+1})).
    double* d1 = ders + (p + 1);
    #pragma GCC unroll 16
    for (int r = 0; r <= p; ++r) d1[r] = p * ((r >= 1 ? q_top[r - 1] : 0.0) - (r < p ? q_top[r] : 0.0));
    if (derivs < 2) return;
    double* d2 = ders + 2 * (p + 1);
    if (p < 2) {
        #pragma GCC unroll 16
        for (int r = 0; r <= p; ++r) d2[r] = 0.0;
        return;
    }
    // The first derivatives of the degree p - 1 functions, then the same recurrence again.
    double term[cap] = {};
    #pragma GCC unroll 16
    for (int r = 0; r < p; ++r) {
        double dl = (p - 1) * ((r >= 1 ? q_next[r - 1] : 0.0) - (r < p - 1 ? q_next[r] : 0.0));
        term[r] = dl * inv_top[r];
    }
    #pragma GCC unroll 16
    for (int r = 0; r <= p; ++r) d2[r] = p * ((r >= 1 ? term[r - 1] : 0.0) - (r < p ? term[r] : 0.0));
}

// Dispatch on the degree: 1..5 unrolled, higher ones by the general loop.
inline void basis_to_second_any(const double* u, int p, int span, double t, int derivs, double* ders) {
    switch (p) {
    case 1: basis_to_second_fixed<1>(u, p, span, t, derivs, ders); return;
    case 2: basis_to_second_fixed<2>(u, p, span, t, derivs, ders); return;
    case 3: basis_to_second_fixed<3>(u, p, span, t, derivs, ders); return;
    case 4: basis_to_second_fixed<4>(u, p, span, t, derivs, ders); return;
    case 5: basis_to_second_fixed<5>(u, p, span, t, derivs, ders); return;
    default: basis_to_second_fixed<0>(u, p, span, t, derivs, ders); return;
    }
}

// find_span, first trying the span remembered in hint (kept when it holds t, so the answer is
// the one the search would give) and remembering the span found.
inline int find_span_hinted(const std::vector<double>& knots, int degree, int count, double t,
                            const bs_span_hint& hint) {
    int h = hint.get();
    if (h >= degree && h < count && knots[h] <= t && t < knots[h + 1]) return h;
    int k = find_span(knots, degree, count, t);
    hint.set(k);
    return k;
}

}  // namespace bs_detail
