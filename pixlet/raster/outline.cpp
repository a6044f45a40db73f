// Polygon outlines for hollow polygons, and the edge passes drawn around the fill of a
// prepared polygon: colour only, depth-tested (marking edge pixels with depth 0 so that the
// fill cannot cover them) and depth-only (giving those pixels their true depth afterwards).
#include "pq_context.hxx"

#include <cmath>

namespace pq {

namespace {

constexpr double fraction_unit = 32767.0;  // one pixel in the minor-axis fraction

// An edge pixel of depth 30000 over a stored 40000 is coloured and its stored depth becomes 0; the
// depth-only pass later finds that 0 and writes 30000. Pixels where the first pass lost the depth
// test keep a non-zero depth, so the later pass leaves them alone.
void edge_pixel(pqContext& c, edge_variant variant, int x, int y, std::int64_t depth,
                const unsigned char* colour) {
  if (x < 0 || y < 0 || x >= c.width || y >= c.height || !has_color_buffer(c)) return;
  const bool has_depth = !c.depth_buffer.empty();
  if (variant == edge_plain || !has_depth) {
    // Without a depth buffer there is nothing to restore, and going on would paint the colour a
    // second time.
    if (variant == edge_depth_only) return;
    unsigned char* p = color_pixel(c, x, y);
    for (int i = 0; i < 3; ++i) p[i] = colour[i];
    return;
  }
  std::uint16_t* stored = depth_pixel(c, x, y);
  if (variant == edge_depth_tested) {
    // Smaller depths are nearer, and a tie goes to the edge.
    if (*stored >= stored_depth(depth)) {
      unsigned char* p = color_pixel(c, x, y);
      for (int i = 0; i < 3; ++i) p[i] = colour[i];
      *stored = 0;
    }
  } else if (*stored == 0) {
    *stored = stored_depth(depth);
  }
}

void rasterise_edge(pqContext& c, edge_variant variant, const double* a, const double* b,
                    const unsigned char* colour) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  if (std::fabs(dx) == std::fabs(dy) && dx == 0.0) return;
  const bool steep = std::fabs(dy) >= std::fabs(dx);  // diagonal edges walk in y
  const int major = steep ? 1 : 0, minor = steep ? 0 : 1;
  const double* start = (steep ? dy <= 0 : dx <= 0) ? b : a;
  const double* end = start == a ? b : a;
  // Pixels run from `first` up to but not including `stop`, chosen by their centres: a walk from
  // 2.3 to 5.6 covers 2 to 5. Edges that continue each other at a shared vertex therefore do not
  // both draw its pixel.
  const int first = static_cast<int>(std::floor(start[major] + 0.5));
  const int stop = saturate_int(end[major] + 0.5);
  if (first >= stop) return;
  const double span = end[major] - start[major];
  const double slope = (end[minor] - start[minor]) / span;
  // The magnitude is rounded before the sign is put back, so that slopes of 0.5 and -0.5 step by
  // exactly 16384 and -16384.
  const std::int64_t e = saturate_int64(std::floor(std::fabs(slope) * fraction_unit + 0.5));
  const std::int64_t signed_step = slope < 0 ? -e : e;
  const bool test = variant != edge_plain;
  const std::int64_t depth_start = test ? fixed_depth(start[2]) : 0;
  const std::int64_t depth_end = test ? fixed_depth(end[2]) : 0;
  const std::int64_t depth_step =
      test ? saturate_int64(std::floor(static_cast<double>(depth_end - depth_start) / span + 0.5)) : 0;
  // The minor coordinate in units of 1/32767 pixel, starting at the first centre.
  const double first_minor = start[minor] + (first + 0.5 - start[major]) * slope;
  std::int64_t position = e == 0 ? saturate_int64(std::trunc(start[minor]) * fraction_unit)
                                 : saturate_int64(std::floor(first_minor * fraction_unit + 0.5));
  std::int64_t depth = depth_start;
  for (int m = first; m < stop; ++m) {
    // Rounding down, where integer division would go towards zero, puts position -1 in pixel -1,
    // which edge_pixel rejects, and not in pixel 0.
    const int pixel = static_cast<int>(std::floor(static_cast<double>(position) / fraction_unit));
    if (steep) {
      edge_pixel(c, variant, pixel, m, depth, colour);
    } else {
      edge_pixel(c, variant, m, pixel, depth, colour);
    }
    position += signed_step;
    depth += depth_step;
  }
}

}  // namespace

void draw_outline(pqContext& c, int contours, const int* counts, int vertex_type,
                  const float* vertices, bool three_d, const unsigned char* colour) {
  const int stride = vertex_type & 0xFF;
  const bool flags = (vertex_type & 0x1000) != 0;
  const bool clip_z = three_d || c.clip_depth;
  int offset = 0;
  for (int k = 0; k < contours; ++k) {
    const int n = counts[k];
    if (n <= 0) continue;
    auto load = [&](int i, segment_end& out) {
      const float* v = vertices + static_cast<std::size_t>(offset + i) * stride;
      const double p[3] = {v[0], v[1], three_d ? v[2] : 0.0};
      transform_vertex(c, p, three_d, out);
    };
    segment_end previous, current;
    // Starting from the last vertex makes the closing edge the first one drawn: for three vertices
    // the order is 2-0, 0-1, 1-2.
    load(n - 1, previous);
    for (int i = 0; i < n; ++i) {
      load(i, current);
      // The last float of a vertex is the flag of the edge that ends there.
      const bool draw = !flags || vertices[static_cast<std::size_t>(offset + i) * stride + stride - 1] == 1.0f;
      if (draw) draw_segment(c, previous, current, clip_z, colour, false, false);
      // Also needed after a hidden edge, or the next one would start from the wrong vertex.
      previous = current;
    }
    offset += n;
  }
}

void edge_pass(pqContext& c, edge_variant variant, const unsigned char* colour) {
  int offset = 0;
  for (int k = 0; k < polygon.contours; ++k) {
    const int n = polygon.counts[k];
    for (int i = 0; i < n; ++i) {
      const double* to = polygon.records + static_cast<std::size_t>(offset + i) * vertex_slots;
      if (to[4] == 0.0) continue;
      // Adding n before the remainder wraps vertex 0 round to the last of its contour: with n = 4,
      // i = 0 gives 3.
      const double* from = polygon.records + static_cast<std::size_t>(offset + (i + n - 1) % n) * vertex_slots;
      rasterise_edge(c, variant, from, to, colour);
    }
    offset += n;
  }
}

}  // namespace pq
