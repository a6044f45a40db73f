// The segment marker ATT_BL_SEG on the coedges and vertices of an entity-entity blend's sheet:
// the interferences a coedge's segment runs between (or the one at a vertex), whether the
// coedge owns its edge, the blend's convexity, and for a cross coedge its section and the
// blend continuing beyond it. Transient: saving or restoring one is refused.
#pragma once

#include "rondext/export.hxx"

#include "rondext/entity_blend.hxx"
#include "rondix/capping_record.hxx"
#include "solcore/values.hxx"

class COEDGE;
class VERTEX;
class blend_int;
class support_entity;

class RONDEXT_API ATT_BL_SEG : public ATTRIB_BLINFO {
    ENTITY_FUNCTIONS(ATT_BL_SEG, ATTRIB_BLINFO)
public:
    explicit ATT_BL_SEG(ENTITY* owner = nullptr, blend_int* start = nullptr, blend_int* end = nullptr,
                        bl_convexity convexity = bl_convexity_unknown, int primary = 1, ATT_BL_ENT* new_att = nullptr);
    ~ATT_BL_SEG() override;
    // A marker on a split-off piece of the owner (see docs/blending.md, "Segment markers").
    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY*, int) override {}

    blend_int* start() const { return start_; }
    blend_int* end() const { return end_; }
    int primary() const { return primary_; }
    bl_convexity convexity() const { return convexity_; }
    ATT_BL_ENT* new_att() const { return new_att_; }
    const position& ref_point() const { return ref_point_; }
    const position& spine_point() const { return spine_point_; }
    const unit_vector& dir() const { return dir_; }
    COEDGE* coedge() const;
    VERTEX* vertex() const;

    ATT_BL_SEG* set_start(blend_int* b);
    ATT_BL_SEG* set_end(blend_int* b);
    ATT_BL_SEG* set_new_att(ATT_BL_ENT* att);
    ATT_BL_SEG* set_cross_info(const position& ref_point, const position& spine_point, const unit_vector& dir);
    // Whether start and end lie on the same support (a spring) or on different ones (a cross).
    int spring() const;
    int cross() const;
    // A new marker with every field of this one on another owner.
    ATT_BL_SEG* copy_onto(ENTITY* owner) const;

private:
    blend_int* start_ = nullptr;
    blend_int* end_ = nullptr;
    int primary_ = 1;
    bl_convexity convexity_ = bl_convexity_unknown;
    ATT_BL_ENT* new_att_ = nullptr;
    position ref_point_;
    position spine_point_;
    unit_vector dir_;
};
ENTITY_TYPE_DECL_API(ATT_BL_SEG, RONDEXT_API)

extern RONDEXT_API subclass_list ATT_BL_SEG_subclasses;

RONDEXT_API ATT_BL_SEG* find_seg_attrib(const COEDGE* c);
RONDEXT_API ATT_BL_SEG* find_seg_attrib(const VERTEX* v);
// The first marker at the vertex whose start lies on the support (null: the first marker).
RONDEXT_API ATT_BL_SEG* find_seg_attrib(const VERTEX* v, support_entity* support);
// The first marker at the vertex whose start's support belongs to the blend (null: the first).
RONDEXT_API ATT_BL_SEG* find_seg_attrib(const VERTEX* v, ATT_BL_ENT* blend);
