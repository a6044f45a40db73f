// One rendering of the back end: the rasteriser context, viewport and camera from the
// extension's scene, the perspective clipping fit, background, fog, lights and the default
// material, then the drawing of the entities and the hand-out of the frame.
#include <algorithm>
#include <cmath>

#include "backend_state.hxx"
#include "pixlet/rasteriser.hxx"

namespace backend {
namespace {

constexpr double radians_to_degrees = 180.0 / M_PI;
constexpr int render_context_id = 1;
constexpr int colour_and_depth_buffers = 14;

// Hither and yon are kept as distances from the eye along the view, the form in which the clipping
// fit compares them with depths.
struct camera {
  double from[3];
  double to[3];
  double up[3];
  int perspective;
  double angle;  // full view angle in degrees
  double distance;
  double hither;
  double yon;
};

void viewport_from_resolution(int width, int height, double aspect) {
  // The largest centred rectangle of the ratio: X = width * aspect by Y = width when that fits
  // the height, else height by height / aspect (docs/rasteriser.md).
  double x_size, y_size;
  if (width * aspect <= height) {
    x_size = width * aspect;
    y_size = width;
  } else {
    x_size = height;
    y_size = height / aspect;
  }
  // The unused space is split evenly between the two sides: 800 by 600 at ratio 1 gives a 600 by
  // 600 viewport at (100, 0).
  pqViewport(static_cast<int>((width - x_size) / 2), static_cast<int>((height - y_size) / 2),
             static_cast<int>(x_size), static_cast<int>(y_size));
}

camera scene_camera() {
  camera cam{};
  position from, to;
  vector up;
  int projection = 1;
  double size = 0.0;
  api_rh_get_view(from, to, up, projection, size);
  api_rh_get_clipping(cam.hither, cam.yon);
  for (int i = 0; i < 3; ++i) {
    cam.from[i] = from.coordinate(i);
    cam.to[i] = to.coordinate(i);
  }
  cam.up[0] = up.x();
  cam.up[1] = up.y();
  cam.up[2] = up.z();
  cam.distance = (to - from).len();
  // Projection 1 is perspective; any other value is handled as parallel.
  cam.perspective = projection == 1 ? 1 : 0;
  // In perspective the size already is the view angle. In parallel projection it is an extent at
  // the target's distance, turned into the angle that spans it: size 2 at distance 1 gives 2 *
  // atan(1), or 90 degrees.
  cam.angle = cam.perspective ? size : 2.0 * std::atan2(size / 2.0, cam.distance) * radians_to_degrees;
  return cam;
}

void load_camera(const camera& cam) {
  // The planes are passed relative to the target, not the eye: with the eye 100 away, hither 10
  // and yon 150 become -90 and 50.
  pqViewCamera(cam.from, cam.to, cam.up, cam.hither - cam.distance, cam.yon - cam.distance, cam.angle,
               cam.perspective ? 0 : 1, /*mirror=*/1);
}

void scissor_to_sub_image(int width, int height) {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  api_rh_get_sub_image(x0, x1, y0, y1);
  // Both corners belong to the sub-image, hence the + 1. A sub-image as large as the frame needs
  // no scissor.
  if (x1 - x0 + 1 < width || y1 - y0 + 1 < height) {
    pqEnable(14);
    // The row is flipped because the sub-image counts y from the opposite edge: in a frame 100
    // high, rows 10 to 29 become a scissor from 70 with height 20.
    pqScissor(x0, height - y1 - 1, x1 - x0 + 1, y1 - y0 + 1);
  }
}

// Near and far of the box corners along the view; in_front is false when a corner lies at or
// behind the eye.
void corner_depths(const box& b, const camera& cam, double& near_d, double& far_d, bool& in_front) {
  const vector view = position(cam.to[0], cam.to[1], cam.to[2]) - position(cam.from[0], cam.from[1], cam.from[2]);
  // Eye and target must differ, since the view vector is divided by its length.
  const vector unit_view = view * (1.0 / view.len());
  const position eye(cam.from[0], cam.from[1], cam.from[2]);
  // Each value starts at the opposite limit so that the corners pull them apart. Hence near_d
  // never exceeds yon and far_d never falls below hither.
  near_d = cam.yon;
  far_d = cam.hither;
  in_front = true;
  for (int k = 0; k < 8; ++k) {
    // The low three bits of k choose low or high x, y and z, so 0 to 7 meets each corner once; k =
    // 5 is high x, low y, high z.
    const position corner((k & 1) ? b.high().x() : b.low().x(), (k & 2) ? b.high().y() : b.low().y(),
                          (k & 4) ? b.high().z() : b.low().z());
    // The dot product gives the depth along the view axis, not the straight distance to the eye.
    const double d = (corner - eye) % unit_view;
    if (d < near_d) {
      near_d = d;
      if (d <= 0.0) in_front = false;
    }
    if (d > far_d) far_d = d;
  }
}

// The depth extent of the drawn entities, measured by drawing them unlit; false when stopped.
bool measured_depth_extent(const ENTITY_LIST& entities, double& near_d, double& far_d) {
  // Both flags are left at 0 afterwards, so the caller has to set them again before the real
  // drawing. On a stop the depths are not read.
  rendering_state& r = rendering();
  pqEnable(5);
  r.lighting_on = 0;
  r.materials_on = 0;
  draw_entities(entities);
  if (r.stop_flag != 0) return false;
  pqGetdv(36, &near_d);
  pqGetdv(37, &far_d);
  pqDisable(5);
  return true;
}

// Narrows hither and yon to the listed entities (perspective only). Answers whether either
// changed.
bool fit_clipping(const ENTITY_LIST& entities, camera& cam) {
  box extent;
  // The box is tried first because it needs no drawing. With nothing to measure the camera stays
  // as it was.
  if (entities.iteration_count() == 0 || !listed_entities_box(entities, extent)) return false;
  double near_d = 0.0, far_d = 0.0;
  bool in_front = true;
  corner_depths(extent, cam, near_d, far_d, in_front);
  bool changed = false;
  if (in_front) {
    // A margin of 1% is added at both ends, but the scene's own planes remain the outer limits.
    // With hither 1, yon 1000 and corner depths 50 to 100 this gives 49.5 and 101, a ratio of
    // about 2, and the fit is accepted.
    near_d = std::max(near_d * 0.99, cam.hither);
    far_d = std::min(far_d * 1.01, cam.yon);
    if (far_d / near_d < 200.0) {
      changed = near_d != cam.hither || far_d != cam.yon;
      cam.hither = near_d;
      cam.yon = far_d;
      if (cam.hither > cam.yon) cam.yon = cam.hither + 1.0;
      return changed;
    }
  }
  // Reached when a box corner lies at or behind the eye, or when the ratio is 200 or more. The
  // depths really drawn then replace those of the box.
  if (!measured_depth_extent(entities, near_d, far_d)) return false;
  // Each plane moves inward only, and only when the measured depth with its margin leaves room.
  if (cam.hither < 0.99 * near_d) {
    cam.hither = 0.99 * near_d;
    changed = true;
  }
  if (1.01 * far_d < cam.yon) {
    cam.yon = 1.01 * far_d;
    changed = true;
  }
  // A negative hither is replaced before the division below. The ratio is capped at 2000 by
  // raising hither and leaving yon alone: 0.5 and 5000 become 2.5 and 5000.
  if (cam.hither < 0.0) cam.hither = 0.01;
  if (cam.yon < cam.hither) cam.yon = cam.hither + 1.0;
  if (cam.yon / cam.hither > 2000.0) cam.hither = cam.yon / 2000.0;
  return changed;
}

void clear_to_background() {
  PdbBackground background;
  // Falls back to black when no background can be extracted.
  if (pi_extract_br_background(state().background, background)) {
    pqClearColor(background.colour[0], background.colour[1], background.colour[2], 0.0);
  } else {
    pqClearColor(0.0, 0.0, 0.0, 0.0);
  }
  pqClear(3);
}

void set_up_fog() {
  PdbForeground fog;
  // Only types 1 and 2 are handled; otherwise the function returns before it sends anything. Type
  // 1 is given by start and end, type 2 by a density.
  if (!pi_extract_br_foreground(state().foreground, fog) || (fog.type != 1 && fog.type != 2)) return;
  pqEnable(4);
  if (fog.type == 1) {
    pqFogd(0, 0.0);
    pqFogd(2, fog.start);
    pqFogd(3, fog.end);
  } else {
    pqFogd(0, 1.0);
    pqFogd(1, fog.density);
  }
  const double colour[4] = {fog.colour[0], fog.colour[1], fog.colour[2], 0.0};
  pqFogdv(4, colour);
}

void set_fall_off(int n, int code) {
  if (code == 1) {
    pqLightd(n, 7, 0.0);
    pqLightd(n, 8, 1.0);
  } else if (code == 5) {
    pqLightd(n, 7, 0.0);
    pqLightd(n, 9, 1.0);
  }
}

// The lights of the scene, from rasteriser light 1 on; ambient and viewer lights are summed.
void set_up_lights(const camera& cam) {
  rendering_state& r = rendering();
  double viewer_sum[3] = {0.0, 0.0, 0.0};
  // Light 0 is kept for the summed viewer lights. n advances only when a light takes a number, so
  // ambient, viewer, unknown and unreadable lights leave no gap.
  int n = 1;
  for (PdbComponent* handle : state().light_handles) {
    PdbLight light;
    if (!pi_extract_br_light(handle, light)) continue;
    const double colour[4] = {light.intensity * light.colour[0], light.intensity * light.colour[1],
                              light.intensity * light.colour[2], 1.0};
    const double location[4] = {light.location[0], light.location[1], light.location[2], 1.0};
    switch (light.type) {
      case 0:
      case 2: {
        // The ambient sum is shared state that the material loaders read later; the viewer sum is
        // local and is sent below as one light.
        double* sum = light.type == 0 ? r.ambient_sum : viewer_sum;
        for (int i = 0; i < 3; ++i) sum[i] += colour[i];
        break;
      }
      case 1: {
        // Runs from the target towards the light, with a fourth component of 0 for a direction.
        // The direction of a type 4 light runs the other way, from the light to its target.
        const double direction[4] = {light.location[0] - light.target[0], light.location[1] - light.target[1],
                                     light.location[2] - light.target[2], 0.0};
        pqLightdv(n, 1, colour);
        pqLightdv(n, 2, direction);
        pqLightd(n, 0, 1.0);
        ++n;
        break;
      }
      case 3:
      case 4: {
        pqLightdv(n, 1, colour);
        pqLightdv(n, 2, location);
        set_fall_off(n, light.fall_off);
        if (light.type == 4) {
          const double direction[3] = {light.target[0] - light.location[0], light.target[1] - light.location[1],
                                       light.target[2] - light.location[2]};
          pqLightdv(n, 3, direction);
          // The scene gives the whole cone and the rasteriser gets half of it, so 60 is sent as
          // 30.
          pqLightd(n, 5, light.cone_angle / 2.0);
          pqLightd(n, 6, light.spread);
          pqLightd(n, 4, light.exponent);
        }
        pqLightd(n, 0, 1.0);
        ++n;
        break;
      }
      default:
        break;
    }
  }
  if (viewer_sum[0] > 0.0 || viewer_sum[1] > 0.0 || viewer_sum[2] > 0.0) {
    const double eye[4] = {cam.from[0], cam.from[1], cam.from[2], cam.perspective ? 1.0 : 0.0};
    const double colour[4] = {viewer_sum[0], viewer_sum[1], viewer_sum[2], 1.0};
    pqLightdv(0, 2, eye);
    pqLightdv(0, 1, colour);
    pqLightd(0, 0, 1.0);
  }
}

void start_rendering(int render_integer) {
  rendering_state& r = rendering();
  r.stop_flag = 0;
  r.render_integer = render_integer;
  r.vertex_buffer.clear();
  r.vertex_capacity = 0;
  r.cull_state = -1;
  r.last_material = nullptr;
  // set_up_lights adds to this sum, so without the reset the ambient light would grow from one
  // rendering to the next.
  for (double& a : r.ambient_sum) a = 0.0;
  pq_set_frame_render_integer(render_integer);
}

}  // namespace

void load_default_material() {
  rendering_state& r = rendering();
  // Clearing the handle also makes load_material send the next real material, even one that had
  // been loaded earlier.
  r.last_material = nullptr;
  const double ambient[4] = {r.ambient_sum[0], r.ambient_sum[1], r.ambient_sum[2], 1.0};
  const double diffuse[4] = {0.75, 0.75, 0.75, 1.0};
  const double specular[4] = {0.5, 0.5, 0.5, 1.0};
  pqMaterialdv(2, 0, ambient);
  pqMaterialdv(2, 1, diffuse);
  pqMateriald(2, 3, 10.0);
  pqMaterialdv(2, 2, specular);
  pqDisable(15);
}

// Returns the stop flag, 0 for a rendering that ran to its end. Stopped or not, control reaches
// the closing of the context and the release of the buffer.
int run_rendering(const ENTITY_LIST& entities, int render_integer) {
  rendering_state& r = rendering();
  start_rendering(render_integer);
  int width = 0, height = 0;
  double aspect = 1.0, unused = 1.0;
  api_rh_get_resolution(width, height, aspect, unused);
  pqOpenContext(render_context_id, width, height, colour_and_depth_buffers, nullptr, 0);
  pqEnable(2);
  viewport_from_resolution(width, height, aspect);
  camera cam = scene_camera();
  pqMatrixMode(2);
  load_camera(cam);
  scissor_to_sub_image(width, height);
  bool drawn = true;
  // Only perspective views are fitted. The fit may draw the entities once to measure them, so it
  // comes before the buffers are cleared and the lights are set.
  if (cam.perspective && fit_clipping(entities, cam)) {
    if (r.stop_flag != 0) {
      drawn = false;
    } else {
      pqLoadIdentity();
      load_camera(cam);
    }
  }
  if (drawn) {
    pqEnable(7);
    // Set after the fit, because its measuring pass turns both flags off.
    r.lighting_on = state().shading_flag != 0 ? 1 : 0;
    r.materials_on = 1;
    clear_to_background();
    set_up_fog();
    set_up_lights(cam);
    const double white[4] = {1.0, 1.0, 1.0, 1.0};
    pqLightModeldv(0, white);
    // Must follow set_up_lights, since the default ambient colour is the finished ambient sum.
    load_default_material();
    draw_entities(entities);
    if (r.stop_flag == 0) pqFlush();
  }
  pqCloseContext(render_context_id);
  // Swapping with an empty vector gives the memory back, which clear() need not do. The capacity
  // must go to 0 with it, or vertex_room would take the empty buffer for a large one.
  std::vector<float>().swap(r.vertex_buffer);
  r.vertex_capacity = 0;
  pq_set_frame_render_integer(0);
  return r.stop_flag;
}

}  // namespace backend
