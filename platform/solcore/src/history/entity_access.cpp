// The history's direct access to an entity's bookkeeping: the lost flag, exchanging the fields
// of an entity with its history copy, and handing entities back to the deferred deletion.
#include "entity_history.hxx"
#include "history_engine.hxx"

#include "solcore/entity.hxx"
#include "solcore/topology.hxx"

#include <string>

#include <cstring>
#include <utility>

ENTITY* entity_history::history_copy(const ENTITY* entity) {
    ENTITY* copy = entity->make_copy();
    if (copy != nullptr) copy->attrib_ = entity->attrib_;
    return copy;
}

void entity_history::set_lost(ENTITY* entity, bool lost) { entity->lost_ = lost; }

// The copy is made by the entity's own make_copy, so both objects are complete objects of one
// class; exchanging their bytes exchanges every field, owned data included, without copying.
// Entity fields must therefore be relocatable (values, pointers, std::vector, std::unique_ptr;
// see docs/history.md). The serial number and lost flag stay with each object.
void entity_history::swap_contents(ENTITY* live, ENTITY* copy) {
    if (live == nullptr || copy == nullptr || live == copy) return;
    if (is_TEXT_ENT(live) && is_TEXT_ENT(copy)) {
        // Its text is a std::string, which may point into itself: exchanged field by field.
        std::swap(live->attrib_, copy->attrib_);
        auto* a = static_cast<TEXT_ENT*>(live);
        auto* b = static_cast<TEXT_ENT*>(copy);
        std::string text = a->text();
        position location = a->location();
        double height = a->height();
        a->set_text(b->text());
        a->set_location(b->location());
        a->set_height(b->height());
        b->set_text(text.c_str());
        b->set_location(location);
        b->set_height(height);
        return;
    }
    int size = live->size();
    if (size != copy->size() || size <= 0) return;
    long live_tag = live->tag_;
    long copy_tag = copy->tag_;
    bool live_lost = live->lost_;
    bool copy_lost = copy->lost_;
    unsigned char* a = reinterpret_cast<unsigned char*>(static_cast<void*>(live));
    unsigned char* b = reinterpret_cast<unsigned char*>(static_cast<void*>(copy));
    for (int i = 0; i < size; ++i) std::swap(a[i], b[i]);
    live->tag_ = live_tag;
    copy->tag_ = copy_tag;
    live->lost_ = live_lost;
    copy->lost_ = copy_lost;
}

void entity_history::release(ENTITY* entity) {
    if (entity == nullptr) return;
    entity->lost_ = true;
    queue_lost_entity(entity);
}
