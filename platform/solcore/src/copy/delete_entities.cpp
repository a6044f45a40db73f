// Deleting entities: losing an entity with what it holds, taking it out of its owner first.
#include "solcore/copy.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// Deletes one entity by its kind: bodies, lumps, shells, faces, loops and wires go to the routine
// for that kind, and the rest are simply lost. Null or an already lost entity is left alone. Both
// api functions run it inside an api_frame, after their entity check.
void delete_entity(ENTITY* entity) {
    if (entity == nullptr || entity->is_lost()) return;
    if (is_BODY(entity)) delete_body(static_cast<BODY*>(entity));
    else if (is_LUMP(entity)) remove_lump(static_cast<LUMP*>(entity));
    else if (is_SHELL(entity)) remove_shell(static_cast<SHELL*>(entity));
    else if (is_FACE(entity)) remove_face(static_cast<FACE*>(entity));
    else if (is_LOOP(entity)) remove_loop(static_cast<LOOP*>(entity));
    else if (is_WIRE(entity)) remove_wire(static_cast<WIRE*>(entity));
    else entity->lose();
}

outcome api_del_entity(ENTITY* entity) {
    return api_frame("api_del_entity", [&] { check_entity(entity); }, [&] { delete_entity(entity); });
}

outcome api_delent(ENTITY* entity) {
    return api_frame("api_delent", [&] { check_entity(entity); }, [&] { delete_entity(entity); });
}
