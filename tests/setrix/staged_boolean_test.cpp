// Staged Booleans of blocks: opened, every face pair intersected, and completed as a Boolean, an
// imprint or a slice, against the one-call forms on the same input; the protocol refused out of
// order; a known intersection recorded beforehand and used by the completion.
#include "body_counts.hxx"
#include "setrix.hxx"

#include "makrin.hxx"
#include "random_solids.hxx"
#include "planar_face_lookup.hxx"
#include "staged_face_pairs.hxx"
#include "setrix_test_support.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes a cube of the given side centred on the origin, then moved by the offset. A zero offset
// applies no transform, so the tests can pass NULL_REF for such a body while reading the moved
// one's placement from its transform(). Failures use EXPECT because ASSERT cannot return from a
// function with a value.
BODY* block(double size, const vector& offset = vector()) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(size, size, size, b).ok());
    if (offset.len() > 0) {
        EXPECT_TRUE(api_apply_transf(b, translate_transf(offset)).ok());
    }
    return b;
}

// What two results are compared by: topology counts, matched exactly, and a volume, matched within
// a tolerance.
struct body_figures {
    int faces, edges, vertices;
    double volume;
};

// Reads the counts from the closure report and measures the volume separately. A body that is not
// closed fails the test here with the reason, yet its figures are still returned so that the
// caller's comparisons run too.
body_figures figures(BODY* body) {
    const closure_report c = check_closure(body);
    EXPECT_TRUE(c.closed()) << c.why;
    return {c.faces, c.edges, c.vertices, measure_volume(body).value};
}

// Owns up to three bodies per test. A member must be set to nullptr as soon as its body is deleted
// or consumed by an operation, because TearDown deletes whatever the members still point to.
class StagedBoolean : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        // Undoes the merge setting even when a test left early through a failed ASSERT, so later
        // tests start from the default.
        boolean_merge_option.reset();
        for (BODY* b : {tool, blank, reference})
            if (b != nullptr) delete_body(b);
        // Lost entities are flushed after the bodies are deleted and before the library is shut
        // down.
        flush_lost_entities();
        terminate_booleans();
    }
    // The same Boolean of two fresh blocks through api_boolean, as the reference.
    body_figures reference_figures(BOOL_TYPE type) {
        // The second argument of api_boolean holds the result and the first is consumed, so only
        // `reference` is measured and deleted. Clearing it afterwards lets a test call this
        // repeatedly and keeps TearDown from deleting the body twice.
        reference = block(2);
        BODY* other = block(2, vector(1, 1, 1));
        EXPECT_TRUE(api_boolean(other, reference, type).ok());
        body_figures f = figures(reference);
        delete_body(reference);
        reference = nullptr;
        return f;
    }
    // Counts must be equal; the volume may differ by one millionth of the wanted one, for example
    // 1.5e-5 for a union of 15. The wanted volume therefore has to be positive.
    void expect_same(const body_figures& got, const body_figures& want) {
        EXPECT_EQ(got.faces, want.faces);
        EXPECT_EQ(got.edges, want.edges);
        EXPECT_EQ(got.vertices, want.vertices);
        EXPECT_NEAR(got.volume, want.volume, 1e-6 * want.volume);
    }
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    BODY* reference = nullptr;
};

// Runs the three Boolean types through start, intersection of the face pairs and completion, on
// fresh blocks each round because completion consumes the tool and rewrites the blank.
TEST_F(StagedBoolean, EveryPairIntersectedGivesTheOneCallBoolean) {
    struct case_ {
        const char* name;
        BOOL_TYPE type;
        double volume;
    };
    // The blank spans -1 to 1 and the tool 0 to 2 on each axis, so they overlap in a unit cube: 8
    // + 8 - 1 = 15, 8 - 1 = 7, and 1.
    const case_ cases[] = {{"unite", bool_unite, 15}, {"subtract", bool_subtract, 7}, {"intersect", bool_intersect, 1}};
    for (const case_& k : cases) {
        SCOPED_TRACE(k.name);
        const body_figures want = reference_figures(k.type);
        blank = block(2);
        tool = block(2, vector(1, 1, 1));
        ASSERT_TRUE(api_boolean_start(tool, blank).ok());
        ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
        ASSERT_TRUE(api_boolean_complete(k.type).ok());
        tool = nullptr;  // lost by the completion
        const body_figures got = figures(blank);
        expect_same(got, want);
        // Checks against the computed volume as well, since agreement with the reference would not
        // reveal an error that both routes share.
        EXPECT_NEAR(got.volume, k.volume, 1e-6 * k.volume);
        EXPECT_FALSE(staged_boolean_open());
        delete_body(blank);
        blank = nullptr;
    }
}

// Each of the three later steps, called with no start before it, must return the same error
// number, and the blocks must keep their original figures.
TEST_F(StagedBoolean, CompletionWithoutAStartIsRefusedAndChangesNothing) {
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    // If a staged Boolean were already open, the refusals below would not be testing a missing
    // start.
    ASSERT_FALSE(staged_boolean_open());
    const err_mess_type refused = boolean_staged_errmod.message_code(NO_STAGED_BOOLEAN);
    EXPECT_EQ(api_boolean_complete(bool_unite).error_number(), refused);
    FACE* tool_face = faces_of(tool)[0];
    FACE* blank_face = faces_of(blank)[0];
    EXPECT_EQ(api_selectively_intersect(1, &tool_face, &blank_face).error_number(), refused);
    EXPECT_EQ(api_imprint_complete(tool, blank).error_number(), refused);
    expect_same(figures(blank), {6, 12, 8, 8});
    expect_same(figures(tool), {6, 12, 8, 8});
}

// Completion closes the staged Boolean, so a repeat finds none open. The figures taken between the
// two calls show that the refused one left the union alone.
TEST_F(StagedBoolean, ASecondCompletionIsRefused) {
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    ASSERT_TRUE(api_boolean_complete(bool_unite).ok());
    tool = nullptr;
    const body_figures after = figures(blank);
    EXPECT_EQ(api_boolean_complete(bool_unite).error_number(), boolean_staged_errmod.message_code(NO_STAGED_BOOLEAN));
    expect_same(figures(blank), after);
}

// A third body, not named at the start, is offered first through one of its faces and then as the
// tool of the completion. The two mistakes have separate error codes.
TEST_F(StagedBoolean, FacesOfOtherBodiesAndOtherBodiesAtCompletionAreRefused) {
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    reference = block(1, vector(5, 5, 5));
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    FACE* stranger = faces_of(reference)[0];
    FACE* blank_face = faces_of(blank)[0];
    EXPECT_EQ(api_selectively_intersect(1, &stranger, &blank_face).error_number(),
              boolean_staged_errmod.message_code(FACE_NOT_STAGED));
    EXPECT_EQ(api_imprint_complete(reference, blank).error_number(),
              boolean_staged_errmod.message_code(STAGED_BODY_MISMATCH));
    // Being refused for a wrong face or body does not end the staged Boolean, unlike a completion
    // that fails while running.
    EXPECT_TRUE(staged_boolean_open());
}

// The tool spans 4.5 to 5.5 in x and the blank ends at 1, so no faces meet. One pair out of 36 is
// submitted, and the union must still come out as two separate lumps with volume 8 + 1 = 9.
TEST_F(StagedBoolean, DisjointPairAloneCompletesFromTheShellsAlone) {
    blank = block(2);
    tool = block(1, vector(5, 0, 0));
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    FACE* tool_face = faces_of(tool)[0];
    FACE* blank_face = faces_of(blank)[0];
    ASSERT_TRUE(api_selectively_intersect(1, &tool_face, &blank_face).ok());
    ASSERT_TRUE(api_boolean_complete(bool_unite).ok());
    tool = nullptr;
    int lumps = 0;
    for (LUMP* l = blank->lump(); l != nullptr; l = l->next()) ++lumps;
    EXPECT_EQ(lumps, 2);
    EXPECT_NEAR(measure_volume(blank).value, 9, 1e-6);
}

// An imprint changes both bodies, so both are compared with the one-call result. A slice leaves
// the blocks whole and returns its section as a new body, which the test must delete.
TEST_F(StagedBoolean, ImprintAndSliceCompletionsMatchTheOneCallForms) {
    // One-call imprint of fresh blocks as the reference.
    reference = block(2);
    BODY* other = block(2, vector(1, 1, 1));
    ASSERT_TRUE(api_imprint(other, reference).ok());
    const body_figures want_blank = figures(reference);
    const body_figures want_tool = figures(other);
    delete_body(other);

    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    ASSERT_TRUE(api_imprint_complete(tool, blank).ok());
    expect_same(figures(blank), want_blank);
    expect_same(figures(tool), want_tool);
    EXPECT_FALSE(staged_boolean_open());

    // The slice: the same section edges as api_slice, and neither body changes.
    delete_body(tool);
    // The imprint has divided the faces of these blocks, so the slice needs fresh ones.
    delete_body(blank);
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    BODY* want = nullptr;
    // The same two blocks go through the one-call slice and then the staged one, which works
    // because slicing does not alter them.
    ASSERT_TRUE(api_slice(tool, blank, NULL_REF, want).ok());
    ENTITY_LIST want_edges;
    get_edges(want, want_edges);
    // After this, only the number of entries in want_edges may be used; the edges themselves
    // belonged to the deleted body.
    delete_body(want);
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    BODY* section = nullptr;
    ASSERT_TRUE(api_slice_complete(tool, blank, NULL_REF, section).ok());
    ASSERT_NE(section, nullptr);
    ENTITY_LIST got_edges;
    get_edges(section, got_edges);
    EXPECT_EQ(got_edges.iteration_count(), want_edges.iteration_count());
    // The tool's faces x = 0, y = 0 and z = 0 each cross two of the blank's faces x = 1, y = 1 and
    // z = 1, all but the parallel one: 3 × 2 = 6 edges.
    EXPECT_EQ(got_edges.iteration_count(), 6);
    delete_body(section);
    expect_same(figures(blank), {6, 12, 8, 8});
}

// Supplies the section of one face pair by hand, follows its record from storage to its use in
// stage one, and then checks that the finished union equals the one-call result.
TEST_F(StagedBoolean, RecordedIntersectionIsUsedByTheCompletion) {
    const body_figures want = reference_figures(bool_unite);
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    // Blocks are centred: the tool's face x = 0 crosses the blank's top z = 1 along x = 0, z = 1,
    // y from 0 to 1.
    FACE* tool_face = face_facing(tool, unit_vector(-1, 0, 0));
    FACE* blank_face = face_facing(blank, unit_vector(0, 0, 1));
    ASSERT_NE(tool_face, nullptr);
    ASSERT_NE(blank_face, nullptr);
    EDGE* known = nullptr;
    ASSERT_TRUE(api_mk_ed_line(position(0, 0, 1), position(0, 1, 1), known).ok());
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    // Recorded after the start and before the pair is intersected, so that stage one finds it. The
    // tool's face comes with its body's transform; the blank has none, hence NULL_REF.
    ASSERT_TRUE(api_update_intersection(tool_face, tool->transform()->transform(), blank_face, NULL_REF, 1, &known,
                                        /*test=*/1)
                    .ok());
    auto* recorded = find_faceint(tool_face, blank_face);
    ASSERT_NE(recorded, nullptr);
    ASSERT_NE(recorded->int_list, nullptr);
    EXPECT_EQ(recorded->int_list->kind, 0);
    ASSERT_TRUE(api_selectively_intersect(1, &tool_face, &blank_face).ok());
    // Stage one took the records over instead of intersecting the two planes.
    EXPECT_EQ(find_faceint(tool_face, blank_face), nullptr);
    // The pair already handled above is named here, as its record has been taken over and is no
    // longer there to be found.
    ASSERT_TRUE(intersect_every_pair(tool, blank, tool_face, blank_face).ok());
    ASSERT_TRUE(api_boolean_complete(bool_unite).ok());
    tool = nullptr;
    expect_same(figures(blank), want);
    // The supplied edge still belongs to the test after the completion, so it is deleted
    // separately from the bodies.
    api_del_entity(known);
}


// Runs the completion as two halves, with the graph and edge list handed from the first to the
// second. The tool spans 1 to 3 in x and meets the blank at x = 1.
TEST_F(StagedBoolean, HalvesMoveTheToolAndHonourTheMergeOption) {
    // Blocks touching face to face: merged, the union is one block; unmerged, the touching
    // faces stay split.
    for (int merge : {1, 0}) {
        SCOPED_TRACE(merge ? "merge on" : "merge off");
        boolean_merge_option.set(merge);
        blank = block(2);
        tool = block(2, vector(2, 0, 0));
        // Exactly one of the blocks must carry a transform; otherwise the check that the first
        // half moved the tool into the blank's space would prove nothing.
        ASSERT_NE(tool->transform() != nullptr, blank->transform() != nullptr);
        ASSERT_TRUE(api_boolean_start(tool, blank).ok());
        ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
        BODY* graph = nullptr;
        ENTITY_LIST* edges = nullptr;
        ASSERT_EQ(zq_boolean_complete_upto_imprint(graph, edges), 1);
        EXPECT_TRUE(tool->transform() == nullptr || tool->transform()->transform().translation().len() < 1e-12);
        // The second half runs only after the first.
        EXPECT_EQ(raised([] { zq_boolean_complete(bool_unite); }), boolean_staged_errmod.message_code(NO_STAGED_BOOLEAN));
        // Consumes the tool and the edge list, and sets the caller's list pointer to null.
        ASSERT_EQ(zq_boolean_complete_post_imprint(bool_unite, graph, edges), 1);
        tool = nullptr;
        EXPECT_EQ(edges, nullptr);
        const body_figures got = figures(blank);
        // Merged, the result is a plain 4 × 2 × 2 block. Unmerged, the two touching faces vanish
        // from 12, leaving 10; four edge pairs and four vertex pairs coincide, giving 24 - 4 = 20
        // edges and 16 - 4 = 12 vertices.
        if (merge) expect_same(got, {6, 12, 8, 16});
        else expect_same(got, {10, 20, 12, 16});
        delete_body(blank);
        blank = nullptr;
    }
}

// A second start on the same bodies replaces the open graph in int_graph and loses the earlier
// one. The rest of the sequence must then work as after a single start, giving the unit cube of
// the overlap.
TEST_F(StagedBoolean, StartingAgainLosesTheGraphLeftOpen) {
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    // Kept because int_graph points to a different graph after the second start.
    BODY* first_graph = int_graph;
    ASSERT_NE(first_graph, nullptr);
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    EXPECT_NE(int_graph, first_graph);
    EXPECT_TRUE(first_graph->is_lost());
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    ASSERT_TRUE(api_boolean_complete(bool_intersect).ok());
    tool = nullptr;
    expect_same(figures(blank), {6, 12, 8, 1});
}

// Intersects a single pair directly, with no staged Boolean open. The region box limits where
// sections are sought; a null result means that nothing was found there.
TEST_F(StagedBoolean, OneFacePairInARegion) {
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    FACE* tool_face = face_facing(tool, unit_vector(-1, 0, 0));
    FACE* blank_face = face_facing(blank, unit_vector(0, 0, 1));
    const transf& tool_transf = tool->transform()->transform();
    BODY* graph = zq_bool1_face_face(tool_face, tool_transf, blank_face, NULL_REF, box::infinite());
    ASSERT_NE(graph, nullptr);
    ENTITY_LIST edges;
    get_edges(graph, edges);
    ASSERT_EQ(edges.iteration_count(), 1);
    // The section runs along x = 0, z = 1 from y = 0 to 1, so its middle lies at y = 0.5.
    EXPECT_NEAR(static_cast<EDGE*>(edges[0])->mid_pos().y(), 0.5, 1e-9);
    // The returned graph belongs to the caller, who has to lose it.
    graph->lose();
    // A region away from the blank face: nothing meets there.
    const box away(interval(5, 6), interval(5, 6), interval(5, 6));
    EXPECT_EQ(zq_bool1_face_face(tool_face, tool_transf, blank_face, NULL_REF, away), nullptr);
}


// Every pair is intersected but the bodies are apart, so the imprint has no section to work with
// and fails. The model must return to its state before the call, including the tool's own
// placement.
TEST_F(StagedBoolean, FailedImprintCompletionRollsBothBodiesBack) {
    blank = block(2);
    tool = block(1, vector(5, 0, 0));
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    BODY* open_graph = int_graph;
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    const outcome result = api_imprint_complete(tool, blank);
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    ASSERT_NE(tool->transform(), nullptr);
    // The translation of 5 must be back on the tool, not absorbed into its geometry.
    EXPECT_NEAR(tool->transform()->transform().translation().x(), 5, 1e-12);
    expect_same(figures(tool), {6, 12, 8, 1});
    expect_same(figures(blank), {6, 12, 8, 8});
    EXPECT_FALSE(staged_boolean_open());
    // The graph the start opened does not outlive the staged Boolean.
    EXPECT_TRUE(open_graph->is_lost());
}


// Slices with tracing switched on and checks that the section's edges still carry their
// intersection attribute afterwards.
TEST_F(StagedBoolean, TracedSliceKeepsTheBooleanAttributes) {
    FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    set_debug_file(trace);
    zq_boolean_module_header.set_level(30);
    blank = block(2);
    tool = block(2, vector(1, 1, 1));
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    BODY* section = nullptr;
    // The outcome is stored and asserted only after tracing is off and the file closed, since a
    // failed ASSERT leaves the test at once. The debug file is detached before fclose so that
    // nothing can write to a closed stream.
    const outcome result = api_slice_complete(tool, blank, NULL_REF, section);
    zq_boolean_module_header.set_level(0);
    set_debug_file(nullptr);
    std::fclose(trace);
    ASSERT_TRUE(result.ok());
    ENTITY_LIST edges;
    get_edges(section, edges);
    ASSERT_EQ(edges.iteration_count(), 6);
    EXPECT_NE(find_sys_attrib<ATTRIB>(edges[0], ATTRIB_INTEDGE_TYPE), nullptr);
    delete_body(section);
}


// The staged imprint and stitch has no public function of its own: run it in a public-function
// frame so that a refusal rolls the model back as it would for a caller's.
outcome staged_imprint_stitch(BODY* tool, BODY* blank, bool in_halves) {
    // Both routes run inside one frame, so a failure in either half undoes the whole operation.
    // The lambda returns a value, which is why its checks are EXPECT and not ASSERT.
    return api_frame("staged_imprint_stitch", [&] {
        if (!in_halves) return zq_imprint_stitch_complete(tool, blank);
        BODY* graph = nullptr;
        ENTITY_LIST* edges = nullptr;
        zq_impstitch_complete_upto_imprint(tool, blank, graph, edges);
        // Between the halves the tool already lies in the blank's space.
        EXPECT_TRUE(tool->transform() == nullptr || tool->transform()->transform().translation().len() < 1e-12);
        // Takes over the graph and the edge list from the first half and clears both of the
        // caller's pointers.
        const int r = zq_impstitch_complete_post_imprint(tool, blank, graph, edges);
        EXPECT_EQ(graph, nullptr);
        EXPECT_EQ(edges, nullptr);
        return r;
    });
}

// Here the first body survives and the second is lost, the reverse of the Booleans, where the
// blank holds the result. The tool sits on the blank at z = 1, sharing the square from 0 to 1 in x
// and y.
TEST_F(StagedBoolean, ImprintStitchCompletionMatchesTheOneCallForm) {
    BODY* joined = block(2, vector(1, 1, 2));
    BODY* lost = block(2);
    ASSERT_TRUE(api_imprint_stitch(joined, lost).ok());
    // Imprinting the square's corner adds one face, four edges and three vertices to each block.
    // Joining four edges and four vertices then gives 2 × 7 = 14 faces, 2 × 16 - 4 = 28 edges and
    // 2 × 11 - 4 = 18 vertices.
    const body_counts want = count_body(joined);
    delete_body(joined);
    // Each touching face cut into the shared square and the rest; four edge pairs joined.
    ASSERT_EQ(want, (body_counts{14, 28, 18}));

    for (const bool in_halves : {false, true}) {
        SCOPED_TRACE(in_halves ? "in halves" : "whole");
        blank = block(2);
        tool = block(2, vector(1, 1, 2));
        ASSERT_TRUE(api_boolean_start(tool, blank).ok());
        ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
        const outcome r = staged_imprint_stitch(tool, blank, in_halves);
        ASSERT_TRUE(r.ok()) << r.error_ident();
        EXPECT_TRUE(blank->is_lost());
        blank = nullptr;
        EXPECT_EQ(count_body(tool), want);
        ENTITY_LIST lumps;
        get_lumps(tool, lumps);
        // Equal counts alone would not show that the blocks became connected; a single lump does.
        EXPECT_EQ(lumps.iteration_count(), 1);
        EXPECT_FALSE(staged_boolean_open());
        delete_body(tool);
        tool = nullptr;
    }
}

// With nothing touching, both routes must report that there is nothing to stitch, keep both bodies
// alive, restore the tool's translation and close the staged Boolean.
TEST_F(StagedBoolean, ImprintStitchCompletionOfBodiesApartIsRefusedAndRolledBack) {
    for (const bool in_halves : {false, true}) {
        SCOPED_TRACE(in_halves ? "in halves" : "whole");
        blank = block(2);
        tool = block(1, vector(5, 0, 0));
        ASSERT_TRUE(api_boolean_start(tool, blank).ok());
        ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
        const outcome r = staged_imprint_stitch(tool, blank, in_halves);
        EXPECT_EQ(r.error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
        EXPECT_FALSE(blank->is_lost());
        ASSERT_NE(tool->transform(), nullptr);
        EXPECT_NEAR(tool->transform()->transform().translation().x(), 5, 1e-12);
        expect_same(figures(tool), {6, 12, 8, 1});
        expect_same(figures(blank), {6, 12, 8, 8});
        EXPECT_FALSE(staged_boolean_open());
        delete_body(tool);
        delete_body(blank);
        tool = blank = nullptr;
    }
}

// Tests two ways of skipping a step: completing with no start at all, and calling the second half
// with the null graph and list that no first half has filled.
TEST_F(StagedBoolean, ImprintStitchCompletionWithoutAStartIsRefused) {
    blank = block(2);
    tool = block(2, vector(1, 1, 2));
    const err_mess_type refused = boolean_staged_errmod.message_code(NO_STAGED_BOOLEAN);
    EXPECT_EQ(api_frame("staged_imprint_stitch", [&] { return zq_imprint_stitch_complete(tool, blank); }).error_number(),
              refused);
    // The second half alone, even with a staged Boolean open: its first half has not run.
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    BODY* graph = nullptr;
    ENTITY_LIST* edges = nullptr;
    EXPECT_EQ(api_frame("second_half", [&] { return zq_impstitch_complete_post_imprint(tool, blank, graph, edges); })
                  .error_number(),
              refused);
    EXPECT_FALSE(blank->is_lost());
    expect_same(figures(blank), {6, 12, 8, 8});
    expect_same(figures(tool), {6, 12, 8, 8});
}

}  // namespace

// Only the block's top face is intersected with a sheet standing across the whole block: the
// section divides the top face, but on the sheet it runs between two of the block's edges and
// reaches none of the sheet face's own. The imprint keeps that edge inside the sheet's face
// (both its coedges in one face); a Boolean, whose verdicts need every face the section meets
// divided by it, still refuses the same single pair.
TEST_F(StagedBoolean, OnePairImprintKeepsAnEdgeThatDoesNotDivideItsFace) {
    // The block is the tool and the sheet the blank. Each round builds both anew, because the
    // imprint alters them.
    for (bool as_boolean : {false, true}) {
        SCOPED_TRACE(as_boolean ? "boolean" : "imprint");
        tool = block(2);
        FACE* plane = nullptr;
        ASSERT_TRUE(api_make_plface(position(-2, 0.5, -2), position(-2, 0.5, 2), position(2, 0.5, -2), plane).ok());
        ASSERT_TRUE(api_sheet_from_ff(1, &plane, blank).ok());
        // The sheet body goes on being used after this face is deleted, so the two are separate
        // entities.
        delete_entity(plane);
        FACE* sheet_face = faces_of(blank)[0];
        const box sheet_box = get_face_box(sheet_face);
        // The sheet must reach well beyond the block's -1 to 1 in x and z; otherwise the section
        // could touch the sheet's border and divide its face after all.
        ASSERT_TRUE(sheet_box.x_range() >> interval(-1.5, 1.5) && sheet_box.z_range() >> interval(-1.5, 1.5));
        FACE* top = face_facing(tool, unit_vector(0, 0, 1));
        ASSERT_NE(top, nullptr);
        ASSERT_TRUE(api_boolean_start(tool, blank).ok());
        ASSERT_TRUE(api_selectively_intersect(1, &top, &sheet_face).ok());
        if (as_boolean) {
            const outcome refused = api_boolean_complete(bool_subtract);
            // The refusal must leave the block whole, and it also closes the staged Boolean, as
            // checked after the branches.
            EXPECT_EQ(refused.error_number(), boolean_error_code(INCONS_FACE));
            expect_same(figures(tool), {6, 12, 8, 8});
        } else {
            const outcome made = api_imprint_complete(tool, blank);
            ASSERT_TRUE(made.ok()) << made.error_ident();
            // The top is divided along y = 0.5: one face, one edge and two vertices more.
            expect_same(figures(tool), {7, 15, 10, 8});
            // The sheet keeps its one face with four border edges and four corners, and gains one
            // edge with two vertices of its own. It is counted with count_body because figures
            // demands a closed body.
            EXPECT_EQ(count_body(blank), (body_counts{1, 5, 6}));
            ENTITY_LIST edges;
            get_edges(blank, edges);
            int inside = 0;
            for (int i = 0; i < edges.count(); ++i) {
                COEDGE* c = static_cast<EDGE*>(edges[i])->coedge();
                // A border edge of the sheet has a single coedge without a partner and is skipped,
                // so what remains is the imprinted edge, running 2 units from x = -1 to 1.
                if (c->partner() == nullptr) continue;
                ++inside;
                EXPECT_EQ(c->loop()->face(), c->partner()->loop()->face());
                EXPECT_NEAR((static_cast<EDGE*>(edges[i])->start_pos() - static_cast<EDGE*>(edges[i])->end_pos()).len(), 2.0, 1e-9);
            }
            EXPECT_EQ(inside, 1);
        }
        EXPECT_FALSE(staged_boolean_open());
        delete_body(tool);
        delete_body(blank);
        tool = blank = nullptr;
    }
}
