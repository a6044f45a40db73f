// 4 x 4 matrix and vector routines on doubles, stored by columns: element (row r, column c)
// at index 4c + r, so that x' = m0 x + m4 y + m8 z + m12 w.
#include "pq_context.hxx"

#include <cmath>

namespace pq {

// Builds, copies, inverts and multiplies 4 x 4 matrices and applies them to vectors, with plain
// arrays owned by the caller and no state between calls. Because vectors are columns, product(a,
// b, out) yields the matrix that applies a first and b second. The vector routines and invert
// finish their results in local storage before writing, so their output may be the same array as
// an input; product writes as it reads, and product_into is the form for that case.
double* identity(double* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  m[0] = m[5] = m[10] = m[15] = 1.0;
  return m;
}

// The axis (x, y, z) must have length 1, as it is not normalised here. About (0, 0, 1) by 90
// degrees, m[1] is 1 and m[4] is -1, so (1, 0, 0) goes to (0, 1, 0).
void rotation(double x, double y, double z, double radians, double* m) {
  const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  m[0] = t * x * x + c;
  m[5] = t * y * y + c;
  m[10] = t * z * z + c;
  m[1] = t * x * y + z * s;
  m[4] = t * x * y - z * s;
  m[2] = t * x * z - y * s;
  m[8] = t * x * z + y * s;
  m[6] = t * y * z + x * s;
  m[9] = t * y * z - x * s;
  m[15] = 1.0;
}

void scale_matrix(double x, double y, double z, double* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  m[0] = x;
  m[5] = y;
  m[10] = z;
  m[15] = 1.0;
}

void translation(double x, double y, double z, double* m) {
  identity(m);
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void copy_matrix(const double* source, double* destination) {
  for (int i = 0; i < 16; ++i) destination[i] = source[i];
}

int invert(const double* m, double* out) {
  // 2 x 2 minors of the upper (rows 0, 1) and lower (rows 2, 3) row pairs.
  auto e = [m](int r, int c) { return m[4 * c + r]; };
  const double s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
  const double s1 = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
  const double s2 = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
  const double s3 = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
  const double s4 = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
  const double s5 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
  const double c5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
  const double c4 = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
  const double c3 = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
  const double c2 = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
  const double c1 = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
  const double c0 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
  // Each upper minor is paired with the lower minor of the other two columns. For the diagonal 2,
  // 4, 5, 1, s0 = 8 and c5 = 5, so det = 40 and r[0][0] = 4 * 5 / 40 = 0.5.
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Only an exact zero counts as singular; the caller then gets the identity and must look at the
  // return value to tell.
  if (det == 0.0) {
    identity(out);
    return 0;
  }
  const double k = 1.0 / det;
  double r[4][4];
  r[0][0] = (e(1, 1) * c5 - e(1, 2) * c4 + e(1, 3) * c3) * k;
  r[0][1] = (-e(0, 1) * c5 + e(0, 2) * c4 - e(0, 3) * c3) * k;
  r[0][2] = (e(3, 1) * s5 - e(3, 2) * s4 + e(3, 3) * s3) * k;
  r[0][3] = (-e(2, 1) * s5 + e(2, 2) * s4 - e(2, 3) * s3) * k;
  r[1][0] = (-e(1, 0) * c5 + e(1, 2) * c2 - e(1, 3) * c1) * k;
  r[1][1] = (e(0, 0) * c5 - e(0, 2) * c2 + e(0, 3) * c1) * k;
  r[1][2] = (-e(3, 0) * s5 + e(3, 2) * s2 - e(3, 3) * s1) * k;
  r[1][3] = (e(2, 0) * s5 - e(2, 2) * s2 + e(2, 3) * s1) * k;
  r[2][0] = (e(1, 0) * c4 - e(1, 1) * c2 + e(1, 3) * c0) * k;
  r[2][1] = (-e(0, 0) * c4 + e(0, 1) * c2 - e(0, 3) * c0) * k;
  r[2][2] = (e(3, 0) * s4 - e(3, 1) * s2 + e(3, 3) * s0) * k;
  r[2][3] = (-e(2, 0) * s4 + e(2, 1) * s2 - e(2, 3) * s0) * k;
  r[3][0] = (-e(1, 0) * c3 + e(1, 1) * c1 - e(1, 2) * c0) * k;
  r[3][1] = (e(0, 0) * c3 - e(0, 1) * c1 + e(0, 2) * c0) * k;
  r[3][2] = (-e(3, 0) * s3 + e(3, 1) * s1 - e(3, 2) * s0) * k;
  r[3][3] = (e(2, 0) * s3 - e(2, 1) * s1 + e(2, 2) * s0) * k;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) out[4 * col + row] = r[row][col];
  }
  return 1;
}

void transform4(const double* v, const double* m, double* out) {
  double r[4];
  for (int i = 0; i < 4; ++i) r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
  for (int i = 0; i < 4; ++i) out[i] = r[i];
}

// Leaves out m[12] to m[14], so translation does not move a direction.
void transform_direction(const double* v, const double* m, double* out) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2];
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// Dots v with each column of the upper 3 x 3 part, which carries normals when m is the inverse of
// the point matrix. The matrix comes first here, unlike in the other vector routines, and the
// compiler cannot catch a swap.
void transform_transposed3(const double* m, const double* v, double* out) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = v[0] * m[4 * i] + v[1] * m[4 * i + 1] + v[2] * m[4 * i + 2];
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// Takes w as 1 and computes no resulting w, so a projective matrix needs transform4 and a
// division.
void transform_point(const double* v, const double* m, double* out) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i];
  for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// With a scaling x by 2 and b adding 3, out[0] = 2 and out[12] = 3, so x = 1 goes to 5. out must
// not overlap a or b.
void product(const double* a, const double* b, double* out) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += b[4 * k + r] * a[4 * c + k];
      out[4 * c + r] = sum;
    }
  }
}

void product_into(const double* a, const double* b, double* out) {
  double temporary[16];
  product(a, b, temporary);
  copy_matrix(temporary, out);
}

}  // namespace pq
