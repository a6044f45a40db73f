// Planar sections, model slices and the face-face intersection graph: the section of a cube,
// a plane that misses, refused bodies and faces, the slab of a block, lists without anything to
// slice, the reversed-plane warning and the graph of two crossing faces.
#include "setrix.hxx"

#include "makrin.hxx"
#include "mass_checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/history.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

BODY* block(double w, double d, double h, const vector& offset) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(w, d, h, b).ok());
    if (b != nullptr && offset.len() > 0) {
        EXPECT_TRUE(api_apply_transf(b, translate_transf(offset)).ok());
    }
    return b;
}

int count_faces(ENTITY* e) {
    ENTITY_LIST l;
    get_faces(e, l);
    return l.iteration_count();
}

// What the call writes to the debug file with the "api" switch at level 30.
template <class F>
std::string api_trace_of(F&& call) {
    std::FILE* log = std::tmpfile();
    EXPECT_NE(log, nullptr);
    if (log == nullptr) return "";
    set_debug_file(log);
    api_module_header.set_level(30);
    call();
    api_module_header.set_level(0);
    set_debug_file(nullptr);
    std::rewind(log);
    std::string text;
    for (int c; (c = std::fgetc(log)) != EOF;) text += static_cast<char>(c);
    std::fclose(log);
    return text;
}

// The edges of a wire body with their total length (every edge here is straight).
struct wire_edges {
    int count = 0;
    double length = 0;
};
wire_edges edges_of(BODY* body) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    wire_edges out;
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        ++out.count;
        out.length += (e->end_pos() - e->start_pos()).len();
    }
    return out;
}

class Slicing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        api_module_header.set_level(0);
        set_debug_file(nullptr);
        set_history_logging(true);
        find_option("api_checking")->reset();
        for (BODY* b : bodies) api_del_entity(b);
        int_graph = nullptr;
        terminate_booleans();
    }
    BODY* keep(BODY* b) {
        if (b != nullptr) bodies.push_back(b);
        return b;
    }
    // The unit cube with corners at the origin and (1, 1, 1).
    BODY* unit_cube() { return keep(block(1, 1, 1, vector(0.5, 0.5, 0.5))); }
    std::vector<BODY*> bodies;
};

TEST_F(Slicing, PlanarSectionOfTheUnitCubeIsOneSquare) {
    BODY* cube = unit_cube();
    BODY* section = nullptr;
    outcome result = api_planar_slice(cube, position(0, 0, 0.5), unit_vector(0, 0, 1), section);
    ASSERT_TRUE(result.ok()) << find_err_ident(result.error_number());
    ASSERT_NE(section, nullptr);
    keep(section);
    wire_edges edges = edges_of(section);
    EXPECT_EQ(edges.count, 4);
    EXPECT_NEAR(edges.length, 4.0, 1e-6);
    // Every vertex lies in the cutting plane, the section's transform being the body's.
    ENTITY_LIST vertices;
    get_vertices(section, vertices);
    EXPECT_EQ(vertices.iteration_count(), 4);
    const transf* placed = get_owner_transf_ptr(section);
    ASSERT_NE(placed, nullptr);
    for (int i = 0; i < vertices.count(); ++i)
        EXPECT_NEAR((static_cast<VERTEX*>(vertices[i])->geometry()->coords() * *placed).z(), 0.5, 1e-9);
    // The body is left whole, and the working block and coordinate system are gone.
    EXPECT_EQ(count_faces(cube), 6);
    EXPECT_NEAR(body_volume(cube), 1.0, 1e-6);
}

TEST_F(Slicing, PlanarSectionAlongATiltedPlane) {
    // The plane x + z = 1 through the cube's centre cuts a rectangle of sides 1 and sqrt(2).
    BODY* cube = unit_cube();
    BODY* section = nullptr;
    ASSERT_TRUE(api_planar_slice(cube, position(0.5, 0.5, 0.5), unit_vector(1, 0, 1), section).ok());
    keep(section);
    wire_edges edges = edges_of(section);
    EXPECT_EQ(edges.count, 4);
    EXPECT_NEAR(edges.length, 2 + 2 * std::sqrt(2.0), 1e-6);
}

// A flat sheet has no extent along one axis of the cutting block; the block still gets a
// proper side there, and the section is the one line across the sheet.
TEST_F(Slicing, PlanarSectionOfAFlatSheet) {
    BODY* cube = unit_cube();
    FACE* top = find_face(cube, unit_vector(0, 0, 1));
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_sheet_from_ff(1, &top, sheet).ok());
    keep(sheet);
    BODY* section = nullptr;
    outcome result = api_planar_slice(sheet, position(0.5, 0, 0), unit_vector(1, 0, 0), section);
    ASSERT_TRUE(result.ok()) << find_err_ident(result.error_number());
    keep(section);
    wire_edges edges = edges_of(section);
    EXPECT_EQ(edges.count, 1);
    EXPECT_NEAR(edges.length, 1.0, 1e-6);
}

TEST_F(Slicing, PlanarSectionThatMissesFailsWithANullSection) {
    BODY* cube = unit_cube();
    BODY* section = reinterpret_cast<BODY*>(&section);
    outcome result = api_planar_slice(cube, position(0, 0, 2), unit_vector(0, 0, 1), section);
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(section, nullptr);
    EXPECT_EQ(count_faces(cube), 6);
    EXPECT_NEAR(body_volume(cube), 1.0, 1e-6);
}

// With the history not keeping boards, every entity the operations make and do not hand back
// is gone once lost entities are flushed: the coordinate system and block of a section, the
// outside region, slab, cutters and probe of a model slice, on success and on failure.
TEST_F(Slicing, WorkingBodiesAreDeletedOnSuccessAndFailure) {
    BODY* cube = unit_cube();
    set_history_logging(false);
    flush_lost_entities();
    const long live = live_entity_count();
    BODY* section = nullptr;
    ASSERT_TRUE(api_planar_slice(cube, position(0, 0, 0.5), unit_vector(0, 0, 1), section).ok());
    ASSERT_TRUE(api_del_entity(section).ok());
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), live);
    EXPECT_FALSE(api_planar_slice(cube, position(0, 0, 2), unit_vector(0, 0, 1), section).ok());
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), live);

    ENTITY_LIST entities, slices;
    entities.add(cube);
    int done = 0;
    ASSERT_TRUE(slice_of_model(entities, slices, position(0, 0, 0), vector(0, 0, 1), 0.25, 0.75, done).ok());
    ASSERT_EQ(slices.iteration_count(), 1);
    ASSERT_TRUE(api_del_entity(slices[0]).ok());
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), live);

    // A slice that fails after the first entry's slice was made takes that slice back. The
    // Boolean cannot yet cut a one-face sheet, which makes the second entry fail; once it can,
    // both slices come back instead.
    entities.add(find_face(cube, unit_vector(1, 0, 0)));
    slices.clear();
    outcome result = slice_of_model(entities, slices, position(0, 0, 0), vector(0, 0, 1), 0.25, 0.75, done);
    if (result.ok()) {
        EXPECT_EQ(done, 1);
        ASSERT_EQ(slices.iteration_count(), 2);
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(api_del_entity(slices[i]).ok());
    } else {
        EXPECT_EQ(done, 0);
        EXPECT_EQ(slices.iteration_count(), 0);
    }
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), live);
    EXPECT_EQ(count_faces(cube), 6);

    // The face-face graph deletes its two sheets, whether the faces meet or not.
    BODY* upright = keep(block(1, 2, 2, vector(1, 0.5, 1)));
    BODY* far = keep(block(1, 1, 1, vector(5, 0, 0)));
    flush_lost_entities();
    const long with_blocks = live_entity_count();
    BODY* graph = nullptr;
    ASSERT_TRUE(api_fafa_int(find_face(cube, unit_vector(0, 0, 1)), find_face(upright, unit_vector(-1, 0, 0)), graph).ok());
    ASSERT_TRUE(api_del_entity(graph).ok());
    EXPECT_FALSE(api_fafa_int(find_face(cube, unit_vector(0, 0, 1)), find_face(far, unit_vector(-1, 0, 0)), graph).ok());
    flush_lost_entities();
    EXPECT_EQ(live_entity_count(), with_blocks);
    set_history_logging(true);
}

TEST_F(Slicing, PlanarSectionRefusesNullOrLostBodiesAndZeroNormals) {
    BODY* gone = block(1, 1, 1, vector(0, 0, 0));
    ASSERT_TRUE(api_del_entity(gone).ok());
    for (int checking : {1, 0}) {
        find_option("api_checking")->set(checking);
        for (BODY* body : {static_cast<BODY*>(nullptr), gone}) {
            BODY* section = nullptr;
            outcome result = api_planar_slice(body, position(0, 0, 0), unit_vector(0, 0, 1), section);
            EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(9)) << checking;
            EXPECT_EQ(section, nullptr);
        }
    }
    // A zero normal gives no cutting plane: refused, and the cube is untouched.
    BODY* cube = unit_cube();
    BODY* section = nullptr;
    EXPECT_FALSE(api_planar_slice(cube, position(0, 0, 0.5), unit_vector(0, 0, 0), section).ok());
    EXPECT_EQ(section, nullptr);
    EXPECT_EQ(count_faces(cube), 6);
}

TEST_F(Slicing, ModelSliceKeepsTheSlabOfABlock) {
    BODY* cuboid = keep(block(2, 2, 2, vector(0, 0, 0)));
    BODY* dropped = keep(block(1, 1, 1, vector(0, 0, 0)));
    ENTITY_LIST entities, slices;
    entities.add(dropped);
    entities.add(cuboid);
    entities.remove(dropped);  // a removed slot is passed over
    int done = 0;
    outcome result = slice_of_model(entities, slices, position(0, 0, 0), vector(0, 0, 1), -0.5, 0.5, done);
    ASSERT_TRUE(result.ok()) << find_err_ident(result.error_number());
    EXPECT_EQ(done, 1);
    ASSERT_EQ(slices.iteration_count(), 1);
    BODY* slice = static_cast<BODY*>(slices[0]);
    keep(slice);
    EXPECT_NE(slice, cuboid);
    EXPECT_NEAR(body_volume(slice), 4.0, 1e-6);
    EXPECT_NEAR(body_volume(cuboid), 8.0, 1e-6);
}

// A face and an edge of a block crossing the slab give a sheet and a wire of the part inside.
// Disabled: the Boolean intersection of a solid with a one-face sheet fails (INCONS_FACE) and
// with a wire body gives an empty wire.
TEST_F(Slicing, ModelSliceOfAFaceAndAnEdge) {
    BODY* cuboid = keep(block(2, 2, 2, vector(0, 0, 0)));
    FACE* side = find_face(cuboid, unit_vector(1, 0, 0));
    ASSERT_NE(side, nullptr);
    EDGE* upright = side->loop()->start()->edge();
    ENTITY_LIST edges;
    get_edges(side, edges);
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        if (std::fabs(e->start_pos().z() - e->end_pos().z()) > 1) upright = e;
    }
    ENTITY_LIST entities, slices;
    entities.add(side);
    entities.add(upright);
    int done = 0;
    outcome result = slice_of_model(entities, slices, position(0, 0, 0), vector(0, 0, 1), -0.5, 0.5, done);
    ASSERT_TRUE(result.ok()) << find_err_ident(result.error_number());
    EXPECT_EQ(done, 1);
    ASSERT_EQ(slices.iteration_count(), 2);
    BODY* sheet = keep(static_cast<BODY*>(slices[0]));
    BODY* wire = keep(static_cast<BODY*>(slices[1]));
    EXPECT_NEAR(entity_area(sheet), 2.0, 1e-6);
    EXPECT_NEAR(edges_of(wire).length, 1.0, 1e-6);
    EXPECT_EQ(count_faces(cuboid), 6);
}

// Planes given reversed are swapped and a zero normal is taken as x, each with its warning;
// the slice is the part of the 2 x 2 x 2 block between the corrected planes.
TEST_F(Slicing, ModelSliceCorrectsItsPlanesWithAWarning) {
    struct plane_case {
        vector normal;
        double hither, yon;
        const char* warning;
        int axis;  // the axis across which the slice is cut
        double low, high;
    };
    const plane_case cases[] = {
        {vector(0, 0, 2), 0.5, -0.5, "WARNING: hither and yon are reversed in slice_of_model.\n", 2, -0.5, 0.5},
        {vector(0, 0, 0), 0.0, 0.5, "WARNING: zero vector passed to slice_of_model !\n", 0, 0.0, 0.5},
        {vector(0, -1, 0), 0.25, 0.75, nullptr, 1, -0.75, -0.25},
    };
    BODY* cuboid = keep(block(2, 2, 2, vector(0, 0, 0)));
    ENTITY_LIST entities;
    entities.add(cuboid);
    for (const plane_case& c : cases) {
        SCOPED_TRACE(c.warning != nullptr ? c.warning : "no warning");
        ENTITY_LIST slices;
        int done = 0;
        outcome result;
        const std::string text = api_trace_of([&] {
            result = slice_of_model(entities, slices, position(0, 0, 0), c.normal, c.hither, c.yon, done);
        });
        if (c.warning != nullptr) EXPECT_NE(text.find(c.warning), std::string::npos) << text;
        else EXPECT_EQ(text.find("WARNING"), std::string::npos) << text;
        ASSERT_TRUE(result.ok()) << find_err_ident(result.error_number());
        EXPECT_EQ(done, 1);
        ASSERT_EQ(slices.iteration_count(), 1);
        BODY* slice = keep(static_cast<BODY*>(slices[0]));
        EXPECT_NEAR(body_volume(slice), 4.0 * (c.high - c.low), 1e-6);
        position lo, hi;
        ENTITY_LIST one;
        one.add(slice);
        ASSERT_TRUE(api_get_entity_box(one, lo, hi).ok());
        EXPECT_NEAR(lo[c.axis], c.low, 1e-5);
        EXPECT_NEAR(hi[c.axis], c.high, 1e-5);
    }
    EXPECT_NEAR(body_volume(cuboid), 8.0, 1e-6);
}

TEST_F(Slicing, ModelSliceOfOnlyVerticesGivesTheListBack) {
    BODY* cube = unit_cube();
    ENTITY_LIST vertices;
    get_vertices(cube, vertices);
    ENTITY_LIST slices;
    slices.add(cube);  // replaced, not appended to
    int done = 7;
    ASSERT_TRUE(slice_of_model(vertices, slices, position(0, 0, 0), vector(0, 0, 1), 0.25, 0.75, done).ok());
    EXPECT_EQ(done, 0);
    ASSERT_EQ(slices.iteration_count(), vertices.iteration_count());
    for (int i = 0; i < vertices.count(); ++i) EXPECT_EQ(slices[i], vertices[i]);
}

TEST_F(Slicing, ModelSliceRefusesLostEntries) {
    BODY* gone = block(1, 1, 1, vector(0, 0, 0));
    ENTITY_LIST entities, slices;
    entities.add(unit_cube());
    entities.add(gone);
    ASSERT_TRUE(api_del_entity(gone).ok());
    int done = 5;
    outcome result = api_slice_of_model(entities, slices, position(0, 0, 0), vector(0, 0, 1), 0.25, 0.75, done);
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(9));
    EXPECT_EQ(done, 0);
    EXPECT_EQ(slices.iteration_count(), 0);
}

// The top face of a unit block and the x = 0 face of a taller, deeper block cross along the
// line x = 0, z = 0.5 over the top face's width.
TEST_F(Slicing, CrossingPlanarFacesMeetInOneStraightEdge) {
    BODY* lower = keep(block(1, 1, 1, vector(0, 0, 0)));
    BODY* upright = keep(block(1, 2, 2, vector(0.5, 0, 0.5)));
    FACE* top = find_face(lower, unit_vector(0, 0, 1));
    FACE* side = find_face(upright, unit_vector(-1, 0, 0));
    ASSERT_NE(top, nullptr);
    ASSERT_NE(side, nullptr);
    BODY* graph = nullptr;
    outcome result = api_fafa_int(top, side, graph);
    ASSERT_TRUE(result.ok()) << find_err_ident(result.error_number());
    ASSERT_NE(graph, nullptr);
    keep(graph);
    ENTITY_LIST edges;
    get_edges(graph, edges);
    ASSERT_EQ(edges.iteration_count(), 1);
    EDGE* e = static_cast<EDGE*>(edges[0]);
    ASSERT_NE(e->geometry(), nullptr);
    EXPECT_EQ(e->geometry()->equation().type(), straight_type);
    EXPECT_NEAR((e->end_pos() - e->start_pos()).len(), 1.0, 1e-6);
    for (const position& p : {e->start_pos(), e->end_pos()}) {
        EXPECT_NEAR(p.x(), 0.0, 1e-9);
        EXPECT_NEAR(p.z(), 0.5, 1e-9);
    }
    // The faces stay where they were, in their bodies.
    EXPECT_EQ(count_faces(lower), 6);
    EXPECT_EQ(count_faces(upright), 6);
}

TEST_F(Slicing, FacesThatDoNotMeetGiveNoGraph) {
    BODY* lower = keep(block(1, 1, 1, vector(0, 0, 0)));
    BODY* far = keep(block(1, 1, 1, vector(5, 0, 0)));
    BODY* graph = reinterpret_cast<BODY*>(&graph);
    outcome result = api_fafa_int(find_face(lower, unit_vector(0, 0, 1)), find_face(far, unit_vector(-1, 0, 0)), graph);
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(graph, nullptr);
}

TEST_F(Slicing, FaceIntersectionRefusesNullFacesWithOrWithoutChecking) {
    BODY* lower = keep(block(1, 1, 1, vector(0, 0, 0)));
    FACE* top = find_face(lower, unit_vector(0, 0, 1));
    for (int checking : {1, 0}) {
        find_option("api_checking")->set(checking);
        BODY* graph = nullptr;
        EXPECT_EQ(api_fafa_int(top, nullptr, graph).error_number(), kernel_api_errmod.message_code(9));
        EXPECT_EQ(api_fafa_int(nullptr, top, graph).error_number(), kernel_api_errmod.message_code(9));
        EXPECT_EQ(graph, nullptr);
    }
}

}  // namespace
