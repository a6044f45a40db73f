// Polygon clipping: a re-entrant Sutherland-Hodgman chain of plane stages over the working
// vertex records, interpolating the attribute runs the caller names. Output goes to storage
// that grows with it, so non-convex contours with many crossings are never cut short.
#include "pq_context.hxx"

#include <algorithm>
#include <cstring>

namespace pq {

namespace {

// Slots carried through clipping: position, w, edge flag and colour live in slots 0..7.
constexpr int carried_slots = 8;

// What one plane remembers of the contour passing through it: the first record, for the closing
// edge, and the previous one, for the edge to the next record.
struct stage_state {
  double first[carried_slots];
  double first_distance;
  int first_flag;  // -1: no first record yet
  double previous[carried_slots];
  double previous_distance;
  int previous_flag;
};

struct clip_run {
  const pqContext* context;
  const std::vector<attribute_run>* runs;
  bool edges;
  int chain[7];
  int chain_length;
  stage_state stages[6];
  std::vector<double>* output;
  int output_count;
};

// Indexed by plane number: 0 to 2 are the lower x, y and z bounds, 3 to 5 the upper ones, so plane
// % 3 is the axis.
constexpr int plane_bit[6] = {1, 2, 4, 8, 0x10, 0x20};

// In projective mode the bound is multiplied by w instead of dividing the record: bound 100, x 190
// and w 2 give -10, which is inside an upper plane.
double distance(const clip_run& run, int plane, const double* r) {
  const double bound = run.context->clip_box[plane];
  const double c = r[plane % 3];
  return run.context->projective ? c - bound * r[3] : c - bound;
}

// Half-open: a record on a lower bound is kept, one on an upper bound is not.
bool inside(int plane, double d) { return plane < 3 ? d >= 0.0 : d < 0.0; }

void feed(clip_run& run, int index, const double* record);

void emit_output(clip_run& run, const double* record) {
  std::vector<double>& out = *run.output;
  const std::size_t at = out.size();
  out.resize(at + vertex_slots, 0.0);
  std::memcpy(out.data() + at, record, carried_slots * sizeof(double));
  ++run.output_count;
}

void crossing(clip_run& run, int index, const double* p, double dp, const double* r, double dr,
              bool r_inside) {
  const int plane = run.chain[index];
  // The two distances lie on different sides of the plane, so they differ. With dp -1 and dr 3, t
  // is 0.75 and the result takes three quarters of p.
  const double t = dr / (dr - dp);
  double made[carried_slots] = {};
  for (const attribute_run& a : *run.runs) {
    for (int s = a.first; s < a.first + a.count && s < carried_slots; ++s) {
      made[s] = a.kind == 1 ? r[s] * (1.0 - t) + p[s] * t : r[s];
    }
  }
  if (run.edges && r_inside) made[4] = 0.0;
  const double bound = run.context->clip_box[plane];
  const double w = run.context->projective ? made[3] : 1.0;
  const int axis = plane % 3;
  // The coordinate is set from the bound rather than interpolated, which removes rounding drift.
  // Upper x and y stop 0.0001 short, as the bound itself counts as outside.
  if (plane < 3 || plane == 5) {
    made[axis] = bound * w;
  } else {
    made[axis] = (bound - 0.0001) * w;
  }
  feed(run, index + 1, made);
}

void feed(clip_run& run, int index, const double* record) {
  if (index == run.chain_length) {
    emit_output(run, record);
    return;
  }
  const int plane = run.chain[index];
  stage_state& s = run.stages[index];
  const double d = distance(run, plane, record);
  const int flag = inside(plane, d) ? 1 : 0;
  if (s.first_flag < 0) {
    std::memcpy(s.first, record, sizeof s.first);
    s.first_distance = d;
    s.first_flag = flag;
  } else if (flag != s.previous_flag) {
    double previous[carried_slots];
    std::memcpy(previous, s.previous, sizeof previous);
    crossing(run, index, previous, s.previous_distance, record, d, flag == 1);
  }
  std::memcpy(s.previous, record, sizeof s.previous);
  s.previous_distance = d;
  s.previous_flag = flag;
  if (flag) feed(run, index + 1, record);
}

// Stages close from first to last: a closing crossing feeds later stages, which must see it before
// their own closing edge is tested.
void close_stages(clip_run& run) {
  for (int index = 0; index < run.chain_length; ++index) {
    stage_state& s = run.stages[index];
    if (s.first_flag >= 0 && s.previous_flag != s.first_flag) {
      double previous[carried_slots], first[carried_slots];
      std::memcpy(previous, s.previous, sizeof previous);
      std::memcpy(first, s.first, sizeof first);
      crossing(run, index, previous, s.previous_distance, first, s.first_distance, s.first_flag == 1);
    }
    s.first_flag = -1;
  }
}

std::vector<double> clipped_records;
std::vector<int> clipped_counts;

}  // namespace

// Returns 1 with polygon untouched when nothing is left, else 0 with polygon pointing at module
// storage, valid until the next call that replaces it.
int clip_polygon(const pqContext& c, int outcode_or, const std::vector<attribute_run>& runs,
                 bool edges) {
  clip_run run{};
  run.context = &c;
  run.runs = &runs;
  run.edges = edges;
  const int order[6] = {2, 5, 1, 4, 0, 3};  // zmin, zmax, ymin, ymax, xmin, xmax
  // Only planes named in outcode_or join the chain: 0x9 gives planes 0 and 3, and 0 leaves no
  // plane to cut with.
  for (int plane : order) {
    if (outcode_or & plane_bit[plane]) run.chain[run.chain_length++] = plane;
  }
  for (stage_state& s : run.stages) s.first_flag = -1;
  std::vector<double> output;
  output.reserve(static_cast<std::size_t>(polygon.total + 8) * vertex_slots);
  run.output = &output;
  std::vector<int> counts;
  counts.reserve(polygon.contours);
  const double* input = polygon.records;
  int offset = 0;
  for (int k = 0; k < polygon.contours; ++k) {
    const int n = polygon.counts[k];
    run.output_count = 0;
    for (int i = 0; i < n; ++i) feed(run, 0, input + static_cast<std::size_t>(offset + i) * vertex_slots);
    close_stages(run);
    offset += n;
    if (run.output_count >= 2) {
      counts.push_back(run.output_count);
    } else {
      // A contour left with a single record is dropped by cutting that record off the end again.
      output.resize(output.size() - static_cast<std::size_t>(run.output_count) * vertex_slots);
    }
  }
  if (output.empty()) return 1;
  // The input may lie in clipped_records from an earlier call, so the result is built aside and
  // swapped in only once reading is done.
  clipped_records.swap(output);
  clipped_counts.swap(counts);
  polygon.records = clipped_records.data();
  polygon.counts = clipped_counts;
  polygon.contours = static_cast<int>(clipped_counts.size());
  polygon.total = static_cast<int>(clipped_records.size() / vertex_slots);
  return 0;
}

}  // namespace pq
