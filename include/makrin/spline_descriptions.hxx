// Descriptions of a spline face before it exists: `splgrid`, a grid of points with a fitting
// tolerance and optional side tangents, and `splsurf`, a B-spline control net with knots and
// weights. Both own every array they point to (see docs/makrin.md, "Spline descriptions").
#pragma once

#include "makrin/export.hxx"

#include "solcore/values.hxx"

// A grid of points stored row after row: row r (along u) holds the points
// r * u_points() .. r * u_points() + u_points() - 1; v_points() is the number of rows.
class MAKRIN_API splgrid {
  public:
    splgrid();
    splgrid(splgrid& other);
    splgrid& operator=(const splgrid& other);
    ~splgrid();

    // Takes `points` over (allocated with new[]); rows sets the v count, row_length the u count.
    void set_gridpts_array(position* points, int rows, int row_length);
    const position* gridpts_array() const { return grid_; }
    int is_gridpts() const { return grid_ != nullptr ? 1 : 0; }
    // Item operations check their indices: a row, column or index outside the counts, or an
    // array that is absent, raises kernel_api_errmod OUT_OF_RANGE naming the index.
    position gridpts_item(int row, int column) const;
    void set_gridpts_item(int row, int column, position& value);
    int u_points() const { return num_u_; }
    int v_points() const { return num_v_; }
    double tol() const { return tolerance_; }
    void set_tol(double tolerance) { tolerance_ = tolerance; }

    // Tangent arrays: u_points() vectors for the u sides, v_points() for the v sides. Each
    // setter frees the array held and takes the new one over.
    void set_u_start_array(unit_vector* tangents);
    void set_u_end_array(unit_vector* tangents);
    void set_v_start_array(unit_vector* tangents);
    void set_v_end_array(unit_vector* tangents);
    const unit_vector* u_start_array() const { return u_start_; }
    const unit_vector* u_end_array() const { return u_end_; }
    const unit_vector* v_start_array() const { return v_start_; }
    const unit_vector* v_end_array() const { return v_end_; }
    int is_u_start() const { return u_start_ != nullptr ? 1 : 0; }
    int is_u_end() const { return u_end_ != nullptr ? 1 : 0; }
    int is_v_start() const { return v_start_ != nullptr ? 1 : 0; }
    int is_v_end() const { return v_end_ != nullptr ? 1 : 0; }
    unit_vector u_start_item(int i) const;
    unit_vector u_end_item(int i) const;
    unit_vector v_start_item(int i) const;
    unit_vector v_end_item(int i) const;
    void set_u_start_item(int i, unit_vector& value);
    void set_u_end_item(int i, unit_vector& value);
    void set_v_start_item(int i, unit_vector& value);
    void set_v_end_item(int i, unit_vector& value);

    // Writes the description through vorn_printf.
    void print() const;

  private:
    void copy_from(const splgrid& other);
    void free_arrays();

    int num_u_ = 0;
    int num_v_ = 0;
    position* grid_ = nullptr;
    double tolerance_ = 1e-6;
    unit_vector* u_start_ = nullptr;
    unit_vector* u_end_ = nullptr;
    unit_vector* v_start_ = nullptr;
    unit_vector* v_end_ = nullptr;
};

// A B-spline control net, u-major: the point (i, j) is at index i * v count + j; the weights
// follow the same order.
class MAKRIN_API splsurf {
  public:
    splsurf();
    splsurf(splsurf& other);
    splsurf& operator=(const splsurf& other);
    ~splsurf();

    // Sets degree, rational flag, form and pole of one direction; the counts are set only by
    // set_ctrlpt_array.
    void set_u_param(int degree, int rational, int form, int pole);
    void set_v_param(int degree, int rational, int form, int pole);
    int u_param_degree() const { return u_degree_; }
    int u_param_rational() const { return u_rational_; }
    int u_param_form() const { return u_form_; }
    int u_param_pole() const { return u_pole_; }
    int u_param_ctrlpts() const { return u_count_; }
    int v_param_degree() const { return v_degree_; }
    int v_param_rational() const { return v_rational_; }
    int v_param_form() const { return v_form_; }
    int v_param_pole() const { return v_pole_; }
    int v_param_ctrlpts() const { return v_count_; }
    int ctrlpt_rows() const { return u_count_; }
    int ctrlpt_cols() const { return v_count_; }
    int ctrlpt_count() const { return u_count_ * v_count_; }

    // Takes `points` over (allocated with new[]) and sets both counts.
    void set_ctrlpt_array(position* points, int u_count, int v_count);
    const position* ctrlpt_array() const { return ctrlpts_; }
    int is_ctrlpts() const { return ctrlpts_ != nullptr ? 1 : 0; }
    // Item operations check their indices as splgrid's do.
    position ctrlpt_item(int i, int j) const;
    void set_ctrlpt_item(int i, int j, position& value);

    void set_weight_array(double* weights);
    const double* weight_array() const { return weights_; }
    int is_weights() const { return weights_ != nullptr ? 1 : 0; }
    double weight_item(int i, int j) const;
    void set_weight_item(int i, int j, double& value);

    void set_u_knot_array(double* knots, int count);
    void set_v_knot_array(double* knots, int count);
    const double* u_knot_array() const { return u_knots_; }
    const double* v_knot_array() const { return v_knots_; }
    int u_knot_count() const { return u_knot_count_; }
    int v_knot_count() const { return v_knot_count_; }
    double u_knot_item(int i) const;
    void set_u_knot_item(int i, double& value);
    double v_knot_item(int i) const;
    void set_v_knot_item(int i, double& value);

    // Writes the description through vorn_printf.
    void print() const;

  private:
    void copy_from(const splsurf& other);
    void free_arrays();

    int u_degree_ = 3;
    int u_rational_ = 0;
    int u_form_ = 0;
    int u_pole_ = 0;
    int u_count_ = 0;
    int v_degree_ = 3;
    int v_rational_ = 0;
    int v_form_ = 0;
    int v_pole_ = 0;
    int v_count_ = 0;
    position* ctrlpts_ = nullptr;
    double* weights_ = nullptr;
    int u_knot_count_ = 0;
    double* u_knots_ = nullptr;
    int v_knot_count_ = 0;
    double* v_knots_ = nullptr;
};
