// The kernel's argument checks on entities: null, lost, wrong class, edges without curves and
// wire bodies, each with its kernel_api_errmod entry.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "solcore.hxx"
#include "solcore/straight.hxx"
#include "topology_box_fixture.hxx"

namespace {

// The kernel_api_errmod entry `check` raises (-1 when it accepts), and the detail.
int entry_raised(const std::function<void()>& check, std::string* detail = nullptr) {
    try {
        check();
    } catch (const error_exception& error) {
        // Written only when the check raises; after an acceptance the caller's string keeps its
        // old text.
        if (detail) *detail = error.detail();
        return kernel_api_errmod.index_of(error.code());
    }
    return -1;
}

// Gives each test its own box, plus a wire body for those that ask for one.
class EntityChecks : public ::testing::Test {
protected:
    // Bodies a test has already lost are skipped, and the wire body stays null unless it was made.
    // The flush comes last so that it covers what is lost here.
    void TearDown() override {
        if (!box_.body->is_lost()) box_.body->lose();
        if (wire_body_ && !wire_body_->is_lost()) wire_body_->lose();
        flush_lost_entities();
    }

    // A body of one straight edge in one wire.
    BODY* make_wire_body() {
        VERTEX* start = new VERTEX(new APOINT(0, 0, 0));
        VERTEX* end = new VERTEX(new APOINT(1, 0, 0));
        EDGE* edge = new EDGE(start, end,
                              new STRAIGHT(straight(position(0, 0, 0), unit_vector(1, 0, 0))));
        COEDGE* coedge = new COEDGE(edge, FORWARD, nullptr, nullptr);
        // Kept in the fixture for TearDown to lose. Call this once per test, as a second call
        // would overwrite the pointer to the first body.
        wire_body_ = new BODY(new WIRE(coedge));
        wire_edge_ = edge;
        return wire_body_;
    }

    hand_made_box box_;
    BODY* wire_body_ = nullptr;
    EDGE* wire_edge_ = nullptr;
};

TEST_F(EntityChecks, RightClassIsAcceptedAndWrongClassNamesTheArgument) {
    // Held as plain ENTITY pointers so that the wrong-class calls compile and the class is decided
    // at run time.
    const ENTITY* face = box_.faces[0];
    const ENTITY* body = box_.body;
    struct row {
        const char* what;
        std::function<void()> check;
        int entry;
    };
    // Null gives entry 9 whichever class is wanted. A wrong class gives an entry that depends on
    // the class expected, not the one passed: the same face yields 17 as a body and 12 as a
    // vertex.
    const std::vector<row> table = {
        {"body", [&] { check_body(box_.body); }, -1},
        {"face", [&] { check_face(box_.faces[2]); }, -1},
        {"edge", [&] { check_edge(box_.edge(0, 1)); }, -1},
        {"vertex", [&] { check_vertex(box_.vertices[7]); }, -1},
        {"lump", [&] { check_lump(box_.body->lump()); }, -1},
        {"shell", [&] { check_shell(box_.body->lump()->shell()); }, -1},
        {"entity", [&] { check_entity(face); }, -1},
        {"face as body", [&] { check_body(face); }, 17},
        {"body as edge", [&] { check_edge(body); }, 21},
        {"body as face", [&] { check_face(body); }, 11},
        {"face as vertex", [&] { check_vertex(face); }, 12},
        {"face as wire", [&] { check_wire(face); }, 13},
        {"face as lump", [&] { check_lump(face); }, 14},
        {"face as shell", [&] { check_shell(face); }, 15},
        {"null body", [] { check_body(nullptr); }, 9},
        {"null entity", [] { check_entity(nullptr); }, 9},
        {"null edge", [] { check_edge(nullptr, "edges[2]"); }, 9},
    };
    for (const row& r : table) EXPECT_EQ(entry_raised(r.check), r.entry) << r.what;

    std::string detail;
    entry_raised([&] { check_body(face, "blank"); }, &detail);
    EXPECT_NE(detail.find("blank"), std::string::npos) << detail;
    entry_raised([] { check_edge(nullptr, "edges[2]"); }, &detail);
    // The argument name is used word for word, so callers can pass an indexed name such as
    // edges[2].
    EXPECT_EQ(detail, "edges[2] is null");
}

TEST_F(EntityChecks, EdgeGeometryIsRequiredByTheGeometryCheck) {
    // The box's edges carry no curve, which gives entry 16, while the wire edge has a straight. A
    // body fails on its class first, with the entry check_edge uses.
    EXPECT_EQ(entry_raised([&] { check_edge_geom(box_.edge(0, 1)); }), 16);
    make_wire_body();
    EXPECT_EQ(entry_raised([&] { check_edge_geom(wire_edge_); }), -1);
    EXPECT_EQ(entry_raised([&] { check_edge_geom(box_.body); }),
              21);
}

TEST_F(EntityChecks, WireBodyHasWiresAndNoFaces) {
    EXPECT_EQ(entry_raised([&] { check_wire_body(make_wire_body()); }), -1);
    EXPECT_EQ(entry_raised([&] { check_wire_body(box_.body); }), 19);
    // With neither faces nor wires, this body shows that lacking faces is not enough.
    BODY* empty = new BODY();
    EXPECT_EQ(entry_raised([&] { check_wire_body(empty); }), 19);
    // TearDown does not know this body, so the test loses it itself.
    empty->lose();
}

TEST_F(EntityChecks, TypeChecksFollowTheClassTree) {
    const ENTITY* face = box_.faces[0];
    const ENTITY* curve = nullptr;
    make_wire_body();
    // Taken from the wire body because the box's edges have no curve to offer.
    curve = wire_edge_->geometry();
    EXPECT_EQ(entry_raised([&] { check_entity_type(face, FACE_LEVEL, FACE_TYPE); }), -1);
    EXPECT_EQ(entry_raised([&] { check_entity_type(face, BODY_LEVEL, BODY_TYPE); }), 10);
    EXPECT_EQ(entry_raised([&] { check_entity_type(curve, CURVE_LEVEL, CURVE_TYPE); }), -1);
    EXPECT_EQ(entry_raised([] { check_entity_type(nullptr, 1, BODY_TYPE); }), 9);

    // One match anywhere in the list is enough; here the second type fits. An empty list matches
    // nothing, so it refuses with entry 10.
    EXPECT_EQ(entry_raised([&] { check_entity_types(face, {VERTEX_TYPE, FACE_TYPE}); }), -1);
    EXPECT_EQ(entry_raised([&] { check_entity_types(face, {VERTEX_TYPE, EDGE_TYPE}); }), 10);
    // A STRAIGHT is a CURVE: a check for curves accepts it.
    EXPECT_EQ(entry_raised([&] { check_entity_types(curve, {CURVE_TYPE}); }), -1);
    EXPECT_EQ(entry_raised([&] { check_entity_types(curve, {}); }), 10);
}

TEST_F(EntityChecks, FailingCheckInAPublicFunctionAssignsNoOutput) {
    int body_runs = 0;
    const ENTITY* face = box_.faces[0];
    // The first callable holds the checks and the second the work. A check that raises ends the
    // call before the work starts, and its code comes back in the outcome instead of as an
    // exception: entry 17, a face given as a body.
    outcome result = api_frame(
        "api_check_sample", [&] { check_body(face, "body"); },
        [&] { ++body_runs; });
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(17));
    EXPECT_EQ(body_runs, 0);
}

}  // namespace
