// Points spread over a face for checks that test a face's place against a body: the result
// checks of the Boolean and of blending sample faces a Boolean discarded whole with them.
#pragma once

#include <vector>

#include "setrix/export.hxx"
#include "solcore/values.hxx"

class FACE;

// Points strictly inside the face, on its surface, in the face's own space (no transform):
// places of its loops' parameter box that lie inside it, and points beside coedges spread over
// its loops at fractions of their ranges that close in on their ends (moved into the face by a
// little of the coedge's length, less near its ends). Empty for a face without geometry.
SETRIX_API std::vector<position> face_check_points(FACE* face);
