// The rasteriser's context record, its module state and the helpers shared by the operation
// files. Every pq operation works on `current_context`; reports go through `pq_report`.
#pragma once

#include "pixlet/rasteriser.hxx"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pq {

// Operation ids (index into the name table).
enum operation_id {
  op_null = 0, op_arc = 2, op_blend_func = 3, op_clear = 4, op_clear_color = 6,
  op_clear_depth = 7, op_clear_matrix_stack = 8, op_close_context = 9, op_cull_face = 10,
  op_disable = 11, op_select_buffer = 12, op_ellipse = 13, op_enable = 14, op_finish = 15,
  op_flush = 16, op_fogd = 17, op_fogdv = 18, op_freeze_frame = 19, op_frustum = 20,
  op_getdv = 21, op_getlv = 22, op_get_lightdv = 23, op_get_materialdv = 24,
  op_get_polygon_stipple = 25, op_get_string = 26, op_is_enabled = 27, op_lightd = 28,
  op_lightdv = 29, op_light_modeldv = 30, op_line_2d = 31, op_line_3d = 32,
  op_line_color = 33, op_line_stipple = 34, op_line_to_2d = 35, op_line_to_3d = 36,
  op_load_identity = 37, op_load_matrixf = 38, op_logic_op = 39, op_marker_2d = 40,
  op_marker_3d = 41, op_marker_color = 42, op_marker_size = 43, op_marker_type = 44,
  op_materiald = 45, op_materialdv = 46, op_matrix_mode = 47, op_move_to_2d = 48,
  op_move_to_3d = 49, op_mult_matrixf = 50, op_open_context = 51, op_ortho = 52,
  op_polygon_stipple = 53, op_polygon_2df = 54, op_polygon_3df = 55, op_polygon_set_2df = 56,
  op_polygon_set_3df = 57, op_polyhedron_3df = 58, op_poly_line_2df = 59,
  op_poly_line_3df = 60, op_poly_marker_2df = 61, op_poly_marker_3df = 62,
  op_pop_matrix = 63, op_push_matrix = 64, op_quad_mesh_3df = 65, op_rectangle = 66,
  op_register_error_callback = 67, op_render_mode = 68, op_scissor = 69,
  op_select_context = 70, op_tri_strip_3df = 71, op_view_camera = 72, op_viewport = 73,
  op_resize_context = 74, op_rotate = 75, op_scale = 76, op_translate = 77,
  op_get_transform = 78, op_point_2d = 79, op_point_3d = 80, op_load_matrix = 81,
  op_mult_matrix = 82, op_setl = 100,
};

// Enable switches.
enum switch_id {
  sw_cull = 1, sw_depth_test = 2, sw_fog = 4, sw_depth_extent = 5, sw_output_each = 6,
  sw_lighting = 7, sw_line_stipple = 8, sw_logic_op = 9, sw_edges = 11, sw_hollow = 12,
  sw_polygon_stipple = 13, sw_scissor = 14, sw_per_vertex_shading = 15,
};

// Capability bits of a context.
enum capability_bit {
  cap_device = 1, cap_color_buffer = 2, cap_no_effect = 4, cap_depth_buffer = 8,
  cap_per_vertex_shading = 0x10, cap_accum_buffer = 0x20,
};

constexpr int stack_depth = 33;
constexpr int light_count = 16;
constexpr int marker_type_count = 9;
constexpr int vertex_slots = 59;  // doubles in one working vertex record

// Window depth z in 0..1 to the 32-bit fixed-point depth; the stored 16-bit value is >> 15.
constexpr double depth_scale = 2147450879.999;
constexpr double depth_bias = 32768.0;
// Radians per degree as the rasteriser uses it (slightly above pi / 180).
constexpr double degrees_to_radians = 0.017453292519943334;

struct colour_record {
  double rgba[4] = {1, 1, 1, 1};
  double largest = 1.0;     // largest of R, G, B, or 1.0 when not above 1
  double scaled[3] = {1, 1, 1};  // RGB / largest when largest > 1
  double alpha = 1.0;
  unsigned char bytes[4] = {255, 255, 255, 255};
};

struct matrix_entry {
  double m[16];
  double inverse[16];
  int identity;
};

// One stage of a side's lighting program (see lighting.cpp).
struct lighting_stage {
  int kind;
  int light;  // index of the light the stage belongs to, or -1
};

struct side_record {
  colour_record ambient_reflectance;
  double base[3] = {0.2, 0.2, 0.2};
  colour_record diffuse;
  colour_record specular;
  colour_record edge;
  double shininess = 0.0;
  int specular_on = 0;
  int position_independent = 1;
  int one_colour_per_polygon = 1;
  int pipeline_stale = 1;
  int base_stage = 0;
  int needs_view_vector = 0;
  std::vector<lighting_stage> program;
};

struct light_record {
  int on = 0;
  colour_record colour;
  double position[4] = {0, 0, 1, 0};
  double direction[3] = {0, 0, 1};
  double spot_direction[3] = {0, 0, -1};
  double spot_exponent = 0.0;
  double spot_cutoff = 180.0;
  double spot_spread = 0.0;
  double cos_cutoff = -1.0;
  double inner_cos = 1.0;
  double spread_scale = 0.0;
  double attenuation[3] = {1.0, 0.0, 0.0};
  int resume[2] = {0, 0};
};

struct marker_shape {
  int box_stale = 1;
  int vertices_stale = 1;
  int box[4] = {0, 0, 0, 0};
  int count = 0;
  std::vector<double> vertices;  // count x (x, y, pen)
};

struct pqContext {
  pqContext* ring_next = nullptr;
  pqContext* ring_prev = nullptr;
  int matrix_mode = 2;
  matrix_entry model_stack[stack_depth];
  int model_stack_top = 0;
  matrix_entry view_stack[stack_depth];
  int view_stack_top = 0;
  double viewport_low[3] = {0, 0, 0};
  double viewport_high[3] = {0, 0, 1};
  double viewport_size[3] = {0, 0, 1};
  double viewport_scale[3] = {0, 0, 0.5};
  double viewport_offset[3] = {0, 0, 0.5};
  double window_matrix[16];
  double window_inverse[16];
  int clip_depth = 0;
  int projective = 0;
  double view_direction[3] = {0, 0, 1};
  double view_point[3] = {0, 0, 0};
  double scissor_low[2] = {0, 0};
  double scissor_high[2] = {0, 0};
  double clip_box[6] = {0, 0, 0, 0, 0, 1};
  double clip_extent[3] = {0, 0, 1};
  int clip_pixels[6] = {0, 0, 0, -1, -1, 0};
  colour_record ambient;
  int ambient_nonzero = 1;
  int blend_src = 2;
  int blend_dst = 5;
  int polygon_status = 0;
  double clear_color[4] = {0, 0, 0, 0};
  double accum_clear_color[4] = {0, 0, 0, 0};
  double clear_depth = 1.0;
  int cull_mode = 1;
  int draw_buffer = 0;
  int display_buffer = 0;
  double fog_color[4] = {0, 0, 0, 0};
  double fog_density = 1.0;
  double fog_density_term = 1.0;
  double fog_start = 0.0;
  double fog_end = 1.0;
  int fog_mode = 1;
  double fog_scale = 1.0;
  int line_stipple_factor = 1;
  unsigned line_stipple_pattern = 0xFFFF;
  colour_record line_color;
  int logic_op = 3;
  colour_record marker_color;
  double marker_size = 1.0;
  double marker_unit = 3.0;
  double marker_size_pixels = 3.0;
  int marker_type = 2;
  int color_write_off = 0;
  int skip_polygons = 0;
  std::uint32_t polygon_stipple[32];
  int render_mode_symbol = 0;
  double depth_extent_min = 1.0;
  double depth_extent_max = 0.0;
  colour_record text_color;
  int text_align_h = 0;
  int text_align_v = 0;
  double text_axis[3] = {1, 0, 0};
  double text_up[3] = {0, 1, 0};
  const int* text_font = nullptr;
  side_record side[2];
  light_record light[light_count];
  int active_lights[light_count + 1];  // indices of switched-on lights, ended by -1
  int enabled_mask = 0;
  int enable[16] = {};
  double pen[3] = {0, 0, 0};
  marker_shape markers[marker_type_count];
  int last_enable = 0;
  int last_clear = 0;
  int last_param = 0;
  int last_light = 0;
  int last_face = 0;
  int capabilities = 0;
  int device_capabilities = 0;
  int device_mode = 0;
  int color_depth = 24;
  int option_flag = 0;
  int context_id = 0;
  int edges_only_same = 0;
  int lights_directional = 1;
  int device_ready = 0;
  int width = 0;
  int height = 0;
  int pixel_count = 0;
  std::vector<unsigned char> color_buffer;
  std::vector<std::uint16_t> depth_buffer;
  std::vector<std::uint16_t> accum_buffer;
  int track_dirty = 0;
  int dirty_xmin = 0, dirty_ymin = 0, dirty_xmax = 0, dirty_ymax = 0;
  int frame_rect_valid[2] = {0, 0};
  int frame_rect[2][4] = {};
  int stipple_count = 1;
  unsigned stipple_bits = 0xFFFF;
  int stipple_left = 16;
};

// Module state shared by all contexts.
extern pqContext* current_context;
extern pqContext* context_ring;
extern int current_operation;

// Reports an error through the callback; the text is formatted with snprintf into the
// 256-byte buffer (bounded, so long numbers are cut rather than overflowing it).
void report(int operation, int error, const char* format = "", ...)
    __attribute__((format(printf, 3, 4)));
// Reports "Invalid Value" with an empty text and answers false for a null argument array.
bool values_given(int operation, const void* values);
// Reports error 6 and answers null when there is no current context.
pqContext* context_or_report(int operation);
// 1 when the application registered its own error callback, 0 for the default one.
int custom_callback_installed();
// Runs the device hook of an operation; a non-zero answer is reported as error 8.
void run_hook(int operation);

// Colour records.
void set_colour(colour_record& colour, const double* rgba);
bool in_unit_range(const double* rgba);

// Matrix routines (column-major: x' = m0 x + m4 y + m8 z + m12 w).
double* identity(double* m);
void rotation(double x, double y, double z, double radians, double* m);
void scale_matrix(double x, double y, double z, double* m);
void translation(double x, double y, double z, double* m);
void copy_matrix(const double* source, double* destination);
int invert(const double* m, double* out);
void transform4(const double* v, const double* m, double* out);
void transform_direction(const double* v, const double* m, double* out);
void transform_transposed3(const double* m, const double* v, double* out);
void transform_point(const double* v, const double* m, double* out);
void product(const double* a, const double* b, double* out);
void product_into(const double* a, const double* b, double* out);

// Transforms and viewing (transforms.cpp).
matrix_entry& model_top(pqContext& c);
matrix_entry& view_top(pqContext& c);
matrix_entry& mode_top(pqContext& c);
void set_context_matrix_defaults(pqContext& c);
void recompute_derived(pqContext& c);
void recompute_clip_box(pqContext& c);
void viewport_defaults(pqContext& c);

// Frame buffers (frame.cpp).
void update_step(pqContext& c, int operation);
void hand_out_frame(pqContext& c);
void reset_frame_rects(pqContext& c);
void grow_drawn_area(pqContext& c, int x, int y);
void grow_drawn_area_to_clip(pqContext& c);
void apply_freeze_rule(pqContext& c, int bits);
void merge_frame_rects(pqContext& c);

// Saturating conversions: real values outside the target range give the nearest bound, NaN 0.
std::int32_t saturate_int(double value);
std::int64_t saturate_int64(double value);
// The 32-bit fixed-point depth of a window depth (clamped to the representable range).
std::int64_t fixed_depth(double z);
// The stored 16-bit depth of a fixed-point depth.
inline std::uint16_t stored_depth(std::int64_t fixed) {
  if (fixed < 0) return 0;
  if (fixed > 0xFFFFFFFFll) fixed = 0xFFFFFFFFll;
  const std::int64_t v = fixed >> 15;
  return static_cast<std::uint16_t>(v > 0xFFFF ? 0xFFFF : v);
}

// Pixel addressing (y counted from the bottom).
inline unsigned char* color_pixel(pqContext& c, int x, int y) {
  return c.color_buffer.data() + (static_cast<std::size_t>(x) + static_cast<std::size_t>(c.height - 1 - y) * c.width) * 3;
}
inline std::uint16_t* depth_pixel(pqContext& c, int x, int y) {
  return c.depth_buffer.data() + static_cast<std::size_t>(y) * c.width + x;
}
inline bool has_color_buffer(const pqContext& c) { return !c.color_buffer.empty(); }
inline bool depth_testing(const pqContext& c) {
  return c.enable[sw_depth_test] && !c.depth_buffer.empty();
}

// Recomputes the logic flags and the edges-only flag.
void recompute_logic_flags(pqContext& c);
void recompute_edges_only_same(pqContext& c);
// Marks both sides' lighting programs for rebuilding.
void mark_pipelines_stale(pqContext& c);

// Markers (markers.cpp).
bool build_marker_shapes(pqContext& c);
void draw_marker(pqContext& c, double x, double y, std::int64_t depth);
// Arc points: answers 0 with the points (2 or 3 floats each) and their count, 1 on failure.
int arc_points(pqContext& c, double cx, double cy, double rx, double ry, double start,
               double end, bool with_z, std::vector<float>& points, int& count);

// Lines (lines.cpp).
struct segment_end {
  double x, y, z, w;
};
int outcode(const pqContext& c, const segment_end& p, bool z_bits);
// Whether every coordinate of a transformed point is finite (no NaN or infinity).
bool finite_end(const segment_end& p);
void transform_vertex(const pqContext& c, const double* p, bool three_d, segment_end& out);
void draw_segment(pqContext& c, const segment_end& a, const segment_end& b, bool clip_z,
                  const unsigned char* colour, bool stipple, bool logic);
int clip_window_segment(double* a, int code_a, double* b, int code_b, const double* rectangle);
// Draws one stroke of a marker shape in window coordinates at a fixed depth, clipped to the
// clip box when the marker is only partly inside. Marker strokes include their end pixel.
void draw_marker_stroke(pqContext& c, double x0, double y0, double x1, double y1,
                        std::int64_t depth, bool partly_inside);
void draw_polyline(pqContext& c, int vertex_type, int count, const float* vertices, bool three_d,
                   const unsigned char* colour);

// Outlines and edges (outline.cpp).
void draw_outline(pqContext& c, int contours, const int* counts, int vertex_type,
                  const float* vertices, bool three_d, const unsigned char* colour);
enum edge_variant { edge_plain, edge_depth_tested, edge_depth_only };
void edge_pass(pqContext& c, edge_variant variant, const unsigned char* colour);

// Polygons (polygon.cpp).
void draw_polygon_set_3d(pqContext& c, int operation, int contours, const int* counts,
                         int polygon_type, int vertex_type, int total, const float* vertices,
                         const float* facet_normal);
void draw_polygon_set_2d(pqContext& c, int operation, int contours, const int* counts,
                         int vertex_type, int total, const float* vertices);
// Needed floats for a vertex type (2 or 3 coordinates plus its components).
int needed_size(int vertex_type, int coordinates);
// Argument checks of the primitive entry points (primitive_checks.cpp): each reports the
// error ("Invalid Symbol" or "Invalid Value") with its text and answers false on a bad value.
// Reports "Invalid Symbol" with the text "symbol is <value>" (the value read as unsigned).
void report_invalid_symbol(int operation, int value);
bool check_symbol(int operation, int value, unsigned limit);
bool check_not_negative(int operation, int value);
// The vertex type's stride must hold the coordinates and every component it names.
bool check_stride(int operation, int vertex_type, int coordinates);
// Hands out a frame step after a primitive when output after each primitive is on.
void after_primitive(pqContext& c, int operation);

// The polygon in progress, shared by the pipeline, the clipper, the scan converter and the
// edge passes.
struct polygon_in_progress {
  int contours = 0;
  std::vector<int> counts;
  int total = 0;
  double* records = nullptr;  // total x vertex_slots doubles
  unsigned char colour[4] = {0, 0, 0, 0};
  bool per_vertex_colour = false;
};
extern polygon_in_progress polygon;

// Clipping (clip.cpp): answers 1 when nothing is left; otherwise replaces the polygon in
// progress with the clipped one, whose records live in the clipper's own storage.
struct attribute_run {
  int first;
  int count;
  int kind;  // 0 copy from the end record, 1 interpolate
};
int clip_polygon(const pqContext& c, int outcode_or, const std::vector<attribute_run>& runs,
                 bool edges);

// Scan conversion (scan.cpp): answers 1 when storage could not be grown.
int fill_polygon(pqContext& c);
// Makes room for one edge bucket per scanline; releases the working storage when the last
// context closes.
void ensure_scan_buckets(int rows);
void release_scan_storage();

// Lighting (lighting.cpp).
void shade_polygon(pqContext& c, int side, int polygon_type, int vertex_type,
                   const float* vertices, int stride, const double* facet_normal,
                   bool back_facing);
// Shades one vertex: answers the colour on a 0..255 scale.
void shade_vertex(pqContext& c, int side, const double* normal, const double* position,
                  const double* ambient, const double* diffuse, double* out);
void rebuild_program(pqContext& c, int side);
void recompute_base_colours(pqContext& c);

// Light parameters (light_parameters.cpp).
void rebuild_active_lights(pqContext& c);
void recompute_lights_directional(pqContext& c);

}  // namespace pq
