// Callbacks and handlers through which an interactive application hears of the model:
// working coordinate system changes and entity notifications, and entity filters.
#include "solcore/application_services.hxx"

WCS_callback::~WCS_callback() = default;

// The callbacks run one after another in the order callbacks_of yields them, each given the same
// flag and pair of systems.
void notify_WCS_callbacks(int flag, WCS* from, WCS* to) {
    for (WCS_callback* callback : callbacks_of(get_WCS_callback_list())) callback->execute(flag, from, to);
}

// The list is built on the first call, so it can be used while other static objects are still
// being constructed.
WCS_callback_list& get_WCS_callback_list() {
    static WCS_callback_list list;
    return list;
}

entity_notification_handler::~entity_notification_handler() = default;
void entity_notification_handler::create_entity(ENTITY*) {}
void entity_notification_handler::delete_entity(ENTITY*) {}
void entity_notification_handler::update_entity(ENTITY*) {}
// Roll notifications only gather entities in roll_entities_; before_roll drops leftovers and
// after_roll empties the list, so its contents must be read before after_roll runs here.
void entity_notification_handler::roll_create(ENTITY* entity) { roll_entities_.add(entity); }
void entity_notification_handler::roll_delete(ENTITY* entity) { roll_entities_.add(entity); }
void entity_notification_handler::roll_update(ENTITY* entity) { roll_entities_.add(entity); }
void entity_notification_handler::before_roll() { roll_entities_.clear(); }
void entity_notification_handler::after_roll() { roll_entities_.clear(); }
void entity_notification_handler::remove_roll_entity(ENTITY* entity) { roll_entities_.remove(entity); }

entity_filter::~entity_filter() = default;
bool entity_filter::test(const ENTITY*) const { return true; }
// Without a function the filter passes every entity, as the base filter does.
bool entity_test_filter::test(const ENTITY* entity) const { return function_ ? function_(entity) : true; }
