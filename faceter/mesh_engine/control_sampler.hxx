// The control-polygon sampler: walks the control polygons of a B-spline surface in one
// parameter direction, estimates a curvature at every interior control point, marks the points
// where that estimate jumps, where the polygon turns back, and at the ends, and turns the marked
// columns into (u, v) samples at Greville abscissae. See docs/faceting.md.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/par_values.hxx"
#include "mesh_engine/param_arrays.hxx"
#include "solcore/values.hxx"

// A growable array of parameter points: capacity 5 at start, 10 more records when full.
class DAPAR_POS {
public:
    DAPAR_POS();
    DAPAR_POS(const DAPAR_POS& other);
    DAPAR_POS& operator=(const DAPAR_POS& other);
    ~DAPAR_POS();

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int last_index() const { return last_; }
    void append(const PAR_POS& p);
    // Record i, null outside [0, count).
    const PAR_POS* element(int i) const;
    void clear() { count_ = 0; last_ = -1; }

private:
    int count_ = 0;
    int capacity_ = 0;
    int last_ = -1;
    PAR_POS* records_ = nullptr;
};

// 1 samples along u (the polygons are the rows of constant v index), 0 samples along v.
enum Direction { SAMPLE_ALONG_V = 0, SAMPLE_ALONG_U = 1 };

class Sampler {
public:
    // The points are u-major: point (iu, iv) at index iu * num_v + iv. Points and knots are not
    // owned and must outlive the sampler.
    Sampler(position* points, int num_u, int num_v, int degree_u, int degree_v, double* u_knots,
            double* v_knots, int num_u_knots, int num_v_knots, Direction direction,
            double face_size, double body_size, int u_end_condition, int v_end_condition);
    Sampler(const Sampler& other);
    Sampler& operator=(const Sampler& other);
    ~Sampler();

    // Processes every k-th polygon (k = 1 up to 8 polygons, rows / 8 + 1 above) and gives the
    // mean of their turns.
    void DoSampling(double& mean_turn, double surface_tol, double normal_tol_degrees,
                    double radius_floor);
    // Reverses the column marks.
    void FlipMarks();
    // Appends the samples, each a (u, v) in knot space.
    void GetSamplingParams(DAPAR_POS& samples);
    // Copies the per-column counts (or representative polygons) into out[0 .. num_columns).
    void GetMarked(int* out) const;

    int columns() const { return num_columns; }
    int rows() const { return num_rows; }
    // The curvature recorded at control point (row, column), 0 where unmarked.
    double mark(int row, int column) const { return *marks.element(ArrInd(row, column)); }
    // The rows DoSampling processed, in order; for tests and tracing.
    const int* processed_rows(int& count) const { count = processed_count_; return processed_; }

private:
    void ProcessPolygon(int row, double& turn, double surface_tol, double normal_tol_degrees,
                        double radius_floor);
    int MarkControlPoint(int row, int last_marked, int i, double k, double theta,
                         double cumulative, int unused_a, double normal_tol, double surface_tol,
                         int inflection, int unused_b, double& reference);
    double average(int column) const;
    double LocateSample(int column);
    int ArrInd(int row, int column) const {
        return direction == SAMPLE_ALONG_V ? row * num_v + column : column * num_v + row;
    }
    const position& point(int row, int column) const { return points[ArrInd(row, column)]; }
    void mark_column(int row, int column, double k, double& reference);
    double greville(const double* knots, int degree, int offset, int index) const;

    position* points;
    int num_v;
    int num_columns;
    int num_rows;
    int degree_u;
    int degree_v;
    double* u_knots;
    double* v_knots;
    int num_u_knots;
    int num_v_knots;
    Direction direction;
    DOUBLEARR marks;
    double face_size;
    double body_size;
    int u_end_condition;
    int v_end_condition;
    int* column_marks = nullptr;
    int* processed_ = nullptr;
    int processed_count_ = 0;
};

// a x b with every component below resabs in size set to 0.
void cross(vector& a, vector& b, vector& result);
// 1 when both squared lengths are at least 0.0001 and a . b < -0.01.
int different_directions(vector& a, vector& b);
