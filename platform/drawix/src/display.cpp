// The displayed and highlighted entities, colours, aperture and point size, the input grid,
// and the layer's entity handler.
#include "drawix/display.hxx"

#include <algorithm>

#include "drawix/input_handlers.hxx"
#include "drawix/rendering_contexts.hxx"
#include "drawix/views.hxx"
#include "solcore/entity_observers.hxx"
#include "solcore/kernel_errors.hxx"

namespace {

// Keeps the shared lists of displayed and highlighted entities, the registry of live rendering
// contexts and a few display settings, all as file-level state. A request to display, erase or
// highlight an entity first changes the lists and the contexts that hold it, then ends in
// refresh_all_views, which has each view draw itself again. Changes to the model arrive by the
// entity handler and end in the same redraw. The lists and contexts hold plain pointers, so an
// observer of destroyed entities takes dead ones out of them.
ENTITY_LIST displayed;
ENTITY_LIST highlighted;
rgb_color highlight_colour(1.0, 1.0, 0.0);
rgb_color default_colour(0.8, 0.8, 0.8);
rgb_color active_wcs_colour(1.0, 1.0, 0.0);
int aperture_width = 10, aperture_height = 10;
int point_size = 10;
bool grid_on = false;
int grid_shows = 0;
int redraws = 0;
int bells = 0;
int bell_duration = 0;
int bell_frequency = 0;

// The list is made on first use, so a context constructed during static initialization of another
// source file can already register.
std::vector<rendering_context*>& contexts() {
    static std::vector<rendering_context*> list;
    return list;
}

// Only the pointer is used, for lookup and removal. No view is redrawn here.
void forget_destroyed(const ENTITY* entity) {
    displayed.remove(entity);
    highlighted.remove(entity);
    for (rendering_context* context : contexts()) context->forget(entity);
}

// The static flag adds the observer once, however often this runs. Registering a context,
// displaying and highlighting each call it before they store a pointer.
void watch_destructions() {
    static bool watching = false;
    if (!watching) add_entity_destroyed_observer(&forget_destroyed);
    watching = true;
}

// Both ends of 0 to 1 are allowed. A NaN channel fails both comparisons, so it is refused.
bool valid_colour(const rgb_color& c) {
    auto in_range = [](double v) { return v >= 0.0 && v <= 1.0; };
    return in_range(c.red()) && in_range(c.green()) && in_range(c.blue());
}

outcome bad_argument(const char* what) { return outcome(kernel_api_errmod.message_code(0), what); }

// The layer's own handler: keeps the displays in step with the model.
class gi_entity_handler : public entity_notification_handler {
  public:
    void delete_entity(ENTITY* entity) override { api_gi_erase_entity(entity); }
    void update_entity(ENTITY* entity) override { update_entity_display(entity); }
    // Slots marked deleted are skipped. Each remaining entity goes through update_entity_display
    // and so redraws the views itself: three rolled entities give three redraws.
    void after_roll() override {
        for (int i = 0; i < roll_entities_.count(); ++i) {
            ENTITY* e = roll_entities_[i];
            if (e != LIST_ENTRY_DELETED && e != nullptr) update_entity_display(e);
        }
        entity_notification_handler::after_roll();
    }
};

} // namespace

// The registry of live contexts, kept by the contexts themselves.
void register_rendering_context(rendering_context* context) {
    watch_destructions();
    contexts().push_back(context);
}
// A context has to leave the registry before it dies, since the loops here call through every
// pointer in it. Removing one that is not registered changes nothing.
void unregister_rendering_context(rendering_context* context) {
    auto& list = contexts();
    list.erase(std::remove(list.begin(), list.end(), context), list.end());
}
const std::vector<rendering_context*>& live_rendering_contexts() { return contexts(); }

// With no manager every display-list context takes the entity; with one, only that context, and
// only if it is of that type. The displayed list takes the entity in either case.
outcome api_gi_display_entity(ENTITY* entity, rendering_context* manager) {
    if (entity == nullptr) return bad_argument("no entity");
    watch_destructions();
    displayed.add(entity);
    for (rendering_context* context : contexts())
        if ((manager == nullptr || manager == context) && context->is_a(Display_List_Context_Type))
            context->add(entity, 1);
    refresh_all_views();
    return outcome();
}

// Unlike displaying, this reaches contexts of any type. With a manager given the other contexts
// keep the entity, though it still leaves the displayed and highlighted lists.
outcome api_gi_erase_entity(ENTITY* entity, rendering_context* manager) {
    if (entity == nullptr) return bad_argument("no entity");
    displayed.remove(entity);
    highlighted.remove(entity);
    for (rendering_context* context : contexts())
        if (manager == nullptr || manager == context) context->remove(entity);
    refresh_all_views();
    return outcome();
}

outcome api_gi_highlight_entity(ENTITY* entity, int on) {
    if (entity == nullptr) return bad_argument("no entity");
    watch_destructions();
    if (on)
        highlighted.add(entity);
    else
        highlighted.remove(entity);
    refresh_all_views();
    return outcome();
}

// An entity in a list is alive (destroyed ones are forgotten), so it may be asked whether it
// is lost: a lost entity shows nowhere.
bool is_displayed(const ENTITY* entity) { return displayed.lookup(entity) >= 0 && !entity->is_lost(); }
// The lookup comes first, so a pointer that is not in the list is never followed.
bool is_highlighted(const ENTITY* entity) { return highlighted.lookup(entity) >= 0 && !entity->is_lost(); }
const ENTITY_LIST& displayed_entities() { return displayed; }

// Adds to the caller's list without clearing it. The contexts are asked as well as the displayed
// list because a context can hold entities that were added to it directly.
void shown_entities(ENTITY_LIST& entities) {
    auto take = [&](const ENTITY_LIST& from) {
        for (int i = 0; i < from.count(); ++i) {
            ENTITY* e = from[i];
            if (e != LIST_ENTRY_DELETED && e != nullptr && !e->is_lost()) entities.add(e);
        }
    };
    take(displayed);
    for (rendering_context* context : contexts()) take(context->entities());
}

// The views are redrawn even when no context holds the entity.
void update_entity_display(ENTITY* entity) {
    if (entity == nullptr) return;
    for (rendering_context* context : contexts())
        if (context->holds(entity)) context->update(entity);
    refresh_all_views();
}

void redisplay_entity(ENTITY* entity) { update_entity_display(entity); }

// Counts requests rather than views: one call adds one, even with no view alive.
void refresh_all_views() {
    ++redraws;
    view_list& views = get_All_Views();
    for (int i = 0; i < views.count(); ++i) views[i]->refresh();
}
int redraw_count() { return redraws; }

// A refused colour leaves the old one in force. The views are not redrawn here, so a new colour
// shows at the next drawing.
outcome api_gi_set_highlight_rgb(const rgb_color& colour) {
    if (!valid_colour(colour)) return bad_argument("colour");
    highlight_colour = colour;
    return outcome();
}
outcome api_gi_get_highlight_rgb(rgb_color& colour) {
    colour = highlight_colour;
    return outcome();
}
outcome api_gi_set_default_rgb(const rgb_color& colour) {
    if (!valid_colour(colour)) return bad_argument("colour");
    default_colour = colour;
    return outcome();
}
outcome api_gi_get_default_rgb(rgb_color& colour) {
    colour = default_colour;
    return outcome();
}
void set_active_wcs_color(const rgb_color& colour) { active_wcs_colour = colour; }
rgb_color get_active_wcs_color() { return active_wcs_colour; }

outcome api_gi_set_pick_aperture(int width, int height) {
    if (width <= 0 || height <= 0) return bad_argument("aperture");
    aperture_width = width;
    aperture_height = height;
    return outcome();
}
void get_pick_aperture(int& width, int& height) {
    width = aperture_width;
    height = aperture_height;
}
void set_point_size(int size) {
    if (size > 0) point_size = size;
}
int get_point_size() { return point_size; }

bool input_grid_displayed() { return grid_on; }
// Only a change from off to on is counted: on, on, off, on counts two. The views are redrawn on
// every call.
void show_input_grid(bool on) {
    if (on && !grid_on) ++grid_shows;
    grid_on = on;
    refresh_all_views();
}
int input_grid_show_count() { return grid_shows; }

// A window with no width or no height leaves the camera alone.
void zoom_window(view3d* view, int x1, int y1, int x2, int y2) {
    if (view == nullptr || x1 == x2 || y1 == y2) return;
    pick_ray centre = view->ray_through((x1 + x2) / 2, (y1 + y2) / 2);
    vorn_camera camera = view->camera();
    double across = std::abs(x2 - x1) * view->model_per_pixel();
    double down = std::abs(y2 - y1) * view->model_per_pixel();
    double ratio = camera.height / (camera.width > 0 ? camera.width : 1.0);
    // The camera keeps its proportions, so the width must also be enough for the window's height.
    // With a camera of 200 by 100 at 0.5 units per pixel, a window of 100 by 80 pixels is 50 by 40
    // units; the ratio is 0.5, so the width is max(50, 80) = 80 and the height 40.
    double width = std::max(across, down / (ratio > 0 ? ratio : 1.0));
    // Target and camera move by the same vector, which keeps the view direction and distance while
    // the target comes onto the ray through the window's middle.
    vector shift = centre.foot(camera.target) - camera.target;
    camera.target = camera.target + shift;
    camera.camera_position = camera.camera_position + shift;
    camera.height = width * ratio;
    camera.width = width;
    view->set_camera(camera);
}

// Both events must come from the same view, as their pixels are measured in it.
void zoom_window(const pick_event& first, const pick_event& second, int redraw) {
    view3d* view = first.view();
    if (view == nullptr || second.view() != view) return;
    zoom_window(view, first.x(), first.y(), second.x(), second.y());
    if (redraw) view->refresh();
}

// Makes no sound here; the ring is only counted.
void system_bell() { ++bells; }
void system_bell(int duration, int frequency) {
    ++bells;
    bell_duration = duration;
    bell_frequency = frequency;
}
int last_bell_duration() { return bell_duration; }
int last_bell_frequency() { return bell_frequency; }

namespace {
// A null colour means each view's own background, which is how erasing works. The view's settings
// are copied before drawing and put back after, so the colour does not leak into later drawing.
// Views without a driver are passed over.
void draw_polyline_in_views(int count, const position* points, int closed, const rgb_color* colour) {
    if (points == nullptr || count < 2) return;
    view_list& views = get_All_Views();
    for (int i = 0; i < views.count(); ++i) {
        view3d* view = views[i];
        if (view->driver() == nullptr) continue;
        view_context saved = view->get_view_context();
        view->set_foreground_rgb(colour ? *colour : saved.background);
        view->draw_polyline_3d_positions(count, points, closed);
        view->set_view_context(saved);
        view->flush();
    }
}
} // namespace

void display_polyline(int count, const position* points, const rgb_color& colour, int closed) {
    draw_polyline_in_views(count, points, closed, &colour);
}

void erase_polyline(int count, const position* points, int closed) {
    draw_polyline_in_views(count, points, closed, nullptr);
}
int system_bell_count() { return bells; }

// One handler serves all callers and lives until the program ends, so callers must not delete it.
entity_notification_handler* get_gi_entity_handler() {
    static gi_entity_handler handler;
    return &handler;
}

// Empties the two lists only: the rendering contexts keep their entities, and no view is redrawn.
void clear_display() {
    displayed.clear();
    highlighted.clear();
}
