// The list of rendering back ends, the base back end, the extension's start and stop, and the
// public functions that forward to the active back end.
#include "shadix/backends.hxx"

#include <algorithm>
#include <climits>
#include <vector>

#include "shadix/errors.hxx"
#include "shadix/scene.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_errors.hxx"

namespace {

// Keeps the registered back ends in a list whose last entry is the active one, and carries public
// requests to it. Each api_rh_ function hands a lambda to forward_to_backend, which finds the
// active back end, clears the error state, runs the request and turns an answer of 0 into a failed
// outcome. The base class answers 0 or null or does nothing, so a back end overrides just what it
// supports. The list does not own its pointers: a back end must be removed before it is destroyed.
// A separate use count decides when the scene settings are reset.
std::vector<rbase_callback*>& backend_list() {
  static std::vector<rbase_callback*> list;
  return list;
}

// Calls of initialize_rendering not yet matched by terminate_rendering; the scene is reset when it
// falls from 1 to 0.
int rendering_use_count = 0;

// Runs one request on the active back end inside the public-function frame. A back end that
// answers 0 fails with the interface code it reported, or the kernel's generic failure when it
// reported none.
template <class Request>
outcome forward_to_backend(const char* name, Request&& request) {
  // The checks and the request run inside the frame together, so a refusal raised by a setter's
  // lambda ends the request before the back end is called.
  return api_frame(name, [&]() -> outcome {
    rbase_callback* backend = rh_active_backend();
    // This comes before the request, so a bad render mode with no back end registered fails with
    // entry 44, not with entry 33.
    if (backend == nullptr) sys_error(shadix_intrface_errmod.message_code(44));
    // Without this, a code left by an earlier request would be taken for the reason this one
    // failed.
    rh_error_reset();
    if (request(*backend) != 0) return outcome();
    // Nothing was reported when rh_errno is still the code for entry 0, which the reset stored, or
    // a plain 0. A report beside a non-zero answer does not matter, since success has already
    // returned above.
    if (rh_errno != 0 && rh_errno != shadix_intrface_errmod.message_code(0)) return outcome(rh_errno);
    return outcome(kernel_api_errmod.message_code(0));
  });
}

}  // namespace

rbase_callback::~rbase_callback() = default;
// A request that reaches this default through forward_to_backend ends as the kernel's generic
// failure, because 0 is answered and nothing is reported.
int rbase_callback::initialise() { return 0; }
int rbase_callback::initialise_supl_shaders() { return 0; }
int rbase_callback::terminate() { return 0; }
int rbase_callback::get_render_mode(int&) { return 0; }
int rbase_callback::set_render_mode(int) { return 0; }
int rbase_callback::render_entities(const ENTITY_LIST&, int) { return 0; }
int rbase_callback::render_cube_environment(const ENTITY_LIST&, int, const position&, RH_ENVIRONMENT_MAP*&) {
  return 0;
}
int rbase_callback::set_entity_list(const ENTITY_LIST&, int&, void**&, int) { return 0; }
int rbase_callback::create_light_shadow(RH_LIGHT*, const ENTITY_LIST&) { return 0; }
int rbase_callback::delete_light_shadow(RH_LIGHT*) { return 0; }
int rbase_callback::get_control_variable(int, Render_Arg&) { return 0; }
int rbase_callback::set_control_variable(int, const Render_Arg&) { return 0; }
void rbase_callback::update_active_light_list() {}
void rbase_callback::update_current_background() {}
void rbase_callback::update_current_foreground() {}
int rbase_callback::set_output_mode(int) { return 0; }
int rbase_callback::get_output_mode(int&) { return 0; }
int rbase_callback::render_std_entities(const ENTITY_LIST&, const ENTITY_LIST&, RH_BACKGROUND*) { return 0; }
int rbase_callback::set_std_material(void*) { return 0; }
int rbase_callback::get_std_material(void*&) { return 0; }
int rbase_callback::set_std_light(void*) { return 0; }
int rbase_callback::get_std_light(void*&) { return 0; }
int rbase_callback::set_std_background(void*) { return 0; }
int rbase_callback::get_std_background(void*&) { return 0; }
void rbase_callback::delete_env(void*) {}
void* rbase_callback::render_cube_env(const position&, int) { return nullptr; }
// Null here leaves an RH_ENVIRONMENT_MAP without a handle, and its evaluate() can ask again later.
void* rbase_callback::create_cube_env(const RH_RNDR_ENV_DESC&) { return nullptr; }
void rbase_callback::initialise_image_utilities() {}
void rbase_callback::terminate_image_utilities() {}
void rbase_callback::set_conversion_method(int) {}
void rbase_callback::set_conversion_colour_map(int, int, int, int, int, int, int) {}
void rbase_callback::convert_image_start(int, int) {}
void rbase_callback::convert_image_end() {}
void rbase_callback::convert_rgb_scanline(const unsigned char*, int*) {}
void rbase_callback::convert_rgb_float_scanline(const float*, int*) {}
// The sizes are set to zero so that a caller never reads them uninitialised when the back end has
// no image reader.
void rbase_callback::read_shadix_image_size(const char*, int& width, int& height) {
  width = 0;
  height = 0;
}
void rbase_callback::read_shadix_image(const char*, int, int, int, unsigned char*, std::size_t) {}
int rbase_callback::display_image(int, int, const unsigned char*) { return 0; }

// Null and a back end already in the list are ignored, so registering again does not move it to
// the end: with A then B registered, adding A once more leaves B active.
void add_rbase_cb(rbase_callback* backend) {
  std::vector<rbase_callback*>& list = backend_list();
  if (backend == nullptr || std::find(list.begin(), list.end(), backend) != list.end()) return;
  list.push_back(backend);
}

// Removing the active back end makes the one registered before it active again; removing one that
// is not in the list changes nothing.
void remove_rbase_cb(rbase_callback* backend) {
  std::vector<rbase_callback*>& list = backend_list();
  list.erase(std::remove(list.begin(), list.end(), backend), list.end());
}

rbase_callback* rh_active_backend() {
  const std::vector<rbase_callback*>& list = backend_list();
  return list.empty() ? nullptr : list.back();
}

// Calls may nest. The error state is cleared by the outermost one alone, so an inner call keeps
// what has been reported since.
int initialize_rendering() {
  if (rendering_use_count++ == 0) rh_error_reset();
  return 1;
}

// Answers 0 when there is no start left to match. After two starts the first stop leaves the count
// at 1 and the scene as it is, and the second resets the scene. The back end's own terminate() is
// not called from here.
int terminate_rendering() {
  if (rendering_use_count == 0) return 0;
  if (--rendering_use_count == 0) rh_reset_scene();
  return 1;
}

void rh_initialise_shader_table() {}

outcome api_rh_initialise() {
  return forward_to_backend("api_rh_initialise", [](rbase_callback& b) { return b.initialise(); });
}
outcome api_rh_initialise_supl_shaders() {
  return forward_to_backend("api_rh_initialise_supl_shaders",
                            [](rbase_callback& b) { return b.initialise_supl_shaders(); });
}
outcome api_rh_terminate() {
  return forward_to_backend("api_rh_terminate", [](rbase_callback& b) { return b.terminate(); });
}
// The setters refuse what no back end can use before the back end sees it: render modes 0 to
// 7, output modes 0 to 3, control variables 0 to 4 with finite, non-negative values.
outcome api_rh_set_render_mode(int mode) {
  return forward_to_backend("api_rh_set_render_mode", [mode](rbase_callback& b) {
    // The test sits in the lambda, not before the call, so that the refusal is raised inside the
    // frame and after the check for a back end.
    if (mode < 0 || mode > 7) rh_refuse_setting(33, "render mode");
    return b.set_render_mode(mode);
  });
}
outcome api_rh_get_render_mode(int& mode) {
  return forward_to_backend("api_rh_get_render_mode", [&mode](rbase_callback& b) { return b.get_render_mode(mode); });
}
outcome api_rh_set_output_mode(int mode) {
  return forward_to_backend("api_rh_set_output_mode", [mode](rbase_callback& b) {
    if (mode < 0 || mode > 3) rh_refuse_setting(35, "output mode");
    return b.set_output_mode(mode);
  });
}
outcome api_rh_set_control_variable(int index, const Render_Arg& value) {
  return forward_to_backend("api_rh_set_control_variable",
                            [&](rbase_callback& b) {
                              if (index < 0 || index > 4) rh_refuse_setting(36, "control variable index");
                              // Written as a negated range test because every comparison with NaN
                              // is false, which makes NaN fail here. Infinity fails the upper
                              // bound, and a value that passes can be converted to int without
                              // overflow.
                              if (!(value.real_value() >= 0.0 && value.real_value() <= INT_MAX))
                                rh_refuse_setting(36, "control variable value");
                              return b.set_control_variable(index, value);
                            });
}
outcome api_rh_get_control_variable(int index, Render_Arg& value) {
  return forward_to_backend("api_rh_get_control_variable",
                            [&](rbase_callback& b) { return b.get_control_variable(index, value); });
}
outcome api_rh_render_entities(const ENTITY_LIST& entities, int render_integer) {
  return forward_to_backend("api_rh_render_entities",
                            [&](rbase_callback& b) { return b.render_entities(entities, render_integer); });
}
