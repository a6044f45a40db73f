// Fallback forms of the save, copy, scan and fix helpers of the entity and attribute bases and
// of the topology and geometry classes: each only calls its base's. They are weak, so that the saved-record
// definitions of these classes replace them when they are linked in.
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

// Gives the record helpers of the entity classes fallback bodies, so that a program links without
// their saved-record definitions. A weak definition yields to an ordinary one of the same member,
// and the linker reports no duplicate. The calls run up the class hierarchy, for example from
// STRAIGHT to CURVE to ENTITY, and the save, restore, copy, scan and fix chains end in the empty
// ENTITY bodies. Each link is chosen separately, so replacing CURVE's helper also changes what
// STRAIGHT's fallback reaches.
#define SOLCORE_WEAK __attribute__((weak))

// Every record chain stops here. Nothing is added to a list and no pointer is altered, so the
// fallbacks by themselves lead a copy or scan to no linked entity.
SOLCORE_WEAK void ENTITY::save_common(ENTITY_LIST&) const {}
SOLCORE_WEAK void ENTITY::restore_common() {}
SOLCORE_WEAK void ENTITY::copy_common(ENTITY_LIST&, const ENTITY*, SCAN_TYPE) {}
SOLCORE_WEAK void ENTITY::copy_scan_common(ENTITY_LIST&, SCAN_TYPE) const {}
SOLCORE_WEAK void ENTITY::fix_common(ENTITY*[], SCAN_TYPE) {}
SOLCORE_WEAK void ENTITY::fixup_copy(ENTITY*) const {}

// The BASE:: qualifier names the base's own member; an unqualified call would find the CLASS
// member and recurse. BASE must be the direct base, or a level in between loses its turn. CLASS
// must be a complete type here, because `from` and `copy` convert to BASE pointers.
#define SOLCORE_WEAK_RECORD_HELPERS(CLASS, BASE)                                               \
    SOLCORE_WEAK void CLASS::save_common(ENTITY_LIST& list) const { BASE::save_common(list); } \
    SOLCORE_WEAK void CLASS::restore_common() { BASE::restore_common(); }                      \
    SOLCORE_WEAK void CLASS::copy_common(ENTITY_LIST& list, const CLASS* from, SCAN_TYPE reason) { \
        BASE::copy_common(list, from, reason);                                                 \
    }                                                                                          \
    SOLCORE_WEAK void CLASS::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {     \
        BASE::copy_scan_common(list, reason);                                                  \
    }                                                                                          \
    SOLCORE_WEAK void CLASS::fix_common(ENTITY* array[], SCAN_TYPE reason) {                   \
        BASE::fix_common(array, reason);                                                       \
    }                                                                                          \
    SOLCORE_WEAK void CLASS::fixup_copy(CLASS* copy) const { BASE::fixup_copy(copy); }

// Kept apart from the record helpers because ATTRIB takes those without this one.
#define SOLCORE_WEAK_DEBUG_HELPER(CLASS, BASE)                                                 \
    SOLCORE_WEAK void CLASS::debug_common(FILE* fp) const { BASE::debug_common(fp); }

SOLCORE_WEAK_RECORD_HELPERS(ATTRIB, ENTITY)

#define SOLCORE_WEAK_TOPOLOGY(CLASS)                                                           \
    SOLCORE_WEAK_RECORD_HELPERS(CLASS, ENTITY)                                                 \
    SOLCORE_WEAK_DEBUG_HELPER(CLASS, ENTITY)
SOLCORE_WEAK_TOPOLOGY(TRANSFORM)
SOLCORE_WEAK_TOPOLOGY(BODY)
SOLCORE_WEAK_TOPOLOGY(LUMP)
SOLCORE_WEAK_TOPOLOGY(SHELL)
SOLCORE_WEAK_TOPOLOGY(SUBSHELL)
SOLCORE_WEAK_TOPOLOGY(FACE)
SOLCORE_WEAK_TOPOLOGY(LOOP)
SOLCORE_WEAK_TOPOLOGY(COEDGE)
SOLCORE_WEAK_TOPOLOGY(EDGE)
SOLCORE_WEAK_TOPOLOGY(VERTEX)
SOLCORE_WEAK_TOPOLOGY(WIRE)
SOLCORE_WEAK_TOPOLOGY(TEXT_ENT)
SOLCORE_WEAK_TOPOLOGY(APOINT)
SOLCORE_WEAK_TOPOLOGY(CURVE)
SOLCORE_WEAK_TOPOLOGY(SURFACE)
SOLCORE_WEAK_TOPOLOGY(PCURVE)

#define SOLCORE_WEAK_KIND(CLASS, BASE)                                                         \
    SOLCORE_WEAK_RECORD_HELPERS(CLASS, BASE)                                                   \
    SOLCORE_WEAK_DEBUG_HELPER(CLASS, BASE)
SOLCORE_WEAK_KIND(STRAIGHT, CURVE)
SOLCORE_WEAK_KIND(ELLIPSE, CURVE)
SOLCORE_WEAK_KIND(INTCURVE, CURVE)
SOLCORE_WEAK_KIND(PLANE, SURFACE)
SOLCORE_WEAK_KIND(CONE, SURFACE)
SOLCORE_WEAK_KIND(SPHERE, SURFACE)
SOLCORE_WEAK_KIND(TORUS, SURFACE)
SOLCORE_WEAK_KIND(SPLINE, SURFACE)
