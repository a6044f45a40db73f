// Meetings of wire edges with the faces of a cuboid and with other wire edges: a crossing
// point with its terminator and relations, a coincident run with its curve piece, and faces
// or edges without geometry.
#include "setrix_test_support.hxx"

#include "body_models.hxx"

#include "makrin.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <cmath>
#include <vector>
#include "wire_edge_intersections.hxx"

namespace {

// The tests intersect a wire edge with a face or with another wire edge and inspect the chain of
// meetings that comes back, each with an intersection record and separate point lists for tool and
// blank. The lookups behind the meetings go through edge-face attributes, which tests also read
// with `find_efint` or plant beforehand to force a case. The attribute list is shared state: it is
// started before the first intersection, restarted by tests that loop over several models, and
// closed after the meetings are deleted and before the bodies go.
class WireEdgeMeetings : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body but still run `TearDown`.
    void SetUp() override {
        ASSERT_EQ(initialize_constructors(), 1);
        init_attrib_efint_list(1);
        // Centred on (0.5, 0.5, 0.5), the unit cube spans 0 to 1 on each axis, so its bottom face
        // lies in z = 0 and the tests can use plain coordinates.
        blank = cuboid_at(1, vector(0.5, 0.5, 0.5));
        bottom = face_flat_at(blank, 2, 0.0);
        ASSERT_NE(bottom, nullptr);
    }
    // The order runs from dependants to what they rest on: meetings, attribute list, bodies, lost
    // entities and last the constructors. `meetings` may be null here, as it is in tests that
    // clear it themselves.
    void TearDown() override {
        delete_wire_meetings(meetings);
        init_attrib_efint_list(0);
        api_del_entity(blank);
        for (BODY* b : wires_) api_del_entity(b);
        flush_lost_entities();
        terminate_constructors();
    }
    // A wire body of one straight edge; returns the edge.
    EDGE* wire_edge(const position& a, const position& b) {
        EDGE* e = nullptr;
        EXPECT_TRUE(api_mk_ed_line(a, b, e).ok());
        BODY* body = nullptr;
        EXPECT_TRUE(api_make_ewire(1, &e, body).ok());
        // The caller gets just the edge, so the body is remembered here for deletion in
        // `TearDown`.
        wires_.push_back(body);
        return e;
    }
    // Follows the `next` links to the end; a null list counts as 0.
    static int count(const face_face_int* p) {
        int n = 0;
        for (; p != nullptr; p = p->next) ++n;
        return n;
    }

    BODY* blank = nullptr;
    FACE* bottom = nullptr;
    // Deleted in `TearDown`. A test that deletes the meetings itself must set this back to null,
    // or they would be deleted twice.
    wire_meeting* meetings = nullptr;
    std::vector<BODY*> wires_;
};

// The edge rises from z = -1 and stops at z = 0.5 inside the cube, so it passes through the bottom
// face once, at (0.5, 0.5, 0), and reaches no other face.
TEST_F(WireEdgeMeetings, WireEdgeCrossingAFaceIsOnePointMeeting) {
    EDGE* e = wire_edge(position(0.5, 0.5, -1), position(0.5, 0.5, 0.5));
    ASSERT_NE(e->coedge(), nullptr);
    meetings = wire_edge_face_meetings(e, NULL_REF, bottom, NULL_REF, /*edge_is_blank=*/0, box::infinite());
    ASSERT_NE(meetings, nullptr);
    EXPECT_EQ(meetings->next, nullptr);
    surf_surf_int* r = meetings->record;
    // A point meeting has no curve piece, and its start and end are one and the same terminator
    // object.
    EXPECT_EQ(r->cur, nullptr);
    ASSERT_NE(r->start_term, nullptr);
    EXPECT_EQ(r->start_term, r->end_term);
    EXPECT_LT((r->start_term->int_point - position(0.5, 0.5, 0)).len(), resabs);
    // The edge (tool side 0) comes from outside the cuboid below its bottom face and goes in.
    EXPECT_EQ(r->right_rel[0], ssi_rel_outside);
    EXPECT_EQ(r->left_rel[0], ssi_rel_inside);
    // Index 1 belongs to the face, and a wire edge has no interior that the face could lie in.
    EXPECT_EQ(r->left_rel[1], ssi_rel_outside);
    EXPECT_EQ(r->right_rel[1], ssi_rel_outside);
    const face_face_int* p = meetings->tool_points->ff_list;
    ASSERT_EQ(count(p), 2);
    EXPECT_EQ(p->low_cont, cont_in);
    EXPECT_EQ(p->coedge_order, 1);
    EXPECT_EQ(p->coedge1, e->coedge());
    ASSERT_NE(p->low_int, nullptr);
    // The point refers to the very intersection stored in the edge's attribute for this face, not
    // to an equal copy. Both pointers are therefore valid only while that attribute lives.
    EXPECT_EQ(p->low_int, find_efint(e, bottom)->int_list());
    // The crossing is in the middle of the face, away from its boundary edges, so the face's side
    // gets no points.
    EXPECT_EQ(meetings->blank_points->ff_list, nullptr);
}

// The whole edge lies in z = 0 within the bottom face. It is passed as the blank this time, so its
// relations are at index 1 and its points are in `blank_points`, the reverse of the crossing test.
TEST_F(WireEdgeMeetings, WireEdgeInTheFaceIsACoincidentRun) {
    EDGE* e = wire_edge(position(0.2, 0.5, 0), position(0.8, 0.5, 0));
    meetings = wire_edge_face_meetings(e, NULL_REF, bottom, NULL_REF, /*edge_is_blank=*/1, box::infinite());
    ASSERT_NE(meetings, nullptr);
    EXPECT_EQ(meetings->next, nullptr);
    surf_surf_int* r = meetings->record;
    EXPECT_EQ(r->kind, 1);
    ASSERT_NE(r->cur, nullptr);
    // The run must cover the edge from end to end, so its parameter length is compared with the
    // edge's own.
    EXPECT_NEAR(r->end_param - r->start_param, e->end_param() - e->start_param(), 1e-9);
    EXPECT_EQ(r->left_rel[1], ssi_rel_coincident);
    EXPECT_EQ(r->right_rel[1], ssi_rel_coincident);
    EXPECT_EQ(r->left_rel[0], ssi_rel_outside);
    const face_face_int* p = meetings->blank_points->ff_list;
    ASSERT_EQ(count(p), 2);
    // The two points bracket the run. The first goes from out to on, the second from on to out,
    // and the inner sides agree.
    EXPECT_EQ(p->low_cont, cont_out);
    EXPECT_EQ(p->high_cont, cont_on);
    EXPECT_EQ(p->next->low_cont, cont_on);
    EXPECT_EQ(p->next->high_cont, cont_out);
    EXPECT_EQ(p->coedge_order, 0);
}

TEST_F(WireEdgeMeetings, RunInASplineFaceCarriesAParameterCurveOnIt) {
    // The four control points are the corners of the unit square in z = 0, listed with y running
    // fastest. With the knots 0 and 1 they span the same square as the cube's bottom face.
    const position net[] = {position(0, 0, 0), position(0, 1, 0), position(1, 0, 0), position(1, 1, 0)};
    const double knots[] = {0, 1};
    FACE* spline = nullptr;
    ASSERT_TRUE(api_mk_fa_spl_ctrlpts(1, 0, 0, 0, 2, 1, 0, 0, 0, 2, net, nullptr, 1e-9, 2, knots, 2, knots, 1e-9, spline)
                    .ok());
    // The parameter curve exists for the sake of a parametric surface, so the test stops here if
    // the face does not have one.
    ASSERT_TRUE(spline->geometry()->equation().parametric());
    EDGE* e = wire_edge(position(0.2, 0.5, 0), position(0.8, 0.5, 0));
    meetings = wire_edge_face_meetings(e, NULL_REF, spline, NULL_REF, /*edge_is_blank=*/0, box::infinite());
    ASSERT_NE(meetings, nullptr);
    surf_surf_int* r = meetings->record;
    EXPECT_EQ(r->kind, 1);
    EXPECT_EQ(r->pcurve1, nullptr);
    ASSERT_NE(r->pcurve2, nullptr);  // the face is the blank's
    // One parameter is used for both curves. The parameter curve gives a point in the surface's
    // parameters, the surface turns it into a position, and this must fall on the 3D curve at the
    // same parameter. Agreement shows that the two curves run in step and do not merely cover the
    // same path.
    const double mid = 0.5 * (e->start_param() + e->end_param());
    position on_surface;
    spline->geometry()->equation().eval(r->pcurve2->eval_position(mid), on_surface);
    EXPECT_LT((on_surface - r->cur->eval_position(mid)).len(), 10 * resfit);
    // The spline face belongs to no body that `TearDown` deletes, so it is lost here, after the
    // meetings and attributes that were made with it.
    delete_wire_meetings(meetings);
    meetings = nullptr;
    init_attrib_efint_list(0);
    spline->lose();
}

TEST_F(WireEdgeMeetings, CrossingWireEdgesMeetOnBothSides) {
    EDGE* tool_edge = wire_edge(position(-1, 0, 0), position(1, 0, 0));
    EDGE* blank_edge = wire_edge(position(0, -1, 0), position(0, 1, 0));
    meetings = wire_edge_edge_meetings(tool_edge, NULL_REF, blank_edge, NULL_REF, box::infinite());
    ASSERT_NE(meetings, nullptr);
    EXPECT_EQ(meetings->next, nullptr);
    surf_surf_int* r = meetings->record;
    ASSERT_NE(r->start_term, nullptr);
    EXPECT_LT((r->start_term->int_point - position(0, 0, 0)).len(), resabs);
    // Neither wire encloses anything, so both edges are outside before and after the crossing.
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(r->left_rel[side], ssi_rel_outside);
        EXPECT_EQ(r->right_rel[side], ssi_rel_outside);
    }
    // Unlike a face crossed in its middle, each of the two edges has a coedge to attach points to,
    // so both lists are filled.
    ASSERT_EQ(count(meetings->tool_points->ff_list), 2);
    ASSERT_EQ(count(meetings->blank_points->ff_list), 2);
    EXPECT_EQ(meetings->tool_points->ff_list->coedge1, tool_edge->coedge());
    EXPECT_EQ(meetings->blank_points->ff_list->coedge1, blank_edge->coedge());
}

// The relations just below and just above a single planted intersection point.
struct seeded_fault {
    curve_surf_rel low;
    curve_surf_rel high;
};

TEST_F(WireEdgeMeetings, SeededRunWithoutAnEndOrStartRaisesEdgeFaceCoin) {
    // In the first case coincidence begins at the point and nothing ends it; in the second it ends
    // there without having begun.
    const seeded_fault faults[] = {{curve_out, curve_coincident}, {curve_coincident, curve_out}};
    for (const seeded_fault& f : faults) {
        init_attrib_efint_list(1);
        EDGE* e = wire_edge(position(0.2, 0.5, 0), position(0.8, 0.5, 0));
        double t = 0.5 * (e->start_param() + e->end_param());
        auto* cs = new curve_surf_int(nullptr, position(0.5, 0.5, 0), t, f.low, f.high);
        // Low and high parameter are equal, so the record is a single point at the middle of the
        // edge, x = 0.5 between 0.2 and 0.8.
        cs->low_param = cs->high_param = t;
        // The attribute covers the edge's full parameter range and is in place before the call, so
        // the planted point is what the meeting code finds. Left to itself, this edge would give a
        // proper run with both ends, as in the coincident run test.
        new ATTRIB_EFINT(e, bottom, new edge_face_int(nullptr, e, cs), e->start_param(), e->end_param());
        EXPECT_EQ(raised([&] { wire_edge_face_meetings(e, NULL_REF, bottom, NULL_REF, 0, box::infinite()); }),
                  boolean_error_code(EDGE_FACE_COIN));
    }
}

// The pair is skipped with a null result and a warning instead of an error. The warnings are
// cleared first so that the two expected ones are the whole list. An edge without a curve reports
// the same code as a face without a surface.
TEST_F(WireEdgeMeetings, MissingGeometryWarnsAndSkipsThePair) {
    EDGE* e = wire_edge(position(0.5, 0.5, -1), position(0.5, 0.5, 0.5));
    attrib_models m;
    init_warnings();
    EXPECT_EQ(wire_edge_face_meetings(e, NULL_REF, m.face(), NULL_REF, 0, box::infinite()), nullptr);
    EXPECT_EQ(wire_edge_edge_meetings(e, NULL_REF, m.keep(new EDGE(m.vertex(), m.vertex(1), nullptr)), NULL_REF,
                                      box::infinite()),
              nullptr);
    std::vector<err_mess_type> warnings = get_warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], boolean_error_code(FACE_NO_GEOMETRY));
    EXPECT_EQ(warnings[1], boolean_error_code(FACE_NO_GEOMETRY));
}

// A wire edge lying in a free square face [0,1]^2 and running to (`to`, 0.5); the face side of
// its run gets the point where it reaches the boundary edge x = 1, as the face-face code puts it.
TEST_F(WireEdgeMeetings, RunReachingAFreeEdgeGetsAChangePoint) {
    // With 1.0 the edge stops exactly on the boundary; with 1.5 it crosses the boundary and leaves
    // the face.
    const double ends[] = {1.0, 1.5};
    for (double to : ends) {
        init_attrib_efint_list(1);
        FACE* face = nullptr;
        ASSERT_TRUE(api_make_plface(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), face).ok());
        EDGE* e = wire_edge(position(0.5, 0.5, 0), position(to, 0.5, 0));
        delete_wire_meetings(meetings);
        meetings = wire_edge_face_meetings(e, NULL_REF, face, NULL_REF, 0, box::infinite());
        ASSERT_NE(meetings, nullptr);
        ASSERT_EQ(meetings->record->kind, 1);
        EDGE* boundary = nullptr;
        edge_face_int* crossing = nullptr;
        // The earlier call has left attributes on the face's edges, and the one that has an
        // intersection with `e` is the boundary reached. The loop is circular, so the walk ends
        // when it is about to return to its start.
        for (COEDGE* c = face->loop()->start(); boundary == nullptr; c = c->next()) {
            ATTRIB_EFINT* a = find_efint(c->edge(), e);
            if (a != nullptr && a->int_list() != nullptr) {
                boundary = c->edge();
                crossing = a->int_list();
            }
            if (c->next() == face->loop()->start()) break;
        }
        ASSERT_NE(crossing, nullptr) << to;
        EXPECT_LT((crossing->int_point - position(1, 0.5, 0)).len(), resabs);
        // The face side's point is made by hand: in before the boundary, out after it. It refers
        // to the crossing found above, and the search below works from it.
        auto* leaving = new face_face_int(0.5, crossing, boundary->coedge(), cont_in, 1);
        leaving->high_cont = cont_out;
        meetings->blank_points->ff_list = leaving;

        wire_meeting* extra = find_free_edge_change_points(meetings, face, 0, ssi_rel_outside);
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(extra->next, nullptr);
        EXPECT_EQ(extra->record->right_rel[0], ssi_rel_unknown);
        EXPECT_EQ(extra->record->left_rel[0], ssi_rel_outside);
        EXPECT_EQ(extra->record->left_rel[1], ssi_rel_outside);
        ASSERT_EQ(count(extra->blank_points->ff_list), 2);
        // The new meeting reuses the boundary's own intersection on the face side. The edge's side
        // has its two points too, but no intersection yet; attaching one is the next step.
        EXPECT_EQ(extra->blank_points->ff_list->low_int, crossing);
        EXPECT_EQ(extra->blank_points->ff_list->coedge1, boundary->coedge());
        ASSERT_EQ(count(extra->tool_points->ff_list), 2);
        EXPECT_EQ(extra->tool_points->ff_list->low_int, nullptr);

        if (to == 1.0) {
            // The edge ends at (1, 0.5, 0), so it has an intersection with the face there.
            // Attaching puts that one object on both sides of the change: the low side of the
            // first point and the high side of the next.
            attach_change_point_records(e, face, extra, 0);
            edge_face_int* at_end = extra->tool_points->ff_list->low_int;
            ASSERT_NE(at_end, nullptr);
            EXPECT_LT((at_end->int_point - position(1, 0.5, 0)).len(), resabs);
            EXPECT_EQ(extra->tool_points->ff_list->next->high_int, at_end);
        } else {
            // The edge runs on past the boundary: no record of its own stands at the point.
            EXPECT_EQ(raised([&] { attach_change_point_records(e, face, extra, 0); }),
                      boolean_error_code(EDGE_FACE_COIN));
        }
        // Both chains go while the crossing they refer to still exists; after them the attribute
        // list is closed, and the free face is lost last.
        delete_wire_meetings(extra);
        delete_wire_meetings(meetings);
        meetings = nullptr;
        init_attrib_efint_list(0);
        face->lose();
    }
}

}  // namespace
