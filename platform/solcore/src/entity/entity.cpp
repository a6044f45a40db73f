// The ENTITY base: identity, losing and the deferred deletion of lost entities, the attribute
// chain, and the base forms of the pattern's helpers.
#include "solcore/entity.hxx"
#include "solcore/entity_observers.hxx"

#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"

#include <vector>

// The history's hooks (backup_hook.cpp): a new entity, and a lost one, which the history may
// keep (true) instead of leaving it to the next flush.
void entity_created_hook(ENTITY* entity);
bool entity_lost_hook(ENTITY* entity);

namespace {
long next_tag = 1;
long live_entities = 0;
long bad_destroys = 0;
bool flushing = false;

std::vector<ENTITY*>& lost_entities() {
    static std::vector<ENTITY*> lost;
    return lost;
}
}  // namespace

int ENTITY::class_type() {
    static const int type = register_entity_type("ENTITY", 0, 0);
    return type;
}
int ENTITY_TYPE = ENTITY::class_type();

METHOD_TABLE& ENTITY::method_table() {
    static METHOD_TABLE table;
    return table;
}

int ENTITY::add_method(const METHOD_ID& id, METHOD_FN fn) { return method_table().add(id, fn); }

ENTITY::ENTITY() : tag_(next_tag++) {
    ++live_entities;
    entity_created_hook(this);
}

// The scratch object of an exchange: no serial number, not counted, not recorded, and marked
// checked so that nothing is reported should it ever be destroyed.
ENTITY::ENTITY(ENTITY&& other) noexcept : attrib_(other.attrib_), destroy_checked_(true) {}

ENTITY& ENTITY::operator=(ENTITY&& other) noexcept {
    attrib_ = other.attrib_;
    return *this;
}

ENTITY::~ENTITY() {
    check_destroy();
    --live_entities;
    notify_entity_destroyed(this);
}

void ENTITY::check_destroy() {
    // Checked once per entity: the base destructors of the same object pass.
    if (destroy_checked_) return;
    destroy_checked_ = true;
    if (lost_ && flushing) return;
    if (bad_destroys++ == 0)
        std::fprintf(stderr, "entity $%ld destroyed without being lost\n", tag_);
}

void ENTITY::roll_notify(BULLETIN_TYPE, ENTITY*) {}

ENTITY* ENTITY::make_copy() const { return nullptr; }

int ENTITY::identity(int level) const { return level == 0 ? class_type() : -1; }

const char* ENTITY::type_name() const { return "entity"; }

int ENTITY::size() const { return static_cast<int>(sizeof(ENTITY)); }

void ENTITY::debug_ent(FILE* fp) const { debug_common(fp); }

void ENTITY::save(ENTITY_LIST& list) const { save_common(list); }

void ENTITY::copy_scan(ENTITY_LIST& list, SCAN_TYPE reason) const { copy_scan_common(list, reason); }

ENTITY* ENTITY::copy_data(ENTITY_LIST&, SCAN_TYPE) const { return nullptr; }

void ENTITY::fix_pointers(ENTITY* array[], SCAN_TYPE reason) { fix_common(array, reason); }

int ENTITY::call_method(const METHOD_ID& id, const METHOD_ARGS& args) {
    if (!method_id_matches_args(id, args)) return 0;
    if (METHOD_FN fn = method_table().find(id)) return fn(this, args);
    return 0;
}

// The entity is marked lost only after its attributes, so that their unhooking is recorded
// (the history records no change of a lost entity); `losing_` stops a second lose that an
// attribute starts (one holding a coedge of this edge, say) from queueing it twice.
void ENTITY::lose() {
    if (lost_ || losing_) return;
    {
        struct losing_scope {
            bool& flag;
            explicit losing_scope(bool& f) : flag(f) { flag = true; }
            ~losing_scope() { flag = false; }
        } losing(losing_);
        lose_attrib();
    }
    lost_ = true;
    if (!entity_lost_hook(this)) queue_lost_entity(this);
}

void queue_lost_entity(ENTITY* entity) {
    if (entity != nullptr) lost_entities().push_back(entity);
}

ENTITY* ENTITY::owner() const { return nullptr; }

int ENTITY::deletable() const { return 1; }

int ENTITY::lookup(const ENTITY_LIST& list) const { return list.lookup(this); }

void ENTITY::apply_transform(const transf& t, ENTITY_LIST& done) {
    if (done.lookup(this) >= 0) return;
    done.add(this);
    trans_attrib(this, t);
}

void ENTITY::debug_common(FILE* fp) const {
    vorn_fprintf(fp, "%s $%ld%s\n", type_name(), tag_, lost_ ? " (lost)" : "");
}

// Attribute chain.
// Only the first attribute is the entity's own field: the links along the chain are the
// attributes' fields, recorded on them.
void ENTITY::set_attrib(ATTRIB* first) {
    backup_attribute_chain();
    attrib_ = first;
}

void ENTITY::add_attrib(ATTRIB* attribute) {
    if (attribute == nullptr) return;
    if (attrib_ == nullptr) {
        backup_attribute_chain();
        attrib_ = attribute;
        attribute->set_previous(nullptr);
    } else {
        ATTRIB* last = attrib_;
        while (last->next() != nullptr) last = last->next();
        last->set_next(attribute);
        attribute->set_previous(last);
    }
    attribute->set_next(nullptr);
}

void ENTITY::remove_attrib(ATTRIB* attribute) {
    if (attribute == nullptr) return;
    bool held = false;
    for (ATTRIB* a = attrib_; a != nullptr; a = a->next())
        if (a == attribute) held = true;
    if (!held) return;
    ATTRIB* before = attribute->previous();
    ATTRIB* after = attribute->next();
    if (before != nullptr) before->set_next(after);
    else {
        backup_attribute_chain();
        attrib_ = after;
    }
    if (after != nullptr) after->set_previous(before);
    attribute->set_next(nullptr);
    attribute->set_previous(nullptr);
}

void ENTITY::lose_attrib() {
    while (attrib_ != nullptr) {
        ATTRIB* first = attrib_;
        first->lose();                       // unhooks itself from this entity
        if (attrib_ == first) remove_attrib(first);   // an attribute that stayed: force it off
    }
}

// Deferred deletion.
void flush_lost_entities() {
    // A flush called while one is under way leaves the work to it: entities lost meanwhile
    // join the end of the list, which the running flush reaches. The list keeps its capacity,
    // so a flush after each public function allocates nothing.
    if (flushing) return;
    auto& lost = lost_entities();
    flushing = true;
    for (std::size_t i = 0; i < lost.size(); ++i) delete lost[i];
    lost.clear();
    flushing = false;
}

long lost_entity_count() { return static_cast<long>(lost_entities().size()); }
long live_entity_count() { return live_entities; }
long bad_destroy_count() { return bad_destroys; }

void debug_pointer(const char* title, const ENTITY* e, FILE* fp) {
    vorn_fprintf(fp, "%s$%ld\n", title ? title : "", e ? e->tag() : -1L);
}

void debug_entity(const ENTITY* e, FILE* fp) {
    if (e == nullptr || fp == nullptr) return;
    e->debug_ent(fp);
    for (const ATTRIB* a = e->attrib(); a != nullptr; a = a->next()) debug_pointer("\tattribute ", a, fp);
}
