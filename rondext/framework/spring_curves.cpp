// Springs, parameter-space curves, seeds and the edge-support records.
#include "rondext/spring_curves.hxx"

#include "solcore/curve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"

// Holds the curve data of a blend's springs as owned objects. A parameter-space entry evaluates
// its pcurve first, then its bs2 curve, and falls back on a fixed position. A spring wraps such an
// entry together with a 3D curve, or stands for a single point when it has none, and its queries
// branch on that. Copying duplicates the curves but shares the surface pointer, so the surface
// must outlive each entry that refers to it.
bl_pp_pcur::bl_pp_pcur(const bl_pp_pcur& other)
    : pp_(other.pp_),
      bs2_(other.bs2_ ? bs2_curve_copy(other.bs2_) : nullptr),
      surf_(other.surf_),
      pcur_(other.pcur_ ? new pcurve(*other.pcur_) : nullptr) {}

bl_pp_pcur::~bl_pp_pcur() {
    if (bs2_) bs2_curve_delete(bs2_);
    delete pcur_;
    surf_ = nullptr;
}

bs2_curve bl_pp_pcur::bs2() const { return pcur_ ? pcur_->cur() : bs2_; }

// Hands back a new pcurve that the caller must delete, so callers may negate it without touching
// this entry. A bs2 curve alone is not enough: it also needs the surface, and without it the
// result is null.
pcurve* bl_pp_pcur::pcur() const {
    if (pcur_) return new pcurve(*pcur_);
    if (surf_ && bs2_) return new pcurve(bs2_curve_copy(bs2_), 0.0, *surf_);
    return nullptr;
}

par_pos bl_pp_pcur::eval_position(double t) const {
    if (pcur_) return pcur_->eval_position(t);
    if (bs2_) return bs2_curve_position(t, bs2_);
    return pp_;
}

void bl_pp_pcur::negate() {
    if (bs2_) bs2_curve_reverse(bs2_);
    if (pcur_) pcur_->negate();
}

// Takes ownership of bs2 and frees the curve held before, so the curve already held must not be
// passed in again.
void bl_pp_pcur::set_bs2(bs2_curve bs2) {
    if (bs2_) bs2_curve_delete(bs2_);
    bs2_ = bs2;
}

bl_point_curve::bl_point_curve(const position& point, const interval& range, int periodic)
    : point_(point), pcur_(par_pos(0.0, 0.0), nullptr), range_(range), periodic_flag_(periodic) {}

bl_point_curve::bl_point_curve(curve* crv, bs2_curve bs2, const surface* surf) : crv_(crv), pcur_(bs2, surf) {}

bl_point_curve::bl_point_curve(pcurve* pcur, curve* crv, const surface* surf) : crv_(crv), pcur_(pcur, surf) {}

bl_point_curve::bl_point_curve(const bl_point_curve& other)
    : point_(other.point_),
      crv_(other.crv_ ? other.crv_->copy_curve() : nullptr),
      pcur_(other.pcur_),
      range_(other.range_),
      periodic_flag_(other.periodic_flag_) {}

bl_point_curve::~bl_point_curve() { delete crv_; }

position bl_point_curve::eval_position(double t) const { return crv_ ? crv_->eval_position(t) : point_; }

// A point spring has no direction, so its tangent is the zero vector, which callers must not treat
// as a unit length.
unit_vector bl_point_curve::eval_tangent(double t) const {
    return crv_ ? crv_->eval_direction(t) : unit_vector(0.0, 0.0, 0.0);
}

// For a point spring t is left as it was, so the caller must set it beforehand. A null-reference
// guess means that the search starts without one.
void bl_point_curve::closest_point(const position& p, position& foot, const double& guess, double& t) const {
    if (!crv_) {
        foot = point_;
        return;
    }
    crv_->point_perp(p, foot, is_null_ref(guess) ? nullptr : &guess, &t);
}

void bl_point_curve::negate() {
    if (crv_) crv_->negate();
    pcur_.negate();
}

int bl_point_curve::periodic() const { return crv_ ? (crv_->periodic() ? 1 : 0) : periodic_flag_; }

interval bl_point_curve::param_range() const { return crv_ ? crv_->param_range() : range_; }

// A periodic point spring has no curve to ask, so its whole range counts as one period: a range
// from 0 to 6 gives 6.
double bl_point_curve::param_period() const {
    if (crv_) return crv_->param_period();
    return periodic_flag_ ? range_.length() : 0.0;
}

bl_earmark::bl_earmark(ENTITY* ent1, const position& pos1, const bl_par_info& par1, ENTITY* ent2,
                       const position& pos2, const bl_par_info& par2, const position& ref_point,
                       const position& spine_point, const unit_vector& dir, double param)
    : ent1(ent1), pos1(pos1), par1(par1), ent2(ent2), pos2(pos2), par2(par2), ref_point(ref_point),
      spine_point(spine_point), dir(dir), param(param) {}

bl_earmark::bl_earmark(const bl_earmark& other)
    : ent1(other.ent1), pos1(other.pos1), par1(other.par1), ent2(other.ent2), pos2(other.pos2),
      par2(other.par2), param(other.param) {}
