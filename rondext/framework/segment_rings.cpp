// The rings of segments and the sheet segments holding them: linking and ownership, the
// segments meeting at an interference, the cut of the blend between two interferences (which
// cuts a ring in two or joins two rings), and the merge of neighbouring cap segments.
#include "rondext/blend_geom.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/interferences.hxx"
#include "rondext/supports.hxx"

namespace {
// Bounds the walks over the chains of a sheet segment and the sheet segments of a blend.
constexpr int list_walk_bound = 1000000;
}  // namespace

// A null ring gives an empty chain. Otherwise every segment in the ring gets its back pointer set
// here, so a chain made for a cut-off ring takes that ring over from its former chain.
bl_seg_chain::bl_seg_chain(bl_segment* segment, blend_seg* first) : segment_(segment), seg_(first) {
    if (seg_ != nullptr) set_segs_chain();
}

// The chain owns its ring, so a ring that must outlive the chain has to be detached first with
// set_seg(nullptr), as split does when it joins two rings.
bl_seg_chain::~bl_seg_chain() {
    if (seg_ != nullptr) seg_->delete_all();
}

void bl_seg_chain::set_next(bl_seg_chain* c) {
    next_ = c;
    if (c) c->prev_ = this;
}

void bl_seg_chain::set_prev(bl_seg_chain* c) {
    prev_ = c;
    if (c) c->next_ = this;
}

void bl_seg_chain::set_segs_chain() {
    for_each_in_ring(seg_, [&](blend_seg* s) { s->set_seg_chain(this); });
}

// Deletes this chain and those after it, never those before, so it has to be called on the head to
// clear a whole list. Each link is read before its chain is deleted.
void bl_seg_chain::delete_all() {
    bl_seg_chain* c = next_;
    for (int steps = 0; c != nullptr && steps < list_walk_bound; ++steps) {
        bl_seg_chain* following = c->next_;
        delete c;
        c = following;
    }
    delete this;
}

// Unlinks the chain from its segment's head pointer and from both neighbours before deleting it,
// so no walk can reach it later. The ring goes with it unless seg_ was cleared.
void bl_seg_chain::discard() {
    if (segment_ != nullptr && segment_->seg_chain() == this) segment_->set_seg_chain(next_);
    if (prev_ != nullptr) prev_->next_ = next_;
    if (next_ != nullptr) next_->prev_ = prev_;
    next_ = prev_ = nullptr;
    delete this;
}

bl_segment::bl_segment(ATT_BL_ENT* att, bl_seg_chain* chains) : att_(att), seg_chain_(chains) {
    int steps = 0;
    for (bl_seg_chain* c = chains; c != nullptr && steps < list_walk_bound; c = c->next(), ++steps)
        c->set_segment(this);
}

bl_segment::~bl_segment() {
    if (seg_chain_ != nullptr) seg_chain_->delete_all();
}

void bl_segment::set_next(bl_segment* s) {
    next_ = s;
    if (s) s->prev_ = this;
}

void bl_segment::set_prev(bl_segment* s) {
    prev_ = s;
    if (s) s->next_ = this;
}

void bl_segment::delete_all() {
    bl_segment* s = next_;
    for (int steps = 0; s != nullptr && steps < list_walk_bound; ++steps) {
        bl_segment* following = s->next_;
        delete s;
        s = following;
    }
    delete this;
}

// The attribute has to drop the segment from its list before the memory goes.
void bl_segment::discard() {
    if (att_ != nullptr) att_->remove_segment(this);
    delete this;
}

// Both results stay null when nothing matches. With a ring A, B, C, an interference equal to B's
// start gives before = A and after = B; one strictly inside B gives B for both, which tells split
// that B must be cut first.
void bl_segment::find_segs(blend_int* b, blend_seg*& before, blend_seg*& after) const {
    before = after = nullptr;
    int steps = 0;
    for (bl_seg_chain* c = seg_chain_; c != nullptr && steps < list_walk_bound; c = c->next(), ++steps) {
        bool found = false;
        for_each_in_ring(c->seg(), [&](blend_seg* s) {
            if (found) return;
            if (s->start() != nullptr && *s->start() == *b) {
                before = s->prev();
                after = s;
            } else if (s->end() != nullptr && *s->end() == *b) {
                before = s;
                after = s->next();
            } else if (s->support() != nullptr && s->support() == b->support() && s->contains(b)) {
                before = after = s;
            } else {
                return;
            }
            found = true;
        });
        if (found) return;
    }
}

blend_seg* bl_segment::split(blend_int* b1, blend_int* b2, int cross) {
    blend_seg *before1, *after1, *before2, *after2;
    find_segs(b1, before1, after1);
    find_segs(b2, before2, after2);
    if (before1 == nullptr || before2 == nullptr) return nullptr;
    if (before1 == after1) after1 = before1->split(b1);
    if (before2 == after2) after2 = before2->split(b2);
    return split(before1, after2, cross);
}

// Joins s1 to s2 by x1 and closes the remaining ends by x2. In one ring A, B, C, D with s1 = A and
// s2 = D, the results are A, x1, D and B, C, x2. With rings A, B and C, D, the result is the
// single ring A, x1, D, C, x2, B.
blend_seg* bl_segment::split(blend_seg* s1, blend_seg* s2, int cross) {
    // Both old neighbours are read before any relinking, because set_next overwrites the links
    // that lead to them.
    blend_seg* s1next = s1->next();
    blend_seg* s2prev = s2->prev();
    bl_seg_chain* c1 = s1->seg_chain();
    bl_seg_chain* c2 = s2prev->seg_chain();
    auto make = [&](blend_int* a, blend_int* b) -> blend_seg* {
        if (cross) return new cross_seg(a, b, nullptr);
        return new endcap_seg(a, b, nullptr);
    };
    blend_seg* x1 = make(s1->end(), s2->start());
    s1->set_next(x1);
    x1->set_next(s2);
    // The segment c1 pointed at may now lie in the other ring; x1 is certain to be in the one c1
    // keeps.
    c1->set_seg(x1);
    blend_seg* x2 = make(s2prev->end(), s1next->start());
    s2prev->set_next(x2);
    x2->set_next(s1next);
    if (c1 != c2) {
        c1->set_segs_chain();
        // Clearing the ring pointer keeps c2's destructor from deleting segments that now belong
        // to c1.
        c2->set_seg(nullptr);
        c2->discard();
    } else {
        auto* ring = new bl_seg_chain(nullptr, x2);
        auto* piece = new bl_segment(att_, ring);
        att_->add_segments(piece);
        c1->set_segs_chain();
        ring->set_segs_chain();
    }
    x1->set_partner(x2);
    return x2;
}

// Caps that are not side caps absorb their neighbours in the first pass, so where the two kinds
// meet the side cap is the one removed. Side caps merge among themselves in the second.
void bl_segment::tidy() {
    auto outside_both = [](blend_int* b) { return b->global_before().out() && b->global_after().out(); };
    // One merge of s with a cap neighbour across an interference outside on both sides (or
    // none); the neighbour is discarded.
    auto merge_once = [&](blend_seg* s) {
        // The test against s itself covers a ring of one segment. If p runs from i1 to i2 and s
        // from i2 to i3, with i2 outside on both sides, s ends up running from i1 to i3.
        blend_seg* p = s->prev();
        if (p != nullptr && p != s && p->cap() && (p->end() == nullptr || outside_both(p->end()))) {
            s->set_start(p->start());
            p->discard();
            return true;
        }
        blend_seg* n = s->next();
        if (n != nullptr && n != s && n->cap() && (n->start() == nullptr || outside_both(n->start()))) {
            s->set_end(n->end());
            n->discard();
            return true;
        }
        return false;
    };
    for (int pass = 0; pass < 2; ++pass) {
        auto of_pass = [&](const blend_seg* s) { return s->cap() && (pass == 0 ? !s->sidecap() : s->sidecap()); };
        int chain_steps = 0;
        for (bl_seg_chain* c = seg_chain_; c != nullptr && chain_steps < list_walk_bound;
             c = c->next(), ++chain_steps) {
            // Every merge removes a segment, so the restarts end; the ring is walked afresh
            // after each because the discarded neighbour may have been the next one to visit.
            for (bool merged = true; merged;) {
                merged = false;
                blend_seg* first = c->seg();
                blend_seg* s = first;
                for (int steps = 0; s != nullptr && steps < ring_walk_bound; ++steps) {
                    if (of_pass(s) && merge_once(s)) {
                        merged = true;
                        break;
                    }
                    s = s->next();
                    if (s == first) break;
                }
            }
        }
    }
}
