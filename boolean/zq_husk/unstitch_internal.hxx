// The builders of non-manifold unstitching: the four result bodies from the classification's
// groups, and the regrouping of a solid body's shells into lumps by containment.
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/values.hxx"

class BODY;
class COEDGE;
class SHELL;

// Each takes the classification's groups (an array ending with an empty list) or list; null
// when there is nothing to build.
BODY* build_solid_body(const ENTITY_LIST* groups);
BODY* build_sheet_body(const ENTITY_LIST* groups);
BODY* build_lamina_body(const ENTITY_LIST& pairs);
BODY* build_wire_body(const ENTITY_LIST& edges);
// One lump per outer shell, each void shell in the lump whose shell contains it.
void separate_solid_lumps(BODY* body);
// A point on the shell, just inside one of its faces when one can be found.
position point_on_shell(SHELL* shell);
// Raises STITCH_WALK_UNBOUNDED past the walk bound of a list walk.
void check_unstitch_walk(int steps);
