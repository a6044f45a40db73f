// Marker shapes scaled by the marker size and drawn at window positions, and the point
// generator of arcs and ellipses.
#include "pq_context.hxx"
#include "solcore/values.hxx"

#include <cmath>
#include <new>

namespace pq {

namespace {

// Keeps marker outlines in unit coordinates, draws the current one at a window position, and
// samples arcs into point lists. build_marker_shapes must run first: it sizes the vertex arrays in
// the context and stores the pen flags. draw_marker then has refresh_shape scale the chosen
// outline while its stale flags are set, tests the scaled box against the clip limits, and plots
// one pixel or walks the vertices as strokes. arc_points works apart from the markers: it picks a
// segment count from the projected size and fills the caller's vector.
struct unit_vertex {
  double x, y;
  int pen;  // 0 moves, 1 draws from the previous vertex
};

struct unit_shape {
  int box[4];
  std::vector<unit_vertex> vertices;
};

const unit_shape& shape_table(int type) {
  // Row 3 has no vertices because type 3 is served by the circle below; the row keeps later types
  // at their own index. The type is used as an index as it stands, so it must lie from 0 to
  // marker_type_count - 1.
  static const unit_shape shapes[marker_type_count] = {
      {{0, 0, 0, 0}, {{0, 0, 0}}},
      {{-1, -1, 1, 1}, {{-1, 0, 0}, {1, 0, 1}, {0, -1, 0}, {0, 1, 1}}},
      {{-1, -1, 1, 1}, {{-1, -1, 0}, {1, 1, 1}, {1, 0, 0}, {-1, 0, 1}, {-1, 1, 0}, {1, -1, 1}}},
      {{-1, -1, 1, 1}, {}},
      {{-1, -1, 1, 1}, {{-1, -1, 0}, {1, 1, 1}, {-1, 1, 0}, {1, -1, 1}}},
      {{-1, -1, 1, 1}, {{0, 1, 0}, {1, -1, 1}, {-1, -1, 1}, {0, 1, 1}}},
      {{-1, -1, 1, 1}, {{1, 1, 0}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}},
      {{-1, -1, 1, 1}, {{0, 1, 0}, {1, 0, 1}, {0, -1, 1}, {-1, 0, 1}, {0, 1, 1}}},
      {{-1, -1, 1, 1},
       {{1, 1, 0}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, 0, 0}, {-1, 0, 1},
        {0, -1, 0}, {0, 1, 1}}},
  };
  static const unit_shape circle = [] {
    // 13 vertices from (-1, 0) round through (0, -1), (1, 0), (0, 1) back to (-1, 0).
    unit_shape s{{-1, -1, 1, 1}, {}};
    const double half_root_three = 0.866025;
    const double cosines[13] = {-1, -half_root_three, -0.5, 0, 0.5, half_root_three, 1,
                                half_root_three, 0.5, 0, -0.5, -half_root_three, -1};
    const double sines[13] = {0, -0.5, -half_root_three, -1, -half_root_three, -0.5, 0,
                              0.5, half_root_three, 1, half_root_three, 0.5, 0};
    // Only vertex 0 moves the pen, so the 13 vertices give 12 strokes of 30 degrees.
    for (int i = 0; i < 13; ++i) s.vertices.push_back({cosines[i], sines[i], i == 0 ? 0 : 1});
    return s;
  }();
  return type == 3 ? circle : shapes[type];
}

// Code that changes marker_size_pixels must set both stale flags, or the old size stays in use. At
// size 5 the box -1, -1, 1, 1 becomes -5, -5, 5, 5; the pen flag in each third slot is left alone.
void refresh_shape(pqContext& c, int type) {
  marker_shape& shape = c.markers[type];
  const unit_shape& unit = shape_table(type);
  const double s = c.marker_size_pixels;
  if (shape.box_stale) {
    for (int i = 0; i < 4; ++i) shape.box[i] = saturate_int(unit.box[i] * s);
    shape.box_stale = 0;
  }
  if (shape.vertices_stale) {
    for (int i = 0; i < shape.count; ++i) {
      shape.vertices[3 * i] = unit.vertices[i].x * s;
      shape.vertices[3 * i + 1] = unit.vertices[i].y * s;
    }
    shape.vertices_stale = 0;
  }
}

}  // namespace

bool build_marker_shapes(pqContext& c) {
  for (int type = 0; type < marker_type_count; ++type) {
    const unit_shape& unit = shape_table(type);
    marker_shape& shape = c.markers[type];
    shape.box_stale = shape.vertices_stale = 1;
    shape.count = static_cast<int>(unit.vertices.size());
    try {
      shape.vertices.assign(static_cast<size_t>(shape.count) * 3, 0.0);
    } catch (const std::bad_alloc&) {
      // One failed allocation empties all the shapes, so none keeps vertices after a false return.
      for (marker_shape& made : c.markers) made.vertices.clear();
      report(current_operation, PQ_ERR_OUT_OF_MEMORY, "size request is %ld",
             static_cast<long>(shape.count * 24));
      return false;
    }
    for (int i = 0; i < shape.count; ++i) shape.vertices[3 * i + 2] = unit.vertices[i].pen;
  }
  return true;
}

void draw_marker(pqContext& c, double x, double y, std::int64_t depth) {
  const int type = c.marker_type;
  refresh_shape(c, type);
  const marker_shape& shape = c.markers[type];
  const int px = saturate_int(x), py = saturate_int(y);
  const int* clip = c.clip_pixels;  // xmin, ymin, (zmin), xmax, ymax
  const int xmin = clip[0], ymin = clip[1], xmax = clip[3], ymax = clip[4];
  const int* box = shape.box;
  // With box -5 to 5, px = 3 and xmin = 0, the left edge is at -2 and the right at 8: neither
  // inside nor outside, so the strokes are drawn with the last argument true.
  const bool inside = px + box[0] >= xmin && px + box[2] <= xmax && py + box[1] >= ymin &&
                      py + box[3] <= ymax;
  const bool outside = px + box[2] < xmin || px + box[0] > xmax || py + box[3] < ymin ||
                       py + box[1] > ymax;
  if (outside || !has_color_buffer(c)) return;
  const double* v = shape.vertices.data();
  if (shape.count < 2) {
    const int qx = saturate_int(x + v[0]), qy = saturate_int(y + v[1]);
    // The clip test used the context's limits; this one keeps the pixel address within width and
    // height.
    if (qx < 0 || qy < 0 || qx >= c.width || qy >= c.height) return;
    if (depth_testing(c)) {
      std::uint16_t* stored = depth_pixel(c, qx, qy);
      const std::uint16_t value = stored_depth(depth);
      // Smaller depths win, and an equal depth still draws.
      if (*stored < value) return;
      *stored = value;
    }
    unsigned char* p = color_pixel(c, qx, qy);
    for (int i = 0; i < 3; ++i) p[i] = c.marker_color.bytes[i];
    grow_drawn_area(c, qx, qy);
    return;
  }
  double pen_x = x + v[0], pen_y = y + v[1];
  for (int i = 1; i < shape.count; ++i) {
    const double next_x = x + v[3 * i], next_y = y + v[3 * i + 1];
    if (v[3 * i + 2] == 1.0) draw_marker_stroke(c, pen_x, pen_y, next_x, next_y, depth, !inside);
    pen_x = next_x;
    pen_y = next_y;
  }
}

int arc_points(pqContext& c, double cx, double cy, double rx, double ry, double start,
               double end, bool with_z, std::vector<float>& points, int& count) {
  double a0 = start * degrees_to_radians;
  double sweep = end * degrees_to_radians - a0;
  count = 0;
  // More than a full turn in either direction becomes one positive turn from angle 0, so the start
  // angle is dropped.
  if (sweep > rounded_full_turn || sweep < -rounded_full_turn) {
    a0 = 0.0;
    sweep = 2.0 * M_PI;
  }
  if (sweep == 0.0) return 0;
  const double* m = c.window_matrix;
  double low[2] = {0, 0}, high[2] = {0, 0};
  bool w_zero = false;
  // Bit 0 of k picks the x side and bit 1 the y side, giving the four corners of the bounding box
  // in window space.
  for (int k = 0; k < 4; ++k) {
    const double px = cx + (k & 1 ? rx : -rx), py = cy + (k & 2 ? ry : -ry);
    double wx = m[0] * px + m[4] * py + m[12], wy = m[1] * px + m[5] * py + m[13];
    if (c.projective) {
      const double w = m[3] * px + m[7] * py + m[15];
      if (w == 0.0) {
        // A corner with w of 0 has no finite position, so no size is known and the segment limit
        // is used.
        w_zero = true;
        break;
      }
      wx /= w;
      wy /= w;
    }
    if (k == 0 || wx < low[0]) low[0] = wx;
    if (k == 0 || wy < low[1]) low[1] = wy;
    if (k == 0 || wx > high[0]) high[0] = wx;
    if (k == 0 || wy > high[1]) high[1] = wy;
  }
  constexpr std::int64_t most_segments = 1714;
  std::int64_t n = most_segments;
  if (!w_zero) {
    const double size = std::max(high[0] - low[0], high[1] - low[1]);
    n = saturate_int64(size * std::fabs(sweep) / 7.0);
    if (n > most_segments) {
      n = most_segments;
    } else if (n < std::fabs(sweep) * 4.0 / M_PI) {
      // Keeps each segment to an eighth of a turn or less, however small the arc: a sweep of 2 pi
      // gives 8 + 1 = 9 segments.
      n = static_cast<std::int64_t>(std::fabs(sweep) * 4.0 / M_PI) + 1;
    }
  }
  if (n < 1) n = 1;
  const int per_point = with_z ? 3 : 2;
  try {
    // The vector only grows here, so it may hold old values past the end; callers must go by
    // count, not size().
    if (points.size() < static_cast<size_t>((n + 1) * per_point)) {
      points.assign(static_cast<size_t>((n + 1) * per_point) + 50, 0.0f);
    }
  } catch (const std::bad_alloc&) {
    points.clear();
    report(current_operation, PQ_ERR_OUT_OF_MEMORY, "size request is %ld",
           static_cast<long>((n + 1) * per_point * sizeof(float)));
    return 1;
  }
  // Both ends are included, so n segments give n + 1 points, and after a full turn the last point
  // falls on the first again.
  for (std::int64_t k = 0; k <= n; ++k) {
    const double angle = a0 + static_cast<double>(k) * (sweep / static_cast<double>(n));
    float* p = points.data() + k * per_point;
    p[0] = static_cast<float>(cx + rx * std::cos(angle));
    p[1] = static_cast<float>(cy + ry * std::sin(angle));
    if (with_z) p[2] = 0.0f;
  }
  count = static_cast<int>(n + 1);
  return 0;
}

}  // namespace pq
