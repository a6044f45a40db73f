// The immediate-mode software rasteriser of pixlet: contexts with colour and depth buffers,
// matrix stacks and viewing, polygons with lighting and fog, lines, points, markers and
// meshes. Every operation works on the current context and reports failures through the
// registered error callback; none throws. Choices of number formats and rounding are written
// in docs/rasteriser.md.
#pragma once

#include <cstdint>

// The id that asks pqOpenContext for any free id, and that pqCloseContext takes for "all".
// pqOpenContext answers it on failure.
constexpr int PQ_ANY_CONTEXT = static_cast<int>(0x80000003u);

// Error codes passed to the error callback.
enum pq_error_code {
  PQ_ERR_NONE = 0,
  PQ_ERR_INVALID_SYMBOL = 1,
  PQ_ERR_INVALID_VALUE = 2,
  PQ_ERR_STACK_OVERFLOW = 3,
  PQ_ERR_STACK_UNDERFLOW = 4,
  PQ_ERR_OUT_OF_MEMORY = 5,
  PQ_ERR_NO_CONTEXT = 6,
  PQ_ERR_NO_CAPABILITY = 7,
  PQ_ERR_HARDWARE = 8,
};

// Receives every report: the operation's id (0..100), the error code (0..8) and an additional
// text (possibly empty), valid until the next report.
using pqErrorCallback = void (*)(int operation, int error, const char* additional);

// The name of an operation id ("pqClear" for 4) and the text of an error code ("Stack
// Overflow" for 3); "?" outside the tables.
const char* pq_operation_name(int operation);
const char* pq_error_text(int error);
// The callback installed at start and when null is registered; writes to standard error.
void default_error_callback(int operation, int error, const char* additional);

// Contexts and plain state.
int pqOpenContext(int id, int width, int height, int bits, const int* options, int count);
void pqCloseContext(int id);
void pqSelectContext(int id);
void pqResizeContext(int width, int height);
void pqRegisterErrorCallback(pqErrorCallback callback);
void pqEnable(int symbol);
void pqDisable(int symbol);
void pqBlendFunc(int source, int destination);
void pqLogicOp(int operation);
void pqSelectBuffer(int draw, int display);
void pqRenderMode(int symbol);
void pqSetl(int symbol, int value);

// Frame buffers, clearing and frame output.
void pqClearColor(double r, double g, double b, double a);
void pqClearDepth(double depth);
void pqClear(int bits);
void pqFlush();
void pqFinish();
void pqFreezeFrame(int bits);

// The form in which frames are handed out: 0 bytes R G B, 1 depth floats, 2 and 3 float
// R G B. Set by the rendering back end; 0 at start. Values outside 0..3 are ignored.
void pq_set_frame_output_mode(int mode);
int pq_frame_output_mode();
// The integer of the back end's rendering, passed to rh_image_start with each frame; 0 at start.
void pq_set_frame_render_integer(int value);

// State queries.
void pqGetdv(int symbol, double* values);
void pqGetlv(int symbol, int* values);
void pqGetLightdv(int light, int symbol, double* values);
void pqGetMaterialdv(int face, int symbol, double* values);
void pqGetPolygonStipple(unsigned char* rows);
void pqGetString(int symbol, const char** value);
void pqIsEnabled(int symbol, int* value);

// Transforms and viewing.
void pqMatrixMode(int mode);
void pqLoadIdentity();
void pqLoadMatrix(const double* m);
void pqLoadMatrixf(const float* m);
void pqMultMatrix(const double* m);
void pqMultMatrixf(const float* m);
void pqRotate(double angle, double x, double y, double z);
void pqScale(double sx, double sy, double sz);
void pqTranslate(double tx, double ty, double tz);
void pqFrustum(double left, double right, double bottom, double top, double near_plane,
               double far_plane);
void pqOrtho(double left, double right, double bottom, double top, double near_plane,
             double far_plane);
void pqPushMatrix();
void pqPopMatrix();
void pqClearMatrixStack();
void pqViewport(int x, int y, int width, int height);
void pqScissor(int x, int y, int width, int height);
void pqViewCamera(const double* from, const double* to, const double* up, double hither,
                  double yon, double size, int projection, int mirror);
void pqGetTransform(int from_space, const double* p, int to_space, double* q);

// Polygons.
void pqPolygon3Df(int polygon_type, int vertex_type, int count, const float* vertices,
                  const float* facet_normal);
void pqPolygonSet3Df(int contours, const int* counts, int polygon_type, int vertex_type,
                     int total, const float* vertices, const float* facet_normal);
void pqPolygon2Df(int vertex_type, int count, const float* vertices);
void pqPolygonSet2Df(int contours, const int* counts, int vertex_type, int total,
                     const float* vertices);
void pqCullFace(int mode);
void pqPolygonStipple(const unsigned char* rows);

// Fog, lights and materials.
void pqFogd(int symbol, double value);
void pqFogdv(int symbol, const double* values);
void pqLightd(int light, int symbol, double value);
void pqLightdv(int light, int symbol, const double* values);
void pqLightModeldv(int symbol, const double* values);
void pqMateriald(int face, int symbol, double value);
void pqMaterialdv(int face, int symbol, const double* values);

// Lines, points and markers.
void pqLineColor(double r, double g, double b, double a);
void pqMarkerColor(double r, double g, double b, double a);
void pqLineStipple(int factor, unsigned pattern);
void pqMarkerSize(double size);
void pqMarkerType(int type);
void pqPoint2D(double x, double y);
void pqPoint3D(double x, double y, double z);
void pqMoveTo2D(double x, double y);
void pqMoveTo3D(double x, double y, double z);
void pqLineTo2D(double x, double y);
void pqLineTo3D(double x, double y, double z);
void pqLine2D(double x0, double y0, double x1, double y1);
void pqLine3D(double x0, double y0, double z0, double x1, double y1, double z1);
void pqPolyLine2Df(int vertex_type, int count, const float* vertices);
void pqPolyLine3Df(int vertex_type, int count, const float* vertices);
void pqMarker2D(double x, double y);
void pqMarker3D(double x, double y, double z);
void pqPolyMarker2Df(int vertex_type, int count, const float* vertices);
void pqPolyMarker3Df(int vertex_type, int count, const float* vertices);
void pqArc(double cx, double cy, double rx, double ry, double start, double end);

// Meshes and shapes.
void pqPolyhedron3Df(int faces, const int* face_list, int polygon_type, int vertex_type,
                     int vertex_count, const float* vertices, const float* facet_normals);
void pqQuadMesh3Df(int polygon_type, int vertex_type, int columns, int rows,
                   const float* vertices, const float* facet_normals);
void pqTriStrip3Df(int polygon_type, int vertex_type, int count, const float* vertices,
                   const float* facet_normals);
void pqEllipse(double cx, double cy, double rx, double ry);
void pqRectangle(double x0, double y0, double x1, double y1);

// Read access to the current context's buffers, for callers that take the image directly:
// the colour buffer (3 bytes a pixel, rows from the top) and the depth buffer (16-bit values,
// rows from the bottom); null without a context or buffer.
const unsigned char* pq_color_buffer();
const std::uint16_t* pq_depth_buffer();
