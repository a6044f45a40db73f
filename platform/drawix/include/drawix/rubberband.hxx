// Rubber-banding: drivers that draw feedback as the mouse moves, the ready drivers (line,
// circle, rectangle, drag, window, view) and the stack of driver sets (each tool pushed gets a
// set of its own).
#pragma once

#include "drawix/export.hxx"

#include <vector>

#include "drawix/input_handlers.hxx"
#include "solcore/entity_list.hxx"

class view3d;

// A driver is shared by use count: the set that holds it takes a use, and it deletes itself
// when the last use goes.
class DRAWIX_API rubberband_driver {
  public:
    rubberband_driver() = default;
    virtual ~rubberband_driver();
    rubberband_driver(const rubberband_driver&) = delete;
    rubberband_driver& operator=(const rubberband_driver&) = delete;

    virtual void start(const pick_event& event);
    virtual void update(const pick_event& event);
    virtual void stop();
    virtual void repaint(view3d* view);
    virtual void init();
    virtual void end();
    virtual bool is_a(const char* name) const;
    virtual void delete_view_notify(view3d* view);

    void add_use() { ++uses_; }
    void remove_use();
    // Gives back one use (the same as remove_use).
    void lose() { remove_use(); }
    int use_count() const { return uses_; }
    bool started() const { return started_; }
    // The model position of the last event heard (on the working plane).
    const position& current() const { return current_; }

  protected:
    bool started_ = false;
    position current_;

  private:
    int uses_ = 0;
};

// A line from a fixed point to the mouse, drawn in the view of the events in its rubber-band
// mode: each move draws the old line again (which erases it), then the new one.
class DRAWIX_API rubberband_line : public rubberband_driver {
  public:
    explicit rubberband_line(const position& from) : from_(from) {}
    bool is_a(const char* name) const override;
    void start(const pick_event& event) override;
    void update(const pick_event& event) override;
    void stop() override;
    void repaint(view3d* view) override;
    void delete_view_notify(view3d* view) override;
    const position& from() const { return from_; }

  private:
    void draw();
    position from_;
    view3d* view_ = nullptr;
    bool drawn_ = false;
};

// A circle following the mouse: about a centre through the mouse (type 0), through two
// points and the mouse (three points, type 1), or on the diagonal from a point to the mouse
// (type 2).
class DRAWIX_API rubberband_circle : public rubberband_driver {
  public:
    enum ECircleType { CENTER_EDGE = 0, THREE_POINT = 1, DIAGONAL = 2 };
    rubberband_circle(const position& centre, ECircleType type) : first_(centre), type_(type) {}
    // Through two points and the mouse.
    rubberband_circle(const position& first, const position& second, int)
        : first_(first), second_(second), type_(THREE_POINT) {}
    bool is_a(const char* name) const override;
    ECircleType type() const { return type_; }
    const position& first() const { return first_; }
    // The radius of the circle about the centre through the mouse (type 0), half the diagonal
    // (type 2).
    double radius() const { return (current_ - first_).len() * (type_ == DIAGONAL ? 0.5 : 1.0); }

  private:
    position first_, second_;
    ECircleType type_;
};

// A rectangle from a corner to the mouse, in the working plane.
class DRAWIX_API rubberband_rectangle : public rubberband_driver {
  public:
    explicit rubberband_rectangle(const position& corner) : corner_(corner) {}
    bool is_a(const char* name) const override;
    const position& corner() const { return corner_; }

  private:
    position corner_;
};

// The offset from a grab point to the mouse, for dragging entities (the list is the caller's).
class DRAWIX_API rubberband_drag : public rubberband_driver {
  public:
    rubberband_drag(const ENTITY_LIST* entities, const position& grab) : entities_(entities), grab_(grab) {}
    explicit rubberband_drag(const position& grab) : grab_(grab) {}
    bool is_a(const char* name) const override;
    vector offset() const { return current_ - grab_; }
    const ENTITY_LIST* entities() const { return entities_; }

  private:
    const ENTITY_LIST* entities_ = nullptr;
    position grab_;
};

// A pixel rectangle from the pixel of an event to the mouse, for zooming or selecting by window.
class DRAWIX_API rubberband_window : public rubberband_driver {
  public:
    explicit rubberband_window(const pick_event& first) : x_(first.x()), y_(first.y()), x2_(first.x()), y2_(first.y()) {}
    rubberband_window(int x, int y) : x_(x), y_(y), x2_(x), y2_(y) {}
    bool is_a(const char* name) const override;
    void update(const pick_event& event) override;
    int x1() const { return x_; }
    int y1() const { return y_; }
    int x2() const { return x2_; }
    int y2() const { return y2_; }

  private:
    int x_, y_, x2_, y2_;
};

// Moves a view's camera as the mouse moves: orbiting about the target (a pixel across turns
// about the camera's up vector, a pixel down about its right vector) or panning (camera and
// target follow the mouse in the view's plane).
class DRAWIX_API rubberband_view : public rubberband_driver {
  public:
    enum MovementMode { ORBIT = 0, PAN = 1 };
    // From the event's view and pixel; `flag` nonzero redraws the view at each move.
    rubberband_view(const pick_event& event, MovementMode mode, int flag, double degrees_per_pixel = 0.5)
        : view_(event.view()), x_(event.x()), y_(event.y()), mode_(mode), redraw_(flag), rate_(degrees_per_pixel) {}
    bool is_a(const char* name) const override;
    void update(const pick_event& event) override;
    void delete_view_notify(view3d* view) override;
    MovementMode mode() const { return mode_; }
    view3d* view() const { return view_; }

  private:
    view3d* view_;
    int x_, y_;
    MovementMode mode_;
    int redraw_;
    double rate_;
};

// The driver sets. rb_push opens a new set; rb_pop stops and releases the drivers of the top
// set and removes it (the bottom set always stays). rb_add_driver adds to the top set (init,
// then start with the last event); rb_remove_driver stops and releases one wherever it is.
DRAWIX_API void rb_push();
DRAWIX_API void rb_pop();
DRAWIX_API void rb_add_driver(rubberband_driver* driver);
DRAWIX_API void rb_remove_driver(rubberband_driver* driver);
// Stops and releases the drivers of the top set, or with `all` of every set, leaving one
// empty set.
DRAWIX_API void rb_clear_drivers(int all);
// Asks every active driver to repaint in the view.
DRAWIX_API void rb_repaint_notify(view3d* view);
// Tells every driver of every set that a view goes away.
DRAWIX_API void rb_delete_view_notify(view3d* view);
// Tells every active driver of a move.
DRAWIX_API void rb_update(const pick_event& event);
DRAWIX_API int rb_set_count();
DRAWIX_API int rb_driver_count(); // drivers of the top set
