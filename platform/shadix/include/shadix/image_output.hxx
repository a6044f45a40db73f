// Image output of the rendering extension: a back end delivers a finished frame row by row
// between rh_image_start and rh_image_end, and the extension writes it as a PNG file to the
// path set with rh_set_image_output_path. The PNG layout is described in docs/rasteriser.md.
#pragma once

#include "shadix/export.hxx"

#include <string>
#include <vector>

// Starts a frame of width x height pixels whose top-left corner is (x, y). The first and the
// sixth arguments are reserved and the last is the back end's rendering integer (kept only).
// Answers 1, or 0 (with an interface error notified) for a size that is not positive.
SHADIX_API int rh_image_start(int reserved, int x, int y, int width, int height,
                              double reserved_real, int render_integer);

// Delivers one row of 3 x width bytes (R, G, B), rows counted from the top of the image.
SHADIX_API int rh_image_scanline(int row, const unsigned char* rgb);

// Delivers one row of floats in 0..1: 3 x width of them (R, G, B) when the frame has three
// channels, width of them (grey, such as depth) when it has one.
SHADIX_API int rh_image_scanline(int row, const float* values);

// Ends the frame and writes the PNG file. Answers 1 when the file was written.
SHADIX_API int rh_image_end(int reserved);

// Number of channels (1 or 3) of the float rows of the next frame; 3 by default.
SHADIX_API void rh_set_image_channels(int channels);

// The file that the next frame is written to. An empty path keeps frames in memory only.
SHADIX_API void rh_set_image_output_path(const char* path);
SHADIX_API const char* rh_get_image_output_path();

// The last frame delivered, as 8-bit RGB rows from the top (width x height x 3 bytes).
struct SHADIX_API rh_frame {
  int width = 0;
  int height = 0;
  int render_integer = 0;  // the back end's rendering integer given to rh_image_start
  std::vector<unsigned char> rgb;
};
SHADIX_API const rh_frame& rh_last_frame();

// Plain PNG file access used by the extension and its callers: 8-bit RGB, rows from the top.
SHADIX_API bool rh_write_png_file(const std::string& path, int width, int height,
                       const std::vector<unsigned char>& rgb);
SHADIX_API bool rh_read_png_file(const std::string& path, int& width, int& height,
                      std::vector<unsigned char>& rgb);
