// Matrix stacks, viewport, scissor and camera of a context, with the derived object-to-window
// matrix, view values and clip box that every primitive uses.
#include "pq_context.hxx"

#include <cmath>

namespace pq {

namespace {

// Brings the identity flag and the inverse back in line with m. It has to run after m is written
// directly, because the inverse is stored and read elsewhere without being recomputed.
void renew_entry(matrix_entry& e) {
  double id[16];
  identity(id);
  e.identity = 1;
  for (int i = 0; i < 16; ++i) {
    // The comparison is exact, so a matrix that is merely close to the identity takes the general
    // inversion.
    if (e.m[i] != id[i]) e.identity = 0;
  }
  if (e.identity) {
    identity(e.inverse);
  } else {
    invert(e.m, e.inverse);
  }
}

void set_identity_entry(matrix_entry& e) {
  identity(e.m);
  identity(e.inverse);
  e.identity = 1;
}

// Returns a reference so that push, pop and clear can move the depth through it. Mode 1 means the
// model stack and other values the view stack.
int& mode_stack_top(pqContext& c) { return c.matrix_mode == 1 ? c.model_stack_top : c.view_stack_top; }

// Must follow a change to the top matrix. The inverse is renewed first because recompute_derived
// reads the view inverse.
void changed_top(pqContext& c) {
  renew_entry(mode_top(c));
  recompute_derived(c);
}

// The first operand acts on points first, so m is applied before what the stack already holds:
// after a translate and then a rotate, points are rotated and then translated.
void post_multiply(pqContext& c, const double* m) {
  matrix_entry& top = mode_top(c);
  product_into(m, top.m, top.m);
  changed_top(c);
}

// Common prologue of the transform front ends: the context, or null after reporting.
pqContext* begin(int operation) { return context_or_report(operation); }

void report_bad_vector(int operation, const double* v) {
  report(operation, PQ_ERR_INVALID_VALUE, "invalid vector %lf,%lf,%lf", v[0], v[1], v[2]);
}

}  // namespace

// These references belong to the current depth and mode; fetch them again after a push, a pop or a
// mode change.
matrix_entry& model_top(pqContext& c) { return c.model_stack[c.model_stack_top]; }
matrix_entry& view_top(pqContext& c) { return c.view_stack[c.view_stack_top]; }
matrix_entry& mode_top(pqContext& c) { return c.matrix_mode == 1 ? model_top(c) : view_top(c); }

// Setting entry 0 is enough, because pqPushMatrix fills a higher entry by copying the one below
// it. The derived matrices are not renewed here.
void set_context_matrix_defaults(pqContext& c) {
  c.matrix_mode = 2;
  c.model_stack_top = c.view_stack_top = 0;
  set_identity_entry(c.model_stack[0]);
  set_identity_entry(c.view_stack[0]);
}

// Scale and offset map -1..1 onto the whole buffer: for a width of 640, x = -1 gives -320 + 320 =
// 0 and x = 1 gives 640. Depth is mapped onto 0..1 in the same way.
void viewport_defaults(pqContext& c) {
  c.viewport_low[0] = c.viewport_low[1] = c.viewport_low[2] = 0.0;
  c.viewport_high[0] = c.width;
  c.viewport_high[1] = c.height;
  c.viewport_high[2] = 1.0;
  c.viewport_size[0] = c.width;
  c.viewport_size[1] = c.height;
  c.viewport_size[2] = 1.0;
  c.viewport_scale[0] = c.width / 2.0;
  c.viewport_scale[1] = c.height / 2.0;
  c.viewport_scale[2] = 0.5;
  c.viewport_offset[0] = c.width / 2.0;
  c.viewport_offset[1] = c.height / 2.0;
  c.viewport_offset[2] = 0.5;
}

// Needed after a change to the top of either stack or to the viewport scale or offset, since the
// results are cached in the context. It relies on the inverse of the top view entry being up to
// date.
void recompute_derived(pqContext& c) {
  double w[16];
  identity(w);
  for (int i = 0; i < 3; ++i) {
    // Indexes 0, 5 and 10 are the diagonal; 12 to 14 hold the translation.
    w[5 * i] = c.viewport_scale[i];
    w[12 + i] = c.viewport_offset[i];
  }
  double view_model[16];
  // Points pass through the model, then the view, then the viewport; the product is built in that
  // order.
  product(model_top(c).m, view_top(c).m, view_model);
  product(view_model, w, c.window_matrix);
  const double* v = view_top(c).m;
  // These three entries are the weights of x, y and z in the transformed depth, so together they
  // point the way depth increases.
  double direction[3] = {v[2], v[6], v[10]};
  const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                   direction[2] * direction[2]);
  // A zero vector is kept as it is rather than divided by its length.
  for (int i = 0; i < 3; ++i) c.view_direction[i] = length != 0.0 ? direction[i] / length : direction[i];
  const double* m = c.window_matrix;
  // Entries 3, 7, 11 and 15 produce the fourth coordinate. If they are exactly 0, 0, 0 and 1 it
  // stays 1 and no divide is needed.
  const int projective = (m[3] != 0.0 || m[7] != 0.0 || m[11] != 0.0 || m[15] != 1.0) ? 1 : 0;
  // Compared before the new value is stored, so the pipelines go stale just when the kind of
  // projection flips.
  if (projective != c.projective) mark_pipelines_stale(c);
  c.projective = projective;
  const double* inv = view_top(c).inverse;
  if (projective) {
    // For a perspective view this is the eye: the inverse applied to (0, 0, 1, 0), divided by its
    // fourth component where that is not zero.
    for (int i = 0; i < 3; ++i) c.view_point[i] = inv[11] != 0.0 ? inv[8 + i] / inv[11] : inv[8 + i];
  } else {
    // For a parallel view it is the inverse applied to (0, 0, -1, 1), the middle of the near
    // plane.
    for (int i = 0; i < 3; ++i) c.view_point[i] = inv[12 + i] - inv[8 + i];
  }
  // Decides whether clipping against depth is needed. If depth varies with x or y it is switched
  // on; otherwise points with z = 0 share the depth m[14] over m[15], and it stays off while that
  // lies in 0..1, as with 0.5 over 1.
  if (m[2] != 0.0 || m[6] != 0.0) {
    c.clip_depth = 1;
  } else {
    c.clip_depth = (m[14] < 0.0 || m[14] > m[15]) ? 1 : 0;
  }
  invert(c.window_matrix, c.window_inverse);
}

// Derives the box, its extent and its pixel limits from the buffer size, the scissor and the depth
// range. The x and y of the viewport play no part, so moving the viewport does not call for a new
// box.
void recompute_clip_box(pqContext& c) {
  double xmin = 0, ymin = 0, xmax = c.width, ymax = c.height;
  if (c.enable[sw_scissor]) {
    // Both corners are clamped, so a scissor outside the buffer collapses to nothing: 700 to 800
    // in a width of 640 becomes 640 to 640, with extent 0.
    auto clamp = [](double v, double high) { return v < 0 ? 0.0 : v > high ? high : v; };
    xmin = clamp(c.scissor_low[0], c.width);
    ymin = clamp(c.scissor_low[1], c.height);
    xmax = clamp(c.scissor_high[0], c.width);
    ymax = clamp(c.scissor_high[1], c.height);
  }
  c.clip_box[0] = xmin;
  c.clip_box[1] = ymin;
  c.clip_box[2] = c.viewport_low[2];
  c.clip_box[3] = xmax;
  c.clip_box[4] = ymax;
  c.clip_box[5] = c.viewport_high[2];
  c.clip_extent[0] = xmax - xmin;
  c.clip_extent[1] = ymax - ymin;
  c.clip_extent[2] = c.viewport_size[2];
  c.clip_pixels[0] = saturate_int(c.clip_box[0]);
  c.clip_pixels[1] = saturate_int(c.clip_box[1]);
  c.clip_pixels[2] = saturate_int(c.clip_box[2]);
  // The upper pixel limits are inclusive: 640 becomes 639, and an empty box ends one below its
  // start.
  c.clip_pixels[3] = saturate_int(c.clip_box[3]) - 1;
  c.clip_pixels[4] = saturate_int(c.clip_box[4]) - 1;
  c.clip_pixels[5] = saturate_int(c.clip_box[5]) - 1;
  grow_drawn_area_to_clip(c);
}

}  // namespace pq

using namespace pq;

void pqMatrixMode(int mode) {
  pqContext* c = begin(op_matrix_mode);
  if (!c) return;
  if (mode != 1 && mode != 2) {
    report_invalid_symbol(op_matrix_mode, mode);
    return;
  }
  c->matrix_mode = mode;
  // Switching the stack changes no matrix, so nothing is recomputed, and the hook runs just when
  // device_mode is set.
  if (c->device_mode) run_hook(op_matrix_mode);
}

void pqLoadIdentity() {
  pqContext* c = begin(op_load_identity);
  if (!c) return;
  // Replaces the top entry; the entries below it are kept.
  identity(mode_top(*c).m);
  changed_top(*c);
  run_hook(op_load_identity);
}

// m must point to 16 values in the layout of the stack, with the translation at 12 to 14.
void pqLoadMatrix(const double* m) {
  pqContext* c = begin(op_load_matrix);
  if (!c || !values_given(op_load_matrix, m)) return;
  copy_matrix(m, mode_top(*c).m);
  changed_top(*c);
  run_hook(op_load_matrix);
}

void pqLoadMatrixf(const float* m) {
  pqContext* c = begin(op_load_matrixf);
  if (!c || !values_given(op_load_matrixf, m)) return;
  // Copied one by one because the floats have to be widened to double.
  for (int i = 0; i < 16; ++i) mode_top(*c).m[i] = m[i];
  changed_top(*c);
  run_hook(op_load_matrixf);
}

void pqMultMatrix(const double* m) {
  pqContext* c = begin(op_mult_matrix);
  if (!c || !values_given(op_mult_matrix, m)) return;
  post_multiply(*c, m);
  run_hook(op_mult_matrix);
}

void pqMultMatrixf(const float* m) {
  pqContext* c = begin(op_mult_matrixf);
  if (!c || !values_given(op_mult_matrixf, m)) return;
  double wide[16];
  for (int i = 0; i < 16; ++i) wide[i] = m[i];
  post_multiply(*c, wide);
  run_hook(op_mult_matrixf);
}

// angle is in degrees. The axis may have any length except zero, since it is normalised: (0, 0, 2)
// turns like (0, 0, 1).
void pqRotate(double angle, double x, double y, double z) {
  pqContext* c = begin(op_rotate);
  if (!c) return;
  const double length = std::sqrt(x * x + y * y + z * z);
  // Tested before the division below; the stack is unchanged after the error.
  if (length == 0.0) {
    report(op_rotate, PQ_ERR_INVALID_VALUE, "vector %lf,%lf,%lf", x, y, z);
    return;
  }
  double m[16];
  rotation(x / length, y / length, z / length, angle * degrees_to_radians, m);
  post_multiply(*c, m);
  run_hook(op_rotate);
}

void pqScale(double sx, double sy, double sz) {
  pqContext* c = begin(op_scale);
  if (!c) return;
  for (double factor : {sx, sy, sz}) {
    // A zero factor would flatten an axis and leave a matrix with no inverse. The first zero in
    // the order x, y, z is the one reported.
    if (factor == 0.0) {
      report(op_scale, PQ_ERR_INVALID_VALUE, "%lf is out of bounds", factor);
      return;
    }
  }
  double m[16];
  scale_matrix(sx, sy, sz, m);
  post_multiply(*c, m);
  run_hook(op_scale);
}

void pqTranslate(double tx, double ty, double tz) {
  pqContext* c = begin(op_translate);
  if (!c) return;
  double m[16];
  translation(tx, ty, tz, m);
  post_multiply(*c, m);
  run_hook(op_translate);
}

namespace {

// Equal limits would put a zero in the divisors r - l, t - b or f - n. Reversed limits pass and
// mirror that axis.
bool check_box(int operation, double l, double r, double b, double t, double n, double f) {
  const double pairs[3][2] = {{l, r}, {b, t}, {n, f}};
  for (const auto& pair : pairs) {
    if (pair[0] == pair[1]) {
      report(operation, PQ_ERR_INVALID_VALUE, "%lf %s %lf", pair[0], "==", pair[1]);
      return false;
    }
  }
  return true;
}

}  // namespace

void pqFrustum(double l, double r, double b, double t, double n, double f) {
  pqContext* c = begin(op_frustum);
  if (!c || !check_box(op_frustum, l, r, b, t, n, f)) return;
  double m[16] = {};
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  // Makes the fourth coordinate -z, so the view looks along negative z. With n = 1 and f = 3,
  // m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  post_multiply(*c, m);
  run_hook(op_frustum);
}

void pqOrtho(double l, double r, double b, double t, double n, double f) {
  pqContext* c = begin(op_ortho);
  if (!c || !check_box(op_ortho, l, r, b, t, n, f)) return;
  double m[16] = {};
  // Maps the box onto -1..1: with l = 0 and r = 4 the scale is 0.5 and the offset -1, so x = 4
  // gives 1. Depth runs from z = -n at -1 to z = -f at 1.
  m[0] = 2 / (r - l);
  m[5] = 2 / (t - b);
  m[10] = -2 / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(f + n) / (f - n);
  m[15] = 1;
  post_multiply(*c, m);
  run_hook(op_ortho);
}

void pqPushMatrix() {
  pqContext* c = begin(op_push_matrix);
  if (!c) return;
  int& top = mode_stack_top(*c);
  // top is an index, so the last usable value is stack_depth - 1.
  if (top >= stack_depth - 1) {
    report(op_push_matrix, PQ_ERR_STACK_OVERFLOW, "(no additional information)");
    return;
  }
  matrix_entry* stack = c->matrix_mode == 1 ? c->model_stack : c->view_stack;
  // The whole entry is copied, inverse and flag included. The top matrix is therefore the same as
  // before and the derived values need no update.
  stack[top + 1] = stack[top];
  ++top;
  run_hook(op_push_matrix);
}

void pqPopMatrix() {
  pqContext* c = begin(op_pop_matrix);
  if (!c) return;
  int& top = mode_stack_top(*c);
  if (top == 0) {
    report(op_pop_matrix, PQ_ERR_STACK_UNDERFLOW, "(no additional information)");
    return;
  }
  --top;
  // The entry that comes back still has its own inverse, so just the derived values are renewed.
  recompute_derived(*c);
  run_hook(op_pop_matrix);
}

void pqClearMatrixStack() {
  pqContext* c = begin(op_clear_matrix_stack);
  if (!c) return;
  // Affects the stack of the current mode alone; the other one keeps its depth and contents.
  mode_stack_top(*c) = 0;
  set_identity_entry(c->matrix_mode == 1 ? c->model_stack[0] : c->view_stack[0]);
  recompute_derived(*c);
  run_hook(op_clear_matrix_stack);
}

void pqViewport(int x, int y, int width, int height) {
  pqContext* c = begin(op_viewport);
  if (!c) return;
  if (width < 0 || height < 0) {
    report(op_viewport, PQ_ERR_INVALID_VALUE, "%ld is negative",
           static_cast<long>(width < 0 ? width : height));
    return;
  }
  c->viewport_low[0] = x;
  c->viewport_low[1] = y;
  // Widened before the addition, so a large x plus width cannot overflow an int.
  c->viewport_high[0] = static_cast<double>(x) + width;
  c->viewport_high[1] = static_cast<double>(y) + height;
  c->viewport_size[0] = width;
  c->viewport_size[1] = height;
  // With x = 10 and width = 100 the scale is 50 and the offset 60, which takes -1 to 10 and 1 to
  // 110. The depth parts keep their earlier values.
  c->viewport_scale[0] = width / 2.0;
  c->viewport_scale[1] = height / 2.0;
  c->viewport_offset[0] = x + width / 2.0;
  c->viewport_offset[1] = y + height / 2.0;
  recompute_derived(*c);
  run_hook(op_viewport);
}

void pqScissor(int x, int y, int width, int height) {
  pqContext* c = begin(op_scissor);
  if (!c) return;
  if (width < 0 || height < 0) {
    report(op_scissor, PQ_ERR_INVALID_VALUE, "%ld is negative",
           static_cast<long>(width < 0 ? width : height));
    return;
  }
  c->scissor_low[0] = x;
  c->scissor_low[1] = y;
  c->scissor_high[0] = static_cast<double>(x) + width;
  c->scissor_high[1] = static_cast<double>(y) + height;
  // The rectangle is stored even while the switch is off, but it affects the clip box just when
  // the switch is on.
  if (c->enable[sw_scissor]) recompute_clip_box(*c);
  run_hook(op_scissor);
}

// Composes a viewing matrix for an eye at from looking at to and multiplies it onto the current
// stack. hither and yon are measured from the target along the line of sight, and size is the full
// opening angle in degrees. The arguments are checked before the stack is touched.
void pqViewCamera(const double* from, const double* to, const double* up, double hither,
                  double yon, double size, int projection, int mirror) {
  pqContext* c = begin(op_view_camera);
  if (!c || !values_given(op_view_camera, from) || !values_given(op_view_camera, to) ||
      !values_given(op_view_camera, up)) {
    return;
  }
  // Written as a negated comparison so that a NaN is refused too; the same goes for hither and
  // yon.
  if (!(size > 0.0)) {
    report(op_view_camera, PQ_ERR_INVALID_VALUE, "%lf %s %lf", size, "<", 0.0);
    return;
  }
  if (!(hither < yon)) {
    report(op_view_camera, PQ_ERR_INVALID_VALUE, "%lf %s %lf", hither, ">=", yon);
    return;
  }
  if ((projection != 0 && projection != 1) || (mirror != 0 && mirror != 1)) {
    const int bad = projection != 0 && projection != 1 ? projection : mirror;
    report_invalid_symbol(op_view_camera, bad);
    return;
  }
  double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (distance == 0.0) {
    report_bad_vector(op_view_camera, to);
    return;
  }
  // The near plane has to lie in front of the eye: at distance 5, a hither of -5 would put it at
  // 0, which is later a divisor.
  if (hither <= -distance) {
    report(op_view_camera, PQ_ERR_INVALID_VALUE, "%lf %s %lf", hither, "<=", -distance);
    return;
  }
  for (double& v : d) v /= distance;
  const double up_length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
  if (up_length == 0.0) {
    report_bad_vector(op_view_camera, up);
    return;
  }
  double u[3] = {up[0] / up_length, up[1] / up_length, up[2] / up_length};
  const double cross[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2],
                           d[0] * u[1] - d[1] * u[0]};
  // A vanishing cross product means that up is parallel to the line of sight and fixes no roll.
  if (std::fabs(cross[0]) <= 0.00001 && std::fabs(cross[1]) <= 0.00001 &&
      std::fabs(cross[2]) <= 0.00001) {
    report_bad_vector(op_view_camera, up);
    return;
  }
  // R: rotations about y, x and z that take d to +z and up into the half-plane x = 0, y > 0.
  double r[16], step[16];
  identity(r);
  double dd[3] = {d[0], d[1], d[2]};
  double uu[3] = {u[0], u[1], u[2]};
  const double xz = std::sqrt(dd[0] * dd[0] + dd[2] * dd[2]);
  // When the direction is almost vertical there is no meaningful turn about y, so that step is
  // left out.
  if (xz > 0.001) {
    rotation(0, 1, 0, -std::atan2(dd[0], dd[2]), step);
    product_into(r, step, r);
    transform_direction(d, r, dd);
    transform_direction(u, r, uu);
  }
  const double yz = std::sqrt(dd[1] * dd[1] + dd[2] * dd[2]);
  if (yz > 0.001) {
    // The turn about y has removed the x part of the direction, so a turn about x is enough to
    // bring it onto +z.
    rotation(1, 0, 0, std::atan2(dd[1], dd[2]), step);
    product_into(r, step, r);
    transform_direction(d, r, dd);
    transform_direction(u, r, uu);
  }
  const double xy = std::sqrt(uu[0] * uu[0] + uu[1] * uu[1]);
  if (xy < 0.001) {
    report_bad_vector(op_view_camera, up);
    return;
  }
  // The angle is measured from +y, hence x as the first argument; the turn brings up into the
  // plane x = 0.
  rotation(0, 0, 1, std::atan2(uu[0], uu[1]), step);
  product_into(r, step, r);
  double t[16];
  translation(-from[0], -from[1], -from[2], t);
  double v[16];
  product(t, r, v);  // R * T
  // Applied after the rotations, so the flip is left to right as seen by the viewer.
  if (mirror) {
    double f[16];
    scale_matrix(-1, 1, 1, f);
    product_into(v, f, v);
  }
  // Converted to distances from the eye: with distance 5, hither -1 and yon 3 give 4 and 8.
  const double near_distance = hither + distance, far_distance = yon + distance;
  const double half_angle = size / 2.0 * degrees_to_radians;
  double p[16] = {};
  if (projection == 1) {
    // Half the width seen at the target's distance: size 90 and distance 5 give about 5, so p[0]
    // is about 0.2.
    const double l = std::tan(half_angle) * distance;
    p[0] = p[5] = 1.0 / l;
    // With near 4 and far 8 this gives 0.5 and an offset of -3, so depth 4 maps to -1 and 8 to 1.
    p[10] = 2.0 / (far_distance - near_distance);
    p[14] = -2.0 * near_distance / (far_distance - near_distance) - 1.0;
    p[15] = 1.0;
  } else {
    const double l = std::tan(half_angle);
    p[0] = p[5] = 1.0 / (l * near_distance);
    // Here the fourth coordinate is z / near. With near 4 and far 8, p[10] is 0.75 and p[14] is
    // -4: z = 4 gives -1 / 1 = -1 and z = 8 gives 2 / 2 = 1.
    p[10] = 2.0 / (near_distance * (1.0 - near_distance / far_distance)) - 1.0 / near_distance;
    p[11] = 1.0 / near_distance;
    p[14] = -2.0 / (1.0 - near_distance / far_distance);
  }
  product_into(v, p, v);  // P * F * R * T
  post_multiply(*c, v);
  run_hook(op_view_camera);
}

// Space 0 lies before the model matrix, 1 after it, 2 after the view matrix and 3 after the
// viewport mapping.
void pqGetTransform(int from_space, const double* p, int to_space, double* q) {
  pqContext* c = begin(op_get_transform);
  if (!c || !values_given(op_get_transform, p) || !values_given(op_get_transform, q)) return;
  if (static_cast<unsigned>(from_space) > 3 || static_cast<unsigned>(to_space) > 3) {
    const int bad = static_cast<unsigned>(from_space) > 3 ? from_space : to_space;
    report_invalid_symbol(op_get_transform, bad);
    return;
  }
  // Worked on in a local copy, so p and q may be the same array.
  double v[4] = {p[0], p[1], p[2], p[3]};
  auto viewport_map = [&](double* x) {
    for (int i = 0; i < 3; ++i) x[i] = x[i] * c->viewport_scale[i] + c->viewport_offset[i];
  };
  auto viewport_unmap = [&](double* x) {
    for (int i = 0; i < 3; ++i) {
      // A viewport of zero size cannot be undone, so the coordinate becomes 0 instead of dividing
      // by zero.
      x[i] = c->viewport_scale[i] != 0.0 ? (x[i] - c->viewport_offset[i]) / c->viewport_scale[i] : 0.0;
    }
  };
  const double* model = model_top(*c).m;
  const double* model_inverse = model_top(*c).inverse;
  const double* view = view_top(*c).m;
  const double* view_inverse = view_top(*c).inverse;
  // Combines both spaces into one number: from 1 to 3 is case 7, which goes back to space 0 first
  // because window_matrix starts there.
  switch (from_space * 4 + to_space) {
    case 1: transform4(v, model, v); break;
    case 2: transform4(v, model, v); transform4(v, view, v); break;
    case 3: transform4(v, c->window_matrix, v); break;
    case 4: transform4(v, model_inverse, v); break;
    case 6: transform4(v, view, v); break;
    case 7: transform4(v, model_inverse, v); transform4(v, c->window_matrix, v); break;
    case 8: transform4(v, view_inverse, v); transform4(v, model_inverse, v); break;
    case 9: transform4(v, view_inverse, v); break;
    case 11: viewport_map(v); break;
    case 12: transform4(v, c->window_inverse, v); break;
    case 13: viewport_unmap(v); transform4(v, view_inverse, v); break;
    case 14: viewport_unmap(v); break;
    // Reached when both spaces are equal (0, 5, 10 and 15); the point is returned unchanged.
    default: break;
  }
  for (int i = 0; i < 4; ++i) q[i] = v[i];
  run_hook(op_get_transform);
}
