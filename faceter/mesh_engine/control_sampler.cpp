// The control-polygon sampler of spline faces. See docs/faceting.md, "Control-polygon sampler".
#include "mesh_engine/control_sampler.hxx"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "solcore/tolerance.hxx"

namespace {

// The shortest leg that counts; captured once, when the library is loaded.
const double leg_floor = resabs;

// Bound on the cosine between two legs. Beyond it, at about 0.0014 rad from straight or fully
// reversed, the corner counts as no turn.
constexpr double parallel_limit = 0.999999;
constexpr double default_surface_tol = 0.4;
// Radians, about 29.8 degrees; replaces a normal tolerance that is zero, negative or tiny.
constexpr double default_angle = 0.52;
// Share of the normal tolerance an inflection's turn must exceed to be marked: with 0.52 rad that
// is 0.078 rad.
constexpr double inflection_ratio = 0.15;
constexpr double jump_ratio = 2.0;
constexpr double jump_ratio_inverse = 0.5;
constexpr double radians_per_degree = 3.141592653589793 / 180.0;

int* copy_ints(const int* src, int n) {
    if (src == nullptr || n <= 0) return nullptr;
    int* out = new int[n];
    std::memcpy(out, src, sizeof(int) * static_cast<size_t>(n));
    return out;
}

}  // namespace

// ---- DAPAR_POS ------------------------------------------------------------------------

DAPAR_POS::DAPAR_POS() : capacity_(5), records_(new PAR_POS[5]) {}

DAPAR_POS::DAPAR_POS(const DAPAR_POS& other)
    : count_(other.count_), capacity_(other.capacity_), last_(other.last_),
      records_(new PAR_POS[other.capacity_]) {
    std::copy(other.records_, other.records_ + other.count_, records_);
}

DAPAR_POS& DAPAR_POS::operator=(const DAPAR_POS& other) {
    if (this == &other) return *this;
    // The new buffer is filled before the old one is freed, so a failed allocation leaves this
    // array as it was.
    PAR_POS* fresh = new PAR_POS[other.capacity_];
    std::copy(other.records_, other.records_ + other.count_, fresh);
    delete[] records_;
    records_ = fresh;
    count_ = other.count_;
    capacity_ = other.capacity_;
    last_ = other.last_;
    return *this;
}

DAPAR_POS::~DAPAR_POS() { delete[] records_; }

void DAPAR_POS::append(const PAR_POS& p) {
    if (count_ == capacity_) {
        PAR_POS* grown = new PAR_POS[capacity_ + 10];
        std::copy(records_, records_ + count_, grown);
        delete[] records_;
        records_ = grown;
        capacity_ += 10;
    }
    records_[count_] = p;
    last_ = count_;
    ++count_;
}

const PAR_POS* DAPAR_POS::element(int i) const {
    return i >= 0 && i < count_ ? &records_[i] : nullptr;
}

// ---- vector helpers -------------------------------------------------------------------

void cross(vector& a, vector& b, vector& result) {
    vector c = a * b;
    double xyz[3] = {c.x(), c.y(), c.z()};
    for (double& x : xyz)
        if (std::fabs(x) < resabs) x = 0.0;
    result = vector(xyz[0], xyz[1], xyz[2]);
}

// The sampler passes cross products of unit legs, whose length is the sine of the turn, so turns
// under about 0.01 rad never count. Opposite turns of 0.2 rad in one plane give about -0.039 and
// count; two of 0.05 rad give -0.0025 and do not.
int different_directions(vector& a, vector& b) {
    return a.len_sq() >= 0.0001 && b.len_sq() >= 0.0001 && a % b < -0.01 ? 1 : 0;
}

// ---- Sampler --------------------------------------------------------------------------

Sampler::Sampler(position* points_in, int num_u, int num_v_in, int degree_u_in, int degree_v_in,
                 double* u_knots_in, double* v_knots_in, int num_u_knots_in, int num_v_knots_in,
                 Direction direction_in, double face_size_in, double body_size_in,
                 int u_end_condition_in, int v_end_condition_in)
    : points(points_in), num_v(std::max(num_v_in, 0)),
      num_columns(std::max(direction_in == SAMPLE_ALONG_U ? num_u : num_v_in, 0)),
      num_rows(std::max(direction_in == SAMPLE_ALONG_U ? num_v_in : num_u, 0)),
      degree_u(degree_u_in), degree_v(degree_v_in), u_knots(u_knots_in), v_knots(v_knots_in),
      num_u_knots(num_u_knots_in), num_v_knots(num_v_knots_in), direction(direction_in),
      marks(std::max(num_u, 0) * std::max(num_v_in, 0)), face_size(face_size_in),
      body_size(body_size_in), u_end_condition(u_end_condition_in),
      v_end_condition(v_end_condition_in) {
    // Zeroed because the entries start as counts that mark_column increments, and 0 means the
    // column is unmarked.
    if (num_columns > 0) column_marks = new int[num_columns]();
}

Sampler::Sampler(const Sampler& other)
    : points(other.points), num_v(other.num_v), num_columns(other.num_columns),
      num_rows(other.num_rows), degree_u(other.degree_u), degree_v(other.degree_v),
      u_knots(other.u_knots), v_knots(other.v_knots), num_u_knots(other.num_u_knots),
      num_v_knots(other.num_v_knots), direction(other.direction), marks(other.marks),
      face_size(other.face_size), body_size(other.body_size),
      u_end_condition(other.u_end_condition), v_end_condition(other.v_end_condition),
      column_marks(copy_ints(other.column_marks, other.num_columns)),
      processed_(copy_ints(other.processed_, other.processed_count_)),
      processed_count_(other.processed_count_) {}

Sampler& Sampler::operator=(const Sampler& other) {
    if (this == &other) return *this;
    // Both copies are made before anything is freed, so a failed first allocation leaves the
    // target unchanged.
    int* columns_copy = copy_ints(other.column_marks, other.num_columns);
    int* processed_copy = copy_ints(other.processed_, other.processed_count_);
    delete[] column_marks;
    delete[] processed_;
    column_marks = columns_copy;
    processed_ = processed_copy;
    processed_count_ = other.processed_count_;
    points = other.points;
    num_v = other.num_v;
    num_columns = other.num_columns;
    num_rows = other.num_rows;
    degree_u = other.degree_u;
    degree_v = other.degree_v;
    u_knots = other.u_knots;
    v_knots = other.v_knots;
    num_u_knots = other.num_u_knots;
    num_v_knots = other.num_v_knots;
    direction = other.direction;
    marks = other.marks;
    face_size = other.face_size;
    body_size = other.body_size;
    u_end_condition = other.u_end_condition;
    v_end_condition = other.v_end_condition;
    return *this;
}

Sampler::~Sampler() {
    delete[] column_marks;
    delete[] processed_;
}

void Sampler::GetMarked(int* out) const {
    if (out == nullptr) return;
    for (int i = 0; i < num_columns; ++i) out[i] = column_marks[i];
}

void Sampler::FlipMarks() {
    for (int i = 0, j = num_columns - 1; i < j; ++i, --j) std::swap(column_marks[i], column_marks[j]);
}

void Sampler::DoSampling(double& mean_turn, double surface_tol, double normal_tol_degrees,
                         double radius_floor) {
    // With nothing to sample, mean_turn keeps the caller's value.
    if (num_rows <= 0 || points == nullptr) return;
    // At most 8 polygons are processed: 9 rows give step 2 and rows 0, 2, 4, 6, 8; 64 rows give
    // step 9 and rows 0 to 63.
    const int step = num_rows <= 8 ? 1 : num_rows / 8 + 1;
    delete[] processed_;
    processed_ = new int[num_rows / step + 1];
    processed_count_ = 0;
    double sum = 0.0;
    for (int row = 0; row < num_rows; row += step) {
        double turn = 0.0;
        ProcessPolygon(row, turn, surface_tol, normal_tol_degrees, radius_floor);
        processed_[processed_count_++] = row;
        sum += turn;
    }
    mean_turn = sum / processed_count_;
}

// Walks the polygon corner by corner. Step i compares the leg from point i to i + 1 with the leg
// from i + 1 to i + 2, so the corner is at i + 1. Two columns have no corner and so leave no
// marks.
void Sampler::ProcessPolygon(int row, double& turn, double surface_tol, double normal_tol_degrees,
                             double radius_floor) {
    turn = 0.0;
    const int n = num_columns;
    if (n < 2) return;
    if (surface_tol < resabs) surface_tol = default_surface_tol;
    double normal_tol = normal_tol_degrees * radians_per_degree;
    if (normal_tol < resabs) normal_tol = default_angle;
    const int p = direction == SAMPLE_ALONG_U ? degree_u : degree_v;

    vector first_leg = point(row, 1) - point(row, 0);
    double leg_prev = first_leg.len();
    if (leg_prev < leg_floor) leg_prev = 0.0;
    vector t_prev = leg_prev > 0.0 ? first_leg / leg_prev : vector();
    double reference = resabs;
    double previous_k = 0.0;
    double cumulative = 0.0;
    double accumulated = 0.0;
    int last_marked = 0;
    vector axis, previous_axis;

    for (int i = 0; i <= n - 3; ++i) {
        const vector new_leg = point(row, i + 2) - point(row, i + 1);
        double leg = new_leg.len();
        if (leg < leg_floor) leg = 0.0;
        double theta = 0.0;
        double k = resabs;
        vector t = leg != 0.0 ? new_leg / leg : t_prev;
        // A zero-length leg has no direction, so both steps that touch it are skipped here. The
        // turn across a repeated control point is therefore not measured.
        if (leg_prev != 0.0 && leg != 0.0) {
            const vector w = point(row, i + 2) - point(row, i);
            const double d = (w - (w % t_prev) * t_prev).len();
            // This is the end curvature of a Bezier curve of degree p, with d the distance of
            // point i + 2 from the line of the previous leg. Degree 3, unit legs and a right angle
            // give 2 * 1 / (3 * 1) = 0.667.
            k = p >= 1 ? (p - 1) * d / (p * leg_prev * leg_prev) : resabs;
            // An estimate is smoothed with the one before it when there is one.
            if (i > 0 && previous_k > 0.0) k = 0.5 * (previous_k + k);
            // Keeps k above zero, as 1.0 / k is taken below and a recorded mark of 0 means
            // unmarked.
            k = std::max(k, resabs);
            previous_k = k;
            const double c = t_prev % t;
            // Staying clear of -1 and 1 also keeps acos from a cosine that rounding pushed out of
            // its range. A straight corner leaves axis as it was, so an opposite turn after a
            // straight stretch is still seen as an inflection.
            if (c > -parallel_limit && c < parallel_limit) {
                theta = std::acos(c);
                cross(t_prev, t, axis);
            }
        }
        // A flat or degenerate corner gets a floor scaled by its legs: a combined length of 10
        // gives resabs / 10.
        if (k == resabs && leg_prev + leg != 0.0) k = resabs / (leg_prev + leg);
        cumulative += theta;
        const int inflection = i > 0 && different_directions(axis, previous_axis);
        // Corners whose estimated radius is not above radius_floor add neither turn nor marks. For
        // k = 0.667 the radius is 1.5, so a floor of 2 skips the corner.
        if (1.0 / k > radius_floor) {
            accumulated += (i <= 2 || !inflection) ? theta : -theta;
            if (MarkControlPoint(row, last_marked, i, k, theta, cumulative, 0, normal_tol,
                                 surface_tol, inflection, 0, reference)) {
                cumulative = 0.0;
                last_marked = i;
            }
        }
        leg_prev = leg;
        previous_axis = axis;
        if (leg != 0.0) t_prev = t;
    }
    turn = std::fabs(accumulated);
}

// Makes k the new reference for later jumps in this row. A column can be counted twice in one row,
// by an inflection at step i and a jump at step i + 1, so callers check the count against num_rows
// first.
void Sampler::mark_column(int row, int column, double k, double& reference) {
    reference = k;
    *marks.element(ArrInd(row, column)) = k;
    ++column_marks[column];
}

int Sampler::MarkControlPoint(int row, int, int i, double k, double theta, double, int,
                              double normal_tol, double, int inflection, int, double& reference) {
    if (k == 0.0 || reference == 0.0) return 0;
    const double a = std::fabs(theta / normal_tol);
    // Taken before any marking below changes reference.
    const double ratio = k / reference;
    const int n = num_columns;
    int marked = 0;
    // The first column has no corner of its own, so it takes the curvature of the first corner
    // accepted in the row.
    if (mark(row, 0) == 0.0 && column_marks[0] < num_rows) {
        mark_column(row, 0, k, reference);
        marked = 1;
    }
    if (inflection && a > inflection_ratio && i + 1 < n && column_marks[i + 1] < num_rows) {
        mark_column(row, i + 1, k, reference);
        marked = 1;
    }
    // A mark made above has set reference to k, so the difference is 0 and one step never adds a
    // jump mark after another mark. Otherwise k must more than double or halve: 0.5 against 0.2 is
    // a ratio of 2.5 and marks, 0.3 does not.
    if (i > 0 && std::fabs(k - reference) > 100.0 * resabs &&
        (ratio > jump_ratio || ratio < jump_ratio_inverse) && column_marks[i] < num_rows) {
        mark_column(row, i, k, reference);
        marked = 1;
    }
    // The end mark is left out of the return value. It needs the row's last corner to pass the
    // radius test in ProcessPolygon.
    if (i == n - 3 && column_marks[n - 1] < num_rows) mark_column(row, n - 1, k, reference);
    return marked;
}

double Sampler::average(int column) const {
    double sum = 0.0;
    int count = 0;
    for (int r = 0; r < num_rows; ++r) {
        const double m = mark(r, column);
        if (m != 0.0) {
            sum += m;
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / count;
}

// Replaces the column's count by the row whose mark is nearest the average, or -1 when unmarked,
// so it may run just once per column after marking. Marks 1, 2 and 6 average 3 and pick the row
// holding 2; on a tie the lower row wins.
double Sampler::LocateSample(int column) {
    if (column_marks[column] == 0) {
        column_marks[column] = -1;
        return 0.0;
    }
    const double avg = average(column);
    double best = 1.0 / resabs;
    int representative = -1;
    for (int r = 0; r < num_rows; ++r) {
        const double m = mark(r, column);
        if (m == 0.0) continue;
        const double distance = std::fabs(m - avg);
        if (distance < best) {
            best = distance;
            representative = r;
        }
    }
    column_marks[column] = representative;
    return avg;
}

double Sampler::greville(const double* knots, int degree, int offset, int index) const {
    double sum = 0.0;
    for (int m = 0; m < degree; ++m) sum += knots[index + offset + m];
    return sum / degree;
}

void Sampler::GetSamplingParams(DAPAR_POS& samples) {
    const int n = num_columns;
    if (n <= 0 || num_rows <= 0) return;
    // Both ends must have been marked by some polygon, otherwise no samples are given.
    if (column_marks[0] == 0 || column_marks[n - 1] == 0) return;
    const bool along_u = direction == SAMPLE_ALONG_U;
    const double* sk = along_u ? u_knots : v_knots;
    const double* ok = along_u ? v_knots : u_knots;
    const int sdeg = along_u ? degree_u : degree_v;
    const int odeg = along_u ? degree_v : degree_u;
    const int sn = along_u ? num_u_knots : num_v_knots;
    const int on = along_u ? num_v_knots : num_u_knots;
    // Knot vectors too short for the Greville abscissae of every column and polygon give no
    // samples rather than reads past their ends.
    if (sk == nullptr || ok == nullptr || sdeg < 1 || odeg < 1 || sn < n + sdeg - 1 ||
        on < num_rows + odeg - 1)
        return;
    const bool up = sk[sn - 1] > sk[0];
    // The offset is 1 when the knot vector carries the extra end knot. Degree 2 with 0 0 0 1 1 1
    // gives offset 1, with 0 0 1 1 offset 0, and both give abscissae 0, 0.5, 1 for three columns.
    const int bs = sk[sdeg] == sk[sdeg - 1] ? 1 : 0;
    const int bo = ok[odeg] == ok[odeg - 1] ? 1 : 0;
    if (n - 1 + bs + sdeg - 1 >= sn || num_rows - 1 + bo + odeg - 1 >= on) return;
    // The clamp turns a representative of -1 into polygon 0.
    auto other = [&](int polygon) { return greville(ok, odeg, bo, std::max(polygon, 0)); };
    auto put = [&](double s, double o) { samples.append(along_u ? PAR_POS(s, o) : PAR_POS(o, s)); };
    // The point in between leans towards the higher curvature: 0 with weight 1 and 1 with weight 3
    // give 0.75.
    auto between = [](double s0, double w0, double s1, double w1) {
        return w0 == 0.0 || w1 == 0.0 ? 0.5 * (s0 + s1) : (w0 * s0 + w1 * s1) / (w0 + w1);
    };

    double last_weight = LocateSample(0);
    double last_s = sk[sdeg - 1];
    put(last_s, other(column_marks[0]));

    bool last_located = n == 1;
    for (int j = 1; j < n; ++j) {
        // This entry is still a count here. Columns marked just once are passed over, and
        // LocateSample below overwrites the count with a row.
        if (column_marks[j] <= 1) continue;
        const double weight = LocateSample(j);
        if (j == n - 1) last_located = true;
        const double s = greville(sk, sdeg, bs, j);
        // Samples may only move on in the direction of the knots, so a column that does not
        // advance adds nothing.
        const bool take = up ? s > last_s : s < last_s - resabs;
        if (!take) continue;
        const double o = other(column_marks[j]);
        // Polygons of fewer than 8 columns get an extra sample between neighbours.
        if (n < 8) put(between(last_s, last_weight, s, weight), o);
        put(s, o);
        last_s = s;
        last_weight = weight;
    }

    // A last column marked once was passed over in the loop, so its count must become a row before
    // it is used as a polygon index below.
    if (!last_located) LocateSample(n - 1);
    const double end_s = sk[sn - sdeg];
    // Closes the range at the end of the knot domain unless the loop already got there.
    if (last_s != end_s) {
        const double o = other(column_marks[n - 1]);
        if (n <= 7) put(0.5 * (last_s + end_s), o);
        put(end_s, o);
    }
}
