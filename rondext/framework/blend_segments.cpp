// The segment classes: their kind tests, linking and partnership, the degenerate and
// containment tests along a support, the split at an interference, and the cross-section data
// of a cross segment.
#include "rondext/blend_segments.hxx"

#include "rondext/blend_geom.hxx"
#include "rondext/interferences.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Links segments into chains or rings through next_ and prev_, and pairs each with an optional
// partner whose coedge and vertex are kept in step with its own. The setters update both sides of
// a link, so links should be changed through them. A spring segment takes its curve from its
// support, while a cross segment asks the blend geometry for its curve and section data on first
// use and keeps them. Tests and splits along a support compare interference parameters in the
// support's direction.
blend_seg::blend_seg(support_entity* support, blend_int* start, blend_int* end, bl_seg_chain* chain)
    : start_(start), end_(end), support_(support), seg_chain_(chain) {}

// Clears the partner's link back, but only if it still points here, since the partner may have
// been paired anew.
blend_seg::~blend_seg() {
    if (partner_ != nullptr && partner_->partner_ == this) partner_->partner_ = nullptr;
}

bl_segment* blend_seg::segment() const { return seg_chain_ ? seg_chain_->segment() : nullptr; }

ATT_BL_ENT* blend_seg::att() const {
    bl_segment* s = segment();
    return s ? s->att() : nullptr;
}

void blend_seg::set_next(blend_seg* s) {
    next_ = s;
    if (s) s->prev_ = this;
}

void blend_seg::set_prev(blend_seg* s) {
    prev_ = s;
    if (s) s->next_ = this;
}

// Releases the old partner first, then lets whichever side already has a coedge supply the
// other's; this segment's coedge wins if both have one.
void blend_seg::set_partner(blend_seg* p) {
    if (partner_ != nullptr && partner_->partner_ == this) partner_->partner_ = nullptr;
    partner_ = p;
    if (p == nullptr) return;
    p->partner_ = this;
    if (coedge_ != nullptr) p->coedge_ = coedge_->partner();
    else if (p->coedge_ != nullptr) coedge_ = p->coedge_->partner();
}

void blend_seg::set_coedge(COEDGE* c) {
    coedge_ = c;
    if (partner_ != nullptr && c != nullptr) partner_->coedge_ = c->partner();
}

void blend_seg::set_vertex(VERTEX* v) {
    vertex_ = v;
    if (partner_ != nullptr) partner_->vertex_ = v;
}

void blend_seg::delete_all() {
    // Cutting the link into this segment turns a ring into an open list, so the walk below ends at
    // null instead of coming back to a deleted segment. In an open chain, earlier segments
    // survive.
    if (prev_ != nullptr) prev_->next_ = nullptr;
    blend_seg* s = next_;
    for (int steps = 0; s != nullptr && s != this; ++steps) {
        if (steps >= ring_walk_bound) abl_raise(ABL_INCONS_SEGMS);
        blend_seg* following = s->next_;
        delete s;
        s = following;
    }
    delete this;
}

void blend_seg::discard() {
    // The chain must stop naming this segment before it is deleted; a ring of one leaves the chain
    // empty.
    if (seg_chain_ != nullptr && seg_chain_->seg() == this) seg_chain_->set_seg(next_ != this ? next_ : nullptr);
    set_partner(nullptr);
    if (prev_ != nullptr && prev_ != this) prev_->set_next(next_ != this ? next_ : nullptr);
    next_ = prev_ = nullptr;
    delete this;
}

// Along a support, a segment is degenerate without a spring curve or when both ends are the same
// interference. Otherwise a cap is not degenerate, and the rest are judged by a missing curve or
// by ends within resabs.
int blend_seg::point() const {
    if (support_ != nullptr) {
        const bl_point_curve* spring = support_->spring_point_curve();
        if (spring == nullptr || spring->crv() == nullptr) return 1;
        return start_ != nullptr && start_ == end_;
    }
    if (cap()) return 0;
    int reversed = 0;
    bl_point_curve* pc = const_cast<blend_seg*>(this)->point_curve(reversed);
    if (pc != nullptr && pc->crv() == nullptr) return 1;
    return start_ != nullptr && end_ != nullptr && (start_->point() - end_->point()).len() < resabs;
}

// End interferences count as inside, and a segment with neither end contains everything. With one
// end open, only the side of the other end matters, taken in the support's direction.
int blend_seg::contains(blend_int* k) const {
    if ((start_ && *k == *start_) || (end_ && *k == *end_) || (!start_ && !end_)) return 1;
    const bool fwd = support_ == nullptr || support_->fwd();
    const double tk = k->param();
    if (!start_) return (tk < end_->param()) == fwd;
    if (!end_) return (tk > start_->param()) == fwd;
    const double ts = start_->param(), te = end_->param();
    // Equal truth values mean tk lies between the ends, whichever is larger: for 1 to 5, tk = 3
    // gives true and true, tk = 6 gives true and false. A forward range from 5 to 1 falls through
    // to the seam case, where 5.5 is inside and 3 is not.
    if ((ts < te) == fwd) return (ts < tk) == (tk < te);
    // The range wraps through the periodic seam.
    return fwd ? (tk > ts || tk < te) : (tk < ts || tk > te);
}

// Returns the segment that starts at b: the next one if b is already the end, this one if b is the
// start, otherwise a new piece linked in after this one.
blend_seg* blend_seg::split(blend_int* b) {
    if (end_ != nullptr && *b == *end_) return next_;
    if (start_ != nullptr && *b == *start_) return this;
    blend_seg* piece = copy();
    blend_int* piece_start = b;
    blend_int* this_end = b;
    support_entity* s = b->support();
    const bl_point_curve* spring = s ? s->spring_point_curve() : nullptr;
    if (spring && spring->periodic()) {
        blend_int* first = s->interferences();
        blend_int* last = s->last_int();
        // On a periodic spring the first and last interferences both stand at the seam, so each
        // piece takes the one on its own side. A forward support ends this segment at the last and
        // starts the new piece at the first.
        if (b == first || b == last) {
            piece_start = s->reversed() ? last : first;
            this_end = s->reversed() ? first : last;
        }
    }
    piece->set_start(piece_start);
    end_ = this_end;
    // The old next link must be saved first, as set_next overwrites it.
    blend_seg* following = next_;
    set_next(piece);
    piece->set_next(following);
    if (coedge_ != nullptr) piece->set_coedge(abl_split_coedge(coedge_, b->point()));
    return piece;
}

bl_convexity blend_seg::convexity() const {
    ATT_BL_ENT* a = att();
    if (a != nullptr && a->identity(5) == ATT_BL_ENT_ENT_TYPE) return static_cast<ATT_BL_ENT_ENT*>(a)->sheet_convexity();
    return bl_convexity_unknown;
}

// Degenerate segments are stepped over; the result is null when the walk finds no other.
COEDGE* blend_seg::prev_coedge() const {
    const blend_seg* s = prev_;
    for (int steps = 0; s != nullptr && s != this && steps < ring_walk_bound; ++steps, s = s->prev_)
        if (!s->point()) return s->coedge_;
    return nullptr;
}

COEDGE* blend_seg::next_coedge() const {
    const blend_seg* s = next_;
    for (int steps = 0; s != nullptr && s != this && steps < ring_walk_bound; ++steps, s = s->next_)
        if (!s->point()) return s->coedge_;
    return nullptr;
}

blend_seg* spring_seg::copy() const { return new spring_seg(support(), start(), end(), seg_chain()); }

bl_point_curve* spring_seg::point_curve(int& reversed) {
    reversed = support()->reversed();
    return support()->spring_point_curve();
}

// The cached curve is not taken over, so two segments cannot both delete it.
cross_seg::cross_seg(const cross_seg& other) : blend_seg(other) {}

cross_seg::~cross_seg() { delete cross_curve_; }

blend_seg* cross_seg::copy() const { return new cross_seg(start(), end(), seg_chain()); }

bl_point_curve* cross_seg::point_curve(int& reversed) {
    reversed = 0;
    return cross_point_curve();
}

// Null is returned without being remembered as final, so a later call tries again once the support
// and its geometry exist. The curve is negated for a reversed support.
bl_point_curve* cross_seg::cross_point_curve() {
    if (cross_curve_ != nullptr || start() == nullptr) return cross_curve_;
    ATT_BL_ENT* a = start()->support() ? start()->support()->att() : nullptr;
    if (a == nullptr || a->geometry() == nullptr) return nullptr;
    cross_curve_ = a->geometry()->cross_curve(start());
    if (cross_curve_ && start()->support()->reversed()) cross_curve_->negate();
    return cross_curve_;
}

// The done flag is set only after a successful evaluation; until then the getters return the
// members as they stand.
void cross_seg::compute_cross_info() {
    if (info_done_ || start() == nullptr) return;
    ATT_BL_ENT* a = start()->support() ? start()->support()->att() : nullptr;
    if (a == nullptr || a->geometry() == nullptr) return;
    a->geometry()->eval_xcrv_info(start(), ref_point_, spine_point_, normal_);
    if (start()->support()->reversed()) normal_ = -normal_;
    info_done_ = 1;
}

const unit_vector& cross_seg::cross_normal() {
    compute_cross_info();
    return normal_;
}

const position& cross_seg::ref_point() {
    compute_cross_info();
    return ref_point_;
}

const position& cross_seg::spine_point() {
    compute_cross_info();
    return spine_point_;
}
