// Rasteriser contexts: the ring of open contexts, the current context, error reporting with
// the operation and error tables, and the operations that set plain state.
#include "pq_context.hxx"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "shadix/scene.hxx"

namespace pq {

pqContext* current_context = nullptr;
// Circular doubly linked list in order of opening: this points at the oldest open context, its
// ring_prev at the newest, and it is null when none is open.
pqContext* context_ring = nullptr;
// Read by helpers that report errors without being given an operation, such as allocate_buffers,
// so it must be set before they are called.
int current_operation = 0;

namespace {

// Indexed by operation code, so the order must match the op_ constants. The assertion below
// catches a missing or extra name, not two swapped ones.
const char* const operation_names[] = {
    "pqNull", "pqAccum", "pqArc", "pqBlendFunc", "pqClear", "pqClearAccum", "pqClearColor",
    "pqClearDepth", "pqClearMatrixStack", "pqCloseContext", "pqCullFace", "pqDisable",
    "pqSelectBuffer", "pqEllipse", "pqEnable", "pqFinish", "pqFlush", "pqFogd", "pqFogdv",
    "pqFreezeFrame", "pqFrustum", "pqGetdv", "pqGetlv", "pqGetLightdv", "pqGetMaterialdv",
    "pqGetPolygonStipple", "pqGetString", "pqIsEnabled", "pqLightd", "pqLightdv",
    "pqLightModeldv", "pqLine2D", "pqLine3D", "pqLineColor", "pqLineStipple", "pqLineTo2D",
    "pqLineTo3D", "pqLoadIdentity", "pqLoadMatrixf", "pqLogicOp", "pqMarker2D", "pqMarker3D",
    "pqMarkerColor", "pqMarkerSize", "pqMarkerType", "pqMateriald", "pqMaterialdv",
    "pqMatrixMode", "pqMoveTo2D", "pqMoveTo3D", "pqMultMatrixf", "pqOpenContext", "pqOrtho",
    "pqPolygonStipple", "pqPolygon2Df", "pqPolygon3Df", "pqPolygonSet2Df", "pqPolygonSet3Df",
    "pqPolyhedron3Df", "pqPolyLine2Df", "pqPolyLine3Df", "pqPolyMarker2Df", "pqPolyMarker3Df",
    "pqPopMatrix", "pqPushMatrix", "pqQuadMesh3Df", "pqRectangle", "pqRegisterErrorCallback",
    "pqRenderMode", "pqScissor", "pqSelectContext", "pqTriStrip3Df", "pqViewCamera",
    "pqViewport", "pqResizeContext", "pqRotate", "pqScale", "pqTranslate", "pqGetTransform",
    "pqPoint2D", "pqPoint3D", "pqLoadMatrix", "pqMultMatrix", "pqSelectDither", "pqTxrMake2D",
    "pqTxrLoadMap", "pqTxrLoadFunction", "pqTxrUnload", "pqTxrCreateBinding",
    "pqTxrDeleteBinding", "pqTxrApplyBindingList", "pqText", "pqTextAlignment", "pqTextAxis",
    "pqTextColor", "pqTextPath", "pqTextCreateFont", "pqTextDeleteFont", "pqTextSelectFont",
    "pqClearTexture", "pqSetl"};
static_assert(sizeof(operation_names) / sizeof(operation_names[0]) == 101);

const char* const error_texts[] = {"(None)",         "Invalid Symbol",  "Invalid Value",
                                   "Stack Overflow", "Stack Underflow", "Out Of Memory",
                                   "No Context",     "No Capability",   "Hardware"};

// The additional text of the latest report; bounded formatting keeps it within 256 bytes.
char text_buffer[256] = "";
pqErrorCallback error_callback = default_error_callback;

// Every device hook of this library answers 0: there is no device layer.
int device_hook(int) { return 0; }

// Takes c out of the ring without freeing it. A context alone in the ring points to itself, which
// is how the last one is recognised.
void unlink(pqContext* c) {
  if (c->ring_next == c) {
    context_ring = nullptr;
  } else {
    c->ring_prev->ring_next = c->ring_next;
    c->ring_next->ring_prev = c->ring_prev;
    if (context_ring == c) context_ring = c->ring_next;
  }
  c->ring_next = c->ring_prev = nullptr;
}

void link_at_end(pqContext* c) {
  if (!context_ring) {
    context_ring = c;
    c->ring_next = c->ring_prev = c;
    return;
  }
  c->ring_next = context_ring;
  c->ring_prev = context_ring->ring_prev;
  // The old tail is reached through the head's ring_prev, so it must be linked to c before the
  // next line overwrites that pointer.
  context_ring->ring_prev->ring_next = c;
  context_ring->ring_prev = c;
}

pqContext* find_context(int id) {
  pqContext* c = context_ring;
  if (!c) return nullptr;
  do {
    if (c->context_id == id) return c;
    c = c->ring_next;
  } while (c != context_ring);
  return nullptr;
}

// Closes c whether or not it is current. The hook runs with c as the current context, after which
// the earlier one is restored, or null if c itself was current.
void close_one(pqContext* c) {
  unlink(c);
  // Checked after unlinking, so the scan storage goes only with the last open context.
  if (!context_ring) release_scan_storage();
  if (current_context == c) current_context = nullptr;
  pqContext* kept = current_context;
  current_context = c;
  current_operation = op_close_context;
  run_hook(op_close_context);
  current_context = kept;
  delete c;
}

// Larger images than the extension makes are refused, as out of memory, before anything is
// freed or allocated.
bool refuse_too_large(int operation, int width, int height) {
  const long long pixels = static_cast<long long>(width) * height;  // |width * height| < 2^62
  if (pixels <= rh_image_pixel_limit) return false;
  // Three bytes a pixel, saturated: the request of the largest sizes does not fit a long long.
  const long long request = pixels > std::numeric_limits<long long>::max() / 3 ? std::numeric_limits<long long>::max()
                                                                                  : 3 * pixels;
  report(operation, PQ_ERR_OUT_OF_MEMORY, "size request is %lld", request);
  return true;
}

// Empties and refills the buffers for the given size without touching c.width or c.height. Returns
// true with all of them empty if there is no colour capability, and false with all of them empty
// if memory runs out.
bool allocate_buffers(pqContext& c, int width, int height, bool reporting) {
  c.color_buffer.clear();
  c.depth_buffer.clear();
  c.accum_buffer.clear();
  if (!(c.capabilities & cap_color_buffer)) return true;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Follows the allocation being tried, so the handler can name its size: 640 x 480 gives 921600
  // for colour, then 614400.
  size_t requested = 3 * n;
  try {
    c.color_buffer.assign(3 * n, 0);
    // The new buffer has no known drawn area, so tracking is off and the next unscissored clear
    // fills all of it.
    c.track_dirty = 0;
    c.frame_rect_valid[0] = c.frame_rect_valid[1] = 0;
    requested = 2 * n;
    if (c.capabilities & cap_accum_buffer) c.accum_buffer.assign(n, 0);
    if (c.capabilities & cap_depth_buffer) c.depth_buffer.assign(n, 0);
  } catch (const std::bad_alloc&) {
    c.color_buffer.clear();
    c.depth_buffer.clear();
    c.accum_buffer.clear();
    if (reporting) {
      report(current_operation, PQ_ERR_OUT_OF_MEMORY, "size request is %ld",
             static_cast<long>(requested));
    }
    return false;
  }
  return true;
}

void set_context_defaults(pqContext& c) {
  set_context_matrix_defaults(c);
  const double ambient[4] = {0.2, 0.2, 0.2, 1.0};
  set_colour(c.ambient, ambient);
  c.ambient_nonzero = 1;
  for (std::uint32_t& row : c.polygon_stipple) row = 0xFFFFFFFFu;
  for (side_record& s : c.side) {
    s = side_record{};
  }
  for (light_record& l : c.light) l = light_record{};
  c.active_lights[0] = -1;
  recompute_base_colours(c);
}

}  // namespace

// The callback receives a pointer to the shared buffer, so it must copy the text to keep it: the
// next report overwrites it. Text beyond 255 characters is cut off.
void report(int operation, int error, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text_buffer, sizeof text_buffer, format, arguments);
  va_end(arguments);
  error_callback(operation, error, text_buffer);
}

bool values_given(int operation, const void* values) {
  if (values) return true;
  // Without this the callback would be handed the text of an earlier report.
  text_buffer[0] = '\0';
  error_callback(operation, PQ_ERR_INVALID_VALUE, text_buffer);
  return false;
}

pqContext* context_or_report(int operation) {
  if (!current_context) {
    text_buffer[0] = '\0';
    error_callback(operation, PQ_ERR_NO_CONTEXT, text_buffer);
  }
  return current_context;
}

int custom_callback_installed() { return error_callback != default_error_callback; }

void run_hook(int operation) {
  if (device_hook(operation) != 0) error_callback(operation, PQ_ERR_HARDWARE, text_buffer);
}

// Converting a double outside the target range is undefined in C++, so NaN and both limits are
// dealt with before the cast. Values between are truncated toward zero: -2.7 becomes -2.
std::int32_t saturate_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// The limits are slightly inside the 64-bit range, about 9.223e18, because its largest integer has
// no exact double.
std::int64_t saturate_int64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return static_cast<std::int64_t>(9.2e18);
  if (value <= -9.2e18) return static_cast<std::int64_t>(-9.2e18);
  return static_cast<std::int64_t>(value);
}

// Scaling in 64 bits lets overshoot be seen before it is clamped to 0..0xFFFFFFFF. A NaN depth
// becomes 0.
std::int64_t fixed_depth(double z) {
  const std::int64_t d = saturate_int64(z * depth_scale + depth_bias);
  if (d < 0) return 0;
  return d > 0xFFFFFFFFll ? 0xFFFFFFFFll : d;
}

// Colours brighter than 1 are kept in two forms: scaled keeps the ratios and largest the factor,
// while bytes clamps each channel by itself. For 2, 1, 0.5 scaled is 1, 0.5, 0.25 with largest 2,
// and the bytes are 255, 255, 127.
void set_colour(colour_record& colour, const double* rgba) {
  for (int i = 0; i < 4; ++i) colour.rgba[i] = rgba[i];
  double largest = std::max(rgba[0], std::max(rgba[1], rgba[2]));
  for (int i = 0; i < 3; ++i) colour.scaled[i] = largest > 1.0 ? rgba[i] / largest : rgba[i];
  colour.largest = largest > 1.0 ? largest : 1.0;
  colour.alpha = rgba[3];
  for (int i = 0; i < 4; ++i) {
    const double v = 255.0 * rgba[i];
    colour.bytes[i] = static_cast<unsigned char>(v <= 0 ? 0 : v >= 255 ? 255 : v);
  }
}

bool in_unit_range(const double* rgba) {
  for (int i = 0; i < 4; ++i) {
    // Written as a negated range test so that NaN is refused as well.
    if (!(rgba[i] >= 0.0 && rgba[i] <= 1.0)) return false;
  }
  return true;
}

// These flags are derived from logic_op and two switches, so they must be recomputed whenever one
// of the three changes.
void recompute_logic_flags(pqContext& c) {
  if (c.logic_op == 5 && c.enable[sw_logic_op]) {
    c.color_write_off = 1;
    c.skip_polygons = c.enable[sw_depth_test];
  } else {
    c.color_write_off = c.skip_polygons = 0;
  }
}

// Only the three colour bytes are compared, so edges differing in alpha alone still count as the
// same.
void recompute_edges_only_same(pqContext& c) {
  c.edges_only_same = c.enable[sw_edges] && c.enable[sw_hollow] && !c.enable[sw_cull] &&
                      std::memcmp(c.side[0].edge.bytes, c.side[1].edge.bytes, 3) == 0;
}

void mark_pipelines_stale(pqContext& c) { c.side[0].pipeline_stale = c.side[1].pipeline_stale = 1; }

}  // namespace pq

using namespace pq;

const char* pq_operation_name(int operation) {
  return operation >= 0 && operation <= 100 ? operation_names[operation] : "?";
}

const char* pq_error_text(int error) { return error >= 0 && error <= 8 ? error_texts[error] : "?"; }

void default_error_callback(int operation, int error, const char* additional) {
  if (additional && additional[0]) {
    std::fprintf(stderr, "\nModule: %s\nError: %s\nAdditional: %s\n", pq_operation_name(operation),
                 pq_error_text(error), additional);
  } else {
    std::fprintf(stderr, "\nModule: %s\nError: %s\nAdditional: (none)\n",
                 pq_operation_name(operation), pq_error_text(error));
  }
}

// Opens a context and makes it current. Returns its id, or PQ_ANY_CONTEXT after reporting an
// error, in which case the ring and the current context are as before.
int pqOpenContext(int id, int width, int height, int bits, const int* options, int count) {
  if (id == PQ_ANY_CONTEXT) {
    // Takes the lowest free id: with 0, 1 and 3 open it is 2.
    id = 0;
    while (find_context(id)) ++id;
  } else if (find_context(id)) {
    report(op_open_context, PQ_ERR_INVALID_VALUE, "input id value is %ld", static_cast<long>(id));
    return PQ_ANY_CONTEXT;
  }
  if (width <= 0 || height <= 0) {
    report(op_open_context, PQ_ERR_INVALID_VALUE, "%ld is not positive",
           static_cast<long>(width <= 0 ? width : height));
    return PQ_ANY_CONTEXT;
  }
  if (refuse_too_large(op_open_context, width, height)) return PQ_ANY_CONTEXT;
  // The cast turns negative values into large ones, so a single comparison leaves just the seven
  // low bits.
  if (static_cast<unsigned>(bits) >= 128) {
    report(op_open_context, PQ_ERR_INVALID_SYMBOL, "symbol bits are 0x%x", static_cast<unsigned>(bits));
    return PQ_ANY_CONTEXT;
  }
  pqContext* c = new (std::nothrow) pqContext;
  if (!c) {
    report(op_open_context, PQ_ERR_OUT_OF_MEMORY, "size request is %ld",
           static_cast<long>(sizeof(pqContext)));
    return PQ_ANY_CONTEXT;
  }
  pqContext* previous = current_context;
  link_at_end(c);
  current_context = c;
  current_operation = op_open_context;
  // From here on c is in the ring, so each failure must leave through this: it unlinks before
  // deleting, since unlinking reads the links of c, and restores the earlier context.
  auto fail = [&]() {
    unlink(c);
    delete c;
    current_context = previous;
    return PQ_ANY_CONTEXT;
  };
  if (!build_marker_shapes(*c)) return fail();
  c->capabilities = bits;
  if (!(bits & (cap_device | cap_color_buffer))) c->capabilities |= cap_device | cap_color_buffer;
  c->device_capabilities = 0;
  c->color_depth = 24;
  c->option_flag = 0;
  // Options come as symbol and value pairs, count being the number of pairs, not of integers. A
  // null pointer means no options, whatever count says.
  for (int i = 0; i < count && options; ++i) {
    const int symbol = options[2 * i];
    const int value = options[2 * i + 1];
    if (symbol == 1) {
      if (value != 8 && value != 24) {
        report(op_open_context, PQ_ERR_INVALID_VALUE, "%ld is out of bounds", static_cast<long>(value));
        return fail();
      }
      c->color_depth = value;
    } else if (symbol == 2) {
      c->option_flag = value != 0;
    } else {
      report(op_open_context, PQ_ERR_INVALID_VALUE, "symbol is %lu",
             static_cast<unsigned long>(static_cast<unsigned>(symbol)));
      return fail();
    }
  }
  set_context_defaults(*c);
  c->context_id = id;
  c->device_ready = 1;
  // device_capabilities was set to 0 above, so whatever is requested is unmet and a colour buffer
  // is added even for a request of cap_device alone. With cap_device masked out, the next call
  // then selects software drawing.
  if (c->capabilities & ~c->device_capabilities) c->capabilities |= cap_color_buffer;
  apply_freeze_rule(*c, c->capabilities & ~cap_device);
  c->width = width;
  c->height = height;
  if (!allocate_buffers(*c, width, height, /*reporting=*/true)) return fail();
  c->pixel_count = width * height;  // within int: refuse_too_large bounds it
  viewport_defaults(*c);
  c->scissor_low[0] = c->scissor_low[1] = 0;
  c->scissor_high[0] = width;
  c->scissor_high[1] = height;
  recompute_clip_box(*c);
  recompute_derived(*c);
  return id;
}

// PQ_ANY_CONTEXT closes all contexts: close_one moves the head of the ring on until it is null. An
// unknown id is reported and closes nothing.
void pqCloseContext(int id) {
  if (id == PQ_ANY_CONTEXT) {
    while (context_ring) close_one(context_ring);
    current_context = nullptr;
    return;
  }
  pqContext* c = find_context(id);
  if (!c) {
    report(op_close_context, PQ_ERR_INVALID_VALUE, "id value requested is %ld", static_cast<long>(id));
    return;
  }
  close_one(c);
}

void pqSelectContext(int id) {
  pqContext* c = find_context(id);
  if (!c) {
    report(op_select_context, PQ_ERR_INVALID_VALUE, "id value requested is %ld", static_cast<long>(id));
    return;
  }
  if (c == current_context) return;
  current_context = c;
  run_hook(op_select_context);
}

void pqResizeContext(int width, int height) {
  pqContext* c = context_or_report(op_resize_context);
  if (!c) return;
  if (width <= 0 || height <= 0) {
    report(op_resize_context, PQ_ERR_INVALID_VALUE, "%ld is not positive",
           static_cast<long>(width <= 0 ? width : height));
    return;
  }
  if (refuse_too_large(op_resize_context, width, height)) return;
  // c->width and c->height change only after success, so on failure they still give the old size
  // to go back to. If even that cannot be allocated, the context is closed.
  if (!allocate_buffers(*c, width, height, /*reporting=*/false)) {
    current_operation = op_resize_context;
    if (!allocate_buffers(*c, c->width, c->height, /*reporting=*/true)) {
      pqCloseContext(c->context_id);
    }
    return;
  }
  c->width = width;
  c->height = height;
  c->pixel_count = width * height;  // within int: refuse_too_large bounds it
  run_hook(op_resize_context);
  recompute_clip_box(*c);
}

void pqRegisterErrorCallback(pqErrorCallback callback) {
  error_callback = callback ? callback : default_error_callback;
  if (current_context) run_hook(op_register_error_callback);
}

namespace {

// Each switch is held twice, as a bit in enabled_mask and an entry in enable, and both must change
// together. Flags derived from the switch are refreshed after it is stored, because the recompute
// functions read enable.
void set_switch(int operation, int symbol, bool on) {
  pqContext* c = context_or_report(operation);
  if (!c) return;
  if (!check_symbol(operation, symbol, 16)) return;
  if (on && ((symbol == sw_depth_test && !(c->capabilities & cap_depth_buffer)) ||
             (symbol == sw_per_vertex_shading && !(c->capabilities & cap_per_vertex_shading)))) {
    report(operation, PQ_ERR_NO_CAPABILITY, "symbol is %lu", static_cast<unsigned long>(symbol));
    return;
  }
  c->last_enable = symbol;
  if (on) {
    c->enabled_mask |= 1 << symbol;
  } else {
    c->enabled_mask &= ~(1 << symbol);
  }
  c->enable[symbol] = on ? 1 : 0;
  if (on && symbol == sw_depth_extent) {
    // A minimum above the maximum stands for an extent that holds no depth yet.
    c->depth_extent_min = 1.0;
    c->depth_extent_max = 0.0;
  }
  if (symbol == sw_depth_test || symbol == sw_logic_op) recompute_logic_flags(*c);
  if (symbol == sw_scissor) recompute_clip_box(*c);
  if (symbol == sw_fog || symbol == sw_lighting || symbol == 10 || symbol == sw_per_vertex_shading) {
    mark_pipelines_stale(*c);
  }
  if (symbol == sw_edges || symbol == sw_hollow || symbol == sw_cull) recompute_edges_only_same(*c);
  run_hook(operation);
}

}  // namespace

void pqEnable(int symbol) { set_switch(op_enable, symbol, true); }
void pqDisable(int symbol) { set_switch(op_disable, symbol, false); }

void pqBlendFunc(int source, int destination) {
  pqContext* c = context_or_report(op_blend_func);
  if (!c) return;
  // The unsigned casts refuse negative values too. Sources run from 0 to 8, destinations from 0 to
  // 7; if both are wrong the source is reported.
  if (static_cast<unsigned>(source) > 8 || static_cast<unsigned>(destination) > 7) {
    const unsigned bad = static_cast<unsigned>(source) > 8 ? source : destination;
    report(op_blend_func, PQ_ERR_INVALID_SYMBOL, "symbol is %lu", static_cast<unsigned long>(bad));
    return;
  }
  c->blend_src = source;
  c->blend_dst = destination;
  run_hook(op_blend_func);
}

void pqLogicOp(int operation) {
  pqContext* c = context_or_report(op_logic_op);
  if (!c) return;
  if (!check_symbol(op_logic_op, operation, 16)) return;
  c->logic_op = operation;
  recompute_logic_flags(*c);
  run_hook(op_logic_op);
}

void pqSelectBuffer(int draw, int display) {
  pqContext* c = context_or_report(op_select_buffer);
  if (!c) return;
  if (static_cast<unsigned>(draw) > 1 || static_cast<unsigned>(display) > 1) {
    const unsigned bad = static_cast<unsigned>(draw) > 1 ? draw : display;
    report(op_select_buffer, PQ_ERR_INVALID_SYMBOL, "symbol is %lu", static_cast<unsigned long>(bad));
    return;
  }
  // Displaying the buffer just drawn into finishes a frame, so it is handed out before the
  // selection changes. With draw 1 and display 0, a call with 0 and 1 does this; update_step hands
  // out nothing while the two differ.
  if (!c->device_mode && display == c->draw_buffer) {
    merge_frame_rects(*c);
    hand_out_frame(*c);
    reset_frame_rects(*c);
    run_hook(op_flush);
  }
  c->draw_buffer = draw;
  c->display_buffer = display;
  run_hook(op_select_buffer);
}

void pqRenderMode(int symbol) {
  pqContext* c = context_or_report(op_render_mode);
  if (!c) return;
  if (!check_symbol(op_render_mode, symbol, 2)) return;
  c->render_mode_symbol = symbol;
  run_hook(op_render_mode);
}

void pqSetl(int symbol, int value) {
  pqContext* c = context_or_report(op_setl);
  if (!c) return;
  if (symbol != 50) {
    report_invalid_symbol(op_setl, symbol);
    return;
  }
  c->polygon_status = value;
  c->last_param = 50;
  run_hook(op_setl);
}

// The pointer leads into the context's own storage and must not be kept across a resize or close.
// It is null without a current context or a colour buffer.
const unsigned char* pq_color_buffer() {
  return current_context && has_color_buffer(*current_context) ? current_context->color_buffer.data()
                                                                : nullptr;
}

const std::uint16_t* pq_depth_buffer() {
  return current_context && !current_context->depth_buffer.empty()
             ? current_context->depth_buffer.data()
             : nullptr;
}
