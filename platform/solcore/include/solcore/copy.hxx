// Copying, deleting and transforming entities. A copy is deep below the copied entity (its
// topology, geometry and the attributes whose classes copy themselves) and shares nothing with
// the original; entities above or beside it are not copied and the copy's links to them are
// null. Details in docs/history.md ("Copies").
#pragma once

#include "solcore/export.hxx"

#include "solcore/entity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;

// Copies every listed entity with what it reaches below it; `copies` receives the copy of
// each listed entity in list order (null for an entity whose class does not copy).
SOLCORE_API void copy_entity_list(const ENTITY_LIST& entities, ENTITY_LIST& copies);
SOLCORE_API ENTITY* copy_entity_from_entity(ENTITY* entity);
SOLCORE_API BODY* copy_body_from_body(BODY* body);

SOLCORE_API outcome api_copy_entity(ENTITY* entity, ENTITY*& copy);
SOLCORE_API outcome api_copy_body(BODY* body, BODY*& copy);

// Loses an entity and everything below it, first taking it out of its owner.
SOLCORE_API void delete_entity(ENTITY* entity);
SOLCORE_API outcome api_del_entity(ENTITY* entity);
SOLCORE_API outcome api_delent(ENTITY* entity);

// Moves a body by changing its transform (the geometry is untouched): the new transform is the
// old one followed by `t`. A composed transform that would reflect goes into the geometry instead
// and the body is left without a transform (docs/geometry.md, "Transforms of bodies").
SOLCORE_API outcome api_apply_transf(ENTITY* entity, const transf& t);
// Transforms the geometry below an entity (for a body, its geometry and not its transform).
SOLCORE_API outcome api_transform_entity(ENTITY* entity, const transf& t);
// Gives the body the transform `t` (none when null, or when `t` reflects) without moving it in
// space: the geometry takes up the difference. With `negate` 1 every face is then reversed, so
// that the body comes out inside out in place. Raises SINGULAR_TRANSFORM for a singular `t`.
// These four tell the attributes of every entity they reach (docs/entities.md).
SOLCORE_API void change_body_trans(BODY* body, const transf* t, int negate = 0);
SOLCORE_API void change_entity_trans(ENTITY* entity, const transf* t, int negate = 0);
