// Blend segments: the boundary of every future sheet face of an entity-entity blend, before any
// topology exists, as rings of segments between interferences (along a support where the blend
// touches it, along one where it does not, across the blend, across an open end); the rings
// (`bl_seg_chain`) and the sheet segments holding them (`bl_segment`); and the split of a
// built sheet coedge.
#pragma once

#include "rondext/export.hxx"

#include "rondext/abl_errors.hxx"
#include "rondext/blend_instruction.hxx"
#include "rondext/entity_blend.hxx"

class COEDGE;
class FACE;
class VERTEX;
class bl_point_curve;
class blend_int;
class bl_seg_chain;
class bl_segment;
class support_entity;

class RONDEXT_API blend_seg {
public:
    blend_seg(support_entity* support, blend_int* start, blend_int* end, bl_seg_chain* chain);
    blend_seg(const blend_seg& other) = default;
    blend_seg& operator=(const blend_seg& other) = default;
    // Breaks the partnership.
    virtual ~blend_seg();

    // A new unlinked segment of the same class with the same support, ends and chain.
    virtual blend_seg* copy() const = 0;
    virtual int spring() const { return 0; }
    virtual int cross() const { return 0; }
    virtual int cap() const { return 0; }
    virtual int endcap() const { return 0; }
    virtual int sidecap() const { return 0; }
    // The curve the segment's edge lies on, and whether it runs against the segment.
    virtual bl_point_curve* point_curve(int& reversed) = 0;
    virtual int process() { return 1; }
    // Builds the segment's sheet edge (or vertex, for a point segment) after the nearest
    // built neighbours; returns the segment's coedge (a neighbour's for a point segment).
    COEDGE* make_topology(class BODY* sheet, class SURFACE* surf);
    // Splits at b: b the end gives next, b the start this segment; otherwise a copy from b
    // on is linked in after this one (which now ends at b) and returned.
    virtual blend_seg* split(blend_int* b);

    blend_int* start() const { return start_; }
    blend_int* end() const { return end_; }
    support_entity* support() const { return support_; }
    blend_seg* next() const { return next_; }
    blend_seg* prev() const { return prev_; }
    COEDGE* coedge() const { return coedge_; }
    VERTEX* vertex() const { return vertex_; }
    blend_seg* partner() const { return partner_; }
    bl_seg_chain* seg_chain() const { return seg_chain_; }
    bl_segment* segment() const;
    ATT_BL_ENT* att() const;

    void set_start(blend_int* b) { start_ = b; }
    void set_end(blend_int* b) { end_ = b; }
    void set_seg_chain(bl_seg_chain* chain) { seg_chain_ = chain; }
    void set_next(blend_seg* s);
    void set_prev(blend_seg* s);
    void set_partner(blend_seg* p);
    void set_coedge(COEDGE* c);
    void set_vertex(VERTEX* v);
    // Deletes the ring from this segment on (the ring is cut before it first).
    void delete_all();
    // Takes this segment out of its ring (moving the chain's first segment on) and deletes it.
    void discard();

    int point() const;
    int contains(blend_int* k) const;
    bl_convexity convexity() const;
    COEDGE* prev_coedge() const;
    COEDGE* next_coedge() const;

private:
    blend_int* start_;
    blend_int* end_;
    support_entity* support_;
    blend_seg* next_ = nullptr;
    blend_seg* prev_ = nullptr;
    COEDGE* coedge_ = nullptr;
    VERTEX* vertex_ = nullptr;
    blend_seg* partner_ = nullptr;
    bl_seg_chain* seg_chain_;
};

class RONDEXT_API spring_seg : public blend_seg {
public:
    spring_seg(support_entity* support, blend_int* start, blend_int* end, bl_seg_chain* chain)
        : blend_seg(support, start, end, chain) {}
    blend_seg* copy() const override;
    int spring() const override { return 1; }
    bl_point_curve* point_curve(int& reversed) override;
    void note_secondary() { secondary_ = 1; }
    int secondary() const { return secondary_; }

private:
    int secondary_ = 0;
};

class RONDEXT_API cross_seg : public blend_seg {
public:
    cross_seg(blend_int* start, blend_int* end, bl_seg_chain* chain) : blend_seg(nullptr, start, end, chain) {}
    cross_seg(const cross_seg& other);
    cross_seg& operator=(const cross_seg&) = delete;
    ~cross_seg() override;
    blend_seg* copy() const override;
    int cross() const override { return 1; }
    bl_point_curve* point_curve(int& reversed) override;
    // Mates with another blend's sheet (find_mate(0)); 1.
    int process() override;
    // Whether q, a coedge of another blend's sheet, is this cross segment seen from the other
    // side.
    int mate(COEDGE* q);
    // Searches the other blends' sheets for a mate (once, unless probing): 1 when found (and,
    // unless probing, taken), 0 otherwise.
    int find_mate(int probe);

    // The blend geometry's cross curve at the start, made on first use (turned round for a
    // reversed spring).
    bl_point_curve* cross_point_curve();
    const unit_vector& cross_normal();
    const position& ref_point();
    const position& spine_point();
    ATT_BL_ENT* new_att() const { return new_att_; }
    void set_new_att(ATT_BL_ENT* att) { new_att_ = att; }
    blend_transition transition() const { return transition_; }
    void set_transition(blend_transition t) { transition_ = t; }
    int searched() const { return searched_; }

private:
    void compute_cross_info();

    int searched_ = 0;
    ATT_BL_ENT* new_att_ = nullptr;
    bl_point_curve* cross_curve_ = nullptr;  // owned
    position ref_point_;
    position spine_point_;
    unit_vector normal_;
    int info_done_ = 0;
    blend_transition transition_ = bl_trans_unknown;
};

class RONDEXT_API endcap_seg : public blend_seg {
public:
    endcap_seg(blend_int* start, blend_int* end, bl_seg_chain* chain) : blend_seg(nullptr, start, end, chain) {}
    blend_seg* copy() const override { return new endcap_seg(start(), end(), seg_chain()); }
    int cap() const override { return 1; }
    int endcap() const override { return 1; }
    bl_point_curve* point_curve(int& reversed) override {
        reversed = 0;
        return nullptr;
    }
};

class RONDEXT_API sidecap_seg : public blend_seg {
public:
    sidecap_seg(support_entity* support, blend_int* start, blend_int* end, bl_seg_chain* chain)
        : blend_seg(support, start, end, chain) {}
    blend_seg* copy() const override { return new sidecap_seg(support(), start(), end(), seg_chain()); }
    int cap() const override { return 1; }
    int sidecap() const override { return 1; }
    bl_point_curve* point_curve(int& reversed) override {
        reversed = 0;
        return nullptr;
    }
};

// One ring of segments (owned) bounding a sheet segment.
class RONDEXT_API bl_seg_chain {
public:
    bl_seg_chain(bl_segment* segment, blend_seg* first);
    ~bl_seg_chain();
    bl_seg_chain(const bl_seg_chain&) = delete;
    bl_seg_chain& operator=(const bl_seg_chain&) = delete;

    bl_segment* segment() const { return segment_; }
    blend_seg* seg() const { return seg_; }
    bl_seg_chain* next() const { return next_; }
    bl_seg_chain* prev() const { return prev_; }
    void set_segment(bl_segment* s) { segment_ = s; }
    void set_seg(blend_seg* s) { seg_ = s; }
    void set_next(bl_seg_chain* c);
    void set_prev(bl_seg_chain* c);
    // Every segment of the ring takes this chain.
    void set_segs_chain();
    // Deletes the chains from next on, then this one.
    void delete_all();
    // Unlinks this chain from its sheet segment and deletes it with its ring.
    void discard();

private:
    bl_segment* segment_;
    blend_seg* seg_;
    bl_seg_chain* next_ = nullptr;
    bl_seg_chain* prev_ = nullptr;
};

// One future sheet face: the rings that bound it (owned).
class RONDEXT_API bl_segment {
public:
    bl_segment(ATT_BL_ENT* att, bl_seg_chain* chains);
    ~bl_segment();
    bl_segment(const bl_segment&) = delete;
    bl_segment& operator=(const bl_segment&) = delete;

    ATT_BL_ENT* att() const { return att_; }
    bl_seg_chain* seg_chain() const { return seg_chain_; }
    bl_segment* next() const { return next_; }
    bl_segment* prev() const { return prev_; }
    FACE* face() const { return face_; }
    void set_seg_chain(bl_seg_chain* c) { seg_chain_ = c; }
    void set_next(bl_segment* s);
    void set_prev(bl_segment* s);
    // Deletes the segments from next on, then this one.
    void delete_all();
    // Unlinks it from its attribute and deletes it.
    void discard();

    // The two segments meeting at b (the same one twice when b lies inside it); both null
    // when b lies in no segment.
    void find_segs(blend_int* b, blend_seg*& before, blend_seg*& after) const;
    // Cuts the blend between b1 and b2 with a partnered pair of cross (or end-cap) segments;
    // the one closing the other ring is returned, null when an interference lies in no segment.
    blend_seg* split(blend_int* b1, blend_int* b2, int cross);
    blend_seg* split(blend_seg* s1, blend_seg* s2, int cross);
    // Merges runs of cap segments across interferences outside on both sides.
    void tidy();
    // Builds the sheet face of the first ring and marks its coedges, vertices and face.
    void make_topology();
    // The spring segment across the blend at which an end cap from the side-cap segment seg
    // (following a blend end when use_start, else preceding one) should end; null when seg's
    // ends do not qualify, there is no candidate, or the edge walk reaches seg's far end first.
    blend_seg* find_endcap(blend_seg* seg, int use_start) const;
    // The interferences where the first run along the support begins and ends (the ends of
    // the support's list when the whole ring runs along it); null when none runs along it.
    blend_int* first_int(support_entity* s) const;
    blend_int* last_int(support_entity* s) const;

private:
    void mark_topology();

    ATT_BL_ENT* att_;
    bl_seg_chain* seg_chain_;
    bl_segment* next_ = nullptr;
    bl_segment* prev_ = nullptr;
    FACE* face_ = nullptr;
};

// Calls f on every segment of the ring from first until first comes back (bounded by
// `ring_walk_bound` steps: a ring that does not close raises ABL_INCONS_SEGMS).
constexpr int ring_walk_bound = 1000000;
template <class F>
RONDEXT_API void for_each_in_ring(blend_seg* first, F&& f);

// A goal of the capping edge walk: a coedge of the blended body, an edge parameter on it and
// the point there.
struct RONDEXT_API capping_goal {
    COEDGE* coedge;
    double t;
    position point;
};
// Walks the blended body's edges from (c0, t0) at p0, breadth first, along the coedges'
// direction (use_start) or against it, at most five edge steps, towards goals a and b: 1 when
// the goal reached last is a, 0 when it is b, -1 when neither is reached. Once a goal is
// reached, nodes farther than it are dropped.
RONDEXT_API int capping_edge_walk(COEDGE* c0, double t0, const position& p0, const capping_goal& a,
                                  const capping_goal& b, int use_start);

// Splits the coedge's edge at p and returns the new coedge that follows c in its loop (the
// second part of c's run); for a coedge against its edge the edge keeps the part c runs first
// and the new edge is the part from p to the edge's start. The partner side is split to match.
RONDEXT_API COEDGE* abl_split_coedge(COEDGE* c, const position& p);

template <class F>
RONDEXT_API void for_each_in_ring(blend_seg* first, F&& f) {
    if (first == nullptr) return;
    blend_seg* s = first;
    for (int steps = 0;; ++steps) {
        if (steps >= ring_walk_bound) abl_raise(ABL_INCONS_SEGMS);
        blend_seg* following = s->next();
        f(s);
        if (following == nullptr || following == first) return;
        s = following;
    }
}
