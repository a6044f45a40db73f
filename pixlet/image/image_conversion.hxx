// Conversion of RGB image rows into colour-map indices for displays with a limited palette,
// by one of eight methods: 0 random dither, 1 error diffusion, 2 error diffusion with noise,
// 3 two-level grey, 4 grey scale, 5 and 7 plain quantisation, 6 ordered dither. One
// conversion runs at a time; the state is module-wide.
#pragma once

// Installs the method tables and the defaults: method 1, levels 5, 5, 5, weights 36, 6, 1,
// offset 0 (a 6 x 6 x 6 colour cube).
void initialise_image_utilities();
void terminate_image_utilities();
// Selects the method for later conversions; values outside 0..7 are ignored.
void set_conversion_method(int method);
int conversion_method();
// The colour map: index = R level * R weight + G level * G weight + B level * B weight + offset,
// each level running from 0 to the channel's levels value.
void set_conversion_colour_map(int levels_r, int levels_g, int levels_b, int weight_r, int weight_g,
                               int weight_b, int offset);
void get_conversion_colour_map(int* levels, int* weights, int* offset);
void convert_image_start(int width, int other);
void convert_image_end();
// Converts one row of width pixels (3 bytes R, G, B, or 3 floats 0..1) into width indices.
void convert_rgb_scanline(const unsigned char* rgb, int* indices);
void convert_rgb_float_scanline(const float* rgb, int* indices);
