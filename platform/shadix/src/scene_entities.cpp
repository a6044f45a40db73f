// Scene entities of the rendering extension and the render attribute: handles, records, saved
// forms, history copies, and the transforms of rendered entities.
#include "shadix/scene_entities.hxx"

#include "shadix/backends.hxx"
#include "solcore/debug.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/topology.hxx"

// Implements the entities that carry render records, the environment map and the render attribute,
// together with the steps the kernel needs to save, restore, copy and fix them. A back end gets a
// handle from an entity and copies the record out with the pi_extract functions. Each save_common
// and its restore_common must handle the same fields in the same order. After a restore the
// attribute's pointers are references until fix_common resolves them. The functions at the end
// find the body above an entity and combine its transform with a local one.
ENTITY_IMPLEMENT(RH_ENTITY, ENTITY, "rh_entity")
ENTITY_RESTORE_DEF(RH_ENTITY, ENTITY_subclasses)

RH_ENTITY::RH_ENTITY() = default;
RH_ENTITY::~RH_ENTITY() { check_destroy(); }
ENTITY_IDENTIFIER_ONLY_HELPERS(RH_ENTITY, ENTITY)

// Records are plain structures of numbers; they are saved as one data block each
// (docs/rasteriser.md).
#define RH_RECORD_ENTITY_IMPLEMENT(CLASS, RECORD, KIND, SAVED_ID)                           \
  ENTITY_IMPLEMENT(CLASS, RH_ENTITY, SAVED_ID)                                              \
  ENTITY_RESTORE_DEF(CLASS, RH_ENTITY_subclasses)                                           \
  CLASS::CLASS() { record_.kind = KIND; }                                                   \
  CLASS::CLASS(const RECORD& record) : record_(record), has_handle_(1) { record_.kind = KIND; } \
  CLASS::~CLASS() { check_destroy(); }                                                      \
  PdbComponent* CLASS::handle() const { return has_handle_ ? &record_ : nullptr; }          \
  void CLASS::set_record(const RECORD& record) {                                            \
    backup();                                                                               \
    record_ = record;                                                                       \
    record_.kind = KIND;                                                                    \
    has_handle_ = 1;                                                                        \
  }                                                                                         \
  void CLASS::save_common(ENTITY_LIST& list) const {                                        \
    write_id_level(class_type_name(), class_level());                                       \
    RH_ENTITY::save_common(list);                                                           \
    write_int(has_handle_);                                                                 \
    write_data(&record_, sizeof(RECORD));                                                   \
  }                                                                                         \
  void CLASS::restore_common() {                                                            \
    RH_ENTITY::restore_common();                                                            \
    has_handle_ = read_int() != 0 ? 1 : 0;                                                  \
    read_data(&record_, sizeof(RECORD));                                                    \
    record_.kind = KIND;                                                                    \
  }                                                                                         \
  void CLASS::copy_common(ENTITY_LIST& list, const CLASS* from, SCAN_TYPE reason) {         \
    RH_ENTITY::copy_common(list, from, reason);                                             \
    record_ = from->record_;                                                                \
    has_handle_ = from->has_handle_;                                                        \
  }                                                                                         \
  void CLASS::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {                 \
    RH_ENTITY::copy_scan_common(list, reason);                                              \
  }                                                                                         \
  void CLASS::fix_common(ENTITY* array[], SCAN_TYPE reason) { RH_ENTITY::fix_common(array, reason); } \
  void CLASS::debug_common(FILE* fp) const {                                                \
    RH_ENTITY::debug_common(fp);                                                            \
    vorn_fprintf(fp, "\thandle          : %s\n", has_handle_ ? "yes" : "none");             \
  }                                                                                         \
  void CLASS::fixup_copy(CLASS* copy) const { RH_ENTITY::fixup_copy(copy); }

RH_RECORD_ENTITY_IMPLEMENT(RH_LIGHT, PdbLight, PDB_LIGHT, "rh_light")
RH_RECORD_ENTITY_IMPLEMENT(RH_BACKGROUND, PdbBackground, PDB_BACKGROUND, "rh_background")
RH_RECORD_ENTITY_IMPLEMENT(RH_FOREGROUND, PdbForeground, PDB_FOREGROUND, "rh_foreground")
RH_RECORD_ENTITY_IMPLEMENT(RH_MATERIAL, PdbMaterial, PDB_MATERIAL, "rh_material")
RH_RECORD_ENTITY_IMPLEMENT(RH_TEXTURE_SPACE, PdbTextureSpace, PDB_TEXTURE_SPACE, "rh_texture_space")

namespace {
template <class Record>
int extract_record(const PdbComponent* handle, int kind, Record& out) {
  // The kind must be tested before the cast, which is itself unchecked: a material's handle read
  // as a light would run over the wrong fields. On a mismatch `out` keeps its values.
  if (handle == nullptr || handle->kind != kind) return 0;
  out = *static_cast<const Record*>(handle);
  return 1;
}
}  // namespace

// The caller gets a copy, so changing it does not alter the light entity or its history.
int pi_extract_br_light(const PdbComponent* handle, PdbLight& light) {
  return extract_record(handle, PDB_LIGHT, light);
}
int pi_extract_br_background(const PdbComponent* handle, PdbBackground& background) {
  return extract_record(handle, PDB_BACKGROUND, background);
}
int pi_extract_br_foreground(const PdbComponent* handle, PdbForeground& foreground) {
  return extract_record(handle, PDB_FOREGROUND, foreground);
}
int pi_extract_br_material(const PdbComponent* handle, PdbMaterial& material) {
  return extract_record(handle, PDB_MATERIAL, material);
}

// RH_ENVIRONMENT_MAP. The back end's answer is not saved: a restored map has no handle until
// it is evaluated again.
ENTITY_IMPLEMENT(RH_ENVIRONMENT_MAP, RH_ENTITY, "rh_environment_map")
ENTITY_RESTORE_DEF(RH_ENVIRONMENT_MAP, RH_ENTITY_subclasses)

RH_ENVIRONMENT_MAP::RH_ENVIRONMENT_MAP() { record_.kind = PDB_ENVIRONMENT; }
// Of the description, the resolution and centre are kept and the entity list is not. With no back
// end, or one that answers null, the map is still built and handle() answers null.
RH_ENVIRONMENT_MAP::RH_ENVIRONMENT_MAP(const RH_RNDR_ENV_DESC& description, int flag)
    : resolution_(description.resolution()), centre_(description.at()), flag_(flag) {
  record_.kind = PDB_ENVIRONMENT;
  if (rbase_callback* backend = rh_active_backend()) record_.backend_handle = backend->create_cube_env(description);
}
RH_ENVIRONMENT_MAP::~RH_ENVIRONMENT_MAP() { check_destroy(); }

// Here having a handle depends on the back end's answer, not on a flag as in the record entities.
// The result points into the map itself and is valid only as long as the map.
PdbComponent* RH_ENVIRONMENT_MAP::handle() const {
  return record_.backend_handle != nullptr ? &record_ : nullptr;
}

void RH_ENVIRONMENT_MAP::evaluate() {
  // A map that has its answer is not rendered again, so calling this repeatedly costs nothing.
  if (record_.backend_handle != nullptr) return;
  rbase_callback* backend = rh_active_backend();
  if (backend == nullptr) return;
  // Comes after both early returns, so a call that changes nothing adds nothing to the history,
  // and before the assignment, so the history holds the map without its handle.
  backup();
  // The entity list is empty because the map did not keep the one it was described with.
  record_.backend_handle = backend->create_cube_env(RH_RNDR_ENV_DESC(ENTITY_LIST(), resolution_, centre_));
}

// The order of these writes is the saved form; restore_common reads the resolution, centre and
// flag back in the same order.
void RH_ENVIRONMENT_MAP::save_common(ENTITY_LIST& list) const {
  write_id_level(class_type_name(), class_level());
  RH_ENTITY::save_common(list);
  write_int(resolution_);
  write_position(centre_);
  write_int(flag_);
}
void RH_ENVIRONMENT_MAP::restore_common() {
  RH_ENTITY::restore_common();
  resolution_ = read_int();
  centre_ = read_position();
  flag_ = read_int();
  // The pointer means something only to the back end that gave it in this run, so a restored map
  // starts without one.
  record_.backend_handle = nullptr;
}
void RH_ENVIRONMENT_MAP::copy_common(ENTITY_LIST& list, const RH_ENVIRONMENT_MAP* from, SCAN_TYPE reason) {
  RH_ENTITY::copy_common(list, from, reason);
  // Copies the back end's pointer too, so the copy and its source name the same back-end object.
  record_ = from->record_;
  resolution_ = from->resolution_;
  centre_ = from->centre_;
  flag_ = from->flag_;
}
// The map refers to no other entities, so it adds none to the list.
void RH_ENVIRONMENT_MAP::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
  RH_ENTITY::copy_scan_common(list, reason);
}
void RH_ENVIRONMENT_MAP::fix_common(ENTITY* array[], SCAN_TYPE reason) { RH_ENTITY::fix_common(array, reason); }
void RH_ENVIRONMENT_MAP::debug_common(FILE* fp) const {
  RH_ENTITY::debug_common(fp);
  vorn_fprintf(fp, "\tresolution      : %d\n", resolution_);
}
void RH_ENVIRONMENT_MAP::fixup_copy(RH_ENVIRONMENT_MAP* copy) const { RH_ENTITY::fixup_copy(copy); }

// ATTRIB_RH and ATTRIB_RENDER.
ENTITY_IMPLEMENT(ATTRIB_RH, ATTRIB, "rh_attrib")
ENTITY_RESTORE_DEF(ATTRIB_RH, ATTRIB_subclasses)
ATTRIB_RH::ATTRIB_RH(ENTITY* owner) : ATTRIB(owner) {}
ATTRIB_RH::~ATTRIB_RH() { check_destroy(); }
ENTITY_IDENTIFIER_ONLY_HELPERS(ATTRIB_RH, ATTRIB)

ENTITY_IMPLEMENT(ATTRIB_RENDER, ATTRIB_RH, "render")
ENTITY_RESTORE_DEF(ATTRIB_RENDER, ATTRIB_RH_subclasses)
ATTRIB_RENDER::ATTRIB_RENDER(ENTITY* owner) : ATTRIB_RH(owner) {}
// The material and texture space are not deleted here, since other attributes may name them too.
ATTRIB_RENDER::~ATTRIB_RENDER() { check_destroy(); }

// The backup has to come before the assignment; after it, the history would keep the new material
// and an undo would restore the wrong one. The attribute stores the bare pointer and does not take
// ownership.
void ATTRIB_RENDER::set_material(RH_MATERIAL* material) {
  backup();
  material_ = material;
}
void ATTRIB_RENDER::set_sides(int sides) {
  backup();
  sides_ = sides;
}
void ATTRIB_RENDER::set_texture_space(RH_TEXTURE_SPACE* texture_space) {
  backup();
  texture_space_ = texture_space;
}
void ATTRIB_RENDER::set_local_transf(const transf* local, int modified) {
  backup();
  has_local_transf_ = local != nullptr ? 1 : 0;
  // Without a transform the identity is stored, not the old value, so the block that save_common
  // writes is well defined.
  local_transf_ = local != nullptr ? *local : transf();
  // Stored as given, independent of whether there is a transform; rh_calc_primitive_transf goes by
  // this flag in the properties it receives.
  local_transf_modified_ = modified;
}

void ATTRIB_RENDER::save_common(ENTITY_LIST& list) const {
  write_id_level(class_type_name(), class_level());
  ATTRIB_RH::save_common(list);
  write_ptr(material_, list);
  write_int(sides_);
  write_ptr(texture_space_, list);
  write_int(has_local_transf_);
  // Written even when there is no local transform, which gives every record the same fields. The
  // bytes are saved as they lie in memory, so changing the layout of transf changes the saved
  // form.
  write_data(&local_transf_, sizeof(transf));
  write_int(local_transf_modified_);
}
void ATTRIB_RENDER::restore_common() {
  ATTRIB_RH::restore_common();
  // What is read is a record reference, not an address; the cast merely parks it in the member. It
  // must not be followed until fix_common has replaced it, and the same holds for the texture
  // space.
  material_ = reinterpret_cast<RH_MATERIAL*>(read_ptr());
  sides_ = read_int();
  texture_space_ = reinterpret_cast<RH_TEXTURE_SPACE*>(read_ptr());
  has_local_transf_ = read_int() != 0 ? 1 : 0;
  read_data(&local_transf_, sizeof(transf));
  local_transf_modified_ = read_int();
  // Tells fix_common that the two pointers still have to be resolved.
  unresolved_ = 1;
}
// A copy of the model names the same materials and texture spaces.
void ATTRIB_RENDER::copy_common(ENTITY_LIST& list, const ATTRIB_RENDER* from, SCAN_TYPE reason) {
  ATTRIB_RH::copy_common(list, from, reason);
  material_ = from->material_;
  sides_ = from->sides_;
  texture_space_ = from->texture_space_;
  local_transf_ = from->local_transf_;
  has_local_transf_ = from->has_local_transf_;
  local_transf_modified_ = from->local_transf_modified_;
  // The source's pointers are copied as real addresses, so there is nothing for fix_common to
  // resolve in the copy.
  unresolved_ = 0;
}
// The material and texture space are left out of the list, so copying a model does not copy them;
// this matches copy_common, which shares them.
void ATTRIB_RENDER::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const {
  ATTRIB_RH::copy_scan_common(list, reason);
}
void ATTRIB_RENDER::fix_common(ENTITY* array[], SCAN_TYPE reason) {
  ATTRIB_RH::fix_common(array, reason);
  // A copied attribute also comes through here, and its pointers are already addresses; looking
  // them up in the array as references would be wrong.
  if (unresolved_ == 0) return;
  material_ = fix_ptr(array, material_, is_RH_MATERIAL, "material");
  texture_space_ = fix_ptr(array, texture_space_, is_RH_TEXTURE_SPACE, "texture space");
  // Cleared so that a second pass leaves the resolved addresses alone.
  unresolved_ = 0;
}
void ATTRIB_RENDER::debug_common(FILE* fp) const {
  ATTRIB_RH::debug_common(fp);
  // A missing material is printed as $-1.
  vorn_fprintf(fp, "\tmaterial        : $%ld\n", material_ != nullptr ? material_->tag() : -1L);
  vorn_fprintf(fp, "\tsides           : %d\n", sides_);
}
void ATTRIB_RENDER::fixup_copy(ATTRIB_RENDER* copy) const {
  ATTRIB_RH::fixup_copy(copy);
  // Unlike copy_common, this passes the flag on, so the copy agrees with this attribute on whether
  // its pointers are still references.
  copy->unresolved_ = unresolved_;
}

// The search names both the extension's attribute base and the exact class, and the cast relies on
// the result being an ATTRIB_RENDER.
ATTRIB_RENDER* find_render_attrib(const ENTITY* entity) {
  if (entity == nullptr) return nullptr;
  return static_cast<ATTRIB_RENDER*>(find_attrib(entity, ATTRIB_RH_TYPE, ATTRIB_RENDER_TYPE));
}

// Transforms of rendered entities.
namespace {
// Climbs from a face to its shell, lump and body. A missing link on the way, or an entity of
// another type such as an edge, gives null, which the callers treat as having no transform.
const BODY* owning_body(const ENTITY* entity) {
  if (is_BODY(entity)) return static_cast<const BODY*>(entity);
  if (is_LUMP(entity)) return static_cast<const LUMP*>(entity)->body();
  if (is_SHELL(entity)) {
    const LUMP* lump = static_cast<const SHELL*>(entity)->lump();
    return lump != nullptr ? lump->body() : nullptr;
  }
  if (is_FACE(entity)) {
    const SHELL* shell = static_cast<const FACE*>(entity)->shell();
    // Calls itself with the shell, so the step from shell through lump to body is written once.
    return shell != nullptr ? owning_body(shell) : nullptr;
  }
  return nullptr;
}
}  // namespace

int rh_get_body_transf(const BODY* body, transf& result) {
  // Set first, so that the caller has a usable identity even when 0 is answered.
  result = transf();
  if (body == nullptr || body->transform() == nullptr) return 0;
  result = body->transform()->transform();
  return 1;
}

int rh_get_entity_transf(const ENTITY* entity, transf& result) {
  return rh_get_body_transf(owning_body(entity), result);
}

int rh_calc_primitive_transf(const ENTITY* entity, const RH_ENTITY_PROPS& props, transf& result) {
  transf body_transf;
  // The answer can be ignored because body_transf is the identity when the body has no transform.
  rh_get_entity_transf(entity, body_transf);
  // The factor on the left applies first, so the local transform acts in the primitive's own space
  // before the body's. Swapping them would give another result once a rotation is involved. A
  // local move of 2 along x and a body move of 3 along x give a move of 5.
  result = props.local_transf_modified ? props.local_transf * body_transf : body_transf;
  // Tests the product, not its parts, so a local transform that cancels the body's also answers 0.
  return result.identity() ? 0 : 1;
}
