// Point grids and control nets of spline faces: layout of items, deep copies, ownership of the
// arrays handed over, and the printed descriptions.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "makrin.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"

namespace {

// Runs `write` with the debug file redirected to a temporary file and returns what it wrote.
template <class Writer>
std::string printed(Writer write) {
    // A tmpfile stream is open for update and is removed when closed, so the text can be written
    // and read back through one handle.
    FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    set_debug_file(file);
    write();
    // The debug stream lets go of the handle before it is read and closed, so nothing can be
    // printed to it after fclose.
    set_debug_file(nullptr);
    // C requires a flush or a reposition between writing and reading an update stream; without it
    // the reads below would be undefined.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    // Only the bytes actually read are appended, so the buffer needs no terminating zero and text
    // longer than 512 bytes arrives in several rounds.
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

// Point i is (i, 10i, -i), so a coordinate tells which index was read: index 6 is (6, 60, -6). The
// negation is done on the int, so point 0 holds plain zeros and never prints as "-0.000000". The
// caller receives a new[] array, which the tests hand on to a grid or net.
position* numbered_points(int count) {
    position* points = new position[count];
    for (int i = 0; i < count; ++i) points[i] = position(i, 10.0 * i, -i);
    return points;
}

// Exact comparison is right here because the coordinates are small whole numbers that are stored
// and copied, never computed with rounding. Comparing each coordinate separately makes a failure
// show which one differs.
void expect_same_point(const position& got, const position& want) {
    EXPECT_EQ(got.x(), want.x());
    EXPECT_EQ(got.y(), want.y());
    EXPECT_EQ(got.z(), want.z());
}

}  // namespace

TEST(SplineGrid, DefaultPrintsZeroCountsTheToleranceAndFourMissingLists) {
    splgrid grid;
    EXPECT_EQ(grid.u_points(), 0);
    EXPECT_EQ(grid.v_points(), 0);
    EXPECT_EQ(grid.tol(), 1e-6);
    EXPECT_EQ(grid.is_gridpts(), 0);
    EXPECT_EQ(grid.is_u_start() + grid.is_u_end() + grid.is_v_start() + grid.is_v_end(), 0);
    // With no rows the "Grid Array" heading is followed directly by the tangent headings, while an
    // absent tangent list prints this line under its own heading.
    const std::string missing = "Vector list has not been established\n";
    EXPECT_EQ(printed([&] { grid.print(); }),
              "Num_u 0, Num_v 0\nTolerance: 0.000001 \nGrid Array:\n"
              "Tangent Vectors u-start:\n" + missing + "Tangent Vectors u-end:\n" + missing +
                  "Tangent Vectors v-start:\n" + missing + "Tangent Vectors v-end:\n" + missing);
}

TEST(SplineGrid, RowsComeFirstAndARowRunsAlongU) {
    splgrid grid;
    // The number of rows becomes the v count and the row length the u count, so 3 and 4 come back
    // swapped in the order u, v.
    grid.set_gridpts_array(numbered_points(12), /*rows=*/3, /*row_length=*/4);
    EXPECT_EQ(grid.u_points(), 4);
    EXPECT_EQ(grid.v_points(), 3);
    EXPECT_EQ(grid.is_gridpts(), 1);
    // The index is row * 4 + column: (1, 2) gives 6 and (2, 3) gives 11. The pair (2, 0) gives 8,
    // where a column-first layout would give 2, so a mix-up of the two orders shows.
    struct { int row, column, index; } cases[] = {{0, 0, 0}, {1, 2, 6}, {2, 3, 11}, {2, 0, 8}};
    for (const auto& c : cases) expect_same_point(grid.gridpts_item(c.row, c.column), grid.gridpts_array()[c.index]);
    position moved(7, 8, 9);
    // Written through the item setter and read through the raw array, which shows that both
    // address the same storage.
    grid.set_gridpts_item(1, 2, moved);
    expect_same_point(grid.gridpts_array()[6], moved);
}

TEST(SplineGrid, PrintsEachRowAsABlockAndTheTangentsPresent) {
    splgrid grid;
    grid.set_gridpts_array(numbered_points(4), /*rows=*/2, /*row_length=*/2);
    grid.set_tol(0.25);
    // A tangent array comes without a length, so its size has to agree with the grid's counts.
    // Both counts are 2 here, hence two vectors in each list.
    grid.set_u_start_array(new unit_vector[2]{unit_vector(1, 0, 0), unit_vector(0, 1, 0)});
    grid.set_v_end_array(new unit_vector[2]{unit_vector(0, 0, 1), unit_vector(0, 0, -1)});
    const std::string missing = "Vector list has not been established\n";
    // A blank line closes each row of grid points, but the tangent lists have none. The u-start
    // and v-end lists are set and the other two are not, so a list printed under the wrong heading
    // would show.
    EXPECT_EQ(printed([&] { grid.print(); }),
              "Num_u 2, Num_v 2\nTolerance: 0.250000 \nGrid Array:\n"
              "\t0.000000\t0.000000\t0.000000\n\t1.000000\t10.000000\t-1.000000\n\n"
              "\t2.000000\t20.000000\t-2.000000\n\t3.000000\t30.000000\t-3.000000\n\n"
              "Tangent Vectors u-start:\n\t1.000000\t0.000000\t0.000000\n\t0.000000\t1.000000\t0.000000\n"
              "Tangent Vectors u-end:\n" + missing + "Tangent Vectors v-start:\n" + missing +
                  "Tangent Vectors v-end:\n\t0.000000\t0.000000\t1.000000\n\t0.000000\t0.000000\t-1.000000\n");
}

TEST(SplineGrid, CopiesAreIndependentOfTheirSource) {
    // The source lives on the heap so that it can be destroyed before the copies are read for the
    // last time.
    auto source = std::make_unique<splgrid>();
    source->set_gridpts_array(numbered_points(6), /*rows=*/2, /*row_length=*/3);
    source->set_u_end_array(new unit_vector[3]{unit_vector(1, 0, 0), unit_vector(0, 1, 0), unit_vector(0, 0, 1)});
    source->set_tol(0.5);
    splgrid copied(*source);
    splgrid assigned;
    assigned.set_v_start_array(new unit_vector[1]);  // freed by the assignment
    assigned = *source;
    for (splgrid* copy : {&copied, &assigned}) {
        EXPECT_EQ(copy->u_points(), 3);
        EXPECT_EQ(copy->v_points(), 2);
        EXPECT_EQ(copy->tol(), 0.5);
        EXPECT_NE(copy->gridpts_array(), source->gridpts_array());
        EXPECT_NE(copy->u_end_array(), source->u_end_array());
        EXPECT_EQ(copy->is_u_start(), 0);
        // The assigned grid held a v-start array before; the source has none, so the assignment
        // must leave none behind.
        EXPECT_EQ(copy->is_v_start(), 0);
        // With a row length of 3, item (1, 2) is index 5, the point (5, 50, -5).
        expect_same_point(copy->gridpts_item(1, 2), position(5, 50, -5));
        EXPECT_EQ(copy->u_end_item(2).z(), 1.0);
    }
    position moved(-1, -1, -1);
    copied.set_gridpts_item(0, 0, moved);
    expect_same_point(source->gridpts_item(0, 0), position(0, 0, 0));
    const splgrid& same = assigned;
    assigned = same;  // self-assignment keeps the arrays
    // From here on, a copy that still shared an array with the source would be reading freed
    // memory.
    source.reset();
    expect_same_point(assigned.gridpts_item(0, 1), position(1, 10, -1));
    expect_same_point(copied.gridpts_item(0, 0), moved);
}

// The setter normally replaces the held array, so it must notice when the same pointer comes back;
// freeing it first would leave the grid with a dangling array. The counts still change, from 2 by
// 2 to one row of 4, which is what makes item (0, 3) valid.
TEST(SplineGrid, HandingBackTheHeldArrayKeepsIt) {
    splgrid grid;
    position* points = numbered_points(4);
    grid.set_gridpts_array(points, 2, 2);
    grid.set_gridpts_array(points, 1, 4);
    EXPECT_EQ(grid.gridpts_array(), points);
    EXPECT_EQ(grid.u_points(), 4);
    expect_same_point(grid.gridpts_item(0, 3), position(3, 30, -3));
}

TEST(SplineNet, ControlPointsAreUMajor) {
    splsurf net;
    EXPECT_EQ(net.u_param_degree(), 3);
    EXPECT_EQ(net.v_param_degree(), 3);
    EXPECT_EQ(net.is_ctrlpts() + net.is_weights(), 0);
    // Unlike the grid, the first index of a net runs along u. The position is u * 4 + v, so (1, 2)
    // is index 6 and (2, 3) is index 11.
    net.set_ctrlpt_array(numbered_points(12), /*u_count=*/3, /*v_count=*/4);
    EXPECT_EQ(net.ctrlpt_rows(), 3);
    EXPECT_EQ(net.ctrlpt_cols(), 4);
    EXPECT_EQ(net.u_param_ctrlpts(), 3);
    EXPECT_EQ(net.v_param_ctrlpts(), 4);
    EXPECT_EQ(net.ctrlpt_count(), 12);
    expect_same_point(net.ctrlpt_item(1, 2), position(6, 60, -6));
    expect_same_point(net.ctrlpt_item(2, 3), position(11, 110, -11));
    // The weights carry no length either and need one value for each control point, here 3 * 4 =
    // 12. They use the same index rule as the points, so item (1, 2) is again element 6.
    net.set_weight_array(new double[12]{});
    double weight = 2.5;
    net.set_weight_item(1, 2, weight);
    EXPECT_EQ(net.weight_array()[6], 2.5);
    EXPECT_EQ(net.weight_item(1, 2), 2.5);
    net.set_weight_array(new double[12]{});  // the old weights are freed (the leak checker sees it)
    EXPECT_EQ(net.weight_item(1, 2), 0.0);
    net.set_u_param(2, 1, 3, 4);
    // Four values below ten are packed into one number: degree 2, rational 1, form 3 and pole 4
    // read as 2134, and a swapped pair would change the digits.
    EXPECT_EQ(net.u_param_degree() * 1000 + net.u_param_rational() * 100 + net.u_param_form() * 10 +
                  net.u_param_pole(),
              2134);
    EXPECT_EQ(net.ctrlpt_rows(), 3);  // the counts are left to set_ctrlpt_array
}

TEST(SplineNet, PrintsKnotsFourToALineAndWeightsWhenRational) {
    // One rational direction is enough to add the weight as a fourth column.
    struct Case {
        int u_rational, v_rational;
        const char* vertices;
    } cases[] = {
        {0, 0, "\t0.000000\t0.000000\t0.000000\n\t1.000000\t10.000000\t-1.000000\n"},
        {0, 1, "\t0.000000\t0.000000\t0.000000\t0.500000\n\t1.000000\t10.000000\t-1.000000\t2.000000\n"},
    };
    for (const Case& c : cases) {
        splsurf net;
        net.set_u_param(1, c.u_rational, 0, 0);
        net.set_v_param(1, c.v_rational, 2, 1);
        net.set_ctrlpt_array(numbered_points(2), 2, 1);
        // The weights are set in both cases, so only the rational flags decide whether they are
        // printed.
        net.set_weight_array(new double[2]{0.5, 2.0});
        // Six knots make one line of four and one of two. Each line ends with a tab before its
        // newline, also when it is not full.
        net.set_u_knot_array(new double[6]{0, 0, 0.5, 1, 1, 2}, 6);
        net.set_v_knot_array(new double[2]{0, 1}, 2);
        EXPECT_EQ(printed([&] { net.print(); }),
                  "rational_u " + std::to_string(c.u_rational) + ", rational_v " + std::to_string(c.v_rational) +
                      "\ndegree_u 1, degree_v 1\nform_u 0, pole_u 0, form_v 2, pole_v 1\nNctl_u 2, Nctl_v 1\n"
                      "Knot U : 6 :\n\t0.000000\t0.000000\t0.500000\t1.000000\t\n\t1.000000\t2.000000\t\n"
                      "Knot V : 2 :\n\t0.000000\t1.000000\t\n"
                      "Control Vertices : 2 :\n" + c.vertices);
    }
}

TEST(SplineNet, CopiesAreIndependentAndKeepKnotCountsWithoutArrays) {
    auto source = std::make_unique<splsurf>();
    source->set_ctrlpt_array(numbered_points(4), 2, 2);
    source->set_weight_array(new double[4]{1, 2, 3, 4});
    source->set_u_knot_array(new double[4]{0, 0, 1, 1}, 4);
    // A null array with a count of 7 is accepted, and the count is kept and copied although there
    // are no knots to copy.
    source->set_v_knot_array(nullptr, 7);
    source->set_v_param(2, 1, 5, 6);
    splsurf copied(*source);
    splsurf assigned;
    assigned.set_ctrlpt_array(numbered_points(1), 1, 1);  // freed by the assignment
    assigned = *source;
    for (splsurf* copy : {&copied, &assigned}) {
        EXPECT_EQ(copy->ctrlpt_count(), 4);
        EXPECT_NE(copy->ctrlpt_array(), source->ctrlpt_array());
        EXPECT_NE(copy->weight_array(), source->weight_array());
        EXPECT_NE(copy->u_knot_array(), source->u_knot_array());
        EXPECT_EQ(copy->v_knot_array(), nullptr);
        EXPECT_EQ(copy->v_knot_count(), 7);
        // In a 2 by 2 net, item (1, 1) is element 3, whose weight is 4.
        EXPECT_EQ(copy->weight_item(1, 1), 4.0);
        EXPECT_EQ(copy->u_knot_item(2), 1.0);
        EXPECT_EQ(copy->v_param_form(), 5);
        EXPECT_EQ(copy->v_param_pole(), 6);
    }
    double knot = 0.25;
    copied.set_u_knot_item(1, knot);
    EXPECT_EQ(source->u_knot_item(1), 0.0);
    const splsurf& same = assigned;
    assigned = same;  // self-assignment keeps the arrays
    source.reset();
    EXPECT_EQ(assigned.weight_item(0, 1), 2.0);
    EXPECT_EQ(copied.u_knot_item(1), 0.25);
}

TEST(SplineDescriptions, ItemsOutsideTheCountsAreRefusedNamingTheIndex) {
    splgrid grid;
    grid.set_gridpts_array(new position[12], 3, 4);
    position p(1, 2, 3);
    // Each index is checked against its own count. The pair (0, 4) shows why: its flat position 4
    // lies inside the 12 points, so a check of the flat position alone would let it through and
    // write to item (1, 0).
    struct bad_item {
        int row, column;
    } cases[] = {{3, 0}, {0, 4}, {-1, 0}, {0, -1}};
    for (const bad_item& c : cases) {
        std::string detail;
        EXPECT_EQ(catch_error([&] { grid.set_gridpts_item(c.row, c.column, p); }, &detail),
                  kernel_api_errmod.message_code(5));
        EXPECT_FALSE(detail.empty());
    }
    EXPECT_EQ(catch_error([&] { grid.u_start_item(0); }), kernel_api_errmod.message_code(5));  // no array
    // The largest valid pair, element 2 * 4 + 3 = 11, must still be accepted.
    grid.set_gridpts_item(2, 3, p);
    EXPECT_EQ(grid.gridpts_array()[11].z(), 3.0);

    splsurf net;
    net.set_ctrlpt_array(new position[6], 2, 3);
    net.set_u_knot_array(new double[4]{0, 0, 1, 1}, 4);
    // Row 2 of two rows and knot 4 of four knots are each one past the end, while the weight is
    // refused because no weight array was set.
    EXPECT_EQ(catch_error([&] { net.ctrlpt_item(2, 0); }), kernel_api_errmod.message_code(5));
    EXPECT_EQ(catch_error([&] { net.u_knot_item(4); }), kernel_api_errmod.message_code(5));
    EXPECT_EQ(catch_error([&] { net.weight_item(0, 0); }), kernel_api_errmod.message_code(5));
    EXPECT_EQ(net.u_knot_item(2), 1.0);
}
