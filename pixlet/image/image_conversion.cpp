// Conversion of RGB rows into colour-map indices: plain quantisation, grey scales, random and
// ordered dither and error diffusion, with the tables of the running method built at start.
#include "image/image_conversion.hxx"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "shadix/errors.hxx"
#include "solcore/errors.hxx"

namespace {

// Out of memory is told to the rendering extension as the kernel's out-of-memory error at the
// fatal severity, as the rasteriser tells its own; the conversion then gives index 0.
void report_out_of_memory(const char* where) {
  rh_error_notify(kernel_errors_errmod.message_code(1), 3, where);
}

// The three-generator shuffled uniform generator, seeded afresh at every dither start.
class shuffled_uniform {
 public:
  // The seed must not exceed c1, or the first remainder would be negative. The seed used here,
  // -10101, gives 54773 + 10101 = 64874. The other two generators are started from the first.
  explicit shuffled_uniform(long seed) {
    ix1_ = (c1 - seed) % m1;
    ix1_ = (a1 * ix1_ + c1) % m1;
    ix2_ = ix1_ % m2;
    ix1_ = (a1 * ix1_ + c1) % m1;
    ix3_ = ix1_ % m3;
    for (int j = 1; j <= 97; ++j) {
      // The largest product of the three generators, 7141 * 259199 + 54773, stays below 2^31, so a
      // 32-bit long is enough.
      ix1_ = (a1 * ix1_ + c1) % m1;
      ix2_ = (a2 * ix2_ + c2) % m2;
      // The second generator fills in the steps between the coarse values of the first. The
      // quotient stays below 1, because ix1_ is at most m1 - 1 and the added fraction is below 1.
      table_[j] = (static_cast<double>(ix1_) + static_cast<double>(ix2_) / m2) / m1;
    }
  }
  // A value in [0, 1).
  double next() {
    ix1_ = (a1 * ix1_ + c1) % m1;
    ix2_ = (a2 * ix2_ + c2) % m2;
    ix3_ = (a3 * ix3_ + c3) % m3;
    // The third generator picks the slot. ix3_ is at most 242999, so j runs from 1 to 97 and entry
    // 0 of the table stays unused.
    const long j = 1 + (97 * ix3_) / m3;
    const double value = table_[j];
    // The slot just handed out is refilled at once, which breaks up the order in which the first
    // generator makes its values.
    table_[j] = (static_cast<double>(ix1_) + static_cast<double>(ix2_) / m2) / m1;
    return value;
  }

 private:
  static constexpr long m1 = 259200, a1 = 7141, c1 = 54773;
  static constexpr long m2 = 134456, a2 = 8121, c2 = 28411;
  static constexpr long m3 = 243000, a3 = 4561, c3 = 51349;
  long ix1_ = 0, ix2_ = 0, ix3_ = 0;
  double table_[98] = {};
};

// A fixed seed makes the noise, and so the converted image, the same on each run with equal
// settings.
constexpr long dither_seed = -10101;

// levels holds the highest step of a channel, so 5 means the six steps 0 to 5. An index is the sum
// of step times weight plus the offset; the defaults give 36 * r + 6 * g + b, from 0 to 215.
struct colour_map {
  int levels[3] = {5, 5, 5};
  int weights[3] = {36, 6, 1};
  int offset = 0;
};

// running spans start to end of a conversion, while tables_ready is true only if the tables were
// built. A running conversion without tables gives index 0 for each pixel.
struct conversion_state {
  int method = 1;
  colour_map map;
  int width = 0;
  int other = 0;
  bool running = false;
  bool tables_ready = false;
  std::vector<unsigned char> byte_row;
  // Tables of the running method, per channel.
  std::vector<int> table[3];
  std::vector<int> represented[3];
  std::vector<int> grey;
  std::vector<int> luminance[3];
  int table_origin[3] = {0, 0, 0};  // index of entry 0 (error diffusion tables start below 0)
  std::vector<int> noise[3];
  int noise_length = 0;
  int noise_position = 0;
  int row_counter = 0;
  bool left_to_right = true;
  std::vector<int> errors_in, errors_out;  // per channel and column, padded by 2 each side
};

conversion_state state;

// Clamping keeps values pushed past the table by noise or diffused error on its first or last
// entry.
int lookup(const std::vector<int>& table, int index) {
  if (table.empty()) return 0;
  return table[std::clamp(index, 0, static_cast<int>(table.size()) - 1)];
}

// Gives an odd length of at least 41, a little longer than a row: width 300 gives 320, then 321.
// As the position runs on from row to row, the next row starts at another place in the noise.
int noise_length_for(int width) {
  int n = width * 16 / 15;
  if (n % 2 == 0) ++n;
  return std::max(n, 41);
}

void build_plain() {
  for (int c = 0; c < 3; ++c) {
    state.table[c].resize(256);
    for (int j = 0; j < 256; ++j) {
      // Rounds to the nearest step: red 128 with 5 levels gives 2.51, so step 3 and, at weight 36,
      // the value 108. The offset is put in the blue table only, so that the sum over the channels
      // holds it once.
      state.table[c][j] = static_cast<int>(std::floor(j * state.map.levels[c] / 255.0 + 0.5)) * state.map.weights[c] +
                          (c == 2 ? state.map.offset : 0);
    }
  }
}

void build_grey() {
  const float k[3] = {0.3f, 0.59f, 0.11f};
  for (int c = 0; c < 3; ++c) {
    state.luminance[c].resize(256);
    // Each share is rounded by itself. White gives 77 + 150 + 28 = 255, so the sum of the three
    // stays within the 256 grey entries.
    for (int j = 0; j < 256; ++j) state.luminance[c][j] = static_cast<int>(std::floor(j * k[c] + 0.5f));
  }
  state.grey.resize(256);
  for (int i = 0; i < 256; ++i) {
    // Grey uses the levels and weight of the first channel alone.
    state.grey[i] = static_cast<int>(std::floor(i * state.map.levels[0] / 255.0 + 0.5) * state.map.weights[0]) +
                    state.map.offset;
  }
}

void build_random_dither() {
  shuffled_uniform generator(dither_seed);
  state.noise_length = noise_length_for(state.width);
  state.noise_position = 0;
  for (int c = 0; c < 3; ++c) {
    // A level count of 0 is raised to 1 to keep the divisions defined.
    const int n = std::max(state.map.levels[c], 1);
    const double step = 256.0 / n;
    // The table has room for the largest byte plus the largest noise. With 5 levels the step is
    // 51.2, so there are 307 entries and the noise runs from 0 to 51; 255 + 51 is the last entry.
    const int entries = static_cast<int>(step) + 256;
    state.table[c].resize(entries);
    for (int j = 0; j < entries; ++j) {
      state.table[c][j] = static_cast<int>(std::floor((j + 0.5) * (n + 1) / entries)) * state.map.weights[c] +
                          (c == 2 ? state.map.offset : 0);
    }
    state.noise[c].resize(state.noise_length);
    for (int k = 0; k < state.noise_length; ++k) state.noise[c][k] = static_cast<int>(generator.next() * step);
  }
}

void build_ordered_dither() {
  state.row_counter = 0;
  for (int c = 0; c < 3; ++c) {
    const int n = std::max(state.map.levels[c], 1);
    const double step = 16.0 / n;
    // The largest addition is 15 steps, rounded: with 5 levels 15 * 3.2 gives 48, and 255 + 48
    // lies within the 307 entries.
    const int entries = static_cast<int>(step * 16) + 256;
    state.table[c].resize(entries);
    for (int j = 0; j < entries; ++j) {
      state.table[c][j] = static_cast<int>(std::floor((j + 0.5) * (n + 1) / entries)) * state.map.weights[c] +
                          (c == 2 ? state.map.offset : 0);
    }
  }
}

void reset_error_rows() {
  // The two spare cells on each side let diffuse_row write to the neighbours of the first and last
  // pixel without a test.
  const std::size_t cells = static_cast<std::size_t>(state.width + 4) * 3;
  state.errors_in.assign(cells, 0);
  state.errors_out.assign(cells, 0);
  state.left_to_right = true;
}

void build_error_diffusion() {
  for (int c = 0; c < 3; ++c) {
    const int n = std::max(state.map.levels[c], 1);
    // Diffused error can push a value below 0 or above 255, so the table is widened by one step at
    // both ends. With 5 levels that is 52 each way, 360 entries in all, and value 0 sits at entry
    // 52.
    const int below = static_cast<int>(std::ceil(256.0 / n));
    const int entries = 2 * below + 256;
    state.table_origin[c] = below;
    state.table[c].resize(entries);
    state.represented[c].resize(entries);
    for (int j = 0; j < entries; ++j) {
      // Value 128 with 5 levels is entry 180: 180 * 7 / 360 + 0.5 is 4, less 1 gives step 3. That
      // step stands for 3 * 255 / 5 = 153, which leaves an error of -25. The clamp folds the
      // widened ends onto steps 0 and n.
      const int q = std::clamp(static_cast<int>(std::floor(static_cast<double>(j) * (n + 2) / entries + 0.5)) - 1, 0, n);
      state.table[c][j] = q * state.map.weights[c] + (c == 2 ? state.map.offset : 0);
      state.represented[c][j] = q * 255 / n;
    }
  }
  reset_error_rows();
}

void build_noisy_error_diffusion() {
  shuffled_uniform generator(dither_seed);
  state.noise_length = noise_length_for(state.width);
  state.noise_position = 0;
  for (int c = 0; c < 3; ++c) state.noise[c].resize(state.noise_length);
  for (int k = 0; k < state.noise_length; ++k) {
    for (int c = 0; c < 3; ++c) {
      // The noise is centred on 0 and spans one step: with 5 levels it runs from -25 to 25.
      state.noise[c][k] = static_cast<int>((generator.next() - 0.5) * 256.0 / std::max(state.map.levels[c], 1));
    }
  }
  for (int c = 0; c < 3; ++c) {
    const int n = std::max(state.map.levels[c], 1);
    // diffuse_row clamps noisy values to 0 to 255, so these tables need neither a shifted origin
    // nor extra entries.
    state.table_origin[c] = 0;
    state.table[c].resize(256);
    state.represented[c].resize(256);
    for (int j = 0; j < 256; ++j) {
      const int q = static_cast<int>(std::floor(j * static_cast<double>(n) / 256.0 + 0.5));
      state.table[c][j] = q * state.map.weights[c] + (c == 2 ? state.map.offset : 0);
      state.represented[c][j] = q * 255 / n;
    }
  }
  reset_error_rows();
}

void release_tables() {
  for (int c = 0; c < 3; ++c) {
    state.table[c].clear();
    state.represented[c].clear();
    state.luminance[c].clear();
    state.noise[c].clear();
  }
  state.grey.clear();
  state.errors_in.clear();
  state.errors_out.clear();
  state.tables_ready = false;
}

void start_method() {
  try {
    switch (state.method) {
      case 0: build_random_dither(); break;
      case 1: build_error_diffusion(); break;
      case 2: build_noisy_error_diffusion(); break;
      case 3:
        // One level turns grey into black and white, split between 127 and 128. The change is made
        // in the map itself, so get_conversion_colour_map reports it until the map is set again.
        state.map.levels[0] = 1;
        state.map.weights[0] = 1;
        build_grey();
        break;
      case 4: build_grey(); break;
      case 6: build_ordered_dither(); break;
      default: build_plain(); break;
    }
    state.tables_ready = true;
  } catch (const std::bad_alloc&) {
    // The failure may come halfway through a build, so tables already filled are dropped too.
    release_tables();
    report_out_of_memory("image conversion: out of memory in the dither set-up");
  }
}

void diffuse_row(const unsigned char* rgb, int* indices, bool noisy) {
  const int width = state.width;
  // After the swap at the end of the last row this holds errors already used, so it is cleared
  // before new ones are added.
  std::fill(state.errors_out.begin(), state.errors_out.end(), 0);
  const int direction = state.left_to_right ? 1 : -1;
  int carried[3] = {0, 0, 0};  // error of the previous pixel in the walk, per channel
  for (int step = 0; step < width; ++step) {
    // Rows are walked in alternating directions so that the error does not drift to one side all
    // the time.
    const int x = state.left_to_right ? step : width - 1 - step;
    int index = 0;
    for (int c = 0; c < 3; ++c) {
      const std::size_t cell = static_cast<std::size_t>(x + 2) * 3 + c;
      // Errors are stored multiplied by their weights and divided by 16 only here. The weights 7,
      // 5, 3 and 1 add up to 16, so the whole error is passed on: 7 to the next pixel in the walk,
      // the rest to the row below.
      int v = rgb[3 * x + c] + ((7 * carried[c] + state.errors_in[cell] + 7) >> 4);
      if (noisy) v = std::clamp(v + state.noise[c][state.noise_position], 0, 255);
      const int entry = v + state.table_origin[c];
      index += lookup(state.table[c], entry);
      // Taken against the value after noise and clamping, so the noise itself is part of the error
      // passed on.
      const int e = v - lookup(state.represented[c], entry);
      state.errors_out[cell] += 5 * e;
      // The neighbour behind gets 3 and the one ahead gets 1; using direction here mirrors the
      // pattern on rows walked from the right.
      state.errors_out[static_cast<std::size_t>(x + 2 - direction) * 3 + c] += 3 * e;
      state.errors_out[static_cast<std::size_t>(x + 2 + direction) * 3 + c] += e;
      carried[c] = e;
    }
    indices[x] = index;
    if (noisy) state.noise_position = (state.noise_position + 1) % state.noise_length;
  }
  // The errors gathered for the row below become its input. Rows must therefore arrive in image
  // order.
  state.errors_in.swap(state.errors_out);
  state.left_to_right = !state.left_to_right;
}

void convert_row(const unsigned char* rgb, int* indices) {
  const int width = state.width;
  if (!state.tables_ready) {
    std::fill(indices, indices + width, 0);
    return;
  }
  static const int ordered[4][4] = {{0, 11, 6, 13}, {9, 2, 15, 4}, {12, 7, 10, 1}, {5, 14, 3, 8}};
  switch (state.method) {
    case 0:
      for (int x = 0; x < width; ++x) {
        int index = 0;
        // The three channels share one position but have separate noise, and the position moves on
        // once per pixel.
        for (int c = 0; c < 3; ++c) index += lookup(state.table[c], rgb[3 * x + c] + state.noise[c][state.noise_position]);
        indices[x] = index;
        state.noise_position = (state.noise_position + 1) % state.noise_length;
      }
      break;
    case 1: diffuse_row(rgb, indices, false); break;
    case 2: diffuse_row(rgb, indices, true); break;
    case 3: case 4:
      for (int x = 0; x < width; ++x) {
        const int sum = state.luminance[0][rgb[3 * x]] + state.luminance[1][rgb[3 * x + 1]] +
                        state.luminance[2][rgb[3 * x + 2]];
        indices[x] = lookup(state.grey, sum);
      }
      break;
    case 6:
      for (int x = 0; x < width; ++x) {
        int index = 0;
        for (int c = 0; c < 3; ++c) {
          const double step = 16.0 / std::max(state.map.levels[c], 1);
          // The threshold comes from row_counter and the column modulo 4, scaled to the channel's
          // step. The step must match the one in build_ordered_dither, which sized the table for
          // it.
          index += lookup(state.table[c], rgb[3 * x + c] + static_cast<int>(ordered[state.row_counter][x % 4] * step + 0.5));
        }
        indices[x] = index;
      }
      state.row_counter = (state.row_counter + 1) % 4;
      break;
    default:
      for (int x = 0; x < width; ++x) {
        // Bytes cannot leave the 256 entries of these tables, so no clamping lookup is needed.
        indices[x] = state.table[0][rgb[3 * x]] + state.table[1][rgb[3 * x + 1]] + state.table[2][rgb[3 * x + 2]];
      }
      break;
  }
}

}  // namespace

void initialise_image_utilities() {
  state = conversion_state{};
}

void terminate_image_utilities() {}

// Numbers outside 0 to 7 are ignored. convert_row reads the method for each row while the tables
// are built only in convert_image_start, so call this between conversions, not during one.
void set_conversion_method(int method) {
  if (method >= 0 && method <= 7) state.method = method;
}

int conversion_method() { return state.method; }

// Set the map before convert_image_start, because the tables are built from it there.
void set_conversion_colour_map(int levels_r, int levels_g, int levels_b, int weight_r, int weight_g, int weight_b,
                               int offset) {
  state.map.levels[0] = levels_r;
  state.map.levels[1] = levels_g;
  state.map.levels[2] = levels_b;
  state.map.weights[0] = weight_r;
  state.map.weights[1] = weight_g;
  state.map.weights[2] = weight_b;
  state.map.offset = offset;
}

// levels and weights must each have room for three values.
void get_conversion_colour_map(int* levels, int* weights, int* offset) {
  for (int c = 0; c < 3; ++c) {
    levels[c] = state.map.levels[c];
    weights[c] = state.map.weights[c];
  }
  *offset = state.map.offset;
}

// A negative width counts as 0. Starting again without an end is allowed: the old tables are
// dropped and the noise, error rows and row counter of the chosen method begin afresh.
void convert_image_start(int width, int other) {
  state.width = std::max(width, 0);
  state.other = other;
  state.byte_row.clear();
  if (state.running) {
    release_tables();
  } else {
    state.running = true;
  }
  start_method();
}

void convert_image_end() {
  state.running = false;
  state.byte_row.clear();
  state.byte_row.shrink_to_fit();
  release_tables();
}

// Reads 3 * width bytes and writes width indices. Outside a running conversion, or with a null
// pointer, indices is left untouched.
void convert_rgb_scanline(const unsigned char* rgb, int* indices) {
  if (!state.running || !rgb || !indices) return;
  convert_row(rgb, indices);
}

void convert_rgb_float_scanline(const float* rgb, int* indices) {
  if (!state.running || !rgb || !indices) return;
  try {
    state.byte_row.resize(static_cast<std::size_t>(state.width) * 3);
  } catch (const std::bad_alloc&) {
    // The row is given index 0 and convert_row is not called, so the dither state does not move on
    // for it.
    report_out_of_memory("image conversion: out of memory for a row");
    std::fill(indices, indices + state.width, 0);
    return;
  }
  for (int i = 0; i < 3 * state.width; ++i) {
    const float v = rgb[i] * 255.0f;
    // The fraction is cut off, so 0.5 becomes 127. Values out of range are limited first, and a
    // NaN fails the first comparison and becomes 0.
    state.byte_row[i] = static_cast<unsigned char>(v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f);
  }
  convert_row(state.byte_row.data(), indices);
}
