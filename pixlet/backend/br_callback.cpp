// The operations of the rendering back end br_callback: set-up and tear-down, modes, control
// variables, scene handles, the fixed answers for what this back end does not make, and the
// image utilities, which forward to pixlet/image/.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "backend_state.hxx"
#include "image/image_conversion.hxx"
#include "pixlet/rasteriser.hxx"
#include "pixlet/rendering_backend.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"

namespace backend {

// The function-local static is built on the first call and lives until the program ends, so every
// caller shares one instance and may keep the reference. Its members outlast terminate() except
// where that resets them.
backend_state& state() {
  static backend_state s;
  return s;
}

rendering_state& rendering() {
  static rendering_state r;
  return r;
}

// Runs on each fresh start, so control variables and the output mode set before a terminate() do
// not carry over. render_mode is not reset here and does carry over.
void set_backend_defaults() {
  backend_state& s = state();
  s.control_variables[0] = Render_Arg(8);
  s.control_variables[1] = Render_Arg(8);
  s.control_variables[2] = Render_Arg(16);
  s.control_variables[3] = Render_Arg(0.05);
  s.control_variables[4] = Render_Arg(0.1);
  s.output_mode = 0;
  pq_set_frame_output_mode(0);
  s.shading_flag = 0;
  s.background = nullptr;
  s.foreground = nullptr;
  s.light_count = 0;
}

void reset_error() { rh_error_reset(); }

// Only severity 3 counts as failure; an operation whose worst report is a warning of severity 2
// still answers 1.
int answer_ok() { return rh_errsev != 3 ? 1 : 0; }

void notify_interface(int entry, int severity) {
  const int code = shadix_intrface_errmod.message_code(entry);
  rh_error_notify(code, severity, find_err_mess(code));
}

// Running out of memory is reported with severity 3, other rasteriser errors with 2. The text is
// cut to 511 characters and its terminator.
void rasteriser_error(int operation, int error, const char* additional) {
  // The text stays in the extension's copy until the next report.
  char text[512];
  // A null and an empty detail string both take the short form.
  if (additional != nullptr && additional[0] != '\0') {
    std::snprintf(text, sizeof text, "PQ module `%s'\nerror: %s,\nmore information: %s.\n",
                  pq_operation_name(operation), pq_error_text(error), additional);
  } else {
    std::snprintf(text, sizeof text, "PQ module `%s'\nerror: %s.\n", pq_operation_name(operation),
                  pq_error_text(error));
  }
  rh_error_notify(shadix_intrface_errmod.message_code(1), error == PQ_ERR_OUT_OF_MEMORY ? 3 : 2, text);
}

}  // namespace backend

using namespace backend;

br_callback::~br_callback() = default;

// A repeated call without a terminate() in between only clears the error state. The error callback
// is registered before the defaults are set, because setting them already calls the rasteriser.
int br_callback::initialise() {
  reset_error();
  backend_state& s = state();
  if (s.initialised == 0) {
    s.entity_handles.clear();
    // The reservation is no limit: up to 512 handles fit without reallocation, and beyond that the
    // vector grows and its data moves.
    s.entity_handles.reserve(entity_handle_capacity);
    s.light_handles.clear();
    s.light_handles.reserve(light_handle_capacity);
    pqRegisterErrorCallback(rasteriser_error);
    set_backend_defaults();
    rh_initialise_shader_table();
    current_background = nullptr;
    current_foreground = nullptr;
    current_env_map = nullptr;
    s.initialised = 1;
  }
  return answer_ok();
}

// Loads nothing itself; it only checks the order of calls, and reports entry 26 when initialise()
// has not run.
int br_callback::initialise_supl_shaders() {
  reset_error();
  if (state().initialised != 0) return answer_ok();
  notify_interface(26, 3);
  return 0;
}

int br_callback::terminate() {
  reset_error();
  backend_state& s = state();
  if (s.initialised != 0) {
    // Swapping with an empty temporary releases the storage, which clear() would keep. Array
    // pointers given out by set_entity_list() are invalid from here on.
    std::vector<void*>().swap(s.entity_handles);
    std::vector<PdbComponent*>().swap(s.light_handles);
    s.light_count = 0;
    rh_clear_current_lights();
    pqRegisterErrorCallback(nullptr);
    s.initialised = 0;
  }
  return answer_ok();
}

int br_callback::get_render_mode(int& mode) {
  reset_error();
  mode = state().render_mode;
  return answer_ok();
}

int br_callback::set_render_mode(int mode) {
  reset_error();
  // Any nonzero mode is stored as 2, so after a request for 5 get_render_mode() gives 2.
  state().render_mode = mode == 0 ? 0 : 2;
  return answer_ok();
}

int br_callback::render_entities(const ENTITY_LIST& entities, int render_integer) {
  reset_error();
  // A back end that was never initialised has no handle arrays to fill: refuse the request.
  if (state().initialised == 0) {
    notify_interface(45, 3);
    return 0;
  }
  // The lights, background and foreground may have changed since the last rendering, so their
  // handles are fetched anew before anything is drawn.
  update_active_light_list();
  update_current_background();
  update_current_foreground();
  backend_state& s = state();
  if (s.render_mode == 0) {
    s.shading_flag = 0;
  } else if (s.render_mode >= 2 && s.render_mode <= 7) {
    s.shading_flag = 2;
  } else {
    notify_interface(33, 2);
  }
  // An environment map that already has a handle is reused; only one without is evaluated.
  if (current_env_map != nullptr && !current_env_map->check_handle()) current_env_map->evaluate();
  // Stops before drawing if one of the preparing steps raised severity 3.
  if (rh_errsev == 3) return 0;
  // run_rendering() answers the stop flag, so nonzero means an interrupted rendering, not success.
  if (run_rendering(entities, render_integer) != 0) sys_error(shadix_intrface_errmod.message_code(40));
  return answer_ok();
}

// The caller's map stays untouched if no cube environment handle is obtained; if the new map then
// proves to have no handle, it is set to null.
int br_callback::render_cube_environment(const ENTITY_LIST& entities, int resolution, const position& at,
                                         RH_ENVIRONMENT_MAP*& map) {
  reset_error();
  int count = 0;
  void** handles = nullptr;
  set_entity_list(entities, count, handles, 1);
  if (render_cube_env(at, resolution) == nullptr) return 0;
  map = new RH_ENVIRONMENT_MAP(RH_RNDR_ENV_DESC(entities, resolution, at), 1);
  if (map->check_handle()) return answer_ok();
  // The map is a kernel entity and is therefore discarded with lose() instead of delete; the
  // pointer must not be used afterwards.
  map->lose();
  map = nullptr;
  notify_interface(25, 3);
  return 0;
}

// The handle array carries, per meshed face, the face's material handle (or null); count stays
// 0 as the extension reads nothing from it (docs/rasteriser.md).
int br_callback::set_entity_list(const ENTITY_LIST& entities, int& count, void**& handles, int) {
  // This also wipes errors that a calling operation has reported before this point.
  reset_error();
  backend_state& s = state();
  const std::vector<meshed_face> faces = collect_meshed_faces(entities);
  s.entity_handles.clear();
  for (const meshed_face& f : faces) {
    RH_MATERIAL* material = f.props.material;
    // A face without a usable material gets a null entry instead of being skipped, so indices
    // match the drawing order: of three faces with only the second lacking one, the array is
    // handle, null, handle.
    s.entity_handles.push_back(material != nullptr && material->check_handle() ? material->handle() : nullptr);
    if (f.props.texture_space != nullptr) (void)f.props.texture_space->check_handle();
    transf primitive;
    rh_calc_primitive_transf(f.face, f.props, primitive);
  }
  count = 0;
  // The caller borrows this array and must not free it. It holds until the next set_entity_list()
  // or terminate(), and for an empty list it must not be dereferenced.
  handles = s.entity_handles.data();
  return rh_errsev == 3 ? 0 : 1;
}

namespace {
// A light fit for a shadow request: present and with a handle; else interface error 24.
bool light_with_handle(RH_LIGHT* light) {
  if (light != nullptr && light->check_handle()) return true;
  notify_interface(24, 3);
  return false;
}
}  // namespace

int br_callback::create_light_shadow(RH_LIGHT* light, const ENTITY_LIST& entities) {
  reset_error();
  if (!light_with_handle(light)) return 0;
  // Comes after the check, so a rejected light is left untouched.
  light->backup();
  int count = 0;
  void** handles = nullptr;
  set_entity_list(entities, count, handles, 1);
  return 1;
}

int br_callback::delete_light_shadow(RH_LIGHT* light) {
  reset_error();
  if (!light_with_handle(light)) return 0;
  light->backup();
  return answer_ok();
}

int br_callback::get_control_variable(int index, Render_Arg& value) {
  reset_error();
  // An index outside 0 to 4 leaves value as the caller passed it and raises no report, unlike the
  // setter.
  if (index >= 0 && index <= 4) value = state().control_variables[index];
  return answer_ok();
}

int br_callback::set_control_variable(int index, const Render_Arg& value) {
  reset_error();
  if (index >= 0 && index <= 4) {
    state().control_variables[index] = value;
  } else {
    notify_interface(36, 2);
  }
  return answer_ok();
}

void br_callback::update_active_light_list() {
  backend_state& s = state();
  s.light_handles.clear();
  if (current_lights != nullptr) {
    for (int i = 0; i < current_lights->count(); ++i) {
      ENTITY* entry = (*current_lights)[i];
      // The deleted-entry marker is not a real entity, so it must be ruled out before the type
      // test looks at the object.
      if (entry == nullptr || entry == LIST_ENTRY_DELETED || !is_RH_LIGHT(entry)) continue;
      PdbComponent* handle = static_cast<RH_LIGHT*>(entry)->handle();
      // Lights without a handle are left out, so light_count can be below the list's count: four
      // entries, one deleted and one without a handle, give 2.
      if (handle != nullptr) s.light_handles.push_back(handle);
    }
  }
  s.light_count = static_cast<int>(s.light_handles.size());
}

void br_callback::update_current_background() {
  state().background = current_background != nullptr ? current_background->handle() : nullptr;
}

void br_callback::update_current_foreground() {
  state().foreground = current_foreground != nullptr ? current_foreground->handle() : nullptr;
}

int br_callback::set_output_mode(int mode) {
  reset_error();
  // The mode is kept in the state and in the rasteriser, and both change together; a mode such as
  // 4 changes neither.
  if (mode >= 0 && mode <= 3) {
    state().output_mode = mode;
    pq_set_frame_output_mode(mode);
  } else {
    notify_interface(35, 2);
  }
  return answer_ok();
}

int br_callback::get_output_mode(int& mode) {
  reset_error();
  mode = state().output_mode;
  return answer_ok();
}

int br_callback::render_std_entities(const ENTITY_LIST& entities, const ENTITY_LIST& lights,
                                     RH_BACKGROUND* background) {
  reset_error();
  int count = 0;
  void** handles = nullptr;
  set_entity_list(entities, count, handles, 1);
  // The lights come from the argument, not from current_lights, and are gathered locally so that
  // the active light list stays as it is.
  std::vector<PdbComponent*> light_handles;
  for (int i = 0; i < lights.count(); ++i) {
    ENTITY* entry = lights[i];
    if (entry == nullptr || entry == LIST_ENTRY_DELETED || !is_RH_LIGHT(entry)) continue;
    if (PdbComponent* handle = static_cast<RH_LIGHT*>(entry)->handle()) light_handles.push_back(handle);
  }
  if (background != nullptr) (void)background->handle();
  vorn_printf("STD!  called pi_render_standard_image\n");
  return answer_ok();
}

// These standard-object operations answer a constant 0, and the getters leave their output
// argument unwritten.
int br_callback::set_std_material(void*) { return 0; }
int br_callback::get_std_material(void*&) { return 0; }
int br_callback::set_std_light(void*) { return 0; }
int br_callback::get_std_light(void*&) { return 0; }
int br_callback::set_std_background(void*) { return 0; }
int br_callback::get_std_background(void*&) { return 0; }
// Nothing is released because both functions below hand out the same shared handle and allocate
// nothing per call.
void br_callback::delete_env(void*) {}
void* br_callback::render_cube_env(const position&, int) { return br_cube_env_handle; }
void* br_callback::create_cube_env(const RH_RNDR_ENV_DESC&) { return br_cube_env_handle; }

// The leading :: selects the global function; without it each of these members would call itself
// without end.
void br_callback::initialise_image_utilities() { ::initialise_image_utilities(); }
void br_callback::terminate_image_utilities() { ::terminate_image_utilities(); }
void br_callback::set_conversion_method(int method) { ::set_conversion_method(method); }
void br_callback::set_conversion_colour_map(int levels_r, int levels_g, int levels_b, int weight_r,
                                            int weight_g, int weight_b, int offset) {
  ::set_conversion_colour_map(levels_r, levels_g, levels_b, weight_r, weight_g, weight_b, offset);
}
void br_callback::convert_image_start(int width, int other) { ::convert_image_start(width, other); }
void br_callback::convert_image_end() { ::convert_image_end(); }
void br_callback::convert_rgb_scanline(const unsigned char* rgb, int* indices) {
  ::convert_rgb_scanline(rgb, indices);
}
void br_callback::convert_rgb_float_scanline(const float* rgb, int* indices) {
  ::convert_rgb_float_scanline(rgb, indices);
}

// The file name is ignored and the size is 0 by 0; passed on to read_shadix_image(), that size
// makes it return at once.
void br_callback::read_shadix_image_size(const char*, int& width, int& height) {
  width = 0;
  height = 0;
}

// The caller's buffer size bounds the write: a size that does not cover width x height x depth
// (or negative dimensions) fills only what the buffer holds.
void br_callback::read_shadix_image(const char*, int width, int height, int depth, unsigned char* buffer,
                                    std::size_t buffer_size) {
  // Negative dimensions must be refused before the casts below, which would turn them into huge
  // unsigned values.
  if (buffer == nullptr || width <= 0 || height <= 0 || depth <= 0) return;
  // Each factor is widened before multiplying, so the product is not formed in int. A 4 by 2 image
  // of depth 3 wants 24 bytes; with a buffer of 20, only 20 are zeroed.
  const std::size_t wanted = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                             static_cast<std::size_t>(depth);
  std::memset(buffer, 0, std::min(wanted, buffer_size));
}
