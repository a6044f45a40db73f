// Drawing of model entities by the back end: the walk from bodies, lumps, shells and faces down
// to faces with the render properties merged level by level, materials, culling, and the
// polygons of each face's indexed mesh sent to the rasteriser.
#include "backend_state.hxx"
#include "meshor/faceter_attribs.hxx"
#include "meshor/indexed_mesh.hxx"
#include "pixlet/rasteriser.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace backend {
namespace {

// The entity's render attribute overrides the inherited properties field by field; its local
// transform counts only together with its own material.
void merge_props(const ENTITY* entity, RH_ENTITY_PROPS& props) {
  // Fields the attribute leaves at 0 or null keep the inherited value, so merging body, lump,
  // shell and face in that order lets the lowest level win. A lump with sides 2 under a body with
  // sides 1 hands 2 to its faces, unless a shell or face sets its own.
  const ATTRIB_RENDER* attribute = find_render_attrib(entity);
  if (attribute == nullptr) return;
  if (attribute->sides() != 0) props.sides = attribute->sides();
  if (attribute->material() != nullptr) props.material = attribute->material();
  if (attribute->texture_space() != nullptr) props.texture_space = attribute->texture_space();
  // If a lower level brings a material but no transform, the transform merged from above stays in
  // force.
  if (attribute->material() != nullptr && attribute->local_transf() != nullptr) {
    props.local_transf = *attribute->local_transf();
    props.local_transf_modified = attribute->local_transf_modified();
  }
}

// Gives null both for a face with no mesh under the key and for a mesh of another class, so
// callers need a single test.
const INDEXED_MESH* indexed_mesh_of(const FACE* face) {
  MESH* mesh = nullptr;
  if (!yf_query(face, INDEXED_MESH_KEY, INDEXED_MESH_KEY, mesh) || mesh == nullptr) return nullptr;
  return dynamic_cast<const INDEXED_MESH*>(mesh);
}

// A visitor gets each face with its merged properties (the face's own included) and its body's
// transform (null when the body has none).
template <class Visit>
class face_walk {
 public:
  explicit face_walk(Visit& visit) : visit_(visit) {}

  // Starts at whatever level the entity has. The downward walk merges only the levels it passes,
  // so the owners above the start are merged beforehand: for a shell that is body and lump, after
  // which shell() adds the shell's own attribute. A missing owner is left out of the merge, and an
  // entity of another kind is passed over.
  void entity(ENTITY* e) {
    if (is_FACE(e)) {
      face_from_top(static_cast<FACE*>(e));
    } else if (is_SHELL(e)) {
      SHELL* shell = static_cast<SHELL*>(e);
      RH_ENTITY_PROPS props;
      LUMP* lump = shell->lump();
      BODY* body = lump != nullptr ? lump->body() : nullptr;
      if (body != nullptr) merge_props(body, props);
      if (lump != nullptr) merge_props(lump, props);
      this->shell(shell, props, body_transf(body));
    } else if (is_LUMP(e)) {
      LUMP* lump = static_cast<LUMP*>(e);
      RH_ENTITY_PROPS props;
      if (lump->body() != nullptr) merge_props(lump->body(), props);
      this->lump(lump, props, body_transf(lump->body()));
    } else if (is_BODY(e)) {
      BODY* body = static_cast<BODY*>(e);
      const transf* t = body_transf(body);
      RH_ENTITY_PROPS props;
      merge_props(body, props);
      for (LUMP* lump = body->lump(); lump != nullptr && !stopped(); lump = lump->next()) this->lump(lump, props, t);
    }
  }

 private:
  // Tested before each lump, shell and face of a chain, so a stop takes effect between faces and
  // not among the polygons of one face.
  static bool stopped() { return rendering().stop_flag != 0; }

  // The pointer returned is to the walker's own transf_, so it holds only until the next call or
  // the end of the walker. One call per walk is enough, because the faces below one start entity
  // share a body.
  const transf* body_transf(const BODY* body) {
    has_transf_ = rh_get_body_transf(body, transf_) != 0;
    return has_transf_ ? &transf_ : nullptr;
  }

  void face_from_top(FACE* face) {
    RH_ENTITY_PROPS props;
    SHELL* shell = face->shell();
    LUMP* lump = shell != nullptr ? shell->lump() : nullptr;
    BODY* body = lump != nullptr ? lump->body() : nullptr;
    if (body != nullptr) merge_props(body, props);
    if (lump != nullptr) merge_props(lump, props);
    if (shell != nullptr) merge_props(shell, props);
    this->face(face, props, body_transf(body));
  }

  // The properties come by value here and in shell() and face(), so what one lump, shell or face
  // overrides does not reach its siblings.
  void lump(LUMP* lump, RH_ENTITY_PROPS props, const transf* t) {
    merge_props(lump, props);
    for (SHELL* shell = lump->shell(); shell != nullptr && !stopped(); shell = shell->next()) this->shell(shell, props, t);
  }

  void shell(SHELL* shell, RH_ENTITY_PROPS props, const transf* t) {
    merge_props(shell, props);
    for (FACE* face = shell->first_face(); face != nullptr && !stopped(); face = face->next_face())
      this->face(face, props, t);
  }

  void face(FACE* face, RH_ENTITY_PROPS props, const transf* t) {
    merge_props(face, props);
    visit_(face, props, t);
  }

  // Held by reference, so what a visitor gathers is there for the caller after the walk.
  Visit& visit_;
  transf transf_;
  bool has_transf_ = false;
};

template <class Visit>
void walk_faces(ENTITY* entity, Visit& visit) {
  face_walk<Visit> walk(visit);
  walk.entity(entity);
}

// Sends a material only when its handle differs from r.last_material. A null last_material stands
// for the default material, so a run of faces without a usable material reloads nothing. This
// relies on the default having been loaded before the first face.
void load_material(const RH_ENTITY_PROPS& props) {
  rendering_state& r = rendering();
  PdbMaterial material;
  RH_MATERIAL* entity = props.material;
  PdbComponent* handle = entity != nullptr && entity->check_handle() ? entity->handle() : nullptr;
  if (handle == nullptr || !pi_extract_br_material(handle, material)) {
    if (r.last_material != nullptr) load_default_material();
    return;
  }
  if (handle == r.last_material) return;
  double colour[4] = {0.0, 0.0, 0.0, 1.0};
  // A material flagged as ambient is sent with its plain colour. Otherwise the summed ambient
  // lights scale it: 0.8 * 0.5 * 0.25 gives 0.1. The sum must therefore be complete before faces
  // are drawn with materials.
  for (int i = 0; i < 3; ++i)
    colour[i] = material.colour_is_ambient ? material.colour[i]
                                           : material.colour[i] * material.ambient_factor * r.ambient_sum[i];
  pqMaterialdv(2, 0, colour);
  for (int i = 0; i < 3; ++i) colour[i] = material.colour[i] * material.diffuse_factor;
  pqMaterialdv(2, 1, colour);
  pqMateriald(2, 3, material.specular_exponent);
  if (material.specular_exponent != 0.0) {
    for (int i = 0; i < 3; ++i) colour[i] = material.specular[i] * material.specular_factor;
    pqMaterialdv(2, 2, colour);
  }
  for (int i = 0; i < 4; ++i) r.material_colour[i] = colour[i];
  r.last_material = handle;
}

void set_culling(const FACE* face, const RH_ENTITY_PROPS& props) {
  rendering_state& r = rendering();
  // Either the merged attributes or the model face can make a face double sided; an attribute with
  // sides 1 does not undo a double-sided model face.
  const int double_sided = (props.sides == 2 || face->sides() == DOUBLE_SIDED) ? 1 : 0;
  // The switch is sent only on a change. start_rendering sets cull_state to -1, which equals
  // neither 0 nor 1, so the first face drawn sends it.
  if (double_sided == r.cull_state) return;
  r.cull_state = double_sided;
  if (double_sided) {
    pqDisable(1);
  } else {
    pqEnable(1);
  }
}

// Makes room for `need` floats: the first growth gives need + 300, later ones add need + 300 to
// the old capacity.
float* vertex_room(std::size_t need) {
  // A first need of 18 gives a capacity of 318; a later need of 400 gives 318 + 400 + 300 = 1018.
  // Growth can move the buffer, so a pointer from an earlier call must not be kept.
  rendering_state& r = rendering();
  if (r.vertex_capacity < need) {
    r.vertex_capacity = r.vertex_capacity == 0 ? need + 300 : r.vertex_capacity + need + 300;
    r.vertex_buffer.resize(r.vertex_capacity);
  }
  return r.vertex_buffer.data();
}

void put_triple(float* out, double x, double y, double z) {
  out[0] = static_cast<float>(x);
  out[1] = static_cast<float>(y);
  out[2] = static_cast<float>(z);
}

// One buffer is refilled for each polygon. Vertex k starts at k * stride, with its normal right
// behind its position, so 4 vertices with normals need 24 floats.
void send_polygons(const INDEXED_MESH& mesh, bool with_normals, const transf* t) {
  const int stride = with_normals ? 6 : 3;
  for (int i = 0; i < mesh.get_num_polygon(); ++i) {
    const indexed_polygon* polygon = mesh.get_polygon(i);
    if (polygon == nullptr) continue;
    const int count = polygon->num_vertex();
    if (count <= 0) continue;
    float* buffer = vertex_room(static_cast<std::size_t>(count) * stride);
    for (int k = 0; k < count; ++k) {
      const polygon_vertex* v = polygon->get_vertex(k);
      const position p = v->get_position() * t;
      put_triple(buffer + k * stride, p.x(), p.y(), p.z());
      if (with_normals) {
        const unit_vector n = v->get_normal() * t;
        put_triple(buffer + k * stride + 3, n.x(), n.y(), n.z());
      }
    }
    if (with_normals) {
      pqPolygon3Df(4, 0x206, count, buffer, nullptr);
    } else {
      pqPolygon3Df(0, 3, count, buffer, nullptr);
    }
  }
}

// A face without a surface or equation counts as not flat, so it gets its mesh normals when
// lighting is on.
bool flat_face(const FACE* face) {
  const SURFACE* surface = face->geometry();
  return surface != nullptr && surface->has_equation() && surface->equation().type() == plane_type;
}

// The mesh is looked up first, so a face without one changes neither the loaded material nor the
// culling. While depths are being measured both flags are 0, and only culling and bare positions
// are sent.
struct face_drawer {
  void operator()(FACE* face, const RH_ENTITY_PROPS& props, const transf* t) const {
    const INDEXED_MESH* mesh = indexed_mesh_of(face);
    if (mesh == nullptr) return;
    const rendering_state& r = rendering();
    if (r.materials_on) load_material(props);
    set_culling(face, props);
    send_polygons(*mesh, r.lighting_on != 0 && !flat_face(face), t);
  }
};

// Appends faces in walk order with the same merged properties the drawing would use; the body
// transform is not recorded.
struct meshed_face_collector {
  std::vector<meshed_face>& faces;
  void operator()(FACE* face, const RH_ENTITY_PROPS& props, const transf*) const {
    if (indexed_mesh_of(face) != nullptr) faces.push_back({face, props});
  }
};

// A list slot can hold the deleted marker instead of an entity, so it must be tested before the
// entry is used.
bool live_entry(const ENTITY* e) { return e != nullptr && e != LIST_ENTRY_DELETED; }

}  // namespace

void draw_entity(ENTITY* entity) {
  face_drawer drawer;
  walk_faces(entity, drawer);
}

void draw_entities(const ENTITY_LIST& entities) {
  for (int i = 0; i < entities.count() && rendering().stop_flag == 0; ++i) {
    if (live_entry(entities[i])) draw_entity(entities[i]);
  }
}

std::vector<meshed_face> collect_meshed_faces(const ENTITY_LIST& entities) {
  std::vector<meshed_face> faces;
  meshed_face_collector collector{faces};
  for (int i = 0; i < entities.count(); ++i) {
    if (live_entry(entities[i])) walk_faces(entities[i], collector);
  }
  return faces;
}

// Unites the boxes of the listed faces, shells, lumps and bodies. False means that none of them
// contributed, and result is then only the fresh box.
bool listed_entities_box(const ENTITY_LIST& entities, box& result) {
  bool found = false;
  result = box();
  for (int i = 0; i < entities.count(); ++i) {
    ENTITY* e = entities[i];
    if (!live_entry(e) || !(is_FACE(e) || is_SHELL(e) || is_LUMP(e) || is_BODY(e))) continue;
    transf t;
    const bool transformed = rh_get_entity_transf(e, t) != 0;
    const box b = get_entity_box(e, transformed ? &t : nullptr);
    // An empty box must not count as found, or fit_clipping would work from an extent that has no
    // real corners.
    if (b.empty()) continue;
    result |= b;
    found = true;
  }
  return found;
}

}  // namespace backend
