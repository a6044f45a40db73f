// The per-vertex lighting pipeline: each side's stage program is built from the lights, the
// material, fog and the projection whenever one of them changes, then run once per polygon
// or once per vertex. A stage that finds its light cannot reach the vertex resumes the program
// behind that light's stages.
#include "pq_context.hxx"

#include <cmath>

namespace pq {

namespace {

// The first three kinds are kept in base_stage and choose the starting colour; the others are
// pushed into the program. Local variants use the view vector of the vertex, distant ones the
// fixed view direction.
enum stage_kind {
  st_base, st_black, st_unlit, st_to_light, st_spot_exponent, st_spot_hard,
  st_spot_exponent_smooth, st_spot_smooth, st_lobe, st_attenuate, st_attenuate_further,
  st_diffuse, st_diffuse_specular_local, st_diffuse_specular_distant, st_directional_diffuse,
  st_directional_specular_local, st_directional_specular_distant, st_linear_fog,
  st_exponential_fog, st_squared_exponential_fog, st_fog_colour, st_to_255,
};

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// State of one evaluation.
struct evaluation {
  const double* normal;
  const double* position;
  // Unit vector from the vertex to the view point. It is filled only when needs_view_vector is
  // set, and stays zero otherwise or when the two points coincide.
  double view[3];
  double view_distance;
  double to_light[3];
  double n_dot_l;
  double light_distance;
  // Spot and attenuation strength of the light being processed; each light's first stage resets it
  // to 1.
  double factor;
  // Running sum over the lights, on a scale where 1 is full intensity until st_to_255 converts it.
  double colour[3];
};

void add_shading(const pqContext& c, const side_record& s, const light_record& l, evaluation& e,
                 const double* diffuse, int kind) {
  const double d = e.n_dot_l * e.factor;
  double specular_term = 0.0;
  if (kind != st_diffuse && kind != st_directional_diffuse) {
    double reflected[3];
    // Mirrors the light vector about the normal. For normal 0,0,1 and light 0.6,0,0.8 the product
    // is 0.8 and the result -0.6,0,0.8.
    for (int i = 0; i < 3; ++i) reflected[i] = 2.0 * e.n_dot_l * e.normal[i] - e.to_light[i];
    const bool local = kind == st_diffuse_specular_local || kind == st_directional_specular_local;
    // The view direction points away from the viewer while e.view points towards it, hence the
    // minus sign in the distant case.
    const double r = local ? dot(reflected, e.view) : -dot(reflected, c.view_direction);
    // A highlight facing away from the viewer adds nothing, and the test keeps a negative base out
    // of pow.
    if (r > 0.0) specular_term = std::pow(r, s.shininess) * e.factor;
  }
  for (int i = 0; i < 3; ++i) {
    e.colour[i] += (d * diffuse[i] + specular_term * s.specular.rgba[i]) * l.colour.rgba[i];
  }
}

void mix_fog(const pqContext& c, evaluation& e, double f) {
  for (int i = 0; i < 3; ++i) e.colour[i] = f * e.colour[i] + (1.0 - f) * c.fog_color[i];
}

// Runs one stage on the evaluation; answers true when the stage's light cannot reach the
// vertex and the rest of that light's stages are to be skipped.
bool run_stage(const pqContext& c, const side_record& s, const lighting_stage& stage, evaluation& e,
               const double* diffuse) {
  // Fog and conversion stages carry the light index -1 and must not touch l.
  const light_record* l = stage.light >= 0 ? &c.light[stage.light] : nullptr;
  const double* normal = e.normal;
  const double* position = e.position;
  switch (stage.kind) {
    case st_to_light: {
      e.factor = 1.0;
      for (int i = 0; i < 3; ++i) e.to_light[i] = l->position[i] - position[i];
      e.n_dot_l = dot(e.to_light, normal);
      // The sign does not depend on the vector's length, so a light behind the surface is skipped
      // before the square root is taken.
      if (e.n_dot_l < 0.0) {
        return true;
      }
      e.light_distance = std::sqrt(dot(e.to_light, e.to_light));
      // A light exactly at the vertex has no direction, and going on would divide by zero.
      if (e.light_distance == 0.0) {
        return true;
      }
      for (double& v : e.to_light) v /= e.light_distance;
      e.n_dot_l /= e.light_distance;
      break;
    }
    case st_spot_exponent: case st_spot_hard: case st_spot_exponent_smooth: case st_spot_smooth: {
      // to_light points at the light and spot_direction away from it, so the sign is flipped to
      // make the centre of the cone 1. A vertex exactly on the cutoff is outside. The hard variant
      // leaves the factor at 1.
      const double cosine = -dot(e.to_light, l->spot_direction);
      if (!(cosine > l->cos_cutoff)) {
        return true;
      }
      if (stage.kind == st_spot_exponent) {
        e.factor = std::pow(cosine, l->spot_exponent);
      } else if (stage.kind == st_spot_exponent_smooth) {
        e.factor = std::pow(cosine, l->spot_exponent);
        if (!(cosine > l->inner_cos)) e.factor *= (cosine - l->cos_cutoff) * l->spread_scale;
      } else if (stage.kind == st_spot_smooth) {
        // With cutoff 30 and spread 10, a cosine of 0.9 lies on the rim and gives (0.9 - 0.8660) *
        // 13.57, about 0.46.
        e.factor = cosine > l->inner_cos ? 1.0 : (cosine - l->cos_cutoff) * l->spread_scale;
      }
      break;
    }
    // Used for a cutoff of 180 with an exponent: there is no cone edge, but the exponent still
    // limits the light to the half space in front of it.
    case st_lobe: {
      const double cosine = -dot(e.to_light, l->spot_direction);
      if (!(cosine > 0.0)) {
        return true;
      }
      e.factor = std::pow(cosine, l->spot_exponent);
      break;
    }
    case st_attenuate: case st_attenuate_further: {
      const double a = l->attenuation[0] +
                       e.light_distance * (l->attenuation[1] + l->attenuation[2] * e.light_distance);
      if (stage.kind == st_attenuate) e.factor = 1.0;
      // Attenuation only dims: sums up to 1 are ignored. Coefficients 1, 0, 0.25 at distance 2
      // give a = 2 and halve the factor. The further variant keeps the spot factor already set.
      if (a > 1.0) e.factor /= a;
      break;
    }
    case st_diffuse: case st_diffuse_specular_local: case st_diffuse_specular_distant:
      add_shading(c, s, *l, e, diffuse, stage.kind);
      break;
    case st_directional_diffuse: case st_directional_specular_local:
    case st_directional_specular_distant: {
      e.factor = 1.0;
      for (int i = 0; i < 3; ++i) e.to_light[i] = l->direction[i];
      e.n_dot_l = dot(normal, l->direction);
      if (e.n_dot_l < 0.0) {
        return true;
      }
      add_shading(c, s, *l, e, diffuse, stage.kind);
      break;
    }
    case st_linear_fog: {
      // Depth along the view direction, positive in front of the viewer. With start 2 and end 6
      // the scale is 0.25, so z = 3 keeps 0.75 of the lit colour.
      const double z = -e.view_distance * dot(e.view, c.view_direction);
      if (z > c.fog_start) {
        if (z >= c.fog_end) {
          for (int i = 0; i < 3; ++i) e.colour[i] = c.fog_color[i];
        } else {
          mix_fog(c, e, (c.fog_end - z) * c.fog_scale);
        }
      }
      break;
    }
    case st_exponential_fog:
      // The dot product is negative in front of the viewer, which makes the exponent negative. The
      // density acts as a length: at a depth equal to it, about 37 percent of the colour is left.
      mix_fog(c, e, std::exp(c.fog_density_term * dot(e.view, c.view_direction) * e.view_distance));
      break;
    case st_squared_exponential_fog: {
      const double t = dot(e.view, c.view_direction) * e.view_distance;
      // Squaring removes the sign of t, so the minus sign is held in fog_density_term instead.
      mix_fog(c, e, std::exp(t * t * c.fog_density_term));
      break;
    }
    case st_fog_colour:
      for (int i = 0; i < 3; ++i) e.colour[i] = c.fog_color[i];
      break;
    case st_to_255: {
      const double m = std::max(e.colour[0], std::max(e.colour[1], e.colour[2]));
      // An overbright colour is scaled as a whole to keep its hue: 2, 1, 0.5 becomes 255, 127.5,
      // 63.75 rather than having each channel cut off.
      const double k = m > 1.0 ? 255.0 / m : 255.0;
      for (double& v : e.colour) v *= k;
      break;
    }
    default: break;
  }
  return false;
}

}  // namespace

// Must run after either factor changes, the light model's ambient colour or a side's ambient
// reflectance. Vertices with their own colour do not use the result.
void recompute_base_colours(pqContext& c) {
  for (side_record& s : c.side) {
    for (int i = 0; i < 3; ++i) s.base[i] = s.ambient_reflectance.rgba[i] * c.ambient.rgba[i];
  }
}

// Translates the current state into a flat list of stages, so that shading a vertex repeats none
// of these decisions. Order matters: each light's stages stay together, fog follows all lights,
// and the conversion to 255 comes last.
void rebuild_program(pqContext& c, int side) {
  side_record& s = c.side[side];
  s.program.clear();
  const bool lighting = c.enable[sw_lighting] != 0;
  const bool fog = c.enable[sw_fog] != 0;
  bool positional = false;
  for (int k = 0; c.active_lights[k] >= 0; ++k) {
    if (c.light[c.active_lights[k]].position[3] != 0.0) positional = true;
  }
  // The colour depends on the vertex position through a positional light, a highlight seen in
  // perspective, or fog. Without lighting none of these apply.
  s.position_independent = !(lighting && (positional || (s.specular_on && c.projective) || fog));
  s.one_colour_per_polygon = s.position_independent && !c.enable[sw_per_vertex_shading];
  s.pipeline_stale = 0;
  if (!lighting) {
    s.base_stage = st_unlit;
    s.needs_view_vector = 0;
    return;
  }
  s.base_stage = c.ambient_nonzero ? st_base : st_black;
  s.needs_view_vector = (s.specular_on && c.projective) || fog;
  for (int k = 0; c.active_lights[k] >= 0; ++k) {
    const int index = c.active_lights[k];
    light_record& l = c.light[index];
    auto add = [&](int kind) { s.program.push_back({kind, index}); };
    if (l.position[3] != 0.0) {
      add(st_to_light);
      // Tells whether a spot stage has set the factor, so that attenuation multiplies it instead
      // of starting again from 1. The hard cone only accepts or rejects, so it does not count.
      bool factor = false;
      if (l.spot_cutoff != 180.0) {
        if (l.spot_exponent > 0.0) {
          add(l.spot_spread > 0.0 ? st_spot_exponent_smooth : st_spot_exponent);
          factor = true;
        } else if (l.spot_spread > 0.0) {
          add(st_spot_smooth);
          factor = true;
        } else {
          add(st_spot_hard);
        }
      } else if (l.spot_exponent > 0.0) {
        add(st_lobe);
        factor = true;
      }
      // Coefficients 1, 0, 0 would always divide by 1, so the stage is left out.
      if (l.attenuation[0] != 1.0 || l.attenuation[1] != 0.0 || l.attenuation[2] != 0.0) {
        add(factor ? st_attenuate_further : st_attenuate);
      }
      add(!s.specular_on ? st_diffuse
          : c.projective ? st_diffuse_specular_local
                         : st_diffuse_specular_distant);
    } else {
      add(!s.specular_on ? st_directional_diffuse
          : c.projective ? st_directional_specular_local
                         : st_directional_specular_distant);
    }
    // Index just behind this light's stages, where shade_vertex continues when the light is
    // skipped. A first light with direction, hard cone, attenuation and diffuse stages occupies 0
    // to 3 and resumes at 4.
    l.resume[side] = static_cast<int>(s.program.size());
  }
  if (fog) {
    if (c.fog_mode == 0) {
      // If start and end coincide, each depth beyond the start is already at the end and takes the
      // plain fog colour, so the 1000 is never applied; it only avoids the division by zero.
      c.fog_scale = c.fog_end == c.fog_start ? 1000.0 : 1.0 / (c.fog_end - c.fog_start);
      s.program.push_back({st_linear_fog, -1});
    } else if (c.fog_density != 0.0) {
      c.fog_density_term = c.fog_mode == 1 ? 1.0 / c.fog_density
                                           : -(1.0 / c.fog_density) * (1.0 / c.fog_density);
      s.program.push_back({c.fog_mode == 1 ? st_exponential_fog : st_squared_exponential_fog, -1});
    } else {
      // An exponential mode with density 0 cannot be inverted and is treated as complete fog.
      s.program.push_back({st_fog_colour, -1});
    }
  }
  s.program.push_back({st_to_255, -1});
}

void shade_vertex(pqContext& c, int side, const double* normal, const double* position,
                  const double* ambient, const double* diffuse, double* out) {
  side_record& s = c.side[side];
  // Rebuilding is put off until a colour is needed, so several parameter changes cost one rebuild.
  // It must precede the reading of base_stage and needs_view_vector below.
  if (s.pipeline_stale) rebuild_program(c, side);
  evaluation e{};
  e.normal = normal;
  e.position = position;
  if (s.base_stage == st_unlit) {
    // With lighting off the diffuse colour is only scaled; the program, including fog, is not run.
    for (int i = 0; i < 3; ++i) out[i] = 255.0 * diffuse[i];
    return;
  }
  for (int i = 0; i < 3; ++i) e.colour[i] = s.base_stage == st_base ? ambient[i] : 0.0;
  if (s.needs_view_vector) {
    for (int i = 0; i < 3; ++i) e.view[i] = c.view_point[i] - position[i];
    e.view_distance = std::sqrt(dot(e.view, e.view));
    if (e.view_distance != 0.0) {
      for (double& v : e.view) v /= e.view_distance;
    }
  }
  const std::vector<lighting_stage>& program = s.program;
  std::size_t pc = 0;
  while (pc < program.size()) {
    const lighting_stage stage = program[pc];
    const bool skip = run_stage(c, s, stage, e, diffuse);
    // Only stages tied to a light answer true, so the index used here is never -1.
    pc = skip ? static_cast<std::size_t>(c.light[stage.light].resume[side]) : pc + 1;
  }
  for (int i = 0; i < 3; ++i) out[i] = e.colour[i];
}

void shade_polygon(pqContext& c, int side, int polygon_type, int vertex_type,
                   const float* vertices, int stride, const double* facet_normal,
                   bool back_facing) {
  side_record& s = c.side[side];
  if (s.pipeline_stale) rebuild_program(c, side);
  const bool vertex_colours = (vertex_type & 0x100) != 0;
  const bool vertex_normals = (vertex_type & 0x200) != 0;
  if (s.one_colour_per_polygon && !vertex_colours && !vertex_normals) {
    // The colour does not depend on the position in this case, so any point will do and no vertex
    // has to be transformed.
    const double origin[3] = {0, 0, 0};
    double out[3];
    shade_vertex(c, side, facet_normal, origin, s.base, s.diffuse.rgba, out);
    for (int i = 0; i < 3; ++i) {
      polygon.colour[i] = static_cast<unsigned char>(out[i] <= 0 ? 0 : out[i] >= 255 ? 255 : out[i]);
    }
    polygon.colour[3] = 255;
    polygon.per_vertex_colour = false;
    return;
  }
  const matrix_entry& model = model_top(c);
  for (int i = 0; i < polygon.total; ++i) {
    const float* v = vertices + static_cast<std::size_t>(i) * stride;
    double* record = polygon.records + static_cast<std::size_t>(i) * vertex_slots;
    double* world = record + 24;
    world[0] = v[0];
    world[1] = v[1];
    world[2] = v[2];
    // A result that ignores the position can be computed from the untransformed vertex, which
    // saves the matrix product.
    if (!s.one_colour_per_polygon && !model.identity) transform_point(world, model.m, world);
    double normal[3] = {facet_normal[0], facet_normal[1], facet_normal[2]};
    if (vertex_normals) {
      // Normals follow the coordinates and, if present, the colour, so they begin at float 3 or 6.
      const float* vn = v + 3 + (vertex_colours ? 3 : 0);
      normal[0] = vn[0];
      normal[1] = vn[1];
      normal[2] = vn[2];
      // Bit value 4 lets the caller's normals be used without normalising. A model matrix can
      // change their length, so after a transformation they are normalised regardless.
      bool renormalise = !(polygon_type & 4);
      if (!model.identity) {
        transform_transposed3(model.inverse, normal, normal);
        renormalise = true;
      }
      if (renormalise) {
        const double length = std::sqrt(dot(normal, normal));
        if (length != 0.0) {
          for (double& x : normal) x /= length;
        }
      }
      // Only normals read from the vertices are turned round here; the facet normal is used as it
      // was passed in.
      if (back_facing) {
        for (double& x : normal) x = -x;
      }
    }
    double ambient[3], diffuse[3];
    const double* use_ambient = s.base;
    const double* use_diffuse = s.diffuse.rgba;
    if (vertex_colours) {
      for (int k = 0; k < 3; ++k) {
        diffuse[k] = v[3 + k];
        // A vertex colour replaces both the diffuse and the ambient reflectance, so the ambient
        // product has to be formed per vertex instead of taken from s.base.
        ambient[k] = v[3 + k] * c.ambient.rgba[k];
      }
      use_ambient = ambient;
      use_diffuse = diffuse;
    }
    shade_vertex(c, side, normal, world, use_ambient, use_diffuse, record + 5);
  }
  polygon.per_vertex_colour = true;
}

}  // namespace pq
