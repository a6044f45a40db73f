// The rendering back end of pixlet: br_callback joins the rendering extension and draws the
// faces that carry an indexed mesh with the library's rasteriser, handing the image back row by
// row. initialize_basic_rendering creates and registers the one back end; its state is module
// state. Choices are written in docs/rasteriser.md.
#pragma once

#include "pixlet/export.hxx"

#include <cstddef>

#include "shadix/backends.hxx"
#include "solcore/outcome.hxx"

class PIXLET_API br_callback : public rbase_callback {
  public:
    br_callback() = default;
    ~br_callback() override;

    int initialise() override;
    int initialise_supl_shaders() override;
    int terminate() override;
    int get_render_mode(int& mode) override;
    int set_render_mode(int mode) override;
    int render_entities(const ENTITY_LIST& entities, int render_integer) override;
    int render_cube_environment(const ENTITY_LIST& entities, int resolution, const position& at,
                                RH_ENVIRONMENT_MAP*& map) override;
    int set_entity_list(const ENTITY_LIST& entities, int& count, void**& handles, int flag) override;
    int create_light_shadow(RH_LIGHT* light, const ENTITY_LIST& entities) override;
    int delete_light_shadow(RH_LIGHT* light) override;
    int get_control_variable(int index, Render_Arg& value) override;
    int set_control_variable(int index, const Render_Arg& value) override;
    void update_active_light_list() override;
    void update_current_background() override;
    void update_current_foreground() override;
    int set_output_mode(int mode) override;
    int get_output_mode(int& mode) override;
    int render_std_entities(const ENTITY_LIST& entities, const ENTITY_LIST& lights, RH_BACKGROUND* background) override;
    int set_std_material(void* material) override;
    int get_std_material(void*& material) override;
    int set_std_light(void* light) override;
    int get_std_light(void*& light) override;
    int set_std_background(void* background) override;
    int get_std_background(void*& background) override;
    void delete_env(void* environment) override;
    void* render_cube_env(const position& at, int resolution) override;
    void* create_cube_env(const RH_RNDR_ENV_DESC& description) override;
    void initialise_image_utilities() override;
    void terminate_image_utilities() override;
    void set_conversion_method(int method) override;
    void set_conversion_colour_map(int levels_r, int levels_g, int levels_b, int weight_r, int weight_g, int weight_b,
                                   int offset) override;
    void convert_image_start(int width, int other) override;
    void convert_image_end() override;
    void convert_rgb_scanline(const unsigned char* rgb, int* indices) override;
    void convert_rgb_float_scanline(const float* rgb, int* indices) override;
    void read_shadix_image_size(const char* file, int& width, int& height) override;
    // Zero-fills width x height x depth bytes, never more than buffer_size; the file is not read.
    void read_shadix_image(const char* file, int width, int height, int depth, unsigned char* buffer,
                           std::size_t buffer_size) override;
};

// The handle value the back end answers for cube environments (none is made).
inline void* const br_cube_env_handle = reinterpret_cast<void*>(0xb00b00);

// Reference-counted start and stop of basic rendering (the rendering extension, the faceter
// and the kernel under it); the first start registers the back end, the last stop removes it.
PIXLET_API int initialize_basic_rendering();
PIXLET_API int terminate_basic_rendering();
PIXLET_API outcome api_initialize_basic_rendering();
PIXLET_API outcome api_terminate_basic_rendering();
// The registered back end, or null.
PIXLET_API br_callback* basic_rendering_backend();
