// The Boolean error module: every entry's identifier and message by code, in order, and the
// identifier and message a caller of a public function sees.
#include "setrix.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/outcome.hxx"

#include <gtest/gtest.h>
#include "coincidence_records.hxx"

namespace {

// The expected entries of the Boolean error module stand in a table, and two independent tests
// hold the module to it. The first takes each row's index, turns it into an error code, and sends
// that code back through the module's own index lookup and through the general lookups for
// identifier, message and module path. The second raises one of these errors inside an API frame
// and reads the same texts from the outcome the frame returns.
struct entry_row {
    // The numeric value of the enumerator, cast to the enum in the loop; the row's position in the
    // table plays no part.
    int index;
    const char* ident;
    const char* message;
};

// The loop checks just the rows listed here, so a new module entry needs its own row as well as a
// higher count in the test below. The texts are compared character by character, so rewording a
// message in the module means changing it here too.
const entry_row boolean_rows[] = {
    {0, "ADDTANG_PROBLEM", "system inconsistency processing surface tangency"},
    {1, "BAD_BOUNDARY_COEDGE", "misclassified graph coedge - probably geometrical problem"},
    {2, "BAD_COEDGE_RING", "cannot pair up coedges at vertex"},
    {3, "BAD_CONTAINMENT", "inconsistent containment of intersection curve"},
    {4, "BAD_DISPOSAL", "unexpected disposal value for double-sided face"},
    {5, "BAD_FACE_OWNERSHIP", "face not owned by owner"},
    {6, "BAD_INT_EDGE", "intersection edge with no INTEDGE attribute"},
    {7, "BAD_INT_VERTEX", "intersection vertex with bad or no attributes"},
    {8, "BAD_ISO_VERT_REL", "inconsistent relationships at a non-manifold vertex"},
    {9, "BAD_LOOP_OWNERSHIP", "loop not owned by owner"},
    {10, "BAD_RELINK_ENTITY", "attempt to relink other than vertex or wire"},
    {11, "BODY_NO_SHELLS", "boolean operation on body with no shells"},
    {12, "COINCIDENT_WIRE", "cannot yet handle embedded wires"},
    {13, "EDGECOIN_PROBLEM", "system inconsistency processing edge coincidence"},
    {14, "EDGE_EDGE_COIN", "wire edge coincidences not yet implemented"},
    {15, "EDGE_FACE_COIN", "wire edge/face coincidences not yet implemented"},
    {16, "FACE_BOUNDARY", "wire being deleted crosses face boundary"},
    {17, "FACE_NO_GEOMETRY", "faces with no geometry encountered and ignored"},
    {18, "FREE_COIN_BAD", "free edge coincidence list with other than two entries"},
    {19, "INCOMPLETE_WIRE", "intersection wire with dangling end"},
    {20, "INCONSISTENT_LOOPS", "intersection loop inconsistent with body"},
    {21, "INCONS_ATTRIB", "coedge and edge attributes incompatible"},
    {22, "INCONS_FACE", "inconsistent face-body relationships"},
    {23, "INCONS_REL", "inconsistent edge-face relationships"},
    {24, "INCONS_SIDES", "inconsistent disposal values for double-sided face"},
    {25, "INCONS_VERT_INT", "vertex intersection found but stored pointer NULL"},
    {26, "INTERNAL_INCONS", "internal inconsistency in boolean operation"},
    {27, "KNOWN_REL", "outside relationship on wire being deleted"},
    {28, "LOST_ON_LOOP", "loop does not contain given vertex"},
    {29, "MISSING_SPAN_INFO", "span info missing for ef_int construction"},
    {30, "NO_ATTRIB_INTCOED", "unexpected missing attribute on coedge"},
    {31, "NO_EF_INTS", "no intersection records in find_graph_vertex"},
    {32, "NO_END_BOUND", "end bound for curve expected but missing"},
    {33, "NO_FACE_NORMAL", "cannot find face normal for ordering coedges"},
    {34, "NO_OUTSIDE_SHELL", "no surrounding shell found in result of Boolean"},
    {35, "NO_START_BOUND", "start bound for curve expected but missing"},
    {36, "NON_MANIFOLD_EDGE", "more than two faces at an edge of resulting body"},
    {37, "NULL_DATUM_COEDGE", "NULL datum coedge"},
    {38, "NULL_PARTNER_LOOP", "NULL partner loop"},
    {39, "NULL_TEST_LOOP", "NULL test loop"},
    {40, "NULL_VERTEX", "intersection edge with no start or end vertex"},
    {41, "OSCULATING_CURVES", "curves osculate at vertex - cannot evaluate order"},
    {42, "OUTSIDE_RANGE", "new ef_int outside edge"},
    {43, "SINGLE_COEDGE", "incomplete partner coedge ring"},
    {44, "SPARE_SHELLS", "shells left in tool body"},
    {45, "SPLIT_AT_END", "edge split at one end: maybe coincident geometries in input body"},
    {46, "UNKNOWN_FACE_CONT", "face containment cannot be determined"},
    {47, "WIRE_GRAZE", "wire grazing edge not yet implemented"},
    {48, "WIRE_NOT_IN_FACE", "wire not in any piece of subdivided face"},
};

TEST(BooleanErrors, EveryEntryComesBackByCode) {
    EXPECT_STREQ(boolean_boolean_errmod.path(), "boolean/kernbool/boolean");
    // Indices 0 to 48 make 49 entries. ASSERT ends the test here on a different count, before the
    // rows are compared with a table that no longer matches.
    ASSERT_EQ(boolean_boolean_errmod.entry_count(), 49);
    for (const entry_row& r : boolean_rows) {
        err_mess_type code = boolean_error_code(static_cast<boolean_boolean_error>(r.index));
        // The way back from code to index: the code made from 12 must give 12 again.
        EXPECT_EQ(boolean_boolean_errmod.index_of(code), r.index);
        // These lookups get the code alone, without the module, so the code itself must lead to
        // the right module and entry. The index is printed on failure to show which row broke.
        EXPECT_STREQ(find_err_ident(code), r.ident) << r.index;
        EXPECT_STREQ(find_err_mess(code), r.message) << r.index;
        EXPECT_STREQ(find_err_module(code), "boolean/kernbool/boolean");
    }
    // The loop works from cast integers and uses no enumerator by name, so these two lines tie
    // names to numbers. An enumerator inserted before INTERNAL_INCONS would shift both values; one
    // inserted after it but before WIRE_NOT_IN_FACE would shift just the last.
    EXPECT_EQ(WIRE_NOT_IN_FACE, 48);
    EXPECT_EQ(INTERNAL_INCONS, 26);
}

TEST(BooleanErrors, FrameReportsARaisedBooleanError) {
    // The error raised in the lambda does not escape the frame: it comes back as a failed outcome.
    outcome result = api_frame("api_raise_boolean", [] {
        sys_error(boolean_error_code(SPLIT_AT_END));
    });
    EXPECT_FALSE(result.ok());
    // The same texts as row 45 of the table, now reached through the outcome instead of the
    // lookups.
    EXPECT_STREQ(result.error_ident(), "SPLIT_AT_END");
    EXPECT_STREQ(result.error_message(), "edge split at one end: maybe coincident geometries in input body");
}

}  // namespace
