// Bad input to the constructors' public functions, each refused with the error that names it
// and leaving nothing made: null outputs, huge side counts, degenerate and non-finite points,
// edges that are not free, and heights just below zero.
#include <climits>
#include <cmath>

#include "constructors_fixture.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"

namespace {

class BadInput : public ConstructorsTest {};

// A NaN makes ordered comparisons false, so a plain range test such as "x < 0" lets it through;
// the makers need an explicit check for it.
const double nan_value = std::nan("");

// Runs `call` with argument checking on and off; both must give `ident`.
template <class Call>
void expect_refused_both_ways(const char* name, const char* ident, Call call) {
    for (int checking : {1, 0}) {
        // The option is global, so it is set just before the call and reset right after, before
        // the next pass or test can see it.
        find_option("api_checking")->set(checking);
        outcome result = call();
        find_option("api_checking")->reset();
        // Both passes share this line, so the case name and the checking state are streamed to
        // tell which of them failed.
        EXPECT_STREQ(result.error_ident(), ident) << name << " checking " << checking;
        EXPECT_FALSE(result.detail().empty()) << name;
    }
}

}  // namespace

TEST_F(BadInput, MassPropertiesSkipNullPrincipalOutputs) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 2, 3, block).ok());
    double volume = 0, accuracy = 0;
    position centroid;
    tensor inertia;
    double moments[3] = {0, 0, 0};
    // Null for both principal outputs asks for the other results alone: the call must succeed and
    // still give the volume, 1 * 2 * 3 = 6.
    ASSERT_TRUE(api_body_mass_pr(block, position(0, 0, 0), unit_vector(0, 0, 1), 0, 0.0, volume, centroid, inertia,
                                 nullptr, nullptr, accuracy)
                    .ok());
    EXPECT_NEAR(volume, 6.0, 1e-9);
    unit_vector* no_axes = nullptr;
    // The two principal outputs are optional separately: the moments are filled in although the
    // axes are null.
    ASSERT_TRUE(api_body_mass_pr(block, position(0, 0, 0), unit_vector(0, 0, 1), 0, 0.0, volume, centroid, inertia,
                                 moments, no_axes, accuracy)
                    .ok());
    EXPECT_GT(moments[0], 0.0);
    block->lose();
}

TEST_F(BadInput, PolygonSideCountsBeyondTheLimit) {
    BODY* body = nullptr;
    // INT_MAX is the extreme case, where even adding one to the count would overflow an int.
    expect_refused_both_ways("prism", "OUT_OF_RANGE", [&] { return api_make_prism(1, 1, 1, INT_MAX, body); });
    expect_refused_both_ways("pyramid", "OUT_OF_RANGE", [&] { return api_make_pyramid(1, 1, 1, 0, 2000000, body); });
    // The pointer started as null and went through four refused calls, so this shows that none of
    // them stored a body.
    EXPECT_EQ(body, nullptr);
    // An ordinary count passes with the same dimensions, so the refusals above came from the
    // number of sides.
    ASSERT_TRUE(api_make_prism(1, 1, 1, 64, body).ok());
    body->lose();
}

TEST_F(BadInput, HeightJustBelowZeroMakesNoNegativeVolume) {
    BODY* block = nullptr;
    // The slightly negative height is accepted. Used as it stands it would give a volume of -5e-7,
    // and with its sign dropped +5e-7; the two bounds below exclude both, leaving a block with
    // practically no volume.
    ASSERT_TRUE(api_make_cuboid(1, 1, -5e-7, block).ok());
    double volume = body_volume(block);
    EXPECT_GE(volume, 0.0);
    EXPECT_LT(volume, 1e-9);
    block->lose();
}

TEST_F(BadInput, CubicEdgesNeedDistinctFinitePoints) {
    position two[2] = {{0, 0, 0}, {1, 0, 0}};
    position same[2] = {{1, 1, 1}, {1, 1, 1}};
    position with_nan[2] = {{0, 0, 0}, {nan_value, 0, 0}};
    // A zero direction leaves the end of the curve without a prescribed tangent; the successful
    // call below uses it at both ends.
    const unit_vector free_end(0, 0, 0);
    struct {
        const char* name;
        int n;
        const position* points;
        const char* ident;
    } cases[] = {
        {"null points", 2, nullptr, "NULL_ARRAY"},
        {"one point", 1, two, "OUT_OF_RANGE"},
        {"no points", 0, two, "OUT_OF_RANGE"},
        {"equal points", 2, same, "ZERO_LENGTH"},
        {"NaN point", 2, with_nan, "NOT_A_NUMBER"},
    };
    for (const auto& c : cases) {
        // A made-up address that is not dereferenced. Unlike a null start value, it also reveals a
        // call that clears its output before failing.
        EDGE* edge = reinterpret_cast<EDGE*>(0x10);
        expect_refused_both_ways(c.name, c.ident,
                                 [&] { return api_mk_ed_cubic(c.n, c.points, free_end, free_end, 1e-6, edge); });
        EXPECT_EQ(edge, reinterpret_cast<EDGE*>(0x10)) << c.name;
    }
    EDGE* edge = nullptr;
    // The same points, directions and tolerance succeed once the count is 2, which ties the
    // refusals to the single value changed in each case.
    ASSERT_TRUE(api_mk_ed_cubic(2, two, free_end, free_end, 1e-6, edge).ok());
    ASSERT_NE(edge, nullptr);
    edge->lose();
    EDGE* none = reinterpret_cast<EDGE*>(0x10);
    expect_refused_both_ways("null spline", "NULL_ARRAY", [&] { return api_mk_ed_bs3_curve(nullptr, none); });
}

TEST_F(BadInput, NonFiniteArgumentsOfFaceAndEdgeMakers) {
    FACE* face = nullptr;
    EDGE* edge = nullptr;
    const position o(0, 0, 0);
    const unit_vector z(0, 0, 1);
    // Each call in this test has one non-finite argument among ordinary ones, so the error can be
    // traced to that argument.
    expect_refused_both_ways("plface", "NOT_A_NUMBER",
                             [&] { return api_make_plface(o, position(nan_value, 0, 0), position(0, 1, 0), face); });
    expect_refused_both_ways("cnface", "NOT_A_NUMBER", [&] {
        return api_make_cnface(o, z, vector(1, 0, 0), 1, 0, 1, 0, nan_value, 1, face);
    });
    expect_refused_both_ways("spface", "NOT_A_NUMBER", [&] {
        return api_make_spface(o, nan_value, unit_vector(1, 0, 0), z, -1, 1, 0, 1, face);
    });
    // An infinite parameter is reported under the same identifier as a NaN.
    expect_refused_both_ways("trface", "NOT_A_NUMBER", [&] {
        return api_make_trface(o, z, 10, 2, position(12, 0, 0), 0, 1, 0, INFINITY, face);
    });
    expect_refused_both_ways("ellipse angle", "NOT_A_NUMBER", [&] {
        return api_mk_ed_ellipse(o, z, vector(1, 0, 0), 1, 0, nan_value, edge);
    });
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(edge, nullptr);
    EDGE* line = make_edge_line(o, position(1, 0, 0));
    EDGE* copy = reinterpret_cast<EDGE*>(0x10);
    // The NaN sits in the translation alone, so checking the matrix and the scale would not be
    // enough.
    transf bad(matrix(), 1.0, vector(nan_value, 0, 0));
    expect_refused_both_ways("trans_edge", "NOT_A_NUMBER", [&] { return api_trans_edge(line, bad, copy); });
    EXPECT_EQ(copy, reinterpret_cast<EDGE*>(0x10));
    line->lose();
}

TEST_F(BadInput, RefusalsSayWhatIsWrong) {
    EDGE* edge = nullptr;
    // The tangents at both ends run along x while the points lie one unit apart in y, so the
    // tangent lines do not meet and no conic can be built between them.
    outcome parallel = api_mk_ed_conic(position(0, 0, 0), unit_vector(1, 0, 0), position(0, 1, 0),
                                       unit_vector(1, 0, 0), 0.5, edge);
    EXPECT_STREQ(parallel.error_ident(), "API_FAILED");
    // The identifier is a general one, so the detail text has to carry the reason.
    EXPECT_NE(parallel.detail().find("parallel"), std::string::npos) << parallel.detail();
    FACE* face = nullptr;
    // The reference direction equals the pole, so nothing remains of it perpendicular to the pole
    // and the zero angle would be undefined.
    outcome along = api_make_spface(position(0, 0, 0), 1, unit_vector(0, 1, 0), unit_vector(0, 1, 0), -1, 1, 0, 1, face);
    EXPECT_STREQ(along.error_ident(), "ZERO_LENGTH");
    EXPECT_NE(along.detail().find("pole"), std::string::npos) << along.detail();
    EXPECT_EQ(face, nullptr);
}

TEST_F(BadInput, EdgeWiresTakeFreeEdgesOnce) {
    EDGE* unit = make_edge_line(position(0, 0, 0), position(1, 0, 0));
    EDGE* twice[2] = {unit, unit};
    BODY* wire = nullptr;
    expect_refused_both_ways("same edge twice", "WRONG_ENTITY_TYPE", [&] { return api_make_ewire(2, twice, wire); });
    // The edge is still free after the refusals, so a failed call has not attached it halfway; the
    // next call depends on that.
    EXPECT_EQ(unit->coedge(), nullptr);
    ASSERT_TRUE(api_make_ewire(1, &unit, wire).ok());
    BODY* other = nullptr;
    // The edge now belongs to the first wire, and a second wire may not take it.
    expect_refused_both_ways("edge of another wire", "WRONG_ENTITY_TYPE", [&] { return api_make_ewire(1, &unit, other); });
    double length = 0;
    ASSERT_TRUE(api_wire_len(wire, length).ok());
    // The first wire still measures 1, so the refused attempt did not alter it.
    EXPECT_NEAR(length, 1.0, 1e-15);
    wire->lose();
}

TEST_F(BadInput, EncloseVoidChecksItsFaceAndReportsNothingElse) {
    EXPECT_STREQ(api_enclose_void(nullptr, 1, 1).error_ident(), "NULL_ENTITY");
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    FACE* face = block->lump()->shell()->first_face();
    // The block's faces are its whole shell: material, nothing to separate.
    EXPECT_TRUE(api_enclose_void(face, 1, 0).ok());
    // A following shell would mean that the call had split something off.
    EXPECT_EQ(block->lump()->shell()->next(), nullptr);
    block->lose();
}
