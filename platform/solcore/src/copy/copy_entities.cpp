// Copying entities: scan what the listed entities reach below them, copy each, fix the copies'
// references to one another, then mend the links that led to entities not copied.
#include "solcore/copy.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

#include <vector>

namespace {

// The copy of an attribute chain keeps the attributes that were copied, in their order.
void relink_attributes(const ENTITY* original, ENTITY* copy, const ENTITY_LIST& scanned,
                       const std::vector<ENTITY*>& copies) {
    std::vector<ATTRIB*> kept;
    for (const ATTRIB* a = original->attrib(); a != nullptr; a = a->next()) {
        int index = scanned.lookup(a);
        if (index >= 0 && copies[static_cast<std::size_t>(index)] != nullptr)
            kept.push_back(static_cast<ATTRIB*>(copies[static_cast<std::size_t>(index)]));
    }
    copy->set_attrib(kept.empty() ? nullptr : kept.front());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i]->set_entity(copy);
        kept[i]->set_previous(i == 0 ? nullptr : kept[i - 1]);
        kept[i]->set_next(i + 1 < kept.size() ? kept[i + 1] : nullptr);
    }
}

}  // namespace

void copy_entity_list(const ENTITY_LIST& entities, ENTITY_LIST& copies) {
    ENTITY_LIST scanned;
    for (int i = 0; i < entities.count(); ++i) {
        ENTITY* e = entities[i];
        if (e != nullptr && e != LIST_ENTRY_DELETED && !e->is_lost()) scanned.add(e);
    }
    const int listed = scanned.count();
    // Walking by index while scanning adds to the list collects everything reachable.
    for (int i = 0; i < scanned.count(); ++i) scanned[i]->copy_scan(scanned, SCAN_COPY);
    std::vector<ENTITY*> made(static_cast<std::size_t>(scanned.count()), nullptr);
    for (int i = 0; i < scanned.count(); ++i) made[static_cast<std::size_t>(i)] = scanned[i]->copy_data(scanned, SCAN_COPY);
    {
        fix_array_scope fixing(made.data(), static_cast<long>(made.size()));
        for (ENTITY* copy : made)
            if (copy != nullptr) copy->fix_pointers(made.data(), SCAN_COPY);
    }
    for (int i = 0; i < scanned.count(); ++i) {
        ENTITY* copy = made[static_cast<std::size_t>(i)];
        if (copy == nullptr) continue;
        if (!is_ATTRIB(copy)) relink_attributes(scanned[i], copy, scanned, made);
        // An edge whose first coedge was not copied takes the first copied coedge on it.
        if (is_EDGE(copy) && static_cast<EDGE*>(copy)->coedge() == nullptr) {
            for (ENTITY* other : made) {
                if (is_COEDGE(other) && static_cast<COEDGE*>(other)->edge() == copy) {
                    static_cast<EDGE*>(copy)->set_coedge(static_cast<COEDGE*>(other));
                    break;
                }
            }
        }
    }
    // An attribute copied without its owner has nowhere to live.
    for (ENTITY* copy : made)
        if (is_ATTRIB(copy) && static_cast<ATTRIB*>(copy)->entity() == nullptr) copy->lose();
    for (int i = 0; i < listed; ++i) {
        ENTITY* copy = made[static_cast<std::size_t>(i)];
        copies.add(copy != nullptr && !copy->is_lost() ? copy : nullptr);
    }
}

ENTITY* copy_entity_from_entity(ENTITY* entity) {
    if (entity == nullptr) return nullptr;
    ENTITY_LIST one, copies;
    one.add(entity);
    copy_entity_list(one, copies);
    return copies.count() > 0 ? copies[0] : nullptr;
}

BODY* copy_body_from_body(BODY* body) { return static_cast<BODY*>(copy_entity_from_entity(body)); }

outcome api_copy_entity(ENTITY* entity, ENTITY*& copy) {
    return api_frame(
        "api_copy_entity", [&] { check_entity(entity); },
        [&] {
            ENTITY* made = copy_entity_from_entity(entity);
            if (made != nullptr) copy = made;
            return made;
        });
}

outcome api_copy_body(BODY* body, BODY*& copy) {
    return api_frame(
        "api_copy_body", [&] { check_body(body); },
        [&] {
            BODY* made = copy_body_from_body(body);
            if (made != nullptr) copy = made;
            return made;
        });
}
