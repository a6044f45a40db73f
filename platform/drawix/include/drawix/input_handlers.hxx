// Input of the graphic-interaction layer: mouse events and picks, model positions, the stack of
// input handlers (the top one hears every mouse event) and the tagged stack of position
// mappers that turn a pick into a model position.
#pragma once

#include "drawix/export.hxx"

#include "solcore/picks.hxx"
#include "solcore/values.hxx"

class ENTITY;
class view3d;

enum mouse_event_type { mouse_move = 0, mouse_down = 1, mouse_up = 2, mouse_double_click = 3 };

// One mouse event in a view: the pixel, the button (1 left, 3 right, 0 none) and the keys.
class DRAWIX_API pick_event {
  public:
    enum key_flags : unsigned { no_keys = 0, shift_key = 1, control_key = 2 };
    pick_event() = default;
    pick_event(int x, int y, int button, view3d* view, unsigned keys = no_keys)
        : x_(x), y_(y), button_(button), view_(view), keys_(keys) {}

    int x() const { return x_; }
    int y() const { return y_; }
    int button() const { return button_; }
    view3d* view() const { return view_; }
    unsigned keys() const { return keys_; }
    bool shift() const { return keys_ & shift_key; }
    bool control() const { return keys_ & control_key; }
    // The ray through the pixel of the view; the given ray when one was set (a pick made by a
    // program rather than a mouse).
    pick_ray ray() const;
    void set_ray(const pick_ray& ray) {
        ray_ = ray;
        has_ray_ = true;
    }
    // Model units per pixel of the event's view (0 without a view).
    double pixel_size() const;

  private:
    int x_ = 0, y_ = 0, button_ = 0;
    view3d* view_ = nullptr;
    unsigned keys_ = no_keys;
    pick_ray ray_;
    bool has_ray_ = false;
};

// A model position found for a pick: its kind (0 plain; mappers choose others), the entity it
// lies on and the parameter there.
class DRAWIX_API input_position {
  public:
    input_position() = default;
    explicit input_position(const position& p) : position_(p) {}
    const position& get_position() const { return position_; }
    void set_position(const position& p) { position_ = p; }
    int type() const { return type_; }
    void set_type(int type) { type_ = type; }
    ENTITY* data() const { return data_; }
    void set_data(ENTITY* data) { data_ = data; }
    double parameter() const { return parameter_; }
    void set_parameter(double t) { parameter_ = t; }

  private:
    position position_;
    int type_ = 0;
    ENTITY* data_ = nullptr;
    double parameter_ = 0.0;
};

// The base of every tool. The default operations ignore what they are given and return 1
// (carry on).
class DRAWIX_API input_event_handler {
  public:
    input_event_handler() = default;
    // A copy has the tag and is on no stack.
    input_event_handler(const input_event_handler& other) : tag_(other.tag_) {}
    input_event_handler& operator=(const input_event_handler& other) {
        tag_ = other.tag_;
        return *this;
    }
    virtual ~input_event_handler();
    virtual int process_event(mouse_event_type type, const pick_event& event);
    virtual void activate();
    virtual int process_position_event(const input_position& position);
    virtual void process_entity_event(ENTITY* entity);
    virtual void process_reset_event();
    virtual void process_backup_event();
    virtual void process_done_event();
    virtual void process_entity_deletion(ENTITY* entity);
    virtual long process_message(void* window, unsigned message, unsigned long wparam, long lparam);

    unsigned long tag() const { return tag_; }
    void set_tag(unsigned long tag) { tag_ = tag; }
    // The handler below this one on the stack (null at the bottom or off the stack).
    input_event_handler* next_handler() const { return next_; }

  private:
    friend class input_handler_stack;
    unsigned long tag_ = 0;
    input_event_handler* next_ = nullptr;
};

// The stack does not own its handlers: whoever pushed one deletes it (a handler destroyed on
// the stack takes itself off).
DRAWIX_API void push_input_event_handler(input_event_handler* handler);
DRAWIX_API input_event_handler* pop_input_event_handler();
// Takes a handler off wherever it stands; false when it is not on the stack.
DRAWIX_API bool remove_input_event_handler(input_event_handler* handler);
DRAWIX_API void clear_input_event_handlers();
DRAWIX_API input_event_handler* get_first_input_event_handler();
// Gives a mouse event to the top handler (and, for a move, to the active rubber-band
// drivers first); returns the handler's answer, 1 when there is none.
DRAWIX_API int processMouseEvent(mouse_event_type type, const pick_event& event);
// Deletes a handler that is off the stack: at once, or, while an event is being handed out,
// after processMouseEvent returns (a handler may take itself off and ask for its deletion as
// the last thing it does).
DRAWIX_API void delete_input_event_handler(input_event_handler* handler);
// Tells every handler on the stack, from the top, that an entity left the model.
DRAWIX_API void notify_entity_deletion(ENTITY* entity);
// The last event given to processMouseEvent (drivers added later start from it).
DRAWIX_API const pick_event& last_pick_event();
// Forgets a view that goes away: the last event no longer refers to it.
DRAWIX_API void forget_view_of_last_event(const view3d* view);

// ---- position mappers ----------------------------------------------------------------------
class DRAWIX_API position_mapper {
  public:
    // 0 mapped; 1 not mapped (the next mapper, or the default, applies); 2 refused.
    enum EMappingStatus { mapped = 0, not_mapped = 1, refused = 2 };
    virtual ~position_mapper();
    virtual EMappingStatus map_position(const pick_event& event, input_position& position, int flag) = 0;
};

// Maps a pick to the point of a line nearest the pick ray.
class DRAWIX_API line_position_mapper : public position_mapper {
  public:
    line_position_mapper(const position& root, const unit_vector& direction) : root_(root), direction_(direction) {}
    EMappingStatus map_position(const pick_event& event, input_position& position, int flag) override;

  private:
    position root_;
    unit_vector direction_;
};

// Maps a pick to where its ray meets a plane; refused for a ray parallel to the plane.
class DRAWIX_API plane_position_mapper : public position_mapper {
  public:
    plane_position_mapper(const position& root, const unit_vector& normal) : root_(root), normal_(normal) {}
    EMappingStatus map_position(const pick_event& event, input_position& position, int flag) override;

  private:
    position root_;
    unit_vector normal_;
};

// The mapper stack does not own its mappers either.
DRAWIX_API void push_position_mapper(position_mapper* mapper, unsigned tag);
DRAWIX_API position_mapper* pop_position_mapper();
// The tag of the top mapper, 0 when the stack is empty.
DRAWIX_API unsigned get_position_mapper_tag();
DRAWIX_API int position_mapper_count();
// Finds a model position for a pick: with a mapper given, only that one; otherwise the stack
// from the top, then the default, which puts the pick on the x-y plane of the active working
// coordinate system. Nonzero when a position was found; a refusal ends the search with 0.
DRAWIX_API int map_position(const pick_event& event, input_position& position, int flag, position_mapper* mapper);
