// Transition blends and shared sheet edges carried through to the body: a round requested on one
// of two faces that lie side by side in one plane goes on beyond the edge between them by a
// transition blend, whose sheet shares the cross edge with the first sheet through its mate.
// Each case checks the counts, the volume against its closed form, the one edge the two blend
// faces share, the closure and a save and restore.
#include "rondext_models.hxx"
#include "whole_body_checks.hxx"
#include "solcore/attrib.hxx"
#include "solcore/straight.hxx"

#include <functional>

namespace {

bool planar(FACE* f) { return f->geometry()->equation().type() == plane_type; }

// The edges with a face that is not planar (a blend face) on both sides.
std::vector<EDGE*> edges_between_blend_faces(BODY* b) {
    std::vector<EDGE*> found;
    ENTITY_LIST edges;
    get_edges(b, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        COEDGE* c = e->coedge();
        if (c && c->partner() && !planar(c->loop()->face()) && !planar(c->partner()->loop()->face()))
            found.push_back(e);
    }
    return found;
}

bool ends_are(EDGE* e, const position& a, const position& b) {
    const position s = e->start_pos(), t = e->end_pos();
    return ((s - a).len() < 1e-6 && (t - b).len() < 1e-6) || ((s - b).len() < 1e-6 && (t - a).len() < 1e-6);
}

int blend_attributes_left(BODY* b) {
    int n = find_attrib(b, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE) != nullptr;
    for (auto* list_of : {&get_faces, &get_edges}) {
        ENTITY_LIST l;
        list_of(b, l);
        for (int i = 0; i < l.count(); ++i) n += find_attrib(l[i], ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE) != nullptr;
    }
    return n;
}

// The 10-cube's top divided along y = 5 (its edge y = 0 projected and offset 5 into it).
void divide_top(block& b) {
    EDGE* edge = b.edge_at(position(5, 0, 10));
    ASSERT_NE(edge, nullptr);
    ASSERT_TRUE(api_qel_edge_project(b.body, edge, 0, 5.0, 1, vector(0, 0, 1)).ok());
}

// The L-block's ledge (y 5 to 10 at z = 10) divided along x = 5 (its edge x = 10 projected and
// offset 5 into it).
void divide_ledge(block& b) {
    add_l_block_step(b);
    EDGE* edge = b.edge_at(position(10, 7.5, 10));
    ASSERT_NE(edge, nullptr);
    COEDGE* forward = edge->coedge()->sense() == FORWARD ? edge->coedge() : edge->coedge()->partner();
    const int side = forward->loop()->face() == b.face_at(position(5, 7.5, 10)) ? 1 : 0;
    ASSERT_TRUE(api_qel_edge_project(b.body, edge, 0, 5.0, side, vector(0, 0, 1)).ok());
}

struct transition_case {
    const char* name;
    std::function<void(block&)> divide;
    std::function<outcome(block&)> request;
    body_counts counts;
    double volume;
    position shared_from, shared_to;  // the ends of the edge the two blend faces share
};

}  // namespace

TEST(WholeBodyTransitions, BlendGoesOnBeyondTheCrossEdgeAndSharesIt) {
    const double corner = 1.0 - M_PI / 4.0;  // the area between a unit quarter circle and its corner
    const transition_case cases[] = {
        {"convex round from the near half of the top", divide_top,
         [](block& b) {
             return api_set_ee_cr_blend(b.body, face_holding(b.body, position(5, 2.5, 10)),
                                        b.face_at(position(10, 5, 5)), bl_convexity_convex, position(9, 2, 9), 2.0);
         },
         {9, 20, 13}, 1000.0 - corner * 4.0 * 10.0, position(8, 5, 10), position(10, 5, 8)},
        {"convex round from the far half of the top", divide_top,
         [](block& b) {
             return api_set_ee_cr_blend(b.body, face_holding(b.body, position(5, 7.5, 10)),
                                        b.face_at(position(10, 5, 5)), bl_convexity_convex, position(9, 8, 9), 2.0);
         },
         {9, 20, 13}, 1000.0 - corner * 4.0 * 10.0, position(8, 5, 10), position(10, 5, 8)},
        {"concave round of the L-block's divided ledge", divide_ledge,
         [](block& b) {
             return api_set_ee_cr_blend(b.body, face_holding(b.body, position(7.5, 7.5, 10)),
                                        b.face_at(position(5, 5, 12.5)), bl_convexity_concave, position(7.5, 6, 11), 2.0);
         },
         {11, 26, 17}, 1250.0 + corner * 4.0 * 10.0, position(5, 7, 10), position(5, 5, 12)},
        // The radius runs from 1 at y = 0 to 2 at y = 10: the volume taken is the corner area
        // times the integral of r^2, 70/3; the cross edge lies where r = 1.5.
        {"variable round from the near half of the top", divide_top,
         [](block& b) {
             var_radius* r = nullptr;
             EXPECT_TRUE(api_make_radius_two_ends(1.0, 2.0, r).ok());
             return api_set_ee_vr_blend(b.body, face_holding(b.body, position(5, 2.5, 10)),
                                        b.face_at(position(10, 5, 5)), bl_convexity_convex, position(9, 2, 9),
                                        cube_edge_line(), r, nullptr, nullptr);
         },
         {9, 20, 13}, 1000.0 - corner * 70.0 / 3.0, position(8.5, 5, 10), position(10, 5, 8.5)},
    };
    for (const transition_case& c : cases) {
        SCOPED_TRACE(c.name);
        block b;
        c.divide(b);
        const outcome requested = c.request(b);
        ASSERT_TRUE(requested.ok()) << requested.error_ident();
        const outcome result = fix_blends_of(b.body);
        ASSERT_TRUE(result.ok()) << result.error_ident();
        EXPECT_EQ(count_body(b.body), c.counts);
        const double volume = checked_volume(b.body);
        EXPECT_NEAR(volume, c.volume, 2e-3);
        // One blend face on each side of the cross edge, joined along it.
        const std::vector<EDGE*> shared = edges_between_blend_faces(b.body);
        ASSERT_EQ(shared.size(), 1u);
        EXPECT_TRUE(ends_are(shared.front(), c.shared_from, c.shared_to));
        EXPECT_EQ(blend_attributes_left(b.body), 0);
        EXPECT_EQ(genus_zero_closure_fault(b.body), "");
        expect_body_saves_and_restores(b.body, volume);
    }
}
