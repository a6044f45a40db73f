// The two spline-face descriptions: point grids (`splgrid`) and control nets (`splsurf`), their
// owned arrays, deep copies and printed forms.
#include "makrin/spline_descriptions.hxx"

#include <algorithm>

#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"

namespace {

// A copy of `count` items of `source`, or null when there is no source. A negative count (a
// description filled inconsistently) copies nothing rather than overrunning.
template <class T>
T* copied_array(const T* source, int count) {
    // Null is passed on as null, so the copy still shows an absent array as absent. A count of
    // zero gives a non-null array without items instead.
    if (source == nullptr) return nullptr;
    // Counts of -1 and 3 multiply to -3, for example, which is raised to 0 here before it reaches
    // new.
    const int length = std::max(count, 0);
    T* copy = new T[static_cast<size_t>(length)];
    std::copy(source, source + length, copy);
    return copy;
}

// Frees the array held and takes the new one over; handing back the array already held keeps
// it rather than freeing memory that is still in use.
template <class T>
void replace_array(T*& held, T* given) {
    if (held == given) return;
    // Arrays given to the descriptions must come from new[], because the description owns them
    // from then on and releases them with delete[].
    delete[] held;
    held = given;
}

void print_vector_list(const char* title, const unit_vector* vectors, int count) {
    vorn_printf("%s", title);
    if (vectors == nullptr) {
        vorn_printf("Vector list has not been established\n");
        return;
    }
    for (int i = 0; i < count; ++i)
        vorn_printf("\t%f\t%f\t%f\n", vectors[i].x(), vectors[i].y(), vectors[i].z());
}

// Prints the count and then four knots to a row: the line break comes before indices 0, 4, 8 and
// so on, so 10 knots fill rows of 4, 4 and 2. An absent array prints its heading only.
void print_knots(const char* title, const double* knots, int count) {
    vorn_printf("%s : %d :", title, count);
    if (knots != nullptr) {
        for (int i = 0; i < count; ++i) {
            if (i % 4 == 0) vorn_printf("\n\t");
            vorn_printf("%f\t", knots[i]);
        }
    }
    vorn_printf("\n");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// splgrid

splgrid::splgrid() = default;

// copy_from overwrites the pointers without freeing them, which is right here because a new object
// holds no arrays yet. The parameter is not const, so a const grid cannot bind to this
// constructor.
splgrid::splgrid(splgrid& other) { copy_from(other); }

splgrid& splgrid::operator=(const splgrid& other) {
    // Without this test, assigning a grid to itself would free the arrays it is about to copy.
    if (this == &other) return *this;
    // The old arrays must go before copy_from replaces the pointers, or they would leak.
    free_arrays();
    copy_from(other);
    return *this;
}

splgrid::~splgrid() { free_arrays(); }

// Makes deep copies of the five arrays. The counts are copied first because the array lengths are
// computed from them: a grid with num_u_ = 4 and num_v_ = 3 has 12 points, 4 tangents in each u
// list and 3 in each v list.
void splgrid::copy_from(const splgrid& other) {
    num_u_ = other.num_u_;
    num_v_ = other.num_v_;
    tolerance_ = other.tolerance_;
    grid_ = copied_array(other.grid_, num_u_ * num_v_);
    u_start_ = copied_array(other.u_start_, num_u_);
    u_end_ = copied_array(other.u_end_, num_u_);
    v_start_ = copied_array(other.v_start_, num_v_);
    v_end_ = copied_array(other.v_end_, num_v_);
}

void splgrid::free_arrays() {
    delete[] grid_;
    delete[] u_start_;
    delete[] u_end_;
    delete[] v_start_;
    delete[] v_end_;
    // The pointers are reset because the object lives on after an assignment; a later free_arrays
    // then deletes null, which does nothing.
    grid_ = nullptr;
    u_start_ = u_end_ = v_start_ = v_end_ = nullptr;
}

// Takes ownership of the points, stored row by row. Mind the order: rows becomes num_v_ and
// row_length becomes num_u_. The tangent lists carry no length of their own, so after a change of
// size they have to be replaced to match.
void splgrid::set_gridpts_array(position* points, int rows, int row_length) {
    replace_array(grid_, points);
    num_v_ = rows;
    num_u_ = row_length;
}

// The setters take no count: a u list is read as num_u_ vectors and a v list as num_v_, so each
// array must be at least that long. Ownership passes to the grid.
void splgrid::set_u_start_array(unit_vector* tangents) { replace_array(u_start_, tangents); }
void splgrid::set_u_end_array(unit_vector* tangents) { replace_array(u_end_, tangents); }
void splgrid::set_v_start_array(unit_vector* tangents) { replace_array(v_start_, tangents); }
void splgrid::set_v_end_array(unit_vector* tangents) { replace_array(v_end_, tangents); }

void splgrid::print() const {
    vorn_printf("Num_u %d, Num_v %d\n", num_u_, num_v_);
    vorn_printf("Tolerance: %f \n", tolerance_);
    vorn_printf("Grid Array:\n");
    // A positive num_u_ is needed for the remainder taken in the loop, which would otherwise
    // divide by zero.
    if (grid_ != nullptr && num_u_ > 0) {
        const int count = num_u_ * std::max(num_v_, 0);
        for (int i = 0; i < count; ++i) {
            vorn_printf("\t%f\t%f\t%f\n", grid_[i].x(), grid_[i].y(), grid_[i].z());
            // A blank line closes each row: with num_u_ = 3 it follows the points at indices 2, 5,
            // 8 and so on.
            if ((i + 1) % num_u_ == 0) vorn_printf("\n");
        }
    }
    print_vector_list("Tangent Vectors u-start:\n", u_start_, num_u_);
    print_vector_list("Tangent Vectors u-end:\n", u_end_, num_u_);
    print_vector_list("Tangent Vectors v-start:\n", v_start_, num_v_);
    print_vector_list("Tangent Vectors v-end:\n", v_end_, num_v_);
}

// ---------------------------------------------------------------------------------------------
// splsurf

splsurf::splsurf() = default;

// As with the grid, copying straight over the pointers is right only because a new object owns
// nothing.
splsurf::splsurf(splsurf& other) { copy_from(other); }

splsurf& splsurf::operator=(const splsurf& other) {
    if (this == &other) return *this;
    // Same order as for the grid: release first, then copy, with the test above keeping
    // self-assignment from destroying its own source.
    free_arrays();
    copy_from(other);
    return *this;
}

splsurf::~splsurf() { free_arrays(); }

// The scalars go first, since the array lengths depend on them. Points and weights share the
// length u_count_ * v_count_, while each knot array has its own stored count.
void splsurf::copy_from(const splsurf& other) {
    u_degree_ = other.u_degree_;
    u_rational_ = other.u_rational_;
    u_form_ = other.u_form_;
    u_pole_ = other.u_pole_;
    u_count_ = other.u_count_;
    v_degree_ = other.v_degree_;
    v_rational_ = other.v_rational_;
    v_form_ = other.v_form_;
    v_pole_ = other.v_pole_;
    v_count_ = other.v_count_;
    ctrlpts_ = copied_array(other.ctrlpts_, u_count_ * v_count_);
    weights_ = copied_array(other.weights_, u_count_ * v_count_);
    u_knot_count_ = other.u_knot_count_;
    u_knots_ = copied_array(other.u_knots_, u_knot_count_);
    v_knot_count_ = other.v_knot_count_;
    v_knots_ = copied_array(other.v_knots_, v_knot_count_);
}

void splsurf::free_arrays() {
    delete[] ctrlpts_;
    delete[] weights_;
    delete[] u_knots_;
    delete[] v_knots_;
    ctrlpts_ = nullptr;
    weights_ = u_knots_ = v_knots_ = nullptr;
}

// Stores the settings only: no array is resized and nothing checks the degree against the knot or
// point counts.
void splsurf::set_u_param(int degree, int rational, int form, int pole) {
    u_degree_ = degree;
    u_rational_ = rational;
    u_form_ = form;
    u_pole_ = pole;
}

void splsurf::set_v_param(int degree, int rational, int form, int pole) {
    v_degree_ = degree;
    v_rational_ = rational;
    v_form_ = form;
    v_pole_ = pole;
}

// Takes ownership of the points and sets the size of the net. The weights are read with the same
// two counts, so a net of another size needs a new weight array too.
void splsurf::set_ctrlpt_array(position* points, int u_count, int v_count) {
    replace_array(ctrlpts_, points);
    u_count_ = u_count;
    v_count_ = v_count;
}

// There is no count parameter because the weights are matched one to one with the control points;
// the array must hold u_count_ * v_count_ values.
void splsurf::set_weight_array(double* weights) { replace_array(weights_, weights); }

// The count is stored even when the same array is handed back, so this can also change how many of
// its knots are in use.
void splsurf::set_u_knot_array(double* knots, int count) {
    replace_array(u_knots_, knots);
    u_knot_count_ = count;
}

void splsurf::set_v_knot_array(double* knots, int count) {
    replace_array(v_knots_, knots);
    v_knot_count_ = count;
}

void splsurf::print() const {
    vorn_printf("rational_u %d, rational_v %d\n", u_rational_, v_rational_);
    vorn_printf("degree_u %d, degree_v %d\n", u_degree_, v_degree_);
    vorn_printf("form_u %d, pole_u %d, form_v %d, pole_v %d\n", u_form_, u_pole_, v_form_, v_pole_);
    vorn_printf("Nctl_u %d, Nctl_v %d\n", u_count_, v_count_);
    print_knots("Knot U", u_knots_, u_knot_count_);
    print_knots("Knot V", v_knots_, v_knot_count_);
    const int count = ctrlpt_count();
    vorn_printf("Control Vertices : %d :\n", count);
    // An absent net still prints its heading and count, but no points.
    if (ctrlpts_ == nullptr) return;
    // One rational direction is enough to give every point a weight column.
    const bool rational = u_rational_ != 0 || v_rational_ != 0;
    for (int i = 0; i < count; ++i) {
        // The line is left open here because a weight may still follow.
        vorn_printf("\t%f\t%f\t%f", ctrlpts_[i].x(), ctrlpts_[i].y(), ctrlpts_[i].z());
        // Without weights a rational net prints each point as weighted 1.
        if (rational) vorn_printf("\t%f", weights_ != nullptr ? weights_[i] : 1.0);
        vorn_printf("\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Checked items

namespace {

// An index outside [0, count) raises kernel_api_errmod OUT_OF_RANGE naming it.
void check_index(int index, int count, const char* name) {
    // The range is half open, so a count of 0 rejects every index. Index 4 of 4 rows is reported
    // as "row = 4 (must be in [0, 4))".
    if (index < 0 || index >= count)
        sys_error(kernel_api_errmod.message_code(5), std::string(name) + " = " + std::to_string(index) +
                                                         " (must be in [0, " + std::to_string(count) + "))");
}

// The item at `index` of an array of `count` items; an absent array raises OUT_OF_RANGE too.
template <class T>
T& checked_item(T* array, int index, int count, const char* name) {
    // The array is tested before the index, so an absent array is reported as such whatever the
    // index. The result is a reference into the array, which lets the getters read through it and
    // the setters assign to it.
    if (array == nullptr) sys_error(kernel_api_errmod.message_code(5), std::string(name) + ": the array is absent");
    check_index(index, count, name);
    return array[index];
}

// The flat index of (first, second) in a table of first_count x second_count items, each
// index checked against its own count.
int table_index(int first, int first_count, const char* first_name, int second, int second_count,
                const char* second_name) {
    // Both indices are checked separately because a wrong pair can still give a valid flat index:
    // in rows of 4, row 0 with column 5 would silently reach row 1, column 1.
    check_index(first, first_count, first_name);
    check_index(second, second_count, second_name);
    // The second index runs fastest. In a table of 3 x 4, the pair (2, 1) gives 2 * 4 + 1 = 9.
    return first * second_count + second;
}

}  // namespace

// Rows are counted by num_v_ and columns by num_u_, matching set_gridpts_array. The flat index is
// computed before checked_item runs, so a bad row or column is reported ahead of an absent grid.
position splgrid::gridpts_item(int row, int column) const {
    return checked_item(grid_, table_index(row, num_v_, "row", column, num_u_, "column"), num_u_ * num_v_, "item");
}
void splgrid::set_gridpts_item(int row, int column, position& value) {
    // The value is copied into the slot; the caller's object is not kept.
    checked_item(grid_, table_index(row, num_v_, "row", column, num_u_, "column"), num_u_ * num_v_, "item") = value;
}
// The u lists are bounded by num_u_ and the v lists by num_v_, the same lengths that copy_from and
// print use.
unit_vector splgrid::u_start_item(int i) const { return checked_item(u_start_, i, num_u_, "u start index"); }
unit_vector splgrid::u_end_item(int i) const { return checked_item(u_end_, i, num_u_, "u end index"); }
unit_vector splgrid::v_start_item(int i) const { return checked_item(v_start_, i, num_v_, "v start index"); }
unit_vector splgrid::v_end_item(int i) const { return checked_item(v_end_, i, num_v_, "v end index"); }
void splgrid::set_u_start_item(int i, unit_vector& value) { checked_item(u_start_, i, num_u_, "u start index") = value; }
void splgrid::set_u_end_item(int i, unit_vector& value) { checked_item(u_end_, i, num_u_, "u end index") = value; }
void splgrid::set_v_start_item(int i, unit_vector& value) { checked_item(v_start_, i, num_v_, "v start index") = value; }
void splgrid::set_v_end_item(int i, unit_vector& value) { checked_item(v_end_, i, num_v_, "v end index") = value; }

// Here i counts along u and j along v, with j running fastest. This differs from the grid, where
// neighbouring items step along u.
position splsurf::ctrlpt_item(int i, int j) const {
    return checked_item(ctrlpts_, table_index(i, u_count_, "i", j, v_count_, "j"), ctrlpt_count(), "item");
}
void splsurf::set_ctrlpt_item(int i, int j, position& value) {
    checked_item(ctrlpts_, table_index(i, u_count_, "i", j, v_count_, "j"), ctrlpt_count(), "item") = value;
}
double splsurf::weight_item(int i, int j) const {
    // Weights use the same indexing as the points. An absent weight array raises an error here,
    // although print shows such points with weight 1.
    return checked_item(weights_, table_index(i, u_count_, "i", j, v_count_, "j"), ctrlpt_count(), "item");
}
void splsurf::set_weight_item(int i, int j, double& value) {
    checked_item(weights_, table_index(i, u_count_, "i", j, v_count_, "j"), ctrlpt_count(), "item") = value;
}
// Knots are bounded by their own stored count, not by one derived from the degree and the number
// of points.
double splsurf::u_knot_item(int i) const { return checked_item(u_knots_, i, u_knot_count_, "u knot index"); }
void splsurf::set_u_knot_item(int i, double& value) { checked_item(u_knots_, i, u_knot_count_, "u knot index") = value; }
double splsurf::v_knot_item(int i) const { return checked_item(v_knots_, i, v_knot_count_, "v knot index"); }
void splsurf::set_v_knot_item(int i, double& value) { checked_item(v_knots_, i, v_knot_count_, "v knot index") = value; }
