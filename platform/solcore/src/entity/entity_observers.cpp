// The observers told when entities are destroyed.
#include "solcore/entity_observers.hxx"

#include <algorithm>
#include <vector>

namespace {
// Never freed: entities may still be destroyed while static objects are torn down.
std::vector<entity_destroyed_observer>& observers() {
    static auto* list = new std::vector<entity_destroyed_observer>;
    return *list;
}
} // namespace

void add_entity_destroyed_observer(entity_destroyed_observer observer) {
    auto& list = observers();
    if (observer && std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void remove_entity_destroyed_observer(entity_destroyed_observer observer) {
    auto& list = observers();
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void notify_entity_destroyed(const ENTITY* entity) {
    for (entity_destroyed_observer observer : observers()) observer(entity);
}
