// Parameter-plane values of the mesh engine (ranges, points, vectors, directions, boxes) and
// the parameter-frame transforms that map a face's plane into rotated, flipped or scaled frames.
// They hold only doubles, so the engine never calls into the kernel for parameter arithmetic.
#pragma once

#include "meshor/export.hxx"

#include <cmath>

// A closed range of one parameter; an empty range reads as start 1, end 0.
class INTERVAL {
public:
    INTERVAL() = default;
    explicit INTERVAL(double a) : empty_(0), start_(a), end_(a) {}
    INTERVAL(double a, double b) {
        if (b >= a) {
            empty_ = 0;
            start_ = a;
            end_ = b;
        }
    }
    int empty() const { return empty_; }
    double start_pt() const { return empty_ ? 1.0 : start_; }
    double end_pt() const { return empty_ ? 0.0 : end_; }
    INTERVAL& operator|=(const INTERVAL& other);

private:
    int empty_ = 1;
    double start_ = 0.0;
    double end_ = 0.0;
};

class PAR_VEC;

class PAR_POS {
public:
    PAR_POS() = default;
    PAR_POS(double u_value, double v_value) : u(u_value), v(v_value) {}
    PAR_POS& operator+=(const PAR_VEC& d);
    PAR_POS& operator-=(const PAR_VEC& d);
    double u = 0.0;
    double v = 0.0;
};

class PAR_VEC {
public:
    PAR_VEC() = default;
    PAR_VEC(double du_value, double dv_value) : du(du_value), dv(dv_value) {}
    double du = 0.0;
    double dv = 0.0;
};

// A unit direction of the plane; a zero vector gives the zero direction.
class PAR_DIR {
public:
    PAR_DIR() = default;
    explicit PAR_DIR(const PAR_VEC& vec);
    PAR_DIR(double a, double b);
    PAR_DIR(const PAR_DIR&) = default;
    PAR_DIR& operator=(const PAR_DIR&) = default;
    double du = 0.0;
    double dv = 0.0;
};

// An axis-aligned box of the plane. The two-corner constructor keeps the corners as given.
class PAR_BOX {
public:
    PAR_BOX() = default;
    explicit PAR_BOX(const PAR_POS& p) : empty_(0), low_(p), high_(p) {}
    PAR_BOX(const PAR_POS& lo, const PAR_POS& hi) : empty_(0), low_(lo), high_(hi) {}
    int empty() const { return empty_; }
    PAR_POS low() const { return low_; }
    PAR_POS high() const { return high_; }
    INTERVAL u_range() const { return empty_ ? INTERVAL() : INTERVAL(low_.u, high_.u); }
    INTERVAL v_range() const { return empty_ ? INTERVAL() : INTERVAL(low_.v, high_.v); }
    PAR_BOX operator|=(const PAR_POS& p);
    PAR_BOX operator|=(const PAR_BOX& other);

private:
    int empty_ = 1;
    PAR_POS low_{1.0, 1.0};
    PAR_POS high_{0.0, 0.0};
};

// The arithmetic of parameter-plane values is inline: the meshing stages call it in their
// innermost loops.
inline PAR_VEC operator-(const PAR_POS& a, const PAR_POS& b) { return {a.u - b.u, a.v - b.v}; }
inline PAR_POS operator+(const PAR_POS& p, const PAR_VEC& d) { return {p.u + d.du, p.v + d.dv}; }
inline PAR_POS operator-(const PAR_POS& p, const PAR_VEC& d) { return {p.u - d.du, p.v - d.dv}; }
inline PAR_VEC operator*(double s, const PAR_VEC& d) { return {s * d.du, s * d.dv}; }
inline PAR_VEC operator*(const PAR_VEC& d, double s) { return {s * d.du, s * d.dv}; }
inline PAR_VEC operator/(const PAR_VEC& d, double s) { return {d.du / s, d.dv / s}; }
inline double operator%(const PAR_VEC& a, const PAR_VEC& b) { return a.du * b.du + a.dv * b.dv; }
PAR_BOX operator|(const PAR_BOX& a, const PAR_BOX& b);
// The turn of the path a -> b -> c: positive for a left turn.
inline double cross(const PAR_POS& a, const PAR_POS& b, const PAR_POS& c) {
    const PAR_VEC d1 = b - a;
    const PAR_VEC d2 = c - b;
    return d1.du * d2.dv - d1.dv * d2.du;
}

// A parameter-frame transform; the base class is the identity.
class YF_PAR_TRANS {
public:
    YF_PAR_TRANS() = default;
    YF_PAR_TRANS(const YF_PAR_TRANS&) = default;
    YF_PAR_TRANS& operator=(const YF_PAR_TRANS&) = default;
    virtual ~YF_PAR_TRANS() = default;
    virtual PAR_POS xform(const PAR_POS& p) const { return p; }
    virtual PAR_POS invert(const PAR_POS& p) const { return p; }
    virtual int identity() const { return 1; }
};

// (u, v) -> (-u, v)
class YF_PAR_TRANS_FLIP_X : public YF_PAR_TRANS {
public:
    PAR_POS xform(const PAR_POS& p) const override;
    PAR_POS invert(const PAR_POS& p) const override;
    int identity() const override { return 0; }
};

// (u, v) -> (-v, u)
class YF_PAR_TRANS_CLOCKWISE_90 : public YF_PAR_TRANS {
public:
    PAR_POS xform(const PAR_POS& p) const override;
    PAR_POS invert(const PAR_POS& p) const override;
    int identity() const override { return 0; }
};

// (u, v) -> (-u, -v)
class YF_PAR_TRANS_CLOCKWISE_180 : public YF_PAR_TRANS {
public:
    PAR_POS xform(const PAR_POS& p) const override;
    PAR_POS invert(const PAR_POS& p) const override;
    int identity() const override { return 0; }
};

// (u, v) -> (v, -u)
class YF_PAR_TRANS_COUNTERCLOCKWISE_90 : public YF_PAR_TRANS {
public:
    PAR_POS xform(const PAR_POS& p) const override;
    PAR_POS invert(const PAR_POS& p) const override;
    int identity() const override { return 0; }
};

// (u, v) -> (u - v, u + v): a 45 degree turn scaled by sqrt 2.
class YF_PAR_TRANS_SCALED_CCW_45 : public YF_PAR_TRANS {
public:
    PAR_POS xform(const PAR_POS& p) const override;
    PAR_POS invert(const PAR_POS& p) const override;
    int identity() const override { return 0; }
};

// (u, v) -> (u su, v sv); the inverse leaves a component with factor 0 unchanged.
class YF_PAR_TRANS_SCALE : public YF_PAR_TRANS {
public:
    YF_PAR_TRANS_SCALE() = default;
    YF_PAR_TRANS_SCALE(double su, double sv) : su_(su), sv_(sv) {}
    YF_PAR_TRANS_SCALE(const YF_PAR_TRANS_SCALE&) = default;
    YF_PAR_TRANS_SCALE& operator=(const YF_PAR_TRANS_SCALE&) = default;
    PAR_POS xform(const PAR_POS& p) const override;
    PAR_POS invert(const PAR_POS& p) const override;
    int identity() const override { return 0; }
    double u_factor() const { return su_; }
    double v_factor() const { return sv_; }

private:
    double su_ = 1.0;
    double sv_ = 1.0;
};

// Library-wide frames, never deleted: the identity, and the table identity, clockwise 180,
// clockwise 90, counterclockwise 90 (entries 0 and 2 are the v- and u-direction ladder frames).
const YF_PAR_TRANS* yf_identity_trans();
const YF_PAR_TRANS* yf_frame_trans(int index);
