// The polygon pipeline: facet normal, facing and culling, transformation to the window,
// trivial rejection, shading, clipping and the perspective divide, then the fill with its
// edge passes. Also the polygon front ends and the cull and stipple settings.
#include "pq_context.hxx"

#include <cmath>
#include <cstring>

namespace pq {

// `records` does not own its memory. It points into `working` after set_polygon and into the
// clipper's storage after a clip that leaves something, so code that runs after clipping must go
// through `polygon` and not through `working`.
polygon_in_progress polygon;

namespace {

// Reused from one polygon to the next and only ever enlarged here, so slots that the current
// polygon has not written still hold old values.
std::vector<double> working;

// Growing may move the storage, which is why stage_polygon calls this before it fills the records
// and takes their address only afterwards.
bool grow_working(std::size_t records) {
  const std::size_t needed = records * vertex_slots;
  if (working.size() >= needed) return true;
  try {
    working.resize(needed);
  } catch (const std::bad_alloc&) {
    report(current_operation, PQ_ERR_OUT_OF_MEMORY, "size request is %ld",
           static_cast<long>(needed * sizeof(double)));
    return false;
  }
  return true;
}

// A zero vector, such as the normal of three vertices in a line, is left as it is to avoid
// dividing by zero.
void normalise(double* v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length != 0.0) {
    for (int i = 0; i < 3; ++i) v[i] /= length;
  }
}

// Borrows the caller's arrays for the length of one call. `total` has to equal the sum of
// `counts`, since the vertices are read by `total` but walked by contour later.
struct vertex_stage_input {
  int contours;
  const int* counts;
  int total;
  int stride;
  const float* vertices;
  bool three_d;
  int vertex_type;
};

// Transforms the vertices into the working records; answers the OR and AND of the outcodes.
void transform_records(pqContext& c, const vertex_stage_input& in, int& code_or, int& code_and) {
  code_or = 0;
  // All bits start set so that the first vertex decides. Codes 1 and 3 give an OR of 3, meaning
  // two planes are involved, and an AND of 1, meaning both vertices lie outside the same plane.
  // With no vertices the AND would stay non-zero, but the callers return early for that.
  code_and = ~0;
  bool unplaceable = false;
  const bool z_bits = in.three_d || c.clip_depth;
  for (int i = 0; i < in.total; ++i) {
    const float* v = in.vertices + static_cast<std::size_t>(i) * in.stride;
    const double p[3] = {v[0], v[1], in.three_d ? v[2] : 0.0};
    segment_end e;
    transform_vertex(c, p, in.three_d, e);
    double* r = working.data() + static_cast<std::size_t>(i) * vertex_slots;
    r[0] = e.x;
    r[1] = e.y;
    r[2] = e.z;
    r[3] = e.w;
    // Slot 4 is the edge flag. Every edge is drawn unless the 3D road overwrites this with the
    // caller's flags.
    r[4] = 1.0;
    const int code = outcode(c, e, z_bits);
    code_or |= code;
    code_and &= code;
    if (!finite_end(e)) unplaceable = true;
  }
  // A vertex without a finite position leaves the polygon nowhere to be drawn: it is rejected
  // as if it lay outside a plane.
  if (unplaceable) code_and |= 0x10;
}

// Also takes `polygon` back from the clipper, whose storage it may still point to after the
// previous polygon.
void set_polygon(const vertex_stage_input& in) {
  polygon.contours = in.contours;
  polygon.counts.assign(in.counts, in.counts + in.contours);
  polygon.total = in.total;
  polygon.records = working.data();
}

// Lists the record slots the clipper must carry to new vertices: 0-1 position, 2 depth, 3 w, 4
// edge flag, 5-7 colour. Neighbouring runs of one kind are merged, so depth, w, edges and colour
// together give {0,4,1}, {4,1,0}, {5,3,1}. The edge flag is copied because a value between 0 and 1
// would have no meaning. Slots left out here must not be read after clipping.
std::vector<attribute_run> clip_runs(const pqContext& c, bool edges, bool per_vertex, bool depth) {
  std::vector<attribute_run> runs{{0, 2, 1}};
  auto append = [&](attribute_run r) {
    attribute_run& last = runs.back();
    if (last.kind == r.kind && last.first + last.count == r.first) {
      last.count += r.count;
    } else {
      runs.push_back(r);
    }
  };
  if (depth) append({2, 1, 1});
  if (c.projective) append({3, 1, 1});
  if (edges) append({4, 1, 0});
  if (per_vertex) append({5, 3, 1});
  return runs;
}

// Reads x and y as window pixels, so it has to run after the perspective divide.
void grow_area_by_records(pqContext& c) {
  if (!c.track_dirty) return;
  for (int i = 0; i < polygon.total; ++i) {
    const double* r = polygon.records + static_cast<std::size_t>(i) * vertex_slots;
    grow_drawn_area(c, saturate_int(r[0]), saturate_int(r[1]));
  }
}

// Clipping, divide, fill and edges, shared by the 2D and 3D roads. Answers nothing; sets the
// polygon status.
void finish_polygon(pqContext& c, int code_or, bool edges, const unsigned char* edge_colour) {
  const bool depth = depth_testing(c);
  if (code_or) {
    // Clipping works on the records before the divide, while x, y, z and w can still be
    // interpolated linearly.
    if (clip_polygon(c, code_or, clip_runs(c, edges, polygon.per_vertex_colour, depth), edges)) {
      c.polygon_status |= 0x08;
      return;
    }
    c.polygon_status |= 0x02;
  } else {
    c.polygon_status |= 0x01;
  }
  // Comes after the status bits are set, so a skipped polygon still reports whether it was inside,
  // clipped or removed.
  if (c.skip_polygons) return;
  if (c.projective) {
    for (int i = 0; i < polygon.total; ++i) {
      double* r = polygon.records + static_cast<std::size_t>(i) * vertex_slots;
      // A w of zero leaves the coordinates undivided.
      const double inverse_w = r[3] != 0.0 ? 1.0 / r[3] : 1.0;
      r[0] *= inverse_w;
      r[1] *= inverse_w;
      // Only with depth testing was z among the slots handed to the clipper, so otherwise it is
      // left untouched.
      if (depth) r[2] *= inverse_w;
    }
  }
  if (depth && edges) {
    // The order matters: the first pass protects the visible edge pixels with depth 0, the fill
    // then fails its depth test there, and the last pass puts the real depths in. Filling first
    // would let the fill's own depths compete with the edges.
    edge_pass(c, edge_depth_tested, edge_colour);
    fill_polygon(c);
    edge_pass(c, edge_depth_only, edge_colour);
  } else if (depth) {
    fill_polygon(c);
  } else {
    fill_polygon(c);
    // With no depth test the edges simply go on top, so they must follow the fill.
    if (edges) edge_pass(c, edge_plain, edge_colour);
  }
  grow_area_by_records(c);
}

// The facet normal: supplied, or from the first three vertices (reversed for clockwise
// polygons), or +z for a first contour of fewer than 3 vertices.
void facet_normal_of(int polygon_type, int first_count, int stride, const float* vertices,
                     const float* supplied, double* n, bool& renormalise) {
  n[0] = n[1] = 0.0;
  n[2] = 1.0;
  if (polygon_type & 1) {
    for (int i = 0; i < 3; ++i) n[i] = supplied[i];
    renormalise = !(polygon_type & 4);
    return;
  }
  if (first_count < 3) return;
  const float* p0 = vertices;
  const float* p1 = vertices + stride;
  const float* p2 = vertices + 2 * stride;
  const double a[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
  const double b[3] = {double(p2[0]) - p1[0], double(p2[1]) - p1[1], double(p2[2]) - p1[2]};
  const double* u = (polygon_type & 2) ? b : a;
  const double* v = (polygon_type & 2) ? a : b;
  n[0] = u[1] * v[2] - u[2] * v[1];
  n[1] = u[2] * v[0] - u[0] * v[2];
  n[2] = u[0] * v[1] - u[1] * v[0];
}

// Facing in world coordinates: towards the view point under a projective window matrix,
// against the view direction otherwise. A facet seen exactly edge-on is back-facing.
bool is_back_facing(const pqContext& c, const float* vertices, const double* n) {
  if (c.projective) {
    double p0[3] = {vertices[0], vertices[1], vertices[2]};
    const matrix_entry& model = c.model_stack[c.model_stack_top];
    // The normal passed in is already in world coordinates, so the first vertex has to be brought
    // there too.
    if (!model.identity) transform_point(p0, model.m, p0);
    const double d = (c.view_point[0] - p0[0]) * n[0] + (c.view_point[1] - p0[1]) * n[1] +
                     (c.view_point[2] - p0[2]) * n[2];
    // Written as a negation so that a NaN counts as back-facing too. With the view point at
    // (0,0,5), a vertex at the origin and the normal (0,0,1), d is 5 and the facet faces front.
    return !(d > 0.0);
  }
  return c.view_direction[0] * n[0] + c.view_direction[1] * n[1] + c.view_direction[2] * n[2] >= 0.0;
}

// Transforms the vertex records into the working buffer and sets the polygon in progress up
// from them. False when the buffer cannot grow or when every vertex lies outside one clip
// plane (which sets status bit 0x10); `code_or` gathers the outcodes of all vertices.
bool stage_polygon(pqContext& c, const vertex_stage_input& in, int& code_or) {
  if (!grow_working(static_cast<std::size_t>(in.total))) return false;
  int code_and = 0;
  transform_records(c, in, code_or, code_and);
  if (code_and) {
    c.polygon_status |= 0x10;
    return false;
  }
  // Reached only for a polygon that goes on, so a rejected one leaves `polygon` unchanged.
  set_polygon(in);
  return true;
}

}  // namespace

void draw_polygon_set_3d(pqContext& c, int operation, int contours, const int* counts,
                         int polygon_type, int vertex_type, int total, const float* vertices,
                         const float* facet_normal) {
  // Set first because grow_working reports a failure under this operation.
  current_operation = operation;
  if (total <= 0 || contours <= 0 || !vertices) return;
  const int stride = vertex_type & 0xFF;
  // Without a normal array the facet normal is computed from the vertices.
  if (!facet_normal) polygon_type &= ~1;
  // Leaves before facing is worked out, so this road uses the edge colour of side 0 and does not
  // consult the cull switch. Depth-extent mode needs the vertices' depths and so takes the full
  // road.
  if (c.edges_only_same && !c.enable[sw_depth_extent]) {
    draw_outline(c, contours, counts, vertex_type, vertices, true, c.side[0].edge.bytes);
    return;
  }
  double n[3];
  bool renormalise = true;
  facet_normal_of(polygon_type, counts[0], stride, vertices, facet_normal, n, renormalise);
  const matrix_entry& model = model_top(c);
  if (!model.identity) {
    // Normals go through the transposed inverse to stay perpendicular to the facet under uneven
    // scaling: with x doubled, (1,1,0) becomes (0.5,1,0). That changes the length, even of a
    // normal supplied with unit length.
    transform_transposed3(model.inverse, n, n);
    renormalise = true;
  }
  const bool back_facing = is_back_facing(c, vertices, n);
  // Cull mode 0 drops front-facing polygons and mode 1 back-facing ones.
  if (c.enable[sw_cull] && ((c.cull_mode == 0 && !back_facing) || (c.cull_mode == 1 && back_facing))) {
    c.polygon_status |= 0x04;
    return;
  }
  const int side = back_facing ? 1 : 0;
  if (c.enable[sw_hollow] && !c.enable[sw_depth_extent]) {
    if (c.enable[sw_edges]) draw_outline(c, contours, counts, vertex_type, vertices, true, c.side[side].edge.bytes);
    return;
  }
  // Left until here because facing depends only on the sign of a dot product, so culled and hollow
  // polygons are spared the square root.
  if (renormalise) normalise(n);
  if (back_facing) {
    // Shading gets a normal that points to the viewer's side; `side` has already recorded which
    // face it is.
    for (double& v : n) v = -v;
  }
  const vertex_stage_input in{contours, counts, total, stride, vertices, true, vertex_type};
  int code_or = 0;
  if (!stage_polygon(c, in, code_or)) return;
  // This mode measures and draws nothing: it widens the context's depth range by the vertices that
  // remain after clipping. From the initial range of min 1 and max 0, a first z of 0.4 sets both
  // bounds.
  if (c.enable[sw_depth_extent]) {
    polygon.per_vertex_colour = false;
    if (code_or && clip_polygon(c, code_or, clip_runs(c, false, false, true), false)) {
      c.polygon_status |= 0x08;
      return;
    }
    for (int i = 0; i < polygon.total; ++i) {
      const double* r = polygon.records + static_cast<std::size_t>(i) * vertex_slots;
      // finish_polygon is not reached on this road, so the perspective divide of z happens here.
      const double z = c.projective && r[3] != 0.0 ? r[2] / r[3] : r[2];
      if (z < c.depth_extent_min) c.depth_extent_min = z;
      if (z > c.depth_extent_max) c.depth_extent_max = z;
    }
    return;
  }
  const bool edges = c.enable[sw_edges] != 0;
  if (edges && (vertex_type & 0x1000)) {
    // Must come after stage_polygon, which sets every flag to 1, and before clipping, which copies
    // the flags to new records and moves `polygon` away from `working`.
    for (int i = 0; i < total; ++i) working[static_cast<std::size_t>(i) * vertex_slots + 4] = vertices[static_cast<std::size_t>(i) * stride + stride - 1];
  }
  // Runs on the whole polygon before it is clipped: finish_polygon reads `per_vertex_colour` and,
  // when it is set, has the clipper interpolate the colours in slots 5-7.
  shade_polygon(c, side, polygon_type, vertex_type, vertices, stride, n, back_facing);
  finish_polygon(c, code_or, edges, c.side[side].edge.bytes);
}

// The 2D road has no normal, facing, culling or lighting: it takes side 0 throughout and fills
// with that side's diffuse colour.
void draw_polygon_set_2d(pqContext& c, int operation, int contours, const int* counts,
                         int vertex_type, int total, const float* vertices) {
  current_operation = operation;
  if (total <= 0 || contours <= 0 || !vertices) return;
  const int stride = vertex_type & 0xFF;
  if (c.enable[sw_hollow]) {
    // Passing the bare stride drops the edge-flag bit of the vertex type, so all edges are drawn.
    if (c.enable[sw_edges]) draw_outline(c, contours, counts, stride, vertices, false, c.side[0].edge.bytes);
    return;
  }
  const vertex_stage_input in{contours, counts, total, stride, vertices, false, stride};
  int code_or = 0;
  if (!stage_polygon(c, in, code_or)) return;
  polygon.per_vertex_colour = false;
  std::memcpy(polygon.colour, c.side[0].diffuse.bytes, 4);
  finish_polygon(c, code_or, c.enable[sw_edges] != 0, c.side[0].edge.bytes);
}

}  // namespace pq

using namespace pq;

namespace {

// The contour counts must be non-negative and add up to the total, or the vertex array would
// be read beyond its end.
bool check_counts(int operation, int contours, const int* counts, int total) {
  long sum = 0;
  for (int k = 0; k < contours; ++k) {
    if (counts[k] < 0) {
      report(operation, PQ_ERR_INVALID_VALUE, "%ld is negative", static_cast<long>(counts[k]));
      return false;
    }
    sum += counts[k];
  }
  if (sum == total) return true;
  report(operation, PQ_ERR_INVALID_VALUE, "%ld is out of bounds", sum);
  return false;
}

}  // namespace

void pqPolygon3Df(int polygon_type, int vertex_type, int count, const float* vertices,
                  const float* facet_normal) {
  pqContext* c = context_or_report(op_polygon_3df);
  if (!c || !check_symbol(op_polygon_3df, polygon_type, 8) || !check_not_negative(op_polygon_3df, count) ||
      !check_symbol(op_polygon_3df, vertex_type, 8192) || !check_stride(op_polygon_3df, vertex_type, 3)) {
    return;
  }
  // In device mode the hook takes the place of the software drawing, and after_primitive is not
  // called.
  if (c->device_mode) {
    run_hook(op_polygon_3df);
    return;
  }
  // The single count doubles as a contour array of length one and as the total, so the two agree
  // without check_counts.
  draw_polygon_set_3d(*c, op_polygon_3df, 1, &count, polygon_type, vertex_type, count, vertices, facet_normal);
  after_primitive(*c, op_polygon_3df);
}

void pqPolygonSet3Df(int contours, const int* counts, int polygon_type, int vertex_type, int total,
                     const float* vertices, const float* facet_normal) {
  pqContext* c = context_or_report(op_polygon_set_3df);
  if (!c || !check_not_negative(op_polygon_set_3df, contours)) return;
  // An empty set ends here, before the other arguments are checked and without a call to
  // after_primitive.
  if (contours == 0) return;
  if (!check_symbol(op_polygon_set_3df, polygon_type, 8) || !check_not_negative(op_polygon_set_3df, total) ||
      !check_symbol(op_polygon_set_3df, vertex_type, 8192) || !check_stride(op_polygon_set_3df, vertex_type, 3) ||
      !check_counts(op_polygon_set_3df, contours, counts, total)) {
    return;
  }
  if (c->device_mode) {
    run_hook(op_polygon_set_3df);
    return;
  }
  draw_polygon_set_3d(*c, op_polygon_set_3df, contours, counts, polygon_type, vertex_type, total, vertices,
                      facet_normal);
  after_primitive(*c, op_polygon_set_3df);
}

void pqPolygon2Df(int vertex_type, int count, const float* vertices) {
  pqContext* c = context_or_report(op_polygon_2df);
  if (!c || !check_symbol(op_polygon_2df, vertex_type, 8192) || !check_stride(op_polygon_2df, vertex_type, 2) ||
      !check_not_negative(op_polygon_2df, count)) {
    return;
  }
  if (c->device_mode) {
    run_hook(op_polygon_2df);
    return;
  }
  draw_polygon_set_2d(*c, op_polygon_2df, 1, &count, vertex_type, count, vertices);
  after_primitive(*c, op_polygon_2df);
}

void pqPolygonSet2Df(int contours, const int* counts, int vertex_type, int total, const float* vertices) {
  pqContext* c = context_or_report(op_polygon_set_2df);
  // With no contours the checks still apply, so `total` must be 0; the drawing call then does
  // nothing, but after_primitive still runs.
  if (!c || !check_not_negative(op_polygon_set_2df, contours) ||
      !check_symbol(op_polygon_set_2df, vertex_type, 8192) || !check_stride(op_polygon_set_2df, vertex_type, 2) ||
      !check_not_negative(op_polygon_set_2df, total) || !check_counts(op_polygon_set_2df, contours, counts, total)) {
    return;
  }
  if (c->device_mode) {
    run_hook(op_polygon_set_2df);
    return;
  }
  draw_polygon_set_2d(*c, op_polygon_set_2df, contours, counts, vertex_type, total, vertices);
  after_primitive(*c, op_polygon_set_2df);
}

void pqCullFace(int mode) {
  pqContext* c = context_or_report(op_cull_face);
  if (!c) return;
  if (mode != 0 && mode != 1) {
    report_invalid_symbol(op_cull_face, mode);
    return;
  }
  // Stored before the hook runs. It takes effect in the 3D road only while the cull switch is on.
  c->cull_mode = mode;
  if (c->device_mode) run_hook(op_cull_face);
}

void pqPolygonStipple(const unsigned char* rows) {
  pqContext* c = context_or_report(op_polygon_stipple);
  if (!c) return;
  if (!rows) {
    // Called only for the error it reports on a null array.
    values_given(op_polygon_stipple, rows);
    return;
  }
  // Each row is four bytes, most significant first: column 0 is bit 31 of the row's mask.
  for (int r = 0; r < 32; ++r) {
    // Each byte is widened to 32 bits unsigned before the shift, since a plain byte would be
    // promoted to signed int and could overflow at 24 bits. Bytes 80 00 00 01 (hex) give
    // 0x80000001, which sets columns 0 and 31. The caller must supply 128 bytes.
    c->polygon_stipple[r] = (std::uint32_t(rows[4 * r]) << 24) | (std::uint32_t(rows[4 * r + 1]) << 16) |
                            (std::uint32_t(rows[4 * r + 2]) << 8) | std::uint32_t(rows[4 * r + 3]);
  }
  // Unlike in pqCullFace, the hook runs whether or not device mode is on.
  run_hook(op_polygon_stipple);
}
