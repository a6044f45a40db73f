// Points where intersection curves cross a face's boundary: containment on entering and
// leaving, and the merging of a point two coedges report at a corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/ssi_boundary.hxx"
#include "solcore/cone.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "ssi_test_support.hxx"

namespace {

// The face [0, 4] x [0, 2] at z = 0, normal +z, its loop counterclockwise from the origin.
class FaceBoundary : public ::testing::Test {
protected:
    void SetUp() override {
        initialize_kernel();
        const double corners[4][2] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
        std::vector<VERTEX*> vertices;
        for (auto& c : corners) vertices.push_back(new VERTEX(new APOINT(position(c[0], c[1], 0))));
        for (int i = 0; i < 4; ++i) {
            position a = vertices[i]->geometry()->coords(), b = vertices[(i + 1) % 4]->geometry()->coords();
            // The bottom edge may run against the loop, (4, 0) to (0, 0) on a curve along +x.
            const bool reversed = i == 0 && reversed_bottom_;
            EDGE* e = reversed ? new EDGE(vertices[1], vertices[0], new STRAIGHT(straight(a, normalise(b - a))), REVERSED)
                               : new EDGE(vertices[i], vertices[(i + 1) % 4], new STRAIGHT(straight(a, normalise(b - a))), FORWARD);
            coedges_.push_back(new COEDGE(e, reversed ? REVERSED : FORWARD, coedges_.empty() ? nullptr : coedges_.back(), nullptr));
        }
        coedges_.back()->set_next(coedges_.front());
        coedges_.front()->set_previous(coedges_.back());
        face_ = new FACE(new LOOP(coedges_.front()), nullptr, new PLANE(floor_), FORWARD);
    }
    void TearDown() override {
        face_->lose();
        flush_lost_entities();
        terminate_kernel();
    }

    // The curves where the floor meets the plane through `root` with normal `n`, and the
    // points of each coedge's crossings (at the given edge parameters) added to their lists.
    struct result {
        ssi_list curves;
        std::unique_ptr<ff_header> headers;
        std::vector<std::unique_ptr<edge_face_int>> records;
        explicit result(surf_surf_int* c) : curves(c) {}
    };
    // With `moved`, the face is taken through that transform and `root` is in the moved space.
    std::unique_ptr<result> cross(const position& root, const vector& n,
                                  const std::vector<std::pair<int, double>>& hits, const transf* moved = nullptr) {
        plane cut(root, unit_vector(n));
        auto r = std::make_unique<result>(int_surf_surf(floor_, nullptr, moved, cut, nullptr, nullptr, region_));
        r->headers = std::make_unique<ff_header>();
        for (auto [coedge, param] : hits) {
            position p;
            coedges_[coedge]->edge()->geometry()->equation().eval(param, p);
            if (moved != nullptr) p = moved->transform(p);
            r->records.push_back(std::make_unique<edge_face_int>(nullptr, coedges_[coedge]->edge(),
                                                                 new curve_surf_int(nullptr, p, param, curve_unknown, curve_unknown)));
            edge_ff_int(r->records.back().get(), coedges_[coedge], moved, r->curves.head, r->headers.get(), 0, region_);
        }
        r->headers->ff_list = merge_ff_list(r->headers->ff_list, r->curves.head, moved);
        return r;
    }
    // The curves where the floor meets `cut`, the first trimmed to the face into `header`.
    std::unique_ptr<ssi_list> trim_floor_line(const surface& cut, ff_header& header) {
        auto line = std::make_unique<ssi_list>(int_surf_surf(floor_, nullptr, nullptr, cut, nullptr, nullptr, region_));
        if (line->head) trim_line_to_face(face_, nullptr, floor_, line->head, &header, cut);
        return line;
    }
    static std::vector<face_face_int*> points(const ff_header& h) {
        std::vector<face_face_int*> out;
        for (face_face_int* p = h.ff_list; p; p = p->next) out.push_back(p);
        return out;
    }

    bool reversed_bottom_ = false;
    plane floor_{position(0, 0, 0), unit_vector(0, 0, 1)};
    box region_{position(-5, -5, -5), position(5, 5, 5)};
    std::vector<COEDGE*> coedges_;
    FACE* face_ = nullptr;
};

TEST_F(FaceBoundary, LineAcrossTheFaceEntersAndLeaves) {
    // x = 1 runs along +y (floor normal x cut normal): in across the bottom edge, out across the top.
    auto r = cross(position(1, 0, 0), vector(1, 0, 0), {{2, 3.0}, {0, 1.0}});
    ASSERT_EQ(r->curves.count(), 1);
    std::vector<face_face_int*> p = points(*r->headers);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_LT(p[0]->param, p[1]->param);
    EXPECT_NEAR(p[0]->int_point.y(), 0.0, 1e-12);
    EXPECT_EQ(p[0]->low_cont, cont_out);
    EXPECT_EQ(p[0]->high_cont, cont_in);
    EXPECT_EQ(p[0]->coedge1, coedges_[0]);
    EXPECT_EQ(p[1]->low_cont, cont_in);
    EXPECT_EQ(p[1]->high_cont, cont_out);
    EXPECT_EQ(p[1]->coedge1, coedges_[2]);
}

TEST_F(FaceBoundary, PointsAtACornerMergeWithTheCornersContainment) {
    struct corner_case {
        vector normal;            // of the cutting plane through the origin
        containment low, high;    // of the merged point at the origin
    };
    // Through the corner into the face along the diagonal, and grazing the corner from outside.
    const corner_case cases[] = {{vector(1, -1, 0), cont_out, cont_in}, {vector(1, 1, 0), cont_out, cont_out}};
    for (const corner_case& c : cases) {
        // The origin ends coedge 3 (at its parameter 2) and starts coedge 0 (at 0).
        auto r = cross(position(0, 0, 0), c.normal, {{0, 0.0}, {3, 2.0}});
        std::vector<face_face_int*> p = points(*r->headers);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0]->low_cont, c.low);
        EXPECT_EQ(p[0]->high_cont, c.high);
        EXPECT_EQ(p[0]->coedge1, coedges_[3]);
        EXPECT_EQ(p[0]->coedge2, coedges_[0]);
    }
}

TEST_F(FaceBoundary, PointsAtACornerOfAMovedFaceMerge) {
    // The corner is found at the vertex taken through the face's transform.
    transf moved = translate_transf(vector(2, 1, 0));
    auto r = cross(position(2, 1, 0), vector(1, -1, 0), {{0, 0.0}, {3, 2.0}}, &moved);
    std::vector<face_face_int*> p = points(*r->headers);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0]->low_cont, cont_out);
    EXPECT_EQ(p[0]->high_cont, cont_in);
    EXPECT_EQ(p[0]->coedge1, coedges_[3]);
    EXPECT_EQ(p[0]->coedge2, coedges_[0]);
}

// The bottom edge lies in the cutting plane y = 0 over its whole length; a region holding only
// the middle of the edge still gives the curve the stretch's two ends, on between them.
TEST_F(FaceBoundary, StretchEndsOutsideTheBoxAreKeptWhenTheStretchCrossesIt) {
    plane cut(position(0, 0, 0), unit_vector(0, 1, 0));
    ssi_list curves(int_surf_surf(floor_, nullptr, nullptr, cut, nullptr, nullptr, region_));
    ASSERT_EQ(curves.count(), 1);
    EDGE* bottom = coedges_[0]->edge();
    auto record = [&](double t, curve_surf_rel low, curve_surf_rel high) {
        return std::make_unique<edge_face_int>(nullptr, bottom, new curve_surf_int(nullptr, position(t, 0, 0), t, low, high));
    };
    for (bool coincident : {true, false}) {
        std::unique_ptr<edge_face_int> start = record(0, curve_unknown, coincident ? curve_coincident : curve_in);
        std::unique_ptr<edge_face_int> end = record(4, coincident ? curve_coincident : curve_out, curve_unknown);
        start->next = end.get();
        ff_header header;
        const box middle(position(1, -1, -1), position(2, 1, 1));
        edge_ff_int(start.get(), coedges_[0], nullptr, curves.head, &header, 0, middle);
        std::vector<face_face_int*> p = points(header);
        if (!coincident) {
            // Crossings outside the box are dropped as before.
            EXPECT_TRUE(p.empty());
            continue;
        }
        ASSERT_EQ(p.size(), 2u);
        std::vector<double> xs{p[0]->int_point.x(), p[1]->int_point.x()};
        std::sort(xs.begin(), xs.end());
        EXPECT_NEAR(xs[0], 0, 1e-9);
        EXPECT_NEAR(xs[1], 4, 1e-9);
        for (face_face_int* q : p) EXPECT_TRUE(q->low_cont == cont_on || q->high_cont == cont_on);
    }
}

// A meeting at a point (a record without a curve, its terminator at the point): a boundary
// record there stands for the point, at the record's start parameter, with unknown
// containments (a point has no direction); a record elsewhere adds nothing.
TEST_F(FaceBoundary, BoundaryRecordAtAPointMeetingStandsForThePoint) {
    EDGE* bottom = coedges_[0]->edge();
    for (double x : {1.0, 3.0}) {
        auto* term = new surf_surf_term(position(1, 0, 0), par_pos(), par_pos());
        ssi_list meeting(new surf_surf_int(nullptr, nullptr, term, term));
        meeting.head->start_param = meeting.head->end_param = 0.5;
        auto record = std::make_unique<edge_face_int>(nullptr, bottom,
                                                      new curve_surf_int(nullptr, position(x, 0, 0), x, curve_out, curve_out));
        ff_header header;
        edge_ff_int(record.get(), coedges_[0], nullptr, meeting.head, &header, 0, region_);
        std::vector<face_face_int*> p = points(header);
        if (x != 1.0) {
            EXPECT_TRUE(p.empty());
            continue;
        }
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0]->param, 0.5);
        EXPECT_EQ(p[0]->low_int, record.get());
        EXPECT_EQ(p[0]->coedge1, coedges_[0]);
        EXPECT_EQ(p[0]->low_cont, cont_unknown);
        EXPECT_EQ(p[0]->high_cont, cont_unknown);
    }
}

TEST_F(FaceBoundary, RecordsOffTheCurvesOrOutsideTheBoxAddNothing) {
    // The curve x = 1 does not pass the bottom edge's point at x = 3.
    auto off = cross(position(1, 0, 0), vector(1, 0, 0), {{0, 3.0}});
    EXPECT_TRUE(points(*off->headers).empty());
    region_ = box(position(-5, 1, -5), position(5, 5, 5));
    auto outside = cross(position(1, 0, 0), vector(1, 0, 0), {{0, 1.0}});
    EXPECT_TRUE(points(*outside->headers).empty());
}

}  // namespace

namespace {

TEST_F(FaceBoundary, EdgeListsLearnTheOtherFacesPointsOnThem) {
    // The bottom edge holds a record at x = 3; the other face's points at (1, 0) (on the edge,
    // new), (3, 0) (already known) and (1, 1) (off the edge).
    EDGE* bottom = coedges_[0]->edge();
    edge_face_int* list = new edge_face_int(nullptr, bottom, new curve_surf_int(nullptr, position(3, 0, 0), 3.0, curve_unknown, curve_unknown));
    face_face_int on_edge, known, off_edge;
    on_edge.int_point = position(1, 0, 0);
    known.int_point = position(3, 0, 0);
    off_edge.int_point = position(1, 1, 0);
    on_edge.next = &known;
    known.next = &off_edge;
    EXPECT_EQ(expand_ef_int_list(list, &on_edge, nullptr), 1);
    ASSERT_NE(list->next, nullptr);
    EXPECT_NEAR(list->param, 1.0, 1e-12);
    EXPECT_EQ(list->edge, bottom);
    EXPECT_NEAR(list->next->param, 3.0, 1e-12);
    EXPECT_EQ(list->next->next, nullptr);
    // Nothing more to learn the second time.
    EXPECT_EQ(expand_ef_int_list(list, &on_edge, nullptr), 0);
    while (list) {
        edge_face_int* next = list->next;
        delete list;
        list = next;
    }
}

}  // namespace

namespace {

TEST_F(FaceBoundary, LineTrimmedToTheFace) {
    plane cut(position(1, 0, 0), unit_vector(1, 0, 0));
    {
        ff_header header;
        std::unique_ptr<ssi_list> line = trim_floor_line(cut, header);
        ASSERT_EQ(line->count(), 1);
        std::vector<face_face_int*> p = points(header);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(p[0]->int_point.y(), 0.0, 1e-9);
        EXPECT_EQ(p[0]->low_cont, cont_out);
        EXPECT_EQ(p[0]->high_cont, cont_in);
        EXPECT_NEAR(p[1]->int_point.y(), 2.0, 1e-9);
        EXPECT_EQ(p[1]->high_cont, cont_out);
        EXPECT_EQ(p[0]->low_int, nullptr);
    }
    {
        // A piece of the line from (1, 0.5) inside the face to (1, 3) outside it, made as a
        // blend makes its spring lines (curve and terminators only): its range comes from the
        // terminators; the start terminator (the curve begins there, inside) and the crossing
        // of the top edge.
        auto* start = new surf_surf_term(position(1, 0.5, 0), par_pos(), par_pos());
        auto* end = new surf_surf_term(position(1, 3, 0), par_pos(), par_pos());
        ssi_list line(new surf_surf_int(new straight(position(1, 0, 0), unit_vector(0, 1, 0)), nullptr, start, end));
        EXPECT_NEAR(line.head->start_param, 0.5, 1e-12);
        EXPECT_NEAR(line.head->end_param, 3.0, 1e-12);
        ff_header header;
        trim_line_to_face(face_, nullptr, floor_, line.head, &header, cut);
        std::vector<face_face_int*> p = points(header);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_NEAR(p[0]->param, 0.5, 1e-12);
        EXPECT_EQ(p[0]->low_cont, cont_out);
        EXPECT_EQ(p[0]->coedge1, nullptr);
        EXPECT_EQ(p[0]->high_cont, cont_in);
        EXPECT_NEAR(p[1]->param, 2.0, 1e-9);
        EXPECT_EQ(p[1]->low_cont, cont_in);
        EXPECT_EQ(p[1]->high_cont, cont_out);
    }
}

}  // namespace

namespace {

TEST_F(FaceBoundary, LoopCrossingsAlongAKnownCircle) {
    // The cylinder of radius 1.5 about (2, 1) meets the floor in a circle that crosses the
    // bottom and the top edge twice each: four crossings, alternately entering and leaving.
    cone cyl(position(2, 1, 0), unit_vector(0, 0, 1), vector(1.5, 0, 0), 1.0, 0.0, 1.0);
    ssi_list circle(int_surf_surf(floor_, nullptr, nullptr, cyl, nullptr, nullptr, region_));
    ASSERT_EQ(circle.count(), 1);
    face_face_int* list = int_loop_surf(face_->loop(), nullptr, cyl, circle.head, region_);
    std::vector<face_face_int*> p;
    for (face_face_int* q = list; q; q = q->next) p.push_back(q);
    ASSERT_EQ(p.size(), 4u);
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(std::fabs(p[i]->int_point.x() - 2.0), std::sqrt(1.25), 1e-9);
        EXPECT_NE(p[i]->low_cont, p[i]->high_cont);
        if (i + 1 < p.size()) {
            EXPECT_LT(p[i]->param, p[i + 1]->param);
            EXPECT_EQ(p[i]->high_cont, p[i + 1]->low_cont);
        }
        ASSERT_NE(p[i]->coedge1, nullptr);
        EXPECT_EQ(p[i]->coedge1->loop(), face_->loop());
    }
    delete_face_face_ints(list);
}

}  // namespace

namespace {

// The line y = 0 in the floor runs along the bottom edge: a stretch from corner to corner,
// starting (off, on) and ending (on, off) in curve order, with the tangency of a curve running
// against that coedge (the line runs along floor normal x plane normal = -x).
TEST_F(FaceBoundary, StretchAlongAnEdgeStartsAndEndsOnIt) {
    ff_header header;
    std::unique_ptr<ssi_list> line = trim_floor_line(plane(position(0, 0, 0), unit_vector(0, 1, 0)), header);
    ASSERT_EQ(line->count(), 1);
    vector along;
    position at;
    line->head->cur->eval(0.0, at, &along);
    ASSERT_LT(along.x(), 0.0);
    std::vector<face_face_int*> p = points(header);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NEAR(p[0]->int_point.x(), 4.0, 1e-9);
    EXPECT_NEAR(p[1]->int_point.x(), 0.0, 1e-9);
    EXPECT_NE(p[0]->low_cont, cont_on);
    EXPECT_EQ(p[0]->high_cont, cont_on);
    EXPECT_EQ(p[1]->low_cont, cont_on);
    EXPECT_NE(p[1]->high_cont, cont_on);
    // Against the coedge: coedge2 before the point, coedge1 after it; the bottom edge is the
    // coedge run along, after the first point and before the second.
    for (face_face_int* q : p) EXPECT_EQ(q->coedge_order, 2);
    EXPECT_EQ(p[0]->coedge1, coedges_[0]);
    EXPECT_EQ(p[1]->coedge2, coedges_[0]);
    // At each corner: the coedge running into the vertex first, the one leaving it second.
    EXPECT_EQ(p[0]->coedge2, coedges_[1]);
    EXPECT_EQ(p[1]->coedge1, coedges_[3]);
    EXPECT_NEAR(p[0]->edge_param, 4.0, 1e-9);
    EXPECT_NEAR(p[0]->edge_param2, 0.0, 1e-9);
}

TEST_F(FaceBoundary, CornersOfAStretchRunAgainstTheLoopKeepTheEdgeRecordBeforeThem) {
    // The curve y = 0 runs along -x, against the bottom coedge: at (4, 0) it comes along the
    // right-hand coedge (outgoing in loop order) and at (0, 0) along the bottom one.
    plane cut(position(0, 0, 0), unit_vector(0, 1, 0));
    ssi_list curves(int_surf_surf(floor_, nullptr, nullptr, cut, nullptr, nullptr, region_));
    ASSERT_EQ(curves.count(), 1);
    ff_header header;
    struct hit {
        int coedge;
        double param;
        curve_surf_rel low, high;
    };
    const hit hits[] = {{0, 0.0, curve_out, curve_coincident}, {0, 4.0, curve_coincident, curve_out},
                        {1, 0.0, curve_unknown, curve_out}, {3, 2.0, curve_out, curve_unknown}};
    std::vector<std::unique_ptr<edge_face_int>> records;
    for (const hit& h : hits) {
        position p;
        coedges_[h.coedge]->edge()->geometry()->equation().eval(h.param, p);
        records.push_back(std::make_unique<edge_face_int>(nullptr, coedges_[h.coedge]->edge(),
                                                          new curve_surf_int(nullptr, p, h.param, h.low, h.high)));
    }
    records[0]->next = records[1].get();
    edge_ff_int(records[0].get(), coedges_[0], nullptr, curves.head, &header, 0, region_);
    edge_ff_int(records[2].get(), coedges_[1], nullptr, curves.head, &header, 0, region_);
    edge_ff_int(records[3].get(), coedges_[3], nullptr, curves.head, &header, 0, region_);
    records[0]->next = nullptr;
    header.ff_list = merge_ff_list(header.ff_list, curves.head, nullptr);
    std::vector<face_face_int*> p = points(header);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0]->coedge_order, 2);
    EXPECT_EQ(p[0]->high_cont, cont_on);
    // After (4, 0) the curve runs along the bottom edge: its record governs after the point.
    EXPECT_EQ(p[0]->high_int, records[1].get());
    EXPECT_EQ(p[0]->low_int, records[2].get());
    // Before (0, 0) it ran along the bottom edge too.
    EXPECT_EQ(p[1]->low_int, records[0].get());
    EXPECT_EQ(p[1]->high_int, records[3].get());
}

TEST_F(FaceBoundary, AnEdgesEndRecordCoincidentOnBothSidesSaysNothingPastTheEnd) {
    // The bottom edge lies in the cutting plane y = 0 up to its end at (4, 0), where its record
    // is coincident on both sides: nothing of the edge lies past the end, so the curve (running
    // along -x, against the edge) is on the edge after the point and unknown before it; it was
    // taken to run along the edge on both sides, and so along the next coedge past the vertex.
    plane cut(position(0, 0, 0), unit_vector(0, 1, 0));
    ssi_list curves(int_surf_surf(floor_, nullptr, nullptr, cut, nullptr, nullptr, region_));
    ASSERT_EQ(curves.count(), 1);
    ff_header header;
    edge_face_int record(nullptr, coedges_[0]->edge(),
                         new curve_surf_int(nullptr, position(4, 0, 0), 4.0, curve_coincident, curve_coincident));
    edge_ff_int(&record, coedges_[0], nullptr, curves.head, &header, 0, region_);
    std::vector<face_face_int*> p = points(header);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0]->low_cont, cont_unknown);
    EXPECT_EQ(p[0]->high_cont, cont_on);
    EXPECT_EQ(p[0]->coedge_order, 2);
}

// A crossing inside one edge names that coedge twice, with one edge parameter.
TEST_F(FaceBoundary, CrossingInsideAnEdgeHasOneCoedgeAndOneParameter) {
    ff_header header;
    std::unique_ptr<ssi_list> line = trim_floor_line(plane(position(1, 0, 0), unit_vector(1, 0, 0)), header);
    std::vector<face_face_int*> p = points(header);
    ASSERT_EQ(p.size(), 2u);
    for (face_face_int* q : p) {
        EXPECT_EQ(q->coedge1, q->coedge2);
        EXPECT_EQ(q->edge_param, q->edge_param2);
        EXPECT_EQ(q->coedge_order, 1);
    }
    EXPECT_NEAR(p[0]->edge_param, 1.0, 1e-9);  // on the bottom edge, from (0, 0)
    EXPECT_NEAR(p[1]->edge_param, 3.0, 1e-9);  // on the top edge, from (4, 2)
}

// Circles that touch the bottom edge from outside and from inside the face: an isolated touch
// keeps one containment on both sides.
TEST_F(FaceBoundary, IsolatedTouchKeepsOneContainment) {
    struct touch_case {
        double centre_y;
        containment side;
    };
    for (const touch_case& c : {touch_case{-1.0, cont_out}, touch_case{1.0, cont_in}}) {
        SCOPED_TRACE(c.centre_y);
        ff_header header;
        std::unique_ptr<ssi_list> circle =
            trim_floor_line(cone(position(2, c.centre_y, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0), header);
        ASSERT_EQ(circle->count(), 1);
        std::vector<face_face_int*> p = points(header);
        ASSERT_GE(p.size(), 1u);
        for (face_face_int* q : p) {
            EXPECT_EQ(q->low_cont, c.side);
            EXPECT_EQ(q->high_cont, c.side);
            EXPECT_EQ(q->coedge_order, 1);
        }
    }
}

// A cylinder of radius 1 lying on the floor along x = 1 touches it along the whole line: the
// face's bottom and top edges, which the line crosses, touch the cylinder there too, so their
// tangent relations tell nothing of the line's side and the crossing decides, in across the
// bottom edge and out across the top. A record of crossing surfaces with the same relations
// is an isolated touch, which keeps one containment (unknown without the other surface).
TEST_F(FaceBoundary, TouchingSurfacesAreEnteredAndLeftAcrossTheEdgesTheyTouch) {
    for (bool touching : {true, false}) {
        SCOPED_TRACE(touching);
        auto* line = new surf_surf_int(new straight(position(1, 0, 0), unit_vector(0, 1, 0)), nullptr, nullptr, nullptr);
        line->start_param = -5;
        line->end_param = 5;
        line->tangent = touching;
        ssi_list curves(line);
        ff_header header;
        std::vector<std::unique_ptr<edge_face_int>> records;
        for (auto [coedge, param] : {std::pair{0, 1.0}, std::pair{2, 3.0}}) {
            position at;
            coedges_[coedge]->edge()->geometry()->equation().eval(param, at);
            records.push_back(std::make_unique<edge_face_int>(
                nullptr, coedges_[coedge]->edge(), new curve_surf_int(nullptr, at, param, curve_out_tangent, curve_out_tangent)));
            edge_ff_int(records.back().get(), coedges_[coedge], nullptr, curves.head, &header, 0, region_);
        }
        header.ff_list = merge_ff_list(header.ff_list, curves.head, nullptr);
        std::vector<face_face_int*> p = points(header);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0]->low_cont, touching ? cont_out : cont_unknown);
        EXPECT_EQ(p[0]->high_cont, touching ? cont_in : cont_unknown);
        EXPECT_EQ(p[1]->low_cont, touching ? cont_in : cont_unknown);
        EXPECT_EQ(p[1]->high_cont, touching ? cont_out : cont_unknown);
    }
}

// Two points of one place on coedges that do not meet there (a curve crossing a seam, where the
// face's boundary passes twice) stay two points, the one leaving the face first.
TEST_F(FaceBoundary, CrossingsOfOnePlaceOnUnrelatedCoedgesStayTwo) {
    auto* entering = new face_face_int(1.0, nullptr, coedges_[0], cont_unknown, 1);
    entering->low_cont = cont_out;
    entering->high_cont = cont_in;
    auto* leaving = new face_face_int(1.0 + 1e-9, nullptr, coedges_[2], cont_unknown, 1);
    leaving->low_cont = cont_in;
    leaving->high_cont = cont_out;
    entering->int_point = leaving->int_point = position(2, 1, 0);
    entering->next = leaving;
    face_face_int* merged = merge_ff_list(entering, nullptr, nullptr);
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(merged->next, nullptr);
    EXPECT_EQ(merged->coedge1, coedges_[2]);
    EXPECT_EQ(merged->next->coedge1, coedges_[0]);
    EXPECT_LE(merged->param, merged->next->param);
    EXPECT_EQ(merged->next->next, nullptr);
    delete_face_face_ints(merged);
}

// A curve nearly tangent to the bottom edge crosses it once (the edge's own crossing, with its
// parameter bracket) and comes within resabs of it 2.6e-6 along, where the edge learnt the
// point from the other face's lists: both would enter. Inside the bracket the learnt point is a
// touch on the side of the stretch it lies in (before the crossing, outside; after it,
// inside); beyond the bracket, or with a crossing back between the two, it stays a crossing of
// its own.
TEST_F(FaceBoundary, LearntPointInsideAnOwnCrossingsBracketTouches) {
    struct trial {
        double learnt_at;  // edge parameter; the own crossing is at 1, its bracket [0.99, 1.01]
        bool back_between;  // a point leaving the face at 1 + 2.6e-6
        containment low, high;
    };
    for (const trial& t : {trial{1.0 - 2.6e-6, false, cont_out, cont_out}, trial{1.0 + 2.6e-6, false, cont_in, cont_in},
                           trial{0.98, false, cont_out, cont_in}, trial{1.0 + 5.2e-6, true, cont_out, cont_in}}) {
        SCOPED_TRACE(t.learnt_at);
        auto* crossed = new curve_surf_int(nullptr, position(1, 0, 0), 1.0, curve_out, curve_in);
        crossed->low_param = 0.99;
        crossed->high_param = 1.01;
        edge_face_int own(nullptr, coedges_[0]->edge(), crossed);
        edge_face_int learnt(nullptr, coedges_[0]->edge(),
                             new curve_surf_int(nullptr, position(t.learnt_at, 0, 0), t.learnt_at, curve_unknown, curve_unknown));
        edge_face_int back_record(nullptr, coedges_[0]->edge(),
                                  new curve_surf_int(nullptr, position(1.0 + 2.6e-6, 0, 0), 1.0 + 2.6e-6, curve_in, curve_out));
        auto* a = new face_face_int(1.0, &own, coedges_[0], cont_out, 1);
        auto* b = new face_face_int(t.learnt_at, &learnt, coedges_[0], cont_out, 1);
        a->high_cont = b->high_cont = cont_in;
        a->next = b;
        if (t.back_between) {
            auto* back = new face_face_int(1.0 + 2.6e-6, &back_record, coedges_[0], cont_in, 1);
            back->high_cont = cont_out;
            b->next = back;
        }
        face_face_int* merged = merge_ff_list(a, nullptr, nullptr);
        const face_face_int* l = nullptr;
        const face_face_int* o = nullptr;
        int count = 0;
        for (const face_face_int* p = merged; p != nullptr; p = p->next, ++count) {
            if (p->low_int == &learnt) l = p;
            if (p->low_int == &own) o = p;
        }
        EXPECT_EQ(count, t.back_between ? 3 : 2);
        ASSERT_NE(l, nullptr);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(l->low_cont, t.low);
        EXPECT_EQ(l->high_cont, t.high);
        EXPECT_EQ(o->low_cont, cont_out);
        EXPECT_EQ(o->high_cont, cont_in);
        delete_face_face_ints(merged);
    }
}

}  // namespace

namespace {

class FaceBoundaryReversedEdge : public FaceBoundary {
protected:
    void SetUp() override {
        reversed_bottom_ = true;
        FaceBoundary::SetUp();
    }
};

// The bottom edge runs from (4, 0) to (0, 0) (range [-4, 0]) with its coedge reversed: the
// crossing at x = 1 is found, at the edge parameter -1, entering the face.
TEST_F(FaceBoundaryReversedEdge, CrossingOfAReversedEdgeHasItsEdgeParameter) {
    ASSERT_EQ(coedges_[0]->edge()->sense(), REVERSED);
    ASSERT_NEAR(coedges_[0]->edge()->start_param(), -4.0, 1e-12);
    ff_header header;
    std::unique_ptr<ssi_list> line = trim_floor_line(plane(position(1, 0, 0), unit_vector(1, 0, 0)), header);
    std::vector<face_face_int*> p = points(header);
    ASSERT_EQ(p.size(), 2u);
    face_face_int* bottom = std::fabs(p[0]->int_point.y()) < 1e-9 ? p[0] : p[1];
    face_face_int* top = bottom == p[0] ? p[1] : p[0];
    EXPECT_EQ(bottom->coedge1, coedges_[0]);
    EXPECT_NEAR(bottom->edge_param, -1.0, 1e-9);
    EXPECT_NEAR(bottom->edge_param2, -1.0, 1e-9);
    EXPECT_NEAR(top->edge_param, 3.0, 1e-9);
    // Along the line the curve enters across the bottom and leaves across the top, whichever
    // way it runs.
    const bool upwards = bottom == p[0];
    EXPECT_EQ(bottom->low_cont, upwards ? cont_out : cont_in);
    EXPECT_EQ(bottom->high_cont, upwards ? cont_in : cont_out);
    EXPECT_EQ(top->low_cont, upwards ? cont_in : cont_out);
}

}  // namespace
