// The interval walk of the segment builder: the crossings of a side's spring curve projected
// onto the common projection curve, the walk that gives the side's next interval on its face,
// the intercept of a side at a segment end and the side record of the crossings inside a
// segment, with the option "bl_rem#ote_ints".
#pragma once

#include "rondix/export.hxx"

#include "rondix/curve_interval.hxx"
#include "rondix/segment_records.hxx"
#include "crossor/edge_convexity.hxx"
#include "solcore/values.hxx"

class COEDGE;
class FACE;
class curve;
class face_face_int;
class ffblend_geom;
class option_header;

// "bl_rem#ote_ints" (integer, default 1): on, only crossings of boundary edges of the
// opposite convexity to the blend's become side intercepts.
extern RONDIX_API option_header bl_remote_ints;

RONDIX_API curve_interval get_next_interval(const curve* projcur, int convex, int with_proj, int roll_on,
                                            int closed_edge, face_face_int* head, face_face_int*& ff_int,
                                            face_face_int*& ff_int_prev, int& ff_index, int& ff_index_prev,
                                            int& first_call);
// New records holding the projection curve's parameters of the list's crossings (those out
// on both sides are left out, and `count` is reduced by them); links[j] names the list's
// record behind projected record j.
RONDIX_API face_face_int* project_ff_ints(const curve* projcur, const curve* spring, face_face_int* list, int& count,
                                          int same_sense, int var_blend, face_face_int** links);
// The intercept of one side at one end of a segment, with the spring point there. An end that
// must come from a crossing without a valid index (below 0, or not below link_count when that
// is given) raises BL_END_TOO_CMPLX.
RONDIX_API intercept make_incpt(int at_start, int right, curve_interval side_interval, int edge_extrem, int open_extrem,
                                int interval_extrem, int simple_extrem, int var_blend, COEDGE* bdry_coedge, FACE* face,
                                int index, face_face_int** links, const curve* projcur, double t, const curve* spring,
                                const position& spine_pos, ffblend_geom* geom, int containment, position& spring_point,
                                const double& bdry_param, int link_count = -1);
RONDIX_API segside* make_segside(curve_interval common, int proj_rev, int convex, int start_index, int end_index,
                                 face_face_int** links);
RONDIX_API int smooth_int(face_face_int* ffi, bl_ed_convexity& convexity);
RONDIX_API face_face_int* reverse_ffi_list(face_face_int* list);
// t moved by whole periods into [mid - period / 2, mid + period / 2) about the range's middle,
// in one step; a period not above 0 or a non-finite t leaves t as it is.
RONDIX_API void shift_into_period(interval range, double period, double& t);
