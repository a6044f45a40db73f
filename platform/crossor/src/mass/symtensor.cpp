// The symmetric tensor of second moments and its principal values and axes.
#include <cmath>

#include "crossor/mass_props.hxx"
#include "principal_axes.hxx"

double symtensor::element(int i, int j) const {
    if (i == j) return diagonal_[i];
    // (1,2) -> yz (0), (2,0) -> zx (1), (0,1) -> xy (2).
    return off_diagonal_[3 - i - j];
}

matrix symtensor::as_matrix() const {
    matrix m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.set_element(i, j, element(i, j));
    return m;
}

symtensor symtensor::outer(const vector& a) {
    return {vector(a.x() * a.x(), a.y() * a.y(), a.z() * a.z()),
            vector(a.y() * a.z(), a.z() * a.x(), a.x() * a.y())};
}

symtensor symtensor::sym_outer(const vector& a, const vector& b) {
    return {vector(a.x() * b.x(), a.y() * b.y(), a.z() * b.z()),
            vector(0.5 * (a.y() * b.z() + a.z() * b.y()), 0.5 * (a.z() * b.x() + a.x() * b.z()),
                   0.5 * (a.x() * b.y() + a.y() * b.x()))};
}

namespace mass_detail {

// Cyclic Jacobi rotations: each sweep zeroes every off-diagonal element once; a symmetric 3 x 3
// matrix converges quadratically, so the bound of sweeps is never reached for finite input
// (reaching it leaves the best values found, which are still symmetric-consistent).
void principal_axes(const symtensor& t, vector& values, matrix& axes) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = t.element(i, j);
    double v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // columns are the eigenvectors
    constexpr int max_sweeps = 50;
    for (int sweep = 0; sweep < max_sweeps; ++sweep) {
        double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        double scale = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        if (off == 0.0 || off <= 1e-300 || off <= 1e-17 * scale) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0.0) continue;
                double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                double tan_t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                double c = 1.0 / std::sqrt(tan_t * tan_t + 1.0), s = tan_t * c;
                for (int k = 0; k < 3; ++k) {  // columns p and q
                    double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {  // rows p and q
                    double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (int k = 0; k < 3; ++k) {
                    double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
    // Order the values increasingly so that results are deterministic.
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (a[order[j]][order[j]] < a[order[i]][order[i]]) std::swap(order[i], order[j]);
    vector rows[3];
    for (int i = 0; i < 3; ++i) {
        int k = order[i];
        values[i] = a[k][k];
        rows[i] = vector(v[0][k], v[1][k], v[2][k]);
    }
    // A right-handed frame: the third axis is the cross product of the first two.
    if ((rows[0] * rows[1]) % rows[2] < 0.0) rows[2] = -rows[2];
    axes = matrix(rows[0], rows[1], rows[2]);
}

}  // namespace mass_detail
