// Sheets from faces (a copied face in a body of its own), bodies made of given faces, and the
// lookups of a planar face by direction and of a vertex by position.
#pragma once

#include "makrin/export.hxx"

#include "solcore/debug.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class FACE;
class VERTEX;

// Trace switch "sweeping" of the lookups (level 30).
extern MAKRIN_API module_debug sweeping_module_header;

// A new sheet body holding a copy of the face with its whole boundary, its owner's transform
// and the attributes that follow a split. The face is not changed.
MAKRIN_API BODY* sheet_from_face(FACE* face);
// Puts each face, uncopied, in a new shell of a new lump of the body (a new body when null);
// the last face ends in the first lump.
MAKRIN_API BODY* body_from_faces(BODY* body, int n, FACE** faces);
// The planar face whose outward normal is nearest the direction (the furthest along it among
// equals); null when none faces it.
MAKRIN_API FACE* find_face(BODY* body, const unit_vector& direction);
// The vertex nearest the point (the first listed on a tie); null for a body without vertices.
MAKRIN_API VERTEX* find_vertex(BODY* body, const position& point);
MAKRIN_API unit_vector planar_face_normal(FACE* face);
MAKRIN_API int number_faces(BODY* body);

// A sheet of the first face only; every one of the n faces (n >= 1) is checked.
MAKRIN_API outcome api_sheet_from_ff(int n, FACE** faces, BODY*& sheet);
MAKRIN_API outcome api_mk_by_faces(BODY* body, int n, FACE** faces, BODY*& result);
MAKRIN_API outcome api_find_face(BODY* body, const unit_vector& direction, FACE*& face);
MAKRIN_API outcome api_find_vertex(BODY* body, const position& point, VERTEX*& vertex);
