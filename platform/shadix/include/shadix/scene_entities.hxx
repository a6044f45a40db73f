// The rendering extension's scene entities: lights, backgrounds, foregrounds, materials,
// texture spaces and environment maps, each a kernel entity that carries an opaque handle (the
// record a back end reads), and the render attribute that hangs materials, sides, texture
// spaces and local transforms on model entities. Layouts are written in docs/rasteriser.md.
#pragma once

#include "shadix/export.hxx"

#include "solcore/attrib.hxx"
#include "solcore/entity.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/values.hxx"

class subclass_list;
class BODY;

// The opaque handle of a scene entity: the head of its record. `kind` says which record.
enum pdb_component_kind {
  PDB_LIGHT = 1,
  PDB_BACKGROUND = 2,
  PDB_FOREGROUND = 3,
  PDB_MATERIAL = 4,
  PDB_TEXTURE_SPACE = 5,
  PDB_ENVIRONMENT = 6,
};
struct SHADIX_API PdbComponent {
  int kind = 0;
};

// Light kinds: 0 ambient, 1 distant, 2 viewer, 3 point, 4 spot. The cone angle is the full angle
// in degrees. Fall-off codes: 1 none (constant), 5 inverse square; others leave it alone.
struct SHADIX_API PdbLight : PdbComponent {
  int type = 0;
  double intensity = 1.0;
  double colour[3] = {1.0, 1.0, 1.0};
  double location[3] = {0.0, 0.0, 1.0};
  double target[3] = {0.0, 0.0, 0.0};
  double cone_angle = 30.0;
  double spread = 0.0;
  double exponent = 0.0;
  int fall_off = 1;
};
// The first three doubles are the background colour.
struct SHADIX_API PdbBackground : PdbComponent {
  double colour[3] = {0.0, 0.0, 0.0};
};
// Kinds: 0 none, 1 linear fog, 2 exponential fog.
struct SHADIX_API PdbForeground : PdbComponent {
  int type = 0;
  double start = 0.0;
  double end = 1.0;
  double density = 1.0;
  double colour[3] = {1.0, 1.0, 1.0};
};
struct SHADIX_API PdbMaterial : PdbComponent {
  int colour_is_ambient = 0;  // the colour is used unchanged as the ambient colour
  double colour[3] = {0.75, 0.75, 0.75};
  double specular[3] = {1.0, 1.0, 1.0};
  double ambient_factor = 1.0;
  double diffuse_factor = 1.0;
  double specular_factor = 0.0;
  double specular_exponent = 0.0;
};
struct SHADIX_API PdbTextureSpace : PdbComponent {
  double scale = 1.0;
};
struct SHADIX_API PdbEnvironment : PdbComponent {
  void* backend_handle = nullptr;  // what the back end answered for the map
};

// RH_ENTITY: the base of the scene entities. `handle` is the record, or null while the entity
// has none; `check_handle` answers 1 when there is one.
class SHADIX_API RH_ENTITY : public ENTITY {
  ENTITY_FUNCTIONS(RH_ENTITY, ENTITY)
 public:
  RH_ENTITY();
  ~RH_ENTITY() override;
  virtual PdbComponent* handle() const { return nullptr; }
  int check_handle() const { return handle() != nullptr ? 1 : 0; }
};
ENTITY_TYPE_DECL(RH_ENTITY)
extern SHADIX_API subclass_list RH_ENTITY_subclasses;

// One scene entity class holding one record; made without a record it has no handle.
#define RH_RECORD_ENTITY(CLASS, RECORD, KIND)                                   \
  class SHADIX_API CLASS : public RH_ENTITY {                                   \
    ENTITY_FUNCTIONS(CLASS, RH_ENTITY)                                          \
   public:                                                                      \
    CLASS();                                                                    \
    explicit CLASS(const RECORD& record);                                       \
    ~CLASS() override;                                                          \
    PdbComponent* handle() const override;                                      \
    const RECORD& record() const { return record_; }                            \
    /* Replaces the record (recorded in the history) and gives the entity its handle. */ \
    void set_record(const RECORD& record);                                      \
                                                                                \
   private:                                                                     \
    mutable RECORD record_;                                                     \
    int has_handle_ = 0;                                                        \
  };                                                                            \
  ENTITY_TYPE_DECL(CLASS)

RH_RECORD_ENTITY(RH_LIGHT, PdbLight, PDB_LIGHT)
RH_RECORD_ENTITY(RH_BACKGROUND, PdbBackground, PDB_BACKGROUND)
RH_RECORD_ENTITY(RH_FOREGROUND, PdbForeground, PDB_FOREGROUND)
RH_RECORD_ENTITY(RH_MATERIAL, PdbMaterial, PDB_MATERIAL)
RH_RECORD_ENTITY(RH_TEXTURE_SPACE, PdbTextureSpace, PDB_TEXTURE_SPACE)

// The records a back end reads of its scene, filled from a handle. Each answers 1 when the
// handle holds a record of that kind, else 0 and leaves the record alone.
SHADIX_API int pi_extract_br_light(const PdbComponent* handle, PdbLight& light);
SHADIX_API int pi_extract_br_background(const PdbComponent* handle, PdbBackground& background);
SHADIX_API int pi_extract_br_foreground(const PdbComponent* handle, PdbForeground& foreground);
SHADIX_API int pi_extract_br_material(const PdbComponent* handle, PdbMaterial& material);

// What a cube environment is rendered from: the entities, the resolution of a cube side and
// the position at the centre of the cube.
class SHADIX_API RH_RNDR_ENV_DESC {
 public:
  RH_RNDR_ENV_DESC(const ENTITY_LIST& list, int resolution, const position& at)
      : list_(list), resolution_(resolution), at_(at) {}
  const ENTITY_LIST& list() const { return list_; }
  int resolution() const { return resolution_; }
  const position& at() const { return at_; }

 private:
  ENTITY_LIST list_;
  int resolution_;
  position at_;
};

// An environment map over a description. Its handle is what the active back end answers to
// create_cube_env; a map made while no back end gives one has no handle until evaluate()
// obtains one. The flag is kept only.
class SHADIX_API RH_ENVIRONMENT_MAP : public RH_ENTITY {
  ENTITY_FUNCTIONS(RH_ENVIRONMENT_MAP, RH_ENTITY)
 public:
  RH_ENVIRONMENT_MAP();
  RH_ENVIRONMENT_MAP(const RH_RNDR_ENV_DESC& description, int flag);
  ~RH_ENVIRONMENT_MAP() override;
  PdbComponent* handle() const override;
  // Asks the active back end for a handle when the map has none.
  void evaluate();
  int resolution() const { return resolution_; }
  const position& centre() const { return centre_; }

 private:
  mutable PdbEnvironment record_;
  int resolution_ = 0;
  position centre_;
  int flag_ = 0;
};
ENTITY_TYPE_DECL(RH_ENVIRONMENT_MAP)

// The render attributes of model entities: ATTRIB_RH is the extension's attribute base and
// ATTRIB_RENDER carries a material, the sides (0 inherit, 1 single, 2 double), a texture space
// and a local transform with its modified flag.
class SHADIX_API ATTRIB_RH : public ATTRIB {
  ENTITY_FUNCTIONS(ATTRIB_RH, ATTRIB)
 public:
  explicit ATTRIB_RH(ENTITY* owner = nullptr);
  ~ATTRIB_RH() override;
};
ENTITY_TYPE_DECL(ATTRIB_RH)
extern SHADIX_API subclass_list ATTRIB_RH_subclasses;

class SHADIX_API ATTRIB_RENDER : public ATTRIB_RH {
  ENTITY_FUNCTIONS(ATTRIB_RENDER, ATTRIB_RH)
 public:
  explicit ATTRIB_RENDER(ENTITY* owner = nullptr);
  ~ATTRIB_RENDER() override;
  RH_MATERIAL* material() const { return material_; }
  int sides() const { return sides_; }
  RH_TEXTURE_SPACE* texture_space() const { return texture_space_; }
  // The local transform, or null when the attribute has none.
  const transf* local_transf() const { return has_local_transf_ ? &local_transf_ : nullptr; }
  int local_transf_modified() const { return local_transf_modified_; }
  // Each records the attribute in the history first.
  void set_material(RH_MATERIAL* material);
  void set_sides(int sides);
  void set_texture_space(RH_TEXTURE_SPACE* texture_space);
  void set_local_transf(const transf* local, int modified);

 private:
  RH_MATERIAL* material_ = nullptr;
  int sides_ = 0;
  RH_TEXTURE_SPACE* texture_space_ = nullptr;
  transf local_transf_;
  int has_local_transf_ = 0;
  int local_transf_modified_ = 0;
  int unresolved_ = 0;  // set by restore: the pointers hold record references until fixed
};
ENTITY_TYPE_DECL(ATTRIB_RENDER)

// The entity's render attribute, or null.
SHADIX_API ATTRIB_RENDER* find_render_attrib(const ENTITY* entity);

// The render properties a back end merges down the model's levels.
struct SHADIX_API RH_ENTITY_PROPS {
  RH_MATERIAL* material = nullptr;
  int sides = 0;
  RH_TEXTURE_SPACE* texture_space = nullptr;
  transf local_transf;
  int local_transf_modified = 0;
};

// 1 and the transform of the body that owns the entity (a body, lump, shell or face) when that
// body has one; else 0 and the identity.
SHADIX_API int rh_get_entity_transf(const ENTITY* entity, transf& result);
SHADIX_API int rh_get_body_transf(const BODY* body, transf& result);
// The transform from a primitive's own space to the world: its local transform (when modified)
// followed by its body's transform. Answers 1 when it is not the identity.
SHADIX_API int rh_calc_primitive_transf(const ENTITY* entity, const RH_ENTITY_PROPS& props,
                                        transf& result);
