// Start and stop of basic rendering: the reference-counted pair that brings up the rendering
// extension, the faceter and the kernel, creates and registers the one back end, and removes it
// again; and their public forms.
#include "backend_state.hxx"
#include "meshor/faceting_driver.hxx"
#include "image/image_conversion.hxx"
#include "pixlet/rendering_backend.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/kernel_init.hxx"

namespace {

int init_count = 0;
int init_result = 1;
br_callback* registered_backend = nullptr;

// An extension call whose outcome the start checks: a failure makes the start's result 0.
void checked(const outcome& result) {
  if (catch_error([&] { check_outcome(result); }) != 0) init_result = 0;
}

}  // namespace

int initialize_basic_rendering() {
  if (init_count++ == 0) {
    init_result &= initialize_rendering() != 0 ? 1 : 0;
    init_result &= initialize_faceter() != 0 ? 1 : 0;
    init_result &= initialize_kernel() != 0 ? 1 : 0;
    registered_backend = new br_callback;
    add_rbase_cb(registered_backend);
    checked(api_rh_initialise());
    checked(api_rh_initialise_supl_shaders());
    checked(api_rh_set_render_mode(2));
    initialise_image_utilities();
  }
  return init_result;
}

// The back end is destroyed when it is removed; it is terminated first so that a later start
// initialises a fresh one.
int terminate_basic_rendering() {
  if (init_count == 0) return 0;
  if (--init_count > 0) return 1;
  int result = 1;
  if (registered_backend != nullptr) {
    registered_backend->terminate();
    remove_rbase_cb(registered_backend);
    delete registered_backend;
    registered_backend = nullptr;
  }
  result &= terminate_rendering() != 0 ? 1 : 0;
  result &= terminate_faceter() != 0 ? 1 : 0;
  result &= terminate_kernel() != 0 ? 1 : 0;
  init_result = 1;
  return result;
}

outcome api_initialize_basic_rendering() {
  return api_frame("api_initialize_basic_rendering", [] { return initialize_basic_rendering(); });
}

outcome api_terminate_basic_rendering() {
  return api_frame("api_terminate_basic_rendering", [] { return terminate_basic_rendering(); });
}

br_callback* basic_rendering_backend() { return registered_backend; }
