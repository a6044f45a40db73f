// Polygon scan conversion: an edge table with an active edge list, the even-odd rule,
// pixel-centre sampling, and depth and colour stepped in fixed point. The fixed-point forms
// and the 64-bit stepping that keeps them from overflowing are described in docs/rasteriser.md.
#include "pq_context.hxx"

#include <algorithm>
#include <cmath>

namespace pq {

namespace {

// Must agree with the shift by 19 in fill_span that turns a colour back into a byte.
constexpr double colour_scale = 524288.0;  // 19 fraction bits

// x, depth and colour hold the values at the centre of the edge's current row; fill_polygon
// advances them by one step per row.
struct edge_record {
  double x;   // biased by +0.5
  double dx;  // per scanline
  std::int64_t depth, depth_step;
  std::int64_t colour[3], colour_step[3];
  int limit;  // last scanline
};

// active and buckets hold indexes into edges, not pointers, so they stay valid when edges grows
// and moves.
struct scan_storage {
  std::vector<edge_record> edges;
  std::vector<int> active;
  std::vector<std::vector<int>> buckets;
};

// Shared by successive polygons so that its capacity is reused; one fill has to finish before
// another starts.
scan_storage storage;

std::int64_t trunc64(double v) { return saturate_int64(v); }

// Enters one edge into the bucket of its first row. The rows covered are those whose centre lies
// between the ends: from y 1.2 to y 4.7 the centres 1.5 to 4.5 count, so first is 1 and last is 4.
void build_edge(const double* a, const double* b, bool depth, bool colour, int& lowest, int& highest) {
  const double* low = a[1] <= b[1] ? a : b;
  const double* up = a[1] <= b[1] ? b : a;
  // A horizontal edge crosses no row centre, and it would divide by zero below.
  if (low[1] == up[1]) return;
  const int first = saturate_int(low[1] + 0.5);
  // The upper end is exclusive, so two edges meeting at a vertex do not both claim the same row
  // and the crossings still pair up.
  const int last = saturate_int(up[1] + 0.5) - 1;
  if (last < first) return;
  // The limit takes effect for edges less than 1/16 of a row high, whose slopes would otherwise
  // become huge.
  const double inverse = std::min(1.0 / (up[1] - low[1]), 16.0);
  edge_record e{};
  e.dx = (up[0] - low[0]) * inverse;
  // Distance from the lower end to the first row centre: 1 - 1.2 + 0.5 = 0.3 in the example above.
  const double offset = first - low[1] + 0.5;
  e.x = offset * e.dx + low[0] + 0.5;
  if (depth) {
    e.depth_step = trunc64(inverse * (up[2] - low[2]) * depth_scale);
    e.depth = fixed_depth(low[2]) + trunc64(offset * static_cast<double>(e.depth_step));
  }
  if (colour) {
    for (int i = 0; i < 3; ++i) {
      // Slots 5 to 7 of a vertex record hold the colour.
      e.colour_step[i] = trunc64((up[5 + i] - low[5 + i]) * inverse * colour_scale);
      e.colour[i] = trunc64(low[5 + i] * colour_scale + offset * static_cast<double>(e.colour_step[i]));
    }
  }
  e.limit = last;
  const int clamped_first = std::max(first, 0);
  if (clamped_first > last) return;
  if (clamped_first != first) {
    // Rows below the buffer are stepped over at once.
    const double skip = clamped_first - first;
    e.x += skip * e.dx;
    // Depth and colour steps are zero when they were not asked for, so these additions need no
    // test.
    e.depth += trunc64(skip * static_cast<double>(e.depth_step));
    for (int i = 0; i < 3; ++i) e.colour[i] += trunc64(skip * static_cast<double>(e.colour_step[i]));
  }
  if (clamped_first >= static_cast<int>(storage.buckets.size())) return;
  storage.edges.push_back(e);
  storage.buckets[clamped_first].push_back(static_cast<int>(storage.edges.size()) - 1);
  lowest = std::min(lowest, clamped_first);
  highest = std::max(highest, last);
}

struct span_mode {
  bool depth;
  bool stipple;
  bool per_vertex;
  bool unlimited_inverse;  // the flat filler with depth test divides without the limit
};

void fill_span(pqContext& c, const edge_record& e0, const edge_record& e1, int y, const span_mode& mode,
               const unsigned char* flat) {
  const int a = saturate_int(e0.x), b = saturate_int(e1.x);
  if (a >= b) return;
  const double width = e1.x - e0.x;
  const double inverse = mode.unlimited_inverse ? 1.0 / width : std::min(1.0 / width, 16.0);
  // Distance from the left edge to the first pixel centre; in the example 2 + 1 - 2.8 = 0.2.
  const double start = a + 1 - e0.x;
  std::int64_t depth = 0, depth_slope = 0;
  std::int64_t colour[3] = {}, colour_slope[3] = {};
  if (mode.depth) {
    depth_slope = trunc64(static_cast<double>(e1.depth - e0.depth) * inverse);
    depth = e0.depth + trunc64(start * static_cast<double>(depth_slope));
  }
  if (mode.per_vertex) {
    for (int i = 0; i < 3; ++i) {
      colour_slope[i] = trunc64(static_cast<double>(e1.colour[i] - e0.colour[i]) * inverse);
      colour[i] = e0.colour[i] + trunc64(start * static_cast<double>(colour_slope[i]));
    }
  }
  const int from = std::max(a, 0), to = std::min(b, c.width);
  // Columns left of the buffer are skipped by integer multiples of the slope, which gives exactly
  // what stepping through them would.
  if (from > a) {
    const std::int64_t skip = from - a;
    depth += skip * depth_slope;
    for (int i = 0; i < 3; ++i) colour[i] += skip * colour_slope[i];
  }
  const std::uint32_t mask_row = c.polygon_stipple[y & 31];
  unsigned char* p = color_pixel(c, from, y);
  std::uint16_t* d = mode.depth ? depth_pixel(c, from, y) : nullptr;
  for (int x = from; x < to; ++x, p += 3) {
    // Column 0 is bit 31 and the pattern repeats every 32 columns, so column 33 tests bit 30.
    bool write = !mode.stipple || ((mask_row >> (31 - (x & 31))) & 1u);
    if (write && mode.depth) {
      const std::uint16_t value = stored_depth(depth);
      // An equal depth passes, so of two surfaces at the same depth the later one shows.
      if (*d >= value) {
        *d = value;
      } else {
        write = false;
      }
    }
    if (write) {
      if (mode.per_vertex) {
        for (int i = 0; i < 3; ++i) {
          // Rounded slopes can carry a colour slightly out of range, and without the clamp it
          // would wrap around in the byte.
          const std::int64_t v = colour[i] >> 19;
          p[i] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      } else {
        p[0] = flat[0];
        p[1] = flat[1];
        p[2] = flat[2];
      }
    }
    // Stepping happens for unwritten pixels too; otherwise a masked or hidden pixel would shift
    // the values of those after it.
    if (mode.depth) {
      depth += depth_slope;
      ++d;
    }
    if (mode.per_vertex) {
      for (int i = 0; i < 3; ++i) colour[i] += colour_slope[i];
    }
  }
}

}  // namespace

void release_scan_storage() {
  storage.edges = {};
  storage.active = {};
  storage.buckets = {};
}

// Growing replaces the buckets with empty ones, so this has to run before build_edge enters any
// edges.
void ensure_scan_buckets(int rows) {
  if (rows > static_cast<int>(storage.buckets.size())) storage.buckets.assign(rows, {});
}

// Enters the edges of all contours into one table, then walks the rows upwards, keeping the
// crossing edges sorted by x and filling between pairs. Because the contours share the table, a
// contour inside another cuts a hole.
int fill_polygon(pqContext& c) {
  if (!has_color_buffer(c)) return 0;
  ensure_scan_buckets(c.height);
  const bool depth = depth_testing(c);
  const bool per_vertex = polygon.per_vertex_colour;
  const span_mode mode{depth, c.enable[sw_polygon_stipple] != 0, per_vertex,
                       depth && !per_vertex && !c.enable[sw_polygon_stipple]};
  storage.edges.clear();
  // These start values leave the row loop empty when no edge survives build_edge.
  int lowest = c.height, highest = -1;
  int offset = 0;
  for (int k = 0; k < polygon.contours; ++k) {
    const int n = polygon.counts[k];
    for (int i = 0; i < n; ++i) {
      // Wraps round to close the contour: for i = 0 and n = 4 the previous vertex is 3.
      const double* previous = polygon.records + static_cast<std::size_t>(offset + (i + n - 1) % n) * vertex_slots;
      const double* current = polygon.records + static_cast<std::size_t>(offset + i) * vertex_slots;
      build_edge(previous, current, depth, per_vertex, lowest, highest);
    }
    offset += n;
  }
  highest = std::min(highest, c.height - 1);
  std::vector<int>& active = storage.active;
  active.clear();
  for (int y = lowest; y <= highest; ++y) {
    std::vector<int>& bucket = storage.buckets[y];
    // Finished edges are squeezed out in place while the remaining ones step to row y. New edges
    // join after this loop, since build_edge has already placed them at their first row.
    std::size_t kept = 0;
    for (int index : active) {
      edge_record& e = storage.edges[index];
      if (e.limit >= y) {
        e.x += e.dx;
        if (depth) e.depth += e.depth_step;
        if (per_vertex) {
          for (int i = 0; i < 3; ++i) e.colour[i] += e.colour_step[i];
        }
        active[kept++] = index;
      }
    }
    active.resize(kept);
    active.insert(active.end(), bucket.begin(), bucket.end());
    // The buckets outlive this polygon, and an index left behind would refer to the next polygon's
    // edges.
    bucket.clear();
    // Bubble sort by x keeps edges of equal x in their order.
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (std::size_t i = 1; i < active.size(); ++i) {
        if (storage.edges[active[i - 1]].x > storage.edges[active[i]].x) {
          std::swap(active[i - 1], active[i]);
          swapped = true;
        }
      }
    }
    // Crossings at 2, 5, 8 and 11 fill 2 to 5 and 8 to 11. The bound i + 1 ignores an edge left
    // without a partner.
    for (std::size_t i = 0; i + 1 < active.size(); i += 2) {
      fill_span(c, storage.edges[active[i]], storage.edges[active[i + 1]], y, mode, polygon.colour);
    }
  }
  return 0;
}

}  // namespace pq
