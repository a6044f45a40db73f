// The change-point functions of edge and vertex supports on spline blends.
#include "rondext/change_points.hxx"

#include <cmath>

#include "solcore/blend_splines.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_differentials.hxx"

namespace {
// The bounded defining curve of a blend spline surface, over its v range.
BOUNDED_CURVE* defining_curve(blend_spl_sur& s) { return new BOUNDED_CURVE(s.def_curve(), s.param_range_v()); }

// A value of the product rule that may be missing: unset when a needed term is.
struct maybe_vector {
    vector v;
    // Stays false when the term can't be formed, so curve_fval leaves the dependent value at
    // null_real instead of using a meaningless vector.
    bool set = false;
};
}  // namespace

CHANGE_POINT_FVAL::CHANGE_POINT_FVAL(CHANGE_POINT_FUNCTION& fn)
    : CURVE_FVAL(fn.bounded_curve()), edge_svec_(fn.edge_bsf()), fn_(&fn) {}

// The dynamic cast lets a plain curve value be assigned too: its base part is taken and the
// contact data here stays as it was. The function pointer isn't touched.
FVAL& CHANGE_POINT_FVAL::operator=(const FVAL& other) {
    CURVE_FVAL::operator=(other);
    if (const auto* value = dynamic_cast<const CHANGE_POINT_FVAL*>(&other)) {
        edge_svec_ = value->edge_svec_;
        stationary_pt_ = value->stationary_pt_;
        true_change_pt_ = value->true_change_pt_;
    }
    return *this;
}

// The function repeats after a period, so the value and both derivatives are reused and only the
// parameter moves; an unknown parameter stays null_real. The caller owns the copy.
FVAL* CHANGE_POINT_FVAL::periodic_copy(double period) const {
    auto* moved = new CHANGE_POINT_FVAL(*this);
    CVEC c(cvec().bounded_curve(), cvec().known() ? t() + period : null_real);
    moved->overwrite_cvec(c, f(), fd(), fdd(), 3);
    return moved;
}

CHANGE_POINT_FUNCTION::CHANGE_POINT_FUNCTION(blend_spl_sur& s, const surface& f, int side)
    : CURVE_FUNCTION(defining_curve(s), resnor),
      blend_surf_(&s),
      edge_bsf_(BSF_make_bounded_surface(&f, f.param_range())),
      side_(side) {
    cp_fval_ = CHANGE_POINT_FVAL(*this);
}

// The defining curve was allocated in the constructor's base initialiser, so it is freed here
// along with the bounded surface.
CHANGE_POINT_FUNCTION::~CHANGE_POINT_FUNCTION() {
    delete edge_bsf_;
    delete bounded_curve();
}

CURVE_FVAL& CHANGE_POINT_FUNCTION::curve_fval(CVEC& c) {
    // One value is kept and reused for an exactly equal parameter. A call at another parameter
    // overwrites it, so a caller that needs two values at once must copy the first, as face_pass
    // does.
    if (cp_fval_.cvec().known() && cp_fval_.t() == c.t()) return cp_fval_;
    blend_section section;
    blend_surf_->compute_section(c.t(), 3, 2, 0, section, 0);
    const position P = section.centre;
    const vector P1 = section.spine_deriv[0], P2 = section.spine_deriv[1], P3 = section.spine_deriv[2];
    const int k = side_ ? 1 : 0;
    const position Q = section.contact[k];
    const vector Q1 = section.contact_deriv[k], Q2 = section.contact_deriv2[k];

    // The face normal at the contact and its rates along the spine.
    SVEC& sv = cp_fval_.edge_svec();
    sv.overwrite(Q, 99, 99);
    unit_vector N;
    vector Nd[2];
    vector Ndd[3];
    sv.normals(N, Nd, Ndd);
    par_vec rate, rate2;
    sv.directions(Q1, Q2, rate, rate2);
    vector N1 = rate.du * Nd[0] + rate.dv * Nd[1];
    // Second-order chain rule: Ndd holds the uu, uv and vv derivatives, and the acceleration of
    // the surface parameters adds the first derivatives again.
    vector N2 = rate.du * rate.du * Ndd[0] + 2.0 * rate.du * rate.dv * Ndd[1] + rate.dv * rate.dv * Ndd[2] +
                rate2.du * Nd[0] + rate2.dv * Nd[1];

    // The unit direction from the spine point to the contact, with what is known of its rates.
    vector m = Q - P, m1 = Q1 - P1, m2 = Q2 - P2;
    double r = m.len();
    maybe_vector D, D1, D2;
    if (r > resabs / 100.0) {
        // r1 and r2 are the rates of the length r. With m = (3,4,0) and m1 = (0,5,0), r = 5, r1 =
        // 4 and w = (-12,9,0), so D1 = (-0.48,0.36,0), perpendicular to D as the rate of a unit
        // vector must be.
        double r1 = (m % m1) / r;
        double r2 = ((m1 % m1 + m % m2) - r1 * r1) / r;
        vector w = r * m1 - r1 * m;
        D = {m / r, true};
        D1 = {w / (r * r), true};
        D2 = {((r * m2 - r2 * m) * r - 2.0 * r1 * w) / (r * r * r), true};
    } else if (m1.len() >= resnor) {
        double l = m1.len();
        // Where contact and spine meet, m is about m1 times the parameter offset. That offset is
        // negative when approaching the upper end, so the limiting direction flips there.
        bool upper = c.t() > blend_surf_->param_range_v().mid_pt();
        vector d = m1 / l;
        vector d1 = (l * l * m2 - (m1 % m2) * m1) / (2.0 * l * l * l);
        D = {upper ? -d : d, true};
        D1 = {upper ? -d1 : d1, true};
    } else if (m2.len() != 0.0) {
        // Here m grows with the square of the offset, so both ends share one direction. No rate is
        // formed, and f1 and f2 stay null_real.
        D = {m2 / m2.len(), true};
    }

    double f = null_real, f1 = null_real, f2 = null_real;
    if (D.set) {
        vector X = D.v * P1;
        // With % as dot and * as cross product, f vanishes where the face normal lies in the plane
        // of the contact direction and the spine tangent.
        f = N % X;
        if (D1.set) {
            vector Y = D.v * P2 + D1.v * P1;
            f1 = N1 % X + N % Y;
            if (D2.set) {
                vector Z = D.v * P3 + 2.0 * (D1.v * P2) + D2.v * P1;
                f2 = N2 % X + 2.0 * (N1 % Y) + N % Z;
            }
        }
    }
    cp_fval_.overwrite_cvec(c, f, f1, f2, 3);
    int true_change = 0;
    if (D.set) {
        // The sign of N is chosen to match D, so either normal orientation counts. Scaling by r
        // turns the angular gap into a distance.
        vector towards = D.v % N > 0.0 ? D.v - N : D.v + N;
        true_change = towards.len() * r < resabs / 10.0 ? 1 : 0;
    }
    double spine_speed = P1.len();
    // Dividing by the spine speed makes the test independent of the parametrisation; a spine at
    // rest never sets the flag.
    int stationary = spine_speed > 0.0 && Q1.len() / spine_speed < resabs / 10.0 ? 1 : 0;
    cp_fval_.set_flags(stationary, true_change);
    return cp_fval_;
}

VTX_CHANGE_POINT_FVAL::VTX_CHANGE_POINT_FVAL(VTX_CHANGE_POINT_FUNCTION& fn)
    : CURVE_FVAL(fn.bounded_curve()), fn_(&fn) {}

VTX_CHANGE_POINT_FUNCTION::VTX_CHANGE_POINT_FUNCTION(blend_spl_sur& s, const position& vertex, COEDGE* coedge)
    : CURVE_FUNCTION(defining_curve(s), resnor),
      blend_surf_(&s),
      supp_vertex_(vertex),
      vtx_coedge_(coedge),
      direction_(coedge_start_dir(coedge)) {
    cp_fval_ = VTX_CHANGE_POINT_FVAL(*this);
}

VTX_CHANGE_POINT_FUNCTION::~VTX_CHANGE_POINT_FUNCTION() { delete bounded_curve(); }

CURVE_FVAL& VTX_CHANGE_POINT_FUNCTION::curve_fval(CVEC& c) {
    if (cp_fval_.cvec().known() && cp_fval_.t() == c.t()) return cp_fval_;
    blend_section section;
    blend_surf_->compute_section(c.t(), 2, 0, 0, section, 0);
    const vector& d = direction_;
    // Vertex and direction are fixed, so only the spine point contributes to the derivatives. The
    // root is where the plane through the spine point, normal to the direction, contains the
    // vertex: an offset of (2,-1,0) along (1,0,0) gives 2.
    cp_fval_.overwrite_cvec(c, (supp_vertex_ - section.centre) % d, -(section.spine_deriv[0] % d),
                            -(section.spine_deriv[1] % d), 3);
    return cp_fval_;
}
