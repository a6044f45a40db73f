// The enumerations shared by the Boolean stages and their attributes: how a face lies against
// the other body, where a graph coedge lies, how sure a relation is, and the kind of a Boolean.
// Values are fixed because save files below version 200 hold them as integers (docs/booleans.md).
#pragma once

#include "setrix/export.hxx"

#include "solcore/file_interface.hxx"

// Where a face, shell or wire lies relative to the other body.
enum face_body_rel {
    face_unknown = 0,
    face_inside = 1,
    face_outside = 2,
    face_symmetric = 3,      // coincident, outward directions opposite (docs/booleans.md)
    face_antisymmetric = 4,  // coincident, outward directions the same
    face_retain = 5,
    face_discard = 6,
};
// Saved and printed names of face_body_rel ("unknown" .. "discard").
extern SETRIX_API const enum_table face_body_rel_table[];

// Where a graph coedge lies on its body.
enum coedge_type {
    coedge_edge = 0,      // along a wire edge
    coedge_boundary = 1,  // along a face boundary
    coedge_face = 2,      // across the interior of a face
    coedge_unknown = 3,
};
extern SETRIX_API const enum_table coedge_type_table[];

// How sure a coedge's face relation is. No enum table: the names are for the debug print only.
enum face_body_conf { conf_unset = 0, conf_unconfirmed = 1, conf_confirmed = 2 };
SETRIX_API const char* face_body_conf_name(face_body_conf conf);

// The kind of a Boolean.
// An int underneath, so that a caller's integer outside the six values is a value the
// Booleans can refuse rather than undefined behaviour.
enum BOOL_TYPE : int {
    bool_unite = 0,
    bool_intersect = 1,
    bool_subtract = 2,
    bool_nonreg_unite = 3,
    bool_nonreg_intersect = 4,
    bool_nonreg_subtract = 5,
};
// 1 for the regularised kinds (values 2 or less), 0 otherwise: whether the result's edges and
// vertices may be merged.
SETRIX_API int regularised(BOOL_TYPE type);
