// Geometry value classes of the kernel: points, directions, matrices, transforms, intervals,
// boxes and parameter-space values. Header-only (every member is inline) so that the spline
// layer can use them without linking the kernel. Conventions are described in docs/geometry.md.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

// The half turn as the modeller rounds it, 3.1415926535898: a double slightly above pi at full
// precision. Constructions and tolerances that have always used this value keep it, so that
// the same input gives the same corners, angles and meshes as before.
inline constexpr double rounded_half_turn = 3.1415926535898;
// Its double and half, exactly (doubling and halving a double are exact): 6.2831853071796 and
// 1.5707963267949.
inline constexpr double rounded_full_turn = 2.0 * rounded_half_turn;
inline constexpr double rounded_quarter_turn = rounded_half_turn / 2.0;

// ---------------------------------------------------------------------------------------------
// position and vector
// ---------------------------------------------------------------------------------------------

class vector;

// A point in model space.
class position {
public:
    constexpr position() = default;
    constexpr position(double x, double y, double z) : xyz_{x, y, z} {}
    explicit constexpr position(const double coords[3]) : xyz_{coords[0], coords[1], coords[2]} {}

    constexpr double x() const { return xyz_[0]; }
    constexpr double y() const { return xyz_[1]; }
    constexpr double z() const { return xyz_[2]; }
    constexpr double coordinate(int i) const { return xyz_[i]; }
    constexpr double operator[](int i) const { return xyz_[i]; }
    constexpr double& operator[](int i) { return xyz_[i]; }
    constexpr void set_x(double v) { xyz_[0] = v; }
    constexpr void set_y(double v) { xyz_[1] = v; }
    constexpr void set_z(double v) { xyz_[2] = v; }
    constexpr void set_coordinate(int i, double v) { xyz_[i] = v; }

    inline position& operator+=(const vector& v);
    inline position& operator-=(const vector& v);

private:
    double xyz_[3] = {0.0, 0.0, 0.0};
};

// A free vector (difference of two positions, derivative, offset).
class vector {
public:
    constexpr vector() = default;
    constexpr vector(double x, double y, double z) : xyz_{x, y, z} {}
    explicit constexpr vector(const double coords[3]) : xyz_{coords[0], coords[1], coords[2]} {}

    constexpr double x() const { return xyz_[0]; }
    constexpr double y() const { return xyz_[1]; }
    constexpr double z() const { return xyz_[2]; }
    constexpr double component(int i) const { return xyz_[i]; }
    constexpr double operator[](int i) const { return xyz_[i]; }
    constexpr double& operator[](int i) { return xyz_[i]; }
    constexpr void set_x(double v) { xyz_[0] = v; }
    constexpr void set_y(double v) { xyz_[1] = v; }
    constexpr void set_z(double v) { xyz_[2] = v; }
    constexpr void set_component(int i, double v) { xyz_[i] = v; }

    double len_sq() const { return xyz_[0] * xyz_[0] + xyz_[1] * xyz_[1] + xyz_[2] * xyz_[2]; }
    double len() const { return std::sqrt(len_sq()); }
    // Largest absolute component: a cheap length bound used before dividing.
    double max_abs() const {
        return std::max({std::fabs(xyz_[0]), std::fabs(xyz_[1]), std::fabs(xyz_[2])});
    }

    vector& operator+=(const vector& v) {
        for (int i = 0; i < 3; ++i) xyz_[i] += v.xyz_[i];
        return *this;
    }
    vector& operator-=(const vector& v) {
        for (int i = 0; i < 3; ++i) xyz_[i] -= v.xyz_[i];
        return *this;
    }
    vector& operator*=(double s) {
        for (double& c : xyz_) c *= s;
        return *this;
    }
    vector& operator/=(double s) {
        for (double& c : xyz_) c /= s;
        return *this;
    }

protected:
    double xyz_[3] = {0.0, 0.0, 0.0};
};

inline position& position::operator+=(const vector& v) {
    for (int i = 0; i < 3; ++i) xyz_[i] += v[i];
    return *this;
}
inline position& position::operator-=(const vector& v) {
    for (int i = 0; i < 3; ++i) xyz_[i] -= v[i];
    return *this;
}

inline vector operator-(const position& a, const position& b) {
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
inline position operator+(const position& p, const vector& v) {
    return {p.x() + v.x(), p.y() + v.y(), p.z() + v.z()};
}
inline position operator+(const vector& v, const position& p) { return p + v; }
inline position operator-(const position& p, const vector& v) {
    return {p.x() - v.x(), p.y() - v.y(), p.z() - v.z()};
}
inline vector operator+(const vector& a, const vector& b) {
    return {a.x() + b.x(), a.y() + b.y(), a.z() + b.z()};
}
inline vector operator-(const vector& a, const vector& b) {
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
inline vector operator-(const vector& v) { return {-v.x(), -v.y(), -v.z()}; }
inline vector operator*(double s, const vector& v) { return {s * v.x(), s * v.y(), s * v.z()}; }
inline vector operator*(const vector& v, double s) { return s * v; }
inline vector operator/(const vector& v, double s) { return {v.x() / s, v.y() / s, v.z() / s}; }

// Scalar product: `%`, or `dot`.
inline double operator%(const vector& a, const vector& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}
inline double dot(const vector& a, const vector& b) { return a % b; }
// Scalar product of a position (as the vector from the origin) with a vector.
inline double operator%(const position& p, const vector& v) {
    return p.x() * v.x() + p.y() * v.y() + p.z() * v.z();
}
// Vector product: `*`, or `cross`.
inline vector operator*(const vector& a, const vector& b) {
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
            a.x() * b.y() - a.y() * b.x()};
}
inline vector cross(const vector& a, const vector& b) { return a * b; }

// The point a fraction t of the way from a to b (t = 0 gives a, t = 1 gives b).
inline position interpolate(double t, const position& a, const position& b) {
    return {a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()),
            a.z() + t * (b.z() - a.z())};
}
inline vector interpolate(double t, const vector& a, const vector& b) {
    return a + t * (b - a);
}
inline double interpolate(double t, double a, double b) { return a + t * (b - a); }

// The point of the segment from a to b nearest p (a itself when the segment has no length); the
// ends are returned exactly.
inline position closest_point_on_segment(const position& p, const position& a, const position& b) {
    const vector ab = b - a;
    const double length_sq = ab % ab;
    const double f = length_sq > 0.0 ? std::clamp(((p - a) % ab) / length_sq, 0.0, 1.0) : 0.0;
    return f == 0.0 ? a : f == 1.0 ? b : a + f * ab;
}

// ---------------------------------------------------------------------------------------------
// unit_vector
// ---------------------------------------------------------------------------------------------

// A vector of length one. Built from components it normalises them; a zero input stays the
// zero vector, which every consumer treats as "no direction" (test with is_zero).
class unit_vector : public vector {
public:
    constexpr unit_vector() : vector(0.0, 0.0, 1.0) {}
    unit_vector(double x, double y, double z) : vector(x, y, z) { normalise_in_place(); }
    explicit unit_vector(const vector& v) : vector(v) { normalise_in_place(); }

    unit_vector operator-() const { return unit_vector_raw(-x(), -y(), -z()); }

    // Builds a unit vector from components already known to be of length one.
    static unit_vector unit_vector_raw(double x, double y, double z) {
        unit_vector u;
        u.xyz_[0] = x;
        u.xyz_[1] = y;
        u.xyz_[2] = z;
        return u;
    }

private:
    void normalise_in_place() {
        double l = len();
        if (l > 0.0 && std::isfinite(l)) {
            for (double& c : xyz_) c /= l;
        } else {
            xyz_[0] = xyz_[1] = xyz_[2] = 0.0;
        }
    }
};

inline unit_vector normalise(const vector& v) { return unit_vector(v); }

// Some unit vector perpendicular to v (zero when v is zero). The result is deterministic:
// the axis least aligned with v is crossed with it.
inline unit_vector perpendicular(const vector& v) {
    double ax = std::fabs(v.x()), ay = std::fabs(v.y()), az = std::fabs(v.z());
    vector axis = (ax <= ay && ax <= az) ? vector(1, 0, 0)
                  : (ay <= az)           ? vector(0, 1, 0)
                                         : vector(0, 0, 1);
    return unit_vector(v * axis);
}

// ---------------------------------------------------------------------------------------------
// Tolerance-explicit comparisons (the overloads with the kernel's default tolerances are in
// solcore/tolerance.hxx).
// ---------------------------------------------------------------------------------------------

inline bool is_zero(const vector& v, double tol) { return v.len_sq() <= tol * tol; }
inline bool is_zero(double d, double tol) { return std::fabs(d) <= tol; }
inline bool same_point(const position& a, const position& b, double tol) {
    return (a - b).len_sq() <= tol * tol;
}
inline bool is_equal(const position& a, const position& b, double tol) {
    return same_point(a, b, tol);
}
inline bool is_equal(const vector& a, const vector& b, double tol) {
    return (a - b).len_sq() <= tol * tol;
}
// Directions are parallel when the sine of their angle is within tol and they point the same
// way; biparallel accepts either way. Zero vectors are parallel to nothing.
inline bool biparallel(const vector& a, const vector& b, double tol) {
    double la = a.len(), lb = b.len();
    if (la == 0.0 || lb == 0.0) return false;
    return (a * b).len() <= tol * la * lb;
}
inline bool are_parallel(const vector& a, const vector& b, double tol) {
    return biparallel(a, b, tol) && (a % b) > 0.0;
}
inline bool antiparallel(const vector& a, const vector& b, double tol) {
    return biparallel(a, b, tol) && (a % b) < 0.0;
}
// Perpendicular when the cosine of their angle is within tol. Zero vectors are not.
inline bool are_perpendicular(const vector& a, const vector& b, double tol) {
    double la = a.len(), lb = b.len();
    if (la == 0.0 || lb == 0.0) return false;
    return std::fabs(a % b) <= tol * la * lb;
}

inline bool is_equal(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

// The angle from a to b turning anticlockwise about normal, in [0, 2 pi). Only the parts of a
// and b perpendicular to the normal count; a zero part gives 0.
inline double angle_between(const vector& a, const vector& b, const vector& normal) {
    unit_vector n(normal);
    vector pa = a - (a % n) * n, pb = b - (b % n) * n;
    if (pa.len_sq() == 0.0 || pb.len_sq() == 0.0) return 0.0;
    double angle = std::atan2((pa * pb) % n, pa % pb);
    constexpr double full_turn = 6.283185307179586476925286766559;
    return angle < 0.0 ? angle + full_turn : angle;
}

// Two unit axes completing z to a right-handed frame (x, y, z): x is the global x axis made
// perpendicular to z, or the global y axis when x lies within about 6 degrees of z; y = z x x.
inline void compute_axes_from_z(const unit_vector& z, unit_vector& x_axis, unit_vector& y_axis) {
    vector x(1, 0, 0);
    vector projected = x - (x % z) * z;
    constexpr double min_projection = 0.1;
    if (projected.len() < min_projection) {
        vector y(0, 1, 0);
        projected = y - (y % z) * z;
    }
    x_axis = unit_vector(projected);
    y_axis = unit_vector(z * x_axis);
}

inline double degrees_to_radians(double degrees) {
    return degrees * (3.14159265358979323846264338327950 / 180.0);
}
inline double radians_to_degrees(double radians) {
    return radians * (180.0 / 3.14159265358979323846264338327950);
}

// ---------------------------------------------------------------------------------------------
// matrix: 3 x 3, row major. Applied to column vectors: M * v.
// ---------------------------------------------------------------------------------------------

class matrix {
public:
    constexpr matrix() : m_{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
    constexpr matrix(const vector& row0, const vector& row1, const vector& row2)
        : m_{{row0.x(), row0.y(), row0.z()},
             {row1.x(), row1.y(), row1.z()},
             {row2.x(), row2.y(), row2.z()}} {}

    static matrix from_columns(const vector& c0, const vector& c1, const vector& c2) {
        return matrix(c0, c1, c2).transpose();
    }
    static constexpr matrix identity() { return matrix(); }
    static constexpr matrix scalar(double s) {
        return matrix(vector(s, 0, 0), vector(0, s, 0), vector(0, 0, s));
    }

    constexpr double element(int row, int col) const { return m_[row][col]; }
    constexpr void set_element(int row, int col, double v) { m_[row][col] = v; }
    vector row(int i) const { return {m_[i][0], m_[i][1], m_[i][2]}; }
    vector column(int j) const { return {m_[0][j], m_[1][j], m_[2][j]}; }

    matrix transpose() const { return matrix(column(0), column(1), column(2)); }
    double determinant() const { return row(0) % (row(1) * row(2)); }
    // Inverse by the adjugate; a singular matrix gives the zero matrix.
    matrix inverse() const {
        double det = determinant();
        if (det == 0.0) return scalar(0.0);
        vector c0 = row(1) * row(2), c1 = row(2) * row(0), c2 = row(0) * row(1);
        return from_columns(c0 / det, c1 / det, c2 / det);
    }

    vector operator*(const vector& v) const { return {row(0) % v, row(1) % v, row(2) % v}; }
    matrix operator*(const matrix& b) const {
        matrix r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m_[i][j] = m_[i][0] * b.m_[0][j] + m_[i][1] * b.m_[1][j] + m_[i][2] * b.m_[2][j];
        return r;
    }
    matrix operator*(double s) const {
        matrix r = *this;
        for (auto& row_values : r.m_)
            for (double& e : row_values) e *= s;
        return r;
    }
    matrix operator+(const matrix& b) const {
        matrix r = *this;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m_[i][j] += b.m_[i][j];
        return r;
    }
    bool operator==(const matrix& b) const {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (m_[i][j] != b.m_[i][j]) return false;
        return true;
    }
    // Largest absolute difference of two matrices' elements.
    double max_difference(const matrix& b) const {
        double d = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) d = std::max(d, std::fabs(m_[i][j] - b.m_[i][j]));
        return d;
    }

private:
    double m_[3][3];
};

// ---------------------------------------------------------------------------------------------
// transf: an affine transform p -> scaling * A * p + t, with A of determinant +-1 up to shear.
// Composition a * b applies a first, then b. Positions and vectors are transformed by
// writing `p * t`.
// ---------------------------------------------------------------------------------------------

class transf {
public:
    transf() = default;
    // From its parts: the affine part without scaling, the uniform scale and the translation.
    transf(const matrix& affine, double scaling, const vector& translation)
        : affine_(affine), scaling_(scaling), translation_(translation) {
        classify();
    }

    const matrix& affine() const { return affine_; }
    double scaling() const { return scaling_; }
    const vector& translation() const { return translation_; }
    // The full linear part: scaling times the affine part.
    matrix linear() const { return affine_ * scaling_; }

    bool identity() const { return identity_; }
    bool rotate() const { return rotate_; }
    bool reflect() const { return reflect_; }
    bool shear() const { return shear_; }
    bool translate() const { return translation_.len_sq() != 0.0; }
    bool scale() const { return scaling_ != 1.0; }

    position transform(const position& p) const {
        return position(0, 0, 0) + (scaling_ * (affine_ * (p - position(0, 0, 0))) + translation_);
    }
    vector transform(const vector& v) const { return scaling_ * (affine_ * v); }
    // A direction keeps its length one; under shear it is carried as a tangent would be.
    unit_vector transform(const unit_vector& u) const {
        const vector& as_vector = u;
        return unit_vector(affine_ * as_vector);
    }
    // A surface normal transforms by the inverse transpose of the linear part, so it stays
    // perpendicular to transformed tangents (under shear too) and a negative scaling, which
    // turns the model inside out through the origin, turns it over.
    unit_vector transform_normal(const unit_vector& n) const {
        const vector& as_vector = n;
        vector image = shear_ ? affine_.inverse().transpose() * as_vector : affine_ * as_vector;
        return unit_vector(scaling_ < 0.0 ? -image : image);
    }

    // a * b: first a, then b.
    friend transf operator*(const transf& a, const transf& b) {
        return transf(b.affine_ * a.affine_, a.scaling_ * b.scaling_,
                      b.scaling_ * (b.affine_ * a.translation_) + b.translation_);
    }
    transf& operator*=(const transf& b) { return *this = *this * b; }

    transf inverse() const {
        matrix inverse_affine = affine_.inverse();
        double inverse_scaling = scaling_ == 0.0 ? 0.0 : 1.0 / scaling_;
        return transf(inverse_affine, inverse_scaling,
                      -(inverse_scaling * (inverse_affine * translation_)));
    }

    // Equal within tol on every element of the linear part and the translation.
    bool equal(const transf& b, double tol) const {
        return linear().max_difference(b.linear()) <= tol &&
               (translation_ - b.translation_).max_abs() <= tol;
    }

private:
    void classify() {
        // An affine part that is a uniform scaling times an orthogonal matrix has its scale
        // moved into the scaling, so that only a true shear counts as one.
        double det = affine_.determinant();
        if (det != 0.0) {
            double k = std::cbrt(std::fabs(det));
            matrix gram_scaled = affine_.transpose() * affine_ * (1.0 / (k * k));
            // A scale within rounding of one stays in the affine part: moving it would change
            // the stored numbers each time the transform is built again (a restore).
            if (std::fabs(k - 1.0) > 4e-16 && gram_scaled.max_difference(matrix::identity()) <= 1e-12) {
                affine_ = affine_ * (1.0 / k);
                scaling_ *= k;
            }
        }
        // Classification is exact on the stored numbers: an affine part within rounding of a
        // rotation counts as a rotation. The tolerance is on the matrix elements, which are of
        // order one for a transform without shear, so a fixed fraction of machine precision
        // suffices.
        constexpr double element_tol = 1e-12;
        matrix gram = affine_.transpose() * affine_;
        shear_ = gram.max_difference(matrix::identity()) > element_tol;
        // A negative scaling is a point reflection folded into the scale.
        reflect_ = (affine_.determinant() < 0.0) != (scaling_ < 0.0);
        rotate_ = affine_.max_difference(matrix::identity()) > element_tol && !reflect_;
        if (reflect_) {
            // A reflection composed with a rotation: it rotates unless it is a pure mirror
            // (symmetric with eigenvalues +-1, i.e. A * A == I and A symmetric).
            matrix sq = affine_ * affine_;
            rotate_ = sq.max_difference(matrix::identity()) > element_tol ||
                      affine_.max_difference(affine_.transpose()) > element_tol;
        }
        identity_ = affine_.max_difference(matrix::identity()) <= element_tol &&
                    scaling_ == 1.0 && translation_.len_sq() == 0.0;
    }

    matrix affine_;
    double scaling_ = 1.0;
    vector translation_;
    bool identity_ = true;
    bool rotate_ = false;
    bool reflect_ = false;
    bool shear_ = false;
};

inline position operator*(const position& p, const transf& t) { return t.transform(p); }
inline vector operator*(const vector& v, const transf& t) { return t.transform(v); }
inline unit_vector operator*(const unit_vector& u, const transf& t) { return t.transform(u); }
inline position& operator*=(position& p, const transf& t) { return p = t.transform(p); }
inline vector& operator*=(vector& v, const transf& t) { return v = t.transform(v); }
inline unit_vector& operator*=(unit_vector& u, const transf& t) { return u = t.transform(u); }
inline position operator*(const position& p, const transf* t) { return t ? t->transform(p) : p; }
inline vector operator*(const vector& v, const transf* t) { return t ? t->transform(v) : v; }
inline unit_vector operator*(const unit_vector& u, const transf* t) {
    return t ? t->transform(u) : u;
}

inline transf translate_transf(const vector& displacement) {
    return transf(matrix::identity(), 1.0, displacement);
}
inline transf scale_transf(double factor) { return transf(matrix::identity(), factor, vector()); }
// Rotation by angle (radians, right-handed) about an axis through the origin.
inline transf rotate_transf(double angle, const vector& axis) {
    unit_vector a(axis);
    if (a.len_sq() == 0.0) return transf();  // no axis: no rotation
    double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
    double x = a.x(), y = a.y(), z = a.z();
    matrix m(vector(c + k * x * x, k * x * y - s * z, k * x * z + s * y),
             vector(k * x * y + s * z, c + k * y * y, k * y * z - s * x),
             vector(k * x * z - s * y, k * y * z + s * x, c + k * z * z));
    return transf(m, 1.0, vector());
}
// Mirror in the plane through the origin with the given normal.
inline transf reflect_transf(const vector& normal) {
    unit_vector n(normal);
    matrix m = matrix::identity() +
               matrix(n * n.x(), n * n.y(), n * n.z()) * -2.0;
    return transf(m, 1.0, vector());
}
// The transform taking coordinates in the frame (origin, x axis, y axis) to global ones: the
// local point (a, b, c) goes to origin + a x + b y + c (x * y). The axes are normalised and y is
// made perpendicular to x.
inline transf coordinate_transf(const position& origin, const unit_vector& x_axis,
                                const unit_vector& y_axis) {
    unit_vector x(x_axis);
    unit_vector y(y_axis - (y_axis % x) * x);
    unit_vector z(x * y);
    return transf(matrix::from_columns(x, y, z), 1.0, origin - position(0, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// interval: a range of reals, finite, bounded on one side, infinite or empty.
// ---------------------------------------------------------------------------------------------

// The codes are stored and compared by callers: 4 is the interval unbounded on both sides.
enum interval_type { interval_empty = 0, interval_finite = 1, interval_finite_below = 2,
                     interval_finite_above = 3, interval_infinite = 4 };

class interval {
public:
    // The empty interval.
    constexpr interval() = default;
    // The single value v.
    explicit constexpr interval(double v) : type_(interval_finite), low_(v), high_(v) {}
    // From two ends in either order.
    constexpr interval(double a, double b)
        : type_(interval_finite), low_(a < b ? a : b), high_(a < b ? b : a) {}
    // A half-bounded or infinite interval from its type: finite_below gives [end, inf),
    // finite_above (-inf, end], infinite the whole line, empty nothing.
    constexpr interval(interval_type type, double end_a = 0.0, double end_b = 0.0)
        : type_(type), low_(end_a), high_(end_b) {
        if (type == interval_finite) {
            if (end_b < end_a) { low_ = end_b; high_ = end_a; }
        } else if (type == interval_finite_above) {
            high_ = end_a;
            low_ = 0.0;
        }
    }

    static constexpr interval infinite() { return interval(interval_infinite); }
    static constexpr interval empty_interval() { return interval(); }

    constexpr interval_type type() const { return type_; }
    constexpr bool empty() const { return type_ == interval_empty; }
    constexpr bool finite() const { return type_ == interval_finite; }
    constexpr bool bounded_below() const {
        return type_ == interval_finite || type_ == interval_finite_below;
    }
    constexpr bool bounded_above() const {
        return type_ == interval_finite || type_ == interval_finite_above;
    }
    constexpr bool bounded() const { return finite(); }
    constexpr bool infinite_interval() const { return type_ == interval_infinite; }
    constexpr bool unbounded_below() const { return !empty() && !bounded_below(); }
    constexpr bool unbounded_above() const { return !empty() && !bounded_above(); }

    // Ends: minus or plus infinity where unbounded; for the empty interval NaN.
    double start_pt() const {
        if (empty()) return std::numeric_limits<double>::quiet_NaN();
        return bounded_below() ? low_ : -std::numeric_limits<double>::infinity();
    }
    double end_pt() const {
        if (empty()) return std::numeric_limits<double>::quiet_NaN();
        return bounded_above() ? high_ : std::numeric_limits<double>::infinity();
    }
    double low() const { return start_pt(); }
    double high() const { return end_pt(); }
    double length() const {
        if (empty()) return 0.0;
        if (!finite()) return std::numeric_limits<double>::infinity();
        return high_ - low_;
    }
    // Middle of a finite interval; the bounded end of a half-bounded one, 0 otherwise.
    double mid_pt() const {
        switch (type_) {
        case interval_finite: return 0.5 * (low_ + high_);
        case interval_finite_below: return low_;
        case interval_finite_above: return high_;
        default: return 0.0;
        }
    }
    // The value a fraction t of the way from the start to the end (finite intervals).
    double interpolate(double t) const { return low_ + t * (high_ - low_); }

    // Contains v within tol.
    bool contains(double v, double tol = 0.0) const {
        if (empty()) return false;
        if (bounded_below() && v < low_ - tol) return false;
        if (bounded_above() && v > high_ + tol) return false;
        return true;
    }
    bool operator>>(double v) const { return contains(v); }
    // Contains the whole of b (the empty interval is contained in every interval).
    bool operator>>(const interval& b) const {
        if (b.empty()) return true;
        if (empty()) return false;
        if (b.unbounded_below() && bounded_below()) return false;
        if (b.unbounded_above() && bounded_above()) return false;
        if (bounded_below() && b.bounded_below() && b.low_ < low_) return false;
        if (bounded_above() && b.bounded_above() && b.high_ > high_) return false;
        return true;
    }
    bool operator<<(const interval& b) const { return b >> *this; }

    // The smallest interval holding both.
    friend interval operator|(const interval& a, const interval& b) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        bool below = a.bounded_below() && b.bounded_below();
        bool above = a.bounded_above() && b.bounded_above();
        double lo = below ? std::min(a.low_, b.low_) : 0.0;
        double hi = above ? std::max(a.high_, b.high_) : 0.0;
        return make(below, lo, above, hi);
    }
    // The common part (empty when they do not meet).
    friend interval operator&(const interval& a, const interval& b) {
        if (a.empty() || b.empty()) return interval();
        bool below = a.bounded_below() || b.bounded_below();
        bool above = a.bounded_above() || b.bounded_above();
        double lo = !a.bounded_below() ? b.low_ : !b.bounded_below() ? a.low_ : std::max(a.low_, b.low_);
        double hi = !a.bounded_above() ? b.high_ : !b.bounded_above() ? a.high_ : std::min(a.high_, b.high_);
        if (below && above && lo > hi) return interval();
        return make(below, lo, above, hi);
    }
    // Whether they share at least one value.
    friend bool operator&&(const interval& a, const interval& b) { return !(a & b).empty(); }
    interval& operator|=(const interval& b) { return *this = *this | b; }
    interval& operator&=(const interval& b) { return *this = *this & b; }
    interval& operator|=(double v) { return *this = *this | interval(v); }

    // Shifts, scales and reverses.
    interval& operator+=(double d) {
        low_ += d;
        high_ += d;
        return *this;
    }
    interval& operator-=(double d) { return *this += -d; }
    friend interval operator+(interval a, double d) { return a += d; }
    friend interval operator-(interval a, double d) { return a -= d; }
    friend interval operator-(const interval& a) {
        if (a.empty()) return a;
        return make(a.bounded_above(), -a.high_, a.bounded_below(), -a.low_);
    }
    friend interval operator*(const interval& a, double s) {
        if (a.empty()) return a;
        if (s < 0.0) return -a * -s;
        if (s == 0.0) return interval(0.0);
        return make(a.bounded_below(), a.low_ * s, a.bounded_above(), a.high_ * s);
    }
    friend interval operator*(double s, const interval& a) { return a * s; }
    interval& operator*=(double s) { return *this = *this * s; }

    friend bool operator==(const interval& a, const interval& b) {
        if (a.type_ != b.type_) return false;
        if (a.bounded_below() && a.low_ != b.low_) return false;
        if (a.bounded_above() && a.high_ != b.high_) return false;
        return true;
    }

private:
    static constexpr interval make(bool below, double lo, bool above, double hi) {
        if (below && above) return interval(lo, hi);
        if (below) return interval(interval_finite_below, lo);
        if (above) return interval(interval_finite_above, hi);
        return interval(interval_infinite);
    }

    interval_type type_ = interval_empty;
    double low_ = 0.0;
    double high_ = 0.0;
};

// ---------------------------------------------------------------------------------------------
// box: an axis-aligned box, the product of three intervals. The default box is empty.
// ---------------------------------------------------------------------------------------------

class box {
public:
    box() = default;
    box(const interval& x, const interval& y, const interval& z) : x_(x), y_(y), z_(z) {
        if (x_.empty() || y_.empty() || z_.empty()) x_ = y_ = z_ = interval();
    }
    explicit box(const position& p) : x_(p.x()), y_(p.y()), z_(p.z()) {}
    box(const position& a, const position& b)
        : x_(a.x(), b.x()), y_(a.y(), b.y()), z_(a.z(), b.z()) {}

    static box infinite() {
        return box(interval::infinite(), interval::infinite(), interval::infinite());
    }

    const interval& x_range() const { return x_; }
    const interval& y_range() const { return y_; }
    const interval& z_range() const { return z_; }
    const interval& range(int i) const { return i == 0 ? x_ : i == 1 ? y_ : z_; }
    bool empty() const { return x_.empty(); }
    bool finite() const { return x_.finite() && y_.finite() && z_.finite(); }
    bool infinite_box() const {
        return x_.infinite_interval() && y_.infinite_interval() && z_.infinite_interval();
    }
    position low() const { return {x_.low(), y_.low(), z_.low()}; }
    position high() const { return {x_.high(), y_.high(), z_.high()}; }
    position mid() const { return {x_.mid_pt(), y_.mid_pt(), z_.mid_pt()}; }
    // Diagonal length (0 for the empty box, infinite for an unbounded one).
    double diagonal() const { return empty() ? 0.0 : (high() - low()).len(); }

    bool contains(const position& p, double tol = 0.0) const {
        return x_.contains(p.x(), tol) && y_.contains(p.y(), tol) && z_.contains(p.z(), tol);
    }
    bool operator>>(const position& p) const { return contains(p); }
    bool operator>>(const box& b) const {
        return b.empty() || (x_ >> b.x_ && y_ >> b.y_ && z_ >> b.z_);
    }
    bool operator<<(const box& b) const { return b >> *this; }

    friend box operator|(const box& a, const box& b) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        return box(a.x_ | b.x_, a.y_ | b.y_, a.z_ | b.z_);
    }
    friend box operator&(const box& a, const box& b) {
        return box(a.x_ & b.x_, a.y_ & b.y_, a.z_ & b.z_);
    }
    // Overlap: the boxes share a point.
    friend bool operator&&(const box& a, const box& b) { return !(a & b).empty(); }
    box& operator|=(const box& b) { return *this = *this | b; }
    box& operator|=(const position& p) { return *this = *this | box(p); }
    box& operator&=(const box& b) { return *this = *this & b; }
    friend bool operator==(const box& a, const box& b) {
        return a.x_ == b.x_ && a.y_ == b.y_ && a.z_ == b.z_;
    }

    // Grows every side by d (a negative d shrinks; a box shrunk past zero becomes empty).
    box enlarged(double d) const {
        if (empty()) return *this;
        auto grow = [d](const interval& r) {
            if (!r.finite()) return r;
            if (r.high() - r.low() + 2.0 * d < 0.0) return interval();
            return interval(r.low() - d, r.high() + d);
        };
        return box(grow(x_), grow(y_), grow(z_));
    }

    // The box of the transformed box: the box of its eight transformed corners. An unbounded
    // box stays unbounded unless the transform is a pure translation and scaling.
    friend box operator*(const box& b, const transf& t) {
        if (b.empty()) return b;
        if (!b.finite()) {
            if (t.rotate() || t.reflect() || t.shear()) return infinite();
            auto move = [&t](const interval& r, int i) {
                return r * t.scaling() + t.translation()[i];
            };
            return box(move(b.x_, 0), move(b.y_, 1), move(b.z_, 2));
        }
        box result;
        for (int corner = 0; corner < 8; ++corner) {
            position p((corner & 1) ? b.x_.high() : b.x_.low(),
                       (corner & 2) ? b.y_.high() : b.y_.low(),
                       (corner & 4) ? b.z_.high() : b.z_.low());
            result |= p * t;
        }
        return result;
    }
    box& operator*=(const transf& t) { return *this = *this * t; }

private:
    interval x_, y_, z_;
};

// ---------------------------------------------------------------------------------------------
// Parameter-space values.
// ---------------------------------------------------------------------------------------------

// A curve parameter: a real with its own name so that signatures say what they take.
class parameter {
public:
    constexpr parameter() = default;
    constexpr parameter(double v) : value_(v) {}
    constexpr operator double() const { return value_; }
    constexpr double operator=(double v) { return value_ = v; }

private:
    double value_ = 0.0;
};

class par_vec;

// A point of a surface's parameter plane.
class par_pos {
public:
    constexpr par_pos() = default;
    constexpr par_pos(double u, double v) : u(u), v(v) {}
    double u = 0.0;
    double v = 0.0;
    friend constexpr bool operator==(const par_pos& a, const par_pos& b) {
        return a.u == b.u && a.v == b.v;
    }
};

// A vector of a surface's parameter plane.
class par_vec {
public:
    constexpr par_vec() = default;
    constexpr par_vec(double du, double dv) : du(du), dv(dv) {}
    double du = 0.0;
    double dv = 0.0;
    double len() const { return std::hypot(du, dv); }
    friend constexpr bool operator==(const par_vec& a, const par_vec& b) {
        return a.du == b.du && a.dv == b.dv;
    }
};

inline par_vec operator-(const par_pos& a, const par_pos& b) { return {a.u - b.u, a.v - b.v}; }
inline par_pos operator+(const par_pos& p, const par_vec& d) { return {p.u + d.du, p.v + d.dv}; }
inline par_pos operator-(const par_pos& p, const par_vec& d) { return {p.u - d.du, p.v - d.dv}; }
inline par_vec operator+(const par_vec& a, const par_vec& b) { return {a.du + b.du, a.dv + b.dv}; }
inline par_vec operator-(const par_vec& a, const par_vec& b) { return {a.du - b.du, a.dv - b.dv}; }
inline par_vec operator-(const par_vec& a) { return {-a.du, -a.dv}; }
inline par_vec operator*(double s, const par_vec& a) { return {s * a.du, s * a.dv}; }
inline par_vec operator*(const par_vec& a, double s) { return s * a; }
inline double operator%(const par_vec& a, const par_vec& b) { return a.du * b.du + a.dv * b.dv; }
// The signed area of the parallelogram of two parameter vectors.
inline double operator*(const par_vec& a, const par_vec& b) { return a.du * b.dv - a.dv * b.du; }
inline par_pos interpolate(double t, const par_pos& a, const par_pos& b) {
    return {a.u + t * (b.u - a.u), a.v + t * (b.v - a.v)};
}

// A rectangle of a surface's parameter plane: a u interval and a v interval.
class par_box {
public:
    par_box() = default;
    par_box(const interval& u, const interval& v) : u_(u), v_(v) {
        if (u_.empty() || v_.empty()) u_ = v_ = interval();
    }
    par_box(const par_pos& a, const par_pos& b) : u_(a.u, b.u), v_(a.v, b.v) {}

    const interval& u_range() const { return u_; }
    const interval& v_range() const { return v_; }
    bool empty() const { return u_.empty(); }
    bool finite() const { return u_.finite() && v_.finite(); }
    par_pos low() const { return {u_.low(), v_.low()}; }
    par_pos high() const { return {u_.high(), v_.high()}; }
    par_pos mid() const { return {u_.mid_pt(), v_.mid_pt()}; }

    bool contains(const par_pos& p, double tol = 0.0) const {
        return u_.contains(p.u, tol) && v_.contains(p.v, tol);
    }
    bool operator>>(const par_pos& p) const { return contains(p); }
    bool operator>>(const par_box& b) const { return b.empty() || (u_ >> b.u_ && v_ >> b.v_); }
    friend par_box operator|(const par_box& a, const par_box& b) {
        if (a.empty()) return b;
        if (b.empty()) return a;
        return par_box(a.u_ | b.u_, a.v_ | b.v_);
    }
    friend par_box operator&(const par_box& a, const par_box& b) {
        return par_box(a.u_ & b.u_, a.v_ & b.v_);
    }
    friend bool operator&&(const par_box& a, const par_box& b) { return !(a & b).empty(); }
    par_box& operator|=(const par_box& b) { return *this = *this | b; }
    par_box& operator|=(const par_pos& p) { return *this = *this | par_box(p, p); }
    par_box& operator&=(const par_box& b) { return *this = *this & b; }
    friend bool operator==(const par_box& a, const par_box& b) {
        return a.u_ == b.u_ && a.v_ == b.v_;
    }

private:
    interval u_, v_;
};
