// The input-handler stack, mouse events, and the position-mapper stack.
#include "drawix/input_handlers.hxx"

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawix/rubberband.hxx"
#include "drawix/views.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/wcs.hxx"

// Turns mouse events into calls on the top input handler and turns pick events into positions in
// model space. An incoming event is remembered, a move first updates the rubberbands, and then the
// handler on top of the stack alone receives it. Handlers deleted during a dispatch leave the
// stack at once but are freed only when the outermost dispatch ends. Positions come from a
// separate mapper stack, tried from the top down, with the working plane as the last resort. An
// event yields its stored ray first, then one through its view, else an empty ray that the mappers
// answer with not_mapped.
pick_ray pick_event::ray() const {
    if (has_ray_) return ray_;
    if (view_) return view_->ray_through(x_, y_);
    return pick_ray();
}

// Zero means that the scale is unknown, as there is no view; pick_tolerance() puts a fixed length
// in its place.
double pick_event::pixel_size() const { return view_ ? view_->model_per_pixel() : 0.0; }

// The default answer is 1, the same that processMouseEvent() gives when the stack is empty.
int input_event_handler::process_event(mouse_event_type, const pick_event&) { return 1; }
void input_event_handler::activate() {}
int input_event_handler::process_position_event(const input_position&) { return 1; }
void input_event_handler::process_entity_event(ENTITY*) {}
void input_event_handler::process_reset_event() {}
void input_event_handler::process_backup_event() {}
void input_event_handler::process_done_event() {}
void input_event_handler::process_entity_deletion(ENTITY*) {}
long input_event_handler::process_message(void*, unsigned, unsigned long, long) { return 0; }

// The stack is a chain through the handlers' next links, the top first.
class input_handler_stack {
  public:
    // Returned by reference so that push, pop and remove can relink the head itself.
    static input_event_handler*& top() {
        static input_event_handler* first = nullptr;
        return first;
    }
    // The handler must not be in the chain already: pushing the present top again would link it to
    // itself and every walk would loop. push_input_event_handler() takes it off first for that
    // reason.
    static void push(input_event_handler* handler) {
        handler->next_ = top();
        top() = handler;
    }
    static input_event_handler* pop() {
        input_event_handler* handler = top();
        if (handler) {
            top() = handler->next_;
            handler->next_ = nullptr;
        }
        return handler;
    }
    // Walks the links rather than the handlers, so the top needs no case of its own. With A, B, C
    // on the stack and B to go, the walk stops at A's link, which is then set to C.
    static bool remove(input_event_handler* handler) {
        for (input_event_handler** link = &top(); *link; link = &(*link)->next_) {
            if (*link == handler) {
                *link = handler->next_;
                handler->next_ = nullptr;
                return true;
            }
        }
        return false;
    }
};

// A handler destroyed while on the stack leaves it, so that the stack never holds a dangling
// handler.
input_event_handler::~input_event_handler() { input_handler_stack::remove(this); }

// A handler already on the stack moves to the top instead of appearing twice, and it is activated
// again even if it was the top before.
void push_input_event_handler(input_event_handler* handler) {
    if (handler == nullptr) return;
    input_handler_stack::remove(handler);
    input_handler_stack::push(handler);
    handler->activate();
}

// Hands the popped handler back without deleting it and activates the one it uncovers; null when
// the stack is empty.
input_event_handler* pop_input_event_handler() {
    input_event_handler* handler = input_handler_stack::pop();
    if (input_event_handler* now = input_handler_stack::top()) now->activate();
    return handler;
}

bool remove_input_event_handler(input_event_handler* handler) {
    // Read before the removal, since afterwards the top is already another handler. Only a change
    // of top activates anyone; taking a handler from the middle does not.
    bool was_top = handler && handler == input_handler_stack::top();
    bool removed = handler && input_handler_stack::remove(handler);
    if (was_top)
        if (input_event_handler* now = input_handler_stack::top()) now->activate();
    return removed;
}

// Neither activates the handlers uncovered on the way nor deletes those taken off.
void clear_input_event_handlers() {
    while (input_handler_stack::pop() != nullptr) {
    }
}

input_event_handler* get_first_input_event_handler() { return input_handler_stack::top(); }

// Goes to the whole stack, unlike a mouse event, because a covered handler may hold the entity
// too.
void notify_entity_deletion(ENTITY* entity) {
    // A handler may take itself off while it hears: the next one is read first.
    for (input_event_handler* h = input_handler_stack::top(); h != nullptr;) {
        input_event_handler* next = h->next_handler();
        h->process_entity_deletion(entity);
        h = next;
    }
}

namespace {
pick_event last_event;
// Counts nested processMouseEvent() calls, as a handler may send an event itself.
int dispatch_depth = 0;
std::vector<input_event_handler*>& deferred_deletions() {
    static std::vector<input_event_handler*> handlers;
    return handlers;
}
} // namespace

// Refers to the shared event, which the next mouse event overwrites; copy it to keep it.
const pick_event& last_pick_event() { return last_event; }

void forget_view_of_last_event(const view3d* view) {
    // Rebuilt with the same place, button and keys but no view, so that a later ray() or
    // pixel_size() cannot call through the view being forgotten.
    if (view && last_event.view() == view) last_event = pick_event(last_event.x(), last_event.y(), last_event.button(), nullptr, last_event.keys());
}

// The handler may be running its own process_event() at this moment, so within a dispatch it is
// only queued. Off the stack, it gets no further events meanwhile.
void delete_input_event_handler(input_event_handler* handler) {
    if (handler == nullptr) return;
    remove_input_event_handler(handler);
    if (dispatch_depth > 0)
        deferred_deletions().push_back(handler);
    else
        delete handler;
}

int processMouseEvent(mouse_event_type type, const pick_event& event) {
    // Stored before the handler runs, so last_pick_event() called from inside it gives this very
    // event.
    last_event = event;
    if (type == mouse_move) rb_update(event);
    input_event_handler* handler = get_first_input_event_handler();
    ++dispatch_depth;
    int result = handler ? handler->process_event(type, event) : 1;
    // Only the outermost call frees. If a handler sends a second event, the depth goes 1, 2, 1 and
    // nothing is deleted until the first call brings it to 0.
    if (--dispatch_depth == 0) {
        std::vector<input_event_handler*> done;
        // Emptied into a local list first, so a destructor that sends events and queues more
        // handlers cannot alter the list being walked.
        done.swap(deferred_deletions());
        for (input_event_handler* h : done) delete h;
    }
    return result;
}

// ---- position mappers ------------------------------------------------------------------------

position_mapper::EMappingStatus line_position_mapper::map_position(const pick_event& event, input_position& result,
                                                                   int) {
    pick_ray ray = event.ray();
    // not_mapped lets map_position() go on to the next mapper, while refused ends the search.
    if (!ray.is_pick()) return not_mapped;
    // The point of the line nearest the ray's line.
    vector w = root_ - ray.point();
    double b = direction_ % ray.direction();
    // The squared sine of the angle between the two unit directions; near zero they are parallel
    // and no single nearest point exists.
    double denominator = 1.0 - b * b;
    if (denominator < resnor) return refused;
    // For a line along x through the origin and a ray at (3, 1, 5) pointing down z, b is 0 and w
    // is (-3, -1, -5), so t is 3 and the result (3, 0, 0).
    double t = (b * (w % ray.direction()) - (w % direction_)) / denominator;
    result.set_position(root_ + t * direction_);
    return mapped;
}

position_mapper::EMappingStatus plane_position_mapper::map_position(const pick_event& event, input_position& result,
                                                                    int) {
    pick_ray ray = event.ray();
    if (!ray.is_pick()) return not_mapped;
    double along = ray.direction() % normal_;
    // A ray parallel to the plane never meets it, and the division below would blow up.
    if (std::fabs(along) < resnor) return refused;
    // With the plane z = 0 and a ray from (1, 2, 10) pointing down z, along is -1 and the
    // numerator -10, so t is 10 and the point (1, 2, 0).
    double t = ((root_ - ray.point()) % normal_) / along;
    result.set_position(ray.point() + t * ray.direction());
    return mapped;
}

namespace {
struct tagged_mapper {
    position_mapper* mapper;
    unsigned tag;
};
// Never destroyed, so that a mapper with static storage that goes after it at exit can still
// take itself off.
std::vector<tagged_mapper>& mappers() {
    static auto* stack = new std::vector<tagged_mapper>;
    return *stack;
}
} // namespace

// A mapper destroyed while on the stack leaves it.
position_mapper::~position_mapper() {
    auto& stack = mappers();
    // Erases every entry of this mapper, as the stack accepts the same one more than once.
    stack.erase(std::remove_if(stack.begin(), stack.end(), [this](const tagged_mapper& m) { return m.mapper == this; }),
                stack.end());
}

void push_position_mapper(position_mapper* mapper, unsigned tag) {
    if (mapper) mappers().push_back({mapper, tag});
}

position_mapper* pop_position_mapper() {
    if (mappers().empty()) return nullptr;
    position_mapper* top = mappers().back().mapper;
    mappers().pop_back();
    return top;
}

// Zero also stands for an empty stack; position_mapper_count() tells that apart from a mapper
// pushed with tag 0.
unsigned get_position_mapper_tag() { return mappers().empty() ? 0u : mappers().back().tag; }
int position_mapper_count() { return static_cast<int>(mappers().size()); }

int map_position(const pick_event& event, input_position& result, int flag, position_mapper* mapper) {
    // A mapper given by the caller replaces the stack and the working plane altogether; not_mapped
    // and refused both come back as 0.
    if (mapper) return mapper->map_position(event, result, flag) == position_mapper::mapped;
    // The mappers must not push or pop while they map, since that would invalidate the iterator.
    for (auto it = mappers().rbegin(); it != mappers().rend(); ++it) {
        position_mapper::EMappingStatus status = it->mapper->map_position(event, result, flag);
        if (status == position_mapper::mapped) return 1;
        if (status == position_mapper::refused) return 0;
    }
    // Reached when the stack is empty or each mapper on it answered not_mapped.
    plane_position_mapper working_plane(wcs_origin(), wcs_z_axis());
    return working_plane.map_position(event, result, flag) == position_mapper::mapped;
}
