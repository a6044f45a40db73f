// The box of a list of entities, read as a query: outside any public function, so that the
// boxes the kernel caches are not recorded as a change of the model (which would become an
// undo step of its own).
#pragma once

#include "solcore/entity_list.hxx"
#include "solcore/values.hxx"

// 1 with the box's corners when the entities have a finite box; 0 when they have none or
// reading it failed.
int entities_extent(ENTITY_LIST& entities, position& low, position& high);
