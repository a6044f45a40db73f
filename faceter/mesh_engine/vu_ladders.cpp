// Ladders and the grid lines they lay: line altitudes, the uniform ruling count, the balancing
// of two uniform ladders, and the splitting and joining of boundary sections at the lines.
#include "mesh_engine/vu_ladders.hxx"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "meshor/refinement.hxx"
#include "mesh_engine/vu_array.hxx"
#include "solcore/tolerance.hxx"

namespace {

// int(x + 0.9): a count that rounds up unless x is within 0.1 above an integer.
// Saturates: a demand beyond the int range (a tiny step over a long range) gives INT_MAX, which
// the line limit then cuts down, and NaN gives 0.
int ceil_09(double x) {
    // For example 3.05 gives 3, since 3.95 is cut to 3, while 3.2 gives 4.
    const double up = x + 0.9;
    // The negated comparison also catches NaN, for which every ordered comparison is false.
    if (!(up > 0.0)) return 0;
    // The limit is tested before the cast because converting a double outside the int range is
    // undefined behaviour.
    return up >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(up);
}

// A line crosses an edge end when it lies within this fraction of the spacing.
constexpr double crossing_fraction = 0.01;

// A null frame stands for the identity, so callers pass a ladder's frame on without testing it.
PAR_POS in_frame(const YF_PAR_TRANS* frame, const PAR_POS& p) { return frame != nullptr ? frame->xform(p) : p; }
double altitude_of(const YF_PAR_TRANS* frame, const YF_VU_NODE* n) { return in_frame(frame, n->get_par_pos()).v; }

// One boundary point of a grid line.
struct line_record {
    YF_VU_NODE* node;
    YF_EDGE_SECTION* section;
    // The sort key: the node's u in the ladder's frame, not its raw parameter.
    double u;
    // +1 when the section goes up in altitude, -1 otherwise; the pairing of records rests on this
    // sign.
    int direction;
};
// One array serves every call of yf_lay_grid_lines. It is created on first use, emptied for each
// line, and kept until yf_scrss_free_storage, so two calls must not overlap.
YF_STRUCT_ARRAY* line_records = nullptr;
constexpr int reserved_line_records = 4000;

// By frame u (within resabs equal), a rising (+1) record before a falling one at equal u.
int compare_line_records(const void* x, const void* y) {
    const auto* a = static_cast<const line_record*>(x);
    const auto* b = static_cast<const line_record*>(y);
    if (b->u - a->u > resabs) return -1;
    if (a->u - b->u > resabs) return 1;
    // Grid edges join a falling record to the rising one after it. Putting the rising record first
    // at equal u keeps two records at the same place from being joined to each other.
    if (a->direction > b->direction) return -1;
    if (a->direction < b->direction) return 1;
    return 0;
}

// Takes the pointers out into a vector, so that the loops over the sections do not depend on the
// list's own traversal position. The sections themselves are shared, not copied.
std::vector<YF_EDGE_SECTION*> sections_of(YF_LIST_HEADER* sections) {
    std::vector<YF_EDGE_SECTION*> out;
    sections->reset_traversal();
    void* item = nullptr;
    while (sections->read_traversal(item)) out.push_back(static_cast<YF_EDGE_SECTION*>(item));
    return out;
}

}  // namespace

// YF_LADDER.
YF_LADDER::YF_LADDER(unsigned count, YF_LADDER_DIRECTION direction, const YF_PAR_TRANS* frame, double low, double high)
    : direction_(direction), frame_(frame), count_(count), low_(low), high_(high) {
    fix_db();
}

// In a rotated or flipped frame the extreme altitudes can fall on any corner of the box, so all
// four are transformed and compared.
YF_LADDER::YF_LADDER(unsigned count, YF_LADDER_DIRECTION direction, const YF_PAR_TRANS* frame, const PAR_BOX& box)
    : direction_(direction), frame_(frame), count_(count) {
    const PAR_POS lo = box.low();
    const PAR_POS hi = box.high();
    const PAR_POS corners[4] = {lo, PAR_POS(hi.u, lo.v), hi, PAR_POS(lo.u, hi.v)};
    low_ = high_ = in_frame(frame, corners[0]).v;
    for (const PAR_POS& c : corners) {
        const double v = in_frame(frame, c).v;
        low_ = std::min(low_, v);
        high_ = std::max(high_, v);
    }
    fix_db();
}

// Every ladder holds at most refinement_grid_line_limit lines, also where the refinement sets no
// limit, so that the grid and the counts made from it stay within int.
void YF_LADDER::fix_db() {
    if (count_ > static_cast<unsigned>(refinement_grid_line_limit)) count_ = refinement_grid_line_limit;
    // count_ is the number of intervals, not of lines: low 2, high 10 and count 4 give spacing 2.
    // With no intervals or an empty range the spacing is 1.0, which keeps the divisions by
    // spacing_ defined.
    spacing_ = (count_ != 0 && high_ != low_) ? (high_ - low_) / count_ : 1.0;
}

// Id 0 is the low end and id count_ the high end, so a ladder of n intervals has n + 1 lines, of
// which n - 1 are internal.
double YF_LADDER::altitude(unsigned id) const { return low_ + id * spacing_; }

// y is set even when the result is 0. A loop that starts at id 1 can use the 0 as its end test, as
// yf_lay_grid_lines does.
int YF_LADDER::get_internal_altitude(unsigned id, double& y) const {
    y = altitude(id);
    return (id > 0 && id < count_) ? 1 : 0;
}

void YF_LADDER::select_internal_id_range(double a, double b, int& first, int& last) const {
    first = std::max(1, static_cast<int>((a - low_) / spacing_));
    last = std::min(static_cast<int>(count_) - 1, static_cast<int>((b - low_) / spacing_));
}

// A count of zero or less leaves the ladder as it was, and max of zero or less means no cap from
// the caller. The spacing is recomputed, since it depends on the count.
void YF_LADDER::reset_count(int n, int max) {
    if (n <= 0) return;
    count_ = static_cast<unsigned>((max > 0 && max < n) ? max : n);
    fix_db();
}

PAR_VEC YF_LADDER::get_dir() const {
    if (direction_ == 1) return PAR_VEC(0, 1);
    if (direction_ == 2) return PAR_VEC(1, 0);
    const YF_PAR_TRANS identity;
    const YF_PAR_TRANS* f = frame_ != nullptr ? frame_ : &identity;
    // The lines run along the frame's u axis, so that axis is carried back to surface parameters.
    // Subtracting the image of the origin removes the frame's translation and leaves a pure
    // direction.
    return f->invert(PAR_POS(1, 0)) - f->invert(PAR_POS(0, 0));
}

// YF_VAR_LADDER.
YF_VAR_LADDER::YF_VAR_LADDER(int n, YF_LADDER_DIRECTION direction, const YF_PAR_TRANS* frame, double low, double high,
                             const double* values)
    : YF_LADDER(n > 1 ? static_cast<unsigned>(n - 1) : 0u, direction, frame, low, high) {
    // The values are copied, so the caller keeps its array. With a null array lines_ stays null
    // and the ladder behaves as a uniform one.
    if (values != nullptr && n > 0) {
        lines_ = new double[static_cast<std::size_t>(n)];
        std::memcpy(lines_, values, sizeof(double) * static_cast<std::size_t>(n));
    }
}

// Here n counts lines, while the base class counts the intervals between them, hence n - 1.
YF_VAR_LADDER::YF_VAR_LADDER(int n, YF_LADDER_DIRECTION direction, const YF_PAR_TRANS* frame, const PAR_BOX& box,
                             const PARAMARR& values)
    : YF_LADDER(n > 1 ? static_cast<unsigned>(n - 1) : 0u, direction, frame, box) {
    const int held = std::min(n, values.size());
    if (held > 0) {
        lines_ = new double[static_cast<std::size_t>(held)];
        for (int i = 0; i < held; ++i) lines_[i] = *values.element(i);
        // With fewer values than n the interval count has to follow the array: n = 5 with three
        // values lowers the count from 4 to 2.
        if (held < n) reset_count(held - 1, held);
    }
}

YF_VAR_LADDER::~YF_VAR_LADDER() { delete[] lines_; }

// An id past the end yields the last line instead of reading beyond the array.
double YF_VAR_LADDER::altitude(unsigned id) const {
    if (lines_ == nullptr) return YF_LADDER::altitude(id);
    return lines_[std::min(id, count_)];
}

int YF_VAR_LADDER::get_internal_altitude(unsigned id, double& y) const {
    y = altitude(id);
    return (id > 0 && id < count_) ? 1 : 0;
}

void YF_VAR_LADDER::select_internal_id_range(double a, double b, int& first, int& last) const {
    if (lines_ == nullptr) {
        YF_LADDER::select_internal_id_range(a, b, first, last);
        return;
    }
    const int count = static_cast<int>(count_);
    first = 0;
    for (int i = 0; i <= count && !(lines_[i] > a); ++i) first = i;
    last = count;
    for (int i = count; i >= 0 && !(b > lines_[i]); --i) last = i;
    first = std::max(first, 1);
    last = std::min(last, count - 1);
}

void YF_VAR_LADDER::reset_lines(const double* values, int n) {
    // The old array is freed before the new values are read, so values must not point into this
    // ladder's own lines.
    delete[] lines_;
    lines_ = nullptr;
    if (values != nullptr && n > 0) {
        lines_ = new double[static_cast<std::size_t>(n)];
        std::memcpy(lines_, values, sizeof(double) * static_cast<std::size_t>(n));
    }
    // n lines make n - 1 intervals. low_ and high_ are kept, so the spacing becomes the mean gap
    // over the unchanged range.
    reset_count(n - 1, n);
}

// The smallest gap between neighbouring lines. Coinciding lines are passed over, and 0.0 means
// that there is no list or no gap above zero.
double YF_VAR_LADDER::min_step() const {
    if (lines_ == nullptr) return 0.0;
    double smallest = 0.0;
    for (unsigned i = 0; i < count_; ++i) {
        const double gap = std::fabs(lines_[i + 1] - lines_[i]);
        if (gap > 0.0 && (smallest == 0.0 || gap < smallest)) smallest = gap;
    }
    return smallest;
}

// The ruling set-up.
YF_LADDER* yf_setup_ruling(const INTERVAL& range, const SURFACE_PROP& prop, double stol, double hmax, double ntol,
                           double max_step, int min_lines, int max_lines, const YF_PAR_TRANS* frame,
                           YF_LADDER_DIRECTION direction, const PAR_BOX& box) {
    const double r = std::fabs(range.end_pt() - range.start_pt());
    // Lines of constant u are stepped along u, so direction 1 reads the u properties and any other
    // direction the v ones.
    const bool along_u = direction == 1;
    const double normal_radius = along_u ? prop.u_radius : prop.v_radius;
    const double normal_speed = along_u ? prop.u_speed : prop.v_speed;
    const double chord_speed = along_u ? prop.u_scale : prop.v_scale;
    const double chord_radius = along_u ? prop.u_sag_radius : prop.v_sag_radius;
    int n = 1;
    // Each tolerance can only raise the count from one interval, and a tolerance of zero or less
    // is taken as not set. Here the range is turned into a model length by the speed: speed 2,
    // range 10 and hmax 6 give 20 / 6 = 3.33, so 4 intervals.
    if (hmax > 0.0 && hmax < chord_speed * r) {
        n = ceil_09(chord_speed * r / hmax);
        if (n < 2) n = 1;
    }
    if (max_step > 0.0) n = std::max(n, ceil_09(r / max_step));
    // ntol is in degrees. The radius times the angle is an arc length, and dividing by the speed
    // makes it a parameter step. Radius 5, speed 5 and 15 degrees give a step of 0.262, so a range
    // of pi / 2 needs 6 intervals.
    if (normal_radius > 0.0 && normal_speed > 0.0 && ntol > 0.0)
        n = std::max(n, ceil_09(r / (normal_radius * ntol * M_PI / 180.0 / normal_speed)));
    if (chord_radius > 0.0 && chord_speed > 0.0 && stol > 0.0) {
        // A chord with sagitta stol on a circle of radius R spans twice acos(1 - stol / R). The
        // floor at 0 holds the step to half a circle when stol exceeds the radius. Radius 1, speed
        // 1 and stol 0.5 give a step of 2.094, so a range of 6.283 needs 3 intervals.
        const double x = std::max(0.0, 1.0 - stol / chord_radius);
        const double step = chord_radius * 2.0 * std::acos(x) / chord_speed;
        // The step becomes 0 when stol is so small against the radius that x rounds to 1; the
        // division is then left out.
        if (step > 0.0) n = std::max(n, ceil_09(r / step));
    }
    // The cap is applied after the minimum, so max_lines wins when the two conflict. The new
    // ladder belongs to the caller.
    if (min_lines >= n) n = min_lines;
    if (max_lines > 0 && n >= max_lines) n = max_lines;
    return new YF_LADDER(static_cast<unsigned>(std::max(n, 0)), direction, frame, box);
}

namespace {

// The line budget of a variable ruling from the normal tolerance: the turning angle over it, or
// the curvature demand of each sample interval.
int variable_line_budget(const PCLINFUN& curvature, double turning, double mean_speed, double ntol, int max_lines) {
    const double t = ntol * M_PI / 180.0;
    int m = 0;
    if (turning >= resabs) {
        m = t > 0.0 ? ceil_09(turning / t) : 0;
    } else {
        const PARAMARR& p = curvature.params();
        const DOUBLEARR& k = curvature.values();
        const int intervals = std::min(p.size(), k.size()) - 1;
        // Besides the summed demand, the total counts one to begin with, one for each bending run
        // that follows a flat interval, and one for a flat end. Interval demands of 0, 2 and 0
        // give 1 + 2 + 1 + 1 = 5.
        double demand_total = 1.0;
        bool previous_demands = false;
        bool last_demands = false;
        for (int i = 0; i < intervals; ++i) {
            const double mean_curvature = (*k.element(i) + *k.element(i + 1)) / 2.0;
            double demand = 0.0;
            if (mean_curvature > 0.0 && t > 0.0 && mean_speed > 0.0)
                demand = std::fabs(*p.element(i + 1) - *p.element(i)) / (t / (mean_curvature * mean_speed));
            const bool demands = demand > 0.0;
            demand_total += demand;
            if (i > 0 && demands && !previous_demands) demand_total += 1.0;
            previous_demands = demands;
            last_demands = demands;
        }
        if (!last_demands) demand_total += 1.0;
        m = std::max(2, static_cast<int>(demand_total + 0.9));
    }
    if (max_lines > 0) m = std::min(m, max_lines);
    // The caller divides the curvature area by this budget, so it must never be zero.
    return std::max(m, 1);
}

// The largest sampled value over [x0, x1] and at its midpoint.
double largest_over(const PCLINFUN& f, double x0, double x1) {
    // A piecewise-linear function is greatest at one of its samples or at an end of the span, so
    // the ends and the samples inside are what matter.
    double largest = std::max(f.coordAtPar((x0 + x1) / 2.0), std::max(f.coordAtPar(x0), f.coordAtPar(x1)));
    const PARAMARR& p = f.params();
    // x1 is below x0 when the range is walked downwards, so the bounds are put in order first.
    const double lo = std::min(x0, x1);
    const double hi = std::max(x0, x1);
    for (int i = 0; i < std::min(p.size(), f.values().size()); ++i)
        if (*p.element(i) >= lo && *p.element(i) <= hi) largest = std::max(largest, *f.values().element(i));
    return largest;
}

}  // namespace

YF_LADDER* yf_setup_var_ruling(const INTERVAL& range, const SURFACE_PROP& prop, double stol, double hmax, double ntol,
                               double max_step, int min_lines, int max_lines, const YF_PAR_TRANS* frame,
                               YF_LADDER_DIRECTION direction, const PAR_BOX& box) {
    const bool along_u = direction == 1;
    PARAMARR params = along_u ? prop.u_params : prop.v_params;
    const DOUBLEARR& curvatures = along_u ? prop.u_curvatures : prop.v_curvatures;
    const DOUBLEARR& speeds = along_u ? prop.u_speeds : prop.v_speeds;
    const double start = range.start_pt();
    const double end = range.end_pt();
    const double r = std::fabs(end - start);
    const double mean_speed = speeds.mean();
    int n = 1;
    if (hmax > 0.0 && hmax < mean_speed * r) {
        n = ceil_09(mean_speed * r / hmax);
        if (n < 2) n = 1;
    }
    if (max_step > 0.0) n = std::max(n, ceil_09(r / max_step));
    // The longest step wanted where nothing bends: the edge length as a parameter distance, or the
    // whole range when no edge length is set, and no more than max_step.
    double preferred = (hmax > 0.0 && mean_speed > 0.0) ? hmax / mean_speed : r;
    if (max_step > 0.0 && max_step < preferred) preferred = max_step;
    // The refinement's grid-line limit holds for the uniform answer too.
    if (n >= max_lines || params.size() < 2 || r <= resabs) {
        if (max_lines > 0 && n > max_lines) n = max_lines;
        return new YF_LADDER(static_cast<unsigned>(n), direction, frame, box);
    }

    // From here on max_lines is at least 2, because n is at least 1 and below it, and there are at
    // least two sample parameters.
    params.mapTo(start, end);
    const PCLINFUN curvature(params, curvatures);
    const PCLINFUN speed(params, speeds);
    const double turning = along_u ? prop.v_sag_radius : prop.u_sag_radius;
    const int budget = variable_line_budget(curvature, turning, mean_speed, ntol, max_lines);
    // Each step is meant to gather an equal share of the area under the curvature, which makes the
    // steps short where the surface bends.
    const double area_step = curvature.totalArea() / budget;

    int w = max_lines;
    // A face that is small against its body gets fewer possible lines: with max_lines 200 and a
    // face a twentieth of the body's size, w is 10 and the smallest step a tenth of the range.
    if (prop.size_ratio <= 0.05 && prop.body_size > 0.0) w = static_cast<int>(prop.face_size / prop.body_size * max_lines);
    w = std::min(w, max_lines);
    w = std::max(w, 8);
    if (min_lines > 0) w = std::max(w, min_lines);
    const double min_step = r / w;

    // The range may run downwards. Steps carry this sign, and their lengths are compared through
    // fabs.
    const double sense = end >= start ? 1.0 : -1.0;
    PARAMARR lines(max_lines + 2, resabs, end >= start ? 1u : 0u);
    lines.addElement(start);
    double x = start;
    // Every step is at least min_step = r / w, so the walk ends within w steps; the bound is
    // a guard against a damaged sample set.
    const int bound = 4 * w + 16;
    for (int steps = 0; steps < bound; ++steps) {
        double step = area_step > 0.0 ? curvature.dpForIncArea(area_step, x) : 0.0;
        // A zero step means that no curvature area sets the spacing here, so the preferred step is
        // used, turned towards the end of the range.
        if (step == 0.0) step = sense * preferred;
        if (preferred > 0.0 && std::fabs(step) > preferred + resabs) step = sense * preferred;
        // The greatest curvature and speed over the trial step are used, not those at x, so that a
        // bend further along the step also shortens it.
        const double kappa = largest_over(curvature, x, x + step);
        const double sigma = largest_over(speed, x, x + step);
        if (kappa > 0.0 && kappa < 10.0 && sigma > 0.0 && stol > 0.0) {
            const double c = 1.0 - kappa * stol;
            // The same sagitta rule as in yf_setup_ruling, with curvature in place of radius:
            // kappa 1, sigma 2 and stol 0.5 give 2 * 1.047 / 2 = 1.047.
            const double chord_step = 2.0 * std::acos(c < 0.0 ? 0.0 : c) / (kappa * sigma);
            if (chord_step > resabs && chord_step < std::fabs(step)) step = sense * chord_step;
        }
        // A step that reaches the end ends the walk; one that would leave a sliver is shortened.
        const double left = (end - (x + step)) * sense;
        if (left <= 10.0 * resabs) break;
        // With a step of 1 and 0.1 left over, the step becomes 0.6 and leaves 0.5, two intervals
        // of similar size instead of a long one and a sliver.
        if (left < 0.2 * std::fabs(step)) step *= 0.6;
        // The lower bound comes after the tolerance limits and overrides them; it is what bounds
        // the number of steps.
        if (std::fabs(step) < min_step) step = sense * min_step;
        if (std::fabs(step) <= resabs) break;
        const double next = x + step;
        // Raising the step to min_step can carry it to or past the end, so the end is tested again
        // before the line is added.
        if ((end - next) * sense <= 10.0 * resabs) break;
        lines.addElement(next);
        x = next;
    }
    // The end of the range is the last line.
    if (lines.size() < 2 || std::fabs(*lines.element(lines.size() - 1) - end) > 10.0 * resabs) lines.addElement(end);
    *lines.element(lines.size() - 1) = end;
    return new YF_VAR_LADDER(lines.size(), direction, frame, box, lines);
}

double YF_LADDER::crossing_tolerance() const { return crossing_fraction * get_db(); }

void yf_dual_ruling_conditions(YF_LADDER* l1, YF_LADDER* l2, double s1, double s2, double aspect, int max_lines) {
    if (l1 == nullptr || l2 == nullptr) return;
    // Ratios such as 0.25 and 4 mean the same limit, so the ratio is brought to 1 or more.
    if (aspect > 0.0 && aspect < 1.0) aspect = 1.0 / aspect;
    if (!(aspect > 0.0)) return;
    const double d1 = std::fabs(l1->get_db() * s1);
    const double d2 = std::fabs(l2->get_db() * s2);
    // Only the ladder with the longer cells is re-counted, so at most one of the two changes. With
    // cells of 10 and 2 and an aspect of 3, the first may be at most 6 long: a model length of 100
    // gives 16.67, so 17 intervals in place of 10.
    if (aspect * d2 < d1 && d2 > 0.0)
        l1->reset_count(ceil_09(s1 * l1->get_abs_range() / (aspect * d2)), max_lines);
    else if (d2 > aspect * d1)
        l2->reset_count(ceil_09(s2 * l2->get_abs_range() / (aspect * d1)), max_lines);
}

// Boundary splitting: each section edge is split where an internal line crosses it clear of
// both its ends; the walk goes on from the new node, so every crossing is split once.
void yf_split_edges_on_grid(YF_LIST_HEADER* sections, YF_VU_SET* set, const YF_LADDER* ladder, int a, int b) {
    if (sections == nullptr || set == nullptr || ladder == nullptr || ladder->degenerate()) return;
    YF_EDGE_SPLITTER splitter = set->get_edge_splitter();
    if (splitter == nullptr) return;
    const double tol = ladder->crossing_tolerance();
    const YF_PAR_TRANS* frame = ladder->frame();
    const PAR_VEC dir = ladder->get_dir();
    for (YF_EDGE_SECTION* section : sections_of(sections)) {
        // Each split adds one node; a section cannot need more splits than the ladder has lines
        // per edge, so the walk is bounded by its edges times the line count.
        const long long bound = (static_cast<long long>(yf_vu_face_loop_size(section->start_node)) + 1) *
                                (static_cast<long long>(ladder->count()) + 2);
        YF_VU_NODE* n = section->start_node;
        for (long long steps = 0; n != section->end_node && steps < bound; ++steps) {
            YF_VU_NODE* next = n->fsucc();
            const double v0 = altitude_of(frame, n);
            const double v1 = altitude_of(frame, next);
            int first = 0;
            int last = -1;
            ladder->select_internal_id_range(std::min(v0, v1), std::max(v0, v1), first, last);
            bool split = false;
            // Lines are tried in the direction of the walk, so the nearest crossing comes first.
            const int step = v1 >= v0 ? 1 : -1;
            for (int k = 0; k <= last - first && !split; ++k) {
                const int id = step > 0 ? first + k : last - k;
                double y = 0.0;
                if (!ladder->get_internal_altitude(static_cast<unsigned>(id), y)) continue;
                // A line this close to an end gets no node of its own; yf_lay_grid_lines accepts
                // the existing node within the same tolerance.
                if (std::fabs(y - v0) <= tol || std::fabs(y - v1) <= tol) continue;
                if (y < std::min(v0, v1) - tol || y > std::max(v0, v1) + tol) continue;
                // v1 differs from v0 here: on a level edge no y could be both farther than tol
                // from it and within tol of it. An edge from altitude 2 to 6 crossed at 3 gives t
                // = 0.25.
                const double t = (y - v0) / (v1 - v0);
                YF_VU_NODE* q = nullptr;
                YF_VU_NODE* r = nullptr;
                const PAR_POS at = interpolate(n->get_par_pos(), next->get_par_pos(), t);
                // A refused split is not an error: the next line of the range is tried, and the
                // walk moves on to the next node when none succeeds.
                if (splitter(set->get_app_ptr(), n, at, t, dir, q, r, a, b) != 0 && q != nullptr) {
                    n = q;
                    split = true;
                }
            }
            if (!split) n = next;
        }
    }
}

void yf_lay_grid_lines(YF_LIST_HEADER* sections, YF_VU_SET* set, const YF_LADDER* ladder) {
    if (sections == nullptr || set == nullptr || ladder == nullptr || ladder->degenerate()) return;
    if (line_records == nullptr) line_records = new YF_STRUCT_ARRAY(sizeof(line_record), reserved_line_records);
    const double tol = ladder->crossing_tolerance();
    const YF_PAR_TRANS* frame = ladder->frame();
    const std::vector<YF_EDGE_SECTION*> all = sections_of(sections);
    // Lines are visited from low to high, so each cursor starts at the lower end of its section
    // and only climbs. Every section is thus walked once over all lines, not once for each.
    for (YF_EDGE_SECTION* s : all) s->cursor_node = s->goes_up() ? s->start_node : s->end_node;
    double y = 0.0;
    for (unsigned id = ladder->first_internal_id(); ladder->get_internal_altitude(id, y); ++id) {
        line_records->clear();
        for (YF_EDGE_SECTION* s : all) {
            const double lo = std::min(s->start_altitude, s->end_altitude);
            const double hi = std::max(s->start_altitude, s->end_altitude);
            if (y < lo - tol || y > hi + tol || s->direction == 0) continue;
            YF_VU_NODE* top = s->goes_up() ? s->end_node : s->start_node;
            const int bound = yf_vu_face_loop_size(s->cursor_node);
            // Climbs to the first node that is not below the line. A rising section is followed
            // with fsucc and a falling one with fpred; the loop size bounds the climb in case the
            // top is never met.
            for (int i = 0; i < bound && s->cursor_node != top && altitude_of(frame, s->cursor_node) < y - tol; ++i)
                s->cursor_node = s->goes_up() ? s->cursor_node->fsucc() : s->cursor_node->fpred();
            YF_VU_NODE* c = s->cursor_node;
            // Without a node on the line the section gives no record, which is why the edges have
            // to be split at the lines beforehand.
            if (std::fabs(altitude_of(frame, c) - y) > tol) continue;
            // A line may end on either end node of a section only where that end is marked reflex.
            if ((c == s->start_node && !s->start_reflex) || (c == s->end_node && !s->end_reflex)) continue;
            auto* r = static_cast<line_record*>(line_records->add_member());
            *r = {c, s, in_frame(frame, c->get_par_pos()).u, s->goes_up() ? 1 : -1};
        }
        line_records->sort(compare_line_records);
        const int n = line_records->count();
        for (int i = 0; i + 1 < n;) {
            auto* left = static_cast<line_record*>(line_records->get_member_pointer(i));
            auto* right = static_cast<line_record*>(line_records->get_member_pointer(i + 1));
            // Only a falling record followed directly by a rising one is joined; otherwise the
            // scan moves on by one. Directions -1, +1, +1, -1, +1 give two edges, the first with
            // the second and the fourth with the fifth.
            if (!(left->direction < 0 && right->direction > 0)) {
                ++i;
                continue;
            }
            YF_VU_NODE* p = nullptr;
            YF_VU_NODE* q = nullptr;
            set->make_edge(p, q);
            // The new edge starts out loose. Each twist ties one of its ends into the vertex loop
            // of a boundary node, whose data is then copied to that end.
            vtwist(p, left->node);
            p->copy_data(left->node);
            vtwist(q, right->node);
            q->copy_data(right->node);
            p->set_grid(1);
            q->set_grid(1);
            // The left section is falling and is followed with fpred, so for later lines its climb
            // goes on from the new node.
            left->section->cursor_node = p;
            if (i + 2 < n) {
                auto* after = static_cast<line_record*>(line_records->get_member_pointer(i + 2));
                // When the next record's section ends at the node just joined, its end, its cursor
                // and its record all move to q together, so that the next pairing and later lines
                // use the same node.
                if (after->section->end_node == right->node) {
                    after->section->end_node = q;
                    after->section->cursor_node = q;
                    after->node = q;
                }
            }
            i += 2;
        }
    }
}

void dump_sections(YF_LIST_HEADER* sections) {
    if (sections == nullptr) return;
    for (YF_EDGE_SECTION* s : sections_of(sections)) s->dump();
}

void yf_scrss_free_storage() {
    delete line_records;
    // The null pointer makes the next call of yf_lay_grid_lines create the array again.
    line_records = nullptr;
}

namespace {

// Inserts lines into l2 where its gaps are wider than the aspect ratio allows against l's mean
// spacing. The demand of each gap is spread over the gaps by equal-area steps of the demand
// function (docs/faceting.md).
void balance_one_side(const YF_VAR_LADDER* l, YF_VAR_LADDER* l2, double s, double s2, double aspect, int max_lines) {
    const int intervals = static_cast<int>(l2->count());
    if (intervals < 1 || (max_lines > 0 && intervals >= max_lines) || s2 == 0.0) return;
    if (aspect > 0.0 && aspect < 1.0) aspect = 1.0 / aspect;
    // The widest gap wanted in l2, in its own parameter: the other ladder's mean model spacing
    // times the aspect ratio, divided by l2's scale.
    const double target = aspect * std::fabs(s * l->get_db()) / s2;
    if (!(target > 0.0)) return;
    std::vector<double> demand(static_cast<std::size_t>(intervals), 0.0);
    double total = 0.0;
    for (int i = 0; i < intervals; ++i) {
        const double gap = std::fabs(l2->altitude(static_cast<unsigned>(i + 1)) - l2->altitude(static_cast<unsigned>(i)));
        // Gaps up to a quarter over the target are tolerated. Above that the demand starts near 1,
        // and a gap of three times the target asks for 2.75 lines.
        if (gap > 1.25 * target) demand[static_cast<std::size_t>(i)] = gap / target - 0.25;
        total += demand[static_cast<std::size_t>(i)];
    }
    // Holds one pass to four new lines per gap on average: a demand of 35 over 10 gaps becomes 4
    // for each gap, 40 in all.
    if (total > 3.0 * intervals) {
        for (double& d : demand) d = 4.0;
        total = 4.0 * intervals;
    }
    if (!(total > 1.0)) return;
    int extra = static_cast<int>(total);
    if (max_lines > 0) extra = std::min(extra, max_lines - intervals);
    if (extra <= 0) return;
    // The demand as a step-like piecewise-linear function over [0, intervals].
    PARAMARR p(intervals + 1, 0.0, 1);
    DOUBLEARR y;
    for (int i = 0; i <= intervals; ++i) {
        p.addElement(i);
        const double left = i > 0 ? demand[static_cast<std::size_t>(i - 1)] : demand[0];
        const double right = i < intervals ? demand[static_cast<std::size_t>(i)] : demand.back();
        // Each breakpoint takes the mean of the gaps beside it: demands 0, 4, 0 give the values 0,
        // 2, 2, 0 with area 4.
        y.append((left + right) / 2.0);
    }
    const PCLINFUN f(p, y);
    const double step = f.totalArea() / extra;
    std::vector<int> added(static_cast<std::size_t>(intervals), 0);
    for (int j = 0; j < extra; ++j) {
        // Lines go to the middles of equal area shares. For the demands 0, 4, 0 and four lines,
        // these fall at about 0.71, 1.25, 1.75 and 2.29, so the three gaps get 1, 2 and 1 lines.
        const double x = f.dpForIncArea((j + 0.5) * step, 0.0);
        const int i = std::clamp(static_cast<int>(x), 0, intervals - 1);
        ++added[static_cast<std::size_t>(i)];
    }
    std::vector<double> lines;
    for (int i = 0; i < intervals; ++i) {
        const double a = l2->altitude(static_cast<unsigned>(i));
        const double b = l2->altitude(static_cast<unsigned>(i + 1));
        lines.push_back(a);
        const int k = added[static_cast<std::size_t>(i)];
        // k new lines cut the gap into k + 1 equal parts: a gap from 0 to 8 with k = 3 gets lines
        // at 2, 4 and 6.
        for (int j = 1; j <= k; ++j) lines.push_back(a + (b - a) * j / (k + 1));
    }
    lines.push_back(l2->altitude(static_cast<unsigned>(intervals)));
    l2->reset_lines(lines.data(), static_cast<int>(lines.size()));
}

}  // namespace

void yf_dual_ruling_conditions(YF_VAR_LADDER* l1, YF_VAR_LADDER* l2, double s1, double s2, double aspect,
                               int max_lines) {
    if (l1 == nullptr || l2 == nullptr) return;
    balance_one_side(l1, l2, s1, s2, aspect, max_lines);
    balance_one_side(l2, l1, s2, s1, aspect, max_lines);
    // The second pass can add lines to l1 and so lower its mean spacing, which tightens the target
    // for l2; l2 is therefore checked once more.
    balance_one_side(l1, l2, s1, s2, aspect, max_lines);
}
