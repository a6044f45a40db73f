// The cross-section of an edge blend at a blended vertex before any sheet face exists there:
// the crossings of its springs with the neighbouring blends' springs on the two faces at the
// vertex (stored once per blend end in the geometry's crossing records), the setback points,
// and the choice between them.
#pragma once

#include "rondix/export.hxx"

class ATTRIB;
class COEDGE;
class EDGE;
class ENTITY_LIST;
class ffblend_geom;
class segend;
class surface;

// The blend geometry of c's edge (one use for the caller) with its crossing record at c's end
// known: set with the crossing of its spring on c's face with the counter-clockwise neighbour's
// spring, or known but empty. Null when no geometry can be made or no crossing can exist.
RONDIX_API ffblend_geom* find_cc_spring_cur_int(COEDGE* this_coedge, const ENTITY_LIST& blends);
// A new geometry (use count 1) whose spine and springs are copies of the edge's curve.
RONDIX_API ffblend_geom* edge_curve_ffblend_geom(EDGE* edge);
RONDIX_API int is_rb_blend_surface(const surface* s);

// The segend of the blend of c's edge at the vertex owning vb (c starts there); null when no
// geometry can be made or no setback can be invented. No crossing and no setback raises
// BL_NO_SPR_CUR_INT.
RONDIX_API segend* bl_vertedge_geom(ATTRIB* vb, const ENTITY_LIST& blends, COEDGE* c);
// The same, with the cross curve reversed (unless from_edge) and a zero-length section made
// one on-edge intercept.
RONDIX_API segend* segend_for_uneval_bl_edgevert(ATTRIB* vb, const ENTITY_LIST& blends, COEDGE* c, int from_edge);
