// Known face-face intersection records in capping: deep copies of a face's ATTRIB_FACEINT for
// another face, and the hand-over of the records a capping search made on the blank's faces to
// the capping faces cut from them (docs/blending.md, "Capping records and next faces").
#pragma once

#include "rondix/export.hxx"

class ATTRIB_FACEINT;
class BODY;
class ENTITY_LIST;
class FACE;
class surf_surf_int;

// A copy of one curve record: its curve, parameter curves and surfaces copied, its two
// terminators shared (one more use each), its split points and relations kept; next null.
RONDIX_API surf_surf_int* cap_copy_surf_surf_int(const surf_surf_int& record);

// A new ATTRIB_FACEINT on face for the same other face, holding a deep copy of the record's
// curves in order; the attributes on the record that follow a split (such as its box) follow
// to the copy.
RONDIX_API ATTRIB_FACEINT* copy_attrib_faceint(ATTRIB_FACEINT* record, FACE* face);

// The record read from the other side: a copy on face for blank_face, with the roles of the two
// surfaces exchanged in every curve record.
ATTRIB_FACEINT* cap_copy_faceint_exchanged(ATTRIB_FACEINT* record, FACE* face, FACE* blank_face);

// For each listed record whose owner face f lies in the blank: every face of the capping sheet
// whose capping information names the record's other face, and that has no record with f yet,
// gets a copy for f with the roles of the two surfaces exchanged in every curve record; the
// listed record is then lost. Records owned outside the blank stay as they are.
RONDIX_API void cap_transfer_faceints(ENTITY_LIST& records, BODY* capping_sheet, BODY* blank);
