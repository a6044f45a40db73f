// Polygon meshes and shapes: indexed faces, quadrilateral grids, triangle strips, ellipses and
// rectangles, each broken into polygon sets for the polygon pipeline. Vertex copies go into
// buffers sized by the stride, so any stride up to 255 floats is held.
#include "pq_context.hxx"

#include <algorithm>
#include <cstring>
#include <new>

using namespace pq;

namespace {

// Takes meshes and simple shapes from the caller and hands them on one polygon set at a time. The
// mesh entry points check their arguments, let run_hook take over in device mode, grow the scratch
// buffers, then gather each face's vertices and pass them to draw_polygon_set_3d; after_primitive
// closes a completed call. The two scratch vectors are shared by the mesh calls and overwritten by
// each face. The ellipse gets its outline from arc_points and the rectangle from a local array,
// and both go to draw_polygon_set_2d.
std::vector<int> index_scratch;
std::vector<float> float_scratch;

// Growing discards the old contents, so this must come before gather. Sizes are in elements: a
// request for 18 floats on an empty buffer makes 68, and the spare 50 save some later growth.
bool grow_scratch(std::size_t floats, std::size_t indices) {
  try {
    if (float_scratch.size() < floats) float_scratch.assign(floats + 50, 0.0f);
    if (index_scratch.size() < indices) index_scratch.assign(indices + 50, 0);
  } catch (const std::bad_alloc&) {
    // Emptying both vectors makes their sizes 0, so the next call that needs them allocates again.
    float_scratch.clear();
    index_scratch.clear();
    report(current_operation, PQ_ERR_OUT_OF_MEMORY, "size request is %ld", static_cast<long>(floats * sizeof(float)));
    return false;
  }
  return true;
}

// Copies the listed vertices (stride floats each) into the float scratch buffer.
void gather(const float* vertices, int stride, const int* indices, int count) {
  // Relies on the caller for room in the scratch buffer and for indices that lie within the vertex
  // array.
  for (int i = 0; i < count; ++i) {
    std::memcpy(float_scratch.data() + static_cast<std::size_t>(i) * stride,
                vertices + static_cast<std::size_t>(indices[i]) * stride, sizeof(float) * stride);
  }
}

}  // namespace

void pqPolyhedron3Df(int faces, const int* face_list, int polygon_type, int vertex_type, int vertex_count,
                     const float* vertices, const float* facet_normals) {
  pqContext* c = context_or_report(op_polyhedron_3df);
  if (!c || !check_not_negative(op_polyhedron_3df, faces) || !check_not_negative(op_polyhedron_3df, vertex_count)) {
    return;
  }
  if (!check_symbol(op_polyhedron_3df, polygon_type, 8) || !check_symbol(op_polyhedron_3df, vertex_type, 8192) ||
      !check_stride(op_polyhedron_3df, vertex_type, 3)) {
    return;
  }
  if (c->device_mode) {
    run_hook(op_polyhedron_3df);
    return;
  }
  if (faces == 0) return;
  current_operation = op_polyhedron_3df;
  // The low byte of vertex_type is the number of floats per vertex.
  const int stride = vertex_type & 0xFF;
  int most_contours = 0, most_vertices = 0;
  const int* p = face_list;
  // Each face is a contour count, then for each contour its length n and n indices: 1, 3, 0, 1, 2
  // is one triangle. This first pass finds the largest face and rejects negative lengths before
  // anything is drawn.
  for (int f = 0; f < faces; ++f) {
    const int contours = *p++;
    int total = 0;
    for (int k = 0; k < contours; ++k) {
      const int n = *p++;
      if (n < 0) {
        report(op_polyhedron_3df, PQ_ERR_INVALID_VALUE, "%ld is negative", static_cast<long>(n));
        return;
      }
      total += n;
      p += n;
    }
    most_contours = std::max(most_contours, contours);
    most_vertices = std::max(most_vertices, total);
  }
  // Sized for the largest face, so the second pass can write contour lengths and vertices without
  // growing again.
  if (!grow_scratch(static_cast<std::size_t>(most_vertices) * stride, static_cast<std::size_t>(most_contours))) return;
  p = face_list;
  const float* normal = facet_normals;
  std::vector<int> indices;
  for (int f = 0; f < faces; ++f) {
    const int contours = *p++;
    indices.clear();
    for (int k = 0; k < contours; ++k) {
      const int n = *p++;
      if (n < 0) {
        report(op_polyhedron_3df, PQ_ERR_INVALID_VALUE, "%ld is negative", static_cast<long>(n));
        return;
      }
      index_scratch[k] = n;
      for (int i = 0; i < n; ++i) {
        const int index = p[i];
        // An index outside the vertex array would read foreign memory: the face is skipped.
        if (index < 0 || index >= vertex_count) {
          report(op_polyhedron_3df, PQ_ERR_INVALID_VALUE, "%ld is out of bounds", static_cast<long>(index));
          // Ends the whole call: earlier faces have already gone to draw_polygon_set_3d, while
          // later ones and after_primitive are not reached.
          return;
        }
        indices.push_back(index);
      }
      p += n;
    }
    gather(vertices, stride, indices.data(), static_cast<int>(indices.size()));
    draw_polygon_set_3d(*c, op_polyhedron_3df, contours, index_scratch.data(), polygon_type, vertex_type,
                        static_cast<int>(indices.size()), float_scratch.data(), normal);
    // Bit 1 of polygon_type means one normal of three floats per face; without it the same pointer
    // is passed for each face.
    if ((polygon_type & 1) && normal) normal += 3;
  }
  after_primitive(*c, op_polyhedron_3df);
}

void pqQuadMesh3Df(int polygon_type, int vertex_type, int columns, int rows, const float* vertices,
                   const float* facet_normals) {
  pqContext* c = context_or_report(op_quad_mesh_3df);
  if (!c || !check_symbol(op_quad_mesh_3df, polygon_type, 8) || !check_not_negative(op_quad_mesh_3df, columns) ||
      !check_not_negative(op_quad_mesh_3df, rows) || !check_symbol(op_quad_mesh_3df, vertex_type, 8192) ||
      !check_stride(op_quad_mesh_3df, vertex_type, 3)) {
    return;
  }
  if (c->device_mode) {
    run_hook(op_quad_mesh_3df);
    return;
  }
  if (columns < 2 || rows < 2) return;
  current_operation = op_quad_mesh_3df;
  const int stride = vertex_type & 0xFF;
  if (!grow_scratch(static_cast<std::size_t>(4) * stride, 0)) return;
  // Each cell is passed on as a polygon of its own with bit 0x1000 cleared; the low byte is
  // untouched, so the stride still holds.
  const int cell_type = vertex_type & ~0x1000;
  const float* normal = facet_normals;
  const int four = 4;
  for (int j = 0; j + 1 < rows; ++j) {
    for (int i = 0; i + 1 < columns; ++i) {
      // Vertices are stored row by row and the corners run round the cell, not in storage order:
      // with 3 columns, j = 0 and i = 1 give 1, 2, 5, 4. The loop limits keep them inside the
      // grid.
      const int corners[4] = {j * columns + i, j * columns + i + 1, (j + 1) * columns + i + 1, (j + 1) * columns + i};
      gather(vertices, stride, corners, 4);
      draw_polygon_set_3d(*c, op_quad_mesh_3df, 1, &four, polygon_type, cell_type, 4, float_scratch.data(), normal);
      if ((polygon_type & 1) && normal) normal += 3;
    }
  }
  after_primitive(*c, op_quad_mesh_3df);
}

void pqTriStrip3Df(int polygon_type, int vertex_type, int count, const float* vertices, const float* facet_normals) {
  pqContext* c = context_or_report(op_tri_strip_3df);
  if (!c || !check_symbol(op_tri_strip_3df, polygon_type, 8) || !check_symbol(op_tri_strip_3df, vertex_type, 8192) ||
      !check_stride(op_tri_strip_3df, vertex_type, 3) || !check_not_negative(op_tri_strip_3df, count)) {
    return;
  }
  if (c->device_mode) {
    run_hook(op_tri_strip_3df);
    return;
  }
  if (count < 3) return;
  current_operation = op_tri_strip_3df;
  const int stride = vertex_type & 0xFF;
  if (!grow_scratch(static_cast<std::size_t>(3) * stride, 0)) return;
  const int triangle_type = vertex_type & ~0x1000;
  const float* normal = facet_normals;
  int type = polygon_type;
  const int three = 3;
  // Each triangle shares two vertices with the one before, so count vertices give count - 2
  // triangles.
  for (int k = 0; k + 2 < count; ++k) {
    const int corners[3] = {k, k + 1, k + 2};
    gather(vertices, stride, corners, 3);
    draw_polygon_set_3d(*c, op_tri_strip_3df, 1, &three, type, triangle_type, 3, float_scratch.data(), normal);
    if (polygon_type & 1) {
      if (normal) normal += 3;
    } else {
      // Taking corners as k, k + 1, k + 2 reverses the turning direction at every step, so without
      // facet normals bit 2 alternates along with it: a polygon_type of 4 gives 4, 6, 4, 6.
      type ^= 2;
    }
  }
  after_primitive(*c, op_tri_strip_3df);
}

void pqEllipse(double cx, double cy, double rx, double ry) {
  pqContext* c = context_or_report(op_ellipse);
  if (!c) return;
  // Written as a negated comparison so that NaN is refused along with zero and negative radii.
  if (!(rx > 0.0) || !(ry > 0.0)) {
    report(op_ellipse, PQ_ERR_INVALID_VALUE, "%lf is out of bounds", !(rx > 0.0) ? rx : ry);
    return;
  }
  if (c->device_mode) {
    run_hook(op_ellipse);
    return;
  }
  // Must be set before arc_points, which reports a failed allocation under current_operation.
  current_operation = op_ellipse;
  // Kept between calls so that its storage is reused; count tells how much of it belongs to this
  // ellipse.
  static std::vector<float> points;
  int count = 0;
  if (arc_points(*c, cx, cy, rx, ry, 0.0, 360.0, /*with_z=*/false, points, count) != 0 || count < 2) return;
  // The point at 360 degrees repeats the one at 0, so it is left out: 10 points make 9 corners.
  const int corners = count - 1;
  draw_polygon_set_2d(*c, op_ellipse, 1, &corners, 2, corners, points.data());
  after_primitive(*c, op_ellipse);
}

void pqRectangle(double x0, double y0, double x1, double y1) {
  pqContext* c = context_or_report(op_rectangle);
  if (!c) return;
  if (c->device_mode) {
    run_hook(op_rectangle);
    return;
  }
  // The corners go round the outline starting at (x0, y0). The coordinates are not sorted, so
  // swapping just x0 and x1 reverses the turning direction.
  const float corners[8] = {float(x0), float(y0), float(x1), float(y0), float(x1), float(y1), float(x0), float(y1)};
  const int four = 4;
  draw_polygon_set_2d(*c, op_rectangle, 1, &four, 2, 4, corners);
  after_primitive(*c, op_rectangle);
}
