#include "meshor_test_support.hxx"

#include "meshor.hxx"
#include "curvix/bs2_curve.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/element_mesh.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <cmath>
#include <vector>
#include "pipeline/edge_discretise.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

// Edges on straight lines and ellipses in the xy plane, lost at the end.
struct edge_models : attribute_models {
    EDGE* line(const position& a, const position& b) {
        return keep(new EDGE(new VERTEX(new APOINT(a)), new VERTEX(new APOINT(b)),
                             make_curve(straight(a, unit_vector(b - a)))));
    }
    // The arc of an ellipse about the origin from angle 0 to the given angle (a whole turn: a
    // closed edge on one vertex).
    EDGE* arc(double radius, double angle, double ratio = 1.0, REVBIT sense = FORWARD) {
        CURVE* c = make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(radius, 0, 0), ratio));
        VERTEX* a = new VERTEX(new APOINT(radius, 0, 0));
        if (angle >= 2 * pi) return keep(new EDGE(a, a, c, sense));
        VERTEX* b = new VERTEX(new APOINT(c->equation().eval_position(angle)));
        return sense == FORWARD ? keep(new EDGE(a, b, c, sense)) : keep(new EDGE(b, a, c, sense));
    }
};

// The ring of the edge, head first.
std::vector<YF_POINT*> ring(EDGE* edge) {
    std::vector<YF_POINT*> points;
    YF_POINT *first = nullptr, *last = nullptr;
    if (!YF_POINT::find(edge, 0, first, last)) return points;
    YF_POINT* p = first;
    do {
        points.push_back(p);
        p = p->next();
    } while (p != first && points.size() < (1u << 20));
    return points;
}

int segments(EDGE* edge) { return static_cast<int>(ring(edge).size()) - 1; }

bool warned(err_mess_type code) {
    for (err_mess_type w : get_warnings())
        if (w == code) return true;
    return false;
}

struct count_case {
    const char* name;
    double radius;  // 0: a straight edge of length 10
    double angle;
    double stol, hmax, ntol;
    int expected;
};

TEST(EdgeDiscretise, SegmentCountsOfLinesAndCircles) {
    const count_case cases[] = {
        {"line without tolerances", 0, 0, 0, 0, 15, 1},
        {"line of 10 with maximum 3", 0, 0, 0, 3, 0, 4},
        {"full circle without tolerances", 1, 2 * pi, 0, 0, 0, 5},
        {"half circle", 1, pi, 0, 0, 0, 3},
        {"quarter circle", 1, pi / 2, 0, 0, 0, 2},
        {"full circle, normal 15", 1, 2 * pi, 0, 0, 15, 24},
        {"full circle, normal 90 is 89", 1, 2 * pi, 0, 0, 90, 5},
        {"radius 10, surface 0.01", 10, 2 * pi, 0.01, 0, 0, 71},
        {"normal 0.5 is used as 1", 1, 2 * pi, 0, 0, 0.5, 360},
        {"radius 2, maximum length 1", 2, 2 * pi, 0, 1, 0, 13},
    };
    for (const count_case& c : cases) {
        edge_models m;
        EDGE* e = c.radius == 0 ? m.line(position(0, 0, 0), position(10, 0, 0)) : m.arc(c.radius, c.angle);
        int id = 0;
        yf_mark_edge_to_tol(e, id, c.stol, c.hmax, c.ntol);
        EXPECT_EQ(segments(e), c.expected) << c.name;
    }
}

TEST(EdgeDiscretise, PointsCarryRunningIdsCurveParametersAndPositions) {
    edge_models m;
    EDGE* a = m.line(position(0, 0, 0), position(10, 0, 0));
    EDGE* b = m.arc(1, pi, 1.0, REVERSED);
    int id = 7;
    yf_mark_edge_to_tol(a, id, 0, 3, 0);
    yf_mark_edge_to_tol(b, id, 0, 0, 0);
    std::vector<YF_POINT*> pa = ring(a), pb = ring(b);
    ASSERT_EQ(pa.size(), 5u);
    ASSERT_EQ(pb.size(), 4u);
    unsigned long expected = 8;
    for (YF_POINT* p : pa) EXPECT_EQ(p->get_user_id(), expected++);
    for (YF_POINT* p : pb) EXPECT_EQ(p->get_user_id(), expected++);
    EXPECT_EQ(id, 16);
    EXPECT_NEAR(pa[1]->get_position().x(), 2.5, 1e-12);
    // The reversed edge runs from angle pi to 0: its curve parameters decrease.
    EXPECT_NEAR(pb.front()->get_parameter(), pi, 1e-9);
    EXPECT_NEAR(pb.back()->get_parameter(), 0, 1e-9);
    const curve& eq = b->geometry()->equation();
    for (size_t i = 0; i + 1 < pb.size(); ++i) {
        EXPECT_GT(pb[i]->get_parameter(), pb[i + 1]->get_parameter());
        EXPECT_NEAR((pb[i]->get_position() - eq.eval_position(pb[i]->get_parameter())).len(), 0, 1e-12);
    }
}

TEST(EdgeDiscretise, EdgeWithoutCurveGetsNoRing) {
    edge_models m;
    EDGE* e = m.keep(new EDGE(new VERTEX(new APOINT(0, 0, 0)), new VERTEX(new APOINT(1, 0, 0)), nullptr));
    int id = 0;
    yf_mark_edge_to_tol(e, id, 0.1, 1, 10);
    EXPECT_TRUE(ring(e).empty());
    EXPECT_EQ(id, 0);
}

TEST(EdgeDiscretise, GeneralCurveMeetsItsSurfaceToleranceAndClosedSpansSplit) {
    for (REVBIT sense : {FORWARD, REVERSED}) {
        edge_models m;
        EDGE* e = m.arc(4, 2 * pi, 0.5, sense);
        int id = 0;
        yf_mark_edge_to_tol(e, id, 0.01, 0, 0);
        std::vector<YF_POINT*> points = ring(e);
        ASSERT_GT(points.size(), 3u);
        const curve& eq = e->geometry()->equation();
        // Measured, not assumed: the curve's largest distance from each chord.
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const double t0 = points[i]->get_parameter(), t1 = points[i + 1]->get_parameter();
            const position p0 = points[i]->get_position(), p1 = points[i + 1]->get_position();
            double worst = 0;
            for (int k = 1; k < 50; ++k) {
                const double s = k / 50.0;
                worst = std::max(worst, (eq.eval_position(t0 + s * (t1 - t0)) - (p0 + s * (p1 - p0))).len());
            }
            EXPECT_LE(worst, 0.0105) << "segment " << i;
        }
    }
}

// The ellipse where a plane tilted by `tilt` degrees from square to the axis cuts the cylinder
// of radius 2 about the z axis, as a closed edge bounding a face on the cylinder or on the
// cutting plane, or bounding no face. Its tangent turns slower than the cylinder's normal at the
// ends of its minor axis, by the cosine of the tilt.
enum class cut_face { cylinder, plane, none };
EDGE* steep_cut(edge_models& m, double tilt, cut_face on, REVBIT sense) {
    const double a = tilt * pi / 180.0, c = std::cos(a), s = std::sin(a);
    const unit_vector normal(0, -s, c);
    CURVE* curve = make_curve(ellipse(position(0, 0, 0), normal, vector(0, 2, 2 * s / c), c));
    VERTEX* v = new VERTEX(new APOINT(curve->equation().eval_position(0)));
    EDGE* e = m.keep(new EDGE(v, v, curve, sense));
    if (on == cut_face::none) return e;
    auto* coedge = new COEDGE(e, sense);
    coedge->set_next(coedge);
    coedge->set_previous(coedge);
    SURFACE* face_surface = on == cut_face::plane ? make_surface(plane(position(0, 0, 0), normal))
                                     : make_surface(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1, 0, 1));
    m.keep(new FACE(new LOOP(coedge), nullptr, face_surface));
    return e;
}

// The largest angle (degrees) the cylinder's normal turns by between a chord's ends and from
// either end to points along the curve between them.
double largest_cylinder_turn(EDGE* e) {
    const curve& eq = e->geometry()->equation();
    const auto radial = [](const position& p) { return unit_vector(p.x(), p.y(), 0); };
    const auto angle = [](const unit_vector& x, const unit_vector& y) {
        return std::acos(std::clamp(x % y, -1.0, 1.0)) * 180.0 / pi;
    };
    const std::vector<YF_POINT*> points = ring(e);
    double worst = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double t0 = points[i]->get_parameter(), t1 = points[i + 1]->get_parameter();
        const unit_vector n0 = radial(points[i]->get_position()), n1 = radial(points[i + 1]->get_position());
        worst = std::max(worst, angle(n0, n1));
        for (int k = 1; k < 20; ++k) {
            const unit_vector n = radial(eq.eval_position(t0 + k / 20.0 * (t1 - t0)));
            worst = std::max({worst, angle(n0, n), angle(n, n1)});
        }
    }
    return worst;
}

// A span is judged by the normals of the faces along the edge as well as by the curve's
// tangent: judged by the tangent alone, the steep cut's ellipse on its cylinder face turned the
// face's normal by 1.5 times the tolerance (22.5 degrees at 15 for the tilts of 60 and 75) and
// up to 4.5 times (45 degrees at 10 for the tilt of 80), and no face may split the edge's
// chords. On the cutting plane, whose normal never turns, the
// tangent alone decides, as before.
TEST(EdgeDiscretise, SpansTurnTheNormalsOfTheirFacesWithinTheNormalTolerance) {
    struct steep_case {
        double tilt, stol, ntol;
    };
    for (const steep_case& c : {steep_case{60, 0.2, 15}, steep_case{75, 0.2, 15}, steep_case{75, 0.5, 30},
                                steep_case{80, 0, 10}}) {
        for (REVBIT sense : {FORWARD, REVERSED}) {
            SCOPED_TRACE(testing::Message() << "tilt " << c.tilt << ", normal " << c.ntol << (sense == REVERSED ? ", reversed" : ""));
            edge_models m;
            EDGE* on_cylinder = steep_cut(m, c.tilt, cut_face::cylinder, sense);
            EDGE* on_plane = steep_cut(m, c.tilt, cut_face::plane, sense);
            EDGE* alone = steep_cut(m, c.tilt, cut_face::none, sense);
            int id = 0;
            for (EDGE* e : {on_cylinder, on_plane, alone}) yf_mark_edge_to_tol(e, id, c.stol, 0, c.ntol);
            EXPECT_LE(largest_cylinder_turn(on_cylinder), c.ntol * (1 + 1e-9));
            // The plane's edge is cut as an edge on no face is: by the tangent alone, which
            // leaves the chords at the minor axis turning the cylinder's normal past the
            // tolerance.
            EXPECT_EQ(segments(on_plane), segments(alone));
            EXPECT_GT(largest_cylinder_turn(on_plane), c.ntol * 1.4);
            // Halved where the face's normal asks, not everywhere: at most the tangent's
            // spans and the whole turn of 360 degrees in steps of the tolerance twice over.
            EXPECT_LE(segments(on_cylinder), segments(alone) + 2 * std::ceil(360 / c.ntol));
        }
    }
}

// The chords of an edge are judged on each face where the face's mesh will place their points,
// at the feet of the points on the surface, the coedge's pcurve serving only as the guess: a
// pcurve off its edge (those of variable rounds once left their edges by a few per cent of the
// radius) otherwise turned the normal by other angles than the mesh's. The circle of radius 2
// round a cylinder, cut into 32 chords of 11.25 degrees by the surface tolerance, has a pcurve
// running round the axis `lead` times as fast as the edge: judged at the pcurve's points, every
// chord turned past 15 degrees and was halved; where the pcurve ran slower (case 8971 of the
// random blend run's long form), a chord of a variable round's section judged at 29.99999
// degrees turned the mesh's normal by 30.000016, and the face was refused
// (YF_MESH_TOLERANCE_UNMET).
TEST(EdgeDiscretise, ChordsAreJudgedWhereTheFacesMeshesPlaceTheirPoints) {
    for (double lead : {1.0, 1.5, 0.7}) {
        SCOPED_TRACE(lead);
        edge_models m;
        EDGE* e = m.arc(2, 2 * pi);
        auto* coedge = new COEDGE(e);
        coedge->set_next(coedge);
        coedge->set_previous(coedge);
        const cone cylinder(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1, 0, 1);
        bs2_curve line = bs2_curve_make_line(par_pos(0, 0), par_pos(0, 2 * pi * lead));
        bs2_curve_reparam(0, 2 * pi, line);
        coedge->set_geometry(new PCURVE(pcurve(line, 0.0, cylinder)));
        m.keep(new FACE(new LOOP(coedge), nullptr, make_surface(cylinder)));
        int id = 0;
        yf_mark_edge_to_tol(e, id, 0.01, 0, 15);
        ASSERT_EQ(segments(e), 32);
        EXPECT_EQ(yf_split_chords_on_faces(e, 0.01, 15), 0);
        EXPECT_EQ(segments(e), 32);
    }
}

TEST(EdgeDiscretise, CurveThatNeverMeetsTheTestsStopsAtTheDepthLimitAndSaysSo) {
    edge_models m;
    EDGE* e = m.arc(4, pi, 0.5);
    init_warnings();
    int id = 0;
    yf_mark_edge_to_tol(e, id, 0, 1e-9, 0);
    EXPECT_EQ(segments(e), 1024);
    EXPECT_TRUE(warned(yf_edge_error(YF_EDGE_DEPTH_LIMIT)));
}

TEST(EdgeDiscretise, HugeSegmentCountIsCappedAndReported) {
    edge_models m;
    EDGE* e = m.line(position(0, 0, 0), position(10, 0, 0));
    init_warnings();
    int id = 0;
    yf_mark_edge_to_tol(e, id, 0, 1e-300, 0);
    EXPECT_EQ(segments(e), yf_max_edge_segments);
    EXPECT_TRUE(warned(yf_edge_error(YF_EDGE_COUNT_LIMIT)));
}

TEST(EdgeDiscretise, EdgeAloneInItsLoopIsSplitAtLeastOnce) {
    edge_models m;
    // A flat arc that a loose tolerance accepts whole.
    EDGE* open = m.arc(4, 0.2, 0.5);
    int id = 0;
    yf_mark_edge_to_tol(open, id, 1.0, 0, 0);
    EXPECT_EQ(segments(open), 1);
    EDGE* alone = m.arc(4, 0.2, 0.5);
    auto* c = new COEDGE(alone);
    c->set_next(c);
    c->set_previous(c);
    m.keep(new LOOP(c));
    yf_mark_edge_to_tol(alone, id, 1.0, 0, 0);
    EXPECT_GE(segments(alone), 2);
}

TEST(EdgeDiscretise, GradingGrowsPiecesFromTheVertex) {
    struct grading_case {
        double factor;
        std::vector<double> pieces;  // from the shared vertex outward
    };
    const grading_case cases[] = {
        {1.1, {1.1, 1.21, 2.69 / 2.1, 2.69 * 1.1 / 2.1}},
        {0.5, {5.0 / 3.0, 10.0 / 3.0}},
        {2.0, {5.0 / 3.0, 10.0 / 3.0}},
    };
    for (const grading_case& g : cases) {
        edge_models m;
        EDGE* a = m.line(position(0, 0, 0), position(5, 0, 0));
        EDGE* b = m.line(position(5, 0, 0), position(6, 0, 0));
        auto* ca = new COEDGE(a);
        auto* cb = new COEDGE(b, FORWARD, ca);
        m.keep(new LOOP(ca));
        int id = 0;
        yf_mark_edge_to_tol(a, id, 0, 0, 0);
        yf_mark_edge_to_tol(b, id, 0, 0, 0);
        yf_grade_coedge_head(ca, g.factor);
        std::vector<YF_POINT*> points = ring(a);
        ASSERT_EQ(points.size(), g.pieces.size() + 1) << g.factor;
        for (size_t i = 0; i < g.pieces.size(); ++i) {
            const size_t k = points.size() - 1 - i;
            EXPECT_NEAR(points[k]->get_position().x() - points[k - 1]->get_position().x(), g.pieces[i], 1e-9);
            if (i > 0) {
                EXPECT_EQ(points[k]->get_user_id(), 0u);
            }
        }
        EXPECT_EQ(segments(b), 1);
        (void)cb;
    }
}

TEST(EdgeDiscretise, GradingAReversedSuccessorAndZeroLengthNeighbour) {
    edge_models m;
    EDGE* a = m.line(position(0, 0, 0), position(1, 0, 0));
    // Runs from x = 6 back to x = 1; its coedge is reversed, so it is walked from x = 1.
    EDGE* b = m.line(position(6, 0, 0), position(1, 0, 0));
    auto* ca = new COEDGE(a);
    new COEDGE(b, REVERSED, ca);
    m.keep(new LOOP(ca));
    int id = 0;
    yf_mark_edge_to_tol(a, id, 0, 0, 0);
    yf_mark_edge_to_tol(b, id, 0, 0, 0);
    yf_grade_coedge_head(ca, 1.1);
    std::vector<YF_POINT*> points = ring(b);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points[4]->get_position().x(), 1.0, 1e-12);
    EXPECT_NEAR(points[3]->get_position().x(), 2.1, 1e-9);
    EXPECT_NEAR(points[2]->get_position().x(), 3.31, 1e-9);
}

std::vector<std::pair<int, double>> reported;
int record_point(int index, double t, position) {
    reported.emplace_back(index, t);
    return 0;
}
int stop_at_one(int index, double, position) { return index == 1 ? -3 : 0; }

TEST(EdgeDiscretise, DiscretizeReportsPointsInOrderAndStopsOnNegativeAnswer) {
    edge_models m;
    EDGE* line = m.line(position(0, 0, 0), position(10, 0, 0));
    reported.clear();
    EXPECT_EQ(yf_discretize_edge(line, 0.001, record_point, 0, 10), 0);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].first, 0);
    EXPECT_EQ(reported[1].first, 1);

    EDGE* circle = m.arc(1, 2 * pi);
    reported.clear();
    EXPECT_EQ(yf_discretize_edge(circle, 0.01, record_point, 0, 10), 0);
    ASSERT_GT(reported.size(), 8u);
    for (size_t i = 0; i < reported.size(); ++i) {
        EXPECT_EQ(reported[i].first, static_cast<int>(i));
        if (i > 0) {
            EXPECT_GT(reported[i].second, reported[i - 1].second);
        }
    }
    EXPECT_EQ(yf_discretize_edge(circle, 0.01, stop_at_one, 0, 10), -3);
    // Minimum levels force splits even where the tolerance is met.
    reported.clear();
    EXPECT_EQ(yf_discretize_edge(m.arc(1, 0.01), 1.0, record_point, 3, 10), 0);
    EXPECT_EQ(reported.size(), 9u);
}

TEST(EdgeDiscretise, SeamTransformAndEndParameter) {
    edge_models m;
    EDGE* e = m.line(position(0, 0, 0), position(10, 0, 0));
    auto* c1 = new COEDGE(e);
    auto* c2 = new COEDGE(e, REVERSED, c1, c1);
    m.keep(new FACE(new LOOP(c1)));
    EXPECT_EQ(yf_coedge_is_seam(c1), 1);
    EXPECT_EQ(yf_coedge_is_seam(c2), 1);
    EDGE* lone = m.line(position(0, 0, 0), position(1, 0, 0));
    auto* c3 = new COEDGE(lone);
    c3->set_next(c3);
    c3->set_previous(c3);
    m.keep(new FACE(new LOOP(c3)));
    EXPECT_EQ(yf_coedge_is_seam(c3), 0);

    transf t = translate_transf(vector(0, 0, 2));
    EXPECT_EQ(yf_edge_transform(e, t), 0);
    int id = 0;
    yf_mark_edge_to_tol(e, id, 0, 5, 0);
    EXPECT_EQ(yf_edge_transform(e, t), 1);
    for (YF_POINT* p : ring(e)) EXPECT_DOUBLE_EQ(p->get_position().z(), 2.0);

    // The end parameter is the chain's last parameter in the coedge's direction.
    for (REVBIT sense : {FORWARD, REVERSED}) {
        EDGE* arc = m.arc(1, pi / 2, 1.0, sense);
        auto* fwd = new COEDGE(arc);
        auto* rev = new COEDGE(arc, REVERSED, fwd, fwd);
        m.keep(new LOOP(fwd));
        yf_mark_edge_to_tol(arc, id, 0, 0, 0);
        YF_POINT *first = nullptr, *last = nullptr;
        ASSERT_TRUE(YF_POINT::find(arc, 0, first, last));
        EXPECT_NEAR(yf_end_param(fwd), last->get_parameter(), 1e-12);
        ASSERT_TRUE(YF_POINT::find(arc, 1, first, last));
        EXPECT_NEAR(yf_end_param(rev), last->get_parameter(), 1e-12);
    }
    EXPECT_EQ(yf_end_param(nullptr), 0.0);
}

}  // namespace

namespace {

int count_warnings(err_mess_type code) {
    int n = 0;
    for (err_mess_type w : get_warnings()) n += w == code ? 1 : 0;
    return n;
}

TEST(EdgeDiscretise, DepthLimitIsReportedOnceAndNotForForcedLevels) {
    edge_models m;
    EDGE* circle = m.arc(1, 2 * pi);
    const err_mess_type limit = yf_edge_error(YF_EDGE_DEPTH_LIMIT);
    init_warnings();
    reported.clear();
    // Every level forced: a uniform split into 2^4 pieces, no tolerance left unmet.
    EXPECT_EQ(yf_discretize_edge(circle, 1.0, record_point, 4, 4), 0);
    EXPECT_EQ(reported.size(), 17u);
    EXPECT_EQ(count_warnings(limit), 0);
    // Two levels cannot bring a full circle within 1e-4.
    EXPECT_EQ(yf_discretize_edge(circle, 1e-4, record_point, 0, 2), 0);
    EXPECT_EQ(count_warnings(limit), 1);
}

}  // namespace

namespace {

// A strip of four triangles over [0, 4] x [0, 1] whose lower side has nodes at u = 0, 1 and 4:
// the edge along it lies on a composite curve of two elements, 1 and 3 long.
FACE* uneven_strip() {
    const std::vector<par_pos> uv{{0, 0}, {1, 0}, {4, 0}, {0, 1}, {1, 1}, {4, 1}};
    std::vector<position> coords;
    for (const par_pos& p : uv) coords.emplace_back(p.u, p.v, 0.0);
    return make_element_mesh_face(uv, coords, {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}}, {0, 2, 5, 3});
}

TEST(EdgeDiscretise, CompositeEdgeElementsAreSplitByTheMaximumLength) {
    struct composite_case {
        const char* name;
        double stol, hmax, ntol;
        std::vector<double> xs;  // the chain along the edge
    };
    const composite_case cases[] = {
        {"no tolerances: the element nodes only", 0, 0, 0, {0, 1, 4}},
        {"surface and normal tolerances do not split straight elements", 1e-4, 0, 1, {0, 1, 4}},
        {"maximum 0.8: 2 and 4 equal parts", 0, 0.8, 0, {0, 0.5, 1, 1.75, 2.5, 3.25, 4}},
        {"maximum 1: the short element whole, the long one in 3", 0, 1, 0, {0, 1, 2, 3, 4}},
        {"maximum above both elements", 0, 5, 0, {0, 1, 4}},
    };
    for (const composite_case& c : cases) {
        FACE* face = uneven_strip();
        BODY* body = new BODY(new LUMP(new SHELL(face)));
        // The lower edge from u = 0 to 4, and the upper one back from u = 4 to 0.
        COEDGE* lower = face->loop()->start();
        for (COEDGE* coedge : {lower, lower->next()->next()}) {
            EDGE* edge = coedge->edge();
            ASSERT_EQ(edge->geometry()->equation().type(), compcurv_type);
            // The upper side has its nodes above the lower one's; the chain runs from the edge's
            // start.
            std::vector<double> xs = c.xs;
            if (edge->end()->geometry()->coords().x() < edge->start()->geometry()->coords().x())
                std::reverse(xs.begin(), xs.end());
            int id = 0;
            yf_mark_edge_to_tol(edge, id, c.stol, c.hmax, c.ntol);
            std::vector<YF_POINT*> points = ring(edge);
            ASSERT_EQ(points.size(), xs.size()) << c.name;
            const curve& eq = edge->geometry()->equation();
            const double rising = points[1]->get_parameter() > points[0]->get_parameter() ? 1.0 : -1.0;
            for (size_t i = 0; i < points.size(); ++i) {
                EXPECT_NEAR(points[i]->get_position().x(), xs[i], 1e-12) << c.name;
                EXPECT_EQ(points[i]->get_position().y(), coedge == lower ? 0.0 : 1.0) << c.name;
                // Parameters run monotonically along the edge and give the points' positions.
                if (i > 0) {
                    EXPECT_GT(rising * (points[i]->get_parameter() - points[i - 1]->get_parameter()), 0.0) << c.name;
                }
                const position at = eq.eval_position(points[i]->get_parameter());
                EXPECT_NEAR((at - points[i]->get_position()).len(), 0.0, 1e-12) << c.name;
            }
        }
        api_del_entity(body);
    }
}

}  // namespace
