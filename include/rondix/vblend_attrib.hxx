// ATTRIB_VBLEND: the request for a blend patch at a vertex where blended edges meet, with its
// bulge, continuity and the kind of vertex it is; and the functions that put vertex blends on
// vertices, with given or automatic setbacks on the edge blends there. Record and choices:
// docs/blending.md, "Vertex blends".
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_attrib.hxx"
#include "solcore/file_interface.hxx"

class COEDGE;
class VERTEX;
class ATTRIB;
class vblend_geom;

// The kind of vertex a vertex blend stands on; the names are the debug texts. Never saved.
enum bl_v_property {
    bl_v_unset = 0,
    bl_v_bi_blend = 1,
    bl_v_cusp = 2,
    bl_v_blend = 3,
    bl_v_cap = 4,
    bl_v_roll_on = 5,
    bl_v_runout = 6
};

extern RONDIX_API const enum_table bl_v_property_table[];
extern RONDIX_API const enum_table bl_continuity_table[];

class RONDIX_API ATTRIB_VBLEND : public ATTRIB_BLEND {
    ENTITY_FUNCTIONS(ATTRIB_VBLEND, ATTRIB_BLEND)
public:
    explicit ATTRIB_VBLEND(VERTEX* v = nullptr, double bulge = 1.0, bl_continuity c = slope_continuous,
                           bl_v_property p = bl_v_unset);
    // Used by copy(): no owner; bulge, continuity and property of `other`.
    explicit ATTRIB_VBLEND(const ATTRIB_VBLEND* other);
    ~ATTRIB_VBLEND() override;

    double bulge() const { return bulge_; }
    bl_v_property bl_v_prop() const { return property_; }
    bl_continuity continuity() const override { return continuity_; }
    int is_bi_blend() const { return property_ == bl_v_bi_blend; }
    int is_cuspate() const { return property_ == bl_v_cusp; }
    void set_bulge(double bulge);
    void set_continuity(bl_continuity c);
    void set_bi_blend(bl_v_property p);
    void set_bl_v_prop(bl_v_property p);

    // The faces round the vertex in walking order (a new array the caller frees with
    // delete[]); 0 and a null array for a bi-blend or an attribute not on a vertex.
    int supports(ENTITY**& faces) const override;
    void split_owner(ENTITY* new_owner) override;
    void merge_owner(ENTITY* other, int deleting) override;
    ATTRIB_BLEND* copy() const override;
    int operator==(const ATTRIB_BLEND& other) const override;
    // The boundary curves and then the surface of the vertex blend (docs/blending.md,
    // "Vertex-blend geometry"); c1 and c2 are the rolling-ball spring and sheet coedges.
    vblend_geom* find_vblend_geometry(vblend_geom* g, COEDGE* c1, COEDGE* c2);
    vblend_geom* find_vblend_curves(vblend_geom* g);
    vblend_geom* find_vblend_surface(vblend_geom* g, COEDGE* c1, COEDGE* c2);
    // The vertex-blend sheet builder (make_sheet_faces_for_vertex); returns 1.
    int make_sheet_faces(ENTITY_LIST& blends, int index, int count, BODY* sheet, ENTITY_LIST& deletions) override;

private:
    double bulge_ = 1.0;
    bl_continuity continuity_ = slope_continuous;
    bl_v_property property_ = bl_v_unset;
};
ENTITY_TYPE_DECL_API(ATTRIB_VBLEND, RONDIX_API)

extern RONDIX_API subclass_list ATTRIB_VBLEND_subclasses;

RONDIX_API void link_in_ATTRIB_VBLEND();

// The vertex blend attribute on v, or null.
RONDIX_API ATTRIB_VBLEND* find_vblend_attrib(const VERTEX* v);

// A vertex blend on v; a setback of 0 or more is given to every edge blend at v.
RONDIX_API void set_vblend(VERTEX* v, double bulge, double setback, bl_continuity c, bl_v_property p);
// A vertex blend on v with each edge blend's setback found from its neighbours'.
RONDIX_API void set_vblend_auto(VERTEX* v, double bulge, bl_continuity c, bl_v_property p);
// set_vblend_auto, then a system attribute on the vertex blend marking it as made here.
RONDIX_API void set_vblend_autoblend(VERTEX* v, double bulge, bl_continuity c, bl_v_property p);
// The setback the blend this_att on this_coed's edge needs against the blend of other_coed's
// edge (both coedges start at the vertex; cc 1 when other_coed is the counter-clockwise
// neighbour), av_bl_size the average size of the blends at the vertex.
RONDIX_API double find_setback(COEDGE* this_coed, COEDGE* other_coed, int cc, ATTRIB* this_att, double av_bl_size);
