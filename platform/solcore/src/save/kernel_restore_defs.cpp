// The restore definitions of the kernel's saved classes: the class tree a restore walks to
// find the deepest class it knows for a record.
#include "solcore/attrib.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

// Hooks the kernel's own classes into the subclass lists that find_restore_def searches. The
// second argument names the list a class joins. CURVE, SURFACE and ATTRIB join ENTITY_subclasses,
// and the lists named after them take the classes one level further down. A record whose chain
// runs ENTITY, CURVE, then an unknown class therefore still restores as a CURVE, whereas a class
// entered in the wrong list would not be found at its level.
ENTITY_RESTORE_DEF(BODY, ENTITY_subclasses)
ENTITY_RESTORE_DEF(LUMP, ENTITY_subclasses)
ENTITY_RESTORE_DEF(SHELL, ENTITY_subclasses)
ENTITY_RESTORE_DEF(SUBSHELL, ENTITY_subclasses)
ENTITY_RESTORE_DEF(FACE, ENTITY_subclasses)
ENTITY_RESTORE_DEF(LOOP, ENTITY_subclasses)
ENTITY_RESTORE_DEF(COEDGE, ENTITY_subclasses)
ENTITY_RESTORE_DEF(EDGE, ENTITY_subclasses)
ENTITY_RESTORE_DEF(VERTEX, ENTITY_subclasses)
ENTITY_RESTORE_DEF(WIRE, ENTITY_subclasses)
ENTITY_RESTORE_DEF(TRANSFORM, ENTITY_subclasses)
ENTITY_RESTORE_DEF(TEXT_ENT, ENTITY_subclasses)
ENTITY_RESTORE_DEF(APOINT, ENTITY_subclasses)
ENTITY_RESTORE_DEF(PCURVE, ENTITY_subclasses)
ENTITY_RESTORE_DEF(CURVE, ENTITY_subclasses)
ENTITY_RESTORE_DEF(STRAIGHT, CURVE_subclasses)
ENTITY_RESTORE_DEF(ELLIPSE, CURVE_subclasses)
ENTITY_RESTORE_DEF(INTCURVE, CURVE_subclasses)
ENTITY_RESTORE_DEF(SURFACE, ENTITY_subclasses)
ENTITY_RESTORE_DEF(PLANE, SURFACE_subclasses)
ENTITY_RESTORE_DEF(CONE, SURFACE_subclasses)
ENTITY_RESTORE_DEF(SPHERE, SURFACE_subclasses)
ENTITY_RESTORE_DEF(TORUS, SURFACE_subclasses)
ENTITY_RESTORE_DEF(SPLINE, SURFACE_subclasses)
ENTITY_RESTORE_DEF(ATTRIB, ENTITY_subclasses)
ENTITY_RESTORE_DEF(ATTRIB_SYS, ATTRIB_subclasses)
