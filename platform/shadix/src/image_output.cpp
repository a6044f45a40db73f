// Frames delivered row by row by a back end, kept in memory and written as PNG files.
#include "shadix/errors.hxx"
#include "shadix/image_output.hxx"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Collects an image from a back end one row at a time and publishes it when it ends.
// rh_image_start opens a black frame, each rh_image_scanline fills the next row as bytes or
// converted floats, and rh_image_end copies the frame to where rh_last_frame reads it, then writes
// a PNG file if an output path is set. Rows must arrive from 0 upward without gaps or repeats. The
// state is shared by the whole process and has no lock, so one image is handled at a time. The PNG
// reader and writer work on their arguments alone.
struct frame_in_progress {
  bool open = false;
  int channels_of_floats = 3;
  int next_row = 0;
  rh_frame frame;
};

frame_in_progress current;
// Kept apart from the frame being filled, so rh_last_frame goes on showing the previous image
// while a new one arrives.
rh_frame finished;
std::string output_path;
int float_channels = 3;

unsigned char to_byte(float value) {
  // Values outside 0..1 are clamped; NaN becomes 0.
  if (!(value > 0.0f)) return 0;
  if (value >= 1.0f) return 255;
  // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  return static_cast<unsigned char>(value * 255.0f + 0.5f);
}

// A refused row does not advance next_row, so the expected one can still be delivered. The height
// test keeps the copy that follows inside the pixel buffer.
bool accept_row(int row) {
  if (!current.open || row != current.next_row || row >= current.frame.height) {
    rh_error_notify(shadix_intrface_errmod.message_code(42), 2, "image row out of order");
    return false;
  }
  ++current.next_row;
  return true;
}

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int rh_image_start(int, int, int, int width, int height, double, int render_integer) {
  if (width <= 0 || height <= 0) {
    rh_error_notify(shadix_intrface_errmod.message_code(41), 3, "image size is not positive");
    // Closing the frame makes the rows that follow a refused start fail too, instead of landing in
    // an older image.
    current.open = false;
    return 0;
  }
  current.open = true;
  current.next_row = 0;
  // Copied at the start, so a call of rh_set_image_channels during a frame takes effect with the
  // next one.
  current.channels_of_floats = float_channels;
  current.frame.width = width;
  current.frame.height = height;
  current.frame.render_integer = render_integer;
  // Filling with zero clears the previous image, so a row that is never delivered stays black.
  current.frame.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  return 1;
}

int rh_image_scanline(int row, const unsigned char* rgb) {
  // The null test comes first so that a missing buffer does not use up the row number.
  if (!rgb || !accept_row(row)) return 0;
  const size_t row_bytes = static_cast<size_t>(current.frame.width) * 3;
  std::copy(rgb, rgb + row_bytes, current.frame.rgb.begin() + row * row_bytes);
  return 1;
}

int rh_image_scanline(int row, const float* values) {
  if (!values || !accept_row(row)) return 0;
  const int width = current.frame.width;
  unsigned char* out = current.frame.rgb.data() + static_cast<size_t>(row) * width * 3;
  for (int x = 0; x < width; ++x) {
    for (int c = 0; c < 3; ++c) {
      // With one channel each float is repeated as red, green and blue, so a row of width 2
      // supplies 2 floats rather than 6.
      const float value = current.channels_of_floats == 1 ? values[x] : values[3 * x + c];
      out[3 * x + c] = to_byte(value);
    }
  }
  return 1;
}

int rh_image_end(int) {
  if (!current.open) return 0;
  current.open = false;
  // Published before the file is written, so the image can still be read in memory when writing
  // fails and 0 is answered.
  finished = current.frame;
  if (output_path.empty()) return 1;
  if (!rh_write_png_file(output_path, finished.width, finished.height, finished.rgb)) {
    rh_error_notify(shadix_intrface_errmod.message_code(43), 2,
                    "image file could not be written");
    return 0;
  }
  return 1;
}

void rh_set_image_channels(int channels) { float_channels = channels == 1 ? 1 : 3; }

void rh_set_image_output_path(const char* path) { output_path = path ? path : ""; }

const char* rh_get_image_output_path() { return output_path.c_str(); }

const rh_frame& rh_last_frame() { return finished; }

bool rh_write_png_file(const std::string& path, int width, int height,
                       const std::vector<unsigned char>& rgb) {
  // The exact size test is what keeps the row pointers below inside rgb.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) {
    return false;
  }
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng reports failures by a long jump back here; no object with a destructor is made
  // between setjmp and the calls below, so the jump skips no clean-up.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The outputs are assigned after the whole image has been decoded, so a failure leaves the
// caller's values alone.
bool rh_read_png_file(const std::string& path, int& width, int& height,
                      std::vector<unsigned char>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Must be set before PNG_IMAGE_SIZE, which computes the buffer from the format: a 2 by 2 image
  // needs 12 bytes as RGB. It also makes libpng convert other pixel layouts while reading.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  rgb = std::move(pixels);
  return true;
}
