// Running one edge blend round a bi-blend vertex as a chain of segments, and the z
// configuration that hands the one face made to the edge's blend. See docs/blending.md,
// "Vertex-blend sheet faces".
#pragma once

#include "rondix/export.hxx"

class ATTRIB_BLEND;
class ATTRIB_FFBLEND;
class BODY;
class COEDGE;
class ENTITY_LIST;
class FACE;
class segend;

// The two blended edges round a bi-blend vertex, both leaving it.
struct RONDIX_API bi_blend_ends {
    ATTRIB_BLEND* vbl_att = nullptr;
    COEDGE* first_c = nullptr;
    COEDGE* last_c = nullptr;
    ATTRIB_FFBLEND* first_att = nullptr;
    ATTRIB_FFBLEND* last_att = nullptr;
    bool first_fwd = false;
    bool last_fwd = false;
};

// The chain between the mates (either may be null; a mate taken into the chain is cleared, one
// found further on is set) and its faces: the number made (the new array through faces, null
// entries where none was made), minus that when the z configuration took the face, 0 when no
// chain could be made or a gap stayed open. The edge blends are back on their edges with faces
// and plane cleared on every path.
RONDIX_API int run_blend_round_bi_blend_vertex(const bi_blend_ends& ends, ENTITY_LIST& list, BODY* sheet,
                                               ENTITY_LIST& deleted, segend*& start_mate, segend*& end_mate,
                                               FACE*** faces);
// 1 when the vertex and the one at the other end of edge_att's edge are simple bi-blends and
// seg's intercepts lie on the far loop's edge and the near face: the face becomes the edge
// blend's and both vertex blends are left at face count -1.
RONDIX_API int check_z_config(COEDGE* this_coedge, ATTRIB_BLEND* vbl_att, ATTRIB_BLEND* edge_att, segend* seg,
                              const ENTITY_LIST& list, int n_faces_made, FACE** faces);
