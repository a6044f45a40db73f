// Rubber-banding: drivers that draw feedback as the mouse moves, the ready drivers (line,
// circle, rectangle, drag, window, view) and the stack of driver sets (each tool pushed gets a
// set of its own).
#pragma once

#include <vector>

#include "drawix/input_handlers.hxx"

class view3d;

// A driver is shared by use count: the set that holds it takes a use, and it deletes itself
// when the last use goes.
class rubberband_driver {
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

// A line from a fixed point to the mouse.
class rb_line_driver : public rubberband_driver {
  public:
    explicit rb_line_driver(const position& from) : from_(from) {}
    bool is_a(const char* name) const override;
    const position& from() const { return from_; }

  private:
    position from_;
};

// A circle about a centre through the mouse.
class rb_circle_driver : public rubberband_driver {
  public:
    explicit rb_circle_driver(const position& centre) : centre_(centre) {}
    bool is_a(const char* name) const override;
    double radius() const { return (current_ - centre_).len(); }

  private:
    position centre_;
};

// A rectangle from a corner to the mouse, in the working plane.
class rb_rectangle_driver : public rubberband_driver {
  public:
    explicit rb_rectangle_driver(const position& corner) : corner_(corner) {}
    bool is_a(const char* name) const override;
    const position& corner() const { return corner_; }

  private:
    position corner_;
};

// The offset from a grab point to the mouse, for dragging entities.
class rb_drag_driver : public rubberband_driver {
  public:
    explicit rb_drag_driver(const position& grab) : grab_(grab) {}
    bool is_a(const char* name) const override;
    vector offset() const { return current_ - grab_; }

  private:
    position grab_;
};

// A pixel rectangle from a corner to the mouse, for zooming to a window.
class rb_window_driver : public rubberband_driver {
  public:
    rb_window_driver(int x, int y) : x_(x), y_(y) {}
    bool is_a(const char* name) const override;
    void update(const pick_event& event) override;
    int x1() const { return x_; }
    int y1() const { return y_; }
    int x2() const { return x2_; }
    int y2() const { return y2_; }

  private:
    int x_, y_, x2_ = 0, y2_ = 0;
};

// Orbits a view's camera about its target as the mouse moves (degrees per pixel).
class rb_view_driver : public rubberband_driver {
  public:
    rb_view_driver(view3d* view, int x, int y, double degrees_per_pixel = 0.5)
        : view_(view), x_(x), y_(y), rate_(degrees_per_pixel) {}
    bool is_a(const char* name) const override;
    void update(const pick_event& event) override;
    void delete_view_notify(view3d* view) override;

  private:
    view3d* view_;
    int x_, y_;
    double rate_;
};

// The driver sets. rb_push opens a new set; rb_pop stops and releases the drivers of the top
// set and removes it (the bottom set always stays). rb_add_driver adds to the top set (init,
// then start with the last event); rb_remove_driver stops and releases one wherever it is.
void rb_push();
void rb_pop();
void rb_add_driver(rubberband_driver* driver);
void rb_remove_driver(rubberband_driver* driver);
// Stops and releases the drivers of the top set, or with `all` of every set, leaving one
// empty set.
void rb_clear_drivers(int all);
// Asks every active driver to repaint in the view.
void rb_repaint_notify(view3d* view);
// Tells every active driver of a move.
void rb_update(const pick_event& event);
int rb_set_count();
int rb_driver_count(); // drivers of the top set
