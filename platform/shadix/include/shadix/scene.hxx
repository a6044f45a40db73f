// The scene the extension hands to its back ends: image resolution, view, clipping, sub-image,
// and the current lights, background, foreground and environment map.
#pragma once

#include "shadix/export.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class RH_BACKGROUND;
class RH_FOREGROUND;
class RH_ENVIRONMENT_MAP;

// The current scene objects. current_lights is owned by the extension (set it with
// rh_set_current_lights); the others are the caller's entities, or null.
extern SHADIX_API ENTITY_LIST* current_lights;
extern SHADIX_API RH_BACKGROUND* current_background;
extern SHADIX_API RH_FOREGROUND* current_foreground;
extern SHADIX_API RH_ENVIRONMENT_MAP* current_env_map;

// Replaces the current lights by a copy of the list (an empty list leaves none).
SHADIX_API void rh_set_current_lights(const ENTITY_LIST& lights);
// Destroys the current lights list and clears the pointer.
SHADIX_API void rh_clear_current_lights();

// Resolution: width and height in pixels (positive), the pixel aspect ratio and a second ratio
// kept for callers (positive). Defaults 640 x 480, 1.0, 1.0.
// The largest image a rendering makes: each side at most rh_image_side_limit pixels and at most
// rh_image_pixel_limit pixels in all (docs/rasteriser.md, "Image size").
inline constexpr int rh_image_side_limit = 16384;
inline constexpr long long rh_image_pixel_limit = 1LL << 26;
SHADIX_API outcome api_rh_set_resolution(int width, int height, double aspect = 1.0,
                                         double second = 1.0);
SHADIX_API outcome api_rh_get_resolution(int& width, int& height, double& aspect, double& second);

// View: eye, target and up vector; projection 1 is perspective, where size is the full view
// angle in degrees (in 0..180 exclusive), any other projection is parallel, where size is the
// width seen at the target. Eye and target must differ; up must not be parallel to the view.
// Default: eye (0, 0, 10), target the origin, up (0, 1, 0), perspective, 40 degrees.
SHADIX_API outcome api_rh_set_view(const position& from, const position& to, const vector& up,
                                   int projection, double size);
SHADIX_API outcome api_rh_get_view(position& from, position& to, vector& up, int& projection,
                                   double& size);

// Clipping planes as distances from the eye along the view, 0 <= hither < yon. Default 0.1, 1000.
SHADIX_API outcome api_rh_set_clipping(double hither, double yon);
SHADIX_API outcome api_rh_get_clipping(double& hither, double& yon);

// Sub-image: columns left..right and rows top..bottom, inclusive, rows counted from the top,
// inside the image. Until one is set, and after a change of resolution, it is the whole image.
SHADIX_API outcome api_rh_set_sub_image(int left, int right, int top, int bottom);
SHADIX_API outcome api_rh_get_sub_image(int& left, int& right, int& top, int& bottom);

// Puts every setting back to its default and clears the current scene objects.
SHADIX_API void rh_reset_scene();
