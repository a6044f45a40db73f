// The entity-entity blend requests: ATT_BL_ENT, a blend attribute on the body naming the
// blended entities through its supports, and ATT_BL_ENT_ENT, its two-entity form with the
// convexity, the help position and the extension of the blend surface.
#pragma once

#include "rondext/export.hxx"

#include <vector>

#include "rondext/spring_curves.hxx"
#include "rondix/blend_attrib.hxx"
#include "solcore/null_ref.hxx"

class BODY;
class COEDGE;
class ENTITY_LIST;
class FACE;
class VERTEX;
class blend_geom;
class bl_segment;
class support_entity;
struct enum_table;

class RONDEXT_API ATT_BL_ENT : public ATTRIB_BLEND {
    ENTITY_FUNCTIONS(ATT_BL_ENT, ATTRIB_BLEND)
public:
    explicit ATT_BL_ENT(ENTITY* owner = nullptr);
    ~ATT_BL_ENT() override;
    void lose() override;
    void split_owner(ENTITY* new_piece) override;
    // Re-points the supports and the geometry at the object that holds them after a roll.
    void roll_notify(BULLETIN_TYPE type, ENTITY* other) override;

    support_entity* support() const { return supports_; }
    blend_geom* geometry() const { return geometry_; }
    bl_segment* segments() const { return segments_; }
    bl_earmark* earmark() const { return earmark_; }
    COEDGE* parent() const { return parent_; }
    int geometry_less_copy() const { return geomless_copy_; }

    int supports(ENTITY**& list) const override;
    ATTRIB_BLEND* copy() const override { return nullptr; }
    // Replaces the supports by one per entity; 0 as soon as an entity gives none.
    int set_entities(int n, ENTITY** entities);
    void set_geometry(blend_geom* geometry);
    // Without backup: only for attributes just made.
    void set_earmark(bl_earmark* earmark) { earmark_ = earmark; }
    void set_parent(COEDGE* parent);

    virtual blend_geom* make_blend_geom();

    // The sheet faces of the blend in the driver's sheet body: 1, and nothing done, when they
    // are made already or the blend is dead.
    int make_sheet_faces(ENTITY_LIST& blends, int index, int count, BODY* sheet, ENTITY_LIST& deletions) override;
    // Seeds the Boolean's records of the blend's sheet faces against the blank: 1 at once for a
    // dead blend; ABL_ATTRIB_BAD_PROC when the faces are not made or the attribute is a
    // geometry-less copy.
    int attach_ints(BODY* sheet, BODY* blank) override;
    // Appends a sheet segment to the blend's list; takes one out of it (not deleting it).
    void add_segments(bl_segment* piece);
    void remove_segment(bl_segment* piece);
    // Frees the segments and clears the statics at the end of a sheet-making call.
    void end_sheet_making();
    void end_sheet_making_segments();
    // Decides which side of the blank the sheet keeps where the ball rests on an edge or a
    // vertex of the blank, raising BL_NOT_IMPLEM where no rule covers it. The base covers none.
    virtual void decide_sheet_sides();
    // Refuses (BL_NOT_IMPLEM), once the supports are imprinted, what the side rule covered on a
    // condition the imprints decide. The base refuses nothing.
    virtual void check_sheet_sides_imprinted() {}
    // Where the sheet would add material in one piece and take it away in another, hands the
    // blend over to pieces of one convexity each and marks it dead: 1 then, 0 where the sheet
    // is of one piece. The base has one piece.
    virtual int split_sheet_into_pieces() { return 0; }

    // Marks the blend dead (its sheet is built by another blend's).
    void set_dead();
    static ENTITY_LIST* attributes() { return bl_attributes_; }
    static BODY* sheet_body() { return sheet_; }
    static ENTITY_LIST* faces_to_delete() { return delete_faces_; }

protected:
    int sheet_faces_made() const { return sheet_faces_made_; }
    int dead() const { return dead_; }
    void set_sheet_faces_made();
    static void store(ENTITY_LIST* attributes, BODY* sheet, ENTITY_LIST* delete_faces);

    virtual int establish_parameters();
    virtual support_entity* make_support_entity(ENTITY* e);
    // The rings of segments from the supports' interferences: one ring of every support's run
    // followed by an end cap, or one ring per support for a periodic blend.
    void make_segments();
    // One support's run of spring and side-cap segments; last gets its last segment.
    class blend_seg* make_support_run(support_entity* s, int periodic, class blend_seg*& last);
    // Whether one of the support's interferences has the blend on or inside it on a side.
    static int touches_support(const support_entity* s);
    virtual void process_segment() {}
    // Closes the sheet's open edges, each through the blending library's open-end processing.
    virtual void process_caps();
    // Shifts the parameter curves of a sheet face on a periodic spline so that they join up.
    void align_periodic_pcurves(FACE* face);
    // The blends continuing beyond the face's cross edges: each a copy of this blend between
    // the entities the blend goes on to, seeded by an earmark and appended to the driver's list.
    void make_transition_blends(FACE* face);
    void make_transition_blend(class ATT_BL_SEG* marker);
    virtual int mate(ATT_BL_ENT*, class cross_seg*, class cross_seg*) { return 0; }
    virtual int optimise_face_imprint(class support_face*, FACE*) { return 0; }
    // The face support's imprint asks whether the face's edges' meetings are recorded beforehand.
    friend class support_face;

private:
    // Turns the pending references left by a restore or a copy into supports.
    void make_pending_supports();

    support_entity* supports_ = nullptr;  // owned chain
    blend_geom* geometry_ = nullptr;      // owned
    bl_segment* segments_ = nullptr;      // owned, only while sheet faces are made
    int sheet_faces_made_ = 0;
    int geomless_copy_ = 0;
    int dead_ = 0;
    COEDGE* parent_ = nullptr;
    bl_earmark* earmark_ = nullptr;  // owned
    // Between a restore or copy and fix_common: the supports' entities as references.
    std::vector<ENTITY*> pending_entities_;

    static ENTITY_LIST* bl_attributes_;
    static BODY* sheet_;
    static ENTITY_LIST* delete_faces_;
};
ENTITY_TYPE_DECL_API(ATT_BL_ENT, RONDEXT_API)

// The faces of the sheet (lumps, shells, faces in list order) whose blend marker names att.
RONDEXT_API std::vector<FACE*> faces_of_blend(BODY* sheet, const ATT_BL_ENT* att);

enum bl_convexity : int { bl_convexity_unknown = 0, bl_convexity_convex = 1, bl_convexity_concave = 2 };
// "unknown", "convex", "concave".
extern RONDEXT_API const enum_table bl_convexity_table[];

enum ent_ent_blend_extent { extent_undecided = 0, extent_extended = 2, extent_not_extended = 3 };

class RONDEXT_API ATT_BL_ENT_ENT : public ATT_BL_ENT {
    ENTITY_FUNCTIONS(ATT_BL_ENT_ENT, ATT_BL_ENT)
public:
    // pos may be NULL_REF: no help position.
    explicit ATT_BL_ENT_ENT(ENTITY* owner = nullptr, bl_convexity convexity = bl_convexity_unknown,
                            const position& help = NULL_REF);
    ~ATT_BL_ENT_ENT() override;

    int set_entities(ENTITY* first, ENTITY* second);
    bl_convexity convexity() const { return convexity_; }
    int convex() const { return convexity_ == bl_convexity_convex; }
    // The convexity the sheet carries for the blending library's Boolean and capping: convex
    // where the blend takes material away, concave where it adds it. The request's own, except
    // where the ball rests on an edge of the blank (decide_sheet_sides).
    bl_convexity sheet_convexity() const {
        return sheet_convexity_ != bl_convexity_unknown ? sheet_convexity_ : convexity_;
    }
    void decide_sheet_sides() override;
    // A ball resting on a vertex all round is covered only where its springs lie wholly on their
    // supports (an interference at which the contact leaves a support would cap the sheet),
    // except the face's spring where its contact circle runs off the face over the plate's sides.
    void check_sheet_sides_imprinted() override;
    // The edge-face round (constant or variable) that adds material at the edge and takes it
    // away at the face, or the reverse, built in two stages: the crossing is imprinted on the
    // face the sheet rises over, the piece that takes material away joins the driver's list, and
    // the other is left as the fix's next stage. Beside other blends of the fix the whole round
    // is put off to a next stage, made once they are (docs/blending.md, "Blends resting on edges
    // or vertices"). BL_NOT_IMPLEM where that is not covered.
    int split_sheet_into_pieces() override;
    // The number this blend's split gave its next stage (0: not split); never saved.
    int split_stage() const { return split_stage_; }
    // A split rolled back (the fix failed) drops the next stage it left waiting.
    void roll_notify(BULLETIN_TYPE type, ENTITY* other) override;
    int help_pos_set() const { return help_pos_set_; }
    const position& help_pos() const { return help_pos_; }
    void set_convexity(bl_convexity convexity);

    blend_geom* make_blend_geom() override;

    // The spine parameter of the seed's reference point (else the help position), computed once.
    double ref_param();
    // +1 when the geometry's spine runs with the seed's direction, -1 against it, 0 without seed.
    int geom_sense();
    ent_ent_blend_extent extent() const { return extent_; }
    // The face-imprint optimisation's decision: -1 not asked yet, 0 not used, 1 used.
    int face_imprint_state() const { return face_imprint_state_; }
    // Grows the blend surface past the supports' ends (at most 10 passes); returns 1.
    int extend_blend_geom(int at_start, int at_end, int mode);

protected:
    void set_ref_param(double t);
    void set_geom_sense(int sense);
    void set_extent(ent_ent_blend_extent extent);
    int establish_parameters() override;
    // The subclass makes and stores the geometry; the base raises ABL_INTERNAL_ERROR.
    virtual blend_geom* make_ent_ent_blend_geom();
    // Cuts the segment rings across the blend where it really begins and ends.
    void process_segment() override;
    // With "bl_new_capping" on, caps around the reference cross section with the capping
    // search; otherwise the default capping.
    void process_caps() override;
    // Between two faces on a spline blend surface: records the shared edges' intersections
    // with the temporary face so the face support's imprint can reuse them; 0 when not used.
    int optimise_face_imprint(class support_face* support, FACE* temporary) override;
    // From the segments at p (walked forward along its support) and at q (backward), the
    // segment at which the blend ends once cut there; null after a full turn without an end.
    blend_seg* walk_to_blend_end(blend_seg* seg, blend_seg* seg2, blend_int* p, blend_int* q);
    blend_seg* try_cross_cut(blend_int* p, blend_int* q, blend_seg* seg, blend_seg* seg2);
    blend_seg* try_end_cut(blend_int* i, blend_seg* seg, int forward);
    void join_periodic_rings();
    void pair_point_crosses();

private:
    // The overhang of the supports past one end of the spine, in spine parameter units;
    // false when there is none.
    bool overhang(bool at_end, int mode, double& value);

    bl_convexity convexity_ = bl_convexity_unknown;
    // Decided afresh by every sheet-making call and never saved: unknown unless it differs
    // from the request's convexity.
    bl_convexity sheet_convexity_ = bl_convexity_unknown;
    // Set by decide_sheet_sides where the ball rests on a vertex all round (never saved).
    bool rests_on_vertex_ = false;
    // The vertex rest's contact circle runs off its face over plane faces beyond the face's plane.
    bool rest_runs_off_face_ = false;
    int split_stage_ = 0;
    int help_pos_set_ = 0;
    position help_pos_;
    int face_imprint_state_ = -1;
    VERTEX* start_vertex_ = nullptr;
    VERTEX* end_vertex_ = nullptr;
    double ref_param_;
    int geom_sense_ = -2;
    ent_ent_blend_extent extent_ = extent_undecided;
};
ENTITY_TYPE_DECL_API(ATT_BL_ENT_ENT, RONDEXT_API)

class subclass_list;
extern RONDEXT_API subclass_list ATT_BL_ENT_subclasses;
extern RONDEXT_API subclass_list ATT_BL_ENT_ENT_subclasses;
RONDEXT_API void link_in_ATT_BL_ENT();
RONDEXT_API void link_in_ATT_BL_ENT_ENT();
