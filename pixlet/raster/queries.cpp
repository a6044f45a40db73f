// State queries keyed by symbol numbers: doubles, integers, light and material values, the
// polygon stipple, strings and the enable switches.
#include "pq_context.hxx"

#include <cmath>
#include <cstring>

using namespace pq;

namespace {

// Answers of one symbol, as doubles with a flag telling which query forms accept them.
struct answer {
  // The integer query refuses doubles_only and the double query refuses integers_only; get_values
  // makes that decision, lookup just records the form.
  enum form { both, doubles_only, integers_only, nothing };
  form accepted = both;
  // Number of leading entries of values to hand out. Zero is a valid answer: the query succeeds
  // and the caller's array stays as it was.
  int count = 0;
  double values[16] = {};
  bool known = true;
};

// n must not exceed 16, the size of values.
void put(answer& a, const double* v, int n) {
  a.count = n;
  for (int i = 0; i < n; ++i) a.values[i] = v[i];
}
void put1(answer& a, double v) { put(a, &v, 1); }

// Signed distance from the view point, along the view direction, of the point at depth z on the
// view axis. The depth goes from 0..1 to -1..1 (0.5 becomes 0) and then back through the inverse
// of the top view matrix.
double extent_distance(const pqContext& c, double z) {
  const double p[4] = {0, 0, 2 * z - 1, 1};
  double q[4];
  transform4(p, c.view_stack[c.view_stack_top].inverse, q);
  double d = 0.0;
  for (int i = 0; i < 3; ++i) {
    // The homogeneous divide is skipped when the fourth component is zero, which leaves a finite
    // value instead of an infinity.
    const double world = q[3] != 0.0 ? q[i] / q[3] : q[i];
    d += (world - c.view_point[i]) * c.view_direction[i];
  }
  return d;
}

// Fills the answer for a symbol; a context is given when one is current.
answer lookup(const pqContext* cp, int symbol, bool& needs_context) {
  answer a;
  // Symbols 8 and 13 can be answered with no current context; get_values reports an error for the
  // others.
  needs_context = symbol != 8 && symbol != 13;
  if (!cp) {
    // With no context the answer keeps known = true, so get_values does not refuse the symbol
    // later on.
    if (symbol == 8) put1(a, PQ_ANY_CONTEXT);
    return a;
  }
  const pqContext& c = *cp;
  switch (symbol) {
    case 1: a.accepted = answer::doubles_only; put(a, c.accum_clear_color, 4); break;
    // Accepted symbols without values: count stays zero and nothing is written.
    case 2: case 29: a.count = 0; break;
    case 3: put1(a, c.blend_dst); break;
    case 4: put1(a, c.blend_src); break;
    case 5: a.accepted = answer::doubles_only; put(a, c.clear_color, 4); break;
    case 6: put1(a, c.color_depth); break;
    case 7: put1(a, c.cull_mode); break;
    case 8: put1(a, c.context_id); break;
    case 9: a.accepted = answer::doubles_only; put(a, c.pen, 3); break;
    case 10: a.accepted = answer::doubles_only; put1(a, c.clear_depth); break;
    case 11: put1(a, c.option_flag); break;
    case 12: put1(a, c.draw_buffer); break;
    case 13: break;  // filled by the caller, which knows the callback
    case 14: a.accepted = answer::doubles_only; put(a, c.fog_color, 4); break;
    case 15: a.accepted = answer::doubles_only; put1(a, c.fog_density); break;
    case 16: a.accepted = answer::doubles_only; put1(a, c.fog_end); break;
    case 17: put1(a, c.fog_mode); break;
    case 18: a.accepted = answer::doubles_only; put1(a, c.fog_start); break;
    // The answer is inverted: 1 stands for a device_mode of zero.
    case 19: put1(a, c.device_mode == 0 ? 1 : 0); break;
    case 20: a.accepted = answer::doubles_only; put(a, c.ambient.rgba, 4); break;
    case 21: a.accepted = answer::doubles_only; put(a, c.line_color.rgba, 4); break;
    case 22: a.accepted = answer::integers_only; put1(a, c.line_stipple_pattern & 0xFFFF); break;
    case 23: put1(a, c.line_stipple_factor); break;
    case 24: put1(a, c.logic_op); break;
    case 25: a.accepted = answer::doubles_only; put(a, c.marker_color.rgba, 4); break;
    case 26: a.accepted = answer::doubles_only; put1(a, c.marker_size); break;
    case 27: put1(a, c.marker_type); break;
    case 28: put1(a, c.matrix_mode); break;
    case 30: put1(a, light_count); break;
    // Both symbols give the same number because stack_depth is the limit for either stack.
    case 31: case 32: put1(a, stack_depth); break;
    case 33: { const double v[2] = {double(c.width), double(c.height)}; put(a, v, 2); break; }
    case 34: a.accepted = answer::doubles_only; put(a, c.model_stack[c.model_stack_top].m, 16); break;
    case 35: put1(a, c.model_stack_top); break;
    case 36: a.accepted = answer::doubles_only; put1(a, extent_distance(c, c.depth_extent_min)); break;
    case 37: a.accepted = answer::doubles_only; put1(a, extent_distance(c, c.depth_extent_max)); break;
    case 38: a.accepted = answer::doubles_only; put(a, c.view_stack[c.view_stack_top].m, 16); break;
    case 39: put1(a, c.view_stack_top); break;
    case 40: put1(a, c.render_mode_symbol); break;
    case 41: {
      // The corners are stored, but the query answers with origin and size: low 10 and high 110
      // come out as 10 and 100.
      const double v[4] = {c.scissor_low[0], c.scissor_low[1], c.scissor_high[0] - c.scissor_low[0],
                           c.scissor_high[1] - c.scissor_low[1]};
      put(a, v, 4);
      break;
    }
    // The font is held by pointer, and -1 is reported while none is set.
    case 42: put1(a, c.text_font ? *c.text_font : -1); break;
    case 43: put1(a, c.text_align_h); break;
    case 44: put1(a, c.text_align_v); break;
    case 45: a.accepted = answer::doubles_only; put(a, c.text_color.rgba, 4); break;
    case 46: a.accepted = answer::doubles_only; put(a, c.text_up, 3); break;
    case 47: a.accepted = answer::doubles_only; put(a, c.text_axis, 3); break;
    case 48: put1(a, c.display_buffer); break;
    case 49: {
      const double v[4] = {c.viewport_low[0], c.viewport_low[1],
                           c.viewport_high[0] - c.viewport_low[0],
                           c.viewport_high[1] - c.viewport_low[1]};
      put(a, v, 4);
      break;
    }
    case 50: put1(a, c.polygon_status); break;
    default: a.known = false; break;
  }
  return a;
}

// Shared body of both query forms. Errors are tested in a fixed order: missing context, null
// array, then a symbol that is unknown or has the wrong form. The answer is built in a local
// record first, so the caller's array is written after the last check has passed.
template <typename T>
void get_values(int operation, int symbol, T* values, bool as_integers) {
  bool needs_context = true;
  answer a = lookup(current_context, symbol, needs_context);
  if (needs_context && !current_context) {
    // Called for its error report; the returned context is of no use here because there is none.
    context_or_report(operation);
    return;
  }
  if (!values_given(operation, values)) return;
  const bool refused = !a.known || (as_integers && a.accepted == answer::doubles_only) ||
                       (!as_integers && a.accepted == answer::integers_only);
  if (refused) {
    report_invalid_symbol(operation, symbol);
    return;
  }
  // Filled in at this point rather than in lookup, and it works without a context. put1 also
  // raises count to 1, so the copy loop below delivers it.
  if (symbol == 13) {
    put1(a, custom_callback_installed());
  }
  // Both symbols need a context, so current_context cannot be null in this branch.
  if (as_integers && (symbol == 41 || symbol == 49)) {
    // Each corner is truncated before the difference is taken.
    const pqContext& c = *current_context;
    const double* low = symbol == 41 ? c.scissor_low : c.viewport_low;
    const double* high = symbol == 41 ? c.scissor_high : c.viewport_high;
    // With low 0.6 and high 2.5 this yields 2 - 0 = 2, whereas truncating the difference of 1.9
    // would yield 1.
    const int v[4] = {saturate_int(low[0]), saturate_int(low[1]),
                      saturate_int(high[0]) - saturate_int(low[0]),
                      saturate_int(high[1]) - saturate_int(low[1])};
    for (int i = 0; i < 4; ++i) values[i] = static_cast<T>(v[i]);
  } else {
    for (int i = 0; i < a.count; ++i) {
      // The element size tells the two instantiations apart: int output is saturated, because
      // converting a double outside the int range is undefined, while double output is copied as
      // it is.
      if constexpr (sizeof(T) == sizeof(int)) {
        values[i] = static_cast<T>(saturate_int(a.values[i]));
      } else {
        values[i] = static_cast<T>(a.values[i]);
      }
    }
  }
  // Symbols 8 and 13 can get here without a context, and then there is nowhere to record the
  // symbol. Refused queries have returned earlier and leave last_param alone.
  if (current_context) {
    current_context->last_param = symbol;
    run_hook(operation);
  }
}

}  // namespace

void pqGetdv(int symbol, double* values) { get_values(op_getdv, symbol, values, false); }

void pqGetlv(int symbol, int* values) { get_values(op_getlv, symbol, values, true); }

// The caller's array must hold four doubles for symbols 1 and 2, three for symbol 3 and one for
// the rest.
void pqGetLightdv(int light, int symbol, double* values) {
  pqContext* c = context_or_report(op_get_lightdv);
  if (!c || !values_given(op_get_lightdv, values)) return;
  // Must come before the array access below, as light is used directly as an index from 0 to 15.
  if (!check_symbol(op_get_lightdv, light, 16)) return;
  const light_record& l = c->light[light];
  switch (symbol) {
    case 0: values[0] = l.on ? 1.0 : 0.0; break;
    case 1: std::memcpy(values, l.colour.rgba, 4 * sizeof(double)); break;
    case 2: std::memcpy(values, l.position, 4 * sizeof(double)); break;
    case 3: std::memcpy(values, l.spot_direction, 3 * sizeof(double)); break;
    case 4: values[0] = l.spot_exponent; break;
    case 5: values[0] = l.spot_cutoff; break;
    case 6: values[0] = l.spot_spread; break;
    // The three attenuation factors have consecutive symbols, so symbol 8 reads attenuation[1].
    case 7: case 8: case 9: values[0] = l.attenuation[symbol - 7]; break;
    default:
      report_invalid_symbol(op_get_lightdv, symbol);
      return;
  }
  // The default case returns before this point, so a bad symbol does not disturb the recorded
  // values.
  c->last_param = symbol;
  c->last_light = light;
  run_hook(op_get_lightdv);
}

// Symbol 3 writes a single double and the other accepted symbols write four, so the array must be
// sized for the symbol asked.
void pqGetMaterialdv(int face, int symbol, double* values) {
  pqContext* c = context_or_report(op_get_materialdv);
  if (!c || !values_given(op_get_materialdv, values)) return;
  // face indexes the two side records directly, so other values have to stop here.
  if (face != 0 && face != 1) {
    report_invalid_symbol(op_get_materialdv, face);
    return;
  }
  const side_record& s = c->side[face];
  switch (symbol) {
    case 0: std::memcpy(values, s.ambient_reflectance.rgba, 4 * sizeof(double)); break;
    case 1: std::memcpy(values, s.diffuse.rgba, 4 * sizeof(double)); break;
    case 2: std::memcpy(values, s.specular.rgba, 4 * sizeof(double)); break;
    case 3: values[0] = s.shininess; break;
    case 4: std::memcpy(values, s.edge.rgba, 4 * sizeof(double)); break;
    default:
      report_invalid_symbol(op_get_materialdv, symbol);
      return;
  }
  c->last_param = symbol;
  c->last_face = face;
  run_hook(op_get_materialdv);
}

// rows must have room for 32 * 4 = 128 bytes.
void pqGetPolygonStipple(unsigned char* rows) {
  pqContext* c = context_or_report(op_get_polygon_stipple);
  if (!c) return;
  if (!rows) {
    report(op_get_polygon_stipple, PQ_ERR_INVALID_SYMBOL, "symbol is %lu", 0ul);
    return;
  }
  for (int r = 0; r < 32; ++r) {
    // Shifting makes the byte order independent of the machine: 0x80000001 is delivered as 0x80,
    // 0, 0, 0x01.
    const std::uint32_t word = c->polygon_stipple[r];
    // Row r is stored as four bytes, most significant first (column 0 is bit 31).
    rows[4 * r] = static_cast<unsigned char>(word >> 24);
    rows[4 * r + 1] = static_cast<unsigned char>(word >> 16);
    rows[4 * r + 2] = static_cast<unsigned char>(word >> 8);
    rows[4 * r + 3] = static_cast<unsigned char>(word);
  }
  run_hook(op_get_polygon_stipple);
}

void pqGetString(int symbol, const char** value) {
  // Symbols 0 to 3 are accepted, and this works without a current context. The symbol is checked
  // before value is touched, so a refused call leaves the caller's pointer unchanged.
  if (!check_symbol(op_get_string, symbol, 4)) return;
  if (value) *value = nullptr;
  if (current_context) run_hook(op_get_string);
}

// symbol indexes the enable switches directly, which is why it is limited to 0..15 before the
// read. The stored switch value is returned as it is.
void pqIsEnabled(int symbol, int* value) {
  pqContext* c = context_or_report(op_is_enabled);
  if (!c || !values_given(op_is_enabled, value)) return;
  if (!check_symbol(op_is_enabled, symbol, 16)) return;
  *value = c->enable[symbol];
  c->last_param = symbol;
  run_hook(op_is_enabled);
}
