// Booleans of blocks through the public functions: the counts and volumes of unite, intersect
// and subtract of overlapping, touching, nested and disjoint blocks, empty bodies, the merge
// and trim options, the debug pauses, and bad input refused with both bodies as they were.
#include "setrix.hxx"

#include "body_models.hxx"
#include "boolean_pair_fixture.hxx"

#include "crossor/containment.hxx"
#include "makrin.hxx"
#include "random_solids.hxx"
#include "setrix_test_support.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include "boolean_result_check.hxx"

namespace {

BODY* block(double x, double y, double z, const vector& offset = vector()) { return moved_block(x, y, z, offset); }

// The faces whose outward normal is the direction (planes only).
int faces_facing(BODY* body, const unit_vector& direction) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    int n = 0;
    for (int i = 0; i < faces.count(); ++i) {
        FACE* f = static_cast<FACE*>(faces[i]);
        if (!is_PLANE(f->geometry())) continue;
        unit_vector normal = static_cast<PLANE*>(f->geometry())->normal();
        if (f->sense() == REVERSED) normal = -normal;
        if (body->transform() != nullptr) normal = normal * body->transform()->transform();
        n += (normal - direction).len() < 1e-9;
    }
    return n;
}

int faces_with_loops(BODY* body, int loops) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    int n = 0;
    for (int i = 0; i < faces.count(); ++i) {
        int count = 0;
        for (LOOP* l = static_cast<FACE*>(faces[i])->loop(); l != nullptr; l = l->next()) ++count;
        n += count == loops;
    }
    return n;
}

// No Boolean attribute is left on the body's edges, coedges and vertices.
int boolean_attribs_left(BODY* body) {
    ENTITY_LIST edges, coedges, vertices;
    get_edges(body, edges);
    get_coedges(body, coedges);
    get_vertices(body, vertices);
    int n = 0;
    for (int i = 0; i < edges.count(); ++i) n += find_sys_attrib<ATTRIB>(edges[i], ATTRIB_INTEDGE_TYPE) != nullptr;
    for (int i = 0; i < coedges.count(); ++i) n += find_sys_attrib<ATTRIB>(coedges[i], ATTRIB_INTCOED_TYPE) != nullptr;
    for (int i = 0; i < vertices.count(); ++i) n += find_sys_attrib<ATTRIB>(vertices[i], ATTRIB_INTVERT_TYPE) != nullptr;
    return n;
}


class BooleanDriver : public boolean_pair_fixture {
protected:
    void TearDown() override {
        boolean_module_header.set_level(0);
        boolean_pause_option.reset();
        boolean_merge_option.reset();
        find_option("api_checking")->reset();
        set_debug_input(nullptr);
        boolean_pair_fixture::TearDown();
    }
    void expect_result(int faces, int edges, int vertices, double volume) {
        const closure_report c = check_closure(blank);
        EXPECT_TRUE(c.closed()) << c.why;
        EXPECT_EQ(c.faces, faces);
        EXPECT_EQ(c.edges, edges);
        EXPECT_EQ(c.vertices, vertices);
        EXPECT_NEAR(measure_volume(blank).value, volume, 1e-6 * volume);
        EXPECT_EQ(boolean_attribs_left(blank), 0);
    }
};

TEST_F(BooleanDriver, OverlappingCubes) {
    struct case_ {
        const char* name;
        outcome (*call)(BODY*, BODY*);
        int faces, edges, vertices;
        double volume;
    };
    const case_ cases[] = {
        {"unite", api_unite, 12, 30, 20, 15},
        {"intersect", api_intersect, 6, 12, 8, 1},
        {"subtract", api_subtract, 9, 21, 14, 7},
    };
    for (const case_& k : cases) {
        SCOPED_TRACE(k.name);
        blank = block(2, 2, 2);
        tool = block(2, 2, 2, vector(1, 1, 1));
        ASSERT_TRUE(k.call(tool, blank).ok());
        tool = nullptr;
        expect_result(k.faces, k.edges, k.vertices, k.volume);
        EXPECT_EQ(blank->lump()->next(), nullptr);
        delete_body(blank);
        blank = nullptr;
    }
}

// A cylinder standing through a block: the ring where it enters the block splits the
// cylinder's face into bands, which must not be taken for seams while the face is split.
TEST_F(BooleanDriver, CylinderThroughABlock) {
    const double pi = std::numbers::pi, rod = pi * 25 * 20;
    struct case_ {
        const char* name;
        BOOL_TYPE type;
        int faces, edges, vertices;
        double volume;
    };
    const case_ cases[] = {
        {"subtract", bool_subtract, 7, 14, 10, 8000 - rod},
        {"intersect", bool_intersect, 3, 2, 2, rod},
        {"unite", bool_unite, 10, 16, 12, 8000 + pi * 25 * 20},
    };
    for (const case_& k : cases) {
        SCOPED_TRACE(k.name);
        blank = block(20, 20, 20);
        ASSERT_TRUE(api_make_frustum(40, 5, 5, 5, tool).ok());
        const outcome result = run(k.type);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        expect_result(k.faces, k.edges, k.vertices, k.volume);
        if (k.type == bool_subtract) {
            EXPECT_EQ(faces_with_loops(blank, 2), 3);  // top, bottom, the hole
        }
        delete_body(blank);
        blank = nullptr;
    }
}

// Two spheres meeting in a circle: each kept piece of a sphere is either a cap or the rest of
// the sphere outside a hole, whose box, area and containment take in the whole remaining
// surface.
TEST_F(BooleanDriver, SpheresMeetingInACircle) {
    const double pi = std::numbers::pi, d = std::sqrt(1 + 0.09 + 0.04);
    const double lens = pi * (2 - d) * (2 - d) * (d * d + 4 * d) / (12 * d), ball = 4 * pi / 3;
    struct case_ {
        const char* name;
        BOOL_TYPE type;
        double volume;
        int inside_far;  // whether (-0.9, 0, 0), inside the blank only, is in the result
    };
    const case_ cases[] = {
        {"unite", bool_unite, 2 * ball - lens, 1},
        {"intersect", bool_intersect, lens, 0},
        {"subtract", bool_subtract, ball - lens, 1},
    };
    for (const case_& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(api_make_sphere(1, blank).ok());
        ASSERT_TRUE(api_make_sphere(1, tool).ok());
        ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(1, 0.3, 0.2))).ok());
        const outcome result = run(k.type);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        expect_result(2, 1, 1, k.volume);
        EXPECT_EQ(point_in_body(position(-0.9, 0, 0), blank) == point_inside, k.inside_far == 1);
        EXPECT_EQ(point_in_body(position(0.5, 0.15, 0.1), blank) == point_inside, k.type != bool_subtract);
        EXPECT_EQ(point_in_body(position(3, 0, 0), blank), point_outside);
        delete_body(blank);
        blank = nullptr;
    }
}

TEST_F(BooleanDriver, ToolIsLostAndResultLumpsJoinTheBlank) {
    blank = block(2, 2, 2);
    tool = block(2, 2, 2, vector(1, 1, 1));
    BODY* t = tool;
    outcome inner;
    // Inside an outer frame the lost tool stays readable.
    const outcome outer = api_frame("api_test_outer", [&] {
        inner = api_unite(t, blank);
        EXPECT_TRUE(t->is_lost());
        EXPECT_EQ(blank->lump()->body(), blank);
    });
    EXPECT_TRUE(outer.ok());
    EXPECT_TRUE(inner.ok());
    tool = nullptr;
}

TEST_F(BooleanDriver, FaceTouchingUniteMergesUnlessMergeIsOff) {
    for (int merge : {1, 0}) {
        SCOPED_TRACE(merge ? "merge on" : "merge off");
        boolean_merge_option.set(merge);
        blank = block(2, 2, 2);
        tool = block(2, 2, 2, vector(2, 0, 0));
        const outcome result = run(bool_unite);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        if (merge) expect_result(6, 12, 8, 16);
        else expect_result(10, 20, 12, 16);
        delete_body(blank);
        blank = nullptr;
    }
}

TEST_F(BooleanDriver, ThroughHoleLeavesTwoFacesWithTwoLoops) {
    blank = block(2, 2, 2);
    tool = block(1, 1, 4);
    ASSERT_TRUE(run(bool_subtract).ok());
    expect_result(10, 24, 16, 6);
    EXPECT_EQ(faces_with_loops(blank, 2), 2);
}

TEST_F(BooleanDriver, CubeInsideCubeSubtractedLeavesAVoidShell) {
    blank = block(4, 4, 4);
    tool = block(1, 1, 1);
    ASSERT_TRUE(run(bool_subtract).ok());
    expect_result(12, 24, 16, 63);
    ENTITY_LIST lumps, shells;
    get_lumps(blank, lumps);
    get_shells(blank, shells);
    EXPECT_EQ(lumps.iteration_count(), 1);
    EXPECT_EQ(shells.iteration_count(), 2);
}

TEST_F(BooleanDriver, DisjointBlocks) {
    blank = block(2, 2, 2);
    tool = block(2, 2, 2, vector(5, 0, 0));
    ASSERT_TRUE(run(bool_unite).ok());
    ENTITY_LIST lumps;
    get_lumps(blank, lumps);
    EXPECT_EQ(lumps.iteration_count(), 2);
    expect_result(12, 24, 16, 16);
    delete_body(blank);

    blank = block(2, 2, 2);
    tool = block(2, 2, 2, vector(5, 0, 0));
    ASSERT_TRUE(run(bool_intersect).ok());
    EXPECT_EQ(blank->lump(), nullptr);
}

TEST_F(BooleanDriver, CoplanarBaseUniteKeepsOneBottomFace) {
    blank = block(2, 2, 2);
    tool = block(2, 2, 2, vector(1, 1, 0));
    ASSERT_TRUE(run(bool_unite).ok());
    expect_result(10, 24, 16, 14);
    EXPECT_EQ(faces_facing(blank, unit_vector(0, 0, -1)), 1);
    EXPECT_EQ(faces_facing(blank, unit_vector(0, 0, 1)), 1);
}

TEST_F(BooleanDriver, EmptyBodies) {
    struct case_ {
        const char* name;
        BOOL_TYPE type;
        bool empty_tool;  // else the blank is empty
        int lumps_after;
    };
    const case_ cases[] = {
        {"unite, empty tool", bool_unite, true, 1},       {"subtract, empty tool", bool_subtract, true, 1},
        {"nonreg subtract, empty tool", bool_nonreg_subtract, true, 1},
        {"intersect, empty tool", bool_intersect, true, 0}, {"nonreg intersect, empty tool", bool_nonreg_intersect, true, 0},
        {"unite, empty blank", bool_unite, false, 1},     {"subtract, empty blank", bool_subtract, false, 0},
        {"intersect, empty blank", bool_intersect, false, 0},
    };
    for (const case_& k : cases) {
        SCOPED_TRACE(k.name);
        blank = k.empty_tool ? block(2, 2, 2, vector(3, 0, 0)) : new BODY();
        tool = k.empty_tool ? new BODY() : block(2, 2, 2, vector(3, 0, 0));
        ASSERT_TRUE(run(k.type).ok());
        ENTITY_LIST lumps;
        get_lumps(blank, lumps);
        EXPECT_EQ(lumps.iteration_count(), k.lumps_after);
        if (k.lumps_after == 1) {
            EXPECT_NEAR(measure_volume(blank).value, 8, 1e-9);
            // The block keeps its place: its box is centred on (3, 0, 0).
            const box b = get_body_box(blank, blank->transform() != nullptr ? &blank->transform()->transform() : nullptr);
            EXPECT_NEAR(b.x_range().mid_pt(), 3, 1e-6);
        }
        delete_body(blank);
        blank = nullptr;
    }
}

TEST_F(BooleanDriver, NullToolIsAnEmptyToolWithoutChecks) {
    blank = block(2, 2, 2);
    EXPECT_EQ(do_boolean(nullptr, blank, bool_unite), 1);
    EXPECT_NEAR(measure_volume(blank).value, 8, 1e-9);
    EXPECT_EQ(do_boolean(nullptr, blank, bool_intersect), 1);
    EXPECT_EQ(blank->lump(), nullptr);
}

TEST_F(BooleanDriver, BadArgumentsAreRefusedWithBothBodiesAsTheyWere) {
    blank = block(2, 2, 2);
    tool = block(2, 2, 2, vector(1, 1, 1));
    struct bad_call {
        const char* name;
        BODY* tool;
        BODY* blank;
        const char* error;
    };
    const bad_call calls[] = {
        {"null blank", tool, nullptr, "NULL_ENTITY"},
        {"null tool", nullptr, blank, "NULL_ENTITY"},
        {"tool is blank", blank, blank, "WRONG_ENTITY_KIND"},
    };
    for (const bad_call& k : calls) {
        SCOPED_TRACE(k.name);
        const outcome result = api_boolean(k.tool, k.blank, bool_unite);
        EXPECT_FALSE(result.ok());
        EXPECT_STREQ(result.error_ident(), k.error);
        EXPECT_EQ(summarise_body(blank).faces, 6);
        EXPECT_EQ(summarise_body(tool).faces, 6);
    }
    // Without argument checks the driver still refuses a missing blank and a tool that is the
    // blank.
    find_option("api_checking")->set(0);
    EXPECT_STREQ(api_unite(tool, nullptr).error_ident(), "NULL_ENTITY");
    EXPECT_STREQ(api_unite(blank, blank).error_ident(), "WRONG_ENTITY_KIND");
    EXPECT_NEAR(measure_volume(blank).value, 8, 1e-9);
}

// A wire from inside a block out through a face: every kind keeps the wire's part the kind asks for (outside the block
// for a union, inside for an intersection, embedded for the block minus the wire) and the block's
// volume where the block stays (tests/setrix/wire_sheet_boolean_test.cpp has the sheets).
TEST_F(BooleanDriver, BodiesWithWiresKeepTheWiresPartsTheKindAsksFor) {
    position points[2] = {position(0, 0.5, 0.5), position(3, 0.5, 0.5)};
    struct wire_case {
        BOOL_TYPE type;
        bool wire_is_tool;
        int wire_edges;
        double volume;
    };
    const wire_case cases[] = {{bool_unite, true, 1, 8}, {bool_intersect, true, 1, 0}, {bool_subtract, true, 1, 8},
                               {bool_subtract, false, 1, 0}};
    for (const wire_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.type) << (c.wire_is_tool ? ", wire tool" : ", wire blank"));
        BODY* solid = block(2, 2, 2);
        BODY* wire = nullptr;
        ASSERT_TRUE(api_make_wire(nullptr, 2, points, wire).ok());
        tool = c.wire_is_tool ? wire : solid;
        blank = c.wire_is_tool ? solid : wire;
        const outcome result = run(c.type);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
        ENTITY_LIST edges;
        get_edges(blank, edges);
        int wire_edges = 0;
        for (int i = 0; i < edges.count(); ++i) {
            EDGE* e = static_cast<EDGE*>(edges[i]);
            wire_edges += e->geometry() != nullptr && e->coedge()->wire() != nullptr;
        }
        EXPECT_EQ(wire_edges, c.wire_edges);
        EXPECT_NEAR(measure_volume(blank).value, c.volume, 1e-9);
        delete_body(blank);
        tool = blank = nullptr;
    }
}

TEST_F(BooleanDriver, ImprintOfOverlappingCubesCutsThreeFacesOfEach) {
    blank = block(2, 2, 2);
    tool = block(2, 2, 2, vector(1, 1, 1));
    ASSERT_TRUE(api_imprint(tool, blank).ok());
    for (BODY* b : {blank, tool}) {
        const closure_report c = check_closure(b);
        EXPECT_TRUE(c.closed()) << c.why;
        EXPECT_EQ(c.faces, 9);
        EXPECT_EQ(c.edges, 21);
        EXPECT_EQ(c.vertices, 14);
        EXPECT_NEAR(measure_volume(b).value, 8, 1e-6);
        EXPECT_EQ(boolean_attribs_left(b), 0);
    }
}

TEST_F(BooleanDriver, ImprintOfDisjointBodiesImprintsNothing) {
    blank = block(2, 2, 2);
    tool = block(2, 2, 2, vector(5, 0, 0));
    EXPECT_EQ(imprint(tool, blank), 0);
    EXPECT_EQ(summarise_body(blank).faces, 6);
    EXPECT_EQ(summarise_body(tool).faces, 6);
    // The tool now shares the blank's transform and keeps its place.
    EXPECT_NEAR(get_body_box(tool, tool->transform() != nullptr ? &tool->transform()->transform() : nullptr).x_range().mid_pt(), 5, 1e-6);
    const outcome result = api_imprint(tool, blank);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(imprint(nullptr, blank), 0);
}

// The result check refuses an open body, and a volume the inputs rule out, naming the reason;
// it passes a body within the bounds and checks nothing for inputs that are not closed solids.
TEST_F(BooleanDriver, ResultCheckRefusesWhatTheInputsRuleOut) {
    blank = block(2, 2, 2);
    tool = block(1, 1, 1);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    EXPECT_NEAR(inputs.blank, 8, 1e-9);
    EXPECT_NEAR(inputs.tool, 1, 1e-9);
    // The blank as a union result (8 within [8, 9]) passes; as an intersection (at most 1) not.
    EXPECT_EQ(detail_of([&] { check_boolean_result(blank, bool_unite, inputs); }), "no error");
    EXPECT_NE(detail_of([&] { check_boolean_result(blank, bool_intersect, inputs); }).find("volume 8"),
              std::string::npos);
    EXPECT_EQ(detail_of([&] { check_boolean_result(blank, bool_nonreg_intersect, inputs); }), "no error");
    // A block with a face taken away is open.
    BODY* open = block(1, 1, 1);
    kf(open->lump()->shell()->face(), 0);
    EXPECT_FALSE(solid_closure_fault(open).empty());
    EXPECT_NE(detail_of([&] { check_boolean_result(open, bool_subtract, inputs); }).find("result of the Boolean: "),
              std::string::npos);
    // An open body (a sheet) bounds no volume: with a solid, the bounds are the solid's alone;
    // two open bodies have none.
    const boolean_input_volumes with_sheet = measure_boolean_inputs(open, blank, bool_unite);
    EXPECT_TRUE(with_sheet.measured);
    EXPECT_EQ(with_sheet.tool, 0);
    EXPECT_NEAR(with_sheet.blank, 8, 1e-9);
    EXPECT_FALSE(measure_boolean_inputs(open, open, bool_unite).measured);
    delete_body(open);
}

// The faces of a result are tested against copies of the inputs: a body that keeps a face the
// Boolean must remove, or that faces the wrong way, is refused while the right one passes.
TEST_F(BooleanDriver, FaceCheckRefusesFacesThatDoNotBoundTheResult) {
    blank = block(2, 2, 2);
    tool = block(1, 1, 1, vector(0.25, 0.25, 0.25));  // inside the blank, touching nothing
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    ASSERT_TRUE(copies.kept());
    const std::string off_boundary = "result of the Boolean: a face not on the boundary of the result";
    const std::string wrong_way = "result of the Boolean: a face whose outward normal does not point out of the result";
    // The union is the blank and the intersection the tool: both pass as such and fail as the other.
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_unite, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_boolean_faces(tool, bool_intersect, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_boolean_faces(tool, bool_unite, copies); }), off_boundary);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_intersect, copies); }), off_boundary);
    // The difference keeps the blank's faces, but the tool's faces it keeps face inwards: the blank
    // alone passes (its faces do bound the difference) and the tool's outward faces do not.
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_boolean_faces(tool, bool_subtract, copies); }), wrong_way);
    // A block that sticks out of the blank: its faces outside are not on the intersection.
    BODY* across = block(2, 2, 2, vector(1, 1, 1));
    EXPECT_EQ(detail_of([&] { check_boolean_faces(across, bool_intersect, copies); }), off_boundary);
    delete_body(across);
    // The union turned inside out.
    BODY* inverted = copy_body_from_body(blank);
    change_body_trans(inverted, nullptr, 1);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(inverted, bool_unite, copies); }), wrong_way);
    delete_body(inverted);
    // Without copies (inputs not closed solids) nothing is tested.
    const boolean_input_copies none;
    EXPECT_EQ(detail_of([&] { check_boolean_faces(tool, bool_unite, none); }), "no error");
}

// Faces a Boolean leaves as they were, with the other input apart from them, are judged once from
// what is known of them: a union or difference keeps the blank's, an intersection must not, and
// the tool's faces a union must hold are still looked for in the result. A face that moved is no
// longer one left as it was and is tested at its points.
TEST_F(BooleanDriver, FaceCheckJudgesFacesLeftAsTheyWereApartFromTheOtherInput) {
    blank = block(2, 2, 2);
    tool = block(1, 1, 1, vector(10, 0, 0));
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    ASSERT_NE(copies.faces(), nullptr);
    const std::string off_boundary = "result of the Boolean: a face not on the boundary of the result";
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_unite, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_intersect, copies); }), off_boundary);
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_unite, copies); }),
              "result of the Boolean: a part of an input's boundary missing from the result");
    api_apply_transf(blank, translate_transf(vector(0, 0, 1e-3)));
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_unite, copies); }), off_boundary);
}

// Two blocks side by side, touching along a face: a union that keeps the shared faces inside it is
// refused, as is a blank kept whole where the tool cuts a notch out of it.
TEST_F(BooleanDriver, FaceCheckRefusesInnerFacesAndUncutFaces) {
    blank = block(1, 1, 1);
    tool = block(1, 1, 1, vector(1, 0, 0));
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    // The blank as the union: its face at x = 0.5 lies inside the union.
    EXPECT_NE(detail_of([&] { check_boolean_faces(blank, bool_unite, copies); }), "no error");
    // The right union passes.
    BODY* both = block(2, 1, 1, vector(0.5, 0, 0));
    EXPECT_EQ(detail_of([&] { check_boolean_faces(both, bool_unite, copies); }), "no error");
    delete_body(both);
    // A tool cutting a notch along an edge (its volume within what the volume test allows): the
    // blank kept whole has faces inside the tool.
    BODY* notch = block(0.6, 0.6, 2, vector(0.5, 0.5, 0));
    const boolean_input_volumes cut = measure_boolean_inputs(notch, blank, bool_subtract);
    ASSERT_TRUE(cut.measured);
    const boolean_input_copies cut_copies(notch, blank, cut);
    EXPECT_NE(detail_of([&] { check_boolean_faces(blank, bool_subtract, cut_copies); }), "no error");
    delete_body(notch);
}

// An edge whose parameter range does not run between its vertices (a split circle keeping the
// old seam as one end) bounds its faces in the wrong place: the result check refuses it.
TEST_F(BooleanDriver, ResultCheckRefusesEdgesThatMissTheirVertices) {
    blank = block(2, 2, 2);
    tool = block(1, 1, 1);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    EXPECT_NO_THROW(check_boolean_result(blank, bool_unite, inputs));
    ENTITY_LIST edges;
    get_edges(blank, edges);
    EDGE* edge = static_cast<EDGE*>(edges[0]);
    const interval longer(edge->start_param(), edge->end_param() + 0.5);
    edge->set_param_range(&longer);
    EXPECT_EQ(detail_of([&] { check_boolean_result(blank, bool_unite, inputs); }),
              "result of the Boolean: an edge whose curve does not end at its vertices");
}

// A block notching the rim of a cylinder's top away from the circle's seam: the circle is split
// twice and its two pieces through the seam are merged again; the merged arc must run between
// its new vertices, so the Boolean succeeds with the right volume.
TEST_F(BooleanDriver, NotchInACylinderRimKeepsTheArcThroughTheSeam) {
    ASSERT_TRUE(api_make_frustum(2, 1, 1, 1, blank).ok());  // radius 1, z from -1 to 1
    tool = block(1, 1, 1, vector(-1, 0, 1));                   // x to -0.5, |y| to 0.5, z from 0.5
    const outcome result = api_boolean(tool, blank, bool_subtract);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    tool = nullptr;
    // The notch's section: the part of the unit disc with x below -0.5 and |y| below 0.5.
    const double section = 0.5 * std::sqrt(0.75) + std::asin(0.5) - 0.5;
    const double expected = 2 * M_PI - 0.5 * section;
    EXPECT_NEAR(measure_volume(blank).value, expected, 1e-6 * expected);
}

// The pauses read an answer from the debug input only when "boolean_pause" is on.
class BooleanPauses : public BooleanDriver {
protected:
    void SetUp() override {
        BooleanDriver::SetUp();
        input = std::tmpfile();
        ASSERT_NE(input, nullptr);
        output = std::tmpfile();
        ASSERT_NE(output, nullptr);
        set_debug_input(input);
        set_debug_file(output);
        blank = block(2, 2, 2);
        tool = block(2, 2, 2, vector(1, 1, 1));
        boolean_module_header.set_level(30);
    }
    void TearDown() override {
        set_debug_file(nullptr);
        std::fclose(output);
        BooleanDriver::TearDown();
        std::fclose(input);
    }
    void answer(const char* text) {
        std::fputs(text, input);
        std::rewind(input);
    }
    FILE* input = nullptr;
    FILE* output = nullptr;
};

TEST_F(BooleanPauses, AYesStopsAndThePublicFunctionRollsBack) {
    boolean_pause_option.set(1);
    answer("n\n\nyes\n");  // go on after stage 1 and the transform, stop after stage 2
    const outcome result = api_unite(tool, blank);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(std::ftell(input), 7L);
    const body_summary b = summarise_body(blank), t = summarise_body(tool);
    EXPECT_EQ(b.faces, 6);
    EXPECT_EQ(t.faces, 6);
    EXPECT_NEAR(b.volume, 8, 1e-9);
}

TEST_F(BooleanPauses, OtherAnswersGoOn) {
    boolean_pause_option.set(1);
    answer("no\nN\n\nx\n\n\n");
    ASSERT_TRUE(run(bool_unite).ok());
    boolean_module_header.set_level(0);
    expect_result(12, 30, 20, 15);
}

TEST_F(BooleanPauses, WithoutThePauseOptionNothingIsRead) {
    answer("y\n");
    ASSERT_TRUE(run(bool_unite).ok());
    EXPECT_EQ(std::ftell(input), 0L);
    boolean_module_header.set_level(0);
    expect_result(12, 30, 20, 15);
}

TEST_F(BooleanPauses, LevelTenWritesTheStageBannersInOrder) {
    boolean_module_header.set_level(10);
    ASSERT_TRUE(run(bool_unite).ok());
    std::fflush(output);
    std::rewind(output);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, output)) text += buffer;
    size_t at = 0;
    for (const char* banner : {"\nStage 1\n", "\nTransform\n", "\nStage 2\n", "\nStage 3\n", "\nStage 4\n",
                               "\nMerge edges\n", "\nTrim faces\n"}) {
        const size_t found = text.find(banner, at);
        ASSERT_NE(found, std::string::npos) << banner;
        at = found + 1;
    }
    EXPECT_NE(text.find("time "), std::string::npos);
    EXPECT_EQ(text.find("Stop after"), std::string::npos);
}

TEST(BooleanDriverSwitches, OptionsAndDebugModuleAreRegistered) {
    ASSERT_NE(find_option("merge"), nullptr);
    EXPECT_EQ(find_option("merge")->value(), 1);
    EXPECT_EQ(find_option("trim_faces"), &boolean_trim_faces_option);
    EXPECT_EQ(find_option("trim"), &boolean_trim_faces_option);
    EXPECT_EQ(boolean_trim_faces_option.value(), 1);
    EXPECT_EQ(find_option("boolean_pause")->value(), 0);
    EXPECT_EQ(find_module_debug("boolean"), &boolean_module_header);
}

}  // namespace

// Blocks touching at one corner unite into one shell whose two pieces share that vertex: its
// V - E + F - (L - F), the vertex counted once, is 15 - 24 + 12 = 3, odd, and the body is right.
// A result check that refused shells of odd sum would refuse it (docs/booleans.md).
TEST_F(BooleanDriver, BlocksTouchingAtACornerUniteIntoOneShellOfOddSum) {
    blank = block(1, 1, 1);
    tool = block(1, 1, 1, vector(1, 1, 1));
    ASSERT_TRUE(api_unite(tool, blank).ok());
    tool = nullptr;
    ENTITY_LIST shells, vertices, edges, faces, loops;
    get_shells(blank, shells);
    get_vertices(blank, vertices);
    get_edges(blank, edges);
    get_faces(blank, faces);
    get_loops(blank, loops);
    EXPECT_EQ(shells.count(), 1);
    EXPECT_EQ(vertices.count() - edges.count() + faces.count() - (loops.count() - faces.count()), 3);
    EXPECT_EQ(solid_closure_fault(blank), "");
    EXPECT_NEAR(measure_volume(blank).value, 2, 1e-6);
}
