// A cap of the other convexity over two faces: the L-shape's concave round whose end face at
// y = -5 is split in two (coplanar) faces by an edge from the concave corner to the far
// bottom corner. The walk round the cap crosses that edge and goes on along the other face's
// boundary; the cap fills the corner, so the split edge is left as a spur of the one face.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "blended_body_checks.hxx"
#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "rondix/blending_api.hxx"
#include "rondix/blending_startup.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/straight.hxx"
#include "toplix/euler_ops.hxx"

namespace {

// Splits the L's face at y = -5 with a straight edge between two of its vertices; the new face
// lies on the same surface, facing the same way.
bool split_front_face(BODY* b, const position& from, const position& to) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (std::fabs(get_face_box(f).mid().y() + 5) > 1e-9) continue;
        COEDGE *into = nullptr, *out_of = nullptr;
        COEDGE* c = f->loop()->start();
        do {
            if ((c->end_pos() - from).len() < 1e-9) into = c;
            if ((c->start_pos() - to).len() < 1e-9) out_of = c;
            c = c->next();
        } while (c != f->loop()->start());
        if (into == nullptr || out_of == nullptr) return false;
        straight line(from, normalise(to - from));
        std::unique_ptr<surface> s(f->geometry()->equation().make_copy());
        if (f->sense() == REVERSED) s->negate();
        aded(into, out_of, make_curve(line), make_surface(*s), nullptr, nullptr, 0);
        return true;
    }
    return false;
}

class capping_over_faces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

}  // namespace

TEST_F(capping_over_faces, concave_round_end_is_capped_across_a_split_end_face) {
    BODY* b = l_shaped_block();
    EDGE* concave = concave_edge_of(b);
    ASSERT_TRUE(split_front_face(b, position(0, -5, 5), position(-10, -5, -5)));
    ASSERT_TRUE(count_body(b) == (body_counts{9, 19, 12}));
    ENTITY_LIST one;
    one.add(concave);
    bl_new_capping.push(1);
    outcome got;
    std::string trace = captured_trace("blend1", 30, [&] { got = api_blend_edges(one, 1.0); });
    bl_new_capping.pop();
    ASSERT_TRUE(got.ok()) << got.error_ident();
    // Both ends are the search's traced caps, laid in by the capping-body merge.
    EXPECT_EQ(occurrences(trace, "cap laid in by the capping-body merge"), 2);
    EXPECT_EQ(occurrences(trace, "cap laid in by the chain merge"), 0);
    // The unsplit L's result (9 faces, 21 edges, 14 vertices) with the split edge and its
    // corner vertex kept; the two end faces and the cap are one face.
    EXPECT_TRUE(count_body(b) == (body_counts{9, 22, 15}));
    EXPECT_NEAR(body_volume(b), 3000.0 + 10.0 * (1.0 - rounded_quarter_turn / 2.0), 1e-6);
    expect_blended(b, 3000.0 + 10.0 * (1.0 - rounded_quarter_turn / 2.0), "split end face", 1e-6);
    ENTITY_LIST edges;
    get_edges(b, edges);
    int spurs = 0, without_geometry = 0;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        without_geometry += e->geometry() == nullptr;
        COEDGE* c = e->coedge();
        if ((e->mid_pos() - position(-5, -5, 0)).len() < 1e-9 && c->partner() != nullptr &&
            c->loop() == c->partner()->loop())
            ++spurs;
    }
    EXPECT_EQ(spurs, 1);
    EXPECT_EQ(without_geometry, 0);
    b->lose();
}
