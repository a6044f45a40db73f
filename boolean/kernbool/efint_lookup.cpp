// find_efint and find_vfint: walks of the owner's system attributes of the ATTRIB_EFINT kind.
#include "setrix/efint_lookup.hxx"

#include "setrix/edge_face_attrib.hxx"
#include "solcore/topology.hxx"

namespace {

template <class Match>
ATTRIB_EFINT* first_efint(const ENTITY* owner, Match&& match) {
    // A null owner yields null, so callers may pass an edge or vertex without testing it first.
    if (owner == nullptr) return nullptr;
    for (ATTRIB* a = find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1)) {
        auto* efint = static_cast<ATTRIB_EFINT*>(a);
        if (match(efint)) return efint;
    }
    return nullptr;
}

}  // namespace

ATTRIB_EFINT* find_efint(EDGE* edge, ENTITY* entity) {
    // A null entity is compared like another value here: it finds an attribute whose own entity is
    // null.
    return first_efint(edge, [entity](const ATTRIB_EFINT* a) { return a->entity() == entity; });
}

ATTRIB_EFINT* find_vfint(VERTEX* vertex, ENTITY* entity) {
    // Without an entity the first attribute that has an intersection list is returned, whichever
    // entity it is for.
    if (entity != nullptr)
        return first_efint(vertex, [entity](const ATTRIB_EFINT* a) { return a->entity() == entity; });
    return first_efint(vertex, [](const ATTRIB_EFINT* a) { return a->int_list() != nullptr; });
}
