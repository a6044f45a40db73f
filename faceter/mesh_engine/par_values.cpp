// Arithmetic of the parameter-plane values and the parameter-frame transforms.
#include "mesh_engine/par_values.hxx"

// Does the out-of-line arithmetic of ranges, points, directions and boxes, and the forward and
// inverse maps of the parameter frames. Ranges and boxes grow by union, in which an empty operand
// changes nothing. Each frame's invert undoes its xform up to rounding, except along an axis
// scaled by zero. Four frames without state are shared through a fixed table.
INTERVAL& INTERVAL::operator|=(const INTERVAL& other) {
    if (other.empty_) return *this;
    if (empty_) {
        *this = other;
        return *this;
    }
    if (other.start_ < start_) start_ = other.start_;
    if (other.end_ > end_) end_ = other.end_;
    return *this;
}

PAR_POS& PAR_POS::operator+=(const PAR_VEC& d) {
    u += d.du;
    v += d.dv;
    return *this;
}

PAR_POS& PAR_POS::operator-=(const PAR_VEC& d) {
    u -= d.du;
    v -= d.dv;
    return *this;
}

PAR_DIR::PAR_DIR(const PAR_VEC& vec) : du(vec.du), dv(vec.dv) {
    double length = std::sqrt(du * du + dv * dv);
    if (length > 0.0) {
        du /= length;
        dv /= length;
    }
}

PAR_DIR::PAR_DIR(double a, double b) {
    double length = std::sqrt(a * a + b * b);
    // The negated test also catches a NaN length. Dividing by 1 keeps (0, 0) as it is, while (3,
    // 4) has length 5 and becomes (0.6, 0.8).
    if (!(length > 0.0)) length = 1.0;
    du = a / length;
    dv = b / length;
}

// Widening moves a coordinate only when the new value lies strictly outside the range.
PAR_BOX PAR_BOX::operator|=(const PAR_POS& p) {
    // An empty box stores low (1, 1) and high (0, 0), so comparing against it would leave low at 1
    // for a point such as (3, 3).
    if (empty_) {
        *this = PAR_BOX(p);
        return *this;
    }
    if (p.u < low_.u) low_.u = p.u;
    if (p.v < low_.v) low_.v = p.v;
    if (p.u > high_.u) high_.u = p.u;
    if (p.v > high_.v) high_.v = p.v;
    return *this;
}

// The box itself is widened but the result is a copy, so a second |= chained onto the result does
// not reach this box.
PAR_BOX PAR_BOX::operator|=(const PAR_BOX& other) {
    if (other.empty_) return *this;
    if (empty_) {
        *this = other;
        return *this;
    }
    if (other.low_.u < low_.u) low_.u = other.low_.u;
    if (other.low_.v < low_.v) low_.v = other.low_.v;
    if (other.high_.u > high_.u) high_.u = other.high_.u;
    if (other.high_.v > high_.v) high_.v = other.high_.v;
    return *this;
}

PAR_BOX operator|(const PAR_BOX& a, const PAR_BOX& b) {
    PAR_BOX result = a;
    result |= b;
    return result;
}

PAR_POS YF_PAR_TRANS_FLIP_X::xform(const PAR_POS& p) const { return {-p.u, p.v}; }
PAR_POS YF_PAR_TRANS_FLIP_X::invert(const PAR_POS& p) const { return {-p.u, p.v}; }
PAR_POS YF_PAR_TRANS_CLOCKWISE_90::xform(const PAR_POS& p) const { return {-p.v, p.u}; }
// Undoes the quarter turn: (2, 1) maps to (-1, 2) and comes back as (2, 1). This is the same
// formula as the counterclockwise frame's xform.
PAR_POS YF_PAR_TRANS_CLOCKWISE_90::invert(const PAR_POS& p) const { return {p.v, -p.u}; }
PAR_POS YF_PAR_TRANS_CLOCKWISE_180::xform(const PAR_POS& p) const { return {-p.u, -p.v}; }
PAR_POS YF_PAR_TRANS_CLOCKWISE_180::invert(const PAR_POS& p) const { return {-p.u, -p.v}; }
PAR_POS YF_PAR_TRANS_COUNTERCLOCKWISE_90::xform(const PAR_POS& p) const { return {p.v, -p.u}; }
PAR_POS YF_PAR_TRANS_COUNTERCLOCKWISE_90::invert(const PAR_POS& p) const { return {-p.v, p.u}; }
PAR_POS YF_PAR_TRANS_SCALED_CCW_45::xform(const PAR_POS& p) const {
    return {p.u - p.v, p.u + p.v};
}
// The halving removes the doubled area of xform: (3, 1) maps to (2, 4), and back to (6 / 2, 2 /
// 2).
PAR_POS YF_PAR_TRANS_SCALED_CCW_45::invert(const PAR_POS& p) const {
    return {(p.u + p.v) / 2.0, (p.v - p.u) / 2.0};
}
PAR_POS YF_PAR_TRANS_SCALE::xform(const PAR_POS& p) const { return {p.u * su_, p.v * sv_}; }
// A zero factor has already flattened that coordinate to 0, so it is passed through to avoid a
// division by zero.
PAR_POS YF_PAR_TRANS_SCALE::invert(const PAR_POS& p) const {
    return {su_ == 0.0 ? p.u : p.u / su_, sv_ == 0.0 ? p.v : p.v / sv_};
}

namespace {
const YF_PAR_TRANS identity_frame;
const YF_PAR_TRANS_CLOCKWISE_180 clockwise_180_frame;
const YF_PAR_TRANS_CLOCKWISE_90 clockwise_90_frame;
const YF_PAR_TRANS_COUNTERCLOCKWISE_90 counterclockwise_90_frame;
const YF_PAR_TRANS* const frame_table[4] = {&identity_frame, &clockwise_180_frame,
                                            &clockwise_90_frame, &counterclockwise_90_frame};
}  // namespace

const YF_PAR_TRANS* yf_identity_trans() { return &identity_frame; }
// An index outside 0 to 3 yields null, so a caller with a computed index must check before use.
const YF_PAR_TRANS* yf_frame_trans(int index) {
    return index >= 0 && index < 4 ? frame_table[index] : nullptr;
}
