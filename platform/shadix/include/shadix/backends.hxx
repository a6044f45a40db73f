// Rendering back ends: the class rbase_callback whose virtual operations the extension calls,
// the list of registered back ends (the last one added is the active back end, to which render
// requests go), the extension's start and stop, and its public functions that forward to the
// active back end.
#pragma once

#include "shadix/export.hxx"

#include <cstddef>

#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class RH_LIGHT;
class RH_BACKGROUND;
class RH_ENVIRONMENT_MAP;
class RH_RNDR_ENV_DESC;

// A control value of a back end: an integer or a real.
class SHADIX_API Render_Arg {
 public:
  Render_Arg() = default;
  Render_Arg(int value) : is_real_(false), int_value_(value) {}
  Render_Arg(double value) : is_real_(true), real_value_(value) {}
  bool is_real() const { return is_real_; }
  int int_value() const { return is_real_ ? static_cast<int>(real_value_) : int_value_; }
  double real_value() const { return is_real_ ? real_value_ : int_value_; }
  bool operator==(const Render_Arg& other) const = default;

 private:
  bool is_real_ = false;
  int int_value_ = 0;
  double real_value_ = 0.0;
};

// The base back end answers 0 and does nothing in every operation; a back end overrides what it
// supports. The operations come in the order the extension knows them by.
class SHADIX_API rbase_callback {
 public:
  rbase_callback() = default;
  rbase_callback(const rbase_callback&) = default;
  rbase_callback& operator=(const rbase_callback&) = default;
  virtual ~rbase_callback();

  virtual int initialise();
  virtual int initialise_supl_shaders();
  virtual int terminate();
  virtual int get_render_mode(int& mode);
  virtual int set_render_mode(int mode);
  virtual int render_entities(const ENTITY_LIST& entities, int render_integer);
  virtual int render_cube_environment(const ENTITY_LIST& entities, int resolution, const position& at,
                                      RH_ENVIRONMENT_MAP*& map);
  virtual int set_entity_list(const ENTITY_LIST& entities, int& count, void**& handles, int flag);
  virtual int create_light_shadow(RH_LIGHT* light, const ENTITY_LIST& entities);
  virtual int delete_light_shadow(RH_LIGHT* light);
  virtual int get_control_variable(int index, Render_Arg& value);
  virtual int set_control_variable(int index, const Render_Arg& value);
  virtual void update_active_light_list();
  virtual void update_current_background();
  virtual void update_current_foreground();
  virtual int set_output_mode(int mode);
  virtual int get_output_mode(int& mode);
  virtual int render_std_entities(const ENTITY_LIST& entities, const ENTITY_LIST& lights,
                                  RH_BACKGROUND* background);
  virtual int set_std_material(void* material);
  virtual int get_std_material(void*& material);
  virtual int set_std_light(void* light);
  virtual int get_std_light(void*& light);
  virtual int set_std_background(void* background);
  virtual int get_std_background(void*& background);
  virtual void delete_env(void* environment);
  virtual void* render_cube_env(const position& at, int resolution);
  virtual void* create_cube_env(const RH_RNDR_ENV_DESC& description);
  virtual void initialise_image_utilities();
  virtual void terminate_image_utilities();
  virtual void set_conversion_method(int method);
  virtual void set_conversion_colour_map(int levels_r, int levels_g, int levels_b, int weight_r,
                                         int weight_g, int weight_b, int offset);
  virtual void convert_image_start(int width, int other);
  virtual void convert_image_end();
  virtual void convert_rgb_scanline(const unsigned char* rgb, int* indices);
  virtual void convert_rgb_float_scanline(const float* rgb, int* indices);
  virtual void read_shadix_image_size(const char* file, int& width, int& height);
  // Fills at most buffer_size bytes of the caller's buffer with the image.
  virtual void read_shadix_image(const char* file, int width, int height, int depth,
                                 unsigned char* buffer, std::size_t buffer_size);
  // Shows a finished image; the base keeps nothing and answers 0.
  virtual int display_image(int width, int height, const unsigned char* rgb);
};

// Back ends to which requests are forwarded. Adding one already listed, or removing one not
// listed, changes nothing. The list does not own its back ends.
SHADIX_API void add_rbase_cb(rbase_callback* backend);
SHADIX_API void remove_rbase_cb(rbase_callback* backend);
// The back end added last and not yet removed, or null.
SHADIX_API rbase_callback* rh_active_backend();

// Reference-counted start and stop of the extension; both answer 1 on success (stop: 0 when
// the extension was not started). The stop that reaches 0 drops the current lights list.
SHADIX_API int initialize_rendering();
SHADIX_API int terminate_rendering();

// Fills the shading tables of the extension (nothing to fill in this stand-in).
SHADIX_API void rh_initialise_shader_table();

// Public functions forwarding to the active back end. Without a back end they fail with
// interface entry 44; a back end that answers 0 gives the interface code it reported.
SHADIX_API outcome api_rh_initialise();
SHADIX_API outcome api_rh_initialise_supl_shaders();
SHADIX_API outcome api_rh_terminate();
SHADIX_API outcome api_rh_set_render_mode(int mode);
SHADIX_API outcome api_rh_get_render_mode(int& mode);
SHADIX_API outcome api_rh_set_output_mode(int mode);
SHADIX_API outcome api_rh_set_control_variable(int index, const Render_Arg& value);
SHADIX_API outcome api_rh_get_control_variable(int index, Render_Arg& value);
// Renders the entities into one frame, handed to the extension's image output.
SHADIX_API outcome api_rh_render_entities(const ENTITY_LIST& entities, int render_integer = 0);
