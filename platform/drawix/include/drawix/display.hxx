// Display of the graphic-interaction layer: colours, the entities displayed and highlighted in
// every view, their redrawing, the pick aperture, the point size, the colour of the active
// working coordinate system, the input grid, and the handler that hears the model's entity
// events on behalf of the displays.
#pragma once

#include "drawix/export.hxx"

#include <vector>

#include "drawix/colors.hxx"
#include "solcore/application_services.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class view3d;
class rendering_context;
class pick_event;

// A growable array of positions (the points of a polyline).
class DRAWIX_API position_array {
  public:
    void add(const position& p) { points_.push_back(p); }
    int count() const { return static_cast<int>(points_.size()); }
    const position& operator[](int i) const { return points_[static_cast<std::size_t>(i)]; }
    const std::vector<position>& points() const { return points_; }
    void clear() { points_.clear(); }
    // Drops the last point (nothing when empty).
    void remove_last() {
        if (!points_.empty()) points_.pop_back();
    }

  private:
    std::vector<position> points_;
};

// Displaying: the entity shows in every view until erased; displayed entities are what picks
// find. `manager` names a rendering context to display through (null: all of them).
DRAWIX_API outcome api_gi_display_entity(ENTITY* entity, rendering_context* manager = nullptr);
DRAWIX_API outcome api_gi_erase_entity(ENTITY* entity, rendering_context* manager = nullptr);
DRAWIX_API outcome api_gi_highlight_entity(ENTITY* entity, int on);
// Whether an entity shows (displayed or highlighted and not lost).
DRAWIX_API bool is_displayed(const ENTITY* entity);
DRAWIX_API bool is_highlighted(const ENTITY* entity);
// The displayed entities, in the order displayed.
DRAWIX_API const ENTITY_LIST& displayed_entities();
// What shows anywhere: the displayed entities, then those the rendering contexts hold (which
// a document's views show), each once. Picks choose among these.
DRAWIX_API void shown_entities(ENTITY_LIST& entities);
// Draws a changed entity again in every view (its display lists are rebuilt).
DRAWIX_API void update_entity_display(ENTITY* entity);
DRAWIX_API void redisplay_entity(ENTITY* entity);
// Every view is asked to redraw; counted.
DRAWIX_API void refresh_all_views();
DRAWIX_API int redraw_count();

DRAWIX_API outcome api_gi_set_highlight_rgb(const rgb_color& colour);
DRAWIX_API outcome api_gi_get_highlight_rgb(rgb_color& colour);
DRAWIX_API outcome api_gi_set_default_rgb(const rgb_color& colour);
DRAWIX_API outcome api_gi_get_default_rgb(rgb_color& colour);
DRAWIX_API void set_active_wcs_color(const rgb_color& colour);
DRAWIX_API rgb_color get_active_wcs_color();

// The pick aperture in pixels (half of it on each side of the pick) and the point size.
DRAWIX_API outcome api_gi_set_pick_aperture(int width, int height);
DRAWIX_API void get_pick_aperture(int& width, int& height);
DRAWIX_API void set_point_size(int size);
DRAWIX_API int get_point_size();

// The global input grid, drawn in the active working system's x-y plane.
DRAWIX_API bool input_grid_displayed();
DRAWIX_API void show_input_grid(bool on);
// How many times the grid was shown.
DRAWIX_API int input_grid_show_count();

// Changes the view's camera so that the pixel rectangle fills the view.
DRAWIX_API void zoom_window(view3d* view, int x1, int y1, int x2, int y2);
// The same between the pixels of two events of one view (nothing for events of two views);
// `redraw` nonzero refreshes the view.
DRAWIX_API void zoom_window(const pick_event& first, const pick_event& second, int redraw);
// Rings the bell (for `duration` milliseconds at `frequency` hertz); counted.
DRAWIX_API void system_bell();
DRAWIX_API void system_bell(int duration, int frequency);
DRAWIX_API int system_bell_count();
DRAWIX_API int last_bell_duration();
DRAWIX_API int last_bell_frequency();

// Draws a polyline of `count` positions in every view at once, in the colour (closed when
// `closed` is nonzero); nothing keeps it: whoever shows it draws it again when a view is
// redrawn (the view callbacks hear VIEW_REDRAWN). erase_polyline draws it in each view's
// background colour.
DRAWIX_API void display_polyline(int count, const position* points, const rgb_color& colour, int closed);
DRAWIX_API void erase_polyline(int count, const position* points, int closed = 0);

// The layer's own handler of entity events (it keeps the display lists up to date).
DRAWIX_API entity_notification_handler* get_gi_entity_handler();

// Forgets every displayed and highlighted entity.
DRAWIX_API void clear_display();
