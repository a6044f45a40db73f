// Imprinting real bodies on each other, by the ways graph edges join the body loops: graph
// wires inside a face, spokes at split body edges and at body vertices, graph edges running
// along body edges and lying in coincident faces. Both bodies come out sound, with the counts
// worked out by hand, and the returned edges are the blank's marked intersection edges. Blocks
// touching at a corner put the graph's point edge into a face loop of each.
#include "imprint_checks.hxx"
#include "setrix_test_support.hxx"

#include "makrin.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology.hxx"

#include <cmath>
#include <functional>
#include <string>

namespace {

BODY* box(double sx, double sy, double sz, const vector& centre) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(sx, sy, sz, b).ok());
    EXPECT_TRUE(api_apply_transf(b, translate_transf(centre)).ok());
    return b;
}
BODY* unit_cube() { return placed_cube(1, vector(0.5, 0.5, 0.5)); }
BODY* centred_cube() { return placed_cube(1, vector()); }
// A cylinder of radius 0.25 and height 4 along z whose axis lies in the plane x = 0.5.
BODY* cylinder_on_side_plane() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_frustum(4, 0.25, 0.25, 0.25, b).ok());
    EXPECT_TRUE(api_apply_transf(b, translate_transf(vector(0.5, 0, 0))).ok());
    return b;
}

BODY* sphere_on_top() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_sphere(0.3, b).ok());
    EXPECT_TRUE(api_apply_transf(b, translate_transf(vector(0.5, 0.5, 1))).ok());
    return b;
}
// A cube of side 0.5 turned to stand on one corner, centred 0.3 above the blank's top face,
// which only that corner pierces.
BODY* cube_on_a_corner() {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(0.5, 0.5, 0.5, b).ok());
    const transf t = rotate_transf(M_PI / 4, vector(1, 0, 0)) *
                     rotate_transf(std::atan(1 / std::sqrt(2.0)), vector(0, 1, 0)) *
                     translate_transf(vector(0.5, 0.5, 1.3));
    EXPECT_TRUE(api_apply_transf(b, t).ok());
    return b;
}

struct imprint_case {
    const char* name;
    std::function<BODY*()> blank;
    std::function<BODY*()> tool;
    body_counts blank_after;
    body_counts tool_after;
    int intersection_edges;
};

// Blank [0,1]^3 unless said otherwise.
const imprint_case cases[] = {
    // A square graph wire in the blank's top face (no blank edge or vertex touched); its
    // vertices split the tool's four vertical edges.
    {"post through the top", unit_cube, [] { return box(0.5, 0.5, 1, vector(0.5, 0.5, 1)); }, {7, 16, 12},
     {10, 20, 12}, 4},
    // Tool [0.75,1.25]^2 x [-0.5,1.5] around the blank's vertical edge at (1, 1): a chain over
    // four blank faces between split blank edges, two of its vertices inside the top and bottom
    // faces where the tool's edge pierces them.
    {"post round an edge", unit_cube, [] { return box(0.5, 0.5, 2, vector(1, 1, 0.5)); }, {10, 22, 14},
     {8, 20, 14}, 6},
    // Tool [0.5,1.5] x [0,1] x [0.5,1.5]: its sides y = 0 and y = 1 lie on the blank's, and
    // the shared patches are edged by two graph edges across each side and two along blank
    // edges, which meet at the blank's corners (1, 0, 1) and (1, 1, 1).
    {"coplanar sides", unit_cube, [] { return box(1, 1, 1, vector(1, 0.5, 1)); }, {10, 22, 14}, {10, 22, 14}, 10},
    // Tool [0.5,1.5] x [0,1]^2: four of its edges run along blank edges and the blank's face
    // x = 1 lies inside it, edged by graph edges along blank edges.
    {"flush slab", unit_cube, [] { return box(1, 1, 1, vector(1, 0.5, 0.5)); }, {10, 20, 12}, {10, 20, 12}, 12},
    // Tool [0.5,1.5] x [0,0.5] x [0.5,1]: graph edges along three blank edges meet at the
    // blank's corner (1, 0, 1).
    {"step at a corner", unit_cube, [] { return box(1, 0.5, 0.5, vector(1, 0.25, 0.75)); }, {9, 21, 14},
     {10, 20, 12}, 9},
    // Blank [-0.5,0.5]^3; the cylinder's axis lies in its face x = 0.5: half circles in the top
    // and bottom faces and two lines down that face, which cut it in three strips. On the
    // cylinder the chain is one wire inside its side face.
    {"cylinder half in", centred_cube, cylinder_on_side_plane, {10, 20, 12}, {4, 6, 6}, 4},
    // A sphere of radius 0.3 about the middle of the top face: one circle, a whole graph wire
    // on both sides; the sphere's face had no loops before.
    {"sphere on the top", unit_cube, sphere_on_top, {7, 13, 9}, {2, 1, 1}, 1},
    // A cube of side 0.5 standing on a corner that pierces the top face: a triangle inside the
    // top face; on the tool, chains across three faces between three split edges.
    {"corner through the top", unit_cube, cube_on_a_corner, {7, 15, 11}, {9, 18, 11}, 3},
};

// Euler-Poincare for bodies without handles: V - E + F - (L - F) = 2 S, with L the loops and
// S the shells. A face split into too few pieces, or a loop lost, breaks it.
void expect_euler_poincare(BODY* body) {
    body_counts n = count_body(body);
    int loops = 0;
    for (FACE* f : all_of<FACE>(body, get_faces)) loops += loop_count(f);
    int shells = 0;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next()) ++shells;
    EXPECT_EQ(n.vertices - n.edges + 2 * n.faces - loops, 2 * shells);
}

void PrintTo(const imprint_case& k, std::ostream* os) { *os << k.name; }

class ImprintRelinking : public imprint_bodies_test, public ::testing::WithParamInterface<imprint_case> {};

TEST_P(ImprintRelinking, BothBodiesAreCutSoundly) {
    const imprint_case& k = GetParam();
    blank = k.blank();
    tool = k.tool();
    imprint();
    EXPECT_EQ(count_body(blank), k.blank_after);
    EXPECT_EQ(count_body(tool), k.tool_after);
    for (BODY* b : {blank, tool}) {
        expect_sound_solid(b);
        expect_euler_poincare(b);
    }
    expect_intersection_edges(k.intersection_edges);
    // Every graph vertex left its record on a vertex of each body: moved onto the body vertex
    // it lay on, or kept by a graph vertex that is now the body's.
    for (BODY* b : {blank, tool}) {
        int marked = 0;
        for (VERTEX* v : all_of<VERTEX>(b, get_vertices))
            marked += find_sys_attrib<ATTRIB_INTVERT>(v, ATTRIB_INTVERT_TYPE) != nullptr;
        EXPECT_EQ(marked, graph_vertices) << (b == blank ? "blank" : "tool");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImprintRelinking, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
});

// Blocks [0,1]^3 and [1,2]^3 touch at one corner: the graph is a point edge there, whose
// coedge on a face of each body is put into that face's loop at the corner.
using Imprinting = imprint_bodies_test;

TEST_F(Imprinting, CornerPointGoesIntoAFaceLoopOfEachBody) {
    blank = unit_cube();
    tool = placed_cube(1, vector(1.5, 1.5, 1.5));
    imprint();
    ASSERT_NE(edges, nullptr);
    for (BODY* b : {blank, tool}) {
        EXPECT_EQ(count_body(b), (body_counts{6, 13, 8}));
        int point_coedges = 0;
        for (FACE* f : all_of<FACE>(b, get_faces))
            for (LOOP* l = f->loop(); l != nullptr; l = l->next())
                for (COEDGE* c : loop_coedges(l)) {
                    EXPECT_EQ(c->end(), c->next()->start());
                    EXPECT_EQ(c->owner(), l);
                    if (c->edge()->geometry() != nullptr) continue;
                    ++point_coedges;
                    EXPECT_EQ(c->start(), c->end());
                    EXPECT_LT((c->start()->geometry()->coords() - position(0.5, 0.5, 0.5)).len(), 1e-9);
                }
        EXPECT_EQ(point_coedges, 1);
    }
}

}  // namespace
