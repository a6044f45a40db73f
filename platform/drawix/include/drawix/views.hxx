// Views and cameras of the graphic-interaction layer: the camera (vorn_camera) and its saved
// entity (VORN_CAMERA), the 3D view (view3d) with its viewport, its drawing context and a
// pointer of application data, the list of all views with the active one, and the callbacks
// told when a view changes.
#pragma once

#include "drawix/export.hxx"

#include <string>
#include <vector>

#include "drawix/colors.hxx"
#include "solcore/entity.hxx"
#include "solcore/application_services.hxx"
#include "solcore/picks.hxx"
#include "solcore/values.hxx"

// A camera: it looks from `position` at `target` with `up` upwards; `width` and `height` are
// the model extent seen at the target, `image_scale` the ratio of printed size to model size;
// near and far clip distances along the view direction; `focal_length` in millimetres.
class DRAWIX_API vorn_camera {
  public:
    vorn_camera();
    position camera_position;
    position target;
    unit_vector up{0.0, 1.0, 0.0};
    double width = 1.0;
    double height = 1.0;
    double image_scale = 1.0;
    double near_distance = 0.01;
    double far_distance = 1000.0;
    double focal_length = 50.0;

    // From the camera towards the target (the z axis when the two coincide).
    unit_vector view_direction() const;
    double distance() const { return (target - camera_position).len(); }
    // The screen's axes the camera sees: right and up, perpendicular to the view direction.
    void screen_axes(unit_vector& right, unit_vector& up) const;
};

// The saved camera of a part (stored as "vorn_camera" in part files).
class DRAWIX_API VORN_CAMERA : public ENTITY {
    ENTITY_FUNCTIONS(VORN_CAMERA, ENTITY)
  public:
    VORN_CAMERA() = default;
    explicit VORN_CAMERA(const vorn_camera& camera);
    ~VORN_CAMERA() override;
    const vorn_camera& camera() const { return camera_; }
    // Replaces the stored camera (recorded in the history).
    void set_camera(const vorn_camera& camera);

  private:
    vorn_camera camera_;
};
ENTITY_TYPE_DECL(VORN_CAMERA)

class driver_context;
class view3d;

// How lines are drawn: copied over the image or XORed into it (drawn twice, gone).
enum drawing_mode { COPY_MODE = 0, XOR_MODE = 1 };
enum line_style { SOLID_LINE = 0, DASHED_LINE = 1, DOTTED_LINE = 2 };
// What colours a device shows: all of them, a cube of levels per channel, or black and white.
enum ColorMode { TRUE_COLOR_MODE = 0, COLOR_CUBE_MODE = 1, GRAY_MODE = 2, MONO_MODE = 3 };

// The drawing settings of one view: colours, mode, line style and width, points, the text
// font and whether rubber-band feedback is being drawn. A plain value: save one, draw, put it
// back.
class DRAWIX_API view_context {
  public:
    view_context() = default;
    explicit view_context(view3d* view) : view_(view) {}
    view3d* view() const { return view_; }

    rgb_color foreground{0.0, 0.0, 0.0};
    rgb_color background{1.0, 1.0, 1.0};
    drawing_mode mode = COPY_MODE;
    line_style style = SOLID_LINE;
    int line_width = 0;
    int point_style = 0;
    int point_size = 10;
    std::string font;
    int rubberband_mode = 0;

  private:
    view3d* view_ = nullptr;
};

// A 3D view: a camera seen in parallel or perspective projection, a viewport in device pixels
// (x to the right, y downwards) and the driver that draws into it. The view registers itself
// in the list of all views while it lives. Drawing goes through the driver: 3D polylines are
// projected here and handed over in pixels; without a driver a view draws nothing.
class DRAWIX_API view3d {
  public:
    view3d();
    virtual ~view3d();
    view3d(const view3d&) = delete;
    view3d& operator=(const view3d&) = delete;

    vorn_camera& camera() { return camera_; }
    const vorn_camera& camera() const { return camera_; }
    // Replaces the camera and tells the view callbacks (type 0).
    void set_camera(const vorn_camera& camera);
    // Perspective: the camera's position is the eye, its width and height are seen at the
    // target's distance. Parallel (the default): rays run along the view direction.
    bool is_perspective() const { return perspective_; }
    void set_perspective(bool on) { perspective_ = on; }
    // The screen's axes: right, up, and out of the screen towards the viewer.
    unit_vector get_right() const;
    unit_vector get_up() const;
    unit_vector get_out() const;
    // The eye (the camera's position).
    position viewpoint() const { return camera_.camera_position; }

    void set_viewport(int x, int y, int width, int height);
    int viewport_x() const { return vx_; }
    int viewport_y() const { return vy_; }
    int viewport_width() const { return vw_; }
    int viewport_height() const { return vh_; }
    // Model units per pixel at the target: the camera's extent over the viewport's, the larger
    // of the two ratios, so that the camera's whole width and height show.
    double model_per_pixel() const;
    virtual double get_units_per_pixel() const { return model_per_pixel(); }
    // The ray through a pixel: along the view direction in a parallel view, from the eye in a
    // perspective one.
    pick_ray ray_through(int x, int y) const;
    // The pixel a model position projects to (the same as world_to_drawable). In a perspective
    // view a point at or behind the eye's plane lands far outside, possibly at infinity.
    void project(const position& p, double& x, double& y) const;
    virtual void world_to_drawable(const position& p, double& x, double& y) const { project(p, x, y); }
    // The point of the target's plane that a pixel shows.
    virtual position drawable_to_world(double x, double y) const;
    // Keeps the viewport's origin and takes a new size.
    virtual void resize(int width, int height);
    // Hooks for a view that caches its transforms; nothing is cached here.
    virtual void compute_viewport_transform() {}
    virtual void invalidate_ctm() {}
    virtual void invalidate_camera() {}

    // The drawer. A view does not own its driver; set_driver_context also tells the driver
    // its view.
    driver_context* driver() const { return driver_; }
    void set_driver(driver_context* driver) { driver_ = driver; }
    virtual void set_driver_context(driver_context* driver);
    void* application_data() const { return application_data_; }
    void set_application_data(void* data) { application_data_ = data; }
    unsigned flags() const { return flags_; }
    void set_flags(unsigned flags) { flags_ = flags; }
    // Whether the view draws for a pick rather than for the eye (never, here).
    virtual int pick_mode() const { return 0; }

    // Draws the view again: clears it, draws what the rendering contexts of the view show,
    // flushes, and tells the view callbacks (type 2) so that others redraw their feedback.
    // Counted.
    virtual void refresh();
    int refresh_count() const { return refreshes_; }

    // Drawing through the driver (all do nothing without one).
    view_context& get_view_context();
    void set_view_context(const view_context& context);
    void set_foreground_rgb(const rgb_color& colour);
    void set_rubberband_mode(int on);
    int get_rubberband_mode();
    virtual void clear();
    virtual void flush();
    // Polylines of `count` points: float triples in model space, positions, or float pairs of
    // pixels; `closed` joins the last point to the first.
    virtual int draw_polyline_3d(int count, const float* points, int closed);
    virtual int draw_polyline_3d_positions(int count, const position* points, int closed);
    virtual int draw_polyline_2d(int count, const float* points, int closed);
    virtual int draw_point_3d(const position& p);
    virtual int draw_point_2d(float x, float y);
    virtual int draw_line(const position& from, const position& to);
    virtual int set_pixel(float x, float y);
    virtual int draw_text_3d(const position& p, const char* text);
    virtual int draw_text_2d(float x, float y, const char* text);
    virtual void get_color_map(ColorMode& mode, int& red, int& green, int& blue);
    virtual void image_start(int x, int y, int width, int height);
    virtual int draw_scanline(int x, int y, int count, const int* pixels);
    virtual void image_end();
    virtual int copy_to_clipboard();

  private:
    vorn_camera camera_;
    bool perspective_ = false;
    int vx_ = 0, vy_ = 0, vw_ = 100, vh_ = 100;
    driver_context* driver_ = nullptr;
    void* application_data_ = nullptr;
    unsigned flags_ = 0;
    int refreshes_ = 0;
    view_context own_context_{this};
};

// What a view draws with (a device context, a window, a printer). The base keeps the view
// context's settings and draws nothing; a driver for a device overrides the drawing.
class DRAWIX_API driver_context {
  public:
    driver_context() = default;
    virtual ~driver_context();
    driver_context(const driver_context&) = delete;
    driver_context& operator=(const driver_context&) = delete;

    virtual void set_view3d(view3d* view);
    view3d* get_view3d() const { return view_; }
    virtual void name_window(const char* name);
    // Bits of what the driver can do; none here.
    virtual int get_driver_capabilities();
    virtual void* get_display();
    virtual void* get_device_context();
    virtual void release_device_context(void* device);
    virtual int is_valid();
    virtual void set_display_window(void* window);
    virtual void* get_display_window();
    // The viewport is the view's.
    virtual void set_viewport(int x, int y, int width, int height);
    virtual void get_viewport(int& x, int& y, int& width, int& height);
    virtual void recompute_viewport();
    virtual void clear();
    virtual void flush();
    virtual void set_foreground_color(int index);
    virtual void set_foreground_rgb(const rgb_color& colour);
    virtual int get_foreground_color();
    virtual rgb_color get_foreground_rgb();
    virtual void set_background_color(int index);
    virtual void set_background_rgb(const rgb_color& colour);
    virtual int get_background_color();
    virtual rgb_color get_background_rgb();
    virtual void set_foreground_to_background();
    virtual void set_drawing_mode(drawing_mode mode);
    virtual drawing_mode get_drawing_mode();
    virtual void set_line_style(line_style style);
    virtual line_style get_line_style();
    virtual void set_line_width(int width);
    virtual int get_line_width();
    virtual void set_point_style(int style);
    virtual int get_point_style();
    virtual void set_point_size(int size);
    virtual int get_point_size();
    virtual int set_text_font(const char* name);
    virtual void set_text_size(int size);
    virtual void set_rubberband_mode(int on);
    virtual int get_rubberband_mode();
    // Projects through the view and draws the pixels with draw_polyline_2d.
    virtual int draw_polyline_3d(int count, const float* points, int closed);
    virtual int draw_polyline_2d(int count, const float* points, int closed);
    virtual int draw_point_3d(const position& p);
    virtual int draw_point_2d(float x, float y);
    virtual int draw_line(const position& from, const position& to);
    virtual int set_pixel(float x, float y);
    virtual int draw_text_3d(const position& p, const char* text);
    virtual int draw_text_2d(float x, float y, const char* text);
    virtual void get_color_map(ColorMode& mode, int& red, int& green, int& blue);
    virtual void image_start(int x, int y, int width, int height);
    virtual int draw_scanline(int x, int y, int count, const int* pixels);
    virtual void image_end();
    virtual int copy_to_clipboard();

    view_context& context() { return context_; }
    // Where the output goes on its device when it is not the viewport (a printed page): the
    // output's origin and size. (0, 0, 0, 0), the start, means the viewport's own.
    void set_output_extents(int x, int y, int width, int height);
    void get_output_origin(int& x, int& y) const;
    void get_output_size(int& width, int& height) const;

  protected:
    view_context context_;
    view3d* view_ = nullptr;

  private:
    int output_x_ = 0, output_y_ = 0, output_width_ = 0, output_height_ = 0;
};

// Every view alive, in the order made, and the active one. The views made active are
// remembered in order: when the active view goes away, the one active before it is active
// again.
class DRAWIX_API view_list {
  public:
    int count() const { return static_cast<int>(views_.size()); }
    view3d* operator[](int i) const { return views_[static_cast<std::size_t>(i)]; }
    view3d* active() const { return active_; }
    // Makes a view active (null: none).
    void set_active(view3d* view);
    void add(view3d* view);
    void remove(view3d* view);

  private:
    std::vector<view3d*> views_;
    std::vector<view3d*> activated_; // the views made active, the latest last
    view3d* active_ = nullptr;
};
DRAWIX_API view_list& get_All_Views();

// Told when a view's camera changed (type 0), the view goes away (1) or it has been drawn
// again (2: feedback kept outside the rendering contexts is drawn then).
class DRAWIX_API view_callback {
  public:
    virtual ~view_callback();
    virtual void execute(int type, view3d* view) = 0;
};

using view_callback_list = callback_list<view_callback>;
DRAWIX_API view_callback_list& get_view_callback_list();
// Tells every view callback, in the order they were added.
DRAWIX_API void notify_view_callbacks(int type, view3d* view);
inline constexpr int VIEW_CAMERA_CHANGED = 0;
inline constexpr int VIEW_DELETED = 1;
inline constexpr int VIEW_REDRAWN = 2;

// Whether curved faces show their silhouettes; returns the previous setting. Switched off
// while a view is orbited, since silhouettes depend on the direction of view.
DRAWIX_API int dynamic_silhouette_display(int on);
DRAWIX_API int silhouette_display();
