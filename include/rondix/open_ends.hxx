// The open ends of blend sheets: an end that runs into no other blend is trimmed against the
// body faces beyond it (univex ends), given a curve across a sheet blank (sheet ends), or
// capped; and the intersection helpers the capping walk uses.
#pragma once

#include "rondix/export.hxx"

#include "crossor/edge_convexity.hxx"
#include "solcore/values.hxx"

class COEDGE;
class EDGE;
class FACE;
class VERTEX;
class ATTRIB_FFBLEND;
class ffsegment;
class intercept;
class segend;
class surf_surf_int;
class surface;

// Finishes the open start (at_start 1) or end of the segment given by its sheet coedges a and
// b (b null: a). killed_a / killed_b may be NULL_REF. 1 when done, 0 when the end could not be
// finished without an error (the caller raises BL_END_TOO_CMPLX).
RONDIX_API int process_open_end(COEDGE* sheet_coedge_a, COEDGE* sheet_coedge_b, ffsegment* seg, int at_start,
                                bl_ed_convexity sheet_cvx, int& killed_a, int& killed_b);
// Gives the cross edge of a sheet blend a curve on the blend surface between its corners.
RONDIX_API int do_sheet_open_end(segend* end, int at_start, ATTRIB_FFBLEND* blend, COEDGE* sheet_coedge_a,
                                 COEDGE* sheet_coedge_b);
// Trims a univex end against the body faces beyond it; raises on failure.
RONDIX_API void process_univex_open_end(COEDGE* open_coedge, FACE* start_lateral, FACE* end_lateral, ffsegment* seg,
                                        int at_start);
// The body edge on which the intercept lies (at vertex v for an intercept in a face), and the
// intercept's parameter on it.
RONDIX_API void find_spring_edge(const intercept& it, int backwards, VERTEX* v, EDGE*& edge, double& par);

// The intersection curve of two surfaces through both positions, oriented from the first to
// the second; of several, the nearest near_pos. Null when none passes through both.
RONDIX_API surf_surf_int* cur_from_sur_sur_thru_pnt(const surface* surf_a, const surface* surf_b,
                                                    const position& thru_pos1, const position& thru_pos2,
                                                    const position& near_pos, box region, parameter& par1,
                                                    parameter& par2);
// Where the edge's curve meets the surface: 1 inside the edge's range; 0 otherwise, with
// off_edge 1 when the unbounded curve meets it outside the edge.
RONDIX_API int pos_from_edge_sur(EDGE* edge, const surface* surf, box region, const position& near_pos, parameter& par,
                                 position& pos, int& off_edge);
