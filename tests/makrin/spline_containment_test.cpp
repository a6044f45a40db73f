// Point containment in closed bodies of one spline face with seams and poles (fitted and exact
// splines of spheres and tori, a degree-1 octahedron closed round a seam with a pole at each
// end): random points, and points crowded round the poles and the seam, against the closed
// form of the shape the spline was made from.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "closed_spline_bodies.hxx"
#include "constructors_fixture.hxx"
#include "crossor/containment.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/sphere.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/torus.hxx"

namespace {

struct closed_spline_case {
    std::string name;
    std::function<bs3_surface(double tolerance, double& fit)> make;  // the spline within tolerance; fit: its distance
    std::function<double(const position&)> level;    // negative inside the shape, within a factor of the distance
    double reach;                                    // the random points lie in [-reach, reach]^3
    std::vector<position> crowded;                   // points of the surface (poles, seam) to crowd round
};

void PrintTo(const closed_spline_case& c, std::ostream* os) { *os << c.name; }

// A deterministic generator (the same points on every platform).
struct lcg {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
    }
    double between(double low, double high) { return low + (high - low) * next(); }
};

double sphere_level(const position& p) { return (p - position(0, 0, 0)).len() - 2.0; }
double torus_level(const position& p) { return std::hypot(std::hypot(p.x(), p.y()) - 3.0, p.z()) - 1.0; }
double octahedron_level(const position& p) {
    return (std::fabs(p.x()) + std::fabs(p.y()) + std::fabs(p.z()) - 1.0) / std::sqrt(3.0);
}

// Coarse enough for few knot spans, so that ten thousand points stay quick.
constexpr double coarse_fit = 1e-3;

std::vector<closed_spline_case> closed_spline_cases() {
    const sphere ball(position(0, 0, 0), 2.0);
    const torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0);
    const std::vector<position> sphere_marks = {{0, 0, 2}, {0, 0, -2}, ball.eval_position(par_pos(0.3, 0)),
                                                ball.eval_position(par_pos(-1.2, 0))};
    const std::vector<position> torus_marks = {{4, 0, 0}, {2, 0, 0}, {3, 0, 1}, ring.eval_position(par_pos(0.7, 0))};
    const std::vector<position> octahedron_marks = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0.5, 0, 0.5}};
    return {
        {"bicubic sphere", [ball](double tol, double& fit) { return closed_whole_surface(ball, false, tol, fit); }, sphere_level, 2.6,
         sphere_marks},
        {"periodic bicubic sphere", [ball](double tol, double& fit) { return closed_whole_surface(ball, false, tol, fit, true); },
         sphere_level, 2.6, sphere_marks},
        {"rational sphere", [ball](double tol, double& fit) { return closed_whole_surface(ball, true, tol, fit); }, sphere_level, 2.6,
         sphere_marks},
        {"bicubic torus", [ring](double tol, double& fit) { return closed_whole_surface(ring, false, tol, fit); }, torus_level, 4.5,
         torus_marks},
        {"rational torus", [ring](double tol, double& fit) { return closed_whole_surface(ring, true, tol, fit); }, torus_level, 4.5,
         torus_marks},
        {"octahedron",
         [](double, double& fit) {
             fit = 0.0;
             return degree_one_octahedron();
         },
         octahedron_level, 1.3, octahedron_marks},
    };
}

// The body of the one spline face with its normal turned away from the shape's inside; or, as
// a cavity, a block reaching a unit beyond [-reach, reach]^3 hollowed by that face turned the
// other way (a second shell of the block's lump).
BODY* closed_spline_body(const closed_spline_case& c, bool cavity, double tolerance, double& fit) {
    BODY* hollow = one_face_spline_body(c.make(tolerance, fit), c.level, cavity);
    if (hollow == nullptr) return nullptr;
    if (!cavity) return hollow;
    const double half = c.reach + 1.0;
    BODY* block = nullptr;
    if (!api_solid_block(position(-half, -half, -half), position(half, half, half), block).ok()) return nullptr;
    SHELL* void_shell = hollow->lump()->shell();
    hollow->lump()->set_shell(nullptr);
    api_del_entity(hollow);
    void_shell->set_lump(block->lump());
    block->lump()->shell()->set_next(void_shell);
    reset_boxes(block);
    return block;
}

class SplineContainment : public ConstructorsTest, public ::testing::WithParamInterface<closed_spline_case> {};

// Random points in [-reach, reach]^3, then points crowded round each mark at distances from
// 1e-4 to 0.3, classified against the body; the number of wrong answers among the points
// farther from the shape than the spline's fit (the formula cannot judge nearer ones).
int wrong_answers(const closed_spline_case& c, BODY* body, bool cavity, double fit, int random_points,
                  int crowded_points, int& judged) {
    const double margin = 2.0 * fit + 1e-6;
    lcg random;
    std::vector<position> points;
    for (int i = 0; i < random_points; ++i)
        points.emplace_back(random.between(-c.reach, c.reach), random.between(-c.reach, c.reach),
                            random.between(-c.reach, c.reach));
    for (const position& mark : c.crowded)
        for (int i = 0; i < crowded_points; ++i) {
            const double spread = std::pow(10.0, random.between(-4.0, -0.5));
            points.push_back(mark +
                             spread * vector(random.between(-1, 1), random.between(-1, 1), random.between(-1, 1)));
        }
    int wrong = 0;
    judged = 0;
    for (const position& p : points) {
        const double level = c.level(p);
        if (std::fabs(level) <= margin) continue;
        ++judged;
        const point_containment expected = (level < 0) != cavity ? point_inside : point_outside;
        const point_containment got = point_in_body(p, body);
        if (got != expected && ++wrong <= 5)
            ADD_FAILURE() << c.name << (cavity ? " cavity" : " solid") << ": (" << p.x() << ", " << p.y() << ", "
                          << p.z() << ") level " << level << " gave " << got;
    }
    return wrong;
}

// The face's box holds the whole surface whichever way the face is turned, at the spline
// layer's own fit: the seam's two uses invert to one side of the parameter rectangle and
// bound nothing (a strip along the seam made every containment test miss the face).
TEST_P(SplineContainment, FaceBoxHoldsTheWholeSurface) {
    const closed_spline_case& c = GetParam();
    for (bool cavity : {false, true}) {
        double fit = 0.0;
        BODY* body = closed_spline_body(c, cavity, /*tolerance=*/0.0, fit);
        ASSERT_NE(body, nullptr) << c.name;
        SHELL* shell = body->lump()->shell();
        if (cavity) shell = shell->next();
        FACE* face = shell->first_face();
        const surface& s = face->geometry()->equation();
        const box bounds = get_face_box(face);
        const par_box range = s.param_range();
        constexpr int samples = 24;
        int missing = 0;
        for (int i = 0; i <= samples; ++i)
            for (int j = 0; j <= samples; ++j) {
                const par_pos uv(range.u_range().interpolate(static_cast<double>(i) / samples),
                                 range.v_range().interpolate(static_cast<double>(j) / samples));
                if (!bounds.contains(s.eval_position(uv))) ++missing;
            }
        EXPECT_EQ(missing, 0) << c.name << (cavity ? " cavity" : " solid");
        int judged = 0;
        EXPECT_EQ(wrong_answers(c, body, cavity, fit, /*random_points=*/100, /*crowded_points=*/10, judged), 0)
            << c.name << (cavity ? " cavity" : " solid");
        api_del_entity(body);
    }
}

TEST_P(SplineContainment, PointsAgreeWithTheShapeInsideAndOut) {
    const closed_spline_case& c = GetParam();
    for (bool cavity : {false, true}) {
        // Fewer points for the cavity, whose block doubles the faces each ray meets.
        const int random_points = cavity ? 3000 : 10000, crowded_points = cavity ? 150 : 500;
        double fit = 0.0;
        BODY* body = closed_spline_body(c, cavity, coarse_fit, fit);
        ASSERT_NE(body, nullptr) << c.name;
        int judged = 0;
        EXPECT_EQ(wrong_answers(c, body, cavity, fit, random_points, crowded_points, judged), 0)
            << c.name << (cavity ? " cavity" : " solid");
        EXPECT_GT(judged, random_points / 2) << c.name;
        api_del_entity(body);
    }
}

INSTANTIATE_TEST_SUITE_P(ClosedSplines, SplineContainment, ::testing::ValuesIn(closed_spline_cases()),
                         [](const ::testing::TestParamInfo<closed_spline_case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

}  // namespace
