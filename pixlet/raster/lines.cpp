// Lines, points and markers: colours, stipple and marker settings, the segment pipeline
// (transform, outcodes, parametric clipping) and the integer line rasteriser with logic
// operations, a running 16-bit stipple and an optional depth test.
#include "pq_context.hxx"

#include <algorithm>
#include <cmath>

namespace pq {

namespace {

// One endpoint ready for the rasteriser: window x, y and the fixed-point depth.
struct raster_end {
  double x, y;
  std::int64_t depth;
};

// Combines the drawn byte s with the stored byte d. The operators work on int, and the conversion
// on return keeps the low eight bits: operation 12 turns 0x0F into 0xF0.
unsigned char apply_logic(int op, unsigned char s, unsigned char d) {
  switch (op) {
    case 0: return 0;
    case 1: return s & d;
    case 2: return s & ~d;
    case 3: return s;
    case 4: return ~s & d;
    case 5: return d;
    case 6: return s ^ d;
    case 7: return s | d;
    case 8: return ~(s | d);
    case 9: return ~(s ^ d);
    case 10: return ~d;
    case 11: return s | ~d;
    case 12: return ~s;
    case 13: return ~s | d;
    case 14: return ~(s & d);
    default: return 255;
  }
}

bool inside_buffer(const pqContext& c, int x, int y) {
  return x >= 0 && y >= 0 && x < c.width && y < c.height;
}

// Moves the pattern on by one pixel. Each bit lasts line_stipple_factor pixels, lowest bit first,
// and the pattern is reloaded after 16 bits. Factor 2 with pattern 0x0005 gives two pixels on, two
// off, two on and 26 off, then repeats after 32. The count runs down to 1, not 0, which relies on
// a factor of at least 1.
void advance_stipple(pqContext& c) {
  if (c.stipple_count == 1) {
    c.stipple_count = c.line_stipple_factor;
    if (c.stipple_left == 1) {
      c.stipple_left = 16;
      c.stipple_bits = c.line_stipple_pattern;
    } else {
      --c.stipple_left;
      c.stipple_bits >>= 1;
    }
  } else {
    --c.stipple_count;
  }
}

void plot(pqContext& c, int x, int y, std::int64_t depth, const unsigned char* colour, bool test,
          bool logic) {
  if (!inside_buffer(c, x, y) || !has_color_buffer(c)) return;
  if (test) {
    std::uint16_t* stored = depth_pixel(c, x, y);
    const std::uint16_t value = stored_depth(depth);
    // Equal depth passes, so of two lines at the same depth the later one is visible. The new
    // depth is stored before the colour is written.
    if (*stored < value) return;
    *stored = value;
  }
  unsigned char* p = color_pixel(c, x, y);
  for (int i = 0; i < 3; ++i) p[i] = logic ? apply_logic(c.logic_op, colour[i], p[i]) : colour[i];
}

}  // namespace

// The integer rasteriser from start to end; the end pixel is drawn only for a clipped end.
void rasterise_segment(pqContext& c, const raster_end& start, const raster_end& end,
                       bool end_clipped, const unsigned char* colour, bool stipple, bool logic) {
  const int x0 = saturate_int(start.x), y0 = saturate_int(start.y);
  const int x1 = saturate_int(end.x), y1 = saturate_int(end.y);
  grow_drawn_area(c, x0, y0);
  grow_drawn_area(c, x1, y1);
  const bool test = depth_testing(c);
  // The difference of two ints may not fit an int, so the distances are taken in 64 bits.
  const std::int64_t dx = std::llabs(static_cast<std::int64_t>(x1) - x0);
  const std::int64_t dy = std::llabs(static_cast<std::int64_t>(y1) - y0);
  // Both ends fall on one pixel. Returning here also keeps major above zero for the depth division
  // below.
  if (dx == 0 && dy == 0) {
    if (end_clipped) plot(c, x0, y0, start.depth, colour, test, false);
    return;
  }
  const bool y_major = dy > dx;
  const std::int64_t major = y_major ? dy : dx, minor = y_major ? dx : dy;
  const int step_x = x1 > x0 ? 1 : -1, step_y = y1 > y0 ? 1 : -1;
  // The depth step is worked out in 64 bits so that a long steep segment cannot overflow.
  const std::int64_t depth_step = static_cast<std::int64_t>(
      std::floor(static_cast<double>(end.depth - start.depth) / static_cast<double>(major) + 0.5));
  // Leaving out the last pixel lets a connected line draw each joint once, as the first pixel of
  // the next segment; drawing it twice would undo an exclusive-or and shift the stipple. A clipped
  // end has no successor at that pixel, so it is included.
  const std::int64_t n = end_clipped ? major + 1 : major;
  // Midpoint decision value. From 0,0 to 5,2 it starts at -1 and the pixels are 0,0 1,0 2,1 3,1
  // 4,2, with 5,2 left to the next segment.
  std::int64_t e = 2 * minor - major;
  int x = x0, y = y0;
  std::int64_t depth = start.depth;
  for (std::int64_t i = 0; i < n; ++i) {
    const bool draw = !stipple || (c.stipple_bits & 1u);
    if (draw) plot(c, x, y, depth, colour, test, logic);
    // The pattern also advances over gaps and over pixels hidden by the depth test, so the dashes
    // keep their spacing.
    if (stipple) advance_stipple(c);
    if (e > 0) {
      x += step_x;
      y += step_y;
      e += 2 * minor - 2 * major;
    } else {
      if (y_major) {
        y += step_y;
      } else {
        x += step_x;
      }
      e += 2 * minor;
    }
    depth += depth_step;
  }
}

// Must be checked before the outcodes are trusted: a NaN makes every comparison there false and
// would count as inside.
bool finite_end(const segment_end& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

// Applies the window matrix, stored column by column with the translation in elements 12 to 14.
// There is no division here: a projective result stays homogeneous so that it can be clipped
// first.
void transform_vertex(const pqContext& c, const double* p, bool three_d, segment_end& out) {
  const double* m = c.window_matrix;
  const double z = three_d ? p[2] : 0.0;
  out.x = m[0] * p[0] + m[4] * p[1] + m[8] * z + m[12];
  out.y = m[1] * p[0] + m[5] * p[1] + m[9] * z + m[13];
  // A 2D point needs a depth only for depth clipping or the depth test; otherwise the product is
  // skipped and z is 0.
  out.z = (three_d || c.clip_depth || c.enable[sw_depth_test]) ? m[2] * p[0] + m[6] * p[1] + m[10] * z + m[14]
                                                              : 0.0;
  out.w = c.projective ? m[3] * p[0] + m[7] * p[1] + m[11] * z + m[15] : 1.0;
}

// Sets one bit per violated plane: 1, 2, 4 for the lower x, y, z bounds and 8, 0x10, 0x20 for the
// upper ones. Lower bounds are inclusive and upper ones exclusive, so with x from 0 to 640, 0 is
// inside and 640 is outside. Zero means visible.
int outcode(const pqContext& c, const segment_end& p, bool z_bits) {
  const double* b = c.clip_box;
  int code = 0;
  if (c.projective) {
    // Bounds are multiplied by w instead of dividing the point. With a negative w a point can
    // violate both bounds of an axis, so the two tests are independent: box 0 to 100, w = -1 and x
    // = -50 sets both bits.
    if (p.x < b[0] * p.w) code |= 1;
    if (p.x >= b[3] * p.w) code |= 8;
    if (p.y < b[1] * p.w) code |= 2;
    if (p.y >= b[4] * p.w) code |= 0x10;
    if (z_bits) {
      if (p.z < b[2] * p.w) {
        code |= 4;
      } else if (p.z >= b[5] * p.w) {
        code |= 0x20;
      }
    }
  } else {
    if (p.x < b[0]) {
      code |= 1;
    } else if (p.x >= b[3]) {
      code |= 8;
    }
    if (p.y < b[1]) {
      code |= 2;
    } else if (p.y >= b[4]) {
      code |= 0x10;
    }
    if (z_bits) {
      if (p.z < b[2]) {
        code |= 4;
      } else if (p.z >= b[5]) {
        code |= 0x20;
      }
    }
  }
  return code;
}

// Draws one transformed segment. Segments wholly beyond one plane are dropped, those wholly inside
// go straight to the rasteriser, and the rest are cut by narrowing a parameter range t0 to t1
// along the segment.
void draw_segment(pqContext& c, const segment_end& a, const segment_end& b, bool clip_z,
                  const unsigned char* colour, bool stipple, bool logic) {
  if (!finite_end(a) || !finite_end(b)) return;  // no position to draw at
  const int code_a = outcode(c, a, clip_z), code_b = outcode(c, b, clip_z);
  if (code_a & code_b) return;
  const bool test = depth_testing(c);
  auto divided = [&](const segment_end& p) {
    // A w of 0 is replaced by 1 to avoid the division by zero.
    const double w = c.projective && p.w != 0.0 ? p.w : 1.0;
    raster_end r{p.x / w, p.y / w, 0};
    if (test) r.depth = fixed_depth(p.z / w);
    return r;
  };
  if ((code_a | code_b) == 0) {
    rasterise_segment(c, divided(a), divided(b), /*end_clipped=*/false, colour, stipple, logic);
    return;
  }
  const double* box = c.clip_box;
  const double aw = c.projective ? a.w : 1.0, bw = c.projective ? b.w : 1.0;
  const double ac[3] = {a.x, a.y, a.z}, bc[3] = {b.x, b.y, b.z};
  double t0 = 0.0, t1 = 1.0;
  int plane0 = -1, plane1 = -1;
  // Indexed by plane: 0 to 2 are the lower x, y and z bounds, 3 to 5 the upper ones, matching the
  // order of clip_box, so plane % 3 is the axis.
  const int plane_bits[6] = {1, 2, 4, 8, 0x10, 0x20};
  const int code_or = code_a | code_b;
  for (int plane = 0; plane < 6; ++plane) {
    if (!(code_or & plane_bits[plane])) continue;
    if ((plane == 2 || plane == 5) && !clip_z) continue;
    const int axis = plane % 3;
    const double bound = box[plane];
    // Solves for the t at which the interpolated coordinate equals bound times the interpolated w.
    // With w = 1 at both ends, x from -10 to 30 and bound 0 this is 10 / 40 = 0.25.
    const double denominator = bc[axis] - ac[axis] - bound * (bw - aw);
    if (denominator == 0.0) continue;
    const double t = (bound * aw - ac[axis]) / denominator;
    // If the start is outside this plane the segment enters here, and the latest entry counts;
    // otherwise it leaves, and the earliest exit counts. The plane is remembered so that the end
    // can be put exactly on it.
    if (code_a & plane_bits[plane]) {
      if (t >= t0) {
        t0 = t;
        plane0 = plane;
      }
    } else if (t <= t1) {
      t1 = t;
      plane1 = plane;
    }
    // The segment leaves the box before it has entered, so it only passes a corner outside.
    if (t0 >= t1) return;
  }
  auto clipped_end = [&](double t, int plane) {
    // The coordinates are interpolated before the division by w, so w must be interpolated with
    // the same t.
    const double w = aw + t * (bw - aw);
    const double safe_w = w != 0.0 ? w : 1.0;
    raster_end r{(a.x + t * (b.x - a.x)) / safe_w, (a.y + t * (b.y - a.y)) / safe_w, 0};
    const double z = (a.z + t * (b.z - a.z)) / safe_w;
    switch (plane) {
      case 0: r.x = box[0]; break;
      case 1: r.y = box[1]; break;
      case 3:
        // The upper bound is exclusive, so the end is put just below it: 640 becomes 639.9999. The
        // other axis is checked as well, since rounding at a corner can leave it on its own bound.
        r.x = box[3] - 0.0001;
        if (r.y >= box[4]) r.y = box[4] - 0.0001;
        break;
      case 4:
        r.y = box[4] - 0.0001;
        if (r.x >= box[3]) r.x = box[3] - 0.0001;
        break;
      default: break;
    }
    // On a depth plane the value is fixed directly, so rounding in the interpolation has no
    // influence.
    if (test) r.depth = plane == 2 ? 32768 : plane == 5 ? 2147483647 : fixed_depth(z);
    return r;
  };
  // An end that was not clipped keeps its own coordinates instead of being recomputed from t.
  const raster_end start = plane0 >= 0 ? clipped_end(t0, plane0) : divided(a);
  const raster_end end = plane1 >= 0 ? clipped_end(t1, plane1) : divided(b);
  rasterise_segment(c, start, end, /*end_clipped=*/plane1 >= 0, colour, stipple, logic);
}

// Clips a and b in place against xmin, ymin, xmax, ymax. Answers 0 for nothing visible, 1 when b
// is unchanged and 2 when b was cut. With the rectangle 0,0,20,20 the segment -10,5 to 30,5
// becomes 0,5 to 19.9999,5 and the answer is 2. The codes must use the same bits as outcode.
int clip_window_segment(double* a, int code_a, double* b, int code_b, const double* rectangle) {
  if (code_a & code_b) return 0;
  if ((code_a | code_b) == 0) return 1;
  const int code_or = code_a | code_b;
  const double xmin = rectangle[0], ymin = rectangle[1], xmax = rectangle[2], ymax = rectangle[3];
  double t0 = 0.0, t1 = 1.0;
  int plane0 = -1, plane1 = -1;  // 0 xmin, 1 ymin, 3 xmax, 4 ymax
  const double ddx = b[0] - a[0], ddy = b[1] - a[1];
  // A vertical segment cannot cross an x bound at this point: both ends would be on the same side
  // and were rejected above.
  if (ddx != 0.0) {
    const bool rising = ddx > 0;
    if (code_or & 1) {
      const double t = (xmin - a[0]) / ddx;
      // The first bounds examined need no comparison with earlier values of t; the y bounds below
      // can only narrow the range found here.
      if (rising) { t0 = t; plane0 = 0; } else { t1 = t; plane1 = 0; }
    }
    if (code_or & 8) {
      const double t = (xmax - a[0]) / ddx;
      if (rising) { t1 = t; plane1 = 3; } else { t0 = t; plane0 = 3; }
    }
  }
  if (ddy != 0.0) {
    const double bounds[2] = {ymin, ymax};
    const int bits[2] = {2, 0x10};
    const int planes[2] = {1, 4};
    for (int k = 0; k < 2; ++k) {
      if (!(code_or & bits[k])) continue;
      const double t = (bounds[k] - a[1]) / ddy;
      // A rising segment enters at ymin and leaves at ymax; for a falling one the roles are
      // swapped.
      const bool entering = (k == 0) == (ddy > 0);
      // On a tie, ymin leaves the plane found earlier in place while ymax takes it over.
      if (!entering && (k == 0 ? t < t1 : t <= t1)) {
        t1 = t;
        plane1 = planes[k];
      } else if (entering && (k == 0 ? t > t0 : t >= t0)) {
        t0 = t;
        plane0 = planes[k];
      }
      if (t0 >= t1) return 0;
    }
  }
  if (t0 >= t1) return 0;
  // Both ends are computed from these copies, so writing one end does not disturb the other.
  const double ax = a[0], ay = a[1];
  auto place = [&](double* p, double t, int plane) {
    double x = ax + t * ddx, y = ay + t * ddy;
    switch (plane) {
      case 0: x = xmin; break;
      case 1: y = ymin; break;
      case 3: x = xmax - 0.0001; if (y >= ymax) y = ymax - 0.0001; break;
      case 4: y = ymax - 0.0001; if (x >= xmax) x = xmax - 0.0001; break;
      default: break;
    }
    p[0] = x;
    p[1] = y;
  };
  if (plane1 >= 0) place(b, t1, plane1);
  if (plane0 >= 0) place(a, t0, plane0);
  return plane1 >= 0 ? 2 : 1;
}

void draw_marker_stroke(pqContext& c, double x0, double y0, double x1, double y1,
                        std::int64_t depth, bool partly_inside) {
  double a[2] = {x0, y0}, b[2] = {x1, y1};
  // Clipping is skipped unless the caller says that the marker crosses the clip rectangle.
  if (partly_inside) {
    const double rectangle[4] = {c.clip_box[0], c.clip_box[1], c.clip_box[3], c.clip_box[4]};
    auto code = [&](const double* p) {
      return (p[0] < rectangle[0] ? 1 : p[0] >= rectangle[2] ? 8 : 0) |
             (p[1] < rectangle[1] ? 2 : p[1] >= rectangle[3] ? 0x10 : 0);
    };
    if (clip_window_segment(a, code(a), b, code(b), rectangle) == 0) return;
  }
  // The end counts as clipped so that its last pixel is drawn, because no following segment is
  // assumed to cover it. Both ends share the marker's single depth.
  rasterise_segment(c, {a[0], a[1], depth}, {b[0], b[1], depth}, /*end_clipped=*/true,
                    c.marker_color.bytes, c.enable[sw_line_stipple] != 0, c.enable[sw_logic_op] != 0);
}

void draw_polyline(pqContext& c, int vertex_type, int count, const float* vertices, bool three_d,
                   const unsigned char* colour) {
  // The low eight bits of the vertex type hold the vertex size in floats; the higher bits are
  // flags.
  const int stride = vertex_type & 0xFF;
  const int coordinates = three_d ? 3 : 2;
  const bool clip_z = three_d || c.clip_depth;
  const bool stipple = c.enable[sw_line_stipple] != 0, logic = c.enable[sw_logic_op] != 0;
  auto load = [&](int i, segment_end& out) {
    const float* v = vertices + static_cast<size_t>(i) * stride;
    const double p[3] = {v[0], v[1], three_d ? v[2] : 0.0};
    transform_vertex(c, p, three_d, out);
  };
  segment_end previous{}, current{};
  // In this form each vertex carries a flag after its other data, and 1.0 draws the segment that
  // ends at the vertex. The first segment starts at the pen, so the pen must still hold its old
  // position.
  if (vertex_type & 0x1000) {
    const int flag_offset = needed_size(vertex_type & ~0x1000, coordinates);
    transform_vertex(c, c.pen, three_d, previous);
    for (int i = 0; i < count; ++i) {
      load(i, current);
      if (vertices[static_cast<size_t>(i) * stride + flag_offset] == 1.0f) {
        draw_segment(c, previous, current, clip_z, colour, stipple, logic);
      }
      // Updated for undrawn segments too, so a vertex with another flag value acts as a move.
      previous = current;
    }
    return;
  }
  // Reads vertex 0 without a check, so callers must pass at least one vertex. Each vertex is
  // transformed once and reused as the start of the next segment.
  load(0, previous);
  for (int i = 1; i < count; ++i) {
    load(i, current);
    draw_segment(c, previous, current, clip_z, colour, stipple, logic);
    previous = current;
  }
}

}  // namespace pq

using namespace pq;

namespace {

bool check_colour(int operation, double r, double g, double b, double a) {
  const double rgba[4] = {r, g, b, a};
  if (in_unit_range(rgba)) return true;
  report(operation, PQ_ERR_INVALID_VALUE, "color is %lf %lf %lf %lf", r, g, b, a);
  return false;
}

void segment_front_end(int operation, const double* p0, const double* p1, bool three_d) {
  pqContext* c = context_or_report(operation);
  if (!c) return;
  // In device mode nothing is rasterised; the call is only handed to the hook.
  if (c->device_mode) {
    run_hook(operation);
    return;
  }
  segment_end a, b;
  transform_vertex(*c, p0, three_d, a);
  transform_vertex(*c, p1, three_d, b);
  draw_segment(*c, a, b, three_d || c->clip_depth, c->line_color.bytes, c->enable[sw_line_stipple] != 0,
               c->enable[sw_logic_op] != 0);
  after_primitive(*c, operation);
}

void point_front_end(int operation, const double* p, bool three_d) {
  pqContext* c = context_or_report(operation);
  if (!c) return;
  if (c->device_mode) {
    run_hook(operation);
    return;
  }
  segment_end v;
  transform_vertex(*c, p, three_d, v);
  // The outcode works on homogeneous coordinates, so visibility is decided before the division by
  // w.
  if (finite_end(v) && outcode(*c, v, three_d || c->clip_depth) == 0 && has_color_buffer(*c)) {
    if (c->projective && v.w != 1.0 && v.w != 0.0) {
      v.x /= v.w;
      v.y /= v.w;
      v.z /= v.w;
    }
    const int x = saturate_int(v.x), y = saturate_int(v.y);
    if (x >= 0 && y >= 0 && x < c->width && y < c->height) {
      bool write = true;
      if (depth_testing(*c)) {
        const std::uint16_t value = stored_depth(fixed_depth(v.z));
        std::uint16_t* stored = depth_pixel(*c, x, y);
        // The same rule as in plot: equal depth passes. The drawn area grows even when the test
        // hides the point.
        write = *stored >= value;
        if (write) *stored = value;
      }
      if (write) {
        unsigned char* px = color_pixel(*c, x, y);
        for (int i = 0; i < 3; ++i) px[i] = c->line_color.bytes[i];
      }
      grow_drawn_area(*c, x, y);
    }
  }
  after_primitive(*c, operation);
}

bool check_poly_arguments(int operation, int vertex_type, int count, int coordinates) {
  // The checks stop at the first failure, and the stride is examined only for an accepted vertex
  // type.
  return check_symbol(operation, vertex_type, 8192) &&
         check_stride(operation, vertex_type, coordinates) && check_not_negative(operation, count);
}

void poly_line_front_end(int operation, int vertex_type, int count, const float* vertices,
                         bool three_d) {
  pqContext* c = context_or_report(operation);
  if (!c || !check_poly_arguments(operation, vertex_type, count, three_d ? 3 : 2) || !vertices) return;
  if (c->device_mode) {
    run_hook(operation);
  } else if (count >= 2) {
    draw_polyline(*c, vertex_type, count, vertices, three_d, c->line_color.bytes);
    after_primitive(*c, operation);
  }
  // The pen moves to the last vertex in device mode too, and for a single vertex that draws
  // nothing. This has to follow draw_polyline, which may start from the old pen position.
  if (count >= 1) {
    const float* last = vertices + static_cast<size_t>(count - 1) * (vertex_type & 0xFF);
    c->pen[0] = last[0];
    c->pen[1] = last[1];
    c->pen[2] = three_d ? last[2] : 0.0;
  }
}

// The point lies in the plane z = 0, so the third matrix column drops out. Depth is checked
// against the clip box only when depth clipping is on; x and y are passed on unchecked.
void marker_2d(pqContext& c, double x, double y) {
  const double* m = c.window_matrix;
  const double w = c.projective ? m[3] * x + m[7] * y + m[15] : 1.0;
  const double z = m[2] * x + m[6] * y + m[14];
  if (c.clip_depth) {
    const double zmin = c.clip_box[2], zmax = c.clip_box[5];
    if (c.projective ? !(zmin * w <= z && z < zmax * w) : !(zmin <= z && z < zmax)) return;
  }
  const double safe_w = c.projective && w != 0.0 ? w : 1.0;
  const std::int64_t depth = depth_testing(c) ? fixed_depth(z / safe_w) : 0;
  draw_marker(c, (m[0] * x + m[4] * y + m[12]) / safe_w, (m[1] * x + m[5] * y + m[13]) / safe_w,
              depth);
}

// Moves a 3D point to the window; answers false when it lies outside the depth range.
bool point_to_window(const pqContext& c, double x, double y, double z, double* out,
                     std::int64_t& depth) {
  // Unlike marker_2d, the depth range is always tested here. When the answer is false, out and
  // depth are left untouched, and a w of 0 is refused before the division.
  const double p[4] = {x, y, z, 1.0};
  double q[4];
  transform4(p, c.window_matrix, q);
  const double zmin = c.clip_box[2], zmax = c.clip_box[5];
  if (c.projective) {
    if (!(zmin * q[3] <= q[2] && q[2] < zmax * q[3]) || q[3] == 0.0) return false;
    q[0] /= q[3];
    q[1] /= q[3];
    q[2] /= q[3];
  } else if (!(zmin <= q[2] && q[2] < zmax)) {
    return false;
  }
  out[0] = q[0];
  out[1] = q[1];
  depth = depth_testing(c) ? fixed_depth(q[2]) : 0;
  return true;
}

}  // namespace

void pqLineColor(double r, double g, double b, double a) {
  pqContext* c = context_or_report(op_line_color);
  if (!c || !check_colour(op_line_color, r, g, b, a)) return;
  const double rgba[4] = {r, g, b, a};
  set_colour(c->line_color, rgba);
  run_hook(op_line_color);
}

void pqMarkerColor(double r, double g, double b, double a) {
  pqContext* c = context_or_report(op_marker_color);
  if (!c || !check_colour(op_marker_color, r, g, b, a)) return;
  const double rgba[4] = {r, g, b, a};
  set_colour(c->marker_color, rgba);
  run_hook(op_marker_color);
}

void pqLineStipple(int factor, unsigned pattern) {
  pqContext* c = context_or_report(op_line_stipple);
  if (!c) return;
  if (factor < 1 || factor > 255) {
    report(op_line_stipple, PQ_ERR_INVALID_VALUE, "%ld is out of bounds", static_cast<long>(factor));
    return;
  }
  c->line_stipple_factor = factor;
  // Only the low 16 bits are kept, the length that advance_stipple counts through.
  c->line_stipple_pattern = pattern & 0xFFFF;
  // Restarts the running pattern, so the next line begins with its first bit. Drawing does not
  // reset it, so the dashes continue from one segment to the next.
  c->stipple_count = factor;
  c->stipple_bits = pattern & 0xFFFF;
  c->stipple_left = 16;
  run_hook(op_line_stipple);
}

void pqMarkerSize(double size) {
  pqContext* c = context_or_report(op_marker_size);
  if (!c) return;
  // Zero, negative sizes and NaN are all refused by the negated test.
  if (!(size > 0.0)) {
    report(op_marker_size, PQ_ERR_INVALID_VALUE, "%lf is out of bounds", size);
    return;
  }
  if (size != c->marker_size) {
    // The cached outlines depend on the size, so each marker shape is marked; setting the same
    // size again keeps them.
    for (marker_shape& shape : c->markers) shape.box_stale = shape.vertices_stale = 1;
    c->marker_size = size;
    c->marker_size_pixels = size * c->marker_unit;
  }
  run_hook(op_marker_size);
}

void pqMarkerType(int type) {
  pqContext* c = context_or_report(op_marker_type);
  if (!c) return;
  if (static_cast<unsigned>(type) > 8) {
    report(op_marker_type, PQ_ERR_INVALID_VALUE, "symbol is %lu",
           static_cast<unsigned long>(static_cast<unsigned>(type)));
    return;
  }
  c->marker_type = type;
  run_hook(op_marker_type);
}

void pqPoint2D(double x, double y) {
  const double p[3] = {x, y, 0.0};
  point_front_end(op_point_2d, p, false);
}

void pqPoint3D(double x, double y, double z) {
  const double p[3] = {x, y, z};
  point_front_end(op_point_3d, p, true);
}

void pqMoveTo2D(double x, double y) {
  pqContext* c = context_or_report(op_move_to_2d);
  if (!c) return;
  c->pen[0] = x;
  c->pen[1] = y;
  c->pen[2] = 0.0;
  // Moving the pen draws nothing, so the hook is called only in device mode.
  if (c->device_mode) run_hook(op_move_to_2d);
}

void pqMoveTo3D(double x, double y, double z) {
  pqContext* c = context_or_report(op_move_to_3d);
  if (!c) return;
  c->pen[0] = x;
  c->pen[1] = y;
  c->pen[2] = z;
  if (c->device_mode) run_hook(op_move_to_3d);
}

void pqLineTo2D(double x, double y) {
  // The pen is read before segment_front_end makes its own context check, so a missing context is
  // reported here first.
  if (!current_context) {
    context_or_report(op_line_to_2d);
    return;
  }
  const double from[3] = {current_context->pen[0], current_context->pen[1], 0.0};
  const double to[3] = {x, y, 0.0};
  segment_front_end(op_line_to_2d, from, to, false);
  // Set after drawing, and even if the segment was entirely clipped, so the next line continues
  // from the requested point.
  current_context->pen[0] = x;
  current_context->pen[1] = y;
  current_context->pen[2] = 0.0;
}

void pqLineTo3D(double x, double y, double z) {
  if (!current_context) {
    context_or_report(op_line_to_3d);
    return;
  }
  const double from[3] = {current_context->pen[0], current_context->pen[1], current_context->pen[2]};
  const double to[3] = {x, y, z};
  segment_front_end(op_line_to_3d, from, to, true);
  current_context->pen[0] = x;
  current_context->pen[1] = y;
  current_context->pen[2] = z;
}

void pqLine2D(double x0, double y0, double x1, double y1) {
  const double a[3] = {x0, y0, 0.0}, b[3] = {x1, y1, 0.0};
  segment_front_end(op_line_2d, a, b, false);
}

void pqLine3D(double x0, double y0, double z0, double x1, double y1, double z1) {
  const double a[3] = {x0, y0, z0}, b[3] = {x1, y1, z1};
  segment_front_end(op_line_3d, a, b, true);
}

void pqPolyLine2Df(int vertex_type, int count, const float* vertices) {
  poly_line_front_end(op_poly_line_2df, vertex_type, count, vertices, false);
}

void pqPolyLine3Df(int vertex_type, int count, const float* vertices) {
  poly_line_front_end(op_poly_line_3df, vertex_type, count, vertices, true);
}

void pqMarker2D(double x, double y) {
  pqContext* c = context_or_report(op_marker_2d);
  if (!c) return;
  if (c->device_mode) {
    run_hook(op_marker_2d);
    return;
  }
  marker_2d(*c, x, y);
  after_primitive(*c, op_marker_2d);
}

void pqMarker3D(double x, double y, double z) {
  pqContext* c = context_or_report(op_marker_3d);
  if (!c) return;
  if (c->device_mode) {
    run_hook(op_marker_3d);
    return;
  }
  double window[2];
  std::int64_t depth = 0;
  if (point_to_window(*c, x, y, z, window, depth)) draw_marker(*c, window[0], window[1], depth);
  after_primitive(*c, op_marker_3d);
}

void pqPolyMarker2Df(int vertex_type, int count, const float* vertices) {
  pqContext* c = context_or_report(op_poly_marker_2df);
  if (!c || !check_poly_arguments(op_poly_marker_2df, vertex_type, count, 2) || !vertices) return;
  if (c->device_mode) {
    run_hook(op_poly_marker_2df);
    return;
  }
  if (count <= 0) return;
  const int stride = vertex_type & 0xFF;
  for (int i = 0; i < count; ++i) marker_2d(*c, vertices[i * stride], vertices[i * stride + 1]);
  // Called once for the whole batch, not per marker. A count of 0 has already returned, while
  // device mode runs its hook for an empty batch too.
  after_primitive(*c, op_poly_marker_2df);
}

void pqPolyMarker3Df(int vertex_type, int count, const float* vertices) {
  pqContext* c = context_or_report(op_poly_marker_3df);
  if (!c || !check_poly_arguments(op_poly_marker_3df, vertex_type, count, 3) || !vertices) return;
  if (c->device_mode) {
    run_hook(op_poly_marker_3df);
    return;
  }
  if (count <= 0) return;
  const int stride = vertex_type & 0xFF;
  for (int i = 0; i < count; ++i) {
    const float* v = vertices + static_cast<size_t>(i) * stride;
    double window[2];
    std::int64_t depth = 0;
    if (point_to_window(*c, v[0], v[1], v[2], window, depth)) draw_marker(*c, window[0], window[1], depth);
  }
  after_primitive(*c, op_poly_marker_3df);
}

void pqArc(double cx, double cy, double rx, double ry, double start, double end) {
  pqContext* c = context_or_report(op_arc);
  if (!c) return;
  // The negated tests also refuse NaN radii; the report names the first radius that fails.
  if (!(rx > 0.0) || !(ry > 0.0)) {
    report(op_arc, PQ_ERR_INVALID_VALUE, "%lf is out of bounds", !(rx > 0.0) ? rx : ry);
    return;
  }
  if (c->device_mode) {
    run_hook(op_arc);
    return;
  }
  current_operation = op_arc;
  // Static, so the storage is reused by later arcs instead of being allocated for each one.
  static std::vector<float> points;
  int count = 0;
  if (arc_points(*c, cx, cy, rx, ry, start, end, /*with_z=*/false, points, count) != 0) return;
  if (count > 0) {
    // Vertex type 2 means two floats per vertex and no flags, which matches the x, y pairs
    // requested without z. The pen is not moved by an arc.
    draw_polyline(*c, 2, count, points.data(), false, c->line_color.bytes);
    after_primitive(*c, op_arc);
  }
}
