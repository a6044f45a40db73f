// The scene settings of the rendering extension and its current scene objects.
#include "shadix/scene.hxx"

#include <cmath>

#include "shadix/errors.hxx"
#include "solcore/api_frame.hxx"

namespace {

// Holds the resolution, view, clipping range and sub-image of the rendering, with the current
// lights, background, foreground and environment map. Each setter checks its arguments before it
// stores the first one, so a refused call leaves the old settings whole. The getters copy out what
// is stored. The sub-image depends on the resolution, so the resolution has to be set first.
// rh_reset_scene brings back the defaults below and drops the current objects.
struct scene_settings {
  int width = 640;
  int height = 480;
  double aspect = 1.0;
  double second = 1.0;
  position from{0.0, 0.0, 10.0};
  position to{0.0, 0.0, 0.0};
  vector up{0.0, 1.0, 0.0};
  int projection = 1;
  double size = 40.0;
  double hither = 0.1;
  double yon = 1000.0;
  bool sub_image_set = false;
  int left = 0, right = 0, top = 0, bottom = 0;
};

scene_settings scene;

// Marked noreturn because the setters store their values straight after a check, relying on a
// refusal to leave the function.
[[noreturn]] void bad_scene_value(const char* what) { rh_refuse_setting(46, what); }

bool finite_positive(double value) { return std::isfinite(value) && value > 0.0; }

}  // namespace

// The list is a copy owned here and freed by rh_clear_current_lights. The three pointers below are
// borrowed: a reset sets them to null without deleting the entities.
ENTITY_LIST* current_lights = nullptr;
RH_BACKGROUND* current_background = nullptr;
RH_FOREGROUND* current_foreground = nullptr;
RH_ENVIRONMENT_MAP* current_env_map = nullptr;

void rh_set_current_lights(const ENTITY_LIST& lights) {
  rh_clear_current_lights();
  // An empty list leaves the pointer null, so no lights has a single form.
  if (lights.iteration_count() > 0) current_lights = new ENTITY_LIST(lights);
}

void rh_clear_current_lights() {
  delete current_lights;
  current_lights = nullptr;
}

outcome api_rh_set_resolution(int width, int height, double aspect, double second) {
  return api_frame("api_rh_set_resolution", [&] {
    if (width <= 0 || height <= 0) bad_scene_value("width and height");
    // An image that cannot be held is refused here rather than when a rendering allocates it.
    if (width > rh_image_side_limit || height > rh_image_side_limit ||
        static_cast<long long>(width) * height > rh_image_pixel_limit)
      bad_scene_value("width and height (image too large)");
    if (!finite_positive(aspect) || !finite_positive(second)) bad_scene_value("aspect");
    scene.width = width;
    scene.height = height;
    scene.aspect = aspect;
    scene.second = second;
    // The old window was checked against the old size and may not fit the new one: columns up to
    // 639 lie outside an image 320 wide.
    scene.sub_image_set = false;
  });
}

outcome api_rh_get_resolution(int& width, int& height, double& aspect, double& second) {
  width = scene.width;
  height = scene.height;
  aspect = scene.aspect;
  second = scene.second;
  return outcome();
}

outcome api_rh_set_view(const position& from, const position& to, const vector& up, int projection,
                        double size) {
  return api_frame("api_rh_set_view", [&] {
    const vector view = to - from;
    // Refuses equal points, and NaN through the negated comparison.
    if (!(view.len() > 0.0) || !std::isfinite(view.len())) bad_scene_value("from and to");
    // The length of the cross product is the product of both lengths and the sine of the angle
    // between them, so the test refuses an up vector parallel to the view whatever their lengths.
    // A zero up vector fails as well, since 0 is not greater than 0.
    if (!((view * up).len() > 1e-12 * view.len() * up.len())) bad_scene_value("up");
    // The limit depends on the projection: a size of 200 is refused for projection 1 and accepted
    // for the others.
    if (projection == 1 ? !(size > 0.0 && size < 180.0) : !finite_positive(size)) bad_scene_value("size");
    scene.from = from;
    scene.to = to;
    scene.up = up;
    scene.projection = projection;
    scene.size = size;
  });
}

outcome api_rh_get_view(position& from, position& to, vector& up, int& projection, double& size) {
  from = scene.from;
  to = scene.to;
  up = scene.up;
  projection = scene.projection;
  size = scene.size;
  return outcome();
}

outcome api_rh_set_clipping(double hither, double yon) {
  return api_frame("api_rh_set_clipping", [&] {
    // A finite yon above hither implies a finite hither; hither may be 0, and NaN in either fails.
    if (!(hither >= 0.0 && hither < yon && std::isfinite(yon))) bad_scene_value("hither and yon");
    scene.hither = hither;
    scene.yon = yon;
  });
}

outcome api_rh_get_clipping(double& hither, double& yon) {
  hither = scene.hither;
  yon = scene.yon;
  return outcome();
}

outcome api_rh_set_sub_image(int left, int right, int top, int bottom) {
  return api_frame("api_rh_set_sub_image", [&] {
    // Both ends are inclusive, so with a width of 640 the largest right is 639.
    if (left < 0 || left > right || right >= scene.width) bad_scene_value("columns");
    if (top < 0 || top > bottom || bottom >= scene.height) bad_scene_value("rows");
    scene.sub_image_set = true;
    scene.left = left;
    scene.right = right;
    scene.top = top;
    scene.bottom = bottom;
  });
}

outcome api_rh_get_sub_image(int& left, int& right, int& top, int& bottom) {
  if (scene.sub_image_set) {
    left = scene.left;
    right = scene.right;
    top = scene.top;
    bottom = scene.bottom;
  } else {
    // Worked out on each call, so it follows the resolution: 640 by 480 gives columns 0 to 639 and
    // rows 0 to 479.
    left = 0;
    right = scene.width - 1;
    top = 0;
    bottom = scene.height - 1;
  }
  return outcome();
}

// Run by terminate_rendering when the last user stops.
void rh_reset_scene() {
  scene = scene_settings();
  rh_clear_current_lights();
  current_background = nullptr;
  current_foreground = nullptr;
  current_env_map = nullptr;
}
