// Faces on spline surfaces: the topology of open, closed and singular nets, the spacing checks,
// faces through interpolated and fitted grids, law faces and their areas, and edges from
// control points.
#include <cmath>
#include <limits>
#include <numbers>

#include "constructors_fixture.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/law.hxx"
#include "solcore/options.hxx"
#include "solcore/spline.hxx"
#include "solcore/surface.hxx"
#include "topology_counts.hxx"
#include "face_shape.hxx"

namespace {

class SplineFaces : public ConstructorsTest {};

// A degree-1 net (u-major) with uniform knots over [0, count - 1].
std::vector<double> uniform_knots(int count) {
    std::vector<double> k;
    for (int i = 0; i < count; ++i) k.push_back(i);
    return k;
}

FACE* linear_net(int nu, int nv, const std::vector<position>& net, int u_form = 0, int v_form = 0) {
    std::vector<double> ku = uniform_knots(nu), kv = uniform_knots(nv);
    FACE* face = nullptr;
    outcome result = api_mk_fa_spl_ctrlpts(1, 0, u_form, 0, nu, 1, 0, v_form, 0, nv, net.data(), nullptr, 1e-9,
                                           nu, ku.data(), nv, kv.data(), 1e-9, face);
    EXPECT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    return face;
}

// The area of a face that covers its surface's whole parameter rectangle, by dense midpoint
// sampling of |S_u x S_v|: a measure independent of the face integrator and its boundary.
double sampled_area(FACE* face, int n = 400) {
    const surface& s = face->geometry()->equation();
    interval ru = s.param_range_u(), rv = s.param_range_v();
    double sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            par_pos uv(ru.start_pt() + (i + 0.5) * ru.length() / n, rv.start_pt() + (j + 0.5) * rv.length() / n);
            position p;
            vector d[2];
            s.eval(uv, p, d);
            sum += (d[0] * d[1]).len();
        }
    return sum * ru.length() * rv.length() / (n * n);
}

std::vector<REVBIT> senses_of(FACE* face) {
    std::vector<REVBIT> s;
    for (COEDGE* c : coedges_of(face->loop())) s.push_back(c->sense());
    return s;
}

void plane_law(const double* x, double* out, const void*) {
    out[0] = 2 * x[0];
    out[1] = 3 * x[1];
    out[2] = 0;
}
void cylinder_law(const double* x, double* out, const void*) {
    out[0] = std::cos(x[0]);
    out[1] = std::sin(x[0]);
    out[2] = x[1];
}
void sphere_law(const double* x, double* out, const void*) {
    out[0] = std::cos(x[0]) * std::cos(x[1]);
    out[1] = std::cos(x[0]) * std::sin(x[1]);
    out[2] = std::sin(x[0]);
}

}  // namespace

TEST_F(SplineFaces, OpenPatchHasFourSides) {
    std::vector<position> net;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) net.emplace_back(i, j, 0.1 * ((i * j) % 3));
    std::vector<double> knots = {0, 0, 0, 1, 1, 1};  // end knots omitted
    FACE* face = nullptr;
    ASSERT_TRUE(api_mk_fa_spl_ctrlpts(3, 0, 0, 0, 4, 3, 0, 0, 0, 4, net.data(), nullptr, 1e-9, 6, knots.data(), 6,
                                      knots.data(), 1e-9, face)
                    .ok());
    EXPECT_EQ(shape_of(face), (face_shape{{4}, 4, 4}));
    EXPECT_EQ(senses_of(face), (std::vector<REVBIT>{FORWARD, FORWARD, REVERSED, REVERSED}));
    COEDGE* first = face->loop()->start();
    EXPECT_LT(distance(first->start_pos(), net[0]), 1e-12);   // the low-v coedge from (u0, v0)
    EXPECT_LT(distance(first->end_pos(), net[12]), 1e-12);    // to (u1, v0)
    for (COEDGE* c : coedges_of(face->loop())) EXPECT_NE(c->geometry(), nullptr);
    EXPECT_NEAR(area_of(face), sampled_area(face), 1e-5 * area_of(face));
    face->lose();
}

TEST_F(SplineFaces, TubeAndTorusShareSeams) {
    // A square tube closed in u, two rows in v: corners (1,0), (0,1), (-1,0), (0,-1).
    const position ring[5] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    std::vector<position> tube;
    for (const position& p : ring)
        for (double z : {0.0, 1.0}) tube.emplace_back(p.x(), p.y(), z);
    FACE* face = linear_net(5, 2, tube, /*u_form=*/1);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(shape_of(face), (face_shape{{4}, 3, 2}));
    int seam_uses = 0;
    for (COEDGE* c : coedges_of(face->loop()))
        if (c->partner() != nullptr && c->partner() != c) {
            EXPECT_NE(c->partner()->sense(), c->sense());
            ++seam_uses;
        }
    EXPECT_EQ(seam_uses, 2);
    EXPECT_NEAR(sampled_area(face), 4 * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(area_of(face), 4 * std::sqrt(2.0), 1e-6 * 4 * std::sqrt(2.0));
    face->lose();
    // Closed in both directions: one vertex, two edges.
    std::vector<position> torus;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            double a = (i % 4) * std::numbers::pi / 2, b = (j % 4) * std::numbers::pi / 2;
            torus.emplace_back((3 + std::cos(b)) * std::cos(a), (3 + std::cos(b)) * std::sin(a), std::sin(b));
        }
    FACE* closed = linear_net(5, 5, torus, 1, 1);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(shape_of(closed), (face_shape{{4}, 2, 1}));
    closed->lose();
}

TEST_F(SplineFaces, PolesLeaveTheirSideOut) {
    // Low-u pole: the first row is one point.
    std::vector<position> cone = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    FACE* face = linear_net(2, 3, cone);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(shape_of(face), (face_shape{{3}, 3, 3}));
    std::vector<COEDGE*> ring = coedges_of(face->loop());
    COEDGE* low_v = face->loop()->start();
    EXPECT_EQ(ring[2]->next(), low_v);  // the high-v coedge closes the loop
    EXPECT_NEAR(sampled_area(face), 0.5 + std::sqrt(2.0) / 2, 1e-6);
    EXPECT_NEAR(area_of(face), 0.5 + std::sqrt(2.0) / 2, 1e-6 * (0.5 + std::sqrt(2.0) / 2));
    face->lose();
    // Low-v pole: the first column is one point, and the loop starts with the high-u coedge.
    std::vector<position> fan = {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 1, 0}};
    FACE* other = linear_net(3, 2, fan);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(coedges_of(other->loop()).size(), 3u);
    EXPECT_LT(distance(other->loop()->start()->start_pos(), fan[4]), 1e-12);  // (u1, v0): the pole
    other->lose();
}

TEST_F(SplineFaces, SpacingChecks) {
    std::vector<position> net;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) net.emplace_back(i, j, 0);
    // Interior row with two coincident neighbours.
    net[4] = net[3];
    std::vector<double> k = uniform_knots(3);
    FACE* face = reinterpret_cast<FACE*>(0x10);
    EXPECT_STREQ(api_mk_fa_spl_ctrlpts(1, 0, 0, 0, 3, 1, 0, 0, 0, 3, net.data(), nullptr, 1e-6, 3, k.data(), 3,
                                       k.data(), 1e-9, face)
                     .error_ident(),
                 "CTRLPTS_TOO_CLOSE");
    EXPECT_STREQ(api_mk_fa_spl_intp(3, 3, net.data(), nullptr, nullptr, nullptr, nullptr, face).error_ident(),
                 "FIT_POINTS_TOO_CLOSE");
    EXPECT_STREQ(api_mk_fa_spl_fit(1e-3, 3, 3, net.data(), nullptr, nullptr, face).error_ident(),
                 "FIT_POINTS_TOO_CLOSE");
    EXPECT_STREQ(api_mk_fa_spl_intp(1, 3, net.data(), nullptr, nullptr, nullptr, nullptr, face).error_ident(),
                 "OUT_OF_RANGE");
    EXPECT_STREQ(api_mk_fa_spl_intp(3, 3, nullptr, nullptr, nullptr, nullptr, nullptr, face).error_ident(),
                 "NULL_ARRAY");
    // With checking off the counts and arrays are still refused: the makers would read them.
    find_option("api_checking")->set(0);
    outcome unchecked = api_mk_fa_spl_fit(1e-3, 3, 3, nullptr, nullptr, nullptr, face);
    find_option("api_checking")->reset();
    EXPECT_STREQ(unchecked.error_ident(), "NULL_ARRAY");
    EXPECT_EQ(face, reinterpret_cast<FACE*>(0x10));
}

TEST_F(SplineFaces, InterpolatedAndFittedFacesPassThroughTheirPoints) {
    std::vector<position> grid;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) grid.emplace_back(i, 0.7 * j, 0.3 * std::sin(0.8 * i) * std::cos(0.9 * j));
    FACE* interpolated = nullptr;
    ASSERT_TRUE(api_mk_fa_spl_intp(5, 4, grid.data(), nullptr, nullptr, nullptr, nullptr, interpolated).ok());
    FACE* fitted = nullptr;
    const double tol = 1e-4;
    ASSERT_TRUE(api_mk_fa_spl_fit(tol, 5, 4, grid.data(), nullptr, nullptr, fitted).ok());
    for (FACE* f : {interpolated, fitted}) {
        const surface& s = f->geometry()->equation();
        for (const position& p : grid) {
            position foot = s.eval_position(s.param(p));
            EXPECT_LT(distance(foot, p), f == fitted ? tol : 1e-9);
        }
        // The corners are the face's vertices.
        EXPECT_EQ(shape_of(f), (face_shape{{4}, 4, 4}));
        EXPECT_NEAR(area_of(f), area_of(f == fitted ? interpolated : fitted), 1e-3);
    }
    interpolated->lose();
    fitted->lose();
}

TEST_F(SplineFaces, LawFacesAndTheirAreas) {
    struct {
        const char* name;
        function_law::function f;
        double u_lo, u_hi, v_lo, v_hi;
        double area;
    } cases[] = {
        {"plane", plane_law, 0, 1, 0, 1, 6.0},
        {"half cylinder", cylinder_law, 0, std::numbers::pi, 0, 2, 2 * std::numbers::pi},
        {"sphere zone", sphere_law, 0, std::numbers::pi / 3, 0, std::numbers::pi / 2,
         std::numbers::pi / 2 * std::sqrt(3.0) / 2},
    };
    for (const auto& c : cases) {
        const law* l = new function_law(2, 3, c.f);
        FACE* face = make_lawface(l, c.u_lo, c.u_hi, c.v_lo, c.v_hi);
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_EQ(shape_of(face), (face_shape{{4}, 4, 4})) << c.name;
        EXPECT_NEAR(area_of(face), c.area, 1e-4 * c.area) << c.name;
        EXPECT_NEAR(sampled_area(face), c.area, 1e-4 * c.area) << c.name;
        // Each edge is the law's image of a side: its middle is the law at the side's middle.
        double mu = 0.5 * (c.u_lo + c.u_hi), mv = 0.5 * (c.v_lo + c.v_hi);
        const par_pos middles[4] = {{mu, c.v_lo}, {c.u_hi, mv}, {mu, c.v_hi}, {c.u_lo, mv}};
        std::vector<COEDGE*> ring = coedges_of(face->loop());
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(distance(ring[i]->edge()->mid_pos(), l->evaluateP(middles[i])), 1e-6) << c.name << " side " << i;
        EXPECT_STREQ(static_cast<const spline&>(face->geometry()->equation()).get_spl_sur().type_name(), "lawsur");
        face->lose();
        l->remove();
    }
}

TEST_F(SplineFaces, EdgeFromControlPoints) {
    position ctrl[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    double knots[6] = {0, 0, 0, 1, 1, 1};
    EDGE* edge = nullptr;
    ASSERT_TRUE(api_mk_ed_int_ctrlpts(3, 0, 0, 0, 4, ctrl, nullptr, 1e-9, 6, knots, 1e-9, edge).ok());
    EXPECT_LT(distance(edge->start_pos(), ctrl[0]), 1e-12);
    EXPECT_LT(distance(edge->end_pos(), ctrl[3]), 1e-12);
    EXPECT_LT(distance(edge->mid_pos(), position(2, 1.5, 0)), 1e-9);  // the Bezier's middle
    edge->lose();
    EDGE* none = reinterpret_cast<EDGE*>(0x10);
    EXPECT_FALSE(api_mk_ed_int_ctrlpts(3, 0, 0, 0, 1, ctrl, nullptr, 1e-9, 6, knots, 1e-9, none).ok());
}

namespace {

// Degree-1 nets whose faces close without being periodic (the closing row repeats the first)
// or shrink a side to a pole; their patches are flat, so the areas are sums of polygons.
struct closed_net_case {
    const char* name;
    int nu, nv;
    std::vector<position> net;  // u-major
    int u_form, v_form;
    double area;
    double volume;  // of the one-face body against z = 0 (for a closed body its own); NaN: none
};

// The square ring (1,0), (0,1), (-1,0), (0,-1) closed by repeating its first corner.
std::vector<position> ring_rows(const std::vector<double>& heights, bool apex_low, bool apex_high) {
    const position ring[5] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    std::vector<position> net;
    for (const position& p : ring) {
        if (apex_low) net.emplace_back(0, 0, -1);
        for (double z : heights) net.emplace_back(p.x(), p.y(), z);
        if (apex_high) net.emplace_back(0, 0, 1);
    }
    return net;
}

std::vector<closed_net_case> closed_net_cases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double r2 = std::sqrt(2.0), r3 = std::sqrt(3.0);
    std::vector<closed_net_case> cases;
    // Seam in u, two knot spans in v: the lateral faces of a square prism.
    cases.push_back({"square tube", 5, 3, ring_rows({0, 0.5, 1}, false, false), 1, 0, 4 * r2, nan});
    // The same closed in v (the net transposed).
    {
        std::vector<position> t = ring_rows({0, 1}, false, false), transposed;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 5; ++i) transposed.push_back(t[i * 2 + j]);
        cases.push_back({"square tube closed in v", 2, 5, transposed, 0, 1, 4 * r2, nan});
    }
    // Seam in u and a pole at high v: a square pyramid over z = 0 (volume 2/3 down to it).
    cases.push_back({"pyramid", 5, 2, ring_rows({0}, false, true), 1, 0, 2 * r3, 2.0 / 3.0});
    // Seam and a pole at each end of v: a closed octahedron.
    cases.push_back({"octahedron", 5, 3, ring_rows({0}, true, true), 1, 0, 4 * r3, 4.0 / 3.0});
    // Poles without a seam: a low-u pole and a low-v pole, two triangles each.
    cases.push_back({"low-u pole", 2, 3, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0, 0,
                     0.5 + r2 / 2, nan});
    cases.push_back({"low-v pole", 3, 2, {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 1, 0}}, 0, 0,
                     0.5 + r2 / 2, nan});
    // Closed both ways: a torus of 16 planar trapezoids, area 48 sqrt 3. Each quarter maps the
    // meridian diamond (area 2, centroid at radius 3) bilinearly with Jacobian r: volume 6.
    {
        std::vector<position> torus;
        const double radius[4] = {4, 3, 2, 3}, height[4] = {0, 1, 0, -1};
        const double cosine[4] = {1, 0, -1, 0}, sine[4] = {0, 1, 0, -1};
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                torus.emplace_back(radius[j % 4] * cosine[i % 4], radius[j % 4] * sine[i % 4], height[j % 4]);
        cases.push_back({"polyhedral torus", 5, 5, torus, 1, 1, 48 * r3, 24.0});
    }
    return cases;
}

}  // namespace

TEST_F(SplineFaces, ClosedAndPoledFacesMeasureTheirExactArea) {
    for (const closed_net_case& c : closed_net_cases()) {
        FACE* face = linear_net(c.nu, c.nv, c.net, c.u_form, c.v_form);
        ASSERT_NE(face, nullptr) << c.name;
        EXPECT_NEAR(sampled_area(face), c.area, 1e-4 * c.area) << c.name;
        EXPECT_NEAR(area_of(face), c.area, 1e-6 * c.area) << c.name;
        if (!std::isnan(c.volume)) {
            BODY* body = nullptr;
            ASSERT_TRUE(api_make_spline(static_cast<const spline&>(face->geometry()->equation()), body).ok())
                << c.name;
            EXPECT_NEAR(entity_area(body), c.area, 1e-6 * c.area) << c.name;
            EXPECT_NEAR(body_volume(body), c.volume, 1e-6 * c.volume) << c.name;
            api_del_entity(body);
        }
        face->lose();
    }
}
