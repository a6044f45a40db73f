// Parts and the active part: the table of a part's entities, its settings and callbacks, and
// the forwarding of the kernel's roll events and entity destructions to the parts.
#include "scenor/part.hxx"

#include <algorithm>
#include <cmath>

#include "solcore/copy.hxx"
#include "solcore/entity_observers.hxx"
#include "solcore/options.hxx"
#include "solcore/topology_queries.hxx"

namespace {

const err_mess_list scenor_messages[] = {{"NOT_A_PART_FILE", "the data are not a part file"},
                                         {"BAD_PART_SCALE", "the part's units scale is not a positive number"},
                                         {"NO_PART", "no part was given"},
                                         {"STATE_LEVEL", "the history state level does not match the open one"},
                                         {nullptr, nullptr}};

option_header part_history_option("part_history", 1);

std::vector<PART*>& parts() {
    static std::vector<PART*> list;
    return list;
}
PART* active_part = nullptr;
int delete_flag = 0;
long next_part_id = 1;

// Roll events of the kernel reach the part that holds the entity.
class roll_event_forwarder : public entity_callback {
  public:
    void execute(int type, ENTITY* entity) override {
        if (PART* part = part_of_any(entity)) part->notify(type, entity);
    }
    // The part whose table holds the entity, lost or not (an entity going away in a roll is
    // already lost when the roll tells of it).
    static PART* part_of_any(const ENTITY* entity) {
        for (PART* part : parts())
            if (part->holds(entity)) return part;
        return nullptr;
    }
};
roll_event_forwarder forwarder;

void forget_destroyed(const ENTITY* entity) {
    for (PART* part : parts()) part->forget(entity);
}

void register_part(PART* part) {
    if (parts().empty()) {
        get_entity_callback_list().add(&forwarder);
        add_entity_destroyed_observer(&forget_destroyed);
    }
    parts().push_back(part);
}

void unregister_part(PART* part) {
    auto& list = parts();
    list.erase(std::remove(list.begin(), list.end(), part), list.end());
    if (list.empty()) {
        get_entity_callback_list().remove(&forwarder);
        remove_entity_destroyed_observer(&forget_destroyed);
    }
}

} // namespace

message_module scenor_errmod("scenor/part", scenor_messages);

bool part_history_on() { return part_history_option.on(); }

PART::PART() : id_(next_part_id++) { register_part(this); }

PART::~PART() {
    if (active_part == this) ActivePart(nullptr);
    ENTITY_LIST held;
    get_entities(held);
    if (!delete_flag)
        for (int i = 0; i < held.count(); ++i) notify(1, held[i]);
    delete_entities(held);
    // Forgetting the part's states frees what only they kept (lost entities, undone creations).
    if (stream_ && get_default_stream() == stream_.get()) set_default_stream(nullptr);
    stream_.reset();
    // What only those states kept is freed now, unless an operation is running (it frees its
    // lost entities when it ends).
    if (!bulletin_board_open()) flush_lost_entities();
    unregister_part(this);
    callback_.reset();
    std::vector<entity_callback*> owned;
    owned.swap(callbacks_);
    for (entity_callback* callback : owned) delete callback;
}

void PART::delete_entities(const ENTITY_LIST& held) {
    // The part's model goes with it, unrecorded: no history stream may bring it back.
    bool logging = history_logging();
    set_history_logging(false);
    for (int i = 0; i < held.count(); ++i) {
        ENTITY* entity = held[i];
        if (entities_.lookup(entity) < 0 || entity->is_lost() || !is_toplevel(entity)) continue;
        api_del_entity(entity);
    }
    set_history_logging(logging);
}

void PART::add(ENTITY* entity) {
    if (entity == nullptr || entities_.lookup(entity) >= 0) return;
    entities_.add(entity);
    notify(0, entity);
}

void PART::remove(ENTITY* entity) {
    if (entity == nullptr || entities_.remove(entity) < 0) return;
    notify(1, entity);
}

void PART::update(ENTITY* entity) {
    if (contains(entity)) notify(6, entity);
}

void PART::clear() {
    ENTITY_LIST held;
    get_entities(held);
    for (int i = 0; i < held.count(); ++i) {
        ENTITY* entity = held[i];
        // A face listed beside its body is gone with the body: delete only what is still a
        // top-level entity of the model.
        if (entity->is_lost() || !is_toplevel(entity)) continue;
        notify(5, entity);
        check_outcome(api_del_entity(entity));
    }
    entities_.clear();
}

bool PART::holds(const ENTITY* entity) const { return entity != nullptr && entities_.lookup(entity) >= 0; }

bool PART::contains(const ENTITY* entity) const {
    return entity != nullptr && entities_.lookup(entity) >= 0 && !entity->is_lost();
}

void PART::get_entities(ENTITY_LIST& list, const entity_filter* filter) const {
    entities_.init();
    for (ENTITY* e = entities_.next(); e != nullptr; e = entities_.next())
        if (!e->is_lost() && (filter == nullptr || filter->test(e))) list.add(e);
}

int PART::count() const {
    int n = 0;
    entities_.init();
    for (ENTITY* e = entities_.next(); e != nullptr; e = entities_.next())
        if (!e->is_lost()) ++n;
    return n;
}

void PART::SetPartUnits(const char* units, int mark) {
    units_ = units ? units : "";
    if (mark) modified_ = 1;
}

bool PART::SetUnitsScale(double scale, int mark) {
    if (!(scale > 0.0) || !std::isfinite(scale)) return false;
    scale_ = scale;
    if (mark) modified_ = 1;
    return true;
}

void PART::add_callback(entity_callback* callback) {
    if (callback && std::find(callbacks_.begin(), callbacks_.end(), callback) == callbacks_.end())
        callbacks_.push_back(callback);
}

void PART::remove_callback(entity_callback* callback) {
    callbacks_.erase(std::remove(callbacks_.begin(), callbacks_.end(), callback), callbacks_.end());
}

void PART::set_callback(entity_callback* callback) { callback_.reset(callback); }

void PART::notify(int type, ENTITY* entity) {
    std::vector<entity_callback*> listeners = callbacks_;
    for (entity_callback* callback : listeners) callback->execute(type, entity);
    if (callback_) callback_->execute(type, entity);
}

void PART::attach_history_stream() {
    if (stream_) return;
    stream_ = std::make_unique<HISTORY_STREAM>();
    if (active_part == this) set_default_stream(stream_.get());
}

void PART::forget(const ENTITY* entity) {
    if (entities_.remove(entity) >= 0 && entities_.count() > 2 * entities_.iteration_count() + 64) entities_.compact();
}

HASHTABLE_PART::HASHTABLE_PART(unsigned size, int flag) : size_(size ? size : 1009), flag_(flag) {}

PART* ActivePart() { return active_part; }

void ActivePart(PART* part) {
    active_part = part;
    set_default_stream(part ? part->history_stream() : nullptr);
}

const std::vector<PART*>& all_parts() { return parts(); }
PART* part_of(const ENTITY* entity) { return roll_event_forwarder::part_of_any(entity); }

void set_part_delete_flag(int on) { delete_flag = on; }
int part_delete_flag() { return delete_flag; }
