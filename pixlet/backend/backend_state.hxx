// Module state of the rendering back end and the steps of a rendering, shared by the files of
// pixlet/backend/. One back end and one rendering exist at a time.
#pragma once

#include <vector>

#include "shadix.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/values.hxx"

class FACE;

namespace backend {

// What lives from initialise to terminate.
struct backend_state {
  int initialised = 0;
  int render_mode = 0;  // 0 or 2
  int shading_flag = 0;
  int output_mode = 0;
  Render_Arg control_variables[5];
  PdbComponent* background = nullptr;
  PdbComponent* foreground = nullptr;
  std::vector<void*> entity_handles;
  std::vector<PdbComponent*> light_handles;
  int light_count = 0;
};
backend_state& state();

// The defaults of the control variables and the capacities of the handle arrays.
void set_backend_defaults();
inline constexpr int entity_handle_capacity = 512;
inline constexpr int light_handle_capacity = 16;

// What lives for one rendering.
struct rendering_state {
  int render_integer = 0;
  int stop_flag = 0;
  int cull_state = -1;
  int lighting_on = 0;
  int materials_on = 0;
  PdbComponent* last_material = nullptr;
  double ambient_sum[3] = {0.0, 0.0, 0.0};
  double material_colour[4] = {0.0, 0.0, 0.0, 1.0};
  std::vector<float> vertex_buffer;
  std::size_t vertex_capacity = 0;  // floats the buffer holds; grows by the rule of draw_face
};
rendering_state& rendering();

// The common prologue of every back-end operation: the extension's error state cleared.
void reset_error();
// 1 unless the extension's error severity is 3.
int answer_ok();
// Notifies interface entry n with the severity and the entry's message.
void notify_interface(int entry, int severity);

// The error callback installed in the rasteriser: reports reach the extension.
void rasteriser_error(int operation, int error, const char* additional);

// Steps of a rendering (scene_setup.cpp): the whole rendering answers stop_flag.
int run_rendering(const ENTITY_LIST& entities, int render_integer);
// The default material, loaded at the start and when a face has no usable material.
void load_default_material();

// Drawing (entity_drawing.cpp). Each draws what the entity holds with the inherited properties.
void draw_entity(ENTITY* entity);
void draw_entities(const ENTITY_LIST& entities);
// The faces under the listed faces, shells, lumps and bodies with their merged properties, for
// every face that carries an indexed mesh, in drawing order.
struct meshed_face {
  FACE* face;
  RH_ENTITY_PROPS props;
};
std::vector<meshed_face> collect_meshed_faces(const ENTITY_LIST& entities);
// The union box of the listed faces, shells, lumps and bodies under their transforms; false when
// the list holds none.
bool listed_entities_box(const ENTITY_LIST& entities, box& result);

}  // namespace backend
