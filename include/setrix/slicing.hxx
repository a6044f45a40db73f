// Sections of a body by a plane, slices of a model between two parallel planes, and the
// intersection graph of two faces, built from the library's public Boolean functions.
// The choices they make are written in docs/booleans.md, "Slices".
#pragma once

#include "setrix/export.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class FACE;

// The section of the body by the plane through root with the given normal, as a clean wire
// body in the body's space. The body is refused when null or lost; a plane that misses the body
// fails. On failure the section is null and the model is as it was.
SETRIX_API outcome api_planar_slice(BODY* body, const position& root, const unit_vector& normal, BODY*& section);

// Appends to slices, for each body, face and edge of the list, a new body holding the part of
// it between the planes at distances hither and yon along the normal from root, and sets done
// to 1. A list without any body, face or edge makes slices hold exactly the listed entities and
// leaves done at 0. Reversed planes are swapped, planes closer than resabs are moved resabs
// apart and a zero normal is taken as the x axis, each with a warning in the debug file at
// level 30 of the "api" switch. A lost entry is refused (NULL_ENTITY). The listed entities are
// never changed; on failure nothing is appended and the working bodies are gone.
SETRIX_API outcome slice_of_model(const ENTITY_LIST& entities, ENTITY_LIST& slices, position root, vector normal,
                                  double hither, double yon, int& done);
// The public form of slice_of_model: the same arguments and outcome, without trace lines.
SETRIX_API outcome api_slice_of_model(const ENTITY_LIST& entities, ENTITY_LIST& slices, position root, vector normal,
                                      double hither, double yon, int& done);

// The intersection graph of two faces, a wire body in the first face's space, made by slicing
// a sheet copy of the second face against a sheet copy of the first; the faces are unchanged.
// Faces that do not meet fail with kernel_api_errmod entry 0 and a null graph.
SETRIX_API outcome api_fafa_int(FACE* first, FACE* second, BODY*& graph);
