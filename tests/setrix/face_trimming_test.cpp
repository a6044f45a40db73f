// Trimming spline faces to their loops: a face on a larger surface is cut to its loops' box,
// a face that covers its surface or lies on an analytic surface keeps it, a face whose loops
// cannot be followed keeps it, and every reason is written to the debug file.
#include "setrix.hxx"

#include "curvix/bs3_surface.hxx"
#include "makrin.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "element_mesh_patch.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class FaceTrimming : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_constructors(), 1); }
    void TearDown() override {
        trimface_module_header.set_level(0);
        flush_lost_entities();
        terminate_constructors();
    }
};

// A degree-1 surface on a u_count x v_count net (u-major) with knots 0, 1, 2, ...
bs3_surface net_surface(int u_count, int v_count, const std::vector<position>& net, int u_form) {
    std::vector<double> u_knots(u_count), v_knots(v_count);
    for (int i = 0; i < u_count; ++i) u_knots[i] = i;
    for (int j = 0; j < v_count; ++j) v_knots[j] = j;
    int u_pole = 0, v_pole = 0;
    return bs3_surface_from_ctrlpts(1, 0, u_form, u_pole, u_count, 1, 0, 0, v_pole, v_count, net.data(), nullptr,
                                    resabs, u_count, u_knots.data(), v_count, v_knots.data(), resabs);
}

// A bumpy 3 x 3 patch over [0, 2] x [0, 2].
bs3_surface bumpy_patch() {
    std::vector<position> net;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) net.emplace_back(i, j, (i == 1 && j == 1) ? 0.5 : 0.1 * i * j);
    return net_surface(3, 3, net, 0);
}

// A square tube of `rows` rings, closed in u over [0, 4], v over [0, rows - 1].
bs3_surface square_tube(int rows) {
    const double r = 1;
    const position ring[5] = {position(r, r, 0), position(-r, r, 0), position(-r, -r, 0), position(r, -r, 0),
                              position(r, r, 0)};
    std::vector<position> net;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < rows; ++j) net.push_back(ring[i] + vector(0, 0, j));
    return net_surface(5, rows, net, 1);
}

// A one-face sheet bounded by the sides of `box` of `whole`, left lying on all of `whole`.
BODY* face_on_larger_surface(bs3_surface whole, const par_box& box) {
    bs3_surface piece = bs3_surface_subset(whole, box);
    EXPECT_NE(piece, nullptr);
    BODY* body = make_spline(spline(piece));
    FACE* face = body->lump()->shell()->first_face();
    face->set_geometry(new SPLINE(spline(whole)));
    return body;
}

FACE* only_face(BODY* body) { return body->lump()->shell()->first_face(); }

// Runs trim_face with the debug switch at 30 and returns what it wrote.
std::string trim_and_trace(FACE* face) {
    trimface_module_header.set_level(30);
    std::FILE* fp = std::tmpfile();
    std::FILE* previous = debug_file_ptr;
    set_debug_file(fp);
    trim_face(face);
    set_debug_file(previous);
    std::rewind(fp);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, fp) != nullptr) text += buffer;
    std::fclose(fp);
    trimface_module_header.set_level(0);
    return text;
}

TEST_F(FaceTrimming, FaceOnLargerSplineIsCutToItsLoops) {
    BODY* body = face_on_larger_surface(bumpy_patch(), par_box(interval(0, 1), interval(0.5, 2)));
    FACE* face = only_face(body);
    SURFACE* before = face->geometry();
    const std::string trace = trim_and_trace(face);
    EXPECT_NE(trace.find("\ttrimming to parameter bounds\n"), std::string::npos) << trace;
    ASSERT_NE(face->geometry(), before);
    ASSERT_TRUE(is_SPLINE(face->geometry()));
    const surface& cut = face->geometry()->equation();
    EXPECT_NEAR(cut.param_range_u().low(), 0, resabs);
    EXPECT_NEAR(cut.param_range_u().high(), 1, resabs);
    EXPECT_NEAR(cut.param_range_v().low(), 0.5, resabs);
    EXPECT_NEAR(cut.param_range_v().high(), 2, resabs);
    // The new surface agrees with the old one where the face lies.
    position on_cut, on_whole;
    cut.eval(par_pos{0.7, 1.3}, on_cut);
    spline(bumpy_patch()).eval(par_pos{0.7, 1.3}, on_whole);
    EXPECT_LT((on_cut - on_whole).len(), resabs);
    // The face's box is the new surface's own.
    ASSERT_NE(face->bound(), nullptr);
    const box expected = face->geometry()->make_box();
    EXPECT_NEAR(face->bound()->low().x(), expected.low().x(), resabs);
    EXPECT_NEAR(face->bound()->high().y(), expected.high().y(), resabs);
    EXPECT_NEAR(face->bound()->high().x(), 1, 1e-9);
    body->lose();
}

TEST_F(FaceTrimming, TrimmingIsUndoneWithItsPublicFunction) {
    BODY* body = face_on_larger_surface(bumpy_patch(), par_box(interval(0, 1), interval(0, 1)));
    FACE* face = only_face(body);
    SURFACE* before = face->geometry();
    outcome result = api_frame("api_trim_then_fail", [&] {
        trim_body_faces(body);
        EXPECT_NE(face->geometry(), before);
        sys_error(kernel_api_errmod.message_code(0));
    });
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(face->geometry(), before);
    body->lose();
}

struct untouched_case {
    const char* name;
    BODY* (*make)();
    const char* reason;
};

BODY* full_patch() { return make_spline(spline(bumpy_patch())); }
BODY* full_tube() { return make_spline(spline(square_tube(2))); }
BODY* cuboid_top() {
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_cuboid(2, 2, 2, body).ok());
    return body;
}
BODY* whole_sphere() {
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_sphere(2, body).ok());
    return body;
}
BODY* patch_without_pcurve() {
    BODY* body = face_on_larger_surface(bumpy_patch(), par_box(interval(0, 1), interval(0, 1)));
    COEDGE* coedge = only_face(body)->loop()->start()->next();
    coedge->set_geometry(nullptr);
    return body;
}
BODY* patch_with_open_loop() {
    BODY* body = face_on_larger_surface(bumpy_patch(), par_box(interval(0, 1), interval(0, 1)));
    COEDGE* first = only_face(body)->loop()->start();
    first->previous()->set_next(nullptr);
    first->set_previous(nullptr);
    return body;
}

const untouched_case untouched_cases[] = {
    {"covers its whole patch", full_patch, "\talready fully trimmed\n"},
    {"goes once round a closed tube", full_tube, "\talready fully trimmed\n"},
    // Only the kernel's splines count as parametric: analytic faces stop there.
    {"lies on a plane", cuboid_top, "\tnot parametric\n"},
    {"lies on a sphere", whole_sphere, "\tnot parametric\n"},
    {"has a coedge without a parameter curve", patch_without_pcurve, "\tno pcurve\n"},
    {"has an open loop", patch_with_open_loop, "\topen loop\n"},
};

TEST_F(FaceTrimming, FacesThatKeepTheirSurface) {
    for (const untouched_case& c : untouched_cases) {
        SCOPED_TRACE(c.name);
        BODY* body = c.make();
        FACE* face = only_face(body);
        SURFACE* before = face->geometry();
        const std::string trace = trim_and_trace(face);
        EXPECT_EQ(face->geometry(), before);
        EXPECT_EQ(trace.rfind("Trim face ", 0), 0u) << trace;
        EXPECT_NE(trace.find(c.reason), std::string::npos) << trace;
        body->lose();
    }
}

TEST_F(FaceTrimming, FaceWithoutLoopsKeepsItsSurface) {
    SURFACE* surface = new SPLINE(spline(bumpy_patch()));
    FACE* face = new FACE(nullptr, nullptr, surface);
    const std::string trace = trim_and_trace(face);
    EXPECT_EQ(face->geometry(), surface);
    EXPECT_NE(trace.find("\tfull-surface face\n"), std::string::npos) << trace;
    face->lose();
}

TEST_F(FaceTrimming, ShortTubeOnTallTubeIsCutAlongItsAxisOnly) {
    BODY* body = face_on_larger_surface(square_tube(4), par_box(interval(0, 4), interval(1, 2)));
    FACE* face = only_face(body);
    trim_body_faces(body);
    ASSERT_TRUE(is_SPLINE(face->geometry()));
    const surface& cut = face->geometry()->equation();
    EXPECT_NEAR(cut.param_range_v().low(), 1, resabs);
    EXPECT_NEAR(cut.param_range_v().high(), 2, resabs);
    EXPECT_NEAR(cut.param_range_u().length(), 4, resabs);
    body->lose();
}

TEST_F(FaceTrimming, HalfWayRoundATubeIsCutInTheClosedDirection) {
    BODY* body = face_on_larger_surface(square_tube(2), par_box(interval(0, 2), interval(0, 1)));
    FACE* face = only_face(body);
    trim_body_faces(body);
    ASSERT_TRUE(is_SPLINE(face->geometry()));
    const surface& cut = face->geometry()->equation();
    EXPECT_NEAR(cut.param_range_u().low(), 0, resabs);
    EXPECT_NEAR(cut.param_range_u().high(), 2, resabs);
    EXPECT_FALSE(cut.periodic_u());
    body->lose();
}

}  // namespace

namespace {

par_pos coedge_start_uv(COEDGE* coedge) {
    interval range = coedge->edge()->param_range();
    if (coedge->sense() != coedge->edge()->sense()) range = -range;
    return coedge->geometry()->equation().eval_position(range.start_pt());
}

TEST_F(FaceTrimming, PcurveMovedAcrossTheSeamIsShiftedBackOnACopy) {
    BODY* body = make_spline(spline(square_tube(2)));
    FACE* face = only_face(body);
    COEDGE* moved = face->loop()->start()->next()->next();
    const par_pos original = coedge_start_uv(moved);
    // Another coedge shares the moved parameter curve: it must not move with it.
    PCURVE* shared = moved->geometry();
    shared->shift(par_vec{4, 0});
    BODY* other = make_spline(spline(square_tube(2)));
    COEDGE* sharer = only_face(other)->loop()->start();
    sharer->set_geometry(shared);
    SURFACE* before = face->geometry();
    const std::string trace = trim_and_trace(face);
    EXPECT_NE(trace.find("\talready fully trimmed\n"), std::string::npos) << trace;
    EXPECT_EQ(face->geometry(), before);
    ASSERT_NE(moved->geometry(), shared);
    const par_pos restored = coedge_start_uv(moved);
    EXPECT_NEAR(restored.u, original.u, resabs);
    EXPECT_NEAR(restored.v, original.v, resabs);
    EXPECT_EQ(sharer->geometry(), shared);
    interval range = moved->edge()->param_range();
    if (moved->sense() != moved->edge()->sense()) range = -range;
    EXPECT_NEAR(shared->equation().eval_position(range.start_pt()).u, original.u + 4, resabs);
    other->lose();
    body->lose();
}

}  // namespace

namespace {

// A face on an element-mesh surface goes to the kernel's mesh trimming and to no other step:
// the kernel keeps the mesh, so the face keeps its MESHSURF and the trace has no reason of the
// spline steps (before, the face went on to them and was reported not parametric).
TEST_F(FaceTrimming, ElementMeshFaceKeepsItsMesh) {
    FACE* face = grid_patch().face();
    ASSERT_NE(face, nullptr);
    SURFACE* before = face->geometry();
    ASSERT_TRUE(is_MESHSURF(before));
    const std::string trace = trim_and_trace(face);
    EXPECT_EQ(face->geometry(), before);
    EXPECT_EQ(trace.rfind("Trim face ", 0), 0u) << trace;
    EXPECT_EQ(trace.find('\t'), std::string::npos) << trace;
    face->lose();
}

// The grid patch's face on a mesh with two more triangles beyond its side from (2, 0) to
// (2, 1): trimming moves the face onto a mesh of its own eight triangles, and every curve
// element of its edges is linked to that mesh, at the same nodes and sides.
TEST_F(FaceTrimming, ElementMeshFaceMovesOntoTheElementsInsideItsLoops) {
    FACE* face = grid_patch().face();
    ASSERT_NE(face, nullptr);
    auto* before = static_cast<MESHSURF*>(face->geometry());
    // Beyond the boundary side from node 2 (2, 0) to node 5 (2, 1), which runs along it
    // counterclockwise: the new triangles take that side the other way.
    P2NODE* corner = nullptr;
    P2NODE* across = nullptr;
    for (ELEM2D* e = before->first_element(); e != nullptr; e = e->next())
        for (int i = 0; i < e->node_count(); ++i) {
            const par_pos& uv = e->node(i)->uv();
            if (uv.u == 2 && uv.v == 0) corner = e->node(i);
            if (uv.u == 2 && uv.v == 1) across = e->node(i);
        }
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(across, nullptr);
    auto* low = new P2NODE(par_pos(3, 0), position(3, 0, 0));
    auto* high = new P2NODE(par_pos(3, 1), position(3, 1, 0.25));
    before->add_element({corner, low, high});
    before->add_element({corner, high, across});
    auto element_count = [](const MESHSURF* mesh) {
        int n = 0;
        for (ELEM2D* e = mesh->first_element(); e != nullptr; e = e->next()) ++n;
        return n;
    };
    ASSERT_EQ(element_count(before), 10);

    trim_face(face);
    ASSERT_TRUE(is_MESHSURF(face->geometry()));
    const auto* after = static_cast<const MESHSURF*>(face->geometry());
    ASSERT_NE(after, before);
    EXPECT_EQ(element_count(after), 8);
    double area = 0.0;
    for (ELEM2D* e = after->first_element(); e != nullptr; e = e->next()) {
        ASSERT_EQ(e->node_count(), 3);
        const par_pos a = e->node(0)->uv(), b = e->node(1)->uv(), c = e->node(2)->uv();
        area += 0.5 * ((b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u));
        for (int i = 0; i < 3; ++i) EXPECT_LE(e->node(i)->uv().u, 2.0);
    }
    EXPECT_DOUBLE_EQ(area, 4.0);  // the patch [0, 2] x [0, 2], counterclockwise
    int links = 0;
    for (COEDGE* c = face->loop()->start();;) {
        const auto* curve = dynamic_cast<const com_cur*>(c->edge()->geometry());
        ASSERT_NE(curve, nullptr);
        for_each_element(curve, [&](const ELEM1D* e) {
            const ATTRIB_CURSURF* link = find_cursurf(e, after);
            ASSERT_NE(link, nullptr);
            const auto* element = dynamic_cast<const ELEM2D*>(link->surf_attrib()->owner());
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->surface(), after);
            // The curve element lies on the linked element's side, whose ends are its nodes.
            const P2NODE* from = element->node(link->start_side());
            const P2NODE* to = element->node(link->start_side() + 1);
            EXPECT_LT((from->coords() - e->start()->coords()).len(), resabs);
            EXPECT_LT((to->coords() - e->end()->coords()).len(), resabs);
            EXPECT_EQ(link->start(), from);
            EXPECT_EQ(link->end(), to);
            // Only this face used the old mesh, so its links went with it.
            EXPECT_EQ(find_cursurf(e, before), nullptr);
            ++links;
        });
        c = c->next();
        if (c == face->loop()->start()) break;
    }
    EXPECT_EQ(links, 8);  // one curve element per boundary side
    face->lose();
}

}  // namespace
