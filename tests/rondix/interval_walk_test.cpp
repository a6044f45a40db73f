// The interval walk on small crossing lists along a straight projection curve: no crossings,
// all inside, a single entry, an entry and an exit; the intercept of an end that must come
// from a crossing it has not got; list reversal and the period shift.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include <cmath>

#include "crossor/intersections.hxx"
#include "rondix/ffint_processing.hxx"
#include "rondix/interval_walk.hxx"
#include "solcore/straight.hxx"

namespace {

// The position is t along the x axis, so on the test line from the origin along x a record's
// parameter and its x coordinate agree.
face_face_int* record(double t, containment before, containment after) {
    face_face_int* r = make_spring_ffi(t, position(t, 0, 0));
    r->low_cont = before;
    r->high_cont = after;
    return r;
}

// Links the records in the order given without sorting, so callers list them by ascending
// parameter. The head stands for the whole list, which del_ffi later frees; no records give null.
face_face_int* chain(std::initializer_list<face_face_int*> records) {
    face_face_int* head = nullptr;
    face_face_int* tail = nullptr;
    for (face_face_int* r : records) {
        if (tail != nullptr)
            tail->next = r;
        else
            head = r;
        tail = r;
    }
    return head;
}

// Holds the state that get_next_interval carries from one call to the next, so successive
// intervals must come from the same walk. The index starts at 0 on the first record, or at -1 when
// the list is empty.
struct walk {
    const curve* c;
    face_face_int* head;
    face_face_int* cursor;
    face_face_int* previous = nullptr;
    int index, previous_index = -1, first_call = 1;
    walk(const curve* c, face_face_int* head) : c(c), head(head), cursor(head), index(head != nullptr ? 0 : -1) {}
    curve_interval next() {
        return get_next_interval(c, /*convex=*/1, /*with_proj=*/1, /*roll_on=*/0, /*closed_edge=*/0, head, cursor,
                                 previous, index, previous_index, first_call);
    }
};

TEST(IntervalWalk, IntervalsOfSmallLists) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    {
        walk w(&line, nullptr);
        // Without crossings the whole curve is one interval, and the empty interval after it marks
        // the end of the walk.
        EXPECT_TRUE(w.next().universal());
        EXPECT_TRUE(w.next().empty());
    }
    {
        face_face_int* list = chain({record(1, cont_in, cont_in), record(2, cont_on, cont_in)});
        list->next->coedge_order = 0; // along a coedge its way: on counts as in with the projection
        walk w(&line, list);
        // Neither record leaves the inside, so the curve is not split at 1 or 2.
        EXPECT_TRUE(w.next().universal());
        EXPECT_TRUE(w.next().empty());
        EXPECT_EQ(w.cursor, list); // the cursor does not move
        del_ffi(list);
    }
    {
        face_face_int* list = chain({record(2, cont_out, cont_in)});
        walk w(&line, list);
        curve_interval first = w.next();
        ASSERT_TRUE(first.end_unbounded());
        // The only crossing enters at 2 and nothing leaves again, so the interval has a start but
        // no upper end.
        EXPECT_DOUBLE_EQ(first.start_pt(), 2.0);
        EXPECT_TRUE(w.next().empty());
        del_ffi(list);
    }
    {
        face_face_int* list = chain({record(1, cont_out, cont_in), record(3, cont_in, cont_out)});
        walk w(&line, list);
        curve_interval first = w.next();
        ASSERT_TRUE(first.finite());
        EXPECT_DOUBLE_EQ(first.start_pt(), 1.0);
        EXPECT_DOUBLE_EQ(first.end_pt(), 3.0);
        // The walk now stands on the exit at 3 (index 1) and remembers the entry at 1 (index 0).
        EXPECT_EQ(w.index, 1);
        EXPECT_EQ(w.previous_index, 0);
        EXPECT_TRUE(w.next().empty());
        del_ffi(list);
    }
}

TEST(IntervalWalk, EndFromACrossingWithoutOneRaises) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    curve_interval from_two(1, 2.0, &line);
    position spring_point;
    double no_param = 0.0;
    outcome got = api_frame("incpt", [&] {
        // Index -1 is what an empty list gives, so the end at parameter 2 has no crossing to take
        // its intercept from.
        make_incpt(/*at_start=*/1, /*right=*/1, from_two, /*edge_extrem=*/1, /*open_extrem=*/1, 0, 0, 0, nullptr,
                   nullptr, /*index=*/-1, nullptr, &line, 2.0, &line, position(2, 0, 0), nullptr, 0, spring_point,
                   no_param);
    });
    // Success maps to an empty string, so a call that raises nothing fails the comparison too.
    EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_END_TOO_CMPLX");
}

TEST(IntervalWalk, ReversalSwapsSidesAndTangency) {
    face_face_int* a = record(1, cont_out, cont_in);
    face_face_int* b = record(2, cont_in, cont_on);
    b->coedge_order = 0;
    // The same records are relinked, so the old head a becomes the tail and one del_ffi on the new
    // head frees both.
    face_face_int* reversed = reverse_ffi_list(chain({a, b}));
    ASSERT_EQ(reversed, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(b->low_cont, cont_on);
    EXPECT_EQ(b->high_cont, cont_in);
    // The order is mirrored about 1: 0 becomes 2, while 1 stays.
    EXPECT_EQ(b->coedge_order, 2);
    EXPECT_EQ(a->coedge_order, 1);
    del_ffi(reversed);
}

TEST(IntervalWalk, ShiftIntoPeriod) {
    struct row {
        // The expected values lie in one period centred on the range's midpoint 1, from -1 up to
        // but excluding 3: so 3 moves to -1 although both are 2 away. A zero or negative period
        // leaves t alone.
        double t, period, expected;
    } rows[] = {{-3, 4, 1}, {3, 4, -1}, {0.5, 4, 0.5}, {1e12 + 0.5, 4, 0.5}, {7, 0, 7}, {7, -4, 7}};
    for (const row& r : rows) {
        double t = r.t;
        shift_into_period(interval(0, 2), r.period, t);
        EXPECT_NEAR(t, r.expected, 1e-9) << r.t << " " << r.period;
    }
    // No number of periods brings infinity into range, and subtracting infinity from itself would
    // give NaN, which the check rejects.
    double not_finite = INFINITY;
    shift_into_period(interval(0, 2), 4, not_finite);
    EXPECT_TRUE(std::isinf(not_finite));
}

} // namespace
