// Fog, light, light-model and material parameters: validation, storage with the derived
// values the lighting pipeline reads, the list of switched-on lights and the rebuild marks.
#include "pq_context.hxx"

#include <cmath>

namespace pq {

// Packs the indices of the switched-on lights in ascending order and ends the list with -1, so the
// array needs light_count + 1 entries. With lights 0 and 3 on it reads 0, 3, -1. Loops over the
// list stop at the first negative entry.
void rebuild_active_lights(pqContext& c) {
  int n = 0;
  for (int i = 0; i < light_count; ++i) {
    if (c.light[i].on) c.active_lights[n++] = i;
  }
  c.active_lights[n] = -1;
}

// Walks the active list rather than the light records, so rebuild_active_lights must already have
// run when a light was switched. An empty list leaves the flag at 1.
void recompute_lights_directional(pqContext& c) {
  c.lights_directional = 1;
  for (int k = 0; c.active_lights[k] >= 0; ++k) {
    if (c.light[c.active_lights[k]].position[3] != 0.0) {
      c.lights_directional = 0;
      return;
    }
  }
}

}  // namespace pq

using namespace pq;

namespace {

// Red, green and blue have no upper limit, so 2.5 is accepted for a bright light; alpha must lie
// in 0 to 1. A NaN fails its comparison and is reported.
bool check_light_colour(int operation, const double* v) {
  if (v[0] >= 0 && v[1] >= 0 && v[2] >= 0 && v[3] >= 0 && v[3] <= 1) return true;
  report(operation, PQ_ERR_INVALID_VALUE, "color is %lf %lf %lf %lf", v[0], v[1], v[2], v[3]);
  return false;
}

// Scalar range checks: value >= 0, and for angles at most 90 (or exactly 180 when allowed).
bool check_scalar(int operation, double value, bool angle, bool allow_180) {
  // The negated comparison also catches NaN, which would pass a plain test for value < 0.
  if (!(value >= 0.0)) {
    report(operation, PQ_ERR_INVALID_VALUE, "%lf %s %lf", value, "<", 0.0);
    return false;
  }
  if (angle && value > 90.0 && !(allow_180 && value == 180.0)) {
    report(operation, PQ_ERR_INVALID_VALUE, "%lf %s %lf", value, ">", 90.0);
    return false;
  }
  return true;
}

// Derives the soft rim of the cone: full strength inside inner_cos, then a linear fall to zero at
// cos_cutoff. Cutoff 30 and spread 10 give cos 20 = 0.9397 against cos 30 = 0.8660, so
// spread_scale is about 13.57. A cutoff of 180 returns early, because rebuild_program then picks
// no cone stage and the rim values are not read.
void recompute_spot_edge(light_record& l) {
  if (l.spot_cutoff > 90.0) return;
  l.inner_cos = l.spot_cutoff > l.spot_spread ? std::cos((l.spot_cutoff - l.spot_spread) * degrees_to_radians)
                                              : 1.0;
  // With a spread of 0 both cosines are equal; the test avoids a division by zero, and the
  // hard-edged stages do not use the scale.
  if (l.inner_cos != l.cos_cutoff) l.spread_scale = 1.0 / (l.inner_cos - l.cos_cutoff);
}

// Runs only after a value was accepted and stored. The program of stages depends on light values,
// so it is marked for rebuilding before the hook is called.
void finish_light(pqContext& c, int operation, int light, int symbol) {
  mark_pipelines_stale(c);
  c.last_param = symbol;
  c.last_light = light;
  run_hook(operation);
}

// Scalar light parameters shared by pqLightd and pqLightdv; answers false after a report.
bool set_light_scalar(pqContext& c, int operation, light_record& l, int symbol, double value) {
  switch (symbol) {
    case 0: {
      // The value is cut to a whole number first, so 0.5 switches the light off while 1.0 and -1.0
      // switch it on. NaN counts as off.
      const double truncated = std::trunc(value);
      l.on = truncated != 0.0 && !std::isnan(truncated);
      // The list comes first, since the directional flag is computed from it.
      rebuild_active_lights(c);
      recompute_lights_directional(c);
      return true;
    }
    case 4:
      if (!check_scalar(operation, value, false, false)) return false;
      l.spot_exponent = value;
      return true;
    case 5:
      if (!check_scalar(operation, value, true, true)) return false;
      l.spot_cutoff = value;
      // recompute_spot_edge reads cos_cutoff, so the cosine must be stored before the call. Cutoff
      // and spread may be set in either order, as both cases recompute the rim.
      l.cos_cutoff = std::cos(value * degrees_to_radians);
      recompute_spot_edge(l);
      return true;
    case 6:
      if (!check_scalar(operation, value, true, false)) return false;
      l.spot_spread = value;
      recompute_spot_edge(l);
      return true;
    // Symbols 7, 8 and 9 map to the constant, linear and quadratic coefficients at index 0, 1 and
    // 2.
    case 7: case 8: case 9:
      if (!check_scalar(operation, value, false, false)) return false;
      l.attenuation[symbol - 7] = value;
      return true;
    default:
      report_invalid_symbol(operation, symbol);
      return false;
  }
}

bool set_fog(pqContext& c, int operation, int symbol, const double* v, bool vector_form) {
  switch (symbol) {
    case 0: {
      const int mode = saturate_int(v[0]);
      // Mode 0 selects linear fog, 1 exponential and 2 squared exponential when rebuild_program
      // picks the fog stage.
      if (mode < 0 || mode > 2) {
        report_invalid_symbol(operation, mode);
        return false;
      }
      c.fog_mode = mode;
      return true;
    }
    // Density, start and end are stored without a range check; rebuild_program has its own
    // branches for a density of 0 and for a start equal to the end.
    case 1: c.fog_density = v[0]; return true;
    case 2: c.fog_start = v[0]; return true;
    case 3: c.fog_end = v[0]; return true;
    case 4:
      // The scalar entry point passes the address of one double, so reading four components is
      // allowed only in the vector form. The scalar form falls through and is reported as an
      // invalid symbol.
      if (vector_form) {
        if (!in_unit_range(v)) {
          report(operation, PQ_ERR_INVALID_VALUE, "color is %lf %lf %lf %lf", v[0], v[1], v[2], v[3]);
          return false;
        }
        for (int i = 0; i < 4; ++i) c.fog_color[i] = v[i];
        return true;
      }
      [[fallthrough]];
    default:
      report_invalid_symbol(operation, symbol);
      return false;
  }
}

void fog_front_end(int operation, int symbol, const double* v, bool vector_form) {
  pqContext* c = context_or_report(operation);
  if (!c || !values_given(operation, v) || !set_fog(*c, operation, symbol, v, vector_form)) return;
  mark_pipelines_stale(*c);
  c->last_param = symbol;
  run_hook(operation);
}

bool check_face(int operation, int face) {
  if (face >= 0 && face <= 2) return true;
  report_invalid_symbol(operation, face);
  return false;
}

// Only a change between zero and non-zero adds or removes the specular stages. Going from 10 to 20
// keeps the program, since add_shading reads the exponent at run time; going from 10 to 0 marks it
// stale. The old flag must be compared before it is overwritten.
void set_shininess(side_record& s, double value) {
  const int on = value != 0.0;
  if (on != s.specular_on) s.pipeline_stale = 1;
  s.shininess = value;
  s.specular_on = on;
}

void finish_material(pqContext& c, int operation, int face, int symbol) {
  c.last_param = symbol;
  c.last_face = face;
  run_hook(operation);
}

}  // namespace

void pqFogd(int symbol, double value) { fog_front_end(op_fogd, symbol, &value, false); }

void pqFogdv(int symbol, const double* values) { fog_front_end(op_fogdv, symbol, values, true); }

void pqLightd(int light, int symbol, double value) {
  pqContext* c = context_or_report(op_lightd);
  if (!c) return;
  // The cast turns negative numbers into large ones, so a single comparison rejects both -1 and
  // 16.
  if (static_cast<unsigned>(light) > 15) {
    report_invalid_symbol(op_lightd, light);
    return;
  }
  if (!set_light_scalar(*c, op_lightd, c->light[light], symbol, value)) return;
  finish_light(*c, op_lightd, light, symbol);
}

void pqLightdv(int light, int symbol, const double* values) {
  pqContext* c = context_or_report(op_lightdv);
  if (!c || !values_given(op_lightdv, values)) return;
  if (static_cast<unsigned>(light) > 15) {
    report_invalid_symbol(op_lightdv, light);
    return;
  }
  light_record& l = c->light[light];
  switch (symbol) {
    case 1:
      if (!check_light_colour(op_lightdv, values)) return;
      set_colour(l.colour, values);
      break;
    case 2: {
      double moved[4];
      // The position is stored after the model matrix current at this call, so later matrix
      // changes do not move the light.
      transform4(values, model_top(*c).m, moved);
      for (int i = 0; i < 4; ++i) l.position[i] = moved[i];
      if (values[3] == 0.0) {
        const double length = std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2]);
        // A direction of 0,3,4 becomes 0,0.6,0.8. A zero vector is kept as zero instead of being
        // divided by its length, and then gives no diffuse light.
        for (int i = 0; i < 3; ++i) l.direction[i] = length != 0.0 ? moved[i] / length : 0.0;
      }
      recompute_lights_directional(*c);
      break;
    }
    case 3: {
      double moved[3];
      // The spot direction goes through the inverse matrix in the same way as the vertex normals
      // in shade_polygon. If the result has no length, the call returns before storing and the
      // earlier direction stays.
      transform_transposed3(model_top(*c).inverse, values, moved);
      const double length = std::sqrt(moved[0] * moved[0] + moved[1] * moved[1] + moved[2] * moved[2]);
      if (length == 0.0) {
        report(op_lightdv, PQ_ERR_INVALID_VALUE, "%lf,%lf,%lf transforms to 0,0,0", values[0], values[1],
               values[2]);
        return;
      }
      for (int i = 0; i < 3; ++i) l.spot_direction[i] = moved[i] / length;
      break;
    }
    default:
      if (!set_light_scalar(*c, op_lightdv, l, symbol, values[0])) return;
      break;
  }
  finish_light(*c, op_lightdv, light, symbol);
}

void pqLightModeldv(int symbol, const double* values) {
  pqContext* c = context_or_report(op_light_modeldv);
  if (!c || !values_given(op_light_modeldv, values)) return;
  if (symbol != 0) {
    report_invalid_symbol(op_light_modeldv, symbol);
    return;
  }
  if (!check_light_colour(op_light_modeldv, values)) return;
  set_colour(c->ambient, values);
  recompute_base_colours(*c);
  const int nonzero = values[0] != 0.0 || values[1] != 0.0 || values[2] != 0.0;
  // Only whether the ambient light is black selects the base stage, so a change from one non-black
  // colour to another needs no rebuild. The comparison must come before the flag is replaced.
  if (nonzero != c->ambient_nonzero) mark_pipelines_stale(*c);
  c->ambient_nonzero = nonzero;
  c->last_param = symbol;
  run_hook(op_light_modeldv);
}

void pqMateriald(int face, int symbol, double value) {
  pqContext* c = context_or_report(op_materiald);
  if (!c || !check_face(op_materiald, face)) return;
  if (symbol != 3) {
    report_invalid_symbol(op_materiald, symbol);
    return;
  }
  if (!check_scalar(op_materiald, value, false, false)) return;
  for (int s = 0; s < 2; ++s) {
    if (face == 2 || face == s) set_shininess(c->side[s], value);
  }
  finish_material(*c, op_materiald, face, symbol);
}

void pqMaterialdv(int face, int symbol, const double* values) {
  pqContext* c = context_or_report(op_materialdv);
  if (!c || !values_given(op_materialdv, values) || !check_face(op_materialdv, face)) return;
  if (static_cast<unsigned>(symbol) > 5) {
    report_invalid_symbol(op_materialdv, symbol);
    return;
  }
  // All checks are finished before the loop, so with face 2 a rejected value leaves both sides
  // unchanged. Symbol 3 reads a single number, the edge colour must fit the unit range, and the
  // other colours may exceed 1.
  if (symbol == 3) {
    if (!check_scalar(op_materialdv, values[0], false, false)) return;
  } else if (symbol == 4) {
    if (!in_unit_range(values)) {
      report(op_materialdv, PQ_ERR_INVALID_VALUE, "color is %lf %lf %lf %lf", values[0], values[1], values[2],
             values[3]);
      return;
    }
  } else if (!check_light_colour(op_materialdv, values)) {
    return;
  }
  for (int s = 0; s < 2; ++s) {
    if (face != 2 && face != s) continue;
    side_record& side = c->side[s];
    switch (symbol) {
      case 0: set_colour(side.ambient_reflectance, values); break;
      case 1: set_colour(side.diffuse, values); break;
      case 2: set_colour(side.specular, values); break;
      case 3: set_shininess(side, values[0]); break;
      case 4: set_colour(side.edge, values); break;
      case 5:
        set_colour(side.ambient_reflectance, values);
        set_colour(side.diffuse, values);
        break;
      default: break;
    }
  }
  // The base colour is a product with the ambient reflectance, which only symbols 0 and 5 change.
  // It is computed after the loop, once the chosen sides hold their new values.
  if (symbol == 0 || symbol == 5) recompute_base_colours(*c);
  if (symbol == 4) recompute_edges_only_same(*c);
  finish_material(*c, op_materialdv, face, symbol);
}
