// Views and cameras of the graphic-interaction layer: the camera (vorn_camera) and its saved
// entity (VORN_CAMERA), the 3D view (view3d) with its viewport, its drawing context and a
// pointer of application data, the list of all views with the active one, and the callbacks
// told when a view changes.
#pragma once

#include <vector>

#include "solcore/entity.hxx"
#include "solcore/application_services.hxx"
#include "solcore/picks.hxx"
#include "solcore/values.hxx"

// A camera: it looks from `position` at `target` with `up` upwards; `width` and `height` are
// the model extent seen at the target, `image_scale` the ratio of printed size to model size;
// near and far clip distances along the view direction; `focal_length` in millimetres.
class vorn_camera {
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
};

// The saved camera of a part (stored as "vorn_camera" in part files).
class VORN_CAMERA : public ENTITY {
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

// A 3D view: a camera, a viewport in device pixels and what draws into it. The view registers
// itself in the list of all views while it lives.
class view3d {
  public:
    view3d();
    virtual ~view3d();
    view3d(const view3d&) = delete;
    view3d& operator=(const view3d&) = delete;

    vorn_camera& camera() { return camera_; }
    const vorn_camera& camera() const { return camera_; }
    void set_camera(const vorn_camera& camera);
    void set_viewport(int x, int y, int width, int height);
    int viewport_x() const { return vx_; }
    int viewport_y() const { return vy_; }
    int viewport_width() const { return vw_; }
    int viewport_height() const { return vh_; }
    // Model units per pixel across (the camera's width over the viewport's).
    double model_per_pixel() const;
    // The ray through a pixel (x to the right, y downwards from the viewport's corner),
    // parallel to the view direction.
    pick_ray ray_through(int x, int y) const;
    // The pixel a model position projects to.
    void project(const position& p, double& x, double& y) const;

    driver_context* driver() const { return driver_; }
    void set_driver(driver_context* driver) { driver_ = driver; }
    void* application_data() const { return application_data_; }
    void set_application_data(void* data) { application_data_ = data; }
    // Asks the view to be drawn again; counted.
    virtual void refresh();
    int refresh_count() const { return refreshes_; }

  private:
    vorn_camera camera_;
    int vx_ = 0, vy_ = 0, vw_ = 100, vh_ = 100;
    driver_context* driver_ = nullptr;
    void* application_data_ = nullptr;
    int refreshes_ = 0;
};

// What a view draws with (a device context, a window, a printer).
class driver_context {
  public:
    virtual ~driver_context();
    virtual void draw_polyline(const std::vector<position>& points, unsigned long colour) = 0;
    virtual void clear() = 0;
};

// The view settings one rendering context keeps for one view.
class view_context {
  public:
    explicit view_context(view3d* view) : view_(view) {}
    view3d* view() const { return view_; }

  private:
    view3d* view_;
};

// Every view alive, in the order made, and the active one.
class view_list {
  public:
    int count() const { return static_cast<int>(views_.size()); }
    view3d* operator[](int i) const { return views_[static_cast<std::size_t>(i)]; }
    view3d* active() const { return active_; }
    // Makes a view active (null: none).
    void set_active(view3d* view) { active_ = view; }
    void add(view3d* view);
    void remove(view3d* view);

  private:
    std::vector<view3d*> views_;
    view3d* active_ = nullptr;
};
view_list& get_All_Views();

// Told when a view's camera or size changed (type 0) or the view goes away (1).
class view_callback {
  public:
    virtual ~view_callback();
    virtual void execute(int type, view3d* view) = 0;
};

using view_callback_list = callback_list<view_callback>;
view_callback_list& get_view_callback_list();
// Tells every view callback, in the order they were added.
void notify_view_callbacks(int type, view3d* view);
