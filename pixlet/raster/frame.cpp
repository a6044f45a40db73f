// Frame buffers: the drawn area that limits clears, clearing, frame freezing and the hand-out
// of finished frames to the rendering extension, row by row.
#include "pq_context.hxx"

#include "shadix.hxx"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace pq {

namespace {

// 0 hands out colour as bytes, 1 depth as floats and 2 or 3 colour as floats. The setter ignores
// other values, so the last branch of hand_out_frame stands for 0.
int frame_output_mode = 0;
// The integer of the rendering that is handing out its frame, passed on to the image output.
int frame_render_integer = 0;

bool covers_whole_buffer(const pqContext& c) {
  return c.dirty_xmin <= 0 && c.dirty_ymin <= 0 && c.dirty_xmax >= c.width - 1 &&
         c.dirty_ymax >= c.height - 1;
}

// Corners are inclusive, so a box of one pixel has equal corners and an empty one has a maximum
// below its minimum.
bool drawn_area_empty(const pqContext& c) {
  return c.dirty_xmax < c.dirty_xmin || c.dirty_ymax < c.dirty_ymin;
}

// An empty box is replaced rather than extended, because its leftover corners mean nothing. Once
// the box covers the whole buffer, tracking stops, and track_dirty 0 means that everything may
// have been drawn.
void grow_box(pqContext& c, int xmin, int ymin, int xmax, int ymax) {
  if (drawn_area_empty(c)) {
    c.dirty_xmin = xmin;
    c.dirty_ymin = ymin;
    c.dirty_xmax = xmax;
    c.dirty_ymax = ymax;
  } else {
    c.dirty_xmin = std::min(c.dirty_xmin, xmin);
    c.dirty_ymin = std::min(c.dirty_ymin, ymin);
    c.dirty_xmax = std::max(c.dirty_xmax, xmax);
    c.dirty_ymax = std::max(c.dirty_ymax, ymax);
  }
  if (covers_whole_buffer(c)) c.track_dirty = 0;
}

void fill_area(pqContext& c, int bits, int xmin, int ymin, int xmax, int ymax) {
  xmin = std::max(xmin, 0);
  ymin = std::max(ymin, 0);
  xmax = std::min(xmax, c.width - 1);
  ymax = std::min(ymax, c.height - 1);
  if (xmax < xmin || ymax < ymin) return;
  if ((bits & 1) && has_color_buffer(c)) {
    unsigned char rgb[3];
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<unsigned char>(std::clamp(255.0 * c.clear_color[i], 0.0, 255.0));
    for (int y = ymin; y <= ymax; ++y) {
      unsigned char* p = color_pixel(c, xmin, y);
      for (int x = xmin; x <= xmax; ++x, p += 3) {
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
      }
    }
    if (c.enable[sw_output_each]) update_step(c, op_clear);
  }
  if ((bits & 2) && !c.depth_buffer.empty()) {
    const std::uint16_t depth = stored_depth(fixed_depth(c.clear_depth));
    for (int y = ymin; y <= ymax; ++y) {
      std::fill(depth_pixel(c, xmin, y), depth_pixel(c, xmin, y) + (xmax - xmin + 1), depth);
    }
  }
}

}  // namespace

void grow_drawn_area(pqContext& c, int x, int y) {
  if (!c.track_dirty) return;
  grow_box(c, x, y, x, y);
}

void grow_drawn_area_to_clip(pqContext& c) {
  if (!c.track_dirty) return;
  grow_box(c, c.clip_pixels[0], c.clip_pixels[1], c.clip_pixels[3], c.clip_pixels[4]);
}

// Starts both rectangles inverted, so that the first merge takes over the drawn area through min
// and max alone.
void reset_frame_rects(pqContext& c) {
  for (int k = 0; k < 2; ++k) {
    c.frame_rect_valid[k] = 1;
    c.frame_rect[k][0] = c.width;
    c.frame_rect[k][1] = c.height;
    c.frame_rect[k][2] = c.frame_rect[k][3] = -1;
  }
}

// frame_rect_valid 0 means the whole frame must be taken as changed. It is set when tracking is
// off or a rectangle has grown to full size, and later merges do not undo it.
void merge_frame_rects(pqContext& c) {
  for (int k = 0; k < 2; ++k) {
    if (!c.track_dirty) {
      c.frame_rect_valid[k] = 0;
      continue;
    }
    if (!c.frame_rect_valid[k] || drawn_area_empty(c)) continue;
    int* r = c.frame_rect[k];
    r[0] = std::min(r[0], c.dirty_xmin);
    r[1] = std::min(r[1], c.dirty_ymin);
    r[2] = std::max(r[2], c.dirty_xmax);
    r[3] = std::max(r[3], c.dirty_ymax);
    if (r[0] <= 0 && r[1] <= 0 && r[2] >= c.width - 1 && r[3] >= c.height - 1) c.frame_rect_valid[k] = 0;
  }
}

void start_frame(int channels, int width, int height) {
  rh_set_image_channels(channels);
  rh_image_start(0, 0, 0, width, height, 0.0, frame_render_integer);
}

void hand_out_frame(pqContext& c) {
  if (!has_color_buffer(c)) return;
  const int mode = frame_output_mode;
  const int width = c.width;
  if (mode == 2 || mode == 3) {
    std::vector<float> row;
    try {
      // The row is allocated before start_frame, so running out of memory here cannot leave an
      // image started but not ended.
      row.resize(static_cast<size_t>(width) * 3);
    } catch (const std::bad_alloc&) {
      // Without a row buffer nothing at all is handed out, and the caller is told so.
      report(current_operation, PQ_ERR_OUT_OF_MEMORY, "size request is %ld",
             static_cast<long>(static_cast<size_t>(width) * 3 * sizeof(float)));
      return;
    }
    start_frame(3, width, c.height);
    for (int y = 0; y < c.height; ++y) {
      const unsigned char* p = c.color_buffer.data() + static_cast<size_t>(y) * width * 3;
      for (int i = 0; i < width * 3; ++i) row[i] = p[i] / 255.0f;
      rh_image_scanline(y, row.data());
    }
  } else if (mode == 1) {
    if (c.depth_buffer.empty()) return;
    std::vector<float> row(static_cast<size_t>(width));
    start_frame(1, width, c.height);
    for (int y = 0; y < c.height; ++y) {
      const std::uint16_t* d = c.depth_buffer.data() + static_cast<size_t>(y) * width;
      // Stored depths 1 to 65535 map to 0.0 to 1.0: 32768 gives 32767 / 65534 = 0.5.
      for (int x = 0; x < width; ++x) row[x] = (static_cast<float>(d[x]) - 1.0f) / 65534.0f;
      rh_image_scanline(y, row.data());
    }
  } else {
    start_frame(3, width, c.height);
    for (int y = 0; y < c.height; ++y) {
      rh_image_scanline(y, c.color_buffer.data() + static_cast<size_t>(y) * width * 3);
    }
  }
  rh_image_end(0);
}

void update_step(pqContext& c, int operation) {
  if (c.device_mode) {
    run_hook(op_flush);
    return;
  }
  // Drawing into a buffer that is not displayed is not handed out here; pqSelectBuffer does that
  // when the buffer becomes the displayed one.
  if (c.draw_buffer != c.display_buffer) return;
  merge_frame_rects(c);
  hand_out_frame(c);
  reset_frame_rects(c);
  run_hook(operation);  // the flush hook, reported under the caller's id
}

// If bits names the device or the colour buffer, the colour bit decides; otherwise a bit the
// device lacks forces software. Software mode also forgets the drawn area, so the next clear
// cannot be narrowed by it.
void apply_freeze_rule(pqContext& c, int bits) {
  bool software;
  if (bits & (cap_device | cap_color_buffer)) {
    software = (bits & cap_color_buffer) != 0;
  } else {
    software = (bits & ~c.device_capabilities) != 0;
  }
  if (software) {
    c.device_mode = 0;
    c.track_dirty = 0;
    c.frame_rect_valid[0] = c.frame_rect_valid[1] = 0;
  } else {
    c.device_mode = 1;
  }
}

}  // namespace pq

using namespace pq;

void pq_set_frame_output_mode(int mode) {
  if (mode >= 0 && mode <= 3) frame_output_mode = mode;
}

int pq_frame_output_mode() { return frame_output_mode; }

void pq_set_frame_render_integer(int value) { frame_render_integer = value; }

void pqClearColor(double r, double g, double b, double a) {
  pqContext* c = context_or_report(op_clear_color);
  if (!c) return;
  const double rgba[4] = {r, g, b, a};
  if (!in_unit_range(rgba)) {
    report(op_clear_color, PQ_ERR_INVALID_VALUE, "color is %lf %lf %lf %lf", r, g, b, a);
    return;
  }
  // Pixels outside the drawn area still hold the old clear colour, and the next clear would skip
  // them, so the clip area is added. Alpha is left out of the test because the colour buffer
  // stores only three channels. This must run before the new colour is stored.
  if (c->track_dirty && (r != c->clear_color[0] || g != c->clear_color[1] || b != c->clear_color[2])) {
    grow_box(*c, c->clip_pixels[0], c->clip_pixels[1], c->clip_pixels[3], c->clip_pixels[4]);
  }
  for (int i = 0; i < 4; ++i) c->clear_color[i] = rgba[i];
  run_hook(op_clear_color);
}

void pqClearDepth(double depth) {
  pqContext* c = context_or_report(op_clear_depth);
  if (!c) return;
  if (!(depth >= 0.0 && depth <= 1.0)) {
    report(op_clear_depth, PQ_ERR_INVALID_VALUE, "%lf is out of bounds", depth);
    return;
  }
  // As with the clear colour, pixels cleared to the old depth must be covered by the next clear.
  if (c->track_dirty && depth != c->clear_depth) {
    grow_box(*c, c->clip_pixels[0], c->clip_pixels[1], c->clip_pixels[3], c->clip_pixels[4]);
  }
  c->clear_depth = depth;
  run_hook(op_clear_depth);
}

void pqClear(int bits) {
  pqContext* c = context_or_report(op_clear);
  if (!c) return;
  if (bits & ~7) {
    report(op_clear, PQ_ERR_INVALID_SYMBOL, "symbol bits are 0x%x", static_cast<unsigned>(bits));
    return;
  }
  c->last_clear = bits;
  if (c->device_mode) {
    run_hook(op_clear);
    return;
  }
  if (c->track_dirty && covers_whole_buffer(*c)) c->track_dirty = 0;
  const bool scissored = c->enable[sw_scissor] &&
                         (c->clip_pixels[0] > 0 || c->clip_pixels[1] > 0 ||
                          c->clip_pixels[3] < c->width - 1 || c->clip_pixels[4] < c->height - 1);
  // With tracking on, the area to clear is what both the drawn area and the clip area cover;
  // without it, the whole clip area. Drawn 10 to 200 and clip 50 to 100 in x leave 50 to 100.
  if (scissored) {
    if (c->track_dirty) {
      c->dirty_xmin = std::max(c->dirty_xmin, c->clip_pixels[0]);
      c->dirty_ymin = std::max(c->dirty_ymin, c->clip_pixels[1]);
      c->dirty_xmax = std::min(c->dirty_xmax, c->clip_pixels[3]);
      c->dirty_ymax = std::min(c->dirty_ymax, c->clip_pixels[4]);
    } else {
      c->dirty_xmin = c->clip_pixels[0];
      c->dirty_ymin = c->clip_pixels[1];
      c->dirty_xmax = c->clip_pixels[3];
      c->dirty_ymax = c->clip_pixels[4];
      c->track_dirty = covers_whole_buffer(*c) ? 0 : 1;
    }
  }
  // Without tracking the whole buffer is filled; an empty area, such as after a clear with no
  // drawing since, fills nothing.
  if (!c->track_dirty) {
    fill_area(*c, bits, 0, 0, c->width - 1, c->height - 1);
  } else if (!drawn_area_empty(*c)) {
    fill_area(*c, bits, c->dirty_xmin, c->dirty_ymin, c->dirty_xmax, c->dirty_ymax);
  }
  // Merged before the area is reset below, or the frame rectangles would miss what was just
  // cleared.
  if (bits & 1) merge_frame_rects(*c);
  // After clearing colour alone the area is kept if there is a depth buffer, whose pixels there
  // are still uncleared. The reset values form an empty box that grow_box replaces.
  if ((bits & 2) || c->depth_buffer.empty()) {
    c->dirty_xmin = c->width + 1;
    c->dirty_ymin = c->height + 1;
    c->dirty_xmax = c->dirty_ymax = -1;
    c->track_dirty = 1;
  }
  if ((bits & 4) && !c->accum_buffer.empty()) {
    std::fprintf(stderr, "sorry, no accumulation buffer clear yet\n");
  }
  run_hook(op_clear);
}

void pqFlush() {
  pqContext* c = context_or_report(op_flush);
  if (!c) return;
  update_step(*c, op_flush);
}

void pqFinish() {
  pqContext* c = context_or_report(op_finish);
  if (!c) return;
  // Unlike update_step, this hands out the frame even when the drawn buffer is not the displayed
  // one.
  if (!c->device_mode) {
    merge_frame_rects(*c);
    hand_out_frame(*c);
    reset_frame_rects(*c);
  }
  run_hook(op_finish);
}

void pqFreezeFrame(int bits) {
  pqContext* c = context_or_report(op_freeze_frame);
  if (!c) return;
  // Only capabilities the context holds may be named, and bits 1 and 2 exclude each other.
  if ((bits & ~c->capabilities) || ((bits & 1) && (bits & 2))) {
    report_invalid_symbol(op_freeze_frame, bits);
    return;
  }
  apply_freeze_rule(*c, bits);
  run_hook(op_freeze_frame);
}
