// The kernel's argument checks for public functions. Each returns when its argument is
// acceptable and otherwise raises an entry of kernel_api_errmod whose detail names the argument
// and its value, as in "radius = -1 (must be positive)". Lengths compare against resabs.
#pragma once

#include "solcore/export.hxx"

#include <initializer_list>

#include "solcore/values.hxx"

class ENTITY;

// Lengths: positive means above resabs, not negative means not below -resabs, not zero means
// farther than resabs from 0. A value that is not finite fails every check.
SOLCORE_API void check_pos_length(double value, const char* name);
SOLCORE_API void check_non_neg_length(double value, const char* name);
SOLCORE_API void check_non_zero_length(double value, const char* name);
// `value` must not be below `limit` (no tolerance).
SOLCORE_API void check_non_neg_value(double value, const char* name, double limit);
// `value` must lie in [low, high], both bounds allowed (no tolerance).
SOLCORE_API void check_range(int low, int high, int value, const char* name);
SOLCORE_API void check_range(double low, double high, double value, const char* name);
// The two vectors must be perpendicular (cosine within resnor); a zero vector fails.
SOLCORE_API void check_vector_perp(const vector& first, const vector& second);
// A polygon's number of sides: 3 or more.
SOLCORE_API void check_3sides(int sides);
// Real arguments must be finite numbers (NOT_A_NUMBER naming the argument otherwise); for a
// point or vector every coordinate must be.
SOLCORE_API void check_finite(double value, const char* name);
SOLCORE_API void check_finite(const vector& value, const char* name);
SOLCORE_API void check_finite(const position& value, const char* name);
// An array argument must be given.
SOLCORE_API void check_array_exists(const void* array, const char* name = "array");

// Entities: null or lost raises NULL_ENTITY; an entity of another class raises the class's own
// entry (NOT_A_BODY, NOT_AN_EDGE, ...). The detail names the argument and the entity's class.
// They take any entity, so that a pointer taken from a list of mixed entities can be checked.
SOLCORE_API void check_entity(const ENTITY* entity, const char* name = "entity");
SOLCORE_API void check_body(const ENTITY* body, const char* name = "body");
SOLCORE_API void check_lump(const ENTITY* lump, const char* name = "lump");
SOLCORE_API void check_shell(const ENTITY* shell, const char* name = "shell");
SOLCORE_API void check_face(const ENTITY* face, const char* name = "face");
SOLCORE_API void check_edge(const ENTITY* edge, const char* name = "edge");
SOLCORE_API void check_vertex(const ENTITY* vertex, const char* name = "vertex");
SOLCORE_API void check_wire(const ENTITY* wire, const char* name = "wire");
// The edge must also have a curve.
SOLCORE_API void check_edge_geom(const ENTITY* edge, const char* name = "edge");
// A body whose topology is wires only: at least one wire and no face.
SOLCORE_API void check_wire_body(const ENTITY* body, const char* name = "body");
// The entity, not null, must be of the class `type` or derived from it, `type` being the class
// at derivation level `level` (1 for a class derived straight from ENTITY).
SOLCORE_API void check_entity_type(const ENTITY* entity, int level, int type, const char* name = "entity");
// The entity, not null, must be of one of the classes `types` or derived from one of them.
SOLCORE_API void check_entity_types(const ENTITY* entity, std::initializer_list<int> types,
                                    const char* name = "entity");
