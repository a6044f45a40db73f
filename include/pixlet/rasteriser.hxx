// The immediate-mode software rasteriser of pixlet: contexts with colour and depth buffers,
// matrix stacks and viewing, polygons with lighting and fog, lines, points, markers and
// meshes. Every operation works on the current context and reports failures through the
// registered error callback; none throws. Choices of number formats and rounding are written
// in docs/rasteriser.md.
#pragma once

#include "pixlet/export.hxx"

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
PIXLET_API const char* pq_operation_name(int operation);
PIXLET_API const char* pq_error_text(int error);
// The callback installed at start and when null is registered; writes to standard error.
PIXLET_API void default_error_callback(int operation, int error, const char* additional);

// Contexts and plain state.
PIXLET_API int pqOpenContext(int id, int width, int height, int bits, const int* options, int count);
PIXLET_API void pqCloseContext(int id);
PIXLET_API void pqSelectContext(int id);
PIXLET_API void pqResizeContext(int width, int height);
PIXLET_API void pqRegisterErrorCallback(pqErrorCallback callback);
PIXLET_API void pqEnable(int symbol);
PIXLET_API void pqDisable(int symbol);
PIXLET_API void pqBlendFunc(int source, int destination);
PIXLET_API void pqLogicOp(int operation);
PIXLET_API void pqSelectBuffer(int draw, int display);
PIXLET_API void pqRenderMode(int symbol);
PIXLET_API void pqSetl(int symbol, int value);

// Frame buffers, clearing and frame output.
PIXLET_API void pqClearColor(double r, double g, double b, double a);
PIXLET_API void pqClearDepth(double depth);
PIXLET_API void pqClear(int bits);
PIXLET_API void pqFlush();
PIXLET_API void pqFinish();
PIXLET_API void pqFreezeFrame(int bits);

// The form in which frames are handed out: 0 bytes R G B, 1 depth floats, 2 and 3 float
// R G B. Set by the rendering back end; 0 at start. Values outside 0..3 are ignored.
PIXLET_API void pq_set_frame_output_mode(int mode);
PIXLET_API int pq_frame_output_mode();
// The integer of the back end's rendering, passed to rh_image_start with each frame; 0 at start.
PIXLET_API void pq_set_frame_render_integer(int value);

// State queries.
PIXLET_API void pqGetdv(int symbol, double* values);
PIXLET_API void pqGetlv(int symbol, int* values);
PIXLET_API void pqGetLightdv(int light, int symbol, double* values);
PIXLET_API void pqGetMaterialdv(int face, int symbol, double* values);
PIXLET_API void pqGetPolygonStipple(unsigned char* rows);
PIXLET_API void pqGetString(int symbol, const char** value);
PIXLET_API void pqIsEnabled(int symbol, int* value);

// Transforms and viewing.
PIXLET_API void pqMatrixMode(int mode);
PIXLET_API void pqLoadIdentity();
PIXLET_API void pqLoadMatrix(const double* m);
PIXLET_API void pqLoadMatrixf(const float* m);
PIXLET_API void pqMultMatrix(const double* m);
PIXLET_API void pqMultMatrixf(const float* m);
PIXLET_API void pqRotate(double angle, double x, double y, double z);
PIXLET_API void pqScale(double sx, double sy, double sz);
PIXLET_API void pqTranslate(double tx, double ty, double tz);
PIXLET_API void pqFrustum(double left, double right, double bottom, double top, double near_plane, double far_plane);
PIXLET_API void pqOrtho(double left, double right, double bottom, double top, double near_plane, double far_plane);
PIXLET_API void pqPushMatrix();
PIXLET_API void pqPopMatrix();
PIXLET_API void pqClearMatrixStack();
PIXLET_API void pqViewport(int x, int y, int width, int height);
PIXLET_API void pqScissor(int x, int y, int width, int height);
PIXLET_API void pqViewCamera(const double* from, const double* to, const double* up, double hither, double yon,
                             double size, int projection, int mirror);
PIXLET_API void pqGetTransform(int from_space, const double* p, int to_space, double* q);

// Polygons.
PIXLET_API void pqPolygon3Df(int polygon_type, int vertex_type, int count, const float* vertices,
                             const float* facet_normal);
PIXLET_API void pqPolygonSet3Df(int contours, const int* counts, int polygon_type, int vertex_type, int total,
                                const float* vertices, const float* facet_normal);
PIXLET_API void pqPolygon2Df(int vertex_type, int count, const float* vertices);
PIXLET_API void pqPolygonSet2Df(int contours, const int* counts, int vertex_type, int total, const float* vertices);
PIXLET_API void pqCullFace(int mode);
PIXLET_API void pqPolygonStipple(const unsigned char* rows);

// Fog, lights and materials.
PIXLET_API void pqFogd(int symbol, double value);
PIXLET_API void pqFogdv(int symbol, const double* values);
PIXLET_API void pqLightd(int light, int symbol, double value);
PIXLET_API void pqLightdv(int light, int symbol, const double* values);
PIXLET_API void pqLightModeldv(int symbol, const double* values);
PIXLET_API void pqMateriald(int face, int symbol, double value);
PIXLET_API void pqMaterialdv(int face, int symbol, const double* values);

// Lines, points and markers.
PIXLET_API void pqLineColor(double r, double g, double b, double a);
PIXLET_API void pqMarkerColor(double r, double g, double b, double a);
PIXLET_API void pqLineStipple(int factor, unsigned pattern);
PIXLET_API void pqMarkerSize(double size);
PIXLET_API void pqMarkerType(int type);
PIXLET_API void pqPoint2D(double x, double y);
PIXLET_API void pqPoint3D(double x, double y, double z);
PIXLET_API void pqMoveTo2D(double x, double y);
PIXLET_API void pqMoveTo3D(double x, double y, double z);
PIXLET_API void pqLineTo2D(double x, double y);
PIXLET_API void pqLineTo3D(double x, double y, double z);
PIXLET_API void pqLine2D(double x0, double y0, double x1, double y1);
PIXLET_API void pqLine3D(double x0, double y0, double z0, double x1, double y1, double z1);
PIXLET_API void pqPolyLine2Df(int vertex_type, int count, const float* vertices);
PIXLET_API void pqPolyLine3Df(int vertex_type, int count, const float* vertices);
PIXLET_API void pqMarker2D(double x, double y);
PIXLET_API void pqMarker3D(double x, double y, double z);
PIXLET_API void pqPolyMarker2Df(int vertex_type, int count, const float* vertices);
PIXLET_API void pqPolyMarker3Df(int vertex_type, int count, const float* vertices);
PIXLET_API void pqArc(double cx, double cy, double rx, double ry, double start, double end);

// Meshes and shapes.
PIXLET_API void pqPolyhedron3Df(int faces, const int* face_list, int polygon_type, int vertex_type, int vertex_count,
                                const float* vertices, const float* facet_normals);
PIXLET_API void pqQuadMesh3Df(int polygon_type, int vertex_type, int columns, int rows, const float* vertices,
                              const float* facet_normals);
PIXLET_API void pqTriStrip3Df(int polygon_type, int vertex_type, int count, const float* vertices,
                              const float* facet_normals);
PIXLET_API void pqEllipse(double cx, double cy, double rx, double ry);
PIXLET_API void pqRectangle(double x0, double y0, double x1, double y1);

// Read access to the current context's buffers, for callers that take the image directly:
// the colour buffer (3 bytes a pixel, rows from the top) and the depth buffer (16-bit values,
// rows from the bottom); null without a context or buffer.
PIXLET_API const unsigned char* pq_color_buffer();
PIXLET_API const std::uint16_t* pq_depth_buffer();
